// QIF transaction records: the lines, their order and their values.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "formats/QIFParser.h"
#include "formats/QIFTestSupport.h"
#include "model/ParsedTransaction.h"
#include "platform/FormatSettings.h"

using namespace qiftest;

namespace {

using QIFRecordTest = QIFWriterTest;

// The call clears the list it is given (the "stale" entry is gone) and returns that same list. The
// arguments after the list, as the other tests here bear out, are: comma decimals (false means the
// point), 2 decimals for amounts, 6 for investment figures, always write "C*", and the target.
TEST_F(QIFRecordTest, WorkedExample)
{
    auto T = MakeBasic();
    QStringList lines{"stale"};
    QStringList &result = TQIFParser::TransactionToQIF(*T, lines, false, 2, 6, true, Quicken2015Win);
    EXPECT_EQ(&result, &lines);
    // Quicken2015Win writes the date as MM/DD'YYYY, so 5 March 2018 becomes "03/05'2018". The
    // amount keeps its sign with two decimals. The C line sits between L and M, and "^" closes the
    // record.
    EXPECT_EQ(lines, QStringList({"D03/05'2018", "T-12.34", "LFood", "C*", "Mcoffee", "PACME", "^"}));
}

// One writer for a whole file writes every record as TransactionToQIF writes it on its own:
// repeated and changing dates, a reference that loses its "+", splits and an investment.
TEST_F(QIFRecordTest, OneWriterForAFileWritesEachRecordAsItsOwn)
{
    // A fresh list is built for each run because writing changes the records: the reference loses
    // its "+" signs. The single-record run and the shared writer must both start from unmodified
    // input.
    auto make = [] {
        std::vector<std::unique_ptr<TParsedTransaction>> list;
        list.push_back(MakeBasic());
        list.push_back(MakeBasic());
        auto T = MakeBasic();
        T->SetDate(rtl::EncodeDate(2019, 12, 31));
        T->SetReference(QStringLiteral("+12+34"));
        list.push_back(std::move(T));
        T = MakeBasic();
        // A zero date and a negative-zero date (below) both have to come out the same through the
        // shared writer as through the single call.
        T->SetDate(0);
        AddPart(*T, QStringLiteral("part one"), QStringLiteral("Fees"), 30);
        AddPart(*T, QString(), QStringLiteral("Gross"), 20);
        list.push_back(std::move(T));
        T = MakeBasic();
        T->SetDate(-0.0);
        T->SetSecurityName(QStringLiteral("ACME Corp"));
        T->SetInvestmentAction(QStringLiteral("Buy Shares"));
        T->SetQuantity(10);
        T->SetCommission(5);
        list.push_back(std::move(T));
        list.push_back(MakeBasic());
        return list;
    };
    // With this switch on, the reference is written as the check number, so the stripped "+12+34"
    // reaches the output as "N1234".
    TQIFParser::SetPassTransactionID(true);
    for (quint8 target : {Quicken2015Win, MYOB, Quicken4, MSMoney}) {
        auto own = make();
        QString expected;
        for (auto &T : own) {
            // Clearing the touched flag first lets the check below show that writing marks every
            // one of the six records touched, not only the one with a reference.
            T->SetNotTouched();
            const QStringList lines = Record(*T, target);
            EXPECT_TRUE(T->isTouched());
            // Each record's lines are joined with newlines, and one more newline is added at the
            // end. AppendRecord must therefore end every record with a newline too, or the texts
            // differ.
            expected += lines.join(u'\n') + u'\n';
        }
        auto shared = make();
        // The constructor takes the same five settings that TransactionToQIF takes after the list,
        // in the same order.
        TQIFRecordWriter writer(false, 2, 6, true, target);
        QString text;
        for (auto &T : shared)
            writer.AppendRecord(*T, text);
        EXPECT_EQ(text, expected) << int(target);
        // The shared writer strips the reference on the record itself, exactly as the single call
        // does.
        EXPECT_EQ(shared[2]->Reference(), QStringLiteral("1234"));
    }
}

// Kinds appear as D, N, T, A, L, C, F, M, P, ^. The tag joins the category as " /Trip". Reimbursed
// "R" gives "FR". The mapped payee, not the raw one, fills the P line.
TEST_F(QIFRecordTest, EveryLineKindOfAPlainRecordInOrder)
{
    auto T = MakeBasic();
    T->SetCheckNum("1001");
    T->SetAddress("1 Main St");
    T->SetReimbursed("R");
    T->SetRawTag("Trip");
    T->SetMappedPayee("ACME Store");
    QStringList lines;
    TQIFParser::TransactionToQIF(*T, lines, false, 2, 6, true, Quicken2017Win);
    EXPECT_EQ(lines, QStringList({"D03/05'2018", "N1001", "T-12.34", "A1 Main St", "LFood /Trip", "C*", "FR",
                                  "Mcoffee", "PACME Store", "^"}));
}

// A default transaction has date 0 and amount 0. The date line and amount line are still written,
// and no other field line appears.
TEST_F(QIFRecordTest, EmptyTransactionKeepsDateAmountAndEnd)
{
    TParsedTransaction T;
    // Day 0 of the date type is 30 December 1899.
    EXPECT_EQ(Record(T, Quicken2015Win), QStringList({"D12/30'1899", "T0.00", "C*", "^"}));
    // MYOB writes DD/MM/YY with a two-digit year and gets no cleared line.
    EXPECT_EQ(Record(T, MYOB), QStringList({"D30/12/99", "T0.00", "^"}));
}

// With the always-cleared flag false, the C line carries the transaction's own cleared value and
// is left out while that value is empty.
TEST_F(QIFRecordTest, ClearedLineFromTheTransactionWhenNotAlwaysMarked)
{
    auto T = MakeBasic();
    QStringList lines;
    TQIFParser::TransactionToQIF(*T, lines, false, 2, 6, false, Quicken2015Win);
    EXPECT_TRUE(lines.filter(QRegularExpression("^C")).isEmpty());
    T->SetCleared("X");
    // Reusing the list shows that the second call replaces the first call's lines instead of
    // appending to them.
    TQIFParser::TransactionToQIF(*T, lines, false, 2, 6, false, Quicken2015Win);
    EXPECT_EQ(lines, QStringList({"D03/05'2018", "T-12.34", "LFood", "CX", "Mcoffee", "PACME", "^"}));
}

// Banktivity, MSMoney and YNAB use the format set by SetDateFormat. YYYY, MM and DD stand for
// year, month and day, MMM for the month's short name, and lower-case "dd.mm.yy" works as well.
// Double quotes are dropped while the tokens inside them still stand for month and day.
TEST_F(QIFRecordTest, UsersDateFormatForTargetsThatImposeNone)
{
    auto T = MakeBasic();
    const std::pair<const char *, const char *> cases[] = {
        {"YYYY-MM-DD", "D2018-03-05"},  {"MM/DD/YYYY", "D03/05/2018"}, {"DD/MM/YYYY", "D05/03/2018"},
        {"YYYY/MM/DD", "D2018/03/05"},  {"DD/MMM/YYYY", "D05/Mar/2018"}, {"MM/DD'YYYY", "D03/05'2018"},
        {"dd.mm.yy", "D05.03.18"},      {"\"MM\"-\"DD\"-YYYY", "D03-05-2018"},
    };
    for (const auto &[format, line] : cases) {
        // The date format is a process-wide setting, so each case sets it before writing.
        TQIFParser::SetDateFormat(format);
        for (quint8 target : {Banktivity, MSMoney, YNAB})
            EXPECT_EQ(Record(*T, target).first(), QString(line)) << format << " target " << int(target);
        // A target with its own format ignores the user's.
        EXPECT_EQ(Record(*T, QuickenUK).first(), QString("D05/03/2018"));
    }
}

// The locale's date separator is not used: the target's own "/" and "'" are written even when the
// locale says ".".
TEST_F(QIFRecordTest, DateSeparatorsAreWrittenAsTheyStandWhateverTheLocale)
{
    rtl::TFormatSettings german = rtl::TFormatSettings::EnglishUS();
    german.DateSeparator = u'.';
    german.DecimalSeparator = u',';
    german.ThousandSeparator = u'.';
    rtl::ScopedFormatSettings scoped(german);
    auto T = MakeBasic();
    EXPECT_EQ(Record(*T, Quicken2015Win).first(), QString("D03/05'2018"));
    EXPECT_EQ(Record(*T, QuickenUK).first(), QString("D05/03/2018"));
}

// The third argument true writes a comma on the T, I, Q and "$" lines. It is applied per record
// and leaves rtl::FormatSettings untouched.
TEST_F(QIFRecordTest, DecimalSeparatorOfTheRecordLeavesTheProcessWideOneAlone)
{
    auto T = MakeBasic();
    T->SetSecurityName("ACME Corp");
    T->SetInvestmentAction("Sell");
    T->SetQuantity(2.5);
    T->SetPrice(4.5);
    AddPart(*T, "a", "Food", -10.5);
    AddPart(*T, "b", "Fuel", -1.84);

    QStringList lines;
    TQIFParser::TransactionToQIF(*T, lines, true, 2, 6, true, Quicken2015Win);
    EXPECT_TRUE(lines.contains("T-12,34"));
    EXPECT_TRUE(lines.contains("I4,500000"));
    EXPECT_TRUE(lines.contains("Q2,500000"));
    EXPECT_TRUE(lines.contains("$-10,50"));
    EXPECT_EQ(rtl::FormatSettings().DecimalSeparator, QChar(u'.'));

    // A comma locale does not leak into a record written with the point.
    rtl::TFormatSettings comma = rtl::TFormatSettings::EnglishUS();
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    rtl::ScopedFormatSettings scoped(comma);
    // Written with the point under a comma locale, the record still shows points. The global
    // separator stays "," afterwards, so the writer neither reads nor changes it.
    TQIFParser::TransactionToQIF(*T, lines, false, 2, 6, true, Quicken2015Win);
    EXPECT_TRUE(lines.contains("T-12.34"));
    EXPECT_TRUE(lines.contains("I4.500000"));
    EXPECT_TRUE(lines.contains("$-1.84"));
    EXPECT_EQ(rtl::FormatSettings().DecimalSeparator, QChar(u','));
}

// Each case goes through the T line of Quicken2015Win: two decimals, no grouping, a half rounded
// away from zero (…125 becomes …13), and no minus sign on a value that rounds to zero.
TEST_F(QIFRecordTest, AmountFormatting)
{
    const std::pair<double, const char *> cases[] = {
        {-12.34, "T-12.34"},
        {5, "T5.00"},
        {1234567.5, "T1234567.50"},               // no thousands separator
        {999999999999.99, "T999999999999.99"},    // the largest amount accepted on input
        {-999999999999.99, "T-999999999999.99"},
        {-123456789.125, "T-123456789.13"},       // a half rounds away from zero
        {0.005, "T0.01"},
        {-0.001, "T0.00"},                        // rounds to zero: no negative zero
        {-0.0, "T0.00"},
    };
    for (const auto &[amount, line] : cases) {
        TParsedTransaction T;
        T.SetAmountIn(amount);
        EXPECT_EQ(Record(T, Quicken2015Win).at(1), QString(line)) << amount;
    }
    // Other decimal counts follow the amount pattern of that many decimals.
    TParsedTransaction T;
    T.SetAmount(-7.5);
    QStringList lines;
    // The fourth argument sets the decimal count: -7.5 with 3 decimals gives "T-7.500".
    TQIFParser::TransactionToQIF(T, lines, false, 3, 6, true, Quicken2015Win);
    EXPECT_EQ(lines.at(1), QString("T-7.500"));
}

// Cleaning replaces "'" with a space, "!" and "…" with ".", and "*" with "-". Each replacement is
// one character for one, so lengths do not change.
TEST_F(QIFRecordTest, PayeeMemoAndCategoryCleanUpAndLimits)
{
    struct Case {
        const char *payee;
        const char *memo;
        const char *payeeLine;
        const char *memoLine;
    };
    const Case cases[] = {
        {"Joe's Bar!", "Fee * 2", "PJoe s Bar.", "MFee - 2"},
        {"Wait\u2026", "**!!''", "PWait.", "M--..  "},
    };
    for (const Case &c : cases) {
        auto T = MakeBasic();
        T->SetPayee(QString::fromUtf8(c.payee));
        T->SetMemo(QString::fromUtf8(c.memo));
        const QStringList lines = Record(*T, Quicken2015Win);
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.payeeLine))) << lines.join('|').toStdString();
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.memoLine))) << lines.join('|').toStdString();
    }

    // By default payee, memo and category are each cut to 255 characters. The MakeBasic record has
    // no check number, so L, M and P sit at indexes 2, 4 and 5.
    auto T = MakeBasic();
    T->SetPayee(QString(300, u'p'));
    T->SetMemo(QString(300, u'm'));
    T->SetRawCategory(QString(300, u'c'));
    QStringList lines = Record(*T, Quicken2015Win);
    EXPECT_EQ(lines.at(2), "L" + QString(255, u'c'));
    EXPECT_EQ(lines.at(4), "M" + QString(255, u'm'));
    EXPECT_EQ(lines.at(5), "P" + QString(255, u'p'));

    // These switches are process-wide. Once both are on, the category is cut to 32 and the memo to
    // 64, and the payee is cut to 64 as well.
    TQIFParser::SetLimitMemo(true);
    TQIFParser::SetLimitCategory(true);
    lines = Record(*T, Quicken2015Win);
    EXPECT_EQ(lines.at(2), "L" + QString(32, u'c'));
    EXPECT_EQ(lines.at(4), "M" + QString(64, u'm'));
    EXPECT_EQ(lines.at(5), "P" + QString(64, u'p'));
}

