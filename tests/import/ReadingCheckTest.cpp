// The reading check: statements that the detected layout reads wrong and the data rows
// prove another reading for, and statements read right that the check leaves alone.
#include "import/ImportTestSupport.h"

#include "import/ReadingCheck.h"
#include "model/ParsedTransaction.h"
#include "platform/DateTime.h"

using namespace moxtest;

namespace {

// One row as it comes out: the date (yyyy-mm-dd) and the amount.
QStringList Rows(const TParsedTransactionList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TParsedTransaction *t = list.Items(i);
        out << rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), t->Date()) + u' '
                   + QString::number(t->Amount(), 'f', 2);
    }
    return out;
}

// The statement read as the session reads it: detected, checked (unless `check` is off),
// scanned, and every amount turned round when the chosen reading says so.
QStringList Read(const QString &text, const QString &order, bool check, TReadingCheck *result = nullptr)
{
    ResetImportState();
    QStringList lines = PrepareLines(text);
    TReading reading;
    reading.Config = DetectCSVConfig(lines, order);
    if (check) {
        const TReadingCheck c = CheckReading(lines, reading.Config);
        reading = c.Chosen;
        if (result)
            *result = c;
    }
    TParsedTransactionList list;
    rtl::TStringList header;
    ScanCSV(lines, reading.Config, &header, &list, {}, {}, QStringLiteral("statement.csv"));
    if (reading.NegateAmounts)
        for (int i = 0; i < list.Count(); ++i)
            list.Items(i)->SetAmount(-list.Items(i)->Amount());
    const QStringList rows = Rows(list);
    ModelShutdown();
    ModelStartup();
    return rows;
}

struct TCase {
    const char *name;
    const char *text;
    const char *order;     // the date order the statement is detected with
    const char *expected;  // the rows, "yyyy-mm-dd amount" joined by " | "
    const char *change;    // the reading that replaces the detected one
};

// Each statement is read wrong by the detected layout alone; the data rows prove the
// reading that reads it right.
const TCase kMended[] = {
    {"two-digit years written first spread over decades when read day first",
     "Date,Text,Amount\n16-03-07,Shop,-12.50\n16-03-21,Bakery,-3.20\n16-04-02,Salary,1500.00\n16-04-28,Rent,-700.00\n",
     "d/m/y", "2016-03-07 -12.50 | 2016-03-21 -3.20 | 2016-04-02 1500.00 | 2016-04-28 -700.00", "dates read as y/m/d"},
    {"deposits read as 0.00 beside a money-in column",
     "Date,Details,Debit,Lodgement,Balance\n02/01/2024,Rent,500.00,,1500.00\n03/01/2024,Salary,,2000.00,3500.00\n"
     "04/01/2024,Shop,20.00,,3480.00\n05/01/2024,Refund,,15.00,3495.00\n",
     "d/m/y", "2024-01-02 -500.00 | 2024-01-03 2000.00 | 2024-01-04 -20.00 | 2024-01-05 15.00",
     "money out from Debit, money in from Lodgement"},
    {"a running balance proves the sign of unsigned amounts",
     "Date,Text,Amount,Balance\n02/01/2024,Rent,500.00,1500.00\n03/01/2024,Shop,20.00,1480.00\n"
     "04/01/2024,Fuel,45.10,1434.90\n",
     "d/m/y", "2024-01-02 -500.00 | 2024-01-03 -20.00 | 2024-01-04 -45.10", "every amount turned round"},
    {"a running balance found by content proves money in and money out",
     "02/01/2024,Salary,2000.00,,3500.00\n03/01/2024,Rent,,500.00,3000.00\n04/01/2024,Refund,15.00,,3015.00\n"
     "05/01/2024,Shop,,20.00,2995.00\n",
     "d/m/y", "2024-01-02 2000.00 | 2024-01-03 -500.00 | 2024-01-04 15.00 | 2024-01-05 -20.00",
     "money in and money out swapped"},
    {"a newest-first statement's balance proves the sign the other way round",
     "Date,Text,Amount,Balance\n04/01/2024,Fuel,45.10,1434.90\n03/01/2024,Shop,20.00,1480.00\n"
     "02/01/2024,Rent,500.00,1500.00\n",
     "d/m/y", "2024-01-04 -45.10 | 2024-01-03 -20.00 | 2024-01-02 -500.00", "every amount turned round"},
    {"dates found in another column when the named one holds none",
     "Date,Booked,Text,Amount\nweek 1,02/01/2024,Rent,-500.00\nweek 1,03/01/2024,Shop,-20.00\n"
     "week 2,09/01/2024,Salary,2000.00\nweek 2,10/01/2024,Fuel,-45.10\n",
     "d/m/y", "2024-01-02 -500.00 | 2024-01-03 -20.00 | 2024-01-09 2000.00 | 2024-01-10 -45.10",
     "dates from column Booked"},
};

