#pragma once
// Column views of transactions: the ordered list of the grid's column titles (building it
// numbers the column index variables of model/ParsedTransactionColumnNames.h), the date
// and number patterns by which columns are rendered, transactions rendered as rows of
// those columns, and the fixed CSV layouts (QB, Mint, Xero, POSH) with a writer of whole
// CSV documents in them.
//
// All state is process-wide. Call TParsedTransactionView::Initialize() once at start-up (it
// sets the default view and output patterns) and TParsedTransactionView::Finalize() at shut-down.
//
// Every list this class hands out is returned by value: a list the caller got stays valid
// and unchanged whatever the class is asked later. The one exception is Header(), the
// shared title list the main window keeps.
//
// Numbers are written with the decimal and thousands separators of the process-wide format
// settings (rtl::FormatSettings()), except in the CSV layouts (see below), dates with the
// settings' month names; patterns follow
// rtl::FormatFloat and rtl::FormatDateTime, the formatters the grid and the QIF writer use.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionColumnNames.h"
#include "platform/StringList.h"

class TParsedTransactionView {
public:
    TParsedTransactionView() = delete;

    // Module start-up: sets the view and output patterns to their defaults and makes the
    // view patterns active. Does not build the title list.
    static void Initialize();
    // Module shut-down: releases the pattern texts. The title list is the main window's to
    // give back (ReleaseHeader).
    static void Finalize();

    // The 39 column titles. Built on the first call, which also stores each column's position
    // in its index variable; later calls return the same list object. The list belongs to the
    // module: callers must neither change nor delete it. The main window, which keeps it for
    // its whole life, gives it back with ReleaseHeader() when it is destroyed.
    static const rtl::TStringList *Header();
    // Frees the title list; the index variables keep their numbers.
    static void ReleaseHeader();
    // Number of titles (39); 0 while the list has not been built.
    static int ColumnCount();

    // Copies the output patterns (output = true) or the view patterns into the active ones.
    static void SetFormats(bool output);

    // Each stores its text in the pattern of the same name and nothing else.
    static void SetViewDateFormat(const QString &s);
    static void SetViewAmountFormat(const QString &s);
    static void SetViewPriceFormat(const QString &s);
    static void SetViewQuantityFormat(const QString &s);
    static void SetOutputDateFormat(const QString &s);
    static void SetOutputAmountFormat(const QString &s);
    static void SetOutputPriceFormat(const QString &s);
    static void SetOutputQuantityFormat(const QString &s);

    static QString ViewDateFormat() { return FViewDateFormat; }
    static QString ViewAmountFormat() { return FViewAmountFormat; }
    static QString ViewPriceFormat() { return FViewPriceFormat; }
    static QString ViewQuantityFormat() { return FViewQuantityFormat; }
    static QString OutputDateFormat() { return FOutputDateFormat; }
    static QString OutputAmountFormat() { return FOutputAmountFormat; }
    static QString OutputPriceFormat() { return FOutputPriceFormat; }
    static QString OutputQuantityFormat() { return FOutputQuantityFormat; }
    static QString ActiveDateFormat() { return FActiveDateFormat; }
    static QString ActiveAmountFormat() { return FActiveAmountFormat; }
    static QString ActivePriceFormat() { return FActivePriceFormat; }
    static QString ActiveQuantityFormat() { return FActiveQuantityFormat; }

    // --- Rows of the title list ---

    // The cells of T for every column of Header(), in column order, numbers and dates with
    // the output patterns when output is true, else with the view patterns. The active
    // patterns are neither used nor changed, so the grid's rendering is the same before and
    // after. Empty while the title list has not been built.
    static rtl::TStringList Row(TParsedTransaction &T, bool output);
    // The same cells into existingRow, which is cleared first; returns existingRow.
    static rtl::TStringList &Row(TParsedTransaction &T, bool output, rtl::TStringList &existingRow);
    // The text of the column at position N of the title list for T, numbers and dates with
    // the active patterns. Empty for a position that no listed column holds.
    static QString ColumnValue(TParsedTransaction &T, int N);

    // Titles of the right-aligned (numeric) columns (19 titles).
    static rtl::TStringList RightColumns();
    // RightColumns() followed by the four date titles (23 titles).
    static rtl::TStringList DateAmountColumns();

    // --- Fixed CSV layouts: header row, and one row per transaction (one cell per title) ---
    //
    // In every layout, amounts are written with "." as the decimal point and without
    // grouping, whatever the locale. Every text cell has its control characters and line
    // separators blanked (rtl::BlankControls), and one that begins as a spreadsheet formula
    // does ("=", "+", "-", "@", TAB or CR) gets a "'" in front; dates and amounts never change.

