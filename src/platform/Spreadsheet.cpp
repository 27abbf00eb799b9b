#include "platform/Spreadsheet.h"

#include <QFile>

#include "platform/Encoding.h"
#include "platform/OleCompoundFile.h"
#include "platform/SpreadsheetCells.h"

namespace rtl {

namespace {

using sheetio::SetError;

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
    if (f.size() > kSpreadsheetMaxFileBytes)
        return SetError(error, QStringLiteral("the file is too large"));
    data = f.readAll();
    return true;
}

bool isZipHead(const QByteArray &head) { return head.startsWith("PK"); }

} // namespace

bool HasWorkbookSignature(const QString &path)
{
    QByteArray head;
    qint64 size = 0;
    if (!readHead(path, head, size, nullptr))
        return false;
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

bool ReadActiveSheet(const QString &path, SheetText &sheet, QString *error)
{
    sheet = SheetText();
    QByteArray head;
    qint64 size = 0;
    if (!readHead(path, head, size, error))
        return false;
    if (size > kSpreadsheetMaxFileBytes)
        return SetError(error, QStringLiteral("the file is too large"));
    sheetio::SheetCells cells;
    if (OleCompoundFile::HasSignature(head)) {
        QByteArray data;
        if (!readAll(path, data, error) || !sheetio::ReadXlsActiveSheet(data, cells, error))
            return false;
    } else if (isZipHead(head)) {
        if (!sheetio::ReadXlsxActiveSheet(path, cells, error))
            return false;
    } else {
        return SetError(error, QStringLiteral("the file is not a spreadsheet workbook"));
    }

    int rows = 0, cols = 0;
    for (const sheetio::CellText &c : cells.cells) {
        if (c.row < 0 || c.col < 0 || c.row >= kSpreadsheetMaxRows || c.col >= kSpreadsheetMaxColumns)
            return SetError(error, QStringLiteral("cell outside the sheet"));
        rows = std::max(rows, c.row + 1);
        cols = std::max(cols, c.col + 1);
    }
    if (qint64(rows) * cols > kSpreadsheetMaxGridCells)
        return SetError(error, QStringLiteral("the used range of the sheet is too large"));
    sheet.sheetName = cells.sheetName;
    sheet.rows.resize(rows);
    for (QStringList &r : sheet.rows) {
        r.reserve(cols);
        for (int c = 0; c < cols; ++c)
            r.append(QString());
    }
    for (sheetio::CellText &c : cells.cells)
        sheet.rows[c.row][c.col] = std::move(c.text);
    return true;
}

QString SheetToDelimitedText(const SheetText &sheet, QChar delimiter)
{
    QString out;
    for (const QStringList &row : sheet.rows) {
        for (int i = 0; i < row.size(); ++i) {
            if (i > 0)
                out += delimiter;
            const QString &cell = row.at(i);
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
                inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                out += inner;
                out += u'"';
            } else {
                out += cell;
            }
        }
        out += u'\n';
    }
    return out;
}

bool SpreadsheetToDelimitedText(const QString &path, QChar delimiter, QString &text, QString *error)
{
    text.clear();
    SheetText sheet;
    if (!ReadActiveSheet(path, sheet, error))
        return false;
    text = SheetToDelimitedText(sheet, delimiter);
    return true;
}

bool SaveActiveSheetAsText(const QString &path, const QString &outPath, QChar delimiter, int codePage,
                           QString *error)
{
    QString text;
    if (!SpreadsheetToDelimitedText(path, delimiter, text, error))
        return false;
    if (!IsCodePageAvailable(codePage))
        return SetError(error, QStringLiteral("unsupported code page"));
    const QByteArray bytes = EncodeText(text, codePage);
    if (!WriteFileAtomically(outPath, bytes))
        return SetError(error, QStringLiteral("cannot write the output file"));
    return true;
}

} // namespace rtl