// Tags are split on commas or "/", blanks and a leading "/" are dropped, and each tag is written
// after " /". The tag text " /abcdefghij /abcdefghij /abcdef" is exactly 32 characters long.
TEST_F(QIFRecordTest, CategoryAndTagsLine)
{
    struct Case {
        const char *category;
        const char *tag;
        const char *line;  // nullptr: no "L" line
    };
    const Case cases[] = {
        {"Travel", "Trip, Work", "LTravel /Trip /Work"},
        {"Travel", "Trip /Work", "LTravel /Trip /Work"},
        {"Travel", "/Trip", "LTravel /Trip"},
        {"Misc., Other", "", "LMisc Other"},
        {"", "Trip", "L /Trip"},
        {"Travel", "   ", "LTravel"},                      // blanks carry no tag
        {"Food", "abcdefghij,abcdefghij,abcdefghij", "LFood /abcdefghij /abcdefghij /abcdef"},  // tags cut to 32
        {"Transfer", "Trip", "LTransfer /Trip"},          // with a tag it is no transfer
        {"", "", nullptr},
    };
    for (const Case &c : cases) {
        auto T = MakeBasic();
        T->SetRawCategory(c.category);
        T->SetRawTag(c.tag);
        const QStringList lines = Record(*T, Quicken2015Win);
        const QStringList lLines = lines.filter(QRegularExpression("^L"));
        if (c.line)
            EXPECT_EQ(lLines, QStringList({c.line})) << c.category << " / " << c.tag;
        else
            EXPECT_TRUE(lLines.isEmpty()) << c.category;
        // "C*" follows the L line directly, or the T line when there is no L line, so its index
        // shifts by one.
        EXPECT_EQ(lines.at(2 + (c.line ? 1 : 0)), QString("C*"));
    }
}