class ReadingCheckMends : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override { ResetImportState(); }
    void TearDown() override { ModelShutdown(); }
};

TEST_P(ReadingCheckMends, TheRowsProveTheReading)
{
    const TCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QString order = QString::fromLatin1(c.order);
    const QString expected = QString::fromUtf8(c.expected);
    EXPECT_NE(Read(text, order, false).join(QStringLiteral(" | ")), expected) << "wrong under the rules alone";
    TReadingCheck check;
    EXPECT_EQ(Read(text, order, true, &check).join(QStringLiteral(" | ")), expected);
    EXPECT_TRUE(check.Replaced);
    EXPECT_EQ(check.Chosen.Change, QString::fromUtf8(c.change));
    // The report says what replaced the detected reading and why.
    const QStringList report = ReadingCheckReport(check);
    EXPECT_EQ(report.value(0), QStringLiteral("reading=replaced: ") + QString::fromUtf8(c.change));
    EXPECT_TRUE(report.last().startsWith(QStringLiteral("why: the detected reading fails on ")));
    EXPECT_LE(check.Candidates, 48);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadingCheckMends, ::testing::ValuesIn(kMended),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

// Statements that the detected layout reads right: the check keeps their reading.
const TCase kLeftAlone[] = {
    {"a code column that repeats one value is no amount column",
     "AB01;20;14.10.2023;Shop;7.50;EUR;D\n"
     "AB01;20;15.10.2023;Salary;1200.00;EUR;C\n"
     "AB01;20;17.10.2023;Bakery;3.20;EUR;D\n"
     "AB01;20;18.10.2023;Fuel;45.10;EUR;D\n",
     "d/m/y",
     "2023-10-14 -7.50 | 2023-10-15 1200.00 | 2023-10-17 -3.20 | 2023-10-18 -45.10", ""},
    {"quantity and price are no money in and out: the pair is filled on every row",
     "04/01/2024,Buy,Acme Corp,ACME,10,1.5,-15.00\n04/02/2024,Buy,ACME CORP,ACM2,5,2,-10.00\n"
     "04/03/2024,Buy,Other Fund,,1,1,-1.00\n",
     "m/d/y", "2024-04-01 -15.00 | 2024-04-02 -10.00 | 2024-04-03 -1.00", ""},
    {"money out and money in named, with a balance that agrees",
     "Date,Text,Paid out,Paid in,Balance\n01/02/2024,Rent,500.00,,1500.00\n01/03/2024,Salary,,2000.00,3500.00\n",
     "d/m/y", "2024-02-01 -500.00 | 2024-03-01 2000.00", ""},
    {"a card statement without a balance: unsigned purchases keep their sign",
     "Date,Description,Amount\n01/05/2024,Coffee,3.50\n01/06/2024,Books,25.00\n01/09/2024,Fuel,40.00\n",
     "m/d/y", "2024-01-05 3.50 | 2024-01-06 25.00 | 2024-01-09 40.00", ""},
    {"signed amounts with a balance column that is no running balance",
     "Date,Text,Amount,Balance\n01/05/2024,Coffee,-3.50,100.00\n01/06/2024,Salary,1500.00,100.00\n"
     "01/09/2024,Fuel,-40.00,100.00\n",
     "m/d/y", "2024-01-05 -3.50 | 2024-01-06 1500.00 | 2024-01-09 -40.00", ""},
    {"one amount repeated on two rows only",
     "Date,Text,Amount\n01/05/2024,Rent,-500.00\n02/05/2024,Rent,-500.00\n",
     "m/d/y", "2024-01-05 -500.00 | 2024-02-05 -500.00", ""},
    {"a statement of many years in order",
     "Date,Text,Amount\n01/05/2016,Fee,-5.00\n01/05/2019,Fee,-5.50\n01/05/2024,Fee,-6.00\n",
     "m/d/y", "2016-01-05 -5.00 | 2019-01-05 -5.50 | 2024-01-05 -6.00", ""},
};

class ReadingCheckLeavesAlone : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override { ResetImportState(); }
    void TearDown() override { ModelShutdown(); }
};

