// The grid's column titles, the column index variables they number, and the view patterns.

#include <gtest/gtest.h>

#include "formats/ParsedTransactionView.h"
#include "model/ParsedTransactionColumnNames.h"
#include "platform/DateTime.h"
#include "platform/Numbers.h"

namespace {

// The 39 titles in the order the header list must hold them; each title's position is the number
// its index variable is expected to carry after Header() builds the list.
const QStringList Titles = {
    "Row #",           "Date",           "Amount",           "Deposit",          "Withdrawal",
    "Name (Payee/r)",  "Category",       "Tags",             "Memo",             "Doc/Check #",
    "Address",         "Cleared",        "Reimburse",        "Investment Action", "Security ID",
    "Security Name",   "Ticker",         "Price",            "Quantity of Shares", "Commission",
    "DEBIT/CREDIT",    "Account Name",   "Account Type",     "Split 1",          "Split Category 1",
    "Split 2",         "Split Category 2", "Split 3",        "Split Category 3", "Split 4",
    "Split Category 4", "Split 5",       "Split Category 5", "Split 6",          "Split Category 6",
    "Split 7",         "Split Category 7", "Split 8",        "Split Category 8"};

// The index variables of the 39 columns, in column order.
QList<quint8> ListedIndexes()
{
    // The variables are read on each call, so the result reflects whatever numbering is current at
    // that moment, including after a release and rebuild.
    return {RowColumnIndex,           DateColumnIndex,           AmountColumnIndex,
            DepositColumnIndex,       WithdrawalColumnIndex,     PayeeColumnIndex,
            CategoryColumnIndex,      TagsColumnIndex,           MemoColumnIndex,
            CheckNumColumnIndex,      AddressColumnIndex,        ClearedColumnIndex,
            ReimburseColumnIndex,     InvestmentActionColumnIndex, SecurityIDColumnIndex,
            SecurityNameColumnIndex,  TickerColumnIndex,         PriceColumnIndex,
            QuantityColumnIndex,      CommissionColumnIndex,     DebitCreditColumnIndex,
            AccountNameColumnIndex,   AccountTypeColumnIndex,    Split1ColumnIndex,
            SplitCategory1ColumnIndex, Split2ColumnIndex,        SplitCategory2ColumnIndex,
            Split3ColumnIndex,        SplitCategory3ColumnIndex, Split4ColumnIndex,
            SplitCategory4ColumnIndex, Split5ColumnIndex,        SplitCategory5ColumnIndex,
            Split6ColumnIndex,        SplitCategory6ColumnIndex, Split7ColumnIndex,
            SplitCategory7ColumnIndex, Split8ColumnIndex,        SplitCategory8ColumnIndex};
}

// The index variables of the roles the list does not hold (Transferred apart).
QList<quint8> UnlistedIndexes()
{
    // Each of these 22 variables is expected to read 255 once the list is built. Transferred is
    // checked on its own because it is expected to read 0 instead.
    return {AccountIDColumnIndex,      ParentAccountNameColumnIndex, ParentAccountIDColumnIndex,
            SettleDateColumnIndex,     TradeDateColumnIndex,         InitiatedColumnIndex,
            NameTypeColumnIndex,       DescriptionColumnIndex,       EntryColumnIndex,
            IsAdjustmentColumnIndex,   BillableColumnIndex,          NotesColumnIndex,
            BalanceColumnIndex,        CurrencyColumnIndex,          UniqueTransIDColumnIndex,
            ReferenceColumnIndex,      BankIDColumnIndex,            Address2ColumnIndex,
            ClassColumnIndex,          ParentClassColumnIndex,       InvItemColumnIndex,
            RateColumnIndex};
}

TEST(ParsedTransactionView, HeaderListsTheTitlesAndNumbersTheirIndexVariables)
{
    // Releasing first makes the test start with no list, whatever earlier tests did. A count of 0
    // then shows that ColumnCount follows the live list and is not a fixed constant.
    TParsedTransactionView::ReleaseHeader();
    EXPECT_EQ(TParsedTransactionView::ColumnCount(), 0);

    // The first call after a release builds the list. The comparison converts the rtl::TStringList
    // into a QStringList so it can be checked against Titles.
    const rtl::TStringList *header = TParsedTransactionView::Header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(QStringList(*header), Titles);
    EXPECT_EQ(TParsedTransactionView::ColumnCount(), 39);

    // Builds the positions 0 through 38.
    QList<quint8> positions;
    for (quint8 i = 0; i < 39; ++i)
        positions.append(i);
    // Equality means each variable holds its title's position. For example, DateColumnIndex is 1
    // and SplitCategory8ColumnIndex is 38.
    EXPECT_EQ(ListedIndexes(), positions);
    // QList<quint8>(22, 255) is 22 copies of 255, one for each unlisted variable.
    EXPECT_EQ(UnlistedIndexes(), QList<quint8>(22, 255));
    // Transferred has no title of its own, yet it is expected to read 0, the same number as
    // RowColumnIndex.
    EXPECT_EQ(TransferredColumnIndex, 0);

    // Later calls hand out the same list and renumber nothing.
    EXPECT_EQ(TParsedTransactionView::Header(), header);
    EXPECT_EQ(QStringList(*header), Titles);
    EXPECT_EQ(ListedIndexes(), positions);

    // Given back and asked for again, the list is rebuilt with the same numbering.
    TParsedTransactionView::ReleaseHeader();
    // The release empties the list again, so the count drops back to 0 before the rebuild below.
    EXPECT_EQ(TParsedTransactionView::ColumnCount(), 0);
    EXPECT_EQ(QStringList(*TParsedTransactionView::Header()), Titles);
    EXPECT_EQ(ListedIndexes(), positions);
    EXPECT_EQ(UnlistedIndexes(), QList<quint8>(22, 255));
}

// The three setters and SetFormats(true) run before Initialize, and every one of the twelve
// patterns still comes out as a default. This shows that Initialize overwrites view, output and
// active patterns alike.
TEST(ParsedTransactionView, StartUpPatterns)
{
    TParsedTransactionView::SetViewAmountFormat("0");
    TParsedTransactionView::SetOutputDateFormat("YYYY");
    TParsedTransactionView::SetFormats(true);
    TParsedTransactionView::Initialize();

    // The slashes are quoted, so they are written literally rather than as the locale's date
    // separator.
    const QString date = "MM\"/\"DD\"/\"YYYY";
    EXPECT_EQ(TParsedTransactionView::ViewDateFormat(), date);
    EXPECT_EQ(TParsedTransactionView::ViewAmountFormat(), QString(",0.00;-,0.00"));
    EXPECT_EQ(TParsedTransactionView::ViewPriceFormat(), QString(",0.000000;-,0.000000"));
    EXPECT_EQ(TParsedTransactionView::ViewQuantityFormat(), QString(",0.000000;-,0.000000"));
    EXPECT_EQ(TParsedTransactionView::OutputDateFormat(), date);
    // The output patterns differ from the view patterns only by lacking the leading comma, so they
    // format without digit grouping.
    EXPECT_EQ(TParsedTransactionView::OutputAmountFormat(), QString("0.00;-0.00"));
    EXPECT_EQ(TParsedTransactionView::OutputPriceFormat(), QString("0.000000;-0.000000"));
    EXPECT_EQ(TParsedTransactionView::OutputQuantityFormat(), QString("0.000000;-0.000000"));
    EXPECT_EQ(TParsedTransactionView::ActiveDateFormat(), date);
    EXPECT_EQ(TParsedTransactionView::ActiveAmountFormat(), QString(",0.00;-,0.00"));
    EXPECT_EQ(TParsedTransactionView::ActivePriceFormat(), QString(",0.000000;-,0.000000"));
    EXPECT_EQ(TParsedTransactionView::ActiveQuantityFormat(), QString(",0.000000;-,0.000000"));

    // What the patterns render (en_US separators).
    EXPECT_EQ(rtl::FormatDateTime(TParsedTransactionView::ActiveDateFormat(), rtl::EncodeDate(2018, 3, 5)),
              QString("03/05/2018"));
    // The leading comma in the view pattern groups thousands: 1234.5 becomes "1,234.50". The
    // negative value uses the second section, "-,0.00", to give "-1,234.50".
    EXPECT_EQ(rtl::FormatFloat(TParsedTransactionView::ViewAmountFormat(), 1234.5), QString("1,234.50"));
    EXPECT_EQ(rtl::FormatFloat(TParsedTransactionView::ViewAmountFormat(), -1234.5), QString("-1,234.50"));
    // The output pattern has no comma, so the same value comes out ungrouped as "1234.50".
    EXPECT_EQ(rtl::FormatFloat(TParsedTransactionView::OutputAmountFormat(), 1234.5), QString("1234.50"));
}

TEST(ParsedTransactionView, ActivePatternsChangeOnlyThroughSetFormats)
{
    TParsedTransactionView::Initialize();
    // The setters store new view and output patterns, but the two checks below show the active
    // patterns keep their defaults until SetFormats is called.
    TParsedTransactionView::SetOutputAmountFormat("0.0;-0.0");
    TParsedTransactionView::SetOutputDateFormat("DD\".\"MM\".\"YYYY");
    TParsedTransactionView::SetViewPriceFormat("0.00;-0.00");
    EXPECT_EQ(TParsedTransactionView::ActiveAmountFormat(), QString(",0.00;-,0.00"));
    EXPECT_EQ(TParsedTransactionView::ActivePriceFormat(), QString(",0.000000;-,0.000000"));

    // SetFormats(true) copies the output patterns into the active ones. The amount and date picked
    // up the values set above, while price and quantity fall back to the default output form
    // "0.000000;-0.000000".
    TParsedTransactionView::SetFormats(true);
    EXPECT_EQ(TParsedTransactionView::ActiveAmountFormat(), QString("0.0;-0.0"));
    EXPECT_EQ(TParsedTransactionView::ActiveDateFormat(), QString("DD\".\"MM\".\"YYYY"));
    EXPECT_EQ(TParsedTransactionView::ActivePriceFormat(), QString("0.000000;-0.000000"));
    EXPECT_EQ(TParsedTransactionView::ActiveQuantityFormat(), QString("0.000000;-0.000000"));

    // SetFormats(false) copies the view patterns instead. Price now shows the "0.00;-0.00" set
    // earlier, so the view setter did take effect even though the pattern stayed inactive until
    // this call.
    TParsedTransactionView::SetFormats(false);
    EXPECT_EQ(TParsedTransactionView::ActiveAmountFormat(), QString(",0.00;-,0.00"));
    EXPECT_EQ(TParsedTransactionView::ActiveDateFormat(), QString("MM\"/\"DD\"/\"YYYY"));
    EXPECT_EQ(TParsedTransactionView::ActivePriceFormat(), QString("0.00;-0.00"));
    EXPECT_EQ(TParsedTransactionView::ActiveQuantityFormat(), QString(",0.000000;-,0.000000"));

    // Restores the start-up patterns so the static state changed here does not carry into other
    // tests.
    TParsedTransactionView::Initialize();
}

} // namespace
