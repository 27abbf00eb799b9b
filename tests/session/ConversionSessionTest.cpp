// The conversion session on its own, as moxwell-convert drives it: the order of a load's
// steps for text files and workbooks, the account rows of a run that keeps no values, what
// re-scans keep, statements read by the statement readers, and the outputs. The Session*Test
// files test the rest of what a load, a correction and "Convert" give; the window's tests
// keep what only the window does.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "formats/ParsedTransactionView.h"
#include "model/ParsedTransactionColumnNames.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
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
    ASSERT_EQ(Load(QStringLiteral("orders.csv")).Added, 3);
    // The row without a readable date ("soon") is left out and counted.
    EXPECT_EQ(session->UndatedRowsLeftOut(), 1);
    session->UpdateAccountMapping(TAccountRowDefaults());
    auto years = [this] {
        QList<int> list;
        for (const TParsedTransaction *T : session->Transactions())
            list << (T->Date() == 0 ? 0 : rtl::YearOf(T->Date()));
        return list;
    };
    EXPECT_EQ(years(), (QList<int>{2024, 2024, 2024}));
    EXPECT_EQ(session->Rescan(TInputOptions()), 3);
    EXPECT_EQ(years(), (QList<int>{2024, 2024, 2024}));

    ASSERT_TRUE(session->AdjustYear(2021));
    EXPECT_EQ(years(), (QList<int>{2021, 2021, 2021}));
    TInputOptions dayFirst;
    dayFirst.DateOrder = 1;
    for (const TInputOptions &options : {dayFirst, TInputOptions()}) {
        EXPECT_EQ(session->Rescan(options), 3);
        EXPECT_EQ(session->UndatedRowsLeftOut(), 1);
        EXPECT_EQ(years(), (QList<int>{2021, 2021, 2021}));
    }
    EXPECT_EQ(rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), session->Transactions()[2]->Date()),
              QStringLiteral("2021-02-28"));

    // A new choice of files forgets it (and the count): the written years stay through a re-scan.
    session->ClearTransactions();
    EXPECT_EQ(session->UndatedRowsLeftOut(), 0);
    ASSERT_EQ(Load(QStringLiteral("orders.csv")).Added, 3);
    EXPECT_EQ(session->Rescan(TInputOptions()), 3);
    EXPECT_EQ(years(), (QList<int>{2024, 2021, 2024}));  // a missing year is the default year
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

namespace {

// The bytes of a file, or nothing.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads one statement file of tests/data/formats into a fresh list, with account rows of a
// run that keeps no values, and writes it as `output` (OFX, or QIF for "Quicken 2017 Win").
QByteArray ReadAndWrite(TConversionSession &session, const QString &file, const TOutputOptions &output,
                        const QTemporaryDir &dir)
{
    session.ClearTransactions();
    TLoadSteps steps;
    steps.Loaded = [&session] { session.UpdateAccountMapping(TAccountRowDefaults()); };
    const TLoadResult read = session.ReadStatementFile(moxtest::DataPath(QStringLiteral("formats/") + file),
                                                       TInputOptions(), steps);
    EXPECT_GT(read.Added, 0) << file.toStdString();
    TQIFOptions qif;
    qif.Target = 1;
    TParsedTransactionRefList list = session.PrepareTransactionList();
    const QString out = TConversionSession::OutputFileName(dir.filePath(QStringLiteral("out")), output);
    EXPECT_TRUE(session.SaveOutputFile(out, list, qif, output).Saved) << file.toStdString();
    return FileBytes(out).replace("\r\n", "\n");
}

TOutputOptions OFXOutput()
{
    TOutputOptions output;
    output.Kind = TOutputKind::OFX;
    return output;
}

} // namespace