// With the category "Transfer" in any letter case, the text after the first "transfer to" or
// "transfer from" in the payee (case-insensitive) names the L line. "transfer from A transfer to
// B" gives "A transfer to B". With nothing after the phrase, or no phrase at all, no L line is
// written.
TEST_F(QIFRecordTest, TransferNamesTheOtherAccount)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Transfer to Savings", "LSavings"},
        {"Transfer from Checking", "LChecking"},
        {"Online TRANSFER TO my Savings", "Lmy Savings"},
        {"transfer from A transfer to B", "LA transfer to B"},
        {"Transfer to ", nullptr},
        {"Online payment", nullptr},
    };
    for (const auto &[payee, line] : cases) {
        for (const char *category : {"Transfer", "TRANSFER", "transfer"}) {
            auto T = MakeBasic();
            T->SetRawCategory(category);
            T->SetPayee(payee);
            const QStringList lLines = Record(*T, Quicken2015Win).filter(QRegularExpression("^L"));
            if (line)
                EXPECT_EQ(lLines, QStringList({line})) << payee;
            else
                EXPECT_TRUE(lLines.isEmpty()) << payee;
        }
    }
}

// Quicken4 keeps only the last four characters of the check number: "000123456" becomes "3456",
// and "1234" stays. Quicken2015Win writes it whole.
TEST_F(QIFRecordTest, CheckNumberAndReference)
{
    auto T = MakeBasic();
    T->SetCheckNum("000123456");
    EXPECT_EQ(Record(*T, Quicken4).at(1), QString("N3456"));
    EXPECT_EQ(Record(*T, Quicken2015Win).at(1), QString("N000123456"));
    T->SetCheckNum("1234");
    EXPECT_EQ(Record(*T, Quicken4).at(1), QString("N1234"));

    // The reference loses its "+" signs; it stands in for a missing check number only when
    // passing transaction IDs is on.
    auto R = MakeBasic();
    // "12+34+" is stored back as "1234" even while the reference is not written. Without passing
    // IDs the T line therefore sits at index 1.
    R->SetReference("12+34+");
    EXPECT_EQ(Record(*R, Quicken2015Win).at(1), QString("T-12.34"));
    EXPECT_EQ(R->Reference(), QString("1234"));
    TQIFParser::SetPassTransactionID(true);
    EXPECT_EQ(Record(*R, Quicken2015Win).at(1), QString("N1234"));
    R->SetReference("REF123456");
    // A reference standing in as check number is cut like one for Quicken4: "REF123456" gives
    // "3456".
    EXPECT_EQ(Record(*R, Quicken4).at(1), QString("N3456"));
    R->SetCheckNum("77");
    // A real check number wins over the reference.
    EXPECT_EQ(Record(*R, Quicken2015Win).at(1), QString("N77"));

    // A reference of "+" signs only is empty once they are gone: no check number. The
    // reference is stored through its property, which marks the transaction touched.
    auto P = MakeBasic();
    P->SetReference("++");
    P->SetNotTouched();
    EXPECT_EQ(Record(*P, Quicken2015Win).at(1), QString("T-12.34"));
    EXPECT_EQ(P->Reference(), QString());
    // Storing the emptied reference still marks the record touched, though no line results.
    EXPECT_TRUE(P->isTouched());
}

