#pragma once
// Captions of the transaction columns, the position of each column in the grid's column
// list, the grid width and alignment looked up by caption, and the table of the grid's
// columns (caption, index variable, width, alignment, cell text) that the column-title list,
// the attributes and both renderings of a transaction as cells walk: a column added or
// removed is one row of it.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <span>

// Column captions, in declaration order.
inline const QString RowColumnName = QStringLiteral("Row #");
inline const QString AccountTypeColumnName = QStringLiteral("Account Type");
inline const QString AccountNameColumnName = QStringLiteral("Account Name");
inline const QString AccountIDColumnName = QStringLiteral("Account #");
inline const QString ParentAccountNameColumnName = QStringLiteral("Parent Acc. Name");
inline const QString ParentAccountIDColumnName = QStringLiteral("Parent Acc. #");
inline const QString DateColumnName = QStringLiteral("Date");
inline const QString SettleDateColumnName = QStringLiteral("Settle Date");
inline const QString TradeDateColumnName = QStringLiteral("Trade Date");
inline const QString SellTypeColumnName = QStringLiteral("Sell Type");
inline const QString BuyTypeColumnName = QStringLiteral("Buy Type");
inline const QString InitiatedColumnName = QStringLiteral("Initiated");
inline const QString PayeeColumnName = QStringLiteral("Name (Payee/r)");
inline const QString NameTypeColumnName = QStringLiteral("Name Type");
inline const QString MemoColumnName = QStringLiteral("Memo");
inline const QString DescriptionColumnName = QStringLiteral("Description");
inline const QString OriginalDescriptionColumnName = QStringLiteral("Original Description");
inline const QString EntryColumnName = QStringLiteral("Entry No.");
inline const QString IsAdjustmentColumnName = QStringLiteral("Is adjustment?");
inline const QString BillableColumnName = QStringLiteral("Billable?");
inline const QString InColumnName = QStringLiteral("In");
inline const QString OutColumnName = QStringLiteral("Out");
inline const QString DebitColumnName = QStringLiteral("Debit");
inline const QString CreditColumnName = QStringLiteral("Credit");
inline const QString AmountColumnName = QStringLiteral("Amount");
inline const QString WithdrawalColumnName = QStringLiteral("Withdrawal");
inline const QString DepositColumnName = QStringLiteral("Deposit");
inline const QString NotesColumnName = QStringLiteral("Notes");
inline const QString BalanceColumnName = QStringLiteral("Balance");
inline const QString CurrencyColumnName = QStringLiteral("Currency");
inline const QString CheckNumColumnName = QStringLiteral("Doc/Check #");
inline const QString UniqueTransIDColumnName = QStringLiteral("Unique Trans. ID");
inline const QString ReferenceColumnName = QStringLiteral("Reference");
inline const QString DebitCreditColumnName = QStringLiteral("DEBIT/CREDIT");
inline const QString BankIDColumnName = QStringLiteral("Bank ID");
inline const QString BranchIDColumnName = QStringLiteral("Branch ID");
inline const QString FileNameColumnName = QStringLiteral("FileName");
inline const QString ClearedColumnName = QStringLiteral("Cleared");
inline const QString AddressColumnName = QStringLiteral("Address");
inline const QString Address2ColumnName = QStringLiteral("Address2");
inline const QString CategoryColumnName = QStringLiteral("Category");
inline const QString TagsColumnName = QStringLiteral("Tags");
inline const QString ClassColumnName = QStringLiteral("Class");
inline const QString ParentClassColumnName = QStringLiteral("Parent Class");
inline const QString TransTypeColumnName = QStringLiteral("TransType");
inline const QString ReimburseColumnName = QStringLiteral("Reimburse");
inline const QString InvestmentActionColumnName = QStringLiteral("Investment Action");
inline const QString SecurityNameColumnName = QStringLiteral("Security Name");
inline const QString PriceColumnName = QStringLiteral("Price");
inline const QString QuantityColumnName = QStringLiteral("Quantity of Shares");
inline const QString CommissionColumnName = QStringLiteral("Commission");
inline const QString TransferredColumnName = QStringLiteral("Transferred");
inline const QString FIOrgColumnName = QStringLiteral("FI_ORG");
inline const QString FIIDColumnName = QStringLiteral("FI_ID");
inline const QString IntuBIDColumnName = QStringLiteral("Intu_BID");
inline const QString InvItemColumnName = QStringLiteral("Inv.Item");
inline const QString TickerColumnName = QStringLiteral("Ticker");
inline const QString SecurityIDColumnName = QStringLiteral("Security ID");
inline const QString RateColumnName = QStringLiteral("Rate");
inline const QString Split1ColumnName = QStringLiteral("Split 1");
inline const QString Split2ColumnName = QStringLiteral("Split 2");
inline const QString Split3ColumnName = QStringLiteral("Split 3");
inline const QString Split4ColumnName = QStringLiteral("Split 4");
inline const QString Split5ColumnName = QStringLiteral("Split 5");
inline const QString Split6ColumnName = QStringLiteral("Split 6");
inline const QString Split7ColumnName = QStringLiteral("Split 7");
inline const QString Split8ColumnName = QStringLiteral("Split 8");
inline const QString SplitCategory1ColumnName = QStringLiteral("Split Category 1");
inline const QString SplitCategory2ColumnName = QStringLiteral("Split Category 2");
inline const QString SplitCategory3ColumnName = QStringLiteral("Split Category 3");
inline const QString SplitCategory4ColumnName = QStringLiteral("Split Category 4");
inline const QString SplitCategory5ColumnName = QStringLiteral("Split Category 5");
inline const QString SplitCategory6ColumnName = QStringLiteral("Split Category 6");
inline const QString SplitCategory7ColumnName = QStringLiteral("Split Category 7");
inline const QString SplitCategory8ColumnName = QStringLiteral("Split Category 8");
inline const QString SplitColumnName = QStringLiteral("Split");
inline const QString SplitInColumnName = QStringLiteral("Split In");
inline const QString SplitOutColumnName = QStringLiteral("Split Out");