// Statements read by the QIF and OFX readers keep what their accounts and trades are through
// the account rows into the output: kinds the four mapping types cannot name, and the
// security of a trade that no security list names.
TEST_F(ConversionSessionTest, ReadStatementsKeepTheirAccountKindsAndTradesIntoTheOutput)
{
    QTemporaryDir dir;
    const struct {
        const char *file;
        TOutputKind kind;
        QList<QByteArray> lines;  // in this order in the output
    } cases[] = {
        {"ofx_account_types.ofx", TOutputKind::OFX,
         {"<ACCTID>111\n<ACCTTYPE>SAVINGS\n", "<ACCTID>222\n<ACCTTYPE>MONEYMRKT\n", "<ACCTID>333\n<ACCTTYPE>CREDITLINE\n"}},
        {"qif_other_asset_liability.qif", TOutputKind::QIF,
         {"!ACCOUNT\nNHouse\nTOth A\n^\n!Type:Oth A\n", "!ACCOUNT\nNMortgage\nTOth L\n^\n!Type:Oth L\n"}},
        // Still a trade in QIF: security, action and units.
        {"ofx_trade_without_security_list.ofx", TOutputKind::QIF,
         {"!Type:Invst\n", "YIBM\nNBUY\nI150.000000\nQ10.000000\n", "Y922908363\nNSELL\nI250.000000\nQ-4.000000\n"}},
    };
    for (const auto &c : cases) {
        TOutputOptions output;
        output.Kind = c.kind;
        const QByteArray bytes = ReadAndWrite(*session, QString::fromLatin1(c.file), output, dir);
        qsizetype from = 0;
        for (const QByteArray &line : c.lines) {
            const qsizetype at = bytes.indexOf(line, from);
            EXPECT_GE(at, 0) << c.file << ": " << line.constData() << "\n" << bytes.constData();
            from = qMax(from, at);
        }
    }
}

// Without a choice, a statement that names no currency of its own is written in the locale's
// currency (as the date order follows the locale); a chosen code wins; a statement's own
// currency stays.
TEST_F(ConversionSessionTest, OFXCurrencyOfAStatementWithoutOneFollowsTheLocale)
{
    QTemporaryDir dir;
    const struct {
        const char *locale;
        const char *chosen;
        const char *file;
        QByteArray currency;
    } cases[] = {
        {"de_DE", "", "qif_same_day_twins.qif", "<CURDEF>EUR\n"},
        {"en_GB", "", "qif_same_day_twins.qif", "<CURDEF>GBP\n"},
        {"en_US", "", "qif_same_day_twins.qif", "<CURDEF>USD\n"},
        {"C", "", "qif_same_day_twins.qif", "<CURDEF>USD\n"},
        {"de_DE", "chf", "qif_same_day_twins.qif", "<CURDEF>CHF\n"},
        {"en_US", "", "ofx_balance_decimal_comma.ofx", "<CURDEF>EUR\n"},
    };
    for (const auto &c : cases) {
        const rtl::ScopedFormatSettings locale(rtl::TFormatSettings::FromLocale(QLocale(QString::fromLatin1(c.locale))));
        TOutputOptions output = OFXOutput();
        output.OFXCurrency = QString::fromLatin1(c.chosen);
        const QByteArray bytes = ReadAndWrite(*session, QString::fromLatin1(c.file), output, dir);
        EXPECT_TRUE(bytes.contains(c.currency)) << c.locale << " " << c.chosen << "\n" << bytes.constData();
        EXPECT_EQ(bytes.count("<CURDEF>"), 1) << c.locale;
    }
    EXPECT_EQ(TConversionChoices::DefaultOFXCurrency(), QStringLiteral("USD"));
    for (const char *code : {"EUR", "usd", "Chf"})
        EXPECT_TRUE(TConversionChoices::IsCurrencyCode(QString::fromLatin1(code))) << code;
    for (const char *code : {"", "EU", "EURO", "E1R", "\xC3\x9C" "SD"})
        EXPECT_FALSE(TConversionChoices::IsCurrencyCode(QString::fromUtf8(code))) << code;
}

