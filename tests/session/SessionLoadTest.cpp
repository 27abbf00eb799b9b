// What a load gives, on the session alone: encodings and byte-order marks, the ".TXT" rule,
// the grid's cell texts, and the year and the sign changed in place.
#include "SessionFixture.h"
#include "import/CSVParser.h"
#include "model/DateHelper.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"

using moxtest::SessionTest;

TEST_F(SessionTest, EncodingsAndByteOrderMarks)
{
    // Each case loads one file with one encoding choice. The UTF-16 rows expect the Hebrew payee
    // even under "Western (ANSI)", so that file's mark overrides the box as the UTF-8 mark does.
    const struct {
        const char *file;
        const char *encoding;
        QString payee;
        QString firstLineStart;
    } cases[] = {
        {"utf8bom.csv", "UTF8", QStringLiteral("Café Zürich"), QStringLiteral("Date")},
        // The byte-order mark decides, whatever the box says.
        {"utf8bom.csv", "Western (ANSI)", QStringLiteral("Café Zürich"), QStringLiteral("Date")},
        {"utf8bom.csv", "Polish", QStringLiteral("Café Zürich"), QStringLiteral("Date")},
        {"utf16.csv", "Western (ANSI)", QStringLiteral("Café שלום"), QStringLiteral("Date")},
        {"utf16.csv", "Unicode", QStringLiteral("Café שלום"), QStringLiteral("Date")},
        {"polish.csv", "Polish", QStringLiteral("Łódź Sklep"), QStringLiteral("Date")},
    };
    for (const auto &c : cases) {
        TInputOptions options;
        options.Encoding = QString::fromLatin1(c.encoding);
        Load(AppData(QString::fromLatin1(c.file)), options);
        // Load clears the previous transactions first, so every case expects exactly one, not a
        // running total. The ASSERT stops the loop at the first failing pair, which the message
        // names.
        ASSERT_EQ(session->Transactions().Count(), 1) << c.file << " " << c.encoding;
        EXPECT_EQ(session->Transactions().First()->Payee(), c.payee) << c.file << " " << c.encoding;
        // Lines() holds the decoded lines, so a first line that starts with "Date" shows that no
        // mark character was left in front of the header.
        EXPECT_TRUE(session->Lines().first().startsWith(c.firstLineStart)) << c.file << " " << c.encoding;
    }
    // Encoding names map to code page numbers, and an empty name gets one too rather than failing.
    EXPECT_EQ(TConversionSession::EncodingCodePage(QString()), 65001);
    EXPECT_EQ(TConversionSession::EncodingCodePage(QStringLiteral("Hebrew")), 1255);
    EXPECT_EQ(TConversionSession::EncodingCodePage(QStringLiteral("Japanese")), 932);
}

// Read from the cases: the first space of an inner run of two or more becomes a tab, a leading run
// is untouched, a line that already holds a tab is left alone, and a single space before '$'
// becomes a tab ("Coffee $3.50" becomes "Coffee\t$3.50").
TEST_F(SessionTest, TxtGapRule)
{
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("word   x"), QStringLiteral("word\t  x")},
        {QStringLiteral("  lead  x"), QStringLiteral("  lead\t x")},
        {QStringLiteral("a\tb  c $1"), QStringLiteral("a\tb  c $1")},
        {QStringLiteral("Coffee $3.50"), QStringLiteral("Coffee\t$3.50")},
        {QStringLiteral("a  b  $2"), QStringLiteral("a\t b\t $2")},
    };
    for (const auto &c : cases) {
        QStringList l{c.in};
        ApplyTxtGapRule(l, u',');
        EXPECT_EQ(l.first(), c.out) << c.in.toStdString();
    }

    Load(AppData(QStringLiteral("gap.txt")));
    ASSERT_EQ(session->Transactions().Count(), 2);
    EXPECT_EQ(session->Lines().at(2), QStringLiteral("05/02/2024\t Coffee\t$3.50"));
    EXPECT_EQ(session->CellText(2, 1, TCellFormats::Display(QStringLiteral("MM/DD/YYYY"))), QStringLiteral("3.50"));
    Load(AppData(QStringLiteral("gapcopy.csv")));  // the same lines in a ".CSV" file stay as they are
    EXPECT_EQ(session->Lines().at(2), QStringLiteral("05/02/2024  Coffee $3.50"));
}

