/*
 * Describes every grid column once, in one table: its caption, the variable holding its position,
 * its width and alignment, and a function that turns a transaction into that cell's text.
 * GridColumns hands the table out, and GridCellText picks the row whose index variable equals a
 * position and calls its text function. GetParsedColumnAttributes looks up a caption's width and
 * alignment, first in that table and then in a second table of columns the grid does not list. The
 * index variables must be assigned before GridCellText can match anything but an out-of-range
 * position.
 */
#include "model/ParsedTransactionColumnNames.h"

#include "model/ParsedTransaction.h"
#include "platform/DateTime.h"
#include "platform/Numbers.h"

TParsedColumnAttributes ParsedColumnAttributes(int Width, bool RightAlign)
{
    TParsedColumnAttributes result;
    result.Width = Width;
    result.RightAlign = RightAlign;
    return result;
}

namespace {

using TPatterns = TCellPatterns;
using TOptions = TCellTextOptions;

// A text the transaction holds, as it is.
template <QString (TParsedTransaction::*Get)() const>
QString Text(TParsedTransaction &T, const TPatterns &, const TOptions &)
{
    return (T.*Get)();
}

// A number the transaction holds, in the pattern of its kind.
template <double (TParsedTransaction::*Get)() const, QString TCellPatterns::*Pattern>
QString Number(TParsedTransaction &T, const TPatterns &p, const TOptions &)
{
    return rtl::FormatFloat(p.*Pattern, (T.*Get)());
}

// Money in or out: empty when there is none.
template <double (TParsedTransaction::*Get)() const>
QString AmountHalf(TParsedTransaction &T, const TPatterns &p, const TOptions &)
{
    const double value = (T.*Get)();
    // A zero value gives an empty cell, so a deposit-only row leaves Withdrawal blank: AmountIn
    // 12.5 is written with the Amount pattern, while AmountOut 0 gives "".
    return value == 0 ? QString() : rtl::FormatFloat(p.Amount, value);
}

// Part K of a split (0-based): its amount (0 when T has no part K) and its category; both
// empty for a part past the ones the options give cells to.
template <int K>
QString SplitAmount(TParsedTransaction &T, const TPatterns &p, const TOptions &o)
{
    // K is 0-based against the count. With SplitParts 4, SplitAmount<3> (Split 4) is written and
    // SplitAmount<4> to <7> (Split 5 to 8) give "". With the default 8, all eight are written.
    return K < o.SplitParts ? rtl::FormatFloat(p.Amount, T.GetSplitAmounts(K)) : QString();
}

template <int K>
QString SplitCategory(TParsedTransaction &T, const TPatterns &, const TOptions &o)
{
    return K < o.SplitParts ? T.GetSplitCategory(K) : QString();
}

// Each expansion adds two rows. MOXWELL_SPLIT_COLUMNS(3), for example, gives "Split 3" (width 10,
// right-aligned, SplitAmount<2>) and "Split Category 3" (width 0, SplitCategory<2>).
#define MOXWELL_SPLIT_COLUMNS(n)                                                                            \
    {&Split##n##ColumnName, &Split##n##ColumnIndex, 10, true, SplitAmount<n - 1>},                          \
        {&SplitCategory##n##ColumnName, &SplitCategory##n##ColumnIndex, 0, false, SplitCategory<n - 1>}

// There are 23 fixed rows plus 8 split pairs, 39 in all. Rows with width 0 (Deposit, Withdrawal,
// Tags, split categories) take no attributes of their own in the caption lookup.
const TGridColumn kGridColumns[] = {
    {&RowColumnName, &RowColumnIndex, 5, true,
     [](TParsedTransaction &T, const TPatterns &, const TOptions &) { return rtl::IntToStr(T.Row()); }},
    {&DateColumnName, &DateColumnIndex, 7, false,
     [](TParsedTransaction &T, const TPatterns &p, const TOptions &) { return rtl::FormatDateTime(p.Date, T.Date()); }},
    {&AmountColumnName, &AmountColumnIndex, 7, true, Number<&TParsedTransaction::Amount, &TCellPatterns::Amount>},
    {&DepositColumnName, &DepositColumnIndex, 0, false, AmountHalf<&TParsedTransaction::AmountIn>},
    {&WithdrawalColumnName, &WithdrawalColumnIndex, 0, false, AmountHalf<&TParsedTransaction::AmountOut>},
    {&PayeeColumnName, &PayeeColumnIndex, 11, false,
     [](TParsedTransaction &T, const TPatterns &, const TOptions &o) {
         // The options choose between the payee after mapping and the payee as read; the grid and
         // the written rows differ here.
         return o.MappedPayee ? T.MappedPayee() : T.Payee();
     }},
    {&CategoryColumnName, &CategoryColumnIndex, 6, false,
     [](TParsedTransaction &T, const TPatterns &, const TOptions &o) {
         // When the mapping is off, RawJustCategory is shown rather than RawCategory.
         return o.MappedCategory ? T.MappedCategory() : T.RawJustCategory();
     }},
    {&TagsColumnName, &TagsColumnIndex, 0, false, Text<&TParsedTransaction::RawTag>},
    {&MemoColumnName, &MemoColumnIndex, 12, false, Text<&TParsedTransaction::Memo>},
    {&CheckNumColumnName, &CheckNumColumnIndex, 4, false, Text<&TParsedTransaction::CheckNum>},
    {&AddressColumnName, &AddressColumnIndex, 10, false, Text<&TParsedTransaction::Address>},
    {&ClearedColumnName, &ClearedColumnIndex, 4, false, Text<&TParsedTransaction::Cleared>},
    {&ReimburseColumnName, &ReimburseColumnIndex, 4, false, Text<&TParsedTransaction::Reimbursed>},
    {&InvestmentActionColumnName, &InvestmentActionColumnIndex, 4, false, Text<&TParsedTransaction::InvestmentAction>},
    {&SecurityIDColumnName, &SecurityIDColumnIndex, 4, false, Text<&TParsedTransaction::SecurityID>},
    {&SecurityNameColumnName, &SecurityNameColumnIndex, 4, false, Text<&TParsedTransaction::SecurityName>},
    {&TickerColumnName, &TickerColumnIndex, 4, false, Text<&TParsedTransaction::Ticker>},
    {&PriceColumnName, &PriceColumnIndex, 6, true, Number<&TParsedTransaction::Price, &TCellPatterns::Price>},
    {&QuantityColumnName, &QuantityColumnIndex, 10, true, Number<&TParsedTransaction::Quantity, &TCellPatterns::Quantity>},
    {&CommissionColumnName, &CommissionColumnIndex, 10, true, Number<&TParsedTransaction::Commission, &TCellPatterns::Amount>},
    {&DebitCreditColumnName, &DebitCreditColumnIndex, 5, false, Text<&TParsedTransaction::TransType>},
    {&AccountNameColumnName, &AccountNameColumnIndex, 12, false, Text<&TParsedTransaction::AccountName>},
    {&AccountTypeColumnName, &AccountTypeColumnIndex, 12, false, Text<&TParsedTransaction::AccountRawType>},
    MOXWELL_SPLIT_COLUMNS(1),
    MOXWELL_SPLIT_COLUMNS(2),
    MOXWELL_SPLIT_COLUMNS(3),
    MOXWELL_SPLIT_COLUMNS(4),
    MOXWELL_SPLIT_COLUMNS(5),
    MOXWELL_SPLIT_COLUMNS(6),
    MOXWELL_SPLIT_COLUMNS(7),
    MOXWELL_SPLIT_COLUMNS(8),
};

#undef MOXWELL_SPLIT_COLUMNS

// Widths and alignments of the columns that the grid does not list.
struct AttributeRow {
    const QString *caption;
    int width;
    bool rightAlign;
};

// These rows are consulted only after no grid row with a nonzero width matched, so a caption
// listed in both tables would take the grid's values.
const AttributeRow kOtherAttributeRows[] = {
    {&AccountIDColumnName, 12, false},
    {&SettleDateColumnName, 6, false},
    {&TradeDateColumnName, 6, false},
    {&InitiatedColumnName, 6, false},
    {&NameTypeColumnName, 11, false},
    {&DescriptionColumnName, 12, false},
    {&DebitColumnName, 7, true},
    {&CreditColumnName, 7, true},
    {&NotesColumnName, 12, false},
    {&BalanceColumnName, 8, true},
    {&CurrencyColumnName, 7, false},
    {&UniqueTransIDColumnName, 8, false},
    {&BankIDColumnName, 6, false},
    {&Address2ColumnName, 10, false},
    {&RateColumnName, 6, true},
};

} // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const TGridColumn> GridColumns() { return kGridColumns; }

void GetParsedColumnAttributes(const QString &Caption, TParsedColumnAttributes &Attributes)
{
    for (const TGridColumn &column : kGridColumns) {
        // Width 0 rows are passed over. "Deposit" therefore matches no row here and none below,
        // and the caller's Attributes stay as passed.
        if (column.Width > 0 && Caption == *column.Caption) {
            Attributes = ParsedColumnAttributes(column.Width, column.RightAlign);
            return;
        }
    }
    // This is reached only for captions absent from the grid table or listed there with width 0.
    for (const AttributeRow &row : kOtherAttributeRows) {
        if (Caption == *row.caption) {
            Attributes = ParsedColumnAttributes(row.width, row.rightAlign);
            return;
        }
    }
}

QString GridCellText(TParsedTransaction &T, int N, const TCellPatterns &patterns, const TCellTextOptions &options)
{
    // Index variables of absent columns hold 255, so only positions of the list can match.
    if (N < 0 || N > 254)
        return QString();
    const quint8 n = static_cast<quint8>(N);
    // The first row whose index variable equals n wins. For example, if DateColumnIndex was set to
    // 1, N = 1 yields the formatted date.
    for (const TGridColumn &column : kGridColumns)
        if (*column.Index == n)
            return column.Text(T, patterns, options);
    // A position in range that no grid column was assigned, such as that of a column outside the
    // table, gives an empty cell.
    return QString();
}
