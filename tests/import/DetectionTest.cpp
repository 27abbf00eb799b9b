// Layout detection: table start, header line, roles from names and from cell content.
#include "ImportTestSupport.h"

using namespace moxtest;

namespace {

class Detection : public ImportTest {};

TCSVConfig Names(const QStringList &lines)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CFieldSeparator = u',';
    GuessColumnsByNames(lines, c);
    return c;
}

} // namespace

TEST_F(Detection, TableStartAfterTitleLines)
{
    const QStringList lines{"Bank of Somewhere", "Account,12345", "Period,January", "Date,Description,Amount,Balance",
                            "01/02/2024,Coffee,-3.50,96.50"};
    EXPECT_EQ(DetectBody(lines, u','), 3);
    const TCSVConfig c = DetectCSVConfig(lines, QStringLiteral("m/d/y"));
    EXPECT_EQ(c.StartLine, 4);
    EXPECT_TRUE(c.CHasHeader);
    EXPECT_TRUE(c.ReadyWithoutReview);
    EXPECT_EQ(c.DateField, QStringLiteral("Date"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Amount"));
}

TEST_F(Detection, TableStartScoring)
{
    // Two recognised names do not qualify.
    EXPECT_EQ(DetectBody({"x", "Date,Foo,Amount", "01/02/2024,a,1.00"}, u','), 0);
    // A date or an amount anywhere disqualifies the line, also after a label.
    EXPECT_EQ(DetectBody({"x", "Date,Memo,Amount,Closing date: 01/31/2021", "y"}, u','), 0);
    // A name with a colon still counts when the text after the colon is no date or amount.
    EXPECT_EQ(DetectBody({"x", "Date:,Description:,Amount:", "01/02/2024,a,1.00"}, u','), 1);
    // Equal scores: the earlier line wins.
    EXPECT_EQ(DetectBody({"t", "Date,Memo,Amount", "Date,Memo,Amount"}, u','), 1);
    // Opening-balance and "TOTAL " lines are skipped before scoring; TOTALS is scored.
    EXPECT_EQ(DetectBody({"OPENING BALANCE,,100.00", "TOTAL: 5 items", "TOTALS,1,2", "Date,Memo,Amount"}, u','), 3);
    SetNoBodyDetection(true);
    EXPECT_EQ(DetectBody({"t", "Date,Memo,Amount"}, u','), 0);
}

TEST_F(Detection, TypeRuleFindsTableWithoutHeader)
{
    const QStringList lines{"12345,01/31/2021", "01/02/2021,Coffee,-3.50", "01/03/2021,Tea,-2.00"};
    const TCSVConfig c = DetectCSVConfig(lines, QStringLiteral("m/d/y"));
    EXPECT_EQ(c.StartLine, 2);
    EXPECT_FALSE(c.CHasHeader);
    EXPECT_EQ(c.DateField, QStringLiteral("Field1"));
}

TEST_F(Detection, HeaderLineTest)
{
    EXPECT_TRUE(isWithHeader({"Date,Amount ($)"}, u',', 1));
    EXPECT_FALSE(isWithHeader({"Date,-"}, u',', 1));
    EXPECT_FALSE(isWithHeader({"Date,(12.50)"}, u',', 1));
    EXPECT_FALSE(isWithHeader({"2021-01-31,x"}, u',', 1));
    EXPECT_FALSE(isWithHeader({"x,42"}, u',', 1));
    EXPECT_FALSE(isWithHeader({" , ,"}, u',', 1));
    EXPECT_FALSE(isWithHeader({"Date"}, u',', 2));
}

TEST_F(Detection, EmptyStatement)
{
    const TCSVConfig c = DetectCSVConfig({}, QStringLiteral("d/m/y"));
    EXPECT_EQ(c.StartLine, 1);
    EXPECT_FALSE(c.CHasHeader);
    EXPECT_FALSE(c.ReadyWithoutReview);
    EXPECT_TRUE(c.DateField.isEmpty());
    EXPECT_EQ(c.CDateFormat, QStringLiteral("d/m/y"));
}

TEST_F(Detection, ProcessAsIsStartsAtFirstLineWithoutHeader)
{
    SetNoBodyDetection(true);
    const TCSVConfig c = DetectCSVConfig({"Date,Memo,Amount", "01/02/2024,Coffee,-3.50"}, QStringLiteral("m/d/y"));
    EXPECT_EQ(c.StartLine, 0);
    EXPECT_FALSE(c.CHasHeader);
    EXPECT_EQ(c.DateField, QStringLiteral("Field1"));
}

TEST_F(Detection, RolesFromNames)
{
    TCSVConfig c = Names({"Date,Description,Debit,Credit,Balance", "x"});
    EXPECT_EQ(c.DateField, QStringLiteral("Date"));
    EXPECT_EQ(c.MemoField, QStringLiteral("Description"));
    EXPECT_EQ(c.AmountOutField, QStringLiteral("Debit"));
    EXPECT_EQ(c.AmountInField, QStringLiteral("Credit"));
    EXPECT_EQ(c.BalanceField, QStringLiteral("Balance"));
    EXPECT_TRUE(c.AmountField.isEmpty());

    c = Names({"Date,Description,Debit,Balance"});
    EXPECT_EQ(c.AmountField, QStringLiteral("Debit"));
    EXPECT_TRUE(c.AmountOutField.isEmpty());

    c = Names({"Transaction Date,Posting Date,Amount"});
    EXPECT_EQ(c.DateField, QStringLiteral("Transaction Date"));

    c = Names({"Date,Acct. Number,Amount"});
    EXPECT_TRUE(c.CheckField.isEmpty());

    c = Names({"Item Code,Category"});
    EXPECT_EQ(c.CategoryField, QStringLiteral("Category"));
    EXPECT_EQ(c.InvItemFIeld, QStringLiteral("Item Code"));

    c = Names({"Payment Due Date,Date"});
    EXPECT_EQ(c.DateField, QStringLiteral("Date"));
    EXPECT_TRUE(c.AmountOutField.isEmpty());

    c = Names({"Gross,Fee,Net"});
    EXPECT_EQ(c.Split1Field, QStringLiteral("Gross"));
    EXPECT_EQ(c.Split2Field, QStringLiteral("Fee"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Net"));

    c = Names({"Date,Fee,Amount"});
    EXPECT_TRUE(c.Split1Field.isEmpty());
    EXPECT_TRUE(c.Split2Field.isEmpty());

    c = Names({"Date,Type,Amount,Check Number,Payee,Currency,Account Name,Reference"});
    EXPECT_EQ(c.ColumnTypeField, QStringLiteral("Type"));
    EXPECT_EQ(c.CheckField, QStringLiteral("Check Number"));
    EXPECT_EQ(c.NameField, QStringLiteral("Payee"));
    EXPECT_EQ(c.CurrencyField, QStringLiteral("Currency"));
    EXPECT_EQ(c.AccountField, QStringLiteral("Account Name"));
    EXPECT_EQ(c.ReferenceField, QStringLiteral("Reference"));
}

TEST_F(Detection, PaymentDateColumnStaysTheDateColumn)
{
    // "Payment Date" holds a money word and is refused for the date role by name; its cells
    // are dates, so it must end as the date column, not as money out.
    const QStringList lines{"Payment Date,Amount,Description", "03/15/2024,-12.50,Coffee", "03/16/2024,-3.00,Tea"};
    TCSVConfig c = Names(lines);
    EXPECT_EQ(c.DateField, QStringLiteral("Payment Date"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Amount"));
    EXPECT_TRUE(c.AmountOutField.isEmpty());

    TParsedTransactionList list;
    const TImported r = ImportLines(lines, list);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(Dates(list), (QStringList{"2024-03-15", "2024-03-16"}));
    EXPECT_EQ(Amounts(list), (QList<double>{-12.50, -3.00}));

    // Without dates in its cells the column keeps the role the names gave it.
    c = Names({"Payment Date,Amount", "n/a,5.00"});
    EXPECT_TRUE(c.DateField.isEmpty());
    EXPECT_EQ(c.AmountOutField, QStringLiteral("Payment Date"));
}

TEST_F(Detection, RolesFromContentWithoutHeader)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CHasHeader = false;
    c.CFieldSeparator = u',';
    EXPECT_FALSE(GuessColumnsByContent({"01/02/2024,Coffee shop,-3.50", "01/03/2024,Tea,-2.25"}, c));
    EXPECT_EQ(c.DateField, QStringLiteral("Field1"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Field3"));
    EXPECT_EQ(c.MemoField, QStringLiteral("Field2"));

    // The first amount column found is money out, whichever side it is.
    c = GetNewCSVConfig();
    c.CHasHeader = false;
    c.CFieldSeparator = u',';
    GuessColumnsByContent({"01/02/2024,Pay,,100.00", "01/03/2024,Shop,25.50,"}, c);
    EXPECT_EQ(c.AmountOutField, QStringLiteral("Field4"));
    EXPECT_EQ(c.AmountInField, QStringLiteral("Field3"));
}

TEST_F(Detection, NeighbourRuleForWholeAmounts)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CHasHeader = false;
    c.CFieldSeparator = u',';
    GuessColumnsByContent({"01/02/2024,Shop,25.50,", "01/03/2024,Pay,,125"}, c);
    EXPECT_EQ(c.AmountOutField, QStringLiteral("Field3"));
    EXPECT_EQ(c.AmountInField, QStringLiteral("Field4"));

    c = GetNewCSVConfig();
    c.CHasHeader = false;
    c.CFieldSeparator = u',';
    GuessColumnsByContent({"25.50,,01/02/2024", ",125,01/03/2024"}, c);
    EXPECT_EQ(c.AmountField, QStringLiteral("Field1"));
}

TEST_F(Detection, FlagColumnFromContent)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CHasHeader = false;
    c.CFieldSeparator = u',';
    GuessColumnsByContent({"01/02/2024,DR,12.50,Coffee", "01/03/2024,CR,20.00,Refund"}, c);
    EXPECT_EQ(c.ColumnTypeField, QStringLiteral("Field2"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Field3"));
}

TEST_F(Detection, NamedTypeColumnWithoutFlagsIsDropped)
{
    const QStringList lines{"Date,Type,Amount,Details", "01/02/2024,POS,-3.00,Coffee", "01/03/2024,DR,-2.00,Tea"};
    TCSVConfig c = Names(lines);
    ASSERT_EQ(c.ColumnTypeField, QStringLiteral("Type"));
    GuessColumnsByContent(lines, c);
    EXPECT_TRUE(c.ColumnTypeField.isEmpty());

    const QStringList bai{"Date,BAI Code,Amount", "01/02/2024,165,-3.00"};
    c = Names(bai);
    GuessColumnsByContent(bai, c);
    EXPECT_EQ(c.ColumnTypeField, QStringLiteral("BAI Code"));
}

TEST_F(Detection, EarlyStopWhenEveryColumnHasRole)
{
    const QStringList lines{"Date,Amount,Description", "01/02/2024,-3.00,Coffee"};
    TCSVConfig c = Names(lines);
    EXPECT_TRUE(GuessColumnsByContent(lines, c));
}

TEST_F(Detection, TwoCharacterValueQualifiesAsAmountWithDecimals)
{
    // Cleaned text of exactly two characters counts as "two decimals"; three do not.
    struct {
        const char *cell;
        const char *amountField;
    } const cases[] = {{"12", "Field2"}, {"125", ""}, {"12.50", "Field2"}, {"12,50", "Field2"}, {"12.5", ""}};
    for (const auto &k : cases) {
        TCSVConfig c = GetNewCSVConfig();
        c.CHasHeader = false;
        c.CFieldSeparator = u';';
        GuessColumnsByContent({QStringLiteral("01/02/2024;") + QString::fromUtf8(k.cell)}, c);
        EXPECT_EQ(c.AmountField, QString::fromUtf8(k.amountField)) << k.cell;
    }
}

TEST_F(Detection, CurrencyCodeColumnIsNeverTheMemo)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CHasHeader = false;
    c.CFieldSeparator = u',';
    GuessColumnsByContent({"01/02/2024,USD,-3.50,ab", "01/03/2024,USD,-2.25,cd"}, c);
    EXPECT_EQ(c.MemoField, QStringLiteral("Field4"));
}

TEST_F(Detection, NamedDateOrAmountColumnEmptyInEveryRowGivesWay)
{
    // "Value Date" wins the date role by name and "Payment Reference" the amount role, but
    // both are empty in every row: the dates and amounts come from the columns holding them.
    const QStringList lines{"Booking Date,Value Date,Partner Name,Payment Reference,Amount (EUR)",
                            "2020-03-07,,Shop,,328.00", "2020-03-08,,Shop,,-12.50"};
    TParsedTransactionList list;
    const TImported r = ImportLines(lines, list);
    EXPECT_EQ(r.config.DateField, QStringLiteral("Booking Date"));
    EXPECT_EQ(r.config.AmountField, QStringLiteral("Amount (EUR)"));
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(Dates(list), (QStringList{"2020-03-07", "2020-03-08"}));
    EXPECT_EQ(Amounts(list), (QList<double>{328.00, -12.50}));

    // When no other column holds dates, the named column keeps the role.
    TParsedTransactionList other;
    const TImported kept = ImportLines({"Value Date,Memo,Amount", ",Coffee,-3.00"}, other);
    EXPECT_EQ(kept.config.DateField, QStringLiteral("Value Date"));
    EXPECT_EQ(kept.config.AmountField, QStringLiteral("Amount"));
}
