#pragma once
// A conversion session driven as the window drives it, without a window: batches of files
// chosen together, the grid's cell texts by column title, and "Convert" into a file of a
// temporary folder. The model's process-wide state is started and shut down around every
// test.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "formats/ParsedTransactionView.h"
#include "session/ConversionSession.h"
#include "support/TestEnv.h"

namespace moxtest {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConversionStartup();
        titles = TParsedTransactionView::Header();  // numbers the grid's column index variables
        session = std::make_unique<TConversionSession>();
    }
    void TearDown() override
    {
        session.reset();  // the transactions go before the accounts
        TParsedTransactionView::ReleaseHeader();
        ConversionShutdown();
    }

    static QString AppData(const QString &name) { return DataPath(QStringLiteral("app/") + name); }

    // A new choice of files, loaded one after the other; a file of no known kind is skipped.
    // Each load that adds transactions builds the account rows, with nothing kept. `scan`,
    // when given, wraps each scan as a caller may. Returns the load messages, in file order.
    QStringList LoadBatch(const QStringList &paths, const TInputOptions &options = TInputOptions(),
                          const std::function<int(const TCSVRowCallback &, const QString &)> &scan = nullptr)
    {
        session->ClearTransactions();
        TLoadSteps steps;
        steps.Scan = scan;
        steps.Loaded = [this] { session->UpdateAccountMapping(TAccountRowDefaults()); };
        QStringList messages;
        for (const QString &path : paths) {
            const TStatementKind kind = TConversionSession::StatementKind(path);
            if (kind == TStatementKind::None)
                continue;
            const TLoadResult result = session->LoadStatement(path, kind, options, steps);
            if (!result.Message.isEmpty())
                messages << result.Message;
        }
        return messages;
    }
    void Load(const QString &path, const TInputOptions &options = TInputOptions()) { LoadBatch({path}, options); }

    // The grid column with this title (-1 when there is none).
    int Column(const QString &title) const { return titles ? titles->IndexOf(title) : -1; }
    QString Cell(const QString &title, int row,
                 const TCellFormats &formats = TCellFormats::Display(QStringLiteral("MM/DD/YYYY"))) const
    {
        return session->CellText(Column(title), row, formats);
    }
    QStringList Cells(const QString &title) const
    {
        QStringList cells;
        for (int r = 0; r < session->Transactions().Count(); ++r)
            cells << Cell(title, r);
        return cells;
    }

    // "Convert" into a new file of the temporary folder; what it wrote.
    QByteArray Convert(const TQIFOptions &options = TQIFOptions())
    {
        const QString path = dir.filePath(QStringLiteral("out%1.QIF").arg(++converts));
        TParsedTransactionRefList list = session->PrepareTransactionList();
        EXPECT_TRUE(session->SaveQIFFile(path, list, options).Saved) << path.toStdString();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static TQIFOptions Target(const QString &target, const QString &dateFormat = QString())
    {
        TQIFOptions o;
        o.Target = int(TConversionChoices::QIFTargets().indexOf(target));
        if (!dateFormat.isEmpty())
            o.DateFormat = dateFormat;
        return o;
    }

    // Writes a file into the temporary folder and returns its path.
    QString WriteFile(const QString &name, const QByteArray &content) const
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(content);
        return dir.filePath(name);
    }

    std::unique_ptr<TConversionSession> session;
    QTemporaryDir dir;

private:
    const rtl::TStringList *titles = nullptr;
    int converts = 0;
};

} // namespace moxtest