    // "Date", "Description", "Amount": the date as MM/DD/YYYY, T.Notes (the mapped payee in
    // the place of an empty memo), the output amount with OutputAmountFormat.
    static rtl::TStringList QBHeader();
    static rtl::TStringList QBRow(const TParsedTransaction &T);
    // "Date", "Description", "Original Description", "Amount", "Transaction Type",
    // "Category", "Account Name", "Labels", "Notes": the date as M/DD/YYYY, the description
    // (trimmed mapped payee, else trimmed memo, else the category) twice, the absolute output
    // amount, "credit" for an amount above 0 else "debit", the trimmed mapped category, the
    // account name, the class and the notes; every text cell passes through MintCleanup.
    static rtl::TStringList MintHeader();
    static rtl::TStringList MintRow(const TParsedTransaction &T);
    // "Date", "Amount", "Payee", "Description", "Reference", "Check Number": the date with
    // OutputDateFormat, the output amount, mapped payee, memo, second reference, check number.
    static rtl::TStringList XeroHeader();
    static rtl::TStringList XeroRow(const TParsedTransaction &T);
    // "tran_date", "tran_amount", "description": the date as DD/MM/YYYY, the output amount
    // with the fixed pattern 0.00;-0.00, T.Notes (the mapped payee in the place of an empty
    // memo).
    static rtl::TStringList POSHHeader();
    static rtl::TStringList POSHRow(const TParsedTransaction &T);

    // The accent folding of the Mint layout: the euro sign becomes E and the acute-accented
    // a, e, i, o, u (lower and upper case), u with diaeresis, n with tilde, a with circumflex
    // and capital Y with acute lose their accent; no other character changes.
    static QString MintCleanup(const QString &s);

    // --- Whole CSV documents ---

    enum class TCSVLayout { QB, Mint, Xero, POSH };

    // The layout names, in the order of TCSVLayout: "qb", "mint", "xero", "posh".
    static QStringList CSVLayoutNames();
    // The layout of a name of CSVLayoutNames(), compared without regard to case; false (and
    // layout untouched) for any other text.
    static bool CSVLayoutByName(const QString &name, TCSVLayout &layout);

    // One CSV record: the cells joined by ",". A cell that holds a comma, a double quote, a
    // CR or an LF is enclosed in double quotes with each inner quote doubled, so that the
    // record reads back as the same cells; every other cell is written as it is. No line end.
    static QString CSVRecord(const QStringList &cells);

    // The complete CSV document of a layout: its header row, then one row per transaction in
    // the order given (split parts are not listed: a split transaction gives one row with its
    // whole amount). Each record is written by CSVRecord and ended by CR LF, the last one
    // included; the text is UTF-8 without a byte-order mark.
    //
    // outputDateFormat is the date format of the Xero layout, as the output-date box shows it
    // ("DD/MM/YYYY", "YYYY-MM-DD", ...; a normalised pattern such as 'DD"/"MM"/"YYYY' is taken
    // as well); empty keeps OutputDateFormat(). The other layouts have fixed date patterns.
    // Amounts use OutputAmountFormat() (POSH its fixed pattern), with "." and no grouping.
    // Changes no state.
    static QByteArray CSVDocument(const TParsedTransactionRefList &transactions, TCSVLayout layout,
                                  const QString &outputDateFormat);
    static QByteArray CSVDocument(const TParsedTransactionList &transactions, TCSVLayout layout,
                                  const QString &outputDateFormat);

private:
    // The patterns one rendering uses, passed explicitly so that no process-wide pattern is
    // switched for it.
    using TPatterns = TCellPatterns;
    static TPatterns ActivePatterns();
    static QString ColumnText(TParsedTransaction &T, int N, const TPatterns &patterns);
    static rtl::TStringList XeroRow(const TParsedTransaction &T, const QString &datePattern);

    static QString FViewDateFormat;
    static QString FViewAmountFormat;
    static QString FViewPriceFormat;
    static QString FViewQuantityFormat;
    static QString FOutputDateFormat;
    static QString FOutputAmountFormat;
    static QString FOutputPriceFormat;
    static QString FOutputQuantityFormat;
    static QString FActiveDateFormat;
    static QString FActiveAmountFormat;
    static QString FActivePriceFormat;
    static QString FActiveQuantityFormat;
};
