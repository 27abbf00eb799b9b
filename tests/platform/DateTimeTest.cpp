/*
 * Checks the day-count date arithmetic and the pattern formatter. A value is whole days from 30
 * Dec 1899 plus the time as a fraction of a day. Encoding, decoding and the QDate conversions are
 * checked against Qt's Gregorian calendar across years 1 to 9999. Formatting is checked for
 * pattern letters, quoting, 12-hour markers and the separators and names taken from a settings
 * object.
 */
#include <gtest/gtest.h>

#include "PlatformTestPrint.h"

#include <cmath>

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

using namespace rtl;

TEST(DateTimeTest, EncodeCountsDaysFromTheOrigin)
{
    // The origin is day 0, and 1 Jan 1900 lies two days after it.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2024, 6, 15), 45458);
    // Years 1 and 9999 bound the range that can be encoded.
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
}

TEST(DateTimeTest, ImpossibleDatesFailAndLeaveTheValue)
{
    // 2019, 1900 and 2100 have no 29 February, because a century is a leap year only when
    // divisible by 400; the rest fall outside month, day or year ranges.
    const int bad[][3] = {{2019, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {2019, 13, 1}, {2019, 0, 1},
                          {2019, 1, 0},  {2019, 4, 31}, {2019, 1, 32}, {0, 1, 1},    {10000, 1, 1},
                          {-5, 1, 1}};
    for (const auto &d : bad) {
        // The sentinel 123 shows that a failed TryEncodeDate leaves its output alone, while
        // EncodeDate gives 0.
        TDateTime value = 123;
        EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], value)) << d[0] << "-" << d[1] << "-" << d[2];
        EXPECT_EQ(value, 123);
        EXPECT_EQ(EncodeDate(d[0], d[1], d[2]), 0);
    }
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, value));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, value));
    EXPECT_EQ(DaysInAMonth(2019, 2), 28);
    EXPECT_EQ(DaysInAMonth(2000, 2), 29);
    // A month outside 1 to 12 has 0 days.
    EXPECT_EQ(DaysInAMonth(2019, 13), 0);
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, value));
    EXPECT_FALSE(TryEncodeTime(12, 60, 0, 0, value));
    EXPECT_FALSE(TryEncodeTime(12, 0, 0, 1000, value));
}

TEST(DateTimeTest, DecodeAgreesWithTheGregorianCalendar)
{
    // Steps of 997 days sample the whole range between the first and last encodable dates.
    for (qint64 day = -693593; day <= 2958465; day += 997) {
        // Day 0, 30 Dec 1899, is Julian day 2415019.
        const QDate expected = QDate::fromJulianDay(day + 2415019);
        int y, m, d;
        // The 0.75 time part must not change the decoded date.
        DecodeDate(ComposeDateTime(double(day), 0.75), y, m, d);
        ASSERT_EQ(QDate(y, m, d), expected) << day;
        ASSERT_EQ(EncodeDate(y, m, d), double(day));
        ASSERT_EQ(ToQDate(double(day)), expected);
        ASSERT_EQ(FromQDate(expected), double(day));
        // Qt numbers Monday 1 to Sunday 7; % 7 + 1 turns Sunday 7 into 1 and Monday 1 into 2, so
        // DayOfWeek counts from Sunday.
        ASSERT_EQ(DayOfWeek(double(day)), expected.dayOfWeek() % 7 + 1) << day;
    }
}

TEST(DateTimeTest, TimeOfDayAndNegativeDates)
{
    const TDateTime t = EncodeDate(2024, 6, 15) + EncodeTime(13, 0, 0, 0);
    int h, n, s, z;
    DecodeTime(t, h, n, s, z);
    // h, n and s are packed as hhnnss to compare them at once.
    EXPECT_EQ(h * 10000 + n * 100 + s, 130000);
    EXPECT_EQ(DateOf(t), EncodeDate(2024, 6, 15));
    EXPECT_NEAR(TimeOf(t), 13.0 / 24.0, 1e-9);
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, z);
    EXPECT_EQ((QList<int>{h, n, s, z}), (QList<int>{23, 59, 59, 999}));

    // Before the origin the fraction is the time in absolute value.
    const TDateTime before = ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0));
    // Day -1 at 06:00 is -1.25, not -1 + 0.25 = -0.75.
    EXPECT_EQ(before, -1.25);
    EXPECT_EQ(YearOf(before) * 10000 + MonthOf(before) * 100 + DayOf(before), 18991229);
    DecodeTime(before, h, n, s, z);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(DateOf(before), -1);
    EXPECT_EQ(TimeOf(before), 0.25);
    const TDateTime early = ComposeDateTime(EncodeDate(155, 1, 15), 13.0 / 24.0);
    EXPECT_EQ(ToQDate(early), QDate(155, 1, 15));
    EXPECT_EQ(ComposeDateTime(EncodeDate(2024, 6, 15), 0.5), EncodeDate(2024, 6, 15) + 0.5);
}

