#pragma once
// Fake desktop services for the window tests: scripted dialog answers, recorded message
// boxes and web addresses, and folders inside one temporary directory.

#include <QDir>
#include <QTemporaryDir>

#include <deque>
#include <optional>

#include "app/AppServices.h"

namespace moxtest {

class FakeServices : public TAppServices {
public:
    FakeServices()
    {
        Config = Root.path() + QStringLiteral("/config");
        Downloads = Root.path() + QStringLiteral("/downloads");
        Exe = Root.path() + QStringLiteral("/app/bin");
        QDir().mkpath(Config);
        QDir().mkpath(Downloads);
        QDir().mkpath(Exe);
    }

    // Scripted answers: an open answer of nullopt cancels; an empty save answer cancels.
    std::deque<std::optional<QStringList>> OpenAnswers;
    std::deque<QString> SaveAnswers;
    std::deque<int> MessageAnswers;  // for Yes/No questions; default No
    // Whether the desktop has an opener that takes an address (false: no xdg-open).
    bool OpenerPresent = true;

    // What the window did.
    QStringList Messages;
    QList<bool> MessageYesNo;
    QStringList Urls;
    int OpenCalls = 0;
    int SaveCalls = 0;
    int ProcessCalls = 0;
    TFileDialogState LastOpen;
    TFileDialogState LastSave;
    std::function<void()> OnProcessMessages;

    QTemporaryDir Root;
    QString Config;
    QString Downloads;
    QString Exe;

    bool ExecuteOpenDialog(TFileDialogState &dialog, QWidget *) override
    {
        ++OpenCalls;
        LastOpen = dialog;
        if (OpenAnswers.empty())
            return false;
        const std::optional<QStringList> answer = OpenAnswers.front();
        OpenAnswers.pop_front();
        if (!answer || answer->isEmpty())
            return false;
        dialog.Files = *answer;
        dialog.FileName = answer->first();
        return true;
    }
    bool ExecuteSaveDialog(TFileDialogState &dialog, QWidget *) override
    {
        ++SaveCalls;
        LastSave = dialog;
        if (SaveAnswers.empty())
            return false;
        const QString answer = SaveAnswers.front();
        SaveAnswers.pop_front();
        if (answer.isEmpty())
            return false;
        dialog.FileName = answer;
        dialog.Files = QStringList{answer};
        return true;
    }
    int MessageBox(const QString &text, bool yesNo, const QString &, QWidget *) override
    {
        Messages << text;
        MessageYesNo << yesNo;
        if (!yesNo)
            return mrOk;
        if (MessageAnswers.empty())
            return mrNo;
        const int a = MessageAnswers.front();
        MessageAnswers.pop_front();
        return a;
    }
    void ProcessMessages() override
    {
        ++ProcessCalls;
        if (OnProcessMessages)
            OnProcessMessages();
    }
    QString AppSupportFolder() override { return Config; }
    QString DownloadsFolder() override { return Downloads; }
    QString ExecutableFolder() override { return Exe; }
    bool OpenUrl(const QString &address) override
    {
        Urls << address;
        return OpenerPresent;
    }
    QStringList PreferredLanguages() override { return {QStringLiteral("de-CH"), QStringLiteral("en")}; }
};

} // namespace moxtest