// A "reminder" action on a record without a security is trimmed and upper-cased into a second N
// line after C. The check number keeps its own N line after the date.
TEST_F(QIFRecordTest, ReminderActionOfAnOrdinaryRecord)
{
    auto T = MakeBasic();
    T->SetCheckNum("5");
    T->SetInvestmentAction(" reminder ");
    EXPECT_EQ(Record(*T, Quicken2015Win),
              QStringList({"D03/05'2018", "N5", "T-12.34", "LFood", "C*", "NREMINDER", "Mcoffee", "PACME", "^"}));
}

// The security name is trimmed. "Buy Shares" becomes BUY, and BUY writes the amount without its
// sign. The check number 42 is not written. Price, quantity and commission get six decimals in the
// order I, Q, O.
TEST_F(QIFRecordTest, InvestmentBuy)
{
    TParsedTransaction T;
    T.SetDate(rtl::EncodeDate(2018, 3, 5));
    T.SetSecurityName("  ACME Corp ");
    T.SetInvestmentAction("Buy Shares");
    T.SetQuantity(10);
    T.SetPrice(100);
    T.SetCommission(5);
    T.SetAmount(-1005);
    T.SetCheckNum("42");
    T.SetPayee("Broker");
    T.SetMemo("Monthly plan");
    EXPECT_EQ(Record(T, Quicken2015Win),
              QStringList({"D03/05'2018", "T1005.00", "C*", "YACME Corp", "NBUY", "I100.000000", "Q10.000000",
                           "O5.000000", "MMonthly plan", "PBroker", "^"}));
}

