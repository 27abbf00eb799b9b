#pragma once
// Strict conversions between text and numbers, independent of the C library's locale.

#include <QChar>
#include <QString>

#include "platform/FormatSettings.h"

namespace rtl {

// Optional leading blanks (<= U+0020) and sign, decimal digits, nothing after, 32-bit range.
// Overflow, hex forms, empty text and trailing characters fail. `value` is untouched on failure.
bool TryStrToInt(const QString &s, int &value);
int StrToIntDef(const QString &s, int def);
bool TryStrToInt64(const QString &s, qint64 &value);

// Optional sign, digits, at most one decimal separator (".5" and "5." are fine), no blanks,
// no exponent unless allowExponent, never nan/inf/hex. `value` is untouched on failure.
bool TryStrToFloat(const QString &s, double &value, QChar decimalSeparator, bool allowExponent = false);
// With the process-wide decimal separator.
bool TryStrToFloat(const QString &s, double &value);
double StrToFloatDef(const QString &s, double def);

// Half to even (banker's rounding) to the nearest integer.
double RoundHalfEven(double value);
// Rounds half away from zero to `decimals` decimals (the rounding of pattern formatting).
double RoundHalfAwayFromZero(double value, int decimals);

// Pattern formatting: sections "positive;negative;zero", '0' digit always written, '#' digit
// when significant, '.' decimal point, ',' anywhere in the integer part turns on thousands
// grouping, literals in quotes. The negative section formats the absolute value and writes
// its own literal '-'; without a negative section a '-' is put before the first digit.
// A value that rounds to zero is formatted as zero (no negative zero).
QString FormatFloat(const QString &pattern, double value, QChar decimalSeparator, QChar thousandSeparator);
QString FormatFloat(const QString &pattern, double value);  // process-wide separators

// Shortest general form with up to 15 significant digits, decimal separator as given;
// exponent form only when the number needs more than 15 integer digits or is below 0.0001,
// written as the run-time library does: "1.5E20", "1E-5" (no '+', no leading zeros).
QString FloatToStr(double value, QChar decimalSeparator);
QString FloatToStr(double value);

// Decimal text of an integer.
QString IntToStr(qint64 value);

} // namespace rtl
