// The grid's cells and column mapping, as the session gives them: one chain of cell texts
// shared with the column views' rows, parting from them only where the grid shows the
// statement as read; and the layout field each grid column's mapping choice sets.
#include <gtest/gtest.h>

#include <QSet>

#include <memory>

#include "import/CSVParser.h"
#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionColumnNames.h"
#include "platform/DateTime.h"
#include "SessionFixture.h"

namespace {

using GridCellsTest = moxtest::SessionTest;

TEST_F(GridCellsTest, TheGridShowsThePayeeCategoryAndFirstFourSplitPartsAsRead)
{
    TParsedAccount account(QStringLiteral("statement.csv"));
    account.SetAccountName("Checking");
    TParsedTransaction T(&account);
    T.SetRow(3);
    T.SetDate(rtl::EncodeDate(2018, 3, 5));
    T.SetAmount(-1234.5);
    T.SetPayee("ACME");
    T.SetMappedPayee("ACME Store");
    T.SetRawCategory("Groceries");
    T.SetMappedCategory("Food");
    T.SetRawTag("Trip");
    T.SetMemo("coffee");
    T.SetPrice(1.5);
    for (int k = 1; k <= 6; ++k) {
        auto part = std::make_unique<TParsedTransaction>();
        part->SetRawCategory(QStringLiteral("C%1").arg(k));
        part->SetSplitAmount(10 * k);
        T.AddSplitTransaction(std::move(part));
    }

    // The column views' row with the same patterns as the grid's display formats: every cell
    // the same but these, where the grid shows what the statement says.
    struct Difference {
        const quint8 &column;
        const char *grid;
    };
    const Difference differences[] = {
        {PayeeColumnIndex, "ACME"},         {CategoryColumnIndex, "Groceries"},
        {Split5ColumnIndex, ""},            {SplitCategory5ColumnIndex, ""},
        {Split6ColumnIndex, ""},            {SplitCategory6ColumnIndex, ""},
        {Split7ColumnIndex, ""},            {Split8ColumnIndex, ""},
    };
    const QStringList written = TParsedTransactionView::Row(T, false);
    ASSERT_EQ(written.size(), 39);
    const TCellFormats display = TCellFormats::Display(QStringLiteral("MM/DD/YYYY"));
    QSet<int> differing;
    for (int n = 0; n < written.size(); ++n) {
        const QString cell = TConversionSession::GetTransactionValue(n, &T, display);
        if (cell != written.at(n))
            differing.insert(n);
    }
    QSet<int> expected;
    for (const Difference &d : differences) {
        expected.insert(d.column);
        EXPECT_EQ(TConversionSession::GetTransactionValue(d.column, &T, display), QString::fromUtf8(d.grid))
            << d.column;
    }
    EXPECT_EQ(differing, expected);
    // The cells both show, as a check that the shared ones are the transaction's.
    EXPECT_EQ(written.at(PayeeColumnIndex), QStringLiteral("ACME Store"));
    EXPECT_EQ(written.at(Split6ColumnIndex), QStringLiteral("60.00"));
    EXPECT_EQ(TConversionSession::GetTransactionValue(Split4ColumnIndex, &T, display), QStringLiteral("40.00"));
    EXPECT_EQ(TConversionSession::GetTransactionValue(SplitCategory4ColumnIndex, &T, display), QStringLiteral("C4"));
    EXPECT_EQ(TConversionSession::GetTransactionValue(PriceColumnIndex, &T, display), QStringLiteral("1.500000"));
    EXPECT_EQ(TConversionSession::GetTransactionValue(AmountColumnIndex, &T, display), QStringLiteral("-1,234.50"));
    for (int n : {-1, 39, 255})
        EXPECT_EQ(TConversionSession::GetTransactionValue(n, &T, display), QString()) << n;
}

TEST_F(GridCellsTest, EachMappedGridColumnSetsItsOwnLayoutField)
{
    // The grid columns that the column-mapping panel has no row for.
    const QSet<QString> unmapped = {"Row #",           "Security ID",        "Ticker",
                                    "Split 5",         "Split 6",            "Split 7",
                                    "Split 8",         "Split Category 1",   "Split Category 2",
                                    "Split Category 3", "Split Category 4",  "Split Category 5",
                                    "Split Category 6", "Split Category 7",  "Split Category 8"};
    const rtl::TStringList &titles = *TParsedTransactionView::Header();
    QSet<QString> names;
    for (int column = 0; column < titles.size(); ++column) {
        const QString header = QStringLiteral("header of ") + titles.at(column);
        session->SetMappedColumn(column, header);
        if (unmapped.contains(titles.at(column))) {
            EXPECT_EQ(session->MappedColumn(column), QString()) << column;
            continue;
        }
        EXPECT_EQ(session->MappedColumn(column), header) << column;
        // Exactly one field of the layout holds the header: no two columns share a field.
        QStringList used;
        GetConfigStrings(session->Conf(), used);
        EXPECT_EQ(used.count(header), 1) << column;
    }
    QStringList used;
    GetConfigStrings(session->Conf(), used);
    EXPECT_EQ(used.size(), titles.size() - unmapped.size());

    // The listing's names, one a field.
    for (const TLayoutField &field : LayoutFields())
        names.insert(QString::fromLatin1(field.Name));
    EXPECT_EQ(names.size(), int(LayoutFields().size()));
    EXPECT_EQ(LayoutFields().size(), 51u);
}

} // namespace