TEST_P(ReadingCheckLeavesAlone, AReadingThatPassesIsKept)
{
    const TCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QString order = QString::fromLatin1(c.order);
    TReadingCheck check;
    EXPECT_EQ(Read(text, order, true, &check).join(QStringLiteral(" | ")), QString::fromUtf8(c.expected));
    EXPECT_FALSE(check.Replaced);
    EXPECT_EQ(check.Candidates, 0);
    EXPECT_EQ(ReadingCheckReport(check).value(0), QStringLiteral("reading=as detected"));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadingCheckLeavesAlone, ::testing::ValuesIn(kLeftAlone),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

class ReadingCheckTest : public ImportTest {};

// Money in and money out taken the wrong way round: the running balance disagrees on every
// step, and only the swapped pair agrees.
TEST_F(ReadingCheckTest, BalancesCorrectMoneyColumnsReadSwapped)
{
    QStringList lines = PrepareLines(QStringLiteral(
        "Date,Text,Paid out,Paid in,Balance\n01/02/2024,Rent,500.00,,1500.00\n01/03/2024,Salary,,2000.00,3500.00\n"));
    TCSVConfig swapped = DetectCSVConfig(lines, QStringLiteral("d/m/y"));
    ASSERT_EQ(swapped.AmountOutField, QStringLiteral("Paid out"));
    std::swap(swapped.AmountInField, swapped.AmountOutField);
    const TReadingCheck check = CheckReading(lines, swapped);
    ASSERT_TRUE(check.Replaced);
    EXPECT_EQ(check.Chosen.Config.AmountOutField, QStringLiteral("Paid out"));
    EXPECT_EQ(check.Chosen.Config.AmountInField, QStringLiteral("Paid in"));
    EXPECT_EQ(check.Chosen.Change, QStringLiteral("money in and money out swapped"));
    const TEvidence *balance = nullptr;
    for (const TEvidence &e : check.RulesEvidence)
        if (e.Name == QStringLiteral("running balance"))
            balance = &e;
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->Verdict, TVerdict::Fail);
}

// Amount and balance taken the wrong way round: the "amount" column moves by the
// "balance" on no step, the swapped reading agrees on every one.
TEST_F(ReadingCheckTest, BalancesCorrectAmountAndBalanceSwapped)
{
    QStringList lines = PrepareLines(QStringLiteral(
        "Date,Text,Amount,Balance\n01/02/2024,Rent,-500.00,1500.00\n01/03/2024,Salary,2000.00,3500.00\n"
        "01/04/2024,Shop,-20.00,3480.00\n"));
    TCSVConfig swapped = DetectCSVConfig(lines, QStringLiteral("d/m/y"));
    ASSERT_EQ(swapped.AmountField, QStringLiteral("Amount"));
    std::swap(swapped.AmountField, swapped.BalanceField);
    const TReadingCheck check = CheckReading(lines, swapped);
    ASSERT_TRUE(check.Replaced);
    EXPECT_EQ(check.Chosen.Config.AmountField, QStringLiteral("Amount"));
    EXPECT_EQ(check.Chosen.Config.BalanceField, QStringLiteral("Balance"));
}

// A statement without a balance column is never touched by the balance proof: its evidence
// has no balance line.
TEST_F(ReadingCheckTest, NoBalanceColumnNoBalanceEvidence)
{
    QStringList lines = PrepareLines(QStringLiteral("Date,Text,Amount\n01/02/2024,Rent,500.00\n01/03/2024,Shop,20.00\n"));
    const TCSVConfig config = DetectCSVConfig(lines, QStringLiteral("d/m/y"));
    const TReadingCheck check = CheckReading(lines, config);
    EXPECT_FALSE(check.Replaced);
    for (const TEvidence &e : check.Evidence)
        EXPECT_NE(e.Name, QStringLiteral("running balance"));
}

// The check leaves the date helper as it found it: orders and the dot switch.
TEST_F(ReadingCheckTest, LeavesTheDateHelperAsItWas)
{
    QStringList lines = PrepareLines(QStringLiteral(
        "Date,Text,Amount\n16-03-07,Shop,-12.50\n16-03-21,Bakery,-3.20\n16-04-02,Salary,1500.00\n"));
    const TCSVConfig config = DetectCSVConfig(lines, QStringLiteral("d/m/y"));
    TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
    TDateHelper::SetConfirmedDateFormat(QStringLiteral("m/d/y"));
    TDateHelper::ConsiderDotAsSeparator(true);
    const TReadingCheck check = CheckReading(lines, config);
    EXPECT_TRUE(check.Replaced);
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), QStringLiteral("m/d/y"));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("m/d/y"));
    EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator());
}

