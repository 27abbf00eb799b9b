#pragma once
// Reading spreadsheet statements (XLS, XLSX, XLSM) as the sheet displays them.
//
// The format is recognised from the file's content, never from its extension:
//   - an OLE2 compound file with a "Workbook" (BIFF8) or "Book" (BIFF5/7) stream is a
//     legacy workbook;
//   - a zip package whose [Content_Types].xml and _rels/.rels name a workbook part is
//     XLSX or XLSM.
// Everything else fails: CSV or HTML text named .xls, XLSB, encrypted or
// password-protected workbooks, damaged or truncated files. Files are untrusted: every
// offset, length and count is checked, and sizes are capped (see the limits below).
//
// What is read is the ACTIVE sheet only (the workbook's selected tab; the first sheet when
// none is marked; hidden sheets count in the numbering). Its text form is one line per row,
// from row 1 to the last used row, each ended by LF; each line holds the cells of columns
// 1 to the last used column, joined by the delimiter. "Used" means a cell record with a
// value is present (a declared dimension is ignored; blank formatted cells do not count).
// Hidden rows and columns are included; a merged area's value sits in its top-left cell.
// A cell is enclosed in double quotes, inner quotes doubled, only when it holds the
// delimiter, a double quote, CR or LF.
//
// Each cell is shown as the sheet displays it: strings as their plain text, numbers
// through their number format (NumberFormat.h) with the process-wide decimal and
// thousands separators, built-in format 14 in rtl::FormatSettings().ShortDateFormat,
// booleans as TRUE / FALSE, errors as their text (#N/A, #DIV/0!, ...), formulas as their
// cached result. Never "####".
//
// Thread safety: the functions read rtl::FormatSettings() and hold no other state;
// run them on one thread at a time with respect to changes of the format settings.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>

namespace rtl {

// Limits applied to untrusted files.
constexpr qint64 kSpreadsheetMaxFileBytes = 512LL * 1024 * 1024;  // input file size
constexpr qint64 kSpreadsheetMaxPartBytes = 256LL * 1024 * 1024;  // one inflated zip member / OLE stream
constexpr int kSpreadsheetMaxRows = 1048576;
constexpr int kSpreadsheetMaxColumns = 16384;
constexpr qint64 kSpreadsheetMaxCells = 5LL * 1000 * 1000;          // cells with a value
constexpr qint64 kSpreadsheetMaxGridCells = 10LL * 1000 * 1000;     // rows x columns of the text
// XML elements nested in one part of an XLSX package. A cell's rich text sits about eight
// deep (worksheet, sheetData, row, c, is, r, t), extension lists a few more; deeper nesting
// makes the workbook damaged.
constexpr int kSpreadsheetMaxXmlDepth = 64;

enum class SpreadsheetKind { Unknown, Xls, Xlsx };

// True when the file begins as a workbook does: the compound-file signature (D0 CF 11 E0)
// of a legacy workbook or the "PK" of a zip package. A file named .xls that holds text
// (a CSV export) does not; it is read as text. False too when the file cannot be opened.
bool HasWorkbookSignature(const QString &path);

// What the content of a file looks like (no full parse). Unknown when it is neither a
// compound file with a workbook stream nor a zip package naming a workbook.
SpreadsheetKind DetectSpreadsheetKind(const QString &path);

// The active sheet as a grid of displayed texts: rows[r][c] for row r+1, column c+1.
// Every row has the same number of columns (the last used column); empty cells are
// empty strings.
struct SheetText {
    QString sheetName;
    QVector<QStringList> rows;
};

// Reads the active sheet of a workbook. False on any failure, with a short English reason
// in *error when given (the caller shows its own message to the user).
bool ReadActiveSheet(const QString &path, SheetText &sheet, QString *error = nullptr);
// The same for the bytes of a workbook file held in memory.
bool ReadActiveSheetFromBytes(const QByteArray &data, SheetText &sheet, QString *error = nullptr);

// Joins a grid into delimited text (see the quoting rule above); every line ends with LF.
QString SheetToDelimitedText(const SheetText &sheet, QChar delimiter);

// The active sheet as delimited text (what ReadActiveSheet + SheetToDelimitedText give,
// written straight from the cells without the grid). On failure returns false and leaves
// text empty.
bool SpreadsheetToDelimitedText(const QString &path, QChar delimiter, QString &text,
                                QString *error = nullptr);
// The same for the bytes of a workbook file held in memory.
bool SpreadsheetBytesToDelimitedText(const QByteArray &data, QChar delimiter, QString &text,
                                     QString *error = nullptr);

// Writes the active sheet as delimited text to outPath, encoded in a Windows code page
// (through rtl::EncodeText; a character the code page lacks becomes '?'; no byte-order
// mark). The output is written through QSaveFile: on failure an existing file is left as
// it was. False on any failure of reading or writing.
bool SaveActiveSheetAsText(const QString &path, const QString &outPath, QChar delimiter,
                           int codePage, QString *error = nullptr);

} // namespace rtl
