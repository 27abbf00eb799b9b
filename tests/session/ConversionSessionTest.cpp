// The conversion session on its own, as moxwell-convert drives it: the order of a load's
// steps for text files and workbooks, the account rows of a run that keeps no values, what
// re-scans keep, statements read by the statement readers, and the outputs. The Session*Test
// files test the rest of what a load, a correction and "Convert" give; the window's tests
// keep what only the window does.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "model/ParsedTransactionColumnNames.h"
#include "platform/DateTime.h"
#include "session/ConversionSession.h"
#include "support/TestEnv.h"

namespace {

class ConversionSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConversionStartup();
        session = std::make_unique<TConversionSession>();
    }
    void TearDown() override
    {
        session.reset();  // the transactions go before the accounts
        ConversionShutdown();
    }
    TLoadResult Load(const QString &name, TLoadSteps steps = TLoadSteps())
    {
        const QString path = moxtest::DataPath(QStringLiteral("app/") + name);
        return session->LoadStatement(path, TConversionSession::StatementKind(path), TInputOptions(), steps);
    }

    std::unique_ptr<TConversionSession> session;
};

} // namespace

TEST_F(ConversionSessionTest, TextFilesScanWithTheRowCallbackAndAWorkbookStartsTheListAfresh)
{
    QStringList events;
    session->SetListEmptyingHandler([&] { events << QStringLiteral("emptying"); });
    TLoadSteps steps;
    steps.LinesPrepared = [&](const QStringList &lines) { events << QStringLiteral("lines ") + lines.value(0); };
    steps.Row = [](quint32, const rtl::TStringList &, const rtl::TStringList &, const TCSVConfig &,
                   const QString &) { return true; };
    steps.Scan = [&](const TCSVRowCallback &row, const QString &label) {
        events << (row ? QStringLiteral("scan with rows ") : QStringLiteral("scan ")) + label;
        return session->ScanLoadedLines(row, label);
    };
    steps.Loaded = [&] { events << QStringLiteral("loaded %1").arg(session->Transactions().Count()); };

    session->ClearTransactions();
    for (const QString &name : {QStringLiteral("bank.csv"), QStringLiteral("sheet.xlsx"), QStringLiteral("second.csv")}) {
        const TLoadResult result = Load(name, steps);
        EXPECT_GT(result.Added, 0) << name.toStdString();
        EXPECT_TRUE(result.Message.isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(events, (QStringList{
                          QStringLiteral("emptying"),
                          QStringLiteral("lines Date,Description,Amount"),
                          QStringLiteral("scan with rows bank.csv"),
                          QStringLiteral("loaded 2"),
                          QStringLiteral("lines Date,Description,Amount"),
                          QStringLiteral("emptying"),
                          QStringLiteral("scan sheet.xlsx"),
                          QStringLiteral("loaded 2"),
                          QStringLiteral("lines Date,Payee,Amount"),
                          QStringLiteral("scan with rows second.csv"),
                          QStringLiteral("loaded 3"),
                      }));
    EXPECT_EQ(session->CSVHeader().value(0), QStringLiteral("Do not use"));

    // A file that cannot be read, or a broken workbook, gives the load message and adds
    // nothing; the broken workbook fails before it empties the list.
    events.clear();
    for (const QString &name : {QStringLiteral("missing.csv"), QStringLiteral("broken.xlsx")}) {
        const TLoadResult result = Load(name, steps);
        EXPECT_EQ(result.Added, 0) << name.toStdString();
        EXPECT_TRUE(result.Message.startsWith(QStringLiteral("Cannot open the file."))) << name.toStdString();
    }
    EXPECT_TRUE(events.isEmpty()) << events.join(u'|').toStdString();
    EXPECT_EQ(session->Transactions().Count(), 3);
}

TEST_F(ConversionSessionTest, AccountRowsOfARunThatKeepsNoValues)
{
    ASSERT_EQ(Load(QStringLiteral("accounts.csv")).Added, 3);
    const std::vector<TAccountRow> rows = session->UpdateAccountMapping(TAccountRowDefaults());
    ASSERT_EQ(rows.size(), 2u);  // Visa and VISA are one account
    EXPECT_EQ(rows[0].Label, QStringLiteral("Visa"));
    EXPECT_EQ(rows[1].Label, QStringLiteral("Checking"));
    // A card account is "CCard" whatever is kept; any other type takes "Bank" when nothing is.
    const QString types[] = {QStringLiteral("CCard"), QStringLiteral("Bank")};
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(rows[n].Number, n);
        EXPECT_EQ(TConversionChoices::AccountTypes().value(rows[n].TypeIndex), types[n]);
        EXPECT_EQ(rows[n].Account->TargetAccountRawType(), types[n]);
        EXPECT_EQ(rows[n].Name, rows[n].Label);
    }
    // Rows are added once per account.
    EXPECT_FALSE(session->AddAccountMapping(rows[0].Account, TAccountRowDefaults()).has_value());

    // A statement without account names: its one account takes the first run's name.
    session->ClearTransactions();
    ASSERT_EQ(Load(QStringLiteral("bank.csv")).Added, 2);
    const std::vector<TAccountRow> bank = session->UpdateAccountMapping(TAccountRowDefaults());
    ASSERT_EQ(bank.size(), 1u);
    EXPECT_EQ(bank[0].Name, QStringLiteral("Checking"));
    EXPECT_EQ(bank[0].Account->TargetAccountName(), QStringLiteral("Checking"));
}

TEST_F(ConversionSessionTest, RescansPutTheChosenYearBackUntilTheNextChoiceOfFiles)
{
    // Nothing loaded: the year is neither applied nor kept.
    EXPECT_FALSE(session->AdjustYear(2019));
    ASSERT_EQ(Load(QStringLiteral("orders.csv")).Added, 4);
    session->UpdateAccountMapping(TAccountRowDefaults());
    auto years = [this] {
        QList<int> list;
        for (const TParsedTransaction *T : session->Transactions())
            list << (T->Date() == 0 ? 0 : rtl::YearOf(T->Date()));
        return list;
    };
    EXPECT_EQ(years(), (QList<int>{2024, 2024, 2024, 0}));
    EXPECT_EQ(session->Rescan(TInputOptions()), 4);
    EXPECT_EQ(years(), (QList<int>{2024, 2024, 2024, 0}));

    ASSERT_TRUE(session->AdjustYear(2021));
    EXPECT_EQ(years(), (QList<int>{2021, 2021, 2021, 0}));
    TInputOptions dayFirst;
    dayFirst.DateOrder = 1;
    for (const TInputOptions &options : {dayFirst, TInputOptions()}) {
        EXPECT_EQ(session->Rescan(options), 4);
        EXPECT_EQ(years(), (QList<int>{2021, 2021, 2021, 0}));
    }
    EXPECT_EQ(rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), session->Transactions()[2]->Date()),
              QStringLiteral("2021-02-28"));

    // A new choice of files forgets it: the written years stay through a re-scan.
    session->ClearTransactions();
    ASSERT_EQ(Load(QStringLiteral("orders.csv")).Added, 4);
    EXPECT_EQ(session->Rescan(TInputOptions()), 4);
    EXPECT_EQ(years(), (QList<int>{2024, 2021, 2024, 0}));  // a missing year is the default year
}

