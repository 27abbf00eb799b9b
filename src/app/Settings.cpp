/*
 * Keeps the user's choices in an in-memory ini store bound to one file. Scalar values live in the
 * section "main". A string list keeps its item count under its key there, plus one entry per item,
 * keyed "0", "1" and so on, in a section of its own. Each Write method changes only memory and
 * raises FDirty, and Flush lowers the flag only when the file was written. ReleaseIni flushes a
 * dirty store before dropping it, so AssignFile, Reload and the destructor try to save pending
 * writes first. Storage creates the single process-wide instance, InitStorage binds it and
 * FinalizeStorage frees it.
 */
#include "app/Settings.h"

#include <QDir>
#include <QFileInfo>

#include "app/AppServices.h"
#include "platform/Numbers.h"

namespace {

// The section of every scalar value, and the prefix of each list's own section.
const QString kMain = QStringLiteral("main");

// Created by Storage on first use. FinalizeStorage deletes it and sets it back to null, so a later
// Storage call makes a fresh, unbound store.
TStorage *g_storage = nullptr;

// The section holding a list's items: key "recent" gives "main_recent", whose keys "0", "1", ...
// hold the items in order.
QString ListSection(const QString &key) { return kMain + u'_' + key; }

} // namespace

TStorage::TStorage() = default;

// Pending writes are flushed through ReleaseIni before the store goes.
TStorage::~TStorage() { ReleaseIni(); }

void TStorage::AssignFile(const QString &aFileName)
{
    // Releasing first flushes writes made while bound to the previous file into that file, not
    // into the new one.
    ReleaseIni();
    FIniFileName = aFileName;
    FIni = std::make_unique<rtl::TMemIniFile>(aFileName);
    // Writing at once creates the file even when it is new and holds no values yet; the outcome is
    // kept in FLastWriteOk.
    Flush();
}

QString TStorage::StorageFolder() const
{
    // An unbound store has no folder, rather than one derived from an empty file name.
    if (FIniFileName.isEmpty())
        return QString();
    // The folder keeps a trailing '/': "/cfg/app/x.ini" gives "/cfg/app/".
    return QFileInfo(FIniFileName).path() + u'/';
}

QString TStorage::ReadString(const QString &key, const QString &value) const
{
    // The caller's value is the default both when no file is bound and when the key is absent.
    return FIni ? FIni->ReadString(kMain, key, value) : value;
}

void TStorage::WriteString(const QString &key, const QString &value)
{
    if (!FIni)
        return;
    FIni->WriteString(kMain, key, value);
    // Marks the store as changed, so that ReleaseIni writes it if no Flush follows.
    FDirty = true;
}

int TStorage::ReadInteger(const QString &key, int value) const
{
    return FIni ? FIni->ReadInteger(kMain, key, value) : value;
}

void TStorage::WriteInteger(const QString &key, int value)
{
    if (!FIni)
        return;
    FIni->WriteInteger(kMain, key, value);
    FDirty = true;
}

bool TStorage::ReadBoolean(const QString &key, bool value) const
{
    return FIni ? FIni->ReadBool(kMain, key, value) : value;
}

void TStorage::WriteBoolean(const QString &key, bool value)
{
    if (!FIni)
        return;
    FIni->WriteBool(kMain, key, value);
    FDirty = true;
}

rtl::TDate TStorage::ReadDate(const QString &key, rtl::TDate value) const
{
    // Stored as an ISO date (yyyy-mm-dd).
    const QString s = ReadString(key, QString());
    const QDate d = QDate::fromString(s, Qt::ISODate);
    // An absent key, an empty value or text that is no valid ISO date all give back the caller's
    // value.
    return d.isValid() ? rtl::FromQDate(d) : value;
}

void TStorage::WriteDate(const QString &key, rtl::TDate value)
{
    WriteString(key, rtl::ToQDate(value).toString(Qt::ISODate));
}

