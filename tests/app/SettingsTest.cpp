// The ini file and the settings store.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/Settings.h"
#include "app/AppServices.h"
#include "platform/IniFile.h"
#include "FakeServices.h"

namespace {

// A file that cannot be opened yields an empty array, the same result as an empty file.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Because ASSERT_TRUE is used in a void helper, a failed open returns only from the helper; the
// calling test goes on.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(IniFile, ReadsCaseInsensitiveKeysWithBomAndKeepsValueBlanks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    // The lines end in CR LF, the section is spelled "[Main]", and a comment line sits between the
    // keys. All of these must be read without effect on lookups.
    WriteAll(path, "\xEF\xBB\xBF[Main]\r\nEncoding=UTF8\r\nName= Joint \r\n; comment\r\nn=12\r\nbad=1x\r\n");
    rtl::TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("ENCODING"), QString()), QStringLiteral("UTF8"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("name"), QString()), QStringLiteral(" Joint "));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("main"), QStringLiteral("N"), 0), 12);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("main"), QStringLiteral("bad"), 7), 7);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("main"), QStringLiteral("n"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("main"), QStringLiteral("bad"), false));
    EXPECT_EQ(ini.ReadString(QStringLiteral("other"), QStringLiteral("n"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(IniFile, WritesBooleansAsDigitsAndFailedWriteLeavesFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    rtl::TMemIniFile ini(path);
    ini.WriteBool(QStringLiteral("main"), QStringLiteral("a"), true);
    ini.WriteBool(QStringLiteral("main"), QStringLiteral("b"), false);
    // Writing "A" in "MAIN" replaces the value of a in main. The first spelling and position are
    // kept, and the newline in the value becomes a space so the value stays on one line.
    ini.WriteString(QStringLiteral("MAIN"), QStringLiteral("A"), QStringLiteral("x\ny"));  // same key, same section
    ASSERT_TRUE(ini.UpdateFile());
    // The written file ends each section with a blank line.
    EXPECT_EQ(ReadAll(path), QByteArray("[main]\na=x y\nb=0\n\n"));

    rtl::TMemIniFile bad(dir.filePath(QStringLiteral("missing/s.ini")));
    bad.WriteString(QStringLiteral("main"), QStringLiteral("k"), QStringLiteral("v"));
    // The folder does not exist, so UpdateFile reports failure instead of creating it.
    EXPECT_FALSE(bad.UpdateFile());
}

// Sections and keys are found by name without regard to case, through an index that stays
// right as keys and sections come and go; the first of two equal keys wins.
TEST(IniFile, ManyKeysDuplicatesDeletionsAndErasedSections)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QByteArray text = "[main]\n";
    constexpr int kKeys = 20000;
    for (int i = 0; i < kKeys; ++i)
        text += "Key" + QByteArray::number(i) + "=v" + QByteArray::number(i) + "\n";
    // KEY7 and the later key8 are second copies and lose to the earlier values. The second [MAIN]
    // block and the [other] block merge into the sections seen first, keeping their first
    // spelling.
    text += "KEY7=second\n[Other]\na=1\n[MAIN]\nextra=x\nkey8=again\n[other]\nb=2\n";
    WriteAll(path, text);
    rtl::TMemIniFile ini(path);
    EXPECT_EQ(ini.Sections(), (QStringList{QStringLiteral("main"), QStringLiteral("Other")}));
    // The count is the numbered keys plus extra; the duplicate key names add no entries.
    EXPECT_EQ(ini.Keys(QStringLiteral("main")).size(), kKeys + 1);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("key7"), QString()), QStringLiteral("v7"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("key8"), QString()), QStringLiteral("v8"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("EXTRA"), QString()), QStringLiteral("x"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("key19999"), QString()), QStringLiteral("v19999"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("OTHER"), QStringLiteral("B"), QString()), QStringLiteral("2"));

    ini.DeleteKey(QStringLiteral("main"), QStringLiteral("KEY0"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("main"), QStringLiteral("key0")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("key1"), QString()), QStringLiteral("v1"));
    ini.WriteString(QStringLiteral("main"), QStringLiteral("key1"), QStringLiteral("new"));
    ini.WriteString(QStringLiteral("main"), QStringLiteral("key0"), QStringLiteral("back"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("KEY1"), QString()), QStringLiteral("new"));
    // Rewriting a deleted key appends it at the end. Rewriting key1, which still existed, replaced
    // its value in place.
    EXPECT_EQ(ini.Keys(QStringLiteral("main")).last(), QStringLiteral("key0"));

    ini.EraseSection(QStringLiteral("MAIN"));
    EXPECT_EQ(ini.Sections(), QStringList{QStringLiteral("Other")});
    EXPECT_EQ(ini.ReadString(QStringLiteral("other"), QStringLiteral("a"), QString()), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("main"), QStringLiteral("k"), QStringLiteral("v"));
    // After the erase, writing to main creates a new section after Other. The text shows that b
    // from the merged [other] block is kept under Other.
    EXPECT_EQ(ini.Text(), QStringLiteral("[Other]\na=1\nb=2\n\n[main]\nk=v\n\n"));
}

