#pragma once
// Statement import: the layout record of one delimited statement, line preparation,
// layout detection (table start, header line, column roles) and the scan of the rows
// into transactions.
//
// Process-wide state of this module: the switch that turns table-start detection off
// ("Process as is") and the ordered list of separator candidates. Both live for the
// whole run; CSVParserFinalize() releases the list (it is rebuilt in its first order on
// the next use) and turns the switch off again.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <functional>
#include <span>
#include <vector>

#include "platform/StringList.h"

class TParsedTransaction;
class TParsedTransactionList;

// The layout of one statement. Every role field holds the header name (as GetHeader spells
// it) of the column that plays the role; empty means that no column plays it. Rows are read
// by name (CSVFieldByName), never by position.
struct TCSVConfig {
    QString CDateFormat;             // date order of the date column ("m/d/y", "d/m/y", "y/m/d")
    QString DateField;
    QString MemoField;
    QString CheckField;
    QString AmountField;             // one signed amount column
    QString AmountInField;           // money in (credit, deposit)
    QString AmountOutField;          // money out (debit, withdrawal)
    QString ReferenceField;
    QString Reference2Field;
    QString AccountField;
    QString AccountIDField;
    QString AccountTypeField;
    QString AddressField;
    QString CategoryField;
    QString TagField;
    QString ClassField;
    QString IIFTypeField;
    QString Memo2Field;
    QString ClearedField;
    QString ReimbursedField;
    QString InvestmentActionField;
    QString SecurityNameField;
    QString PriceField;
    QString QuantityField;
    QString CommissionField;
    QString AmountTransferredField;
    QString CurrencyField;
    QString BankIDField;
    QString ColumnTypeField;         // debit/credit flag column ("DR", "CR", ...)
    bool CHasHeader = true;          // the start line is a header line
    QChar CFieldSeparator = u',';
    int StartLine = 1;               // 1-based; 0 = table-start detection off (first line, no header)
    bool ReadyWithoutReview = false; // stored only
    QString Split1Field;
    QString Split2Field;
    QString Split3Field;
    QString Split4Field;
    QString Split5Field;
    QString Split6Field;
    QString Split7Field;
    QString Split8Field;
    QString BalanceField;
    QString NameField;
    QString PayerField;              // the payee of money in, when NameField holds the recipient
    QString NameTypeField;
    QString EntryField;
    QString AdjustmentField;
    QString BillableField;
    QString DescriptionField;
    QString NotesField;
    QString OutputAccountQIFType;
    QString OutputAccountOFXType;
    QString OutputAccountName;
    QString OutputAccountID;
    QString OutputCurrency;
    QString ParentAccountNameField;
    QString ParentAccountIDField;
    QString ParentAccountTypeField;
    QString ParentClassField;
    QString InvItemFIeld;
    QString TickerField;
};

// Row callback of the scan: RowNumber is the 0-based index of the line; the result is ignored.
using TCSVRowCallback = std::function<bool(quint32 RowNumber, const rtl::TStringList &Header,
                                           const rtl::TStringList &Row, const TCSVConfig &CSVConfig,
                                           const QString &aLabel)>;
// Header callback of the scan: called once, after the header list is built.
using TCSVHeaderCallback = std::function<void(const rtl::TStringList &Header)>;

