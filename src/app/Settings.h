#pragma once
// The user's choices between runs: one ini file, every value in the section "main".

#include <QString>
#include <memory>

#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"

class TStorage {
public:
    TStorage();
    virtual ~TStorage();
    TStorage(const TStorage &) = delete;
    TStorage &operator=(const TStorage &) = delete;

    // Releases the current file, binds the store to aFileName (loaded when it exists) and
    // writes it back at once.
    void AssignFile(const QString &aFileName);
    QString FileName() const { return FIniFileName; }
    // The folder of the settings file, with its trailing delimiter.
    QString StorageFolder() const;

    QString ReadString(const QString &key, const QString &value) const;
    void WriteString(const QString &key, const QString &value);
    int ReadInteger(const QString &key, int value) const;
    void WriteInteger(const QString &key, int value);
    bool ReadBoolean(const QString &key, bool value) const;
    void WriteBoolean(const QString &key, bool value);
    rtl::TDate ReadDate(const QString &key, rtl::TDate value) const;
    void WriteDate(const QString &key, rtl::TDate value);
    double ReadFloat(const QString &key, double value) const;
    void WriteFloat(const QString &key, double value);
    void ReadStringList(const QString &key, rtl::TStringList &value) const;
    void WriteStringList(const QString &key, const rtl::TStringList &value);
    void DeleteValue(const QString &key);
    bool ValueStored(const QString &key) const;

    // Writes the whole content to the file. False when it could not be written (the
    // choices are then kept in memory only); nothing is reported to the user.
    bool Flush();
    void Reload();
    void ReleaseIni();

    // Whether the last write of the file succeeded.
    bool LastWriteOk() const { return FLastWriteOk; }

private:
    QString FIniFileName;
    std::unique_ptr<rtl::TMemIniFile> FIni;
    bool FLastWriteOk = true;
};

// The process-wide store, created on the first call.
TStorage &Storage();
// Chooses the settings file of the product and binds the store to it.
void InitStorage(const QString &aProductName);
// Shut-down step of the module: writes the file once more and frees the store.
void FinalizeStorage();
