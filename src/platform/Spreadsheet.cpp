/*
 * Reads the active sheet of a workbook file or of its bytes and turns it into a grid or delimited
 * text. The format is chosen from the leading bytes: a compound file is read whole and passed to
 * the legacy reader, a zip package to the XLSX reader, both of which return a flat list of
 * positioned cell texts. usedRange() checks every position and the grid size; then cellsToSheet()
 * builds a padded grid, or cellsToText() writes the text straight from the sorted cells. The size
 * limits are applied before whole files are read.
 */
#include "platform/Spreadsheet.h"

#include <QFile>

#include <algorithm>

#include "platform/Encoding.h"
#include "platform/OleCompoundFile.h"
#include "platform/SpreadsheetCells.h"

namespace rtl {

namespace {

using sheetio::SetError;

// Reads at most eight bytes, fewer for a shorter file, and reports the size for the callers' limit
// checks.
bool readHead(const QString &path, QByteArray &head, qint64 &size, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return SetError(error, QStringLiteral("cannot open the file"));
    size = f.size();
    head = f.read(8);
    return true;
}

bool readAll(const QString &path, QByteArray &data, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return SetError(error, QStringLiteral("cannot open the file"));
    // The size is checked before readAll so an oversized file is never loaded.
    if (f.size() > kSpreadsheetMaxFileBytes)
        return SetError(error, QStringLiteral("the file is too large"));
    data = f.readAll();
    return true;
}

// Only the first two bytes are checked; the package itself is checked by sheetio::IsXlsxPackage.
bool isZipHead(const QByteArray &head) { return head.startsWith("PK"); }

} // namespace

bool HasWorkbookSignature(const QString &path)
{
    QByteArray head;
    qint64 size = 0;
    if (!readHead(path, head, size, nullptr))
        return false;
    // Only the first four signature bytes are compared, so this is a quicker test than
    // OleCompoundFile::HasSignature.
    return head.startsWith(QByteArray::fromRawData("\xD0\xCF\x11\xE0", 4)) || isZipHead(head);
}

SpreadsheetKind DetectSpreadsheetKind(const QString &path)
{
    QByteArray head;
    qint64 size = 0;
    if (!readHead(path, head, size, nullptr) || size > kSpreadsheetMaxFileBytes)
        return SpreadsheetKind::Unknown;
    if (OleCompoundFile::HasSignature(head)) {
        QByteArray data;
        OleCompoundFile ole;
        // A compound file is parsed fully, since the kind depends on the names of its root
        // streams.
        if (!readAll(path, data, nullptr) || !ole.open(data))
            return SpreadsheetKind::Unknown;
        return ole.hasRootStream(QStringLiteral("Workbook")) || ole.hasRootStream(QStringLiteral("Book"))
            ? SpreadsheetKind::Xls
            : SpreadsheetKind::Unknown;
    }
    if (isZipHead(head) && sheetio::IsXlsxPackage(path))
        return SpreadsheetKind::Xlsx;
    return SpreadsheetKind::Unknown;
}

namespace {

// The cells of the active sheet of a workbook file.
bool readCells(const QString &path, sheetio::SheetCells &cells, QString *error)
{
    QByteArray head;
    qint64 size = 0;
    if (!readHead(path, head, size, error))
        return false;
    if (size > kSpreadsheetMaxFileBytes)
        return SetError(error, QStringLiteral("the file is too large"));
    if (OleCompoundFile::HasSignature(head)) {
        QByteArray data;
        // Compound files are read into memory; zip packages are handed over by path.
        return readAll(path, data, error) && sheetio::ReadXlsActiveSheet(data, cells, error);
    }
    if (isZipHead(head))
        return sheetio::ReadXlsxActiveSheet(path, cells, error);
    return SetError(error, QStringLiteral("the file is not a spreadsheet workbook"));
}

// The same for the bytes of a workbook file.
bool readCells(const QByteArray &data, sheetio::SheetCells &cells, QString *error)
{
    if (data.size() > kSpreadsheetMaxFileBytes)
        return SetError(error, QStringLiteral("the file is too large"));
    if (OleCompoundFile::HasSignature(data))
        return sheetio::ReadXlsActiveSheet(data, cells, error);
    if (isZipHead(data))
        return sheetio::ReadXlsxActiveSheet(data, cells, error);
    return SetError(error, QStringLiteral("the file is not a spreadsheet workbook"));
}

// The used range: the last used row and column (1-based counts), within the limits.
bool usedRange(const sheetio::SheetCells &cells, int &rows, int &cols, QString *error)
{
    // rows and cols are one past the highest used index: a cell at row 2, column 4 (0-based) gives
    // 3 by 5, a grid of 15 cells.
    rows = 0;
    cols = 0;
    for (const sheetio::CellText &c : cells.cells) {
        if (c.row < 0 || c.col < 0 || c.row >= kSpreadsheetMaxRows || c.col >= kSpreadsheetMaxColumns)
            return SetError(error, QStringLiteral("cell outside the sheet"));
        rows = std::max(rows, c.row + 1);
        cols = std::max(cols, c.col + 1);
    }
    if (qint64(rows) * cols > kSpreadsheetMaxGridCells)
        return SetError(error, QStringLiteral("the used range of the sheet is too large"));
    return true;
}

// The grid of the cells a reader found.
bool cellsToSheet(sheetio::SheetCells &cells, SheetText &sheet, QString *error)
{
    int rows = 0, cols = 0;
    if (!usedRange(cells, rows, cols, error))
        return false;
    sheet.sheetName = cells.sheetName;
    sheet.rows.resize(rows);
    for (QStringList &r : sheet.rows) {
        r.reserve(cols);
        for (int c = 0; c < cols; ++c)
            r.append(QString());
    }
    // Assignment follows list order, so a later cell at the same place overwrites an earlier one;
    // the texts are moved out of cells.
    for (sheetio::CellText &c : cells.cells)
        sheet.rows[c.row][c.col] = std::move(c.text);
    return true;
}

// One cell of the delimited text, quoted when it holds the delimiter, a quote or a line break.
void appendCell(QString &out, const QString &cell, QChar delimiter)
{
    bool quote = false;
    for (QChar ch : cell) {
        if (ch == delimiter || ch == u'"' || ch == u'\r' || ch == u'\n') {
            quote = true;
            break;
        }
    }
    if (quote) {
        out += u'"';
        QString inner = cell;
        // Inner quotes are doubled: a"b becomes "a""b".
        inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        out += inner;
        out += u'"';
    } else {
        out += cell;
    }
}

// The delimited text of the cells a reader found, written straight from the cells: a sparse
// sheet costs the size of its text, not a grid of empty strings (about 25 bytes a cell).
bool cellsToText(sheetio::SheetCells &cells, QChar delimiter, QString &text, QString *error)
{
    int rows = 0, cols = 0;
    if (!usedRange(cells, rows, cols, error))
        return false;
    QVector<sheetio::CellText> &all = cells.cells;
    const auto before = [](const sheetio::CellText &a, const sheetio::CellText &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    };
    // Workbooks list their cells in order; sorting is for the others.
    if (!std::is_sorted(all.cbegin(), all.cend(), before))
        std::stable_sort(all.begin(), all.end(), before);
    // The estimate counts one delimiter or line break per grid slot plus the texts; quoting can
    // still grow the string.
    qsizetype size = qsizetype(rows) * (cols + 1);
    for (const sheetio::CellText &c : all)
        size += c.text.size();
    QString out;
    out.reserve(size);
    // The index runs across all rows: after sorting, each row's cells are contiguous and come in
    // row order.
    qsizetype i = 0;
    for (int row = 0; row < rows; ++row) {
        int written = 0;  // cells of this row written so far
        // A delimiter goes before every cell but the first; with cols 3 and one cell in column 1
        // the row becomes ",x," and an empty row becomes ",,".
        const auto nextCell = [&] {
            if (written++ > 0)
                out += delimiter;
        };
        for (; i < all.size() && all[i].row == row; ++i) {
            if (i + 1 < all.size() && all[i + 1].row == row && all[i + 1].col == all[i].col)
                continue;  // a later cell at the same place wins
            while (written < all[i].col)
                nextCell();
            nextCell();
            appendCell(out, all[i].text, delimiter);
        }
        while (written < cols)
            nextCell();
        out += u'\n';
    }
    text = std::move(out);
    return true;
}

} // namespace

bool ReadActiveSheet(const QString &path, SheetText &sheet, QString *error)
{
    // The sheet is reset first, so on any failure it is left empty.
    sheet = SheetText();
    sheetio::SheetCells cells;
    return readCells(path, cells, error) && cellsToSheet(cells, sheet, error);
}

bool ReadActiveSheetFromBytes(const QByteArray &data, SheetText &sheet, QString *error)
{
    sheet = SheetText();
    sheetio::SheetCells cells;
    return readCells(data, cells, error) && cellsToSheet(cells, sheet, error);
}

QString SheetToDelimitedText(const SheetText &sheet, QChar delimiter)
{
    QString out;
    // Rows are written as they are, without padding to a common width or sorting.
    for (const QStringList &row : sheet.rows) {
        for (int i = 0; i < row.size(); ++i) {
            if (i > 0)
                out += delimiter;
            appendCell(out, row.at(i), delimiter);
        }
        out += u'\n';
    }
    return out;
}

bool SpreadsheetToDelimitedText(const QString &path, QChar delimiter, QString &text, QString *error)
{
    text.clear();
    sheetio::SheetCells cells;
    return readCells(path, cells, error) && cellsToText(cells, delimiter, text, error);
}

bool SpreadsheetBytesToDelimitedText(const QByteArray &data, QChar delimiter, QString &text, QString *error)
{
    text.clear();
    sheetio::SheetCells cells;
    return readCells(data, cells, error) && cellsToText(cells, delimiter, text, error);
}

bool SaveActiveSheetAsText(const QString &path, const QString &outPath, QChar delimiter, int codePage,
                           QString *error)
{
    QString text;
    if (!SpreadsheetToDelimitedText(path, delimiter, text, error))
        return false;
    // The code page is checked only after the sheet is read; on failure nothing is written.
    if (!IsCodePageAvailable(codePage))
        return SetError(error, QStringLiteral("unsupported code page"));
    const QByteArray bytes = EncodeText(text, codePage);
    if (!WriteFileAtomically(outPath, bytes))
        return SetError(error, QStringLiteral("cannot write the output file"));
    return true;
}

} // namespace rtl