// ---- layout record ----------------------------------------------------------------------
// A fresh record: no roles, header on, start line 1, the system's list separator, the date
// helper's current date order, not ready without review.
TCSVConfig GetNewCSVConfig();
// A fresh record keeping StartLine, CFieldSeparator, CHasHeader and CDateFormat of `config`.
TCSVConfig GetNewCSVConfig(const TCSVConfig &config);
// 0-based index of the first data row of a layout.
int FirstDataRow(const TCSVConfig &config);
// The header words that name one layout field's column, as the guess by names tries them in
// its first, second and later passes (null where no word names it).
struct TLayoutWords {
    const QString *First = nullptr;
    const QString *Second = nullptr;
    const QString *Later = nullptr;
    constexpr TLayoutWords() = default;
    constexpr TLayoutWords(const QString *every) : First(every), Second(every), Later(every) {}
    constexpr TLayoutWords(const QString *first, const QString *second, const QString *later)
        : First(first), Second(second), Later(later)
    {
    }
};
// One role field of the layout record: its name (as the layout listing spells it), its member,
// the words of its column's header, and the grid column whose column-mapping choice sets it
// (null for a field that the mapping panel has no row for).
struct TLayoutField {
    const char *Name;
    QString TCSVConfig::*Member;
    TLayoutWords Words;
    const quint8 *GridColumn;
};
// Every role field of the record, in the order of the layout listing; the lists below walk it.
std::span<const TLayoutField> LayoutFields();
// Appends every non-empty role field of the record to `list`.
void GetConfigStrings(const TCSVConfig &config, QStringList &list);
// Every role field that names a column of `from` (without regard to case) names the column
// at the same position in `to` instead; a field whose position `to` lacks is kept.
void RenameConfigColumns(TCSVConfig &config, const rtl::TStringList &from, const rtl::TStringList &to);

// ---- module state -----------------------------------------------------------------------
void SetNoBodyDetection(bool value);
bool NoBodyDetection();
// The separator candidates (owned by the module): ",", TAB, ";", "|" at first.
rtl::TStringList &Separators();
// The candidate list with `current` moved (or added) to its front.
rtl::TStringList &SeparatorsWithCurrent(QChar current);
// Releases the candidate list and turns table-start detection back on.
void CSVParserFinalize();

// ---- line preparation -------------------------------------------------------------------
// The number of fields ParseCSVLine splits the line into, found without making them and
// without trying any as a date (the date setting stays as it is).
int CountCSVFields(QStringView line, QChar separator);
// The separator that splits the first 20 lines into the most fields; ties keep `current`.
QChar GuessSeparator(const QStringList &lines, QChar current);
// True when the line holds an odd number of double quotes.
bool TakeAnotherLine(const QString &line);
// A line that is one quoted record as a whole ("""Date"",""Amount""") is unwrapped.
QString DeQuote(const QString &line);
// Unwraps whole-line quoting and joins records that a quoted line break split.
void NormalizeLines(QStringList &lines, QChar separator);
// Drops leading blank lines.
void TrimStrings(QStringList &lines);
// The preparation of a statement's lines before its layout is detected: the separator
// guessed with the format settings' list separator as the current one, quoted multi-line
// records joined, leading blank lines dropped. Returns the separator guessed.
QChar PrepareLines(QStringList &lines);
// True when the separator splits the first 20 non-blank lines into one and the same
// number of fields, at least 3: the lines already form a delimited table.
bool IsDelimitedTable(const QStringList &lines, QChar separator);
// The rule for ".TXT" statements, which are often aligned with spaces: in every line without
// a TAB, a gap of two spaces after a word and a space before "$" become a TAB. Not applied
// when `separator` (the one guessed for the lines) is not TAB and IsDelimitedTable holds.
void ApplyTxtGapRule(QStringList &lines, QChar separator);
// True for a signed amount written with digits, "." and "," and one "-" at its start or its
// end ("-458,03", "1.234,56-"). The date conversion never reads such a text as a date: the
// "-" leaves an empty part at the edge of the text, and every date order needs all of its
// parts. The split tests it before it tries a field with a "-" as a date.
bool IsSignedNumberText(QStringView s);
// Splits one line into trimmed fields; a field written with "/" or "-" that reads as a date
// turns dots as date separators off. Always returns false.
bool ParseCSVLine(const QString &line, QStringList &fields, QChar separator);
// ParseCSVLine for a plain line, with the fields as views of the line: the same fields and
// the same turn of the date setting. False, with no fields, for a line that needs the full
// split (a quote, a no-break space, a separator that is a blank or a control character).
// Without `tryDates` the same fields, and the date setting is left alone.
bool SplitPlainCSVLine(const QString &line, QChar separator, std::vector<QStringView> &cells, bool tryDates = true);
// One type code per cell: D date, N whole number, F number with decimals, S text,
// `emptyCode` for an empty cell.
QString ParseTypes(const QStringList &cells, const QString &emptyCode);
// Builds the column names of the table; false (list empty) when the lines end before the
// start line.
bool GetHeader(const QStringList &lines, rtl::TStringList &header, const TCSVConfig &config);
// The trimmed cell of the column named `name` (case-insensitive), empty when absent.
QString CSVFieldByName(const QString &name, const rtl::TStringList &header, const QStringList &row);
bool CSVFieldByNameExists(const QString &name, const rtl::TStringList &header, const QStringList &row,
                          QString &value);