// The one signed amount is split by sign: -4.50 shows as a Withdrawal of 4.50, and 1,234.50 as a
// Deposit. Price keeps six decimals, while Commission and Split 1 show two-decimal zeros, and
// Split 5 and Split Category 8 stay empty.
TEST_F(SessionTest, GridCellsAndFormats)
{
    Load(AppData(QStringLiteral("bank.csv")));
    ASSERT_EQ(session->Transactions().Count(), 2);
    const struct {
        const char *title;
        int row;
        QString text;
    } cells[] = {
        {"Row #", 0, QStringLiteral("1")},
        {"Date", 0, QStringLiteral("01/15/2024")},
        {"Amount", 0, QStringLiteral("-4.50")},
        {"Deposit", 0, QString()},
        {"Withdrawal", 0, QStringLiteral("4.50")},
        {"Amount", 1, QStringLiteral("1,234.50")},
        {"Deposit", 1, QStringLiteral("1,234.50")},
        {"Withdrawal", 1, QString()},
        {"Name (Payee/r)", 1, QStringLiteral("PAYROLL ACME")},
        {"Memo", 1, QStringLiteral("PAYROLL ACME")},
        {"Price", 0, QStringLiteral("0.000000")},
        {"Commission", 0, QStringLiteral("0.00")},
        {"Split 1", 0, QStringLiteral("0.00")},
        {"Split Category 1", 0, QString()},
        {"Split 5", 0, QString()},
        {"Split Category 8", 0, QString()},
        {"Account Name", 0, QStringLiteral("Checking")},
    };
    for (const auto &c : cells) {
        // Column returns -1 for an unknown title, so this stops before a cell is read with a bad
        // index.
        ASSERT_GE(Column(QString::fromLatin1(c.title)), 0) << c.title;
        EXPECT_EQ(Cell(QString::fromLatin1(c.title), c.row), c.text) << c.title << " row " << c.row;
    }

    // The "Show Dates as:" items as cell formats; the locale's date separator never enters.
    rtl::TFormatSettings dotted = rtl::TFormatSettings::EnglishUS();
    // With '.' as the locale separator, "MM/DD/YYYY" must still give "01/15/2024", so each
    // separator comes only from the chosen item.
    dotted.DateSeparator = u'.';
    rtl::ScopedFormatSettings scoped(dotted);
    const struct {
        const char *item, *date;
    } dates[] = {{"MM/DD/YYYY", "01/15/2024"}, {"YYYY-MM-DD", "2024-01-15"}, {"DD.MM.YYYY", "15.01.2024"}};
    for (const auto &d : dates)
        EXPECT_EQ(Cell(QStringLiteral("Date"), 0, TCellFormats::Display(QString::fromLatin1(d.item))),
                  QString::fromLatin1(d.date))
            << d.item;
}

TEST_F(SessionTest, YearAndSignChangeLoadedTransactionsInPlace)
{
    EXPECT_FALSE(session->AdjustYear(2020));  // nothing loaded: nothing changes, not even the default year
    EXPECT_EQ(TDateHelper::DefaultYear(), 2024);

    Load(AppData(QStringLiteral("leap.csv")));
    const TParsedTransactionList &list = session->Transactions();
    ASSERT_EQ(list.Count(), 2);
    // AdjustYear replaces only the year. The time of day stays at 13/24 of a day, which is 13:00,
    // as the next check shows.
    EXPECT_TRUE(session->AdjustYear(2023));
    EXPECT_EQ(rtl::DateOf(list[0]->Date()), rtl::EncodeDate(2023, 2, 28));
    EXPECT_EQ(rtl::DateOf(list[1]->Date()), rtl::EncodeDate(2023, 3, 1));
    EXPECT_NEAR(rtl::TimeOf(list[0]->Date()), 13.0 / 24.0, 1e-6);
    EXPECT_EQ(TDateHelper::DefaultYear(), 2023);

    // One call negates the amounts, and a second brings back -1.0.
    session->ChangeAmountSign();
    EXPECT_DOUBLE_EQ(list[0]->Amount(), 1.0);
    session->ChangeAmountSign();
    EXPECT_DOUBLE_EQ(list[0]->Amount(), -1.0);

    // A re-scan rebuilds the transactions from the lines, and the chosen year goes back in.
    TInputOptions dayFirst;
    // Rescanning with day-first order and then the default order must still leave 2023 in the
    // dates. list is a reference to the session's own list, so it sees the rebuilt transactions;
    // the count is asserted again before indexing.
    dayFirst.DateOrder = 1;
    session->Rescan(dayFirst);
    session->Rescan(TInputOptions());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(rtl::DateOf(list[0]->Date()), rtl::EncodeDate(2023, 2, 28));
    EXPECT_EQ(rtl::DateOf(list[1]->Date()), rtl::EncodeDate(2023, 3, 1));
}
