#pragma once
// Internal interface between the workbook readers and the text output: each reader
// yields the displayed text of the cells present in the active sheet.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include "platform/NumberFormat.h"

namespace rtl::sheetio {

struct CellText {
    int row = 0;  // 0-based
    int col = 0;  // 0-based
    QString text;
};

struct SheetCells {
    QString sheetName;
    QVector<CellText> cells;  // in file order; a later cell at the same place wins
};

// Legacy workbook (compound file bytes already in memory).
bool ReadXlsActiveSheet(const QByteArray &fileData, SheetCells &out, QString *error);

// Zip package: true when [Content_Types].xml and _rels/.rels name a spreadsheet workbook.
bool IsXlsxPackage(const QString &path);
bool ReadXlsxActiveSheet(const QString &path, SheetCells &out, QString *error);

// The text of a legacy error code (0x2A -> "#N/A"); "#N/A" for an unknown code.
QString ErrorCodeText(int code);

// Number formats by their code, parsed once per workbook.
class NumberFormatCache {
public:
    const NumberFormat &get(const QString &code)
    {
        auto it = cache_.find(code);
        if (it == cache_.end())
            it = cache_.insert(code, NumberFormat(code));
        return it.value();
    }

private:
    QHash<QString, NumberFormat> cache_;
};

inline bool SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace rtl::sheetio