// Captions of a category list and of a QIF field list (kept for completeness; nothing reads them).
inline const QStringList CategoryListCaptions = {
    QStringLiteral("Row"), QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("Type"),
    QStringLiteral("Budget"), QStringLiteral("Tax"), QStringLiteral("Tax Schedule")};
inline const QStringList QIFFieldCaptions = {
    QStringLiteral("Row"),
    QStringLiteral("Date"),
    QStringLiteral("Settle Date"),
    QStringLiteral("Trade Date"),
    QStringLiteral("Type"),
    QStringLiteral("Amount"),
    QStringLiteral("Split"),
    QStringLiteral("Split In"),
    QStringLiteral("Split Out"),
    QStringLiteral("Cleared status"),
    QStringLiteral("Payee"),
    QStringLiteral("Memo"),
    QStringLiteral("Address"),
    QStringLiteral("Address2"),
    QStringLiteral("Category or Transfer/Class"),
    QStringLiteral("Dollar amount of split"),
    QStringLiteral("Amortization: First payment date"),
    QStringLiteral("Amortization: Total years for loan"),
    QStringLiteral("Amortization: Number of payments already made"),
    QStringLiteral("Amortization: Number of periods per year"),
    QStringLiteral("Amortization: Interest rate"),
    QStringLiteral("Amortization: Current loan balance"),
    QStringLiteral("Amortization: Original loan amount")};

