// Account rows and the conversion to QIF through the window: the rows' boxes and what they
// store, the save dialog, its questions and messages. The rules of the rows and the bytes
// written are tested on the session in tests/session/SessionConvertTest.cpp.
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <functional>

#include "WindowFixture.h"
#include "platform/FormatSettings.h"
#include "support/BankStatementRecords.h"

using moxtest::kBankRecords;
using moxtest::WindowTest;

namespace {
QString DataPath(const QString &name) { return moxtest::DataPath(QStringLiteral("app/") + name); }
} // namespace

TEST_F(WindowTest, AccountRowsMergeLabelsAndShowNewestFirst)
{
    TfmMain &w = Create();
    Load({DataPath("accounts.csv")});
    ASSERT_EQ(w.MappedAccounts().size(), 2u);  // Visa and VISA are one account
    EXPECT_EQ(w.MappedAccounts()[0]->AccountLabel(), QStringLiteral("Visa"));
    EXPECT_EQ(w.MappedAccounts()[1]->AccountLabel(), QStringLiteral("Checking"));
    EXPECT_EQ(w.MappedAccounts()[0]->Transactions().size(), 2u);
    auto *edit0 = w.findChild<QLineEdit *>(QStringLiteral("edQIFAccountMapping0"));
    auto *type0 = w.findChild<QComboBox *>(QStringLiteral("cbAccountTypeMapping0"));
    ASSERT_TRUE(edit0 && type0);
    EXPECT_EQ(edit0->text(), QStringLiteral("Visa"));
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("AccountMappingLabel"))->text(), QStringLiteral("Map Account Names:"));
    // The row added last stands directly under the caption.
    auto *row0 = w.findChild<QWidget *>(QStringLiteral("AccountMappingRow0"));
    auto *row1 = w.findChild<QWidget *>(QStringLiteral("AccountMappingRow1"));
    EXPECT_LT(row1->parentWidget()->layout()->indexOf(row1), row0->parentWidget()->layout()->indexOf(row0));
    // Building rows stores nothing.
    EXPECT_FALSE(ReadFile(SettingsPath()).contains("DefaultAccount"));
}

TEST_F(WindowTest, AccountRowDefaultsStoredValuesAndChanges)
{
    WriteSettings("[main]\nDefaultAccountType0=Cash\nDefaultAccountName0=Joint\n");
    TfmMain &w = Create();
    Load({DataPath("bank.csv")});
    ASSERT_EQ(w.MappedAccounts().size(), 1u);
    TParsedAccount *A = w.MappedAccounts()[0];
    auto *edit = w.findChild<QLineEdit *>(QStringLiteral("edQIFAccountMapping0"));
    auto *type = w.findChild<QComboBox *>(QStringLiteral("cbAccountTypeMapping0"));
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("AccountMappingRowLabel0"))->text(), QStringLiteral("Default"));
    EXPECT_EQ(type->currentText(), QStringLiteral("Cash"));
    EXPECT_EQ(edit->text(), QStringLiteral("Joint"));
    EXPECT_EQ(A->AccountName(), QStringLiteral("Joint"));
    EXPECT_EQ(A->TargetAccountName(), QString());
    EXPECT_EQ(A->TargetAccountRawType(), QStringLiteral("Cash"));

    edit->setText(QStringLiteral("  Savings "));
    emit edit->editingFinished();
    EXPECT_EQ(A->TargetAccountName(), QStringLiteral("Savings"));
    type->setCurrentText(QStringLiteral("CCard"));
    EXPECT_EQ(A->TargetAccountRawType(), QStringLiteral("CCard"));
    // Kept at once for the next rows built; written to the file when the window closes.
    EXPECT_EQ(Storage().ReadString(QStringLiteral("DefaultAccountName0"), QString()), QStringLiteral("  Savings "));
    EXPECT_EQ(Storage().ReadString(QStringLiteral("DefaultAccountType0"), QString()), QStringLiteral("CCard"));
    EXPECT_FALSE(ReadFile(SettingsPath()).contains("CCard"));
    w.close();
    const QByteArray ini = ReadFile(SettingsPath());
    EXPECT_TRUE(ini.contains("DefaultAccountName0=  Savings \n")) << ini.constData();
    EXPECT_TRUE(ini.contains("DefaultAccountType0=CCard\n")) << ini.constData();
}