// Each test installs the fake as the application services. TearDown releases the storage before
// unhooking the services, so every test ends with both undone in that order.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override { SetAppServices(&fake); }
    void TearDown() override
    {
        FinalizeStorage();
        SetAppServices(nullptr);
    }
    moxtest::FakeServices fake;
};

// Before InitStorage, writes are dropped, reads return the default, and ReadStringList leaves the
// given list as it was.
TEST_F(StorageTest, BeforeInitReadsDefaultsAndWritesNothing)
{
    Storage().WriteString(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(Storage().ReadString(QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_FALSE(Storage().ValueStored(QStringLiteral("k")));
    rtl::TStringList list{QStringLiteral("keep")};
    Storage().ReadStringList(QStringLiteral("k"), list);
    EXPECT_EQ(list.size(), 1);
}

TEST_F(StorageTest, FirstRunCreatesSubfolderAndWritesReachTheFileOnFlushOnly)
{
    InitStorage(QStringLiteral("Moxwell"));
    // With no file yet, InitStorage places the ini in a new subfolder of the fake config folder
    // and creates it empty.
    const QString path = fake.Config + QStringLiteral("/Brindlecor/Moxwell.ini");
    EXPECT_EQ(Storage().FileName(), path);
    EXPECT_EQ(Storage().StorageFolder(), fake.Config + QStringLiteral("/Brindlecor/"));
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(ReadAll(path).isEmpty());

    // Writes change the store in memory; the file is written once, by Flush.
    Storage().WriteBoolean(QStringLiteral("OpenAfterSave"), true);
    Storage().WriteInteger(QStringLiteral("formwidth"), 900);
    Storage().WriteFloat(QStringLiteral("f"), 1.25);
    Storage().WriteDate(QStringLiteral("d"), rtl::EncodeDate(2024, 2, 29));
    EXPECT_TRUE(ReadAll(path).isEmpty());
    EXPECT_TRUE(Storage().HasUnsavedWrites());
    // The key is looked up without regard to case.
    EXPECT_EQ(Storage().ReadInteger(QStringLiteral("FORMWIDTH"), 0), 900);
    EXPECT_DOUBLE_EQ(Storage().ReadFloat(QStringLiteral("f"), 0), 1.25);
    EXPECT_EQ(Storage().ReadDate(QStringLiteral("d"), 0), rtl::EncodeDate(2024, 2, 29));
    ASSERT_TRUE(Storage().Flush());
    EXPECT_FALSE(Storage().HasUnsavedWrites());
    // Booleans are written as digits, the float in its short form, and the date as year-month-day.
    EXPECT_EQ(ReadAll(path), QByteArray("[main]\nOpenAfterSave=1\nformwidth=900\nf=1.25\nd=2024-02-29\n\n"));
    Storage().DeleteValue(QStringLiteral("f"));
    EXPECT_FALSE(Storage().ValueStored(QStringLiteral("f")));
    // The deletion is held in memory, so the flushed file still has the old line.
    EXPECT_TRUE(ReadAll(path).contains("f=1.25"));

    // Letting the file go writes what changed since the last Flush, and only then.
    FinalizeStorage();
    // Finalizing wrote the unsaved deletion, so f is gone from the file.
    EXPECT_EQ(ReadAll(path), QByteArray("[main]\nOpenAfterSave=1\nformwidth=900\nd=2024-02-29\n\n"));
    WriteAll(path, "[main]\nkept=1\n");
    InitStorage(QStringLiteral("Moxwell"));
    // Reading an existing file at InitStorage writes it straight back in the store's own layout,
    // with the trailing blank line.
    EXPECT_EQ(ReadAll(path), QByteArray("[main]\nkept=1\n\n"));  // written back at once
    WriteAll(path, "[main]\nchanged=elsewhere\n");
    FinalizeStorage();  // nothing written since: the file is not written again
    EXPECT_EQ(ReadAll(path), QByteArray("[main]\nchanged=elsewhere\n"));
}

// An ini found directly in the config folder is used in place, and no subfolder is created.
TEST_F(StorageTest, FileDirectlyInAppSupportIsUsedThere)
{
    WriteAll(fake.Config + QStringLiteral("/Moxwell.ini"), "[main]\nencoding=UTF8\n");
    InitStorage(QStringLiteral("Moxwell"));
    EXPECT_EQ(Storage().FileName(), fake.Config + QStringLiteral("/Moxwell.ini"));
    EXPECT_FALSE(QFileInfo::exists(fake.Config + QStringLiteral("/Brindlecor")));
    EXPECT_EQ(Storage().ReadString(QStringLiteral("encoding"), QString()), QStringLiteral("UTF8"));
}

TEST_F(StorageTest, StringListsRoundTripSkipEmptyItemsAndEmptyListRemovesKey)
{
    InitStorage(QStringLiteral("Moxwell"));
    Storage().WriteStringList(QStringLiteral("recent"), rtl::TStringList{QStringLiteral("a"), QString(), QStringLiteral("c")});
    // The key itself holds the item count, 3, which includes the empty item. The empty item is
    // skipped when the list is read back.
    EXPECT_EQ(Storage().ReadInteger(QStringLiteral("recent"), 0), 3);
    rtl::TStringList back;
    Storage().ReadStringList(QStringLiteral("recent"), back);
    EXPECT_EQ(back, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));

    Storage().WriteStringList(QStringLiteral("recent"), rtl::TStringList());
    EXPECT_FALSE(Storage().ValueStored(QStringLiteral("recent")));
    // No line with main_recent is left in the file after the list is emptied.
    EXPECT_FALSE(ReadAll(Storage().FileName()).contains("main_recent"));
    Storage().ReadStringList(QStringLiteral("recent"), back);
    EXPECT_TRUE(back.isEmpty());
}

// The config path is a plain file, so no folder can be created below it. LastWriteOk stays false,
// but writes and reads still work in memory.
TEST_F(StorageTest, UnwritableFolderKeepsChoicesInMemoryOnly)
{
    // The application-support "folder" is a plain file: nothing can be created below it.
    const QString blocked = fake.Root.path() + QStringLiteral("/blocked");
    WriteAll(blocked, "x");
    fake.Config = blocked;
    InitStorage(QStringLiteral("Moxwell"));
    EXPECT_FALSE(Storage().LastWriteOk());
    Storage().WriteString(QStringLiteral("encoding"), QStringLiteral("UTF8"));
    EXPECT_EQ(Storage().ReadString(QStringLiteral("encoding"), QString()), QStringLiteral("UTF8"));
    EXPECT_FALSE(Storage().LastWriteOk());
}
