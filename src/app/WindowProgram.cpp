// Program entry: starts the modules, runs the main window, shuts the modules down.
//
//   moxwell [FILE...]
//
// Files named on the command line (as the desktop passes them with "Open with") are loaded
// as if chosen in the open dialog that the window shows by itself at start; without files
// that dialog opens as usual.
//
// Hidden option for documentation: --screenshot OUT.png [FILE...] loads FILE... as if
// chosen in the open dialog (with a temporary settings folder, so the user's settings are
// neither read nor written), grabs the window into OUT.png and quits.

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app/MainWindow.h"
#include "app/AppServices.h"
#include "platform/FormatSettings.h"

namespace {

// Desktop services whose first open dialog is answered with the given files, as if the
// user had chosen them; later dialogs are the real ones, or cancelled when `dialogsAfter`
// is false.
class TFilesFirstServices : public TQtAppServices {
public:
    TFilesFirstServices(QStringList files, bool dialogsAfter)
        : FFiles(std::move(files)), FDialogsAfter(dialogsAfter) {}
    bool ExecuteOpenDialog(TFileDialogState &dialog, QWidget *parent) override
    {
        if (FFiles.isEmpty())
            return FDialogsAfter && TQtAppServices::ExecuteOpenDialog(dialog, parent);
        dialog.Files = FFiles;
        dialog.FileName = FFiles.first();
        FFiles.clear();
        return true;
    }

private:
    QStringList FFiles;
    bool FDialogsAfter;
};

// Desktop services for the screenshot run: the open dialog answers with the given files
// once, every other dialog is cancelled, message boxes are printed.
class TScreenshotServices : public TFilesFirstServices {
public:
    TScreenshotServices(QStringList files, QString configFolder)
        : TFilesFirstServices(std::move(files), false), FConfig(std::move(configFolder)) {}
    bool ExecuteSaveDialog(TFileDialogState &, QWidget *) override { return false; }
    int MessageBox(const QString &text, bool yesNo, const QString &, QWidget *) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return yesNo ? mrNo : mrOk;
    }
    QString AppSupportFolder() override { return FConfig; }
    bool OpenUrl(const QString &) override { return false; }

private:
    QString FConfig;
};

// The files named on the command line, as absolute paths; "--" ends the options.
QStringList CommandLineFiles(const QStringList &args)
{
    QStringList files;
    bool options = true;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (options && a == QStringLiteral("--")) {
            options = false;
            continue;
        }
        if (options && a.startsWith(u'-'))
            continue;
        files << QFileInfo(a).absoluteFilePath();
    }
    return files;
}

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
        QApplication::setDesktopFileName(QStringLiteral("moxwell"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/moxwell/moxwell.svg")));
        const QStringList args = QApplication::arguments();
        if (args.size() >= 3 && args.at(1) == QStringLiteral("--screenshot")) {
            rc = RunScreenshot(app, args.at(2), args.mid(3));
        } else {
            // Files named on the command line answer the dialog the window opens at start.
            TFilesFirstServices services(CommandLineFiles(args), true);
            SetAppServices(&services);
            auto fmMain = std::make_unique<TfmMain>();
            fmMain->show();
            rc = app.exec();
            fmMain.reset();  // the window goes first, then the modules' process-wide state
            SetAppServices(nullptr);
        }
    }
    AppShutdown();
    return rc;
}