// Stable identifiers: the same statement gives the same FITIDs in every run, and two
// transactions alike in date, amount and payee still get two identifiers. Without the choice
// every run makes new ones.
TEST_F(ConversionSessionTest, StableOFXIdentifiersRepeatAcrossRunsAndStayDistinct)
{
    QTemporaryDir dir;
    auto fitids = [&](bool stable) {
        TOutputOptions output = OFXOutput();
        output.OFXStableIDs = stable;
        QStringList ids;
        for (const QByteArray &line : ReadAndWrite(*session, QStringLiteral("qif_same_day_twins.qif"), output, dir).split('\n'))
            if (line.startsWith("<FITID>"))
                ids << QString::fromLatin1(line.mid(7));
        return ids;
    };
    const QStringList first = fitids(true);
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[1], first[0] + QStringLiteral("-2"));
    EXPECT_NE(first[2], first[0]);
    EXPECT_EQ(fitids(true), first);
    const QStringList fresh = fitids(false);
    ASSERT_EQ(fresh.size(), 3);
    EXPECT_NE(fresh, fitids(false));
}

// Records whose date cannot be read are left out, and the session tells how many were left
// out since the list was last emptied.
TEST_F(ConversionSessionTest, UndatedRecordsOfReadStatementsAreLeftOutAndCounted)
{
    const struct {
        const char *file;
        int added;
        int undated;
    } cases[] = {
        {"formats/qif_undated_records.qif", 1, 3},
        {"formats/ofx_undated_transactions.ofx", 2, 2},
        {"formats/unknown_headers.qif", 2, 0},
    };
    for (const auto &c : cases) {
        session->ClearTransactions();  // the count runs until the list is emptied
        const TLoadResult r =
            session->ReadStatementFile(moxtest::DataPath(QString::fromLatin1(c.file)), TInputOptions(), TLoadSteps());
        EXPECT_EQ(r.Added, c.added) << c.file;
        EXPECT_EQ(session->UndatedRowsLeftOut(), c.undated) << c.file;
    }
    for (const TParsedTransaction *T : session->Transactions())
        EXPECT_GT(T->Date(), rtl::EncodeDate(2000, 1, 1));
    ASSERT_GT(Load(QStringLiteral("accounts.csv")).Added, 0);
    EXPECT_EQ(session->UndatedRowsLeftOut(), 0);
}

// A load checks the detected reading against the rows before the scan: unsigned amounts
// whose running balance falls by each of them are money out. Re-scans keep the checked
// reading; once the user maps the amount column himself, it is read as he mapped it.
TEST_F(ConversionSessionTest, ALoadChecksTheReadingAndTheUsersMappingWins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("unsigned.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Date,Text,Amount,Balance\n2024-01-02,Rent,500.00,1500.00\n2024-01-03,Shop,20.00,1480.00\n"
            "2024-01-04,Fuel,45.10,1434.90\n");
    f.close();
    auto amounts = [this] {
        QStringList out;
        for (TParsedTransaction *t : session->Transactions())
            out << QString::number(t->Amount(), 'f', 2);
        return out;
    };
    session->ClearTransactions();
    const TLoadResult result =
        session->LoadStatement(path, TConversionSession::StatementKind(path), TInputOptions(), TLoadSteps());
    EXPECT_EQ(result.Added, 3);
    EXPECT_TRUE(session->ReadingCheckResult().Replaced);
    EXPECT_EQ(session->ReadingCheckResult().Chosen.Change, QStringLiteral("every amount turned round"));
    EXPECT_EQ(amounts(), (QStringList{QStringLiteral("-500.00"), QStringLiteral("-20.00"), QStringLiteral("-45.10")}));

    EXPECT_EQ(session->Rescan(TInputOptions()), 3);
    EXPECT_EQ(amounts(), (QStringList{QStringLiteral("-500.00"), QStringLiteral("-20.00"), QStringLiteral("-45.10")}));

    TParsedTransactionView::Header();  // numbers the grid's columns, as the window does
    session->SetMappedColumn(AmountColumnIndex, QStringLiteral("Amount"));
    EXPECT_EQ(session->Rescan(TInputOptions()), 3);
    EXPECT_EQ(amounts(), (QStringList{QStringLiteral("500.00"), QStringLiteral("20.00"), QStringLiteral("45.10")}));
}

