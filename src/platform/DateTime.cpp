/*
 * Converts between calendar dates and times and a day count whose whole part counts days from
 * 1899-12-30 and whose fraction is the time of day, and formats such values by pattern. Encoding
 * goes through DaysFromCivil plus the origin offset, and decoding goes back through CivilFromDays.
 * Values that are not finite, or whose magnitude reaches 1e8 days, decode to zeros. Format decodes
 * the value once, walks the pattern token by token, and recurses into the date and time formats of
 * the settings. QDate conversion goes through Julian day numbers.
 */
#include "platform/DateTime.h"

#include <cmath>

namespace rtl {

namespace {

constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kJulianDayOfOrigin = 2415019;  // 1899-12-30
// InRange rejects magnitudes at or past this, which keeps the qint64 day counts and the decoded
// years within int.
constexpr double kMaxDayMagnitude = 1.0e8;

// Days from 1970-01-01 of a proleptic Gregorian date (any year).
qint64 DaysFromCivil(qint64 y, int m, int d)
{
    // Years are counted from March, so the leap day falls at the end. For example,
    // DaysFromCivil(1970,1,1) gives y=1969, era=4, yoe=369, doy=306, doe=135080, and
    // 584388+135080-719468 = 0.
    y -= m <= 2;
    // Floor division, so negative years fall into the right 400-year era.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: z counts days from 1970-01-01.
void CivilFromDays(qint64 z, int &year, int &month, int &day)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Removes the leap days of the era before dividing by 365, so the last day of a leap year
    // still maps to year of era yoe.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    qint64 y = yoe + era * 400;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The month index counts from March as 0, so values 10 and 11 are January and February.
    const qint64 mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year, undoing the March-based count.
    y += (month <= 2);
    year = int(y);
}

// TryEncodeDate subtracts this, so 1970-01-01 encodes to 25569.
constexpr qint64 kDaysFrom1970ToOrigin = -25569;  // 1899-12-30 counted from 1970-01-01

bool InRange(TDateTime value)
{
    return std::isfinite(value) && std::fabs(value) < kMaxDayMagnitude;
}

// Zero-pads the magnitude and puts the sign in front, so Pad(-5,3) gives "-005".
QString Pad(int value, int width)
{
    QString digits = QString::number(std::abs(value));
    if (digits.size() < width)
        digits.prepend(QString(width - digits.size(), u'0'));
    if (value < 0)
        digits.prepend(u'-');
    return digits;
}

// Compares ASCII text case-insensitively at a position, and is false when the text would run past
// the end.
bool StartsWithAt(const QString &s, int at, const char *what)
{
    const QLatin1StringView text(what);
    if (at + text.size() > s.size())
        return false;
    return QStringView(s).mid(at, text.size()).compare(text, Qt::CaseInsensitive) == 0;
}

// An index out of range gives an empty string, so month 0 from an out-of-range value prints
// nothing.
QString NameAt(const QStringList &names, int index)
{
    return (index >= 0 && index < names.size()) ? names.at(index) : QString();
}

void Format(QString &out, const QString &pattern, TDateTime value, const TFormatSettings &settings, int depth)
{
    // Caps the recursion at two nested levels, so settings formats that refer to each other (say a
    // short date format containing "c") stop instead of recursing forever.
    if (depth > 2)
        return;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);

