// Transactions rendered as rows of the grid's columns, and the title lists of the numeric and
// date columns (members of TParsedTransactionView).

#include "formats/ParsedTransactionView.h"

#include "model/ParsedTransactionColumnNames.h"

TParsedTransactionView::TPatterns TParsedTransactionView::ActivePatterns()
{
    return {FActiveDateFormat, FActiveAmountFormat, FActivePriceFormat, FActiveQuantityFormat};
}

QString TParsedTransactionView::ColumnText(TParsedTransaction &T, int N, const TPatterns &patterns)
{
    // What a conversion writes: the mapped payee and category, all eight split parts.
    return GridCellText(T, N, patterns, TCellTextOptions());
}

QString TParsedTransactionView::ColumnValue(TParsedTransaction &T, int N)
{
    return ColumnText(T, N, ActivePatterns());
}

rtl::TStringList &TParsedTransactionView::Row(TParsedTransaction &T, bool output, rtl::TStringList &existingRow)
{
    existingRow.clear();
    // The chosen patterns go to this row only; the active ones stay what they were.
    const TPatterns patterns =
        output ? TPatterns{FOutputDateFormat, FOutputAmountFormat, FOutputPriceFormat, FOutputQuantityFormat}
               : TPatterns{FViewDateFormat, FViewAmountFormat, FViewPriceFormat, FViewQuantityFormat};
    const int count = ColumnCount();
    existingRow.reserve(count);
    for (int position = 0; position < count; ++position)
        existingRow.append(ColumnText(T, position, patterns));
    return existingRow;
}

rtl::TStringList TParsedTransactionView::Row(TParsedTransaction &T, bool output)
{
    rtl::TStringList row;
    Row(T, output, row);
    return row;
}

rtl::TStringList TParsedTransactionView::RightColumns()
{
    return {RowColumnName,    DebitColumnName,    CreditColumnName,   AmountColumnName, PriceColumnName,
            RateColumnName,   QuantityColumnName, CommissionColumnName, WithdrawalColumnName,
            DepositColumnName, BalanceColumnName, Split1ColumnName,   Split2ColumnName, Split3ColumnName,
            Split4ColumnName, Split5ColumnName,   Split6ColumnName,   Split7ColumnName, Split8ColumnName};
}

rtl::TStringList TParsedTransactionView::DateAmountColumns()
{
    rtl::TStringList list = RightColumns();
    list << DateColumnName << SettleDateColumnName << TradeDateColumnName << InitiatedColumnName;
    return list;
}