TEST_F(WindowTest, AccountRowWithoutNameOrSettingsGetsTheDefaultName)
{
    TfmMain &w = Create();
    Load({DataPath("bank.csv")});
    ASSERT_EQ(w.MappedAccounts().size(), 1u);
    EXPECT_EQ(w.MappedAccounts()[0]->AccountName(), QStringLiteral("Checking"));
    EXPECT_EQ(w.MappedAccounts()[0]->TargetAccountName(), QStringLiteral("Checking"));
    EXPECT_EQ(w.findChild<QComboBox *>(QStringLiteral("cbAccountTypeMapping0"))->currentText(), QStringLiteral("Bank"));
}

TEST_F(WindowTest, ConvertWritesWithTheChosenTargetAndDateForm)
{
    TfmMain &w = Create();
    Load({DataPath("bank.csv")});
    w.cbQIFTarget->setCurrentText(QStringLiteral("Quicken 2017 Win"));
    fake.SaveAnswers = {Out(QStringLiteral("a.QIF"))};
    w.btSave->click();
    EXPECT_EQ(fake.LastSave.InitialDir, DataPath(QString()));
    EXPECT_EQ(fake.LastSave.FileName, QStringLiteral("bank.QIF"));
    EXPECT_EQ(fake.LastSave.Filter, QStringLiteral("(*.QIF)|*.QIF"));
    // The boxes choose the target and the date form (tests/session has the bytes of each).
    EXPECT_TRUE(ReadFile(Out(QStringLiteral("a.QIF"))).startsWith("!Option:AutoSwitch\n!ACCOUNT\nNChecking\n"));

    w.cbQIFTarget->setCurrentText(QStringLiteral("Quicken 2015-16 Win"));
    fake.SaveAnswers = {Out(QStringLiteral("b.QIF"))};
    w.MenuItem6->trigger();
    EXPECT_EQ(ReadFile(Out(QStringLiteral("b.QIF"))), kBankRecords);

    // Without an imposed format the "QIF Dates:" text applies; an imposed one wins over it.
    w.cbQIFOutputDateFormat->setCurrentText(QStringLiteral("YYYY-MM-DD"));
    w.cbQIFTarget->setCurrentText(QStringLiteral("YNAB"));
    fake.SaveAnswers = {Out(QStringLiteral("c.QIF"))};
    w.btSave->click();
    EXPECT_TRUE(ReadFile(Out(QStringLiteral("c.QIF"))).contains("D2024-01-15\n"));
    EXPECT_TRUE(fake.Messages.isEmpty());
    EXPECT_EQ(rtl::FormatSettings().DateSeparator, u'/');
}

TEST_F(WindowTest, ConvertReordersTheGrid)
{
    TfmMain &w = Create();
    Load({DataPath("accounts.csv")});  // Visa BOOKS, Checking DEPOSIT, VISA FUEL
    ASSERT_EQ(w.MappedAccounts().size(), 2u);
    EXPECT_TRUE(Convert().contains("!Type:CCard\n"));
    // The window's own list, and with it the grid, now has the saved order (tests/session
    // has the file).
    const char *payees[] = {"DEPOSIT", "BOOKS", "FUEL"};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Cell(QStringLiteral("Name (Payee/r)"), r), QString::fromLatin1(payees[r]));
}

