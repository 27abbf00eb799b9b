#pragma once
// The user's choices between runs: one ini file, every value in the section "main".
// Writes change the store in memory; the file is written by Flush (the window calls it when
// it closes) and, when something changed since, when the store lets the file go.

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
    // writes it back at once, so that the file exists from then on.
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
    // Lets the file go (written first when a write since the last Flush changed the store)
    // and binds it again, read afresh.
    void Reload();
    // Writes the file when the store changed since the last Flush, then lets it go.
    void ReleaseIni();

    // Whether the last write of the file succeeded.
    bool LastWriteOk() const { return FLastWriteOk; }
    // Whether a write changed the store since the file was last written.
    bool HasUnsavedWrites() const { return FDirty; }

private:
    QString FIniFileName;
    std::unique_ptr<rtl::TMemIniFile> FIni;
    bool FLastWriteOk = true;
    bool FDirty = false;  // written to since the file was last written
};

// The process-wide store, created on the first call.
TStorage &Storage();
// Chooses the settings file of the product and binds the store to it.
void InitStorage(const QString &aProductName);
// Shut-down step of the module: writes what changed since the last Flush and frees the store.
void FinalizeStorage();
