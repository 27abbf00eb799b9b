#pragma once
// Message dialogs, system folders and the services through which the window reaches the
// desktop: file dialogs, message boxes, pending-event processing, folders and the web
// opener. Everything that blocks or touches the machine goes through TAppServices, so the
// window can run headless with fakes.

#include <QString>
#include <QStringList>

class QWidget;

// Modal results.
enum : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
};

// Message-box flags (only the Yes/No bit is read).
enum : quint16 {
    MB_YESNO_FLAG = 4,
    MB_ICONINFORMATION_FLAG = 0x40,
};

// The persistent state of an open or save dialog: what a dialog component keeps between
// two showings (title, filter, folder, the last file name and the chosen files).
struct TFileDialogState {
    QString Title;
    // Filter in the pair form "description|patterns|description|patterns", patterns
    // separated by ';'.
    QString Filter;
    int FilterIndex = 0;
    QString InitialDir;
    // The current file name: a bare name before the dialog is confirmed, the full path of
    // the (first) chosen file afterwards.
    QString FileName;
    QStringList Files;
    bool AllowMultiSelect = false;
    bool OverwritePrompt = false;
};

class TAppServices {
public:
    virtual ~TAppServices() = default;
    // Shows the dialog; on confirmation updates FileName and Files and returns true.
    virtual bool ExecuteOpenDialog(TFileDialogState &dialog, QWidget *parent) = 0;
    virtual bool ExecuteSaveDialog(TFileDialogState &dialog, QWidget *parent) = 0;
    // A modal message box: Yes and No buttons when yesNo, else OK. Returns the modal result.
    virtual int MessageBox(const QString &text, bool yesNo, const QString &caption, QWidget *parent) = 0;
    // Lets the window system handle pending events.
    virtual void ProcessMessages() = 0;
    // The user's application-support folder (XDG config folder), without a trailing delimiter.
    virtual QString AppSupportFolder() = 0;
    // The user's downloads folder, without a trailing delimiter; not created.
    virtual QString DownloadsFolder() = 0;
    // The running executable's folder, without a trailing delimiter.
    virtual QString ExecutableFolder() = 0;
    // Opens a web address or a local file with the desktop's default application.
    virtual bool OpenUrl(const QString &address) = 0;
    // The user's preferred languages, most preferred first.
    virtual QStringList PreferredLanguages() = 0;
};

// The Qt implementation.
class TQtAppServices : public TAppServices {
public:
    bool ExecuteOpenDialog(TFileDialogState &dialog, QWidget *parent) override;
    bool ExecuteSaveDialog(TFileDialogState &dialog, QWidget *parent) override;
    int MessageBox(const QString &text, bool yesNo, const QString &caption, QWidget *parent) override;
    void ProcessMessages() override;
    QString AppSupportFolder() override;
    QString DownloadsFolder() override;
    QString ExecutableFolder() override;
    bool OpenUrl(const QString &address) override;
    QStringList PreferredLanguages() override;
};

// The services in force: the Qt implementation unless replaced.
TAppServices &AppServices();
// Replaces the services (not owned); nullptr restores the Qt implementation.
void SetAppServices(TAppServices *services);

// Converts a "description|patterns|..." filter to Qt's name filters.
QStringList FilterToNameFilters(const QString &filter);

// A modal message box; buttons Yes and No when flags hold 4, else OK.
int MesBox(const QString &msg, quint16 flags, const QString &caption);
// MesBox with the flags 36 and an empty caption; true when the answer is Yes.
bool MesBoxYN(const QString &msg);
// The first preferred language of the user, "en" when there is none.
QString GetOSLangID();
// The user's downloads folder, without a trailing delimiter.
QString GetDownloadsFolder();