TEST_F(ConversionSessionTest, RescansLabelTheirAccountsWithTheFileWhoseLinesAreHeld)
{
    ASSERT_EQ(Load(QStringLiteral("bank.csv")).Added, 2);
    EXPECT_EQ(session->LinesLabel(), QStringLiteral("bank.csv"));
    // A file that cannot be read replaces nothing.
    EXPECT_FALSE(Load(QStringLiteral("missing.csv")).Message.isEmpty());
    EXPECT_EQ(session->LinesLabel(), QStringLiteral("bank.csv"));
    // New accounts of a re-scan (the account role given to the memo column) take that name.
    session->SetMappedColumn(AccountNameColumnIndex, QStringLiteral("Description"));
    ASSERT_EQ(session->Rescan(TInputOptions()), 2);
    for (const TParsedTransaction *T : session->Transactions())
        EXPECT_EQ(T->FileName(), QStringLiteral("bank.csv")) << T->AccountName().toStdString();

    // A statement read by a statement reader holds no lines: a re-scan finds nothing to read.
    const TLoadResult read =
        session->ReadStatementFile(moxtest::DataPath(QStringLiteral("formats/unknown_headers.qif")), TInputOptions(),
                                   TLoadSteps());
    EXPECT_EQ(read.Added, 2);
    EXPECT_TRUE(session->Lines().isEmpty());
    EXPECT_TRUE(session->LinesLabel().isEmpty());
    EXPECT_EQ(session->Transactions().Count(), 4);
    EXPECT_EQ(session->Rescan(TInputOptions()), 0);
}

