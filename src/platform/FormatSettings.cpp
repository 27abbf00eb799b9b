/*
 * Keeps one process-wide TFormatSettings record and builds such records from a QLocale. Building a
 * record translates Qt's date and time formats into the program's pattern letters and picks a
 * Windows ANSI code page from the locale's language. The record exists as the en_US record from
 * its first use; InitFormatSettingsFromSystem overwrites it from the system locale, and
 * FormatSettings hands out a reference that every reader shares. The scoped classes copy the whole
 * record, or one separator, in their constructor and write it back in their destructor, so
 * overlapping scopes restore correctly only when they end in the reverse order they began.
 */
#include "platform/FormatSettings.h"

namespace rtl {

namespace {

// English short month names, January first, as EnglishUS puts them in its 12-item list.
QStringList EnglishShortMonths()
{
    return {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
            QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
            QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
}

QStringList EnglishLongMonths()
{
    return {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
            QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
            QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
            QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
}

// Sunday first, matching the seven-item day lists of TFormatSettings.
QStringList EnglishShortDays()
{
    return {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
            QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")};
}

QStringList EnglishLongDays()
{
    return {QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
            QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
            QStringLiteral("Saturday")};
}

// A function-local static: it is built from EnglishUS on the first call, so the record is already
// complete before InitFormatSettingsFromSystem runs.
TFormatSettings &GlobalSettings()
{
    static TFormatSettings settings = TFormatSettings::EnglishUS();
    return settings;
}

// Only ASCII letters start tokens in PatternFromQtFormat; any other character, accented letters
// included, is copied through as a non-letter.
bool IsPatternLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Appends literal text to a pattern, quoted so that no character of it is read as a token.
void AppendLiteral(QString &out, const QString &text)
{
    if (text.isEmpty())
        return;
    // Double quotes are preferred; single quotes are used when the text holds a double quote, so
    // the text a"b becomes 'a"b'.
    const QChar quote = text.contains(u'"') ? u'\'' : u'"';
    if (quote == u'\'' && text.contains(u'\'')) {
        // Both quote characters: quote each character on its own.
        for (QChar c : text) {
            // Each character goes inside the quote it does not contain: the text "' gives '"'
            // followed by "'".
            const QChar q = (c == u'"') ? u'\'' : u'"';
            out += q;
            out += c;
            out += q;
        }
        return;
    }
    out += quote;
    out += text;
    out += quote;
}

// First character of a pattern that is neither a letter nor a quote character.
QChar FirstSeparator(const QString &pattern, QChar fallback)
{
    // For "dd.mm.yyyy" this gives '.'; for "dddd, mmmm d, yyyy" it gives ','. A pattern of letters
    // and blanks only gives the fallback.
    for (QChar c : pattern) {
        // Direction marks (U+200F in Arabic formats) are not separators.
        if (c.isLetter() || c == u'"' || c == u'\'' || c.isSpace() || c.category() == QChar::Other_Format)
            continue;
        return c;
    }
    return fallback;
}

} // namespace

// Walks the Qt format once, turning each run of one repeated letter into a token and quoting
// literals. For example, "dd.MM.yyyy" becomes "dd.mm.yyyy", and "h:mm AP" becomes "h:nn ampm".
// "HH:mm:ss t" becomes "hh:nn:ss " and then "hh:nn:ss" once the blank is trimmed.
QString PatternFromQtFormat(const QString &qtFormat)
{
    QString out;
    const int n = int(qtFormat.size());
    int i = 0;
    while (i < n) {
        const QChar c = qtFormat.at(i);
        if (c == u'\'') {
            // Quoted literal; '' is a literal quote, inside or outside quotes.
            if (i + 1 < n && qtFormat.at(i + 1) == u'\'') {
                AppendLiteral(out, QStringLiteral("'"));
                i += 2;
                continue;
            }
            // A quote that is never closed makes the rest of the format literal: the inner loop
            // simply runs to the end.
            QString literal;
            ++i;
            while (i < n) {
                if (qtFormat.at(i) == u'\'') {
                    if (i + 1 < n && qtFormat.at(i + 1) == u'\'') {
                        literal += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += qtFormat.at(i);
                ++i;
            }
            AppendLiteral(out, literal);
            continue;
        }
        // Separators and blanks pass through unchanged, except a double quote, which would open a
        // literal in the program's pattern; it is written quoted, as '"'.
        if (!IsPatternLetter(c)) {
            if (c == u'"')
                AppendLiteral(out, QString(c));
            else
                out += c;
            ++i;
            continue;
        }
        // The length of the run of one letter: "MMMM" gives 4, and "MMMMM" gives 5, which the
        // month case clamps to "mmmm".
        int count = 1;
        while (i + count < n && qtFormat.at(i + count) == c)
            ++count;
        i += count;
        switch (c.unicode()) {
        case u'd':
            out += QString(qMin(count, 4), u'd');
            break;
        case u'M':
            // The program's m means month, so Qt's M maps to m, while Qt's minute m maps to n
            // below.
            out += QString(qMin(count, 4), u'm');
            break;
        case u'y':
            // Any count but 2 gives "yyyy", so "y" and "yyy" both become four-digit years.
            out += (count == 2) ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case u'h':
        case u'H':
            // The 12- and 24-hour letters both map to h or hh; only an ampm token makes the time
            // 12-hour.
            out += (count == 1) ? QStringLiteral("h") : QStringLiteral("hh");
            break;
        case u'm':
            out += (count == 1) ? QStringLiteral("n") : QStringLiteral("nn");
            break;
        case u's':
            out += (count == 1) ? QStringLiteral("s") : QStringLiteral("ss");
            break;
        case u'z':
            // "z" and "zz" become z; three or more become zzz.
            out += (count < 3) ? QStringLiteral("z") : QStringLiteral("zzz");
            break;
        case u'A':
        case u'a':
            // "AP", "ap", "A", "a": the AM/PM designator.
            if (i < n && (qtFormat.at(i) == u'P' || qtFormat.at(i) == u'p'))
                ++i;
            out += QStringLiteral("ampm");
            break;
        case u't':
            break;  // time zone: not part of the program's patterns
        default:
            // Any other letter is quoted, so the program does not read it as one of its own
            // tokens.
            AppendLiteral(out, QString(count, c));
            break;
        }
    }
    // A dropped time zone leaves a blank at one end.
    while (!out.isEmpty() && out.back() == u' ')
        out.chop(1);
    // Blanks are trimmed at both ends; blanks inside the pattern stay.
    while (!out.isEmpty() && out.front() == u' ')
        out.remove(0, 1);
    return out;
}

// Decided by language alone, apart from the script and territory checks below; every language not
// listed, English included, gets 1252.
int AnsiCodePageForLocale(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
        return 1250;
    case QLocale::Bosnian:
    case QLocale::Serbian:
        // Serbian or Bosnian in Cyrillic script gives 1251; any other script, or none given, gives
        // 1250.
        return locale.script() == QLocale::CyrillicScript ? 1251 : 1250;
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
        return 1251;
    case QLocale::Greek:
        return 1253;
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return 1254;
    case QLocale::Hebrew:
        return 1255;
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return 1256;
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return 1257;
    case QLocale::Vietnamese:
        return 1258;
    case QLocale::Thai:
        return 874;
    case QLocale::Japanese:
        return 932;
    case QLocale::Korean:
        return 949;
    case QLocale::Chinese: {
        const QLocale::Script script = locale.script();
        if (script == QLocale::TraditionalHanScript)
            return 950;
        if (script == QLocale::SimplifiedHanScript)
            return 936;
        // Without an explicit Han script the territory decides: Taiwan, Hong Kong and Macao give
        // 950, and everywhere else gives 936.
        const QLocale::Territory territory = locale.territory();
        if (territory == QLocale::Taiwan || territory == QLocale::HongKong || territory == QLocale::Macao)
            return 950;
        return 936;
    }
    default:
        return 1252;
    }
}

// Matches the struct's member defaults and also fills the month and day lists, which the struct
// leaves empty.
TFormatSettings TFormatSettings::EnglishUS()
{
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    s.DateSeparator = u'/';
    s.TimeSeparator = u':';
    s.ListSeparator = u',';
    s.ShortDateFormat = QStringLiteral("M/d/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    s.ShortTimeFormat = QStringLiteral("h:nn AMPM");
    s.LongTimeFormat = QStringLiteral("h:nn:ss AMPM");
    s.ShortMonthNames = EnglishShortMonths();
    s.LongMonthNames = EnglishLongMonths();
    s.ShortDayNames = EnglishShortDays();
    s.LongDayNames = EnglishLongDays();
    s.AnsiCodePage = 1252;
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    return s;
}

TFormatSettings TFormatSettings::FromLocale(const QLocale &locale)
{
    // Starting from EnglishUS means every field the locale cannot supply keeps its en_US value.
    TFormatSettings s = EnglishUS();

    const QString decimal = locale.decimalPoint();
    // Only the first character of Qt's separator string is kept; an empty string falls back to the
    // en_US character.
    s.DecimalSeparator = decimal.isEmpty() ? QChar(u'.') : decimal.at(0);
    const QString group = locale.groupSeparator();
    s.ThousandSeparator = group.isEmpty() ? QChar(u',') : group.at(0);
    // A comma decimal separator gets ';' as the list separator, so "1,5;2,5" still parses as two
    // numbers.
    s.ListSeparator = (s.DecimalSeparator == u',') ? QChar(u';') : QChar(u',');

    // An empty translation, such as a format of only a time zone, keeps the en_US pattern.
    const QString shortDate = PatternFromQtFormat(locale.dateFormat(QLocale::ShortFormat));
    if (!shortDate.isEmpty())
        s.ShortDateFormat = shortDate;
    const QString longDate = PatternFromQtFormat(locale.dateFormat(QLocale::LongFormat));
    if (!longDate.isEmpty())
        s.LongDateFormat = longDate;
    const QString shortTime = PatternFromQtFormat(locale.timeFormat(QLocale::ShortFormat));
    if (!shortTime.isEmpty())
        s.ShortTimeFormat = shortTime;
    const QString longTime = PatternFromQtFormat(locale.timeFormat(QLocale::LongFormat));
    if (!longTime.isEmpty())
        s.LongTimeFormat = longTime;

    // Derived from the translated patterns rather than read from the locale: "dd.mm.yyyy" gives
    // '.'.
    s.DateSeparator = FirstSeparator(s.ShortDateFormat, u'/');
    s.TimeSeparator = FirstSeparator(s.LongTimeFormat, u':');

    s.ShortMonthNames.clear();
    s.LongMonthNames.clear();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames << locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames << locale.monthName(m, QLocale::LongFormat);
    }
    s.ShortDayNames.clear();
    s.LongDayNames.clear();
    // Qt counts Monday as 1 and Sunday as 7; the program's lists start with Sunday.
    for (int i = 0; i < 7; ++i) {
        // i = 0 asks Qt for day 7 (Sunday); i = 1..6 are Monday..Saturday in both numberings.
        const int qtDay = (i == 0) ? 7 : i;
        s.ShortDayNames << locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames << locale.dayName(qtDay, QLocale::LongFormat);
    }

    const QString currency = locale.currencySymbol(QLocale::CurrencyIsoCode);
    // A code that is not three characters long, such as an empty one, keeps "USD".
    if (currency.size() == 3)
        s.CurrencyCode = currency;

    const QString am = locale.amText();
    const QString pm = locale.pmText();
    // An empty AM or PM text from the locale keeps the en_US "AM" or "PM".
    if (!am.isEmpty())
        s.TimeAMString = am;
    if (!pm.isEmpty())
        s.TimePMString = pm;

    // Two locales with the same language but different territories get the same code page, apart
    // from Chinese.
    s.AnsiCodePage = AnsiCodePageForLocale(locale);
    return s;
}

// Returns the shared record itself; a write through it changes the settings for every reader.
TFormatSettings &FormatSettings()
{
    return GlobalSettings();
}

// Until this runs, readers see the en_US record built by GlobalSettings.
void InitFormatSettingsFromSystem()
{
    GlobalSettings() = TFormatSettings::FromLocale(QLocale::system());
}

// saved_ is a full copy, lists included; the destructor writes it all back, which undoes any other
// changes made to the record in the scope.
ScopedFormatSettings::ScopedFormatSettings(const TFormatSettings &settings) : saved_(GlobalSettings())
{
    GlobalSettings() = settings;
}

ScopedFormatSettings::~ScopedFormatSettings()
{
    GlobalSettings() = saved_;
}

// Only the one field is saved, so other changes made to the record during the scope survive the
// destructor.
ScopedDecimalSeparator::ScopedDecimalSeparator(QChar separator) : saved_(GlobalSettings().DecimalSeparator)
{
    GlobalSettings().DecimalSeparator = separator;
}

ScopedDecimalSeparator::~ScopedDecimalSeparator()
{
    GlobalSettings().DecimalSeparator = saved_;
}

ScopedDateSeparator::ScopedDateSeparator(QChar separator) : saved_(GlobalSettings().DateSeparator)
{
    GlobalSettings().DateSeparator = separator;
}

ScopedDateSeparator::~ScopedDateSeparator()
{
    GlobalSettings().DateSeparator = saved_;
}

} // namespace rtl
