#pragma once
// Internal interface between the workbook readers and the text output: each reader
// yields the displayed text of the cells present in the active sheet.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <unordered_map>

#include "platform/NumberFormat.h"
#include "platform/SpreadsheetNumbers.h"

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
bool ReadXlsxActiveSheet(const QByteArray &data, SheetCells &out, QString *error);

// The text of a legacy error code (0x2A -> "#N/A"); "#N/A" for an unknown code.
QString ErrorCodeText(int code);

// The number format of each cell style (XF index), parsed once per workbook. Built-in
// formats 14 and 22 always follow the process-wide settings, even when a workbook lists
// its own code for them.
class CellFormats {
public:
    CellFormats(const QVector<int> &xfFormat, const QHash<int, QString> &customFormats)
        : xfFormat_(xfFormat), custom_(customFormats)
    {
    }

    const NumberFormat &ForXf(int xf)
    {
        int id = 0;
        if (xf >= 0 && xf < xfFormat_.size())
            id = xfFormat_[xf];
        auto it = byId_.find(id);
        if (it != byId_.end())
            return it.value();
        NumberFormat f;
        if (id == 14 || id == 22 || !custom_.contains(id))
            f = NumberFormat::Builtin(id);
        else
            f = byCode(custom_.value(id));
        return byId_.insert(id, f).value();
    }

    // The displayed text of a number in a cell of style xf (what ForXf(xf).formatNumber gives).
    QString NumberText(int xf, double value, bool date1904)
    {
        if (xf != lastXf_ || !lastTexts_ || lastTexts_->date1904() != date1904) {
            auto it = texts_.find(xf);
            if (it != texts_.end() && it->second.date1904() != date1904) {
                texts_.erase(it);
                it = texts_.end();
            }
            if (it == texts_.end())
                it = texts_.emplace(xf, NumberTexts(ForXf(xf), date1904)).first;
            lastXf_ = xf;
            lastTexts_ = &it->second;
        }
        return lastTexts_->text(value);
    }

private:
    const NumberFormat &byCode(const QString &code)
    {
        auto it = byCode_.find(code);
        if (it == byCode_.end())
            it = byCode_.insert(code, NumberFormat(code));
        return it.value();
    }

    const QVector<int> &xfFormat_;
    const QHash<int, QString> &custom_;
    QHash<QString, NumberFormat> byCode_;
    QHash<int, NumberFormat> byId_;
    std::unordered_map<int, NumberTexts> texts_;  // by style; a workbook has one date system
    int lastXf_ = 0;
    NumberTexts *lastTexts_ = nullptr;
};

inline bool SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace rtl::sheetio
