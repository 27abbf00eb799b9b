// Program entry: starts the modules, runs the main window, shuts the modules down.
//
// Hidden option for documentation: --screenshot OUT.png [FILE...] loads FILE... as if
// chosen in the open dialog (with a temporary settings folder, so the user's settings are
// neither read nor written), grabs the window into OUT.png and quits.

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app/MainWindow.h"
#include "app/AppServices.h"
#include "platform/FormatSettings.h"

namespace {

// Desktop services for the screenshot run: the open dialog answers with the given files
// once, every other dialog is cancelled, message boxes are printed.
class TScreenshotServices : public TQtAppServices {
public:
    TScreenshotServices(QStringList files, QString configFolder)
        : FFiles(std::move(files)), FConfig(std::move(configFolder)) {}
    bool ExecuteOpenDialog(TFileDialogState &dialog, QWidget *) override
    {
        if (FFiles.isEmpty())
            return false;
        dialog.Files = FFiles;
        dialog.FileName = FFiles.first();
        FFiles.clear();
        return true;
    }
    bool ExecuteSaveDialog(TFileDialogState &, QWidget *) override { return false; }
    int MessageBox(const QString &text, bool yesNo, const QString &, QWidget *) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return yesNo ? mrNo : mrOk;
    }
    QString AppSupportFolder() override { return FConfig; }
    bool OpenUrl(const QString &) override { return false; }

private:
    QStringList FFiles;
    QString FConfig;
};

int RunScreenshot(QApplication &app, const QString &out, const QStringList &files)
{
    QTemporaryDir config;
    TScreenshotServices services(files, config.path());
    SetAppServices(&services);
    int rc = 0;
    {
        auto fm = std::make_unique<TfmMain>();
        fm->show();
        QTimer::singleShot(1500, &app, [&] {
            if (!fm->grab().save(out))
                rc = 1;
            app.quit();
        });
        app.exec();
        fm.reset();
    }
    SetAppServices(nullptr);
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    rtl::InitFormatSettingsFromSystem();
    AppStartup();
    int rc = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Moxwell"));
        const QStringList args = QApplication::arguments();
        if (args.size() >= 3 && args.at(1) == QStringLiteral("--screenshot")) {
            rc = RunScreenshot(app, args.at(2), args.mid(3));
        } else {
            auto fmMain = std::make_unique<TfmMain>();
            fmMain->show();
            rc = app.exec();
            fmMain.reset();  // the window goes first, then the modules' process-wide state
        }
    }
    AppShutdown();
    return rc;
}