// A date order the rows prove against the one chosen (two-digit years written first, read
// day first, would spread over decades) holds for the re-scans of a column mapping, "Process
// as is" or an encoding, until the user picks another date order.
TEST_F(ConversionSessionTest, AProvenDateOrderHoldsForRescansUntilTheUserPicksAnother)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("yearfirst.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Date,Text,Amount\n16-03-07,Shop,-12.50\n16-03-21,Bakery,-3.20\n16-04-02,Salary,1500.00\n"
            "16-04-28,Rent,-700.00\n");
    f.close();
    auto dates = [this] {
        QStringList out;
        for (TParsedTransaction *t : session->Transactions())
            out << rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), t->Date());
        return out;
    };
    const QStringList proven = {QStringLiteral("2016-03-07"), QStringLiteral("2016-03-21"),
                                QStringLiteral("2016-04-02"), QStringLiteral("2016-04-28")};
    TInputOptions dayFirst;
    dayFirst.DateOrder = 1;  // D/M/Y
    session->ClearTransactions();
    ASSERT_EQ(session->LoadStatement(path, TConversionSession::StatementKind(path), dayFirst, TLoadSteps()).Added, 4);
    ASSERT_TRUE(session->ReadingCheckResult().Replaced);
    EXPECT_EQ(dates(), proven);

    TParsedTransactionView::Header();  // numbers the grid's columns, as the window does
    session->SetMappedColumn(MemoColumnIndex, QStringLiteral("Text"));
    EXPECT_EQ(session->Rescan(dayFirst), 4);
    EXPECT_EQ(dates(), proven);

    // The user's own order wins from then on, even back to the first one.
    TInputOptions monthFirst;
    monthFirst.DateOrder = 0;  // M/D/Y
    EXPECT_EQ(session->Rescan(monthFirst), 4);
    EXPECT_NE(dates(), proven);
    EXPECT_EQ(session->Rescan(dayFirst), 4);
    EXPECT_NE(dates(), proven);
}