    const int n = int(pattern.size());
    QChar lastToken;
    int i = 0;
    while (i < n) {
        const QChar starter = pattern.at(i);
        QChar token = starter;
        // Letters are folded to upper case only for matching; starter keeps the original, which is
        // used for the run length and for literal output.
        if (token >= u'a' && token <= u'z')
            token = QChar(token.unicode() - 32);
        if (token >= u'A' && token <= u'Z') {
            // An M right after an hour token means minutes. lastToken changes only on letters, so
            // "hh:mm" still reads mm as minutes.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        // The run of the same character (same case) starting here.
        auto runLength = [&]() {
            int count = 1;
            while (i + count < n && pattern.at(i + count) == starter)
                ++count;
            return count;
        };
        switch (token.unicode()) {
        case u'Y': {
            const int count = runLength();
            i += count;
            // One or two Y print the last two digits (2024 gives "24"); the +100 keeps negative
            // years in 0..99.
            if (count <= 2)
                out += Pad(((year % 100) + 100) % 100, 2);
            else
                out += Pad(year, 4);
            break;
        }
        case u'M': {
            const int count = runLength();
            i += count;
            // "m" prints 3, "mm" prints 03, "mmm" the short name and four or more the long name.
            if (count <= 2)
                out += Pad(month, count);
            else if (count == 3)
                out += NameAt(settings.ShortMonthNames, month - 1);
            else
                out += NameAt(settings.LongMonthNames, month - 1);
            break;
        }
        case u'D': {
            const int count = runLength();
            i += count;
            // DayOfWeek is 1 for Sunday, so dow indexes the name lists from Sunday as 0.
            const int dow = DayOfWeek(value) - 1;
            // Runs of 1–2 print the day number, 3–4 the day names, 5 the short date format and 6
            // or more the long date format.
            switch (count) {
            case 1:
            case 2:
                out += Pad(day, count);
                break;
            case 3:
                out += NameAt(settings.ShortDayNames, dow);
                break;
            case 4:
                out += NameAt(settings.LongDayNames, dow);
                break;
            case 5:
                Format(out, settings.ShortDateFormat, value, settings, depth + 1);
                break;
            default:
                Format(out, settings.LongDateFormat, value, settings, depth + 1);
                break;
            }
            break;
        }
        case u'H': {
            const int count = runLength();
            i += count;
            // A 12-hour clock when an am/pm token follows before the next hour.
            bool use12 = false;
            QChar quote;
            for (int p = i; p < n; ++p) {
                const QChar c = pattern.at(p);
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                    continue;
                }
                if (c == u'"' || c == u'\'') {
                    quote = c;
                    continue;
                }
                // The scan stops at the first a/A outside quotes, or at the next hour token. For
                // example, "h:nn am/pm" at 13:05 gives "1:05 pm".
                if (c == u'a' || c == u'A') {
                    use12 = StartsWithAt(pattern, p, "am/pm") || StartsWithAt(pattern, p, "a/p") ||
                            StartsWithAt(pattern, p, "ampm");
                    break;
                }
                if (c == u'h' || c == u'H')
                    break;
            }
            int h = hour;
            if (use12) {
                // Midnight becomes 12, and 13–23 become 1–11.
                if (h == 0)
                    h = 12;
                else if (h > 12)
                    h -= 12;
            }
            // Hour, minute and second print at most two digits however long the run is; msec
            // prints at most three.
            out += Pad(h, qMin(count, 2));
            break;
        }
        case u'N': {
            const int count = runLength();
            i += count;
            out += Pad(minute, qMin(count, 2));
            break;
        }
        case u'S': {
            const int count = runLength();
            i += count;
            out += Pad(second, qMin(count, 2));
            break;
        }
        case u'Z': {
            const int count = runLength();
            i += count;
            out += Pad(msec, qMin(count, 3));
            break;
        }
        case u'T': {
            const int count = runLength();
            i += count;
            // "t" uses the short time format, and any longer run uses the long time format.
            Format(out, count == 1 ? settings.ShortTimeFormat : settings.LongTimeFormat, value, settings, depth + 1);
            break;
        }
        case u'C': {
            i += 1;
            Format(out, settings.ShortDateFormat, value, settings, depth + 1);
            // "c" adds the time only when the time of day is not exactly midnight.
            if (hour != 0 || minute != 0 || second != 0 || msec != 0) {
                out += u' ';
                Format(out, settings.LongTimeFormat, value, settings, depth + 1);
            }
            break;
        }
        case u'A': {
            const bool pm = hour >= 12;
            if (StartsWithAt(pattern, i, "am/pm")) {
                // The letters are copied from the pattern itself, so "AM/PM" prints "AM" or "PM"
                // in the pattern's case; the offset 3 skips to the pm half.
                out += pattern.mid(i + (pm ? 3 : 0), 2);
                i += 5;
            } else if (StartsWithAt(pattern, i, "a/p")) {
                out += pattern.at(i + (pm ? 2 : 0));
                i += 3;
            } else if (StartsWithAt(pattern, i, "ampm")) {
                // Only "ampm" uses the AM and PM strings of the settings.
                out += pm ? settings.TimePMString : settings.TimeAMString;
                i += 4;
            } else {
                out += starter;
                i += 1;
            }
            break;
        }
        case u'"':
        case u'\'': {
            // Quoted text is copied as it stands; an unclosed quote runs to the end of the
            // pattern.
            int p = i + 1;
            while (p < n && pattern.at(p) != starter)
                ++p;
            out += QStringView(pattern).mid(i + 1, p - i - 1);
            i = p < n ? p + 1 : n;
            break;
        }
        case u'/':
            // A null separator prints nothing for "/" or ":".
            if (!settings.DateSeparator.isNull())
                out += settings.DateSeparator;
            i += 1;
            break;
        case u':':
            if (!settings.TimeSeparator.isNull())
                out += settings.TimeSeparator;
            i += 1;
            break;
        default:
            out += starter;
            i += 1;
            break;
        }
    }
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && IsLeapYear(year))
        return 29;
    return days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &value)
{
    // Only years 1–9999 are accepted, and the day is checked against the month's length, so
    // 2023-02-29 fails and leaves value unchanged.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    value = double(DaysFromCivil(year, month, day) - kDaysFrom1970ToOrigin);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime value = 0;
    // A failed encode gives 0, which is also the value of 1899-12-30; only TryEncodeDate tells the
    // two apart.
    return TryEncodeDate(year, month, day, value) ? value : 0;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &value)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // For example, 12:00:00.000 is 43200000 ms, which gives 0.5.
    const qint64 ms = ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + msec;
    value = double(ms) / double(kMsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime value = 0;
    return TryEncodeTime(hour, minute, second, msec, value) ? value : 0;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    // The time's fraction is added away from zero, so date -1 with time 0.25 gives -1.25.
    // DecodeDate and DecodeTime read that back as -1 and 0.25.
    const double t = std::fabs(time - std::trunc(time));
    const double d = std::trunc(date);
    return d < 0 ? d - t : d + t;
}

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    if (!InRange(value)) {
        year = month = day = 0;
        return;
    }
    CivilFromDays(qint64(std::trunc(value)) + kDaysFrom1970ToOrigin, year, month, day);
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec)
{
    if (!InRange(value)) {
        hour = minute = second = msec = 0;
        return;
    }
    // Rounding a fraction just below 1 can reach a whole day; it is held at 23:59:59.999 rather
    // than rolling to 24:00.
    qint64 ms = std::llround(std::fabs(value - std::trunc(value)) * double(kMsPerDay));
    if (ms >= kMsPerDay)
        ms = kMsPerDay - 1;
    msec = int(ms % 1000);
    ms /= 1000;
    second = int(ms % 60);
    ms /= 60;
    minute = int(ms % 60);
    hour = int(ms / 60);
}

int YearOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return y;
}

int MonthOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return m;
}

int DayOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return d;
}

int DayOfWeek(TDateTime value)
{
    // Values out of range report 7.
    if (!InRange(value))
        return 7;
    const qint64 days = qint64(std::trunc(value));
    // 1899-12-30 was a Saturday (7).
    return int(((days + 6) % 7 + 7) % 7) + 1;
}

TDateTime DateOf(TDateTime value)
{
    if (!std::isfinite(value))
        return 0;
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
    if (!std::isfinite(value))
        return 0;
    return std::fabs(value - std::trunc(value));
}

QDate ToQDate(TDateTime value)
{
    if (!InRange(value))
        return QDate();
    // The origin's Julian day turns the day count into a Julian day number for QDate.
    return QDate::fromJulianDay(qint64(std::trunc(value)) + kJulianDayOfOrigin);
}

TDateTime FromQDate(const QDate &date)
{
    // An invalid QDate gives 0, the same value as the origin date.
    if (!date.isValid())
        return 0;
    return double(date.toJulianDay() - kJulianDayOfOrigin);
}

QString FormatDateTime(const QString &pattern, TDateTime value, const TFormatSettings &settings)
{
    QString out;
    Format(out, pattern, value, settings, 0);
    return out;
}

QString FormatDateTime(const QString &pattern, TDateTime value)
{
    return FormatDateTime(pattern, value, FormatSettings());
}

QString DateToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}

QString DateToStr(TDateTime value)
{
    return DateToStr(value, FormatSettings());
}

} // namespace rtl