// Without a price, the price comes from amount / quantity: 10 / 3 = 3.3333…, written as
// "3.333300", i.e. four decimals padded to six.
TEST_F(QIFRecordTest, InvestmentSellAndDerivedPrice)
{
    TParsedTransaction T;
    T.SetDate(rtl::EncodeDate(2018, 3, 5));
    T.SetSecurityName("ACME Corp");
    T.SetInvestmentAction("SELL");
    T.SetQuantity(3);
    T.SetAmount(10);
    T.SetPayee("Broker");
    T.SetMemo("Broker");  // equal to the payee: no memo line
    EXPECT_EQ(Record(T, Quicken2015Win), QStringList({"D03/05'2018", "T10.00", "C*", "YACME Corp", "NSELL",
                                                      "I3.333300", "Q3.000000", "PBroker", "^"}));
}

// A BUY whose memo is exactly "Change in market value" (any letter case) becomes ReinvDiv. A
// trailing period breaks the match. "Interest income" maps to INTINC.
TEST_F(QIFRecordTest, InvestmentActions)
{
    struct Case {
        const char *action;
        const char *memo;
        double amount;
        const char *actionLine;
        const char *amountLine;
    };
    const Case cases[] = {
        {"Buy", "Change in market value", -50, "NReinvDiv", "T50.00"},
        {"Buy", "CHANGE IN MARKET VALUE", -50, "NReinvDiv", "T50.00"},
        {"Buy", "Change in market value.", -50, "NBUY", "T50.00"},
        {"Interest income", "", 3, "NINTINC", "T3.00"},
        {"BUYX", "", -1005, "NBUYX", "T-1005.00"},        // only "BUY" writes the absolute amount
        {"SellX", "", 400, "NSELLX", "T400.00"},
        {"Sell", "", -400, "NSELL", "T-400.00"},          // the amount keeps its sign
        {"Div", "", 12, "NDIV", "T12.00"},
        {"", "", 12, nullptr, "T12.00"},
    };
    for (const Case &c : cases) {
        TParsedTransaction T;
        T.SetSecurityName("ACME Corp");
        T.SetInvestmentAction(c.action);
        T.SetMemo(c.memo);
        T.SetQuantity(10);
        T.SetAmount(c.amount);
        const QStringList lines = Record(T, Quicken2015Win);
        EXPECT_EQ(lines.at(1), QString(c.amountLine)) << c.action;
        // The action line, if any, comes right after the Y line. Without one, the price line
        // follows.
        const int y = lines.indexOf("YACME Corp");
        ASSERT_GE(y, 0);
        if (c.actionLine)
            EXPECT_EQ(lines.at(y + 1), QString(c.actionLine)) << c.action;
        else
            EXPECT_TRUE(lines.at(y + 1).startsWith("I")) << c.action;  // no action line
    }
}

