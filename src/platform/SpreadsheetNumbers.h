#pragma once
// The displayed text of the numbers of one cell style, the way NumberFormat::formatNumber
// writes them, but faster where it can be: a statement's sheet repeats a few styles over
// many thousands of cells.
//
//   - "General", "0", "0.00", "#,##0" and "#,##0.00" (each also with a section for negatives
//     that repeats it after a minus or in parentheses) are written directly from the value
//     when the value is the nearest double to a short decimal (at most 15 significant
//     digits, no more decimals than the format shows; for General at most 11 significant
//     digits and at least 1). Such a value reads back as that decimal, so the plain
//     formatter's rounding has nothing to round and both give the same digits.
//   - Date and time formats keep the text of each value they have written (a statement
//     holds a few hundred distinct days), up to a bound.
//   - Everything else goes to the plain formatter.
//
// The separators are those of rtl::FormatSettings() when the object is made.

#include <QHash>
#include <QString>

#include "platform/NumberFormat.h"

namespace rtl::sheetio {

class NumberTexts {
public:
    NumberTexts(const NumberFormat &format, bool date1904);

    QString text(double value);
    bool date1904() const { return date1904_; }

private:
    enum class Kind { Plain, General, Fixed, Date };
    bool fast(double value, QString &out) const;

    NumberFormat format_;
    bool date1904_;
    Kind kind_ = Kind::Plain;
    int decimals_ = 0;
    bool grouping_ = false;
    bool parentheses_ = false;  // negatives in parentheses instead of after a minus
    QChar decimalSeparator_;
    QChar thousandSeparator_;
    QHash<quint64, QString> dates_;
};

// The value of a number cell's text, exactly as QString::trimmed().toDouble reads it (C
// locale), with a direct road for plain decimals.
double CellNumber(const QString &value, bool &ok);

} // namespace rtl::sheetio
