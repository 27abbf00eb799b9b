#pragma once
// A real main window on the offscreen platform, with fake desktop services and the
// model's process-wide state started and shut down around every test.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QPushButton>

#include <memory>

#include "FakeServices.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "support/TestEnv.h"

namespace moxtest {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAppServices(&fake);
        ResetVersionCache();
        AppStartup();
    }
    void TearDown() override
    {
        fm.reset();
        AppShutdown();
        ResetVersionCache();
        SetAppServices(nullptr);
    }
    TfmMain &Create()
    {
        fm = std::make_unique<TfmMain>();
        return *fm;
    }
    // Confirms the open dialog with these files through the Browse button.
    void Load(const QStringList &files)
    {
        fake.OpenAnswers.push_back(files);
        fm->btBrowseClick(fm->btBrowse);
    }
    QString Cell(int col, int row) const
    {
        return fm->GridModel()->data(fm->GridModel()->index(row, col)).toString();
    }
    QString SettingsPath() const { return fake.Config + QStringLiteral("/Brindlecor/Moxwell.ini"); }
    void WriteSettings(const QByteArray &text)
    {
        QDir().mkpath(fake.Config + QStringLiteral("/Brindlecor"));
        QFile f(SettingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    static QByteArray ReadFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString Out(const QString &name) const { return fake.Root.path() + u'/' + name; }
    // The grid column with this title (-1 when there is none).
    int Column(const QString &title) const
    {
        for (int c = 0; c < fm->GridModel()->columnCount(); ++c)
            if (fm->GridModel()->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        return -1;
    }
    QString Cell(const QString &title, int row) const { return Cell(Column(title), row); }
    // The column-mapping list of the row with this title.
    QComboBox *MappingBox(const QString &title) const
    {
        for (QComboBox *box : fm->MappingBoxes())
            if (box->property("Tag").toInt() == Column(title))
                return box;
        return nullptr;
    }
    // Writes a file into the temporary folder and returns its path.
    QString WriteFile(const QString &name, const QByteArray &content) const
    {
        QFile f(Out(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(content);
        return Out(name);
    }
    // Runs "Convert" into a new file and returns what it wrote.
    QByteArray Convert()
    {
        const QString path = Out(QStringLiteral("out%1.QIF").arg(++FConverts));
        fake.SaveAnswers.push_back(path);
        fm->btSave->click();
        return ReadFile(path);
    }

    FakeServices fake;
    std::unique_ptr<TfmMain> fm;

private:
    int FConverts = 0;
};

} // namespace moxtest