// The memo line of an investment record: written only when the memo differs from the payee,
// compared exactly (letter case counts) on the cleaned and cut texts.
TEST_F(QIFRecordTest, InvestmentMemoComparedWithPayeeAfterCleanUpAndCut)
{
    struct Case {
        QString payee;
        QString memo;
        bool limit;
        bool memoLine;
    };
    const QString head(64, u'x');
    const Case cases[] = {
        {"Broker", "Broker", false, false},
        {"Broker", "broker", false, true},
        {"Joe s", "Joe's", false, false},            // equal once cleaned
        {"Fee - 1", "Fee * 1", false, false},
        {head + "payee", head + "memo", true, false},  // equal once cut to 64
        {head + "payee", head + "memo", false, true},
    };
    for (const Case &c : cases) {
        TQIFParser::SetLimitMemo(c.limit);
        TParsedTransaction T;
        T.SetSecurityName("ACME Corp");
        T.SetInvestmentAction("Div");
        T.SetPayee(c.payee);
        T.SetMemo(c.memo);
        const QStringList lines = Record(T, Quicken2015Win);
        EXPECT_EQ(lines.filter(QRegularExpression("^M")).size(), c.memoLine ? 1 : 0) << c.memo.toStdString();
        // The payee line always stays, as the last line before "^".
        EXPECT_EQ(lines.at(lines.size() - 2).at(0), QChar(u'P')) << c.memo.toStdString();
    }
}

TEST_F(QIFRecordTest, SecurityWithoutQuantityIsNotTraded)
{
    TParsedTransaction T;
    T.SetDate(rtl::EncodeDate(2018, 3, 5));
    T.SetSecurityName("ACME Corp");
    T.SetInvestmentAction("Sell");
    T.SetCheckNum("101");
    T.SetAmount(-25);
    EXPECT_EQ(Record(T, Quicken2015Win), QStringList({"D03/05'2018", "N101", "T-25.00", "C*", "YACME Corp",
                                                      "NSELL", "I0.000000", "Q0.000000", "^"}));

    // A blank security name is no investment record, but it counts as traded.
    TParsedTransaction B;
    B.SetSecurityName("  ");
    B.SetQuantity(1);
    B.SetCheckNum("9");
    B.SetAmount(-25);
    B.SetInvestmentAction("Buy");
    B.SetMemo("m");
    EXPECT_EQ(Record(B, Quicken2015Win), QStringList({"D12/30'1899", "T25.00", "C*", "Mm", "^"}));
}