// What each output cannot hold of a statement in Cyrillic and accented Latin letters: the
// QIF file in the locale's ANSI code page, OFX in its encoding (ASCII for "Western"), CSV in
// UTF-8.
TEST_F(ConversionSessionTest, CharacterLossCountsTheFieldsAnOutputCannotHold)
{
    const QString path = moxtest::DataPath(QStringLiteral("app/cyrillic.csv"));
    TInputOptions utf8;
    utf8.Encoding = QStringLiteral("UTF8");
    session->ClearTransactions();
    ASSERT_EQ(session->LoadStatement(path, TStatementKind::Text, utf8, TLoadSteps()).Added, 3);
    session->UpdateAccountMapping(TAccountRowDefaults());
    const TParsedTransactionRefList list = session->PrepareTransactionList();
    ASSERT_EQ(session->Transactions().First()->Payee(), QStringLiteral("Магазин Пятёрочка"));

    auto output = [](TOutputKind kind, const QString &encoding = QString()) {
        TOutputOptions o;
        o.Kind = kind;
        o.OFXEncoding = encoding;
        return o;
    };
    auto ansi = [](int codePage) {
        rtl::TFormatSettings settings = rtl::TFormatSettings::EnglishUS();
        settings.AnsiCodePage = codePage;
        return settings;
    };
    const struct {
        const char *what;
        int codePage;  // the locale's ANSI code page
        TOutputOptions output;
        int fields;
        const char *characterSet;
    } cases[] = {
        // The first row's payee, memo and category.
        {"QIF, Windows-1252", 1252, output(TOutputKind::QIF), 3, "Windows-1252"},
        // The second row's payee and memo (é, ü).
        {"QIF, Windows-1251", 1251, output(TOutputKind::QIF), 2, "Windows-1251"},
        // Payees and memos of both rows; no category in OFX.
        {"OFX, Western", 1251, output(TOutputKind::OFX), 4, "ASCII"},
        {"QFX, Western", 1252, output(TOutputKind::QFX, QStringLiteral("western")), 4, "ASCII"},
        {"OFX, Polish", 1252, output(TOutputKind::OFX, QStringLiteral("Polish")), 2, "Windows-1250"},
        {"OFX, UTF8", 1252, output(TOutputKind::OFX, QStringLiteral("UTF8")), 0, ""},
        {"CSV", 1252, output(TOutputKind::CSV), 0, ""},
    };
    for (const auto &c : cases) {
        rtl::ScopedFormatSettings locale(ansi(c.codePage));
        const TCharacterLoss loss = TConversionSession::CharacterLoss(list, TQIFOptions(), c.output);
        EXPECT_EQ(loss.Fields, c.fields) << c.what;
        EXPECT_EQ(loss.CharacterSet, QLatin1String(c.characterSet)) << c.what;
    }

    // An account name counts where the file writes it (in an account block), once however
    // many transactions the account holds.
    session->MappedAccounts().front()->SetTargetAccountName(QStringLiteral("Счёт"));
    TQIFOptions blocks;
    blocks.Target = TConversionChoices::QIFTargets().indexOf(QStringLiteral("Quicken 2017 Win"));
    EXPECT_EQ(TConversionSession::CharacterLoss(list, TQIFOptions(), output(TOutputKind::QIF)).Fields, 3);
    EXPECT_EQ(TConversionSession::CharacterLoss(list, blocks, output(TOutputKind::QIF)).Fields, 4);
    EXPECT_EQ(TConversionSession::CharacterLossText(TConversionSession::CharacterLoss(list, blocks, output(TOutputKind::QIF))),
              QStringLiteral("4 fields (payee, memo, category or account name) hold characters that Windows-1252 "
                             "cannot hold; they are written as \"?\""));
    TCharacterLoss one;
    one.Fields = 1;
    one.CharacterSet = QStringLiteral("ASCII");
    EXPECT_EQ(TConversionSession::CharacterLossText(one),
              QStringLiteral("1 field (payee, memo, category or account name) holds characters that ASCII cannot "
                             "hold; they are written as \"?\""));
    EXPECT_TRUE(TConversionSession::CharacterLossText(TCharacterLoss()).isEmpty());

    // What the count says is what the file holds: the QIF file's "?" marks.
    QTemporaryDir dir;
    TParsedTransactionRefList written = session->PrepareTransactionList();
    ASSERT_TRUE(session->SaveQIFFile(dir.filePath(QStringLiteral("c.QIF")), written, blocks).Saved);
    QFile qif(dir.filePath(QStringLiteral("c.QIF")));
    ASSERT_TRUE(qif.open(QIODevice::ReadOnly));
    const QByteArray bytes = qif.readAll();
    EXPECT_TRUE(bytes.contains("P??????? ?????????\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("L????????\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("MCaf\xE9 Z\xFCrich\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("!ACCOUNT\nN????\n")) << bytes.constData();
}

// The count on generated texts, against asking the encoder of every field: ASCII runs, ASCII with
// controls, Latin-1, the Windows-1252 table's characters and others of the same low byte
// (U+2022 and U+2122, U+0122), Cyrillic, the separators and surrogates alone and in pairs.
TEST_F(ConversionSessionTest, CharacterLossAgreesWithTheEncoderOnGeneratedTexts)
{
    const char16_t pool[] = {u'a', u'Z', u' ', 0x01,   0x7F,   0x80,   0x81,   0x9F,   0xA0,   0xC4,  0xFF,
                             0x100, 0x122, 0x152, 0x2022, 0x2122, 0x201E, 0x20AC, 0x0416, 0x2028, 0xD83D, 0xDE00};
    quint32 seed = 17;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    auto text = [&]() {
        // Half the texts open with an ASCII run, so that the rest begins at any place of a
        // piece of eight or four characters.
        QString value(next() % 2 == 0 ? int(next() % 20) : 0, u'q');
        const int length = int(next() % 8);
        const quint32 span = next() % 3 == 0 ? quint32(std::size(pool)) : 3 + next() % 15;
        for (int i = 0; i < length; ++i)
            value += QChar(pool[next() % span]);
        return value;
    };
    std::vector<std::unique_ptr<TParsedTransaction>> rows;
    TParsedTransactionRefList list;
    for (int i = 0; i < 300; ++i) {
        auto T = std::make_unique<TParsedTransaction>();
        T->SetMappedPayee(text());
        T->SetMemo(text());
        T->SetRawCategory(text());
        list.push_back(T.get());
        rows.push_back(std::move(T));
    }
    TOutputOptions qif;
    qif.Kind = TOutputKind::QIF;
    TOutputOptions western;
    western.Kind = TOutputKind::OFX;
    western.OFXEncoding = QStringLiteral("Western");
    for (const int codePage : {1252, 1251, 932}) {
        rtl::TFormatSettings settings = rtl::TFormatSettings::EnglishUS();
        settings.AnsiCodePage = codePage;
        rtl::ScopedFormatSettings locale(settings);
        int expected = 0;
        for (const TParsedTransaction *T : list)
            for (const QString &field : {T->MappedPayee(), T->Memo(), T->RawJustCategory()})
                expected += int(!rtl::CanEncodeText(field, codePage));
        EXPECT_EQ(TConversionSession::CharacterLoss(list, TQIFOptions(), qif).Fields, expected) << codePage;
        // Some fields lose characters and some do not.
        EXPECT_GT(expected, 20) << codePage;
        EXPECT_LT(expected, 3 * int(list.size()) - 20) << codePage;
    }
    int nonAscii = 0;
    for (const TParsedTransaction *T : list)
        for (const QString &field : {T->MappedPayee(), T->Memo()})
            nonAscii += int(std::any_of(field.cbegin(), field.cend(), [](QChar c) { return c.unicode() >= 0x80; }));
    EXPECT_EQ(TConversionSession::CharacterLoss(list, TQIFOptions(), western).Fields, nonAscii);
}

// A change of input encoding decodes the bytes held since the load again (the file on disk
// is not read again) and keeps the layout and the columns the user chose, under the names
// the new text gives them.
TEST_F(ConversionSessionTest, RedecodeReadsTheHeldBytesAgainAndKeepsTheUsersColumns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("umlaut.csv"));
    ASSERT_TRUE(QFile::copy(moxtest::DataPath(QStringLiteral("app/umlaut.csv")), path));
    session->SetKeepsFileText(true);
    // Taking the grid's column titles numbers the column indexes the mapping goes by.
    ASSERT_NE(TParsedTransactionView::Header(), nullptr);
    TInputOptions western;  // the first item: "Western (ANSI)", Windows-1252 here
    TInputOptions utf8;
    utf8.Encoding = QStringLiteral("UTF8");
    session->ClearTransactions();
    ASSERT_EQ(session->LoadStatement(path, TStatementKind::Text, western, TLoadSteps()).Added, 2);
    // The user's columns: payee from the second column, memo from the third.
    session->SetMappedColumn(PayeeColumnIndex, QStringLiteral("EmpfÃ¤nger"));
    session->SetMappedColumn(MemoColumnIndex, QStringLiteral("Zweck"));
    ASSERT_EQ(session->Rescan(western), 2);
    EXPECT_EQ(session->Transactions().First()->Payee(), QStringLiteral("BÃ¤ckerei MÃ¼ller"));
    const TCSVConfig before = session->Conf();

    EXPECT_FALSE(session->CanRedecode(western));
    EXPECT_TRUE(session->CanRedecode(utf8));
    QFile::remove(path);  // the held bytes serve
    EXPECT_EQ(session->Redecode(utf8), 2);
    EXPECT_EQ(session->Transactions().First()->Payee(), QStringLiteral("Bäckerei Müller"));
    EXPECT_EQ(session->Transactions().First()->Memo(), QStringLiteral("Brötchen"));
    EXPECT_EQ(session->MappedColumn(PayeeColumnIndex), QStringLiteral("Empfänger"));
    EXPECT_EQ(session->MappedColumn(MemoColumnIndex), QStringLiteral("Zweck"));
    EXPECT_EQ(session->Lines().first(), QStringLiteral("Date,Empfänger,Zweck,Amount"));
    EXPECT_EQ(session->CSVHeader(), (QStringList{"Do not use", "Date", "Empfänger", "Zweck", "Amount"}));
    EXPECT_EQ(session->Conf().CFieldSeparator, before.CFieldSeparator);
    EXPECT_EQ(session->Conf().StartLine, before.StartLine);
    EXPECT_EQ(session->Conf().AmountField, before.AmountField);
    EXPECT_FALSE(session->CanRedecode(utf8));

    // And back.
    EXPECT_EQ(session->Redecode(western), 2);
    EXPECT_EQ(session->Transactions().First()->Payee(), QStringLiteral("BÃ¤ckerei MÃ¼ller"));
    EXPECT_EQ(session->MappedColumn(PayeeColumnIndex), QStringLiteral("EmpfÃ¤nger"));

    // A UTF-16 statement without a byte-order mark (a mark decides by itself) read as Western
    // gives nothing; read again as Unicode, its layout is found afresh and its rows come.
    TInputOptions unicode;
    unicode.Encoding = QStringLiteral("Unicode");
    QTemporaryDir plainDir;
    const QString utf16 = plainDir.filePath(QStringLiteral("plain16.csv"));
    {
        QFile in(moxtest::DataPath(QStringLiteral("app/utf16.csv")));
        QFile out(utf16);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.readAll().mid(2));
    }
    session->ClearTransactions();
    const int direct = session->LoadStatement(utf16, TStatementKind::Text, unicode, TLoadSteps()).Added;
    ASSERT_GT(direct, 0);
    const QString firstPayee = session->Transactions().First()->Payee();
    session->ClearTransactions();
    EXPECT_EQ(session->LoadStatement(utf16, TStatementKind::Text, western, TLoadSteps()).Added, 0);
    EXPECT_EQ(session->Redecode(unicode), direct);
    EXPECT_EQ(session->Transactions().First()->Payee(), firstPayee);

    // A session that keeps no file texts (moxwell-convert) re-scans the lines it holds.
    session->SetKeepsFileText(false);
    session->ClearTransactions();
    ASSERT_EQ(session->LoadStatement(moxtest::DataPath(QStringLiteral("app/umlaut.csv")), TStatementKind::Text,
                                     western, TLoadSteps()).Added, 2);
    EXPECT_FALSE(session->CanRedecode(utf8));
    EXPECT_EQ(session->Redecode(utf8), 2);
    EXPECT_EQ(session->Lines().first(), QStringLiteral("Date,EmpfÃ¤nger,Zweck,Amount"));
    // Nor do a workbook's lines: they are text already.
    session->SetKeepsFileText(true);
    ASSERT_GT(Load(QStringLiteral("sheet.xlsx")).Added, 0);
    EXPECT_FALSE(session->CanRedecode(utf8));
    TParsedTransactionView::ReleaseHeader();
}
