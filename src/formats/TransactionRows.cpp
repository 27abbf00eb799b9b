// Transactions rendered as rows of the grid's columns, and the title lists of the numeric and
// date columns (members of TParsedTransactionView).

#include "formats/ParsedTransactionView.h"

#include "model/ParsedTransactionColumnNames.h"
#include "platform/DateTime.h"
#include "platform/Numbers.h"

namespace {

// Split columns in part order: amount column, category column.
struct TSplitColumn {
    const quint8 &Amount;
    const quint8 &Category;
};

const TSplitColumn SplitColumns[] = {
    {Split1ColumnIndex, SplitCategory1ColumnIndex}, {Split2ColumnIndex, SplitCategory2ColumnIndex},
    {Split3ColumnIndex, SplitCategory3ColumnIndex}, {Split4ColumnIndex, SplitCategory4ColumnIndex},
    {Split5ColumnIndex, SplitCategory5ColumnIndex}, {Split6ColumnIndex, SplitCategory6ColumnIndex},
    {Split7ColumnIndex, SplitCategory7ColumnIndex}, {Split8ColumnIndex, SplitCategory8ColumnIndex},
};

// Money in or out: empty when there is none.
QString AmountHalf(double value, const QString &pattern)
{
    return value == 0 ? QString() : rtl::FormatFloat(pattern, value);
}

} // namespace

TParsedTransactionView::TPatterns TParsedTransactionView::ActivePatterns()
{
    return {FActiveDateFormat, FActiveAmountFormat, FActivePriceFormat, FActiveQuantityFormat};
}

QString TParsedTransactionView::ColumnText(TParsedTransaction &T, int N, const TPatterns &patterns)
{
    // Index variables of absent columns hold 255, so only positions of the list can match.
    if (N < 0 || N > 254)
        return QString();
    const quint8 n = static_cast<quint8>(N);
    if (n == RowColumnIndex)
        return rtl::IntToStr(T.Row());
    if (n == DateColumnIndex)
        return rtl::FormatDateTime(patterns.Date, T.Date());
    if (n == AmountColumnIndex)
        return rtl::FormatFloat(patterns.Amount, T.Amount());
    if (n == DepositColumnIndex)
        return AmountHalf(T.AmountIn(), patterns.Amount);
    if (n == WithdrawalColumnIndex)
        return AmountHalf(T.AmountOut(), patterns.Amount);
    if (n == PayeeColumnIndex)
        return T.MappedPayee();
    if (n == CategoryColumnIndex)
        return T.MappedCategory();
    if (n == TagsColumnIndex)
        return T.RawTag();
    if (n == MemoColumnIndex)
        return T.Memo();
    if (n == CheckNumColumnIndex)
        return T.CheckNum();
    if (n == AddressColumnIndex)
        return T.Address();
    if (n == ClearedColumnIndex)
        return T.Cleared();
    if (n == ReimburseColumnIndex)
        return T.Reimbursed();
    if (n == InvestmentActionColumnIndex)
        return T.InvestmentAction();
    if (n == SecurityIDColumnIndex)
        return T.SecurityID();
    if (n == SecurityNameColumnIndex)
        return T.SecurityName();
    if (n == TickerColumnIndex)
        return T.Ticker();
    if (n == PriceColumnIndex)
        return rtl::FormatFloat(patterns.Price, T.Price());
    if (n == QuantityColumnIndex)
        return rtl::FormatFloat(patterns.Quantity, T.Quantity());
    if (n == CommissionColumnIndex)
        return rtl::FormatFloat(patterns.Amount, T.Commission());
    if (n == DebitCreditColumnIndex)
        return T.TransType();
    if (n == AccountNameColumnIndex)
        return T.AccountName();
    if (n == AccountTypeColumnIndex)
        return T.AccountRawType();
    // Part k of a split: its amount (0 when T has no part k) and its category. All eight
    // category columns give their part's category, so no part's category goes missing.
    for (int k = 0; k < 8; ++k) {
        if (n == SplitColumns[k].Amount)
            return rtl::FormatFloat(patterns.Amount, T.GetSplitAmounts(k));
        if (n == SplitColumns[k].Category)
            return T.GetSplitCategory(k);
    }
    return QString();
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