// One non-zero part plus a zero part writes no split lines, and an empty category writes no L
// line.
TEST_F(QIFRecordTest, SplitLinesOnlyWithMoreThanOneNonZeroPart)
{
    auto T = MakeBasic();
    T->SetRawCategory("");
    AddPart(*T, "lunch", "Food", 30);
    AddPart(*T, "", "Fuel", 0);
    QStringList lines = Record(*T, Quicken2015Win);
    EXPECT_EQ(lines, QStringList({"D03/05'2018", "T-12.34", "C*", "Mcoffee", "PACME", "^"}));

    // With two non-zero parts every part is written, the zero one as "$0.00". The E line is left
    // out when a part has no memo.
    AddPart(*T, "", "Fuel", 20);
    lines = Record(*T, Quicken2015Win);
    EXPECT_EQ(lines, QStringList({"D03/05'2018", "T-12.34", "C*", "Mcoffee", "PACME",  //
                                  "Elunch", "SFood", "$30.00",                            //
                                  "SFuel", "$0.00",                                       //
                                  "SFuel", "$20.00", "^"}));
}

// The E text is cut to 64 (63 "x" and "*", which becomes "-") and the S text to 40 (39 "c" and
// "!", which becomes "."). -7.125 rounds away from zero to -7.13.
TEST_F(QIFRecordTest, SplitTextsAreCutThenCleaned)
{
    auto T = MakeBasic();
    AddPart(*T, QString(63, u'x') + "*yz", QString(39, u'c') + "!de", -5);
    AddPart(*T, "Joe's", "Tip", -7.125);
    const QStringList lines = Record(*T, Quicken2015Win);
    const int e = lines.indexOf(QRegularExpression("E.*"));
    ASSERT_GE(e, 0);
    EXPECT_EQ(lines.mid(e), QStringList({"E" + QString(63, u'x') + "-", "S" + QString(39, u'c') + ".", "$-5.00",
                                         "EJoe s", "STip", "$-7.13", "^"}));
}

// A split part's category carries its own tags in the same " /" form as the main L line.
TEST_F(QIFRecordTest, SplitPartCategoryCarriesItsTags)
{
    auto T = MakeBasic();
    auto part = std::make_unique<TParsedTransaction>();
    part->SetRawCategory("Food");
    part->SetRawTag("Lunch");
    part->SetSplitAmount(-2);
    T->AddSplitTransaction(std::move(part));
    AddPart(*T, "", "Fuel", -3);
    EXPECT_TRUE(Record(*T, Quicken2015Win).contains("SFood /Lunch"));
}

TEST(QIFParserHelpers, Cleanup)
{
    EXPECT_EQ(TQIFParser::Cleanup(""), QString());
    // Each of "*", "…", "!" and "'" maps to one character, so "a*b…c!d'e" keeps its length.
    EXPECT_EQ(TQIFParser::Cleanup("a*b\u2026c!d'e"), QString("a-b.c.d e"));
    // Only those characters change; other quotes and ellipsis-like text stay.
    EXPECT_EQ(TQIFParser::Cleanup("\u2019 ... \"x\""), QString("\u2019 ... \"x\""));
}

// The action is trimmed of any white space and upper-cased. Exact BUYX and SELLX stay. Other text
// starting with BUY or SELL ("BUYXYZ", "buy shares", "Sell Short") collapses to BUY or SELL.
TEST(QIFParserHelpers, GetInvestmentAction)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Buy", "BUY"},       {" buy shares ", "BUY"}, {"BUYX", "BUYX"},  {"buyx", "BUYX"},
        {"BUYXYZ", "BUY"},    {"Sell", "SELL"},        {"sellx", "SELLX"}, {"Sell Short", "SELL"},
        {"Div", "DIV"},       {"", ""},                 {"\tReinvDiv\n", "REINVDIV"},
    };
    for (const auto &[raw, action] : cases)
        EXPECT_EQ(TQIFParser::GetInvestmentAction(raw), QString(action)) << raw;
}

// Only an empty value writes no line. A single space is a value and gives "N ".
TEST(QIFParserHelpers, TransactionItemToQIFSkipsEmptyValues)
{
    QStringList lines{"x"};
    TQIFParser::TransactionItemToQIF(lines, "N", "");
    TQIFParser::TransactionItemToQIF(lines, "N", " ");
    EXPECT_EQ(lines, QStringList({"x", "N "}));
}

} // namespace
