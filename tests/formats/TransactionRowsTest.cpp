// Transactions rendered as rows of the grid's columns, and the numeric and date title lists.

#include <gtest/gtest.h>

#include <memory>

#include "formats/ParsedTransactionView.h"
#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionColumnNames.h"
#include "platform/DateTime.h"
#include "platform/PlatformTestPrint.h"

namespace {

using View = TParsedTransactionView;

// Each test starts from one transaction with every field set, so every cell of the row has a known
// text. Members are destroyed in reverse order of declaration, so T goes before the account whose
// pointer it holds.
class TransactionRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Initialize runs before Header so that no patterns or titles left by an earlier test
        // reach this one. Row needs the title list: without it the row is empty.
        View::Initialize();
        View::Header();
        account = std::make_unique<TParsedAccount>(QStringLiteral("statement.csv"));
        account->SetAccountName("Checking");
        account->SetAccountRawType("Bank");

        T = std::make_unique<TParsedTransaction>(account.get());
        // The row number 7 becomes cell 0.
        T->SetRow(7);
        T->SetDate(rtl::EncodeDate(2018, 3, 5));
        // A negative amount fills the withdrawal cell (4) with its absolute value and leaves the
        // deposit cell (3) empty. For example, -1234.5 gives -1,234.50, then "", then 1,234.50 in
        // the view patterns.
        T->SetAmount(-1234.5);
        T->SetPayee("ACME");
        T->SetMappedPayee("ACME Store");
        T->SetRawCategory("Groceries");
        T->SetMappedCategory("Food");
        T->SetRawTag("Trip");
        T->SetMemo("coffee");
        T->SetCheckNum("1001");
        T->SetAddress("1 Main St");
        T->SetCleared("X");
        T->SetReimbursed("R");
        T->SetInvestmentAction("Buy");
        T->SetSecurityID("US0001");
        T->SetSecurityName("Vanguard");
        T->SetTicker("VFIAX");
        T->SetPrice(150.25);
        T->SetQuantity(1000);
        T->SetCommission(5);
        T->SetTransType("DEBIT");
    }
    // Initialize again, so the patterns and titles this test changed do not leak into the next
    // test.
    void TearDown() override { View::Initialize(); }

    // Cells 0 to 22, then the eight (amount, category) pairs of a transaction without parts.
    static QStringList Expected(const QStringList &numbers)
    {
        // Cells 2 to 4 are amount, deposit and withdrawal; cells 17 and 18 are price and quantity.
        // Commission keeps "5.00" under both patterns. The last two cells are the account's name
        // and raw type.
        QStringList row = {"7", "03/05/2018", numbers.at(0), "", numbers.at(1), "ACME Store", "Food", "Trip",
                           "coffee", "1001", "1 Main St", "X", "R", "Buy", "US0001", "Vanguard", "VFIAX",
                           numbers.at(2), numbers.at(3), "5.00", "DEBIT", "Checking", "Bank"};
        // 23 cells plus 8 pairs make the 39 cells that Row gives when the title list is built.
        for (int k = 0; k < 8; ++k)
            row << "0.00" << "";
        return row;
    }

    std::unique_ptr<TParsedAccount> account;
    std::unique_ptr<TParsedTransaction> T;
};

TEST_F(TransactionRowsTest, RowHasEveryColumnWithViewOrOutputPatterns)
{
    // View patterns group thousands with commas and output patterns do not. Price and quantity
    // take six decimals under both.
    const QStringList view = Expected({"-1,234.50", "1,234.50", "150.250000", "1,000.000000"});
    const QStringList output = Expected({"-1234.50", "1234.50", "150.250000", "1000.000000"});
    EXPECT_EQ(View::Row(*T, false), view);
    EXPECT_EQ(View::Row(*T, true), output);

    // A given list is emptied, filled and handed back.
    rtl::TStringList existing{"stale", "cells"};
    // This overload writes into the caller's list and returns a reference to that same list. The
    // stale cells do not survive.
    rtl::TStringList &result = View::Row(*T, false, existing);
    EXPECT_EQ(&result, &existing);
    EXPECT_EQ(existing, view);

    // Money in shows as a deposit; without a title list there are no cells.
    T->SetAmount(12.34);
    const QStringList row = View::Row(*T, false);
    EXPECT_EQ(row.mid(2, 3), QStringList({"12.34", "12.34", ""}));
    // Once the titles are released, Row gives no cells. Header rebuilds the titles and the full 39
    // cells come back.
    View::ReleaseHeader();
    EXPECT_TRUE(View::Row(*T, false).isEmpty());
    View::Header();
    EXPECT_EQ(View::Row(*T, false).size(), 39);
}