// ---- layout detection -------------------------------------------------------------------
// Separator, start line, header flag and column roles of a freshly loaded statement.
TCSVConfig DetectCSVConfig(const QStringList &lines, const QString &dateFormat);
// TMatchHelper::Match(value, "\"" + word + "\"", false, true) for a word given as the
// normalisation writes it (capitals, no blanks or marks): the value, normalised, starts with
// the word. Only as much of the value is read as the answer needs. (Not for a word holding
// "PAYMENT": the normalisation keeps a "PAYMENT S" apart.)
bool NormalizedStartsWith(const QString &value, const QString &word);
// 0-based index of the table's start line (0 when nothing qualifies or detection is off).
int DetectBody(const QStringList &lines, QChar separator);
// True when the 1-based start line is a header line.
bool isWithHeader(const QStringList &lines, QChar separator, int StartLine);
// Column roles from the header names.
void GuessColumnsByNames(const QStringList &lines, TCSVConfig &config);
// Column roles from the cell values; true only when every column got a role.
bool GuessColumnsByContent(const QStringList &lines, TCSVConfig &config);

// ---- rows -------------------------------------------------------------------------------
// Fills `T` from one row; true when T was touched and has a date, an amount or a quantity.
// `dateOrderIndex`, when given, receives the canonical index of the order the date cell was
// read in (TDateHelper::ConvertDate), or -1 when the row has no date cell or it is no date.
bool RowToTransaction(const rtl::TStringList &header, const QStringList &row, const TCSVConfig &config,
                      const QString &fileName, TParsedTransaction *T, int *dateOrderIndex = nullptr);
// A balance or total line, which the scan leaves out: its memo begins with one of the
// balance and total words and the row has neither a date nor an amount, or its whole memo
// is one of the words, whatever the row holds.
bool IsBalanceOrTotalLine(const QString &rawMemo, bool hasDateOrAmount);
// The words of that test (comma texts of quoted keywords for TMatchHelper): those a memo may
// begin with, and those a whole memo may be.
const QString &BalanceTotalWords();
const QString &BalanceLineWords();
// Scans the data rows of `lines` into `transactions` (appended; may be null) and returns the
// number appended. `header` receives the header names (a private list when null). A row
// whose date cell cannot be read is left out; `undatedLeftOut`, when given, receives how
// many such rows there were. With `releaseLines`, each line from the first data row on is
// let go of (made a null text; the list keeps its size) once the scan has passed it, so that
// the rows reuse the lines' memory: for a caller that never reads the lines again.
int ScanCSV(QStringList &lines, const TCSVConfig &config, rtl::TStringList *header,
            TParsedTransactionList *transactions, const TCSVHeaderCallback &headerCallback,
            const TCSVRowCallback &rowCallback, const QString &fileName, int *undatedLeftOut = nullptr,
            bool releaseLines = false);

// ---- pieces of the row conversion that the reading check shares ------------------------
// Whether every cell of a row is empty (a row the scan skips).
bool AllEmpty(const QStringList &cells);
// An amount cell of a row: true with its value when it converts and lies within the
// amount limit.
bool TryConvertRowAmount(const QString &cell, double &value);
// What a flag cell says: 1 debit, 2 credit, 0 neither (decided from the amount's sign).
int FlagCellType(const QString &typeCell);
// Whether a line can hold a cell ending in a debit or credit mark ("12.50 DR", "3.00cr"): a
// "D" or "C" followed by an "R" (any letter case), with nothing but quotes between them,
// which the split drops. Only such lines are split to learn whether a statement writes both.
bool MayHoldDrCrMark(const QString &line);
// Whether the sign written in the single amount column wins over the flag column (the
// column writes both signs and they agree with the flags on most rows). One pass.
bool WrittenSignWins(const QStringList &lines, const TCSVConfig &config);
