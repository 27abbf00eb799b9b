/*
 * Implements the desktop services with Qt dialogs, message boxes and standard paths, and routes
 * the free helpers (MesBox, MesBoxYN, GetOSLangID, GetDownloadsFolder) through whichever
 * TAppServices is in force. A file dialog is prepared from a TFileDialogState (name filters,
 * filter index, folder, file name), and a confirmed choice is written back into that state.
 * AppServices returns the object given to SetAppServices when there is one, else a function-local
 * TQtAppServices.
 */
#include "app/AppServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

#include "platform/Text.h"

namespace {

// Not owned; nullptr means the Qt implementation is used.
TAppServices *g_services = nullptr;

QString WithoutTrailingDelimiter(QString path)
{
    // A lone "/" is kept so the root stays a path, while "/home/u//" becomes "/home/u".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

void PrepareDialog(QFileDialog &dlg, const TFileDialogState &state)
{
    const QStringList filters = FilterToNameFilters(state.Filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // FilterIndex counts from 1: 0 or less picks the first filter. An index past the end
        // selects nothing and leaves the dialog's own choice, so FilterIndex 2 selects
        // filters.at(1).
        const int index = state.FilterIndex > 0 ? state.FilterIndex - 1 : 0;
        if (index < filters.size())
            dlg.selectNameFilter(filters.at(index));
    }
    if (!state.InitialDir.isEmpty())
        dlg.setDirectory(state.InitialDir);
    if (!state.FileName.isEmpty())
        dlg.selectFile(state.FileName);
}

} // namespace

QStringList FilterToNameFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(u'|');
    // Parts are read in description/patterns pairs, and a trailing description without patterns is
    // dropped. "(All Files) *.*|*.*" gives "(All Files) *.* (*.*)", and empty patterns such as the
    // one after a trailing ';' are skipped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts.at(i + 1).split(u';'))
            if (!rtl::Trim(p).isEmpty())
                patterns << rtl::Trim(p);
        out << parts.at(i) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out;
}

// Shows a prepared dialog; a confirmed choice is kept in the state, as the dialog remembers it.
static bool RunFileDialog(QFileDialog &dlg, TFileDialogState &state)
{
    PrepareDialog(dlg, state);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    state.Files = dlg.selectedFiles();
    state.FileName = state.Files.first();
    return true;
}

bool TQtAppServices::ExecuteOpenDialog(TFileDialogState &state, QWidget *parent)
{
    QFileDialog dlg(parent, state.Title);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(state.AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    return RunFileDialog(dlg, state);
}

bool TQtAppServices::ExecuteSaveDialog(TFileDialogState &state, QWidget *parent)
{
    QFileDialog dlg(parent, state.Title);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting only when OverwritePrompt is set.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !state.OverwritePrompt);
    return RunFileDialog(dlg, state);
}

int TQtAppServices::MessageBox(const QString &text, bool yesNo, const QString &caption, QWidget *parent)
{
    QMessageBox box(parent);
    box.setIcon(yesNo ? QMessageBox::Question : QMessageBox::Information);
    box.setWindowTitle(caption.isEmpty() ? QCoreApplication::applicationName() : caption);
    box.setText(text);
    if (yesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int r = box.exec();
    if (r == QMessageBox::Yes)
        return mrYes;
    if (r == QMessageBox::No)
        return mrNo;
    if (r == QMessageBox::Ok)
        return mrOk;
    // Any other result, such as closing the box with Escape or the window frame, counts as No for
    // a question and OK otherwise.
    return yesNo ? mrNo : mrOk;
}

void TQtAppServices::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

QString TQtAppServices::AppSupportFolder()
{
    return WithoutTrailingDelimiter(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString TQtAppServices::DownloadsFolder()
{
    return WithoutTrailingDelimiter(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

QString TQtAppServices::ExecutableFolder()
{
    return WithoutTrailingDelimiter(QCoreApplication::applicationDirPath());
}

bool TQtAppServices::OpenUrl(const QString &address)
{
    // The desktop's opener takes the address as data; no command line is ever built.
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

QStringList TQtAppServices::PreferredLanguages() { return QLocale::system().uiLanguages(); }

TAppServices &AppServices()
{
    static TQtAppServices real;
    // The static is built on the first call, so the Qt services exist even while a replacement is
    // installed.
    return g_services ? *g_services : real;
}

void SetAppServices(TAppServices *services) { g_services = services; }

int MesBox(const QString &msg, quint16 flags, const QString &caption)
{
    // Only the Yes/No bit of flags is read. The box is parented to the active window, which may be
    // none.
    return AppServices().MessageBox(msg, (flags & MB_YESNO_FLAG) != 0, caption, QApplication::activeWindow());
}

// 36 holds the bit 4, so the box asks Yes or No.
bool MesBoxYN(const QString &msg) { return MesBox(msg, 36, QString()) == mrYes; }

QString GetOSLangID()
{
    // An exception from the services, an empty list or an empty first entry all fall back to "en".
    try {
        const QStringList langs = AppServices().PreferredLanguages();
        if (!langs.isEmpty() && !langs.first().isEmpty())
            return langs.first();
    } catch (...) {
    }
    return QStringLiteral("en");
}

QString GetDownloadsFolder() { return AppServices().DownloadsFolder(); }