TEST_F(ConversionSessionTest, ReaderStatementsThatCannotBeUsedSayWhyAndAddNothing)
{
    const struct {
        const char *file;
        const char *reason;
    } cases[] = {
        {"formats/truncated.ofx", "the OFX document is cut off (it ends before its closing </OFX>)"},
        {"formats/missing.qfx", "cannot read the file"},
    };
    int loaded = 0;
    TLoadSteps steps;
    steps.Loaded = [&loaded] { ++loaded; };
    for (const auto &c : cases) {
        const TLoadResult r = session->ReadStatementFile(moxtest::DataPath(QString::fromLatin1(c.file)), TInputOptions(), steps);
        EXPECT_EQ(r.Added, 0) << c.file;
        EXPECT_EQ(r.Reason, QString::fromLatin1(c.reason)) << c.file;
        EXPECT_FALSE(r.Message.isEmpty()) << c.file;
    }
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(session->Transactions().IsEmpty());
    EXPECT_TRUE(TConversionSession::IsReaderStatement(QStringLiteral("/a/B.QfX")));
    EXPECT_FALSE(TConversionSession::IsReaderStatement(QStringLiteral("/a/b.csv")));
}

TEST_F(ConversionSessionTest, OutputChoicesNameTheirFilesAndQIFIsWrittenAsBefore)
{
    const QStringList names = TConversionChoices::OutputNames();
    EXPECT_EQ(names, (QStringList{"qif", "ofx", "qfx", "csv-qb", "csv-mint", "csv-xero", "csv-posh"}));
    const QStringList extensions{".QIF", ".OFX", ".QFX", ".csv", ".csv", ".csv", ".csv"};
    for (int i = 0; i < names.size(); ++i) {
        const TOutputChoice &c = TConversionChoices::Outputs().at(size_t(i));
        TOutputOptions output;
        output.Kind = c.Kind;
        output.CSVLayout = c.Layout;
        EXPECT_EQ(output.Choice().Name, c.Name);
        EXPECT_EQ(TConversionSession::OutputFileName(QStringLiteral("/data/out.2024.txt"), output),
                  QStringLiteral("/data/out.2024") + extensions.at(i))
            << c.Name.toStdString();
    }
    EXPECT_EQ(TConversionSession::OutputFileName(QStringLiteral("/data/out"), TOutputOptions()),
              TConversionSession::QIFFileName(QStringLiteral("/data/out")));

    // The QIF output through SaveOutputFile is the QIF file, byte for byte.
    QTemporaryDir dir;
    ASSERT_EQ(Load(QStringLiteral("accounts.csv")).Added, 3);
    session->UpdateAccountMapping(TAccountRowDefaults());
    TQIFOptions qif;
    qif.Target = 1;  // with account blocks
    TParsedTransactionRefList list = session->PrepareTransactionList();
    ASSERT_TRUE(session->SaveQIFFile(dir.filePath("a.QIF"), list, qif).Saved);
    list = session->PrepareTransactionList();
    ASSERT_TRUE(session->SaveOutputFile(dir.filePath("b.QIF"), list, qif, TOutputOptions()).Saved);
    QFile a(dir.filePath("a.QIF")), b(dir.filePath("b.QIF"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    EXPECT_TRUE(bytes.startsWith("!Option:AutoSwitch\n")) << bytes.constData();
    EXPECT_EQ(b.readAll(), bytes);

    // A CSV output sorts by account as QIF does; a failed save says why.
    TOutputOptions csv;
    csv.Kind = TOutputKind::CSV;
    csv.CSVLayout = TParsedTransactionView::TCSVLayout::POSH;
    list = session->PrepareTransactionList();
    ASSERT_TRUE(session->SaveOutputFile(dir.filePath("c.csv"), list, qif, csv).Saved);
    QFile c(dir.filePath("c.csv"));
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), "tran_date,tran_amount,description\r\n"
                           "02/03/2024,100.00,DEPOSIT\r\n"
                           "01/03/2024,-20.00,BOOKS\r\n"
                           "03/03/2024,-30.00,FUEL\r\n");
    const TSaveResult failed = session->SaveOutputFile(dir.filePath("no/c.csv"), list, qif, csv);
    EXPECT_FALSE(failed.Saved);
    EXPECT_EQ(failed.Message, QStringLiteral("Cannot save to this file"));
    EXPECT_EQ(failed.Reason, QStringLiteral("cannot write the file"));
}
