#pragma once
// The process-wide number and date format settings (the "locale" of the program).
// Filled once at start-up from QLocale::system(); tests replace it with a fixed record.

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace rtl {

struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';
    // Date patterns in the program's own letters (d, dd, m, mm, mmm, mmmm, yy, yyyy, h, hh, nn, ss, ...).
    QString ShortDateFormat = QStringLiteral("M/d/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString ShortTimeFormat = QStringLiteral("h:nn AMPM");
    QString LongTimeFormat = QStringLiteral("h:nn:ss AMPM");
    QStringList ShortMonthNames;  // 12 items, January first
    QStringList LongMonthNames;   // 12 items
    QStringList ShortDayNames;    // 7 items, Sunday first
    QStringList LongDayNames;     // 7 items, Sunday first
    int AnsiCodePage = 1252;
    // The ISO 4217 code of the locale's currency ("EUR" for de_DE); "USD" for a locale
    // without a currency of its own (the C locale).
    QString CurrencyCode = QStringLiteral("USD");
    // Texts written by the "ampm" pattern token.
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");

    // The record for a Qt locale: separators, short date format translated into the
    // program's pattern letters, month and day names, list separator and ANSI code page.
    static TFormatSettings FromLocale(const QLocale &locale);
    // en_US, the record every test starts from.
    static TFormatSettings EnglishUS();
};

// The process-wide record. Mutable: tests and the few places that switch a separator
// for one record write to it (prefer ScopedFormatSettings / explicit parameters).
TFormatSettings &FormatSettings();

// Fills the process-wide record from QLocale::system().
void InitFormatSettingsFromSystem();

// Windows ANSI code page of a locale's language (1252 when it has none of its own).
int AnsiCodePageForLocale(const QLocale &locale);

// Translates a Qt date/time format (d, dd, M, MM, yy, yyyy, h, H, m, s, AP, 'literal')
// into the program's pattern letters (d, dd, m, mm, yy, yyyy, h, nn, ss, ampm, "literal").
QString PatternFromQtFormat(const QString &qtFormat);

// Replaces the process-wide record for its lifetime and restores the old one after.
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const TFormatSettings &settings);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings &) = delete;
    ScopedFormatSettings &operator=(const ScopedFormatSettings &) = delete;

private:
    TFormatSettings saved_;
};

// Switches the decimal separator (or the date separator) for one scope, restored on every path.
class ScopedDecimalSeparator {
public:
    explicit ScopedDecimalSeparator(QChar separator);
    ~ScopedDecimalSeparator();
    ScopedDecimalSeparator(const ScopedDecimalSeparator &) = delete;
    ScopedDecimalSeparator &operator=(const ScopedDecimalSeparator &) = delete;

private:
    QChar saved_;
};

class ScopedDateSeparator {
public:
    explicit ScopedDateSeparator(QChar separator);
    ~ScopedDateSeparator();
    ScopedDateSeparator(const ScopedDateSeparator &) = delete;
    ScopedDateSeparator &operator=(const ScopedDateSeparator &) = delete;

private:
    QChar saved_;
};

} // namespace rtl