// Position of each column in the current column list; 255 when the list does not hold it.
// The grid's column-title list assigns them when it is built.
inline quint8 RowColumnIndex = 255;
inline quint8 AccountTypeColumnIndex = 255;
inline quint8 AccountNameColumnIndex = 255;
inline quint8 AccountIDColumnIndex = 255;
inline quint8 ParentAccountNameColumnIndex = 255;
inline quint8 ParentAccountIDColumnIndex = 255;
inline quint8 DateColumnIndex = 255;
inline quint8 SettleDateColumnIndex = 255;
inline quint8 TradeDateColumnIndex = 255;
inline quint8 InitiatedColumnIndex = 255;
inline quint8 PayeeColumnIndex = 255;
inline quint8 NameTypeColumnIndex = 255;
inline quint8 MemoColumnIndex = 255;
inline quint8 DescriptionColumnIndex = 255;
inline quint8 EntryColumnIndex = 255;
inline quint8 IsAdjustmentColumnIndex = 255;
inline quint8 BillableColumnIndex = 255;
inline quint8 AmountColumnIndex = 255;
inline quint8 WithdrawalColumnIndex = 255;
inline quint8 DepositColumnIndex = 255;
inline quint8 NotesColumnIndex = 255;
inline quint8 BalanceColumnIndex = 255;
inline quint8 CurrencyColumnIndex = 255;
inline quint8 CheckNumColumnIndex = 255;
inline quint8 UniqueTransIDColumnIndex = 255;
inline quint8 ReferenceColumnIndex = 255;
inline quint8 DebitCreditColumnIndex = 255;
inline quint8 BankIDColumnIndex = 255;
inline quint8 ClearedColumnIndex = 255;
inline quint8 AddressColumnIndex = 255;
inline quint8 Address2ColumnIndex = 255;
inline quint8 CategoryColumnIndex = 255;
inline quint8 TagsColumnIndex = 255;
inline quint8 ClassColumnIndex = 255;
inline quint8 ParentClassColumnIndex = 255;
inline quint8 ReimburseColumnIndex = 255;
inline quint8 InvestmentActionColumnIndex = 255;
inline quint8 SecurityNameColumnIndex = 255;
inline quint8 PriceColumnIndex = 255;
inline quint8 QuantityColumnIndex = 255;
inline quint8 CommissionColumnIndex = 255;
inline quint8 TransferredColumnIndex = 0;
inline quint8 InvItemColumnIndex = 255;
inline quint8 TickerColumnIndex = 255;
inline quint8 SecurityIDColumnIndex = 255;
inline quint8 RateColumnIndex = 255;
inline quint8 Split1ColumnIndex = 255;
inline quint8 Split2ColumnIndex = 255;
inline quint8 Split3ColumnIndex = 255;
inline quint8 Split4ColumnIndex = 255;
inline quint8 Split5ColumnIndex = 255;
inline quint8 Split6ColumnIndex = 255;
inline quint8 Split7ColumnIndex = 255;
inline quint8 Split8ColumnIndex = 255;
inline quint8 SplitCategory1ColumnIndex = 255;
inline quint8 SplitCategory2ColumnIndex = 255;
inline quint8 SplitCategory3ColumnIndex = 255;
inline quint8 SplitCategory4ColumnIndex = 255;
inline quint8 SplitCategory5ColumnIndex = 255;
inline quint8 SplitCategory6ColumnIndex = 255;
inline quint8 SplitCategory7ColumnIndex = 255;
inline quint8 SplitCategory8ColumnIndex = 255;

// Width (in units of 13 logical pixels) and alignment of a grid column.
struct TParsedColumnAttributes {
    bool RightAlign = false;
    int Width = 0;
};

TParsedColumnAttributes ParsedColumnAttributes(int Width, bool RightAlign);

// Sets Attributes to the width and alignment of the column with this caption (exact,
// case-sensitive comparison); leaves it as passed when the caption has no attributes.
void GetParsedColumnAttributes(const QString &Caption, TParsedColumnAttributes &Attributes);

// ---- The grid's columns and their cell texts ----

class TParsedTransaction;

// The patterns a cell's date and numbers are written with (rtl::FormatDateTime and
// rtl::FormatFloat patterns).
struct TCellPatterns {
    QString Date;
    QString Amount;  // amounts, deposits, withdrawals, commission and split amounts
    QString Price;
    QString Quantity;
};

// Where the two renderings of a transaction as grid cells differ: the window's grid shows
// the statement as it was read, so that the user sees what the mapping works on; the rows
// of the column views show what a conversion writes. The defaults are the latter.
struct TCellTextOptions {
    // "Name (Payee/r)" gives the payee as the payee mapping made it rather than as read.
    bool MappedPayee = true;
    // "Category" gives the mapped category rather than the category text alone as read.
    bool MappedCategory = true;
    // How many split parts have cells: the grid shows the four parts that the column-mapping
    // panel maps (its "Split 5" to "Split 8" cells stay empty); a rendering of what is written
    // shows all eight, so that no part's category goes missing.
    int SplitParts = 8;
};

// One grid column: its caption, the variable that holds its position in the column-title
// list, its width and alignment (Width 0: no attributes of its own, so a grid built by
// GetParsedColumnAttributes keeps its left neighbour's, as a pair of columns reads as one),
// and how its cell text is made.
struct TGridColumn {
    const QString *Caption;
    quint8 *Index;
    int Width;
    bool RightAlign;
    QString (*Text)(TParsedTransaction &T, const TCellPatterns &patterns, const TCellTextOptions &options);
};

// The grid's columns in the order of the column-title list (39 rows).
std::span<const TGridColumn> GridColumns();

// The text of the grid column whose index variable equals N for T; empty for a position
// that no listed column holds (every index variable is 255 until the title list is built).
QString GridCellText(TParsedTransaction &T, int N, const TCellPatterns &patterns, const TCellTextOptions &options);