TEST(DateTimeTest, OutOfRangeValuesDoNotCrash)
{
    // NaN, both infinities and 1e300 lie outside the calendar: decoding zeroes every part and
    // gives an invalid QDate, yet formatting still returns a string.
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
        int y = 1, m = 1, d = 1;
        DecodeDate(v, y, m, d);
        EXPECT_EQ(y + m + d, 0);
        EXPECT_FALSE(ToQDate(v).isValid());
        EXPECT_FALSE(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn dddd mmmm"), v).isNull());
    }
    EXPECT_EQ(FromQDate(QDate()), 0);
}

namespace {

TDateTime Sample()  // Wednesday 5 June 2024, 14:07:09.045
{
    return EncodeDate(2024, 6, 5) + EncodeTime(14, 7, 9, 45);
}

} // namespace

TEST(DateTimeTest, FormatDateTimePatterns)
{
    struct Case {
        const char *pattern;
        const char *expected;
    };
    // An m right after an hour is minutes and otherwise a month; upper-case letters act as
    // lower-case ones, and ddddd and c expand to the settings' date and time.
    const Case cases[] = {
        {"yyyy-mm-dd", "2024-06-05"},
        {"d/m/yy", "5/6/24"},
        {"dd\".\"mm\".\"yyyy", "05.06.2024"},
        {"dd'.'mm'.'yyyy", "05.06.2024"},
        {"DD\"/\"MM\"/\"YYYY", "05/06/2024"},
        {"MM\"-\"DD\"-\"YY", "06-05-24"},
        {"yyyy\"mmdd\"", "2024mmdd"},           // quoted letters are literal
        {"dd\"abc", "05abc"},                    // an open quote runs to the end
        {"mmm d, yyyy", "Jun 5, 2024"},
        {"MMM", "Jun"},
        {"mmmm", "June"},
        {"ddd dddd", "Wed Wednesday"},
        {"ddddd", "6/5/2024"},
        {"hh:mm", "14:07"},                     // m right after an hour is minutes
        {"h mm", "14 07"},
        {"hh:mm dd/mm", "14:07 05/06"},         // ... but not after a day
        {"mm/dd hh", "06/05 14"},
        {"hh\"x\"mm", "14x07"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"h:n:s z zz", "14:7:9 45 45"},
        {"h:mm am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h:nn ampm", "2:07 PM"},
        {"h a/p", "2 p"},
        {"c", "6/5/2024 2:07:09 PM"},
        {"yyyy#x", "2024#x"},
    };
    const TFormatSettings us = TFormatSettings::EnglishUS();
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), Sample(), us), QString::fromUtf8(c.expected))
            << c.pattern;

    // At midnight h with am/pm reads 12, while hh reads 00.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h am/pm hh"), EncodeDate(2024, 1, 1), us), QStringLiteral("12 am 00"));
    // yyyy pads year 155 to four digits, and yy keeps its last two.
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy yy"), EncodeDate(155, 1, 15), us), QStringLiteral("0155 55"));
    // A value with no time part prints only its date under c.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDate(2024, 6, 5), us), QStringLiteral("6/5/2024"));
}

TEST(DateTimeTest, SeparatorsAndNamesComeFromTheSettings)
{
    TFormatSettings de = TFormatSettings::EnglishUS();
    de.DateSeparator = u'.';
    de.TimeSeparator = u'.';
    de.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    // Month names are indexed from 0, so index 5 is June.
    de.LongMonthNames[5] = QStringLiteral("Juni");
    // Unquoted / and : print as the settings' separators, here both a dot.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), Sample(), de), QStringLiteral("05.06.2024 14.07"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd\"/\"mm"), Sample(), de), QStringLiteral("05/06"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("d. mmmm"), Sample(), de), QStringLiteral("5. Juni"));
    EXPECT_EQ(DateToStr(Sample(), de), QStringLiteral("05.06.2024"));

    {
        // The separator change lasts only for this scope, as the slash on the next check shows.
        ScopedDateSeparator slash(u'-');
        EXPECT_EQ(FormatDateTime(QStringLiteral("m/d/yyyy"), Sample()), QStringLiteral("6-5-2024"));
    }
    EXPECT_EQ(DateToStr(Sample()), QStringLiteral("6/5/2024"));

    // A short date format that refers to itself must not recurse without end.
    TFormatSettings loop = TFormatSettings::EnglishUS();
    loop.ShortDateFormat = QStringLiteral("ddddd");
    EXPECT_TRUE(DateToStr(Sample(), loop).isEmpty());
}
