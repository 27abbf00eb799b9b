#include "model/ParsedTransactionColumnNames.h"

TParsedColumnAttributes ParsedColumnAttributes(int Width, bool RightAlign)
{
    TParsedColumnAttributes result;
    result.Width = Width;
    result.RightAlign = RightAlign;
    return result;
}

namespace {

struct AttributeRow {
    const QString *caption;
    int width;
    bool rightAlign;
};

const AttributeRow kAttributeRows[] = {
    {&RowColumnName, 5, true},
    {&AccountTypeColumnName, 12, false},
    {&AccountNameColumnName, 12, false},
    {&AccountIDColumnName, 12, false},
    {&DateColumnName, 7, false},
    {&SettleDateColumnName, 6, false},
    {&TradeDateColumnName, 6, false},
    {&InitiatedColumnName, 6, false},
    {&PayeeColumnName, 11, false},
    {&NameTypeColumnName, 11, false},
    {&MemoColumnName, 12, false},
    {&DescriptionColumnName, 12, false},
    {&DebitColumnName, 7, true},
    {&CreditColumnName, 7, true},
    {&AmountColumnName, 7, true},
    {&NotesColumnName, 12, false},
    {&BalanceColumnName, 8, true},
    {&CurrencyColumnName, 7, false},
    {&CheckNumColumnName, 4, false},
    {&UniqueTransIDColumnName, 8, false},
    {&DebitCreditColumnName, 5, false},
    {&BankIDColumnName, 6, false},
    {&ClearedColumnName, 4, false},
    {&AddressColumnName, 10, false},
    {&Address2ColumnName, 10, false},
    {&CategoryColumnName, 6, false},
    {&ReimburseColumnName, 4, false},
    {&InvestmentActionColumnName, 4, false},
    {&SecurityNameColumnName, 4, false},
    {&PriceColumnName, 6, true},
    {&QuantityColumnName, 10, true},
    {&CommissionColumnName, 10, true},
    {&TickerColumnName, 4, false},
    {&SecurityIDColumnName, 4, false},
    {&RateColumnName, 6, true},
    {&Split1ColumnName, 10, true},
    {&Split2ColumnName, 10, true},
    {&Split3ColumnName, 10, true},
    {&Split4ColumnName, 10, true},
    {&Split5ColumnName, 10, true},
    {&Split6ColumnName, 10, true},
    {&Split7ColumnName, 10, true},
    {&Split8ColumnName, 10, true},
};

} // namespace

void GetParsedColumnAttributes(const QString &Caption, TParsedColumnAttributes &Attributes)
{
    for (const AttributeRow &row : kAttributeRows) {
        if (Caption == *row.caption) {
            Attributes = ParsedColumnAttributes(row.width, row.rightAlign);
            return;
        }
    }
}