TEST_F(TransactionRowsTest, SplitColumnsGiveAmountAndCategoryOfEachOfEightParts)
{
    T->SetAmount(360);
    // Nine parts, but only eight split pairs exist. The ninth part (90, "C9") shows nowhere, and
    // the parent's own amount cells stay 360.00.
    for (int k = 1; k <= 9; ++k) {
        auto part = std::make_unique<TParsedTransaction>();
        part->SetRawCategory(QStringLiteral("C%1").arg(k));
        part->SetSplitAmount(10 * k);
        T->AddSplitTransaction(std::move(part));
    }
    QStringList splits;
    for (int k = 1; k <= 8; ++k)
        splits << QStringLiteral("%1.00").arg(10 * k) << QStringLiteral("C%1").arg(k);
    const QStringList row = View::Row(*T, false);
    EXPECT_EQ(row.mid(2, 3), QStringList({"360.00", "360.00", ""}));
    EXPECT_EQ(row.mid(23), splits);
    EXPECT_EQ(View::ColumnValue(*T, SplitCategory8ColumnIndex), QString("C8"));
}

TEST_F(TransactionRowsTest, RowLeavesTheActivePatternsAsTheyWere)
{
    // Reads the four active patterns, so the test can see that Row restores them after it swaps
    // patterns.
    const auto active = [] {
        return QStringList{View::ActiveDateFormat(), View::ActiveAmountFormat(), View::ActivePriceFormat(),
                           View::ActiveQuantityFormat()};
    };
    View::SetViewDateFormat("DD\".\"MM\".\"YYYY");
    // The view date pattern prints the quoted dots as written: 5 March 2018 becomes 05.03.2018.
    View::SetFormats(false);
    const QStringList viewPatterns = active();
    View::Row(*T, true);
    EXPECT_EQ(active(), viewPatterns);
    // Row used the output patterns but restored the view patterns, so ColumnValue still groups
    // thousands.
    EXPECT_EQ(View::ColumnValue(*T, AmountColumnIndex), QString("-1,234.50"));
    EXPECT_EQ(View::ColumnValue(*T, DateColumnIndex), QString("05.03.2018"));

    View::SetFormats(true);
    const QStringList outputPatterns = active();
    View::Row(*T, false);
    EXPECT_EQ(active(), outputPatterns);
    EXPECT_EQ(View::ColumnValue(*T, AmountColumnIndex), QString("-1234.50"));
    EXPECT_EQ(View::ColumnValue(*T, QuantityColumnIndex), QString("1000.000000"));
    // The output date stays month/day/year; the view date pattern set above does not reach it.
    EXPECT_EQ(View::ColumnValue(*T, DateColumnIndex), QString("03/05/2018"));
}

TEST_F(TransactionRowsTest, ColumnValueOutsideTheListIsEmpty)
{
    // Each index below 0 or from 39 up gives a null string, not a failure.
    for (int n : {-1, 39, 254, 255, 1000})
        EXPECT_EQ(View::ColumnValue(*T, n), QString()) << n;
    EXPECT_EQ(View::ColumnValue(*T, RowColumnIndex), QString("7"));
}

TEST(TransactionRowTitles, GridWidthsAndAlignmentsAsTheWindowBuildsThem)
{
    // One attribute record across the titles, as the window fills it: a title without
    // attributes of its own keeps its left neighbour's (width in units of 13 pixels, R right).
    View::Header();
    QStringList expected = {"5R",  "7L", "7R", "7R", "7R", "11L", "6L", "6L", "12L", "4L", "10L", "4L",
                            "4L",  "4L", "4L", "4L", "4L", "6R",  "10R", "10R", "5L", "12L", "12L"};
    for (int k = 0; k < 16; ++k)
        expected << "10R";
    QStringList built;
    TParsedColumnAttributes attributes;
    // Header is asked again to reach the list it already built. This test has no fixture, so
    // ReleaseHeader drops the list at the end.
    for (const QString &title : *View::Header()) {
        GetParsedColumnAttributes(title, attributes);
        built << QString::number(attributes.Width) + (attributes.RightAlign ? u'R' : u'L');
    }
    EXPECT_EQ(built, expected);
    View::ReleaseHeader();
}

TEST(TransactionRowTitles, RightAndDateAmountColumns)
{
    // 19 right-aligned titles. DateAmountColumns appends four date titles, for 23 in all.
    const QStringList right = {"Row #",   "Debit",   "Credit",  "Amount",  "Price",   "Rate",   "Quantity of Shares",
                               "Commission", "Withdrawal", "Deposit", "Balance", "Split 1", "Split 2", "Split 3",
                               "Split 4", "Split 5", "Split 6", "Split 7", "Split 8"};
    rtl::TStringList first = View::RightColumns();
    EXPECT_EQ(first, right);
    rtl::TStringList dates = View::DateAmountColumns();
    EXPECT_EQ(dates, right + QStringList({"Date", "Settle Date", "Trade Date", "Initiated"}));

    // Each caller owns its copy: changing one or asking again touches no other.
    first.append("Extra");
    dates.clear();
    EXPECT_EQ(View::RightColumns(), right);
    EXPECT_EQ(View::DateAmountColumns().size(), 23);
    // 19 titles plus "Extra".
    EXPECT_EQ(first.size(), 20);
}

} // namespace