// After Convert the progress label says where the file went and how many transactions it
// holds; when the file's code page could not hold some characters, a message says how many
// fields lost some and how to keep them.
TEST_F(WindowTest, ConvertSaysWhereTheFileWentAndWhatItsCodePageCouldNotHold)
{
    TfmMain &w = Create();
    Load({DataPath("bank.csv")});
    Convert();
    EXPECT_EQ(w.laProgress->text(), QStringLiteral("Saved 2 transactions to out1.QIF"));
    // The name as written, after the extension was forced.
    fake.SaveAnswers = {Out(QStringLiteral("checking.txt"))};
    w.btSave->click();
    EXPECT_EQ(w.laProgress->text(), QStringLiteral("Saved 2 transactions to checking.QIF"));
    EXPECT_TRUE(fake.Messages.isEmpty());
    // A save that fails says so and claims nothing.
    w.laProgress->clear();
    QDir().mkpath(Out(QStringLiteral("taken.QIF")));
    fake.SaveAnswers = {Out(QStringLiteral("taken.QIF"))};
    w.btSave->click();
    EXPECT_EQ(fake.Messages, QStringList{QStringLiteral("Cannot save to this file")});
    EXPECT_TRUE(w.laProgress->text().isEmpty());
    fake.Messages.clear();

    w.cbEncoding->setCurrentText(QStringLiteral("UTF8"));
    Load({DataPath("cyrillic.csv")});
    ASSERT_EQ(w.Transactions().Count(), 3);
    const struct {
        int codePage;
        QString lost;  // empty: nothing lost, no message
    } cases[] = {
        // The first row's payee, memo and category.
        {1252, QStringLiteral("3 fields (payee, memo, category or account name) hold characters that Windows-1252 "
                              "cannot hold; they are written as \"?\".")},
        // The second row's payee and memo (Café Zürich).
        {1251, QStringLiteral("2 fields (payee, memo, category or account name) hold characters that Windows-1251 "
                              "cannot hold; they are written as \"?\".")},
    };
    for (const auto &c : cases) {
        rtl::TFormatSettings settings = rtl::TFormatSettings::EnglishUS();
        settings.AnsiCodePage = c.codePage;
        rtl::ScopedFormatSettings scoped(settings);
        fake.Messages.clear();
        const QByteArray out = Convert();
        EXPECT_TRUE(out.contains("?")) << c.codePage;
        EXPECT_TRUE(w.laProgress->text().startsWith(QStringLiteral("Saved 3 transactions to out"))) << c.codePage;
        ASSERT_EQ(fake.Messages.size(), 1) << c.codePage;
        EXPECT_TRUE(fake.Messages.first().startsWith(c.lost)) << fake.Messages.first().toStdString();
        EXPECT_TRUE(fake.Messages.first().contains(QStringLiteral("code page of your system's language")));
        EXPECT_FALSE(fake.MessageYesNo.first());
    }

    // One transaction, and a code page that holds all its characters.
    w.cbEncoding->setCurrentText(QStringLiteral("Polish"));
    Load({DataPath("polish.csv")});
    rtl::TFormatSettings polish = rtl::TFormatSettings::EnglishUS();
    polish.AnsiCodePage = 1250;
    rtl::ScopedFormatSettings scoped(polish);
    fake.Messages.clear();
    fake.SaveAnswers = {Out(QStringLiteral("lodz"))};
    w.btSave->click();
    EXPECT_EQ(w.laProgress->text(), QStringLiteral("Saved 1 transaction to lodz.QIF"));
    EXPECT_TRUE(fake.Messages.isEmpty());
}

TEST_F(WindowTest, ForcedExtensionAsksBeforeReplacingAnotherFile)
{
    TfmMain &w = Create();
    Load({DataPath("bank.csv")});
    const QString existing = Out(QStringLiteral("out.QIF"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();

    fake.SaveAnswers = {Out(QStringLiteral("out.txt"))};
    fake.MessageAnswers = {mrNo};
    w.btSave->click();
    ASSERT_EQ(fake.Messages.size(), 1);
    EXPECT_EQ(fake.Messages.first(), QStringLiteral("File ") + existing + QStringLiteral(" exists. Overwrite?"));
    EXPECT_TRUE(fake.MessageYesNo.first());
    EXPECT_EQ(ReadFile(existing), QByteArray("old"));

    fake.SaveAnswers = {Out(QStringLiteral("out"))};
    fake.MessageAnswers = {mrYes};
    w.btSave->click();
    EXPECT_EQ(fake.Messages.size(), 2);
    EXPECT_TRUE(ReadFile(existing).endsWith("PPAYROLL ACME\n^\n"));

    // The chosen name itself: the dialog already asked.
    fake.SaveAnswers = {existing};
    w.btSave->click();
    EXPECT_EQ(fake.Messages.size(), 2);
    EXPECT_EQ(w.LastSavedFile(), existing);
}

TEST_F(WindowTest, FailedSaveReportsAndNothingIsWritten)
{
    TfmMain &w = Create();
    Load({DataPath("bank.csv")});
    const QString dir = Out(QStringLiteral("taken.QIF"));  // a folder where the file would go
    QDir().mkpath(dir);
    fake.SaveAnswers = {dir, Out(QStringLiteral("nofolder/x.QIF"))};
    fake.MessageAnswers = {mrYes};
    w.btSave->click();
    w.btSave->click();
    EXPECT_EQ(fake.Messages.count(QStringLiteral("Cannot save to this file")), 2);
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("nofolder/x.QIF"))));
    EXPECT_EQ(w.Transactions().Count(), 2);

    // Cancelling writes nothing and says nothing.
    w.btSave->click();
    EXPECT_EQ(fake.Messages.size(), 2);
}