double TStorage::ReadFloat(const QString &key, double value) const
{
    // Stored with "." as the decimal separator, whatever the locale.
    double d = value;
    const QString s = ReadString(key, QString());
    // An absent key gives an empty string and skips the parse; text that does not parse also falls
    // back to the caller's value.
    if (!s.isEmpty() && rtl::TryStrToFloat(s, d, u'.', true))
        return d;
    return value;
}

void TStorage::WriteFloat(const QString &key, double value)
{
    // Goes through WriteString, so it is skipped when unbound and marks the store as changed.
    WriteString(key, rtl::FloatToStr(value, u'.'));
}

void TStorage::ReadStringList(const QString &key, rtl::TStringList &value) const
{
    // When unbound, the caller's list is left as it was, not emptied.
    if (!FIni)
        return;
    value.clear();
    // The count is read from "main"; an absent key gives 0 and so an empty list.
    const int n = FIni->ReadInteger(kMain, key, 0);
    for (int i = 0; i < n; ++i) {
        const QString s = FIni->ReadString(ListSection(key), QString::number(i), QString());
        // Empty entries are dropped, so the list read back can be shorter than the stored count.
        if (!s.isEmpty())
            value.append(s);
    }
}

void TStorage::WriteStringList(const QString &key, const rtl::TStringList &value)
{
    if (!FIni)
        return;
    // An empty list removes its count key instead of storing 0.
    if (value.isEmpty())
        FIni->DeleteKey(kMain, key);
    else
        FIni->WriteInteger(kMain, key, int(value.size()));
    // The old item section is erased before writing, so a shorter list leaves no stale items:
    // writing 2 items over 5 stored leaves only the keys "0" and "1".
    if (FIni->SectionExists(ListSection(key)))
        FIni->EraseSection(ListSection(key));
    for (int i = 0; i < value.size(); ++i)
        FIni->WriteString(ListSection(key), QString::number(i), value.at(i));
    FDirty = true;
}

void TStorage::DeleteValue(const QString &key)
{
    if (!FIni)
        return;
    FIni->DeleteKey(kMain, key);
    FDirty = true;
}

// False when no file is bound.
bool TStorage::ValueStored(const QString &key) const { return FIni && FIni->ValueExists(kMain, key); }

bool TStorage::Flush()
{
    if (!FIni)
        return false;
    // A failed write leaves FDirty set, so the next ReleaseIni tries again.
    FLastWriteOk = FIni->UpdateFile();
    if (FLastWriteOk)
        FDirty = false;
    return FLastWriteOk;
}

void TStorage::Reload()
{
    ReleaseIni();
    // Rebinds to the same file name and reads it from disk again; ReleaseIni above has already
    // written any pending changes. Unlike AssignFile, no write follows.
    FIni = std::make_unique<rtl::TMemIniFile>(FIniFileName);
}

void TStorage::ReleaseIni()
{
    if (!FIni)
        return;
    // What was written since the last save is not lost; a store saved since is not
    // written again.
    if (FDirty)
        Flush();
    // FDirty is cleared even when that flush failed, so writes that could not be saved go with the
    // store.
    FIni.reset();
    FDirty = false;
}

TStorage &Storage()
{
    // The first call creates the store. Until InitStorage binds it, reads return defaults and
    // writes are ignored.
    if (!g_storage)
        g_storage = new TStorage();
    return *g_storage;
}

void InitStorage(const QString &aProductName)
{
    // An existing file directly in the support folder is used in place. Otherwise the file lives
    // in a subfolder that is created here: for product "P", "<support>/P.ini" if present, else
    // "<support>/<subfolder>/P.ini".
    QString folder = AppServices().AppSupportFolder() + u'/';
    const QString name = aProductName + QStringLiteral(".ini");
    if (!QFileInfo::exists(folder + name)) {
        folder += QStringLiteral("Brindlecor/");
        // A folder that cannot be created leaves the store bound to a file it cannot
        // write: the program runs on and the choices are not kept.
        QDir().mkpath(folder);
    }
    // AssignFile loads the file and writes it back at once.
    Storage().AssignFile(folder + name);
}

void FinalizeStorage()
{
    // Deleting runs the destructor, which flushes pending writes.
    delete g_storage;
    g_storage = nullptr;
}
