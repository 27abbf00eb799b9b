#pragma once
// Spreadsheet number formats: renders a cell's value the way the sheet displays it.
// One renderer serves both the legacy (BIFF) and the XML (XLSX) workbook readers.
//
// Supported: up to four sections (positive; negative; zero; text) and conditions
// ([<0], [>=100], ...); colours ignored; quoted literals, backslash escapes, "_x" (a blank),
// "*x" (fill, dropped); digit placeholders 0 # ?; decimal point; thousands separator and
// scaling commas; percent; scientific (E+ E- e+ e-, engineering when several integer
// placeholders); fractions (# ?/?, ?/8); currency and locale tags ([$EUR-407] writes "EUR");
// "@" text; date and time codes y m d h s (m after h or before s is minutes), AM/PM and
// A/P, [h] [m] [s] elapsed time, fractional seconds (ss.00); the 1900 date system with its
// fictitious 29 February 1900 and the 1904 system; "General" with up to 11 significant digits.
//
// Numbers are written with the process-wide decimal and thousands separators
// (rtl::FormatSettings()); month and day names come from the same record (English when it
// has none). Built-in format 14 (the short date) is written in the settings' short date
// format. Numbers are rounded half away from zero on their 15-significant-digit decimal
// value. A date format given a value outside 0..9999-12-31 shows the General form;
// nothing is ever shown as "####". Leading and trailing blanks that come only from padding
// ("_x", "?", fill) are trimmed.

#include <QString>
#include <QVector>
#include <memory>

namespace rtl {

class NumberFormat {
public:
    NumberFormat();                               // General
    explicit NumberFormat(const QString &code);   // a format code in the file's (English) syntax
    ~NumberFormat();
    NumberFormat(const NumberFormat &);
    NumberFormat &operator=(const NumberFormat &);

    // The built-in formats 0..49 (ids without a fixed meaning are General).
    static NumberFormat Builtin(int id);
    // The code of a built-in format; empty when the id has no fixed code (14 is the short date).
    static QString BuiltinCode(int id);
    // Built-in format 14: the short date of the process-wide format settings.
    static NumberFormat ShortDate();

    bool isGeneral() const;
    // True when the first section is a date or time format.
    bool isDateTime() const;
    const QString &code() const;

    // The displayed text of a number. date1904: the workbook counts dates from 1904-01-01.
    QString formatNumber(double value, bool date1904 = false) const;
    // The displayed text of a text cell (through the text section when the format has one).
    QString formatText(const QString &text) const;

    struct Impl;

private:
    std::shared_ptr<const Impl> d_;
};

// "General": integers up to 11 digits in full, other numbers rounded to 11 significant
// digits, and scientific form (1.23457E+11) from 1E+11 on and below 1E-9.
QString FormatGeneralNumber(double value);

// Days since 1899-12-30 (the program's TDateTime) for a spreadsheet serial, or false when
// the serial has no calendar date (negative, too large, or 29 February 1900).
bool SpreadsheetSerialToDateTime(double serial, bool date1904, double &dateTime);

} // namespace rtl