TEST_F(WindowTest, ConvertWithNothingLoadedSaysSoAndAsksForNoFile)
{
    TfmMain &w = Create();
    const QString existing = WriteFile(QStringLiteral("kept.QIF"), "old");
    const QString nothing = QStringLiteral("There are no transactions to convert. Load a statement with transactions first.");
    // Before any load, after a load that found nothing, and through the menu command.
    const std::function<void()> steps[] = {
        [] {},
        [&] { Load({DataPath("empty.csv")}); },
        [&] {
            Load({DataPath("bank.csv")});
            Load({DataPath("notes.pdf")});
        },
    };
    for (const auto &step : steps) {
        step();
        ASSERT_TRUE(w.Transactions().IsEmpty());
        fake.Messages.clear();
        fake.SaveAnswers = {existing, existing};
        const int dialogs = fake.SaveCalls;
        w.btSave->click();
        w.MenuItem6Click(w.MenuItem6);
        EXPECT_EQ(fake.Messages, (QStringList{nothing, nothing}));
        EXPECT_EQ(fake.MessageYesNo.last(), false);
        EXPECT_EQ(fake.SaveCalls, dialogs);
        EXPECT_EQ(ReadFile(existing), QByteArray("old"));
        EXPECT_TRUE(w.LastSavedFile().isEmpty());
    }
}

TEST_F(WindowTest, WorkbookToIifOpensTheWorkbookBeforeAskingAndAsksBeforeReplacing)
{
    TfmMain &w = Create();
    const QString failure = QStringLiteral(
        "It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
        "otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from "
        "clipboard here.");
    const QByteArray sheetText = "Date\tDescription\tAmount\n03/10/2024\tSHEET ONE\t-7.25\n03/11/2024\tSHEET TWO\t20\n";
    const struct {
        const char *workbook;
        bool existing;   // an old .IIF file is there
        int answer;      // to the overwrite question
        int questions;
        QByteArray content;  // of the .IIF file afterwards
        bool created;
    } cases[] = {
        {"sheet.xlsx", false, mrNo, 0, sheetText, true},
        {"sheet.xlsx", true, mrNo, 1, "old", false},
        {"sheet.xlsx", true, mrYes, 1, sheetText, true},
        {"broken.xlsx", true, mrYes, 0, "old", false},  // cannot be opened: nothing is asked
        {"sheet.xlsx", true, mrNo, 1, "", false},       // the workbook itself is the .IIF file
    };
    int i = 0;
    for (const auto &c : cases) {
        const QString dir = Out(QStringLiteral("iif%1").arg(++i));
        QDir().mkpath(dir);
        const QString iif = dir + QStringLiteral("/book.IIF");
        // A workbook is known by its content: one named book.IIF would be replaced by its own
        // text, and the question comes all the same.
        const bool itself = c.content.isEmpty();
        const QString workbook = itself ? iif : dir + QStringLiteral("/book.xlsx");
        ASSERT_TRUE(QFile::copy(DataPath(QString::fromLatin1(c.workbook)), workbook));
        const QByteArray workbookBytes = ReadFile(workbook);
        if (c.existing && !itself) {
            QFile f(iif);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        fake.Messages.clear();
        fake.MessageYesNo.clear();
        fake.MessageAnswers = {c.answer};
        fake.OpenAnswers.push_back(QStringList{workbook});
        w.miExcelToIIFClick(w.miExcelToIIF);
        EXPECT_EQ(fake.MessageYesNo.count(true), c.questions) << i;
        if (c.questions > 0) {
            EXPECT_EQ(fake.Messages.first(), QStringLiteral("File ") + iif + QStringLiteral(" exists. Overwrite?")) << i;
        }
        EXPECT_EQ(ReadFile(iif), itself ? workbookBytes : c.content) << i;
        // Then the notice, the failure message, or nothing more after a No.
        const QString after = c.created ? iif + QStringLiteral(" is created.") : c.questions == 0 ? failure : QString();
        EXPECT_EQ(fake.Messages.value(c.questions), after) << i;
        EXPECT_EQ(fake.Messages.size(), c.questions + (after.isEmpty() ? 0 : 1)) << i;
    }
    EXPECT_TRUE(w.Transactions().IsEmpty());
}