// A statement made from a seed: its layout, dates, amounts and the texts beside them vary,
// with the cells that a split reads in its own ways (quotes written twice, no-break blanks,
// quoted empty cells), date-like texts in other columns, a table below a title and a total
// line.
QString GeneratedStatement(quint32 seed)
{
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    const bool semicolon = next(2) == 0;
    const QString sep = semicolon ? QStringLiteral(";") : QStringLiteral(",");
    // m/d/yyyy, d.m.yyyy, yyyy-mm-dd, d/m/yy, d-m-yyyy; d.m.yyyy and d/m/yyyy mixed; and
    // d.m-yyyy now and then, a date only while dots count as date separators.
    const int dateStyle = next(7);
    const int amountStyle = next(4); // signed, unsigned, money in and out, unsigned with a flag
    const bool balance = next(2) == 0;
    const bool title = next(3) == 0;
    const bool header = title || next(4) != 0;
    const bool newestFirst = next(3) == 0;
    QStringList out;
    if (title)
        out << QStringLiteral("Statement for account 1234") << QStringLiteral("Period") + sep + QStringLiteral("2024");
    if (header) {
        QStringList names{QStringLiteral("Date"), QStringLiteral("Text"), QStringLiteral("Memo")};
        if (amountStyle == 2)
            names << QStringLiteral("Paid out") << QStringLiteral("Paid in");
        else
            names << QStringLiteral("Amount");
        if (amountStyle == 3)
            names << QStringLiteral("Type");
        if (balance)
            names << QStringLiteral("Balance");
        out << names.join(sep);
    }
    auto money = [&](double v) {
        QString t = QString::number(v, 'f', 2);
        if (semicolon)
            t.replace(u'.', u',');
        if (next(25) == 0 && qAbs(v) >= 1000)
            t.insert(t.indexOf(semicolon ? u',' : u'.') - 3, QChar(0x00A0));
        return t;
    };
    const int rows = 3 + next(14);
    double total = 5000;
    for (int r = 0; r < rows; ++r) {
        const int i = newestFirst ? rows - 1 - r : r;
        const int day = 1 + (i * 3 + next(3)) % 28;
        const int month = 1 + (i / 9) % 12;
        const int year = 2023 + (i / 100);
        QString date;
        switch (dateStyle) {
        case 0: date = QStringLiteral("%1/%2/%3").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0')).arg(year); break;
        case 1: date = QStringLiteral("%1.%2.%3").arg(day, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(year); break;
        case 2: date = QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0')); break;
        case 3: date = QStringLiteral("%1/%2/%3").arg(day).arg(month).arg(year % 100, 2, 10, QLatin1Char('0')); break;
        case 4: date = QStringLiteral("%1-%2-%3").arg(day, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(year); break;
        default: {
            const QString mark = r % 3 == 2 ? QStringLiteral("/") : QStringLiteral(".");
            const QString markYear = dateStyle == 6 && r % 4 == 1 ? QStringLiteral("-") : mark;
            date = QStringLiteral("%1%2%3%4%5").arg(1 + (i / 4) % 28).arg(mark).arg(month).arg(markYear).arg(year);
            break;
        }
        }
        if (next(20) == 0)
            date = QStringLiteral("\"") + date + QStringLiteral("\"");
        static const char *const texts[] = {"Coffee", "Rent", "Salary", "Shop 12", "Fuel", "Refund", "Fee"};
        QString text = QString::fromLatin1(texts[next(7)]);
        switch (next(8)) {
        case 0: text = QStringLiteral("\"Said \"\"hi\"\" ") + text + u'"'; break;
        case 1: text = QStringLiteral("\"\""); break;
        case 2: text = QStringLiteral("\"") + text + sep + QStringLiteral(" more\""); break;
        default: break;
        }
        QString memo;
        switch (next(6)) {
        case 0: memo = QStringLiteral("Ref 12-03-2024"); break;
        case 1: memo = QStringLiteral("2024/01/0") + QString::number(1 + next(9)); break;
        case 2: memo = QStringLiteral("Balance forward"); break;
        case 3: memo = QStringLiteral("No") + QChar(0x00A0) + QString::number(next(1000)); break;
        case 4: memo = QStringLiteral("\" \""); break;
        default: memo = QStringLiteral("Ref ") + QString::number(next(100000)); break;
        }
        const double amount = (next(60000) - 40000) / 100.0;
        total += amount;
        QStringList cells{date, text, memo};
        switch (amountStyle) {
        case 0: cells << money(amount); break;
        case 1: cells << money(qAbs(amount)); break;
        case 2: cells << (amount < 0 ? money(-amount) : QString()) << (amount < 0 ? QString() : money(amount)); break;
        default: cells << money(qAbs(amount)) << (amount < 0 ? QStringLiteral("D") : QStringLiteral("C")); break;
        }
        if (balance)
            cells << money(total);
        if (next(15) == 0)
            out << QString(sep).repeated(int(cells.size()) - 1);
        out << cells.join(sep);
    }
    if (title && next(2) == 0)
        out << QStringLiteral("Total:") + sep + sep + sep + money(total);
    return out.join(u'\n') + u'\n';
}

// The check reads each pass's rows and dates from the first split of the lines; the plain
// form splits and converts them again in every pass. Both decide alike on every statement,
// including those whose detected reading is replaced after weighing alternatives, and those
// with a line too long for the places of its cells to be kept.
TEST_F(ReadingCheckTest, KeptRowsAndDatesDecideAsSplittingEveryPass)
{
    int replaced = 0;
    int weighed = 0;
    int longLines = 0;
    for (quint32 seed = 1; seed <= 160; ++seed) {
        QString text = GeneratedStatement(seed);
        if (seed % 8 == 0) {
            if (const qsizetype at = text.indexOf(QStringLiteral("Ref ")); at >= 0) {
                text.insert(at + 4, QString(70000, u'x') + u' ');
                ++longLines;
            }
        }
        for (const char *order : {"m/d/y", "d/m/y"}) {
            ResetImportState();
            if (text.contains(u';'))
                rtl::FormatSettings().DecimalSeparator = u',';
            const QStringList lines = PrepareLines(text);
            const TCSVConfig config = DetectCSVConfig(lines, QString::fromLatin1(order));
            TDateHelper::ConsiderDotAsSeparator(seed % 2 == 0);
            const TReadingCheck plain = CheckReadingPassByPass(lines, config);
            const TReadingCheck fast = CheckReading(lines, config);
            SCOPED_TRACE(text.toStdString() + order);
            EXPECT_EQ(ReadingCheckReport(fast), ReadingCheckReport(plain));
            EXPECT_EQ(fast.Replaced, plain.Replaced);
            EXPECT_EQ(fast.Candidates, plain.Candidates);
            EXPECT_EQ(fast.Chosen.NegateAmounts, plain.Chosen.NegateAmounts);
            QStringList fastConfig, plainConfig;
            GetConfigStrings(fast.Chosen.Config, fastConfig);
            GetConfigStrings(plain.Chosen.Config, plainConfig);
            EXPECT_EQ(fastConfig, plainConfig);
            EXPECT_EQ(fast.Chosen.Config.CDateFormat, plain.Chosen.Config.CDateFormat);
            ASSERT_EQ(fast.RulesEvidence.size(), plain.RulesEvidence.size());
            for (size_t i = 0; i < fast.RulesEvidence.size(); ++i) {
                EXPECT_EQ(fast.RulesEvidence[i].Name, plain.RulesEvidence[i].Name);
                EXPECT_EQ(fast.RulesEvidence[i].Verdict, plain.RulesEvidence[i].Verdict);
                EXPECT_EQ(fast.RulesEvidence[i].Score, plain.RulesEvidence[i].Score);
                EXPECT_EQ(fast.RulesEvidence[i].Text, plain.RulesEvidence[i].Text);
            }
            replaced += fast.Replaced ? 1 : 0;
            weighed += fast.Candidates > 0 ? 1 : 0;
            ModelShutdown();
        }
    }
    // The statements reach the search and its replacements, not only readings that pass.
    EXPECT_GE(weighed, 20);
    EXPECT_GE(replaced, 5);
    EXPECT_GE(longLines, 5);
}

// No lines, no data rows: nothing to check, nothing replaced.
TEST_F(ReadingCheckTest, NothingToCheck)
{
    EXPECT_FALSE(CheckReading(QStringList(), GetNewCSVConfig()).Replaced);
    QStringList header = PrepareLines(QStringLiteral("Date,Text,Amount\n"));
    const TReadingCheck check = CheckReading(header, DetectCSVConfig(header, QStringLiteral("m/d/y")));
    EXPECT_FALSE(check.Replaced);
    EXPECT_EQ(check.Candidates, 0);
}

} // namespace
