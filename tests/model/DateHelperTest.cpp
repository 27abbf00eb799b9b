// Date recognition: the written forms, the three orders, two-digit years, the order book,
// dots as separators, month names and the date-format helpers.
#include <gtest/gtest.h>

#include <QLocale>

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "model/DateHelper.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace {

constexpr double k13h = 13.0 / 24.0;

rtl::TDate Day(int y, int m, int d)
{
    return rtl::EncodeDate(y, m, d) + k13h;
}

// Today is 10 March 2026 (current year 2026), en_US settings (M/d/yyyy, "/"), and the date
// helper's process-wide state freshly started; it is reset again after each test.
class DateHelperTest : public ::testing::Test {
protected:
    void SetUp() override { Restart(rtl::TFormatSettings::EnglishUS()); }
    void TearDown() override { TDateHelper::Finalize(); }

    void Restart(const rtl::TFormatSettings &fs)
    {
        settings_.reset();
        settings_ = std::make_unique<rtl::ScopedFormatSettings>(fs);
        TDateHelper::Initialize();
    }

    rtl::ScopedFixedClock clock_{rtl::EncodeDate(2026, 3, 10) + 10.5 / 24.0};
    std::unique_ptr<rtl::ScopedFormatSettings> settings_;
};

struct DateCase {
    const char16_t *text;
    const char *order;
    int yearToUse;
    int y, m, d;            // y == 0: not a date
    const char *confirmed;  // "none": nothing proven; nullptr: not checked
};

void RunDateTable(const std::initializer_list<DateCase> &cases)
{
    for (const DateCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(QStringLiteral("'%1' order %2 year %3").arg(text, QLatin1String(c.order)).arg(c.yearToUse).toStdString());
        TDateHelper::SetConfirmedDateFormat(QStringLiteral("none"));
        rtl::TDate d = 77;
        const bool ok = TDateHelper::ConvertDate(text, d, QLatin1String(c.order), c.yearToUse);
        if (c.y == 0) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(d, 0.0);
            EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("none"));
            continue;
        }
        EXPECT_TRUE(ok);
        EXPECT_DOUBLE_EQ(d, Day(c.y, c.m, c.d));
        if (c.confirmed) {
            EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QLatin1String(c.confirmed));
        }
    }
}

TEST_F(DateHelperTest, WrittenFormsAndOrders)
{
    RunDateTable({
        {u"01/15/2019", "m/d/y", 0, 2019, 1, 15, "m/d/y"},
        {u"15/01/2019", "m/d/y", 0, 2019, 1, 15, "d/m/y"},
        {u"03/04/2019", "m/d/y", 0, 2019, 3, 4, "none"},
        {u"03/04/2019", "d/m/y", 0, 2019, 4, 3, "none"},
        {u"03/04/2019", "D/M/Y", 0, 2019, 4, 3, "none"},
        {u"2019/03/04", "y/m/d", 0, 2019, 3, 4, "none"},
        {u"2019-01-15", "m/d/y", 0, 2019, 1, 15, "y/m/d"},
        {u"2019-01-15T10:30:00", "m/d/y", 0, 2019, 1, 15, "y/m/d"},
        {u"01/15/2019 10:30:00 AM", "m/d/y", 0, 2019, 1, 15, "m/d/y"},
        {u"1/15/2019 10:30 EST", "m/d/y", 0, 2019, 1, 15, nullptr},
        {u"1/15/2019 9:30", "m/d/y", 0, 2019, 1, 15, nullptr},
        {u"15.01.2019", "m/d/y", 0, 2019, 1, 15, "d/m/y"},
        {u"12.31.2019", "m/d/y", 0, 2019, 12, 31, nullptr},
        {u"15 01 2019", "m/d/y", 0, 2019, 1, 15, "none"},  // bare digits never prove an order
        {u"20190115", "m/d/y", 0, 2019, 1, 15, "y/m/d"},
        {u"150119", "m/d/y", 0, 2019, 1, 15, "none"},
        {u"01152019", "m/d/y", 0, 2019, 1, 15, "none"},
        {u"Tue 01/15/2019", "m/d/y", 0, 2019, 1, 15, "m/d/y"},
        {u"Tuesday 15/01/2019", "m/d/y", 0, 2019, 1, 15, "d/m/y"},
        {u"Tuesday, 15/01/2019", "m/d/y", 0, 0, 0, 0, nullptr},  // the comma left in front splits off an empty part
    });
}

TEST_F(DateHelperTest, MonthNamesOrdinalsAndLanguages)
{
    RunDateTable({
        {u"Jan 15, 2019", "m/d/y", 0, 2019, 1, 15, "none"},
        {u"August 15, 2019", "m/d/y", 0, 2019, 8, 15, "none"},
        {u"15-Jan-19", "m/d/y", 0, 2019, 1, 15, "none"},
        {u"15 janvier 2019", "m/d/y", 0, 2019, 1, 15, "none"},
        {u"15 de enero de 2019", "m/d/y", 0, 2019, 1, 15, "none"},
        {u"31. Dezember 2019", "m/d/y", 0, 2019, 12, 31, "none"},
        {u"15 MAR\u00C7O 2019", "m/d/y", 0, 2019, 3, 15, "none"},
        {u"1st Jan 2019", "m/d/y", 0, 2019, 1, 1, "none"},
        {u"22nd Feb 2019", "m/d/y", 0, 2019, 2, 22, "none"},
        {u"3rd Mar 2019", "m/d/y", 0, 2019, 3, 3, "none"},
        {u"15JAN2019", "m/d/y", 0, 2019, 1, 15, "none"},
        {u"DEC.31.2019", "m/d/y", 0, 2019, 12, 31, "none"},
    });
}

TEST_F(DateHelperTest, DatesWithoutYear)
{
    RunDateTable({
        {u"01/15", "m/d/y", 0, 2026, 1, 15, "m/d/y"},
        {u"15 Jan", "m/d/y", 0, 2026, 1, 15, nullptr},
        {u"JAN15", "m/d/y", 0, 2026, 1, 15, nullptr},
        {u"15JAN", "m/d/y", 0, 2026, 1, 15, nullptr},
        {u"JAN15/JAN16", "m/d/y", 0, 2026, 1, 15, nullptr},
        {u"01/15", "m/d/y", 2019, 2019, 1, 15, nullptr},
        {u"01/15", "m/d/y", -1, 0, 0, 0, nullptr},
    });

    // The default year completes a date when the caller passes 0.
    TDateHelper::SetDefaultYear(2021);
    RunDateTable({{u"01/15", "m/d/y", 0, 2021, 1, 15, nullptr}});
}

TEST_F(DateHelperTest, TwoDigitYearWindow)
{
    RunDateTable({
        {u"01/15/00", "m/d/y", 0, 2000, 1, 15, nullptr},
        {u"01/15/49", "m/d/y", 0, 2049, 1, 15, nullptr},
        {u"01/15/55", "m/d/y", 0, 1955, 1, 15, nullptr},
        {u"01/15/56", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"01/15/69", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"01/15/70", "m/d/y", 0, 1970, 1, 15, nullptr},
        {u"01/15/75", "m/d/y", 0, 1975, 1, 15, nullptr},
        {u"01/15/99", "m/d/y", 0, 1999, 1, 15, nullptr},
        {u"01/15/156", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"01/15/1901", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"01/15/1902", "m/d/y", 0, 1902, 1, 15, nullptr},
        {u"01/15/9998", "m/d/y", 0, 9998, 1, 15, nullptr},
        {u"01/15/9999", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"01/15/20190", "m/d/y", 0, 0, 0, 0, nullptr},
    });

    // Years 100 to 155 stay as written; such a date lies before the day count's origin
    // and carries no time.
    rtl::TDate d = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate(QStringLiteral("01/15/155"), d, QStringLiteral("m/d/y"), 0));
    EXPECT_DOUBLE_EQ(d, rtl::EncodeDate(155, 1, 15));

    // The window moves with the current year.
    TDateHelper::SetCurrentYear(2030);
    RunDateTable({{u"01/15/59", "m/d/y", 0, 1959, 1, 15, nullptr}, {u"01/15/60", "m/d/y", 0, 0, 0, 0, nullptr}});
}

TEST_F(DateHelperTest, TwoDigitYearsConfirmOnlyWhenRecent)
{
    // Written years within the five years up to today's (22 to 26 in 2026) prove the order.
    RunDateTable({
        {u"15/01/26", "m/d/y", 0, 2026, 1, 15, "d/m/y"},
        {u"15/01/22", "m/d/y", 0, 2022, 1, 15, "d/m/y"},
        {u"15/01/21", "m/d/y", 0, 2021, 1, 15, "none"},
        {u"15/01/27", "m/d/y", 0, 2027, 1, 15, "none"},
        {u"15/01/1999", "m/d/y", 0, 1999, 1, 15, "none"},
        // Without "/", "." or "-" in the text: a four-digit year below a century ahead.
        {u"15,01,2125", "m/d/y", 0, 2125, 1, 15, "d/m/y"},
        {u"15,01,2126", "m/d/y", 0, 2126, 1, 15, "none"},
        {u"15,01,24", "m/d/y", 0, 2024, 1, 15, "none"},
        {u"15/01/24", "m/d/y", 0, 2024, 1, 15, "d/m/y"},
        {u"15/01/2125", "m/d/y", 0, 2125, 1, 15, "d/m/y"},
    });
}

TEST_F(DateHelperTest, FourDigitsBeforeAColonAreAYearNotAnHour)
{
    RunDateTable({
        {u"2012:03:01", "m/d/y", 0, 2012, 3, 1, nullptr},
        {u"2012:03:01", "d/m/y", 0, 2012, 3, 1, nullptr},
        {u"2012:03:25 14:05:09", "m/d/y", 0, 2012, 3, 25, "y/m/d"},
        {u"2012:03:25T14:05:09", "m/d/y", 0, 2012, 3, 25, "y/m/d"},
        {u"2012:13:01", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"12:03:01", "m/d/y", 0, 0, 0, 0, nullptr},     // a time of day stays one
    });
}

TEST_F(DateHelperTest, TimesAndTimestampsAfterTheDate)
{
    RunDateTable({
        // The comma between a date and its time goes with the time.
        {u"31.01.24, 09:15", "d/m/y", 0, 2024, 1, 31, nullptr},
        {u"01/31/2024, 9:15 AM", "m/d/y", 0, 2024, 1, 31, nullptr},
        {u"Jan 31, 2024, 09:15", "m/d/y", 0, 2024, 1, 31, nullptr},
        // A compact timestamp is read by its eight date digits.
        {u"20240131093000", "m/d/y", 0, 2024, 1, 31, nullptr},
        {u"20240131093000.123", "m/d/y", 0, 2024, 1, 31, nullptr},
        {u"20240131093000[-5:EST]", "m/d/y", 0, 2024, 1, 31, nullptr},
        {u"20240131093000.000[+1:CET]", "d/m/y", 0, 2024, 1, 31, nullptr},
        {u"2024013109300", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"20240131093000.", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"20240131093000[-5:EST", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"20241331093000", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"20240131253000", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"01234123412344", "m/d/y", 0, 0, 0, 0, nullptr},  // a reference number
    });
}

TEST_F(DateHelperTest, DateOrderAndDisplayOfTheLocale)
{
    struct Case {
        const char *shortFormat;
        char16_t dateSeparator;
        const char *order;
        const char *display;
    };
    const Case cases[] = {
        {"M/d/yyyy", u'/', "m/d/y", "MM/DD/YYYY"},  {"dd.MM.yy", u'.', "d/m/y", "DD.MM.YYYY"},
        {"dd/MM/yyyy", u'/', "d/m/y", "DD/MM/YYYY"}, {"dd-MM-yyyy", u'-', "d/m/y", "DD-MM-YYYY"},
        {"d MMM yyyy", u' ', "d/m/y", "DD/MM/YYYY"},
        {"yyyy-MM-dd", u'-', "y/m/d", "YYYY-MM-DD"},
        {"yyyy/M/d", u'/', "y/m/d", "YYYY-MM-DD"},   {"Q", u'/', "m/d/y", "MM/DD/YYYY"},
        {"", u'/', "m/d/y", "MM/DD/YYYY"},
    };
    for (const Case &c : cases) {
        rtl::TFormatSettings fs = rtl::TFormatSettings::EnglishUS();
        fs.ShortDateFormat = QLatin1String(c.shortFormat);
        fs.DateSeparator = QChar(c.dateSeparator);
        Restart(fs);
        EXPECT_EQ(TDateHelper::LocaleDateFormat(), QLatin1String(c.order)) << c.shortFormat;
        EXPECT_EQ(TDateHelper::LocaleDisplayDateFormat(), QLatin1String(c.display)) << c.shortFormat;
        EXPECT_EQ(TDateHelper::PreferredDateFormat(), QLatin1String(c.order)) << c.shortFormat;
    }
    // The locale's order does not follow what the statements proved since start-up.
    TDateHelper::SetPreferredDateFormat(QStringLiteral("y/m/d"));
    EXPECT_EQ(TDateHelper::LocaleDateFormat(), QStringLiteral("m/d/y"));
    // A year-first locale reads a two-digit year first: 16-03-07 is 7 March 2016.
    {
        rtl::TFormatSettings fs = rtl::TFormatSettings::EnglishUS();
        fs.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
        fs.DateSeparator = u'-';
        Restart(fs);
        rtl::TDate d = 0;
        ASSERT_TRUE(TDateHelper::ConvertDate(QStringLiteral("16-03-07"), d, QString(), 0));
        EXPECT_DOUBLE_EQ(d, rtl::EncodeDate(2016, 3, 7) + k13h);
    }
}

TEST_F(DateHelperTest, NotDates)
{
    RunDateTable({
        {u"", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"2019-13-01", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"13/13/2019", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"12.50", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"9:30", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"Balance 01/15/2019", "d/m/y", 0, 0, 0, 0, nullptr},
        {u"\u00A315/01/2019", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"$15/01/2019", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"EUR 15/01/2019", "y/m/d", 0, 0, 0, 0, nullptr},
        {u"MON, 15 JAN 2019", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"hello", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"0/0/0", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"1/2/3/4", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"01/15/2019/", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"01/15/", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"/01/15", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"1//2019", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"1234567", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"\"01/15/2019", "m/d/y", 0, 0, 0, 0, nullptr},
    });
}

TEST_F(DateHelperTest, ReportsTheOrderItReadTheDateIn)
{
    struct Case {
        const char16_t *text;
        const char *order;
        int used;               // canonical index of the order read in; -1: not a date
        const char *confirmed;  // the order book is untouched by the report
    };
    const Case cases[] = {
        {u"01/15/2019", "m/d/y", 0, "m/d/y"},
        {u"15/01/2019", "m/d/y", 1, "d/m/y"},
        {u"03.04.18", "m/d/y", 0, "none"},
        {u"03.04.18", "d/m/y", 1, "none"},
        {u"29.03.18", "m/d/y", 1, "none"},  // another order, but an old year proves nothing
        {u"12/31/18", "d/m/y", 0, "none"},
        {u"2019-01-05", "m/d/y", 2, "none"},
        {u"01/15/2019", "y/m/d", 0, "m/d/y"},
        {u"15 Jan 2019", "m/d/y", 1, "none"},
        {u"13/13/2019", "m/d/y", -1, "none"},
        {u"Balance 01/15/2019", "m/d/y", -1, "none"},
        {u"", "d/m/y", -1, "none"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(QStringLiteral("'%1' order %2").arg(text, QLatin1String(c.order)).toStdString());
        TDateHelper::SetConfirmedDateFormat(QStringLiteral("none"));
        rtl::TDate plain = 77;
        const bool plainOk = TDateHelper::ConvertDate(text, plain, QLatin1String(c.order), 0);
        TDateHelper::SetConfirmedDateFormat(QStringLiteral("none"));
        rtl::TDate d = 77;
        int used = 77;
        EXPECT_EQ(TDateHelper::ConvertDate(text, d, QLatin1String(c.order), 0, &used), c.used >= 0);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QLatin1String(c.confirmed));
        // The report changes neither the result nor the date.
        EXPECT_EQ(plainOk, c.used >= 0);
        EXPECT_DOUBLE_EQ(d, plain);
    }
}

TEST_F(DateHelperTest, TwentyNinthOfFebruaryOnlyInLeapYears)
{
    RunDateTable({
        {u"02/29/2024", "m/d/y", 0, 2024, 2, 29, nullptr},
        {u"29/02/2024", "m/d/y", 0, 2024, 2, 29, nullptr},
        {u"02/29/2019", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"29/02/2019", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"29/02/19", "d/m/y", 0, 0, 0, 0, nullptr},  // not read as 19 February 2029 either
        {u"29 Feb 2023", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"02/29", "m/d/y", 2023, 0, 0, 0, nullptr},
        {u"02/29", "m/d/y", 2024, 2024, 2, 29, nullptr},
        {u"02/29/1900", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"02/29/2000", "m/d/y", 0, 2000, 2, 29, nullptr},
    });
    // A day and month completed with the default year.
    RunDateTable({{u"02/29", "m/d/y", 0, 0, 0, 0, nullptr}});  // 2026
    TDateHelper::SetDefaultYear(2028);
    RunDateTable({{u"02/29", "m/d/y", 0, 2028, 2, 29, nullptr}});
}

TEST_F(DateHelperTest, DotsAsSeparatorsSwitch)
{
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
    RunDateTable({
        {u"15.01.2019", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"12.31.2019", "m/d/y", 0, 0, 0, 0, nullptr},
        {u"DEC.31.2019", "m/d/y", 0, 2019, 12, 31, nullptr},
        {u"01/15/2019", "m/d/y", 0, 2019, 1, 15, nullptr},
    });
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{"/", "-", "'"}));

    TDateHelper::ConsiderDotAsSeparator(true);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{"/", "-", ".", "'"}));
    RunDateTable({{u"15.01.2019", "m/d/y", 0, 2019, 1, 15, "d/m/y"}});
}

TEST_F(DateHelperTest, LocaleDateSeparatorComesFirst)
{
    rtl::TFormatSettings fs = rtl::TFormatSettings::EnglishUS();
    fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.DateSeparator = u'.';
    Restart(fs);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{".", "/", "-", "'"}));
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{".", "/", "-", "'"}));
}

TEST_F(DateHelperTest, StartUpTakesYearAndOrderFromClockAndLocale)
{
    EXPECT_EQ(TDateHelper::CurrentYear(), 2026);
    EXPECT_EQ(TDateHelper::DefaultYear(), 2026);
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), QStringLiteral("m/d/y"));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("m/d/y"));
    EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator());

    struct Case {
        const char *shortFormat;
        const char *preferred;
    };
    const Case cases[] = {
        {"dd.MM.yyyy", "d/m/y"}, {"d/m/yyyy", "d/m/y"}, {"M/d/yyyy", "m/d/y"},
        {"yyyy-MM-dd", "y/m/d"},  // a year-first locale starts with y/m/d
        {"YY/MM/DD", "y/m/d"},    {"Q", "m/d/y"},        {"", "m/d/y"},
    };
    for (const Case &c : cases) {
        rtl::TFormatSettings fs = rtl::TFormatSettings::EnglishUS();
        fs.ShortDateFormat = QLatin1String(c.shortFormat);
        Restart(fs);
        EXPECT_EQ(TDateHelper::PreferredDateFormat(), QLatin1String(c.preferred)) << c.shortFormat;
        EXPECT_FALSE(TDateHelper::RescanNeeded()) << c.shortFormat;
    }

    // Initialising again forgets what the previous run changed.
    TDateHelper::ConsiderDotAsSeparator(false);
    TDateHelper::SetDefaultYear(2001);
    {
        rtl::ScopedFixedClock later(rtl::EncodeDate(2031, 1, 2));
        TDateHelper::Initialize();
        EXPECT_EQ(TDateHelper::CurrentYear(), 2031);
        EXPECT_EQ(TDateHelper::DefaultYear(), 2031);
        EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator());
    }
}

TEST_F(DateHelperTest, OrderBook)
{
    TDateHelper::SetPreferredDateFormat(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), QStringLiteral("d/m/y"));
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), QStringLiteral("d/m/y"));
    TDateHelper::SetPreferredDateFormat(QString());  // keeps the current order
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), QStringLiteral("d/m/y"));
    TDateHelper::SetPreferredDateFormat(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), QStringLiteral("y/m/d"));
    TDateHelper::SetPreferredDateFormat(QStringLiteral("Q"));
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), QStringLiteral("m/d/y"));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("m/d/y"));
    EXPECT_FALSE(TDateHelper::RescanNeeded());

    // An unambiguous date proves its order; adopting it ends the need to rescan.
    rtl::TDate d = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate(QStringLiteral("15/01/2019"), d, 0));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("d/m/y"));
    EXPECT_TRUE(TDateHelper::RescanNeeded());
    TDateHelper::SetConfirmedAsPreferredDateFormat();
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), QStringLiteral("d/m/y"));
    EXPECT_FALSE(TDateHelper::RescanNeeded());

    // The preferred order is now tried first for ambiguous dates (two-argument form, IsDate).
    ASSERT_TRUE(TDateHelper::ConvertDate(QStringLiteral("03/04/2019"), d, 0));
    EXPECT_DOUBLE_EQ(d, Day(2019, 4, 3));
    EXPECT_TRUE(TDateHelper::IsDate(QStringLiteral("03/04/2019")));
    EXPECT_TRUE(TDateHelper::IsDate(QStringLiteral("03/04/2019"), true));

    // A failed conversion leaves the confirmed order alone.
    EXPECT_FALSE(TDateHelper::ConvertDate(QStringLiteral("31/31/2019"), d, 0));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("d/m/y"));

    EXPECT_EQ(TDateHelper::GetDateFormatIndex(QStringLiteral("M/d/yyyy")), 0);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(QStringLiteral("Dd")), 1);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(QStringLiteral("Y")), 2);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(QStringLiteral("Q")), -1);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(QString()), 1);  // the preferred order
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(-5), QStringLiteral("m/d/y"));
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(0), QStringLiteral("m/d/y"));
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(2), QStringLiteral("y/m/d"));
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(3), QString());
    const QStringList own{"a", "b"};
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1, &own), QStringLiteral("b"));
    EXPECT_EQ(TDateHelper::GetDefaultDateFormats(), (QStringList{"m/d/y", "d/m/y", "y/m/d"}));
    EXPECT_EQ(&TDateHelper::GetDefaultDateFormats(), &TDateHelper::GetDefaultDateFormats());
}

TEST_F(DateHelperTest, MonthToEnglish)
{
    struct Case {
        const char16_t *in;
        const char16_t *out;
    };
    const Case cases[] = {
        {u"15 janvier 2019", u"15 January 2019"},
        {u"1 M\u00E4rz 2019", u"1 March 2019"},
        {u"Januar 2019", u"January 2019"},
        {u"January 2019", u"January 2019"},
        {u"Februar 2019", u"February 2019"},
        {u"1 abril \u2013 30 abril", u"1 April \u2013 30 April"},
        {u"15 DIC 2019", u"15 Dec 2019"},
        {u"15 MAR\u00C7O", u"15 March"},
        {u"3 f\u00E9v", u"3 Feb"},
        {u"3 f\u017Dvr", u"3 Feb"},
        {u"Maart", u"March"},
        {u"14 juillet", u"14 July"},
        {u"1 juin - 2 juin", u"1 June - 2 Jun"},
        {u"", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDateHelper::MonthToEnglish(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();

    // The quick filter in front of the searches gives what searching every name gives: texts
    // of names, parts of names and memo words in mixed case, with accented and damaged letters.
    const char16_t *const parts[] = {
        u"Januarie", u"januar", u"FEBRUAR", u"Maart", u"mei", u"Junie", u"julho", u"Augustus", u"desember",
        u"setembro", u"OUTUBRO", u"dezembro", u"enero", u"marzo", u"mayo", u"Septiembre", u"janvier",
        u"f\u00E9vrier", u"mars", u"MAI", u"juin", u"juillet", u"ao\u00FBt", u"d\u00E9cembre", u"f\u017Dvr",
        u"fev", u"avr", u"ao\u017Et", u"aou", u"ago", u"d\u017Dc", u"dic", u"abr", u"M\u00E4rz", u"MYE", u"Juni",
        u"Oktober", u"MERCHANT", u"PURCHASE", u"H\u00C4NDLER", u"Kauf", u"#", u"17", u" ", u".", u"-", u"a",
        u"e", u"i", u"o", u"u", u"r", u"n", u"t", u"\u00C7", u"\u00E7", u"\u017E", u"\u00DF",
    };
    uint32_t seed = 7;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    int changed = 0;
    for (int i = 0; i < 3000; ++i) {
        QString t;
        for (uint32_t k = 1 + next() % 6; k > 0; --k) {
            QString part = QString::fromUtf16(parts[next() % std::size(parts)]);
            if (next() % 3 == 0)
                part = part.toUpper();
            else if (next() % 3 == 0)
                part = part.toLower();
            t += part;
        }
        const QString quick = TDateHelper::MonthToEnglish(t);
        EXPECT_EQ(quick, TDateHelper::MonthToEnglishStepByStep(t)) << t.toStdString();
        changed += quick != t ? 1 : 0;
    }
    // Most texts hold a name, and some hold none: both ways are taken.
    EXPECT_GT(changed, 1500);
    EXPECT_LT(changed, 2900);
}

TEST_F(DateHelperTest, LocateMonth)
{
    struct Case {
        const char16_t *in;
        int month;
    };
    const Case cases[] = {
        {u"", 0},          {u"JA", 0},          {u"f\u00E9vrier 2019", 2}, {u"Dezember", 12},
        {u"2019 JAN", 0},  {u"SEPT 15", 9},     {u"AUGU", 8},              {u"15 JAN", 0},
        {u"MAYO", 5},      {u"  oct ", 10},     {u"december", 12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDateHelper::LocateMonth(QString::fromUtf16(c.in)), c.month) << QString::fromUtf16(c.in).toStdString();
    EXPECT_TRUE(TDateHelper::HasMonth(QStringLiteral("Nov 3")));
    EXPECT_FALSE(TDateHelper::HasMonth(QStringLiteral("3 Nov")));

    // The locale's own month names count too.
    rtl::TFormatSettings fs = rtl::TFormatSettings::EnglishUS();
    fs.ShortMonthNames = QStringList{"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
    fs.LongMonthNames = QStringList{"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus",
                                    "september", "oktober", "november", "december"};
    rtl::ScopedFormatSettings dutch(fs);
    EXPECT_EQ(TDateHelper::LocateMonth(QStringLiteral("mrt 2019")), 3);
    EXPECT_EQ(TDateHelper::LocateMonth(QStringLiteral("okt")), 10);
    rtl::TDate d = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate(QStringLiteral("15-okt-2019"), d, QStringLiteral("d/m/y"), 0));
    EXPECT_DOUBLE_EQ(d, Day(2019, 10, 15));
}

TEST_F(DateHelperTest, NormalizeDateFormat)
{
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QString()), QString());
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QStringLiteral("MM/DD/YYYY")), QStringLiteral("MM\"/\"DD\"/\"YYYY"));
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QStringLiteral("\"MM/DD/YYYY\"")), QStringLiteral("MM\"/\"DD\"/\"YYYY"));
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QStringLiteral("dd.mm.yyyy")), QStringLiteral("dd\".\"mm\".\"yyyy"));
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QStringLiteral("MM/DD'YYYY")), QStringLiteral("MM\"/\"DD\"'\"YYYY"));
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QStringLiteral("hh:nn")), QStringLiteral("\"h\"\"h\"\":\"\"n\"\"n\""));
}

TEST_F(DateHelperTest, FindDate)
{
    rtl::TDate d = 1;
    EXPECT_TRUE(TDateHelper::FindDate(QStringLiteral("Paid on 15/01/2019"), d));
    EXPECT_DOUBLE_EQ(d, Day(2019, 1, 15));
    EXPECT_TRUE(TDateHelper::FindDate(QStringLiteral("Posted Jan 15, 2019"), d));
    EXPECT_DOUBLE_EQ(d, Day(2019, 1, 15));

    const char *misses[] = {"Paid on 15/01/2019 ref 7", "Statement JAN 15", "Marketing fee 15/01/2019", "", "no date"};
    for (const char *s : misses) {
        d = 1;
        EXPECT_FALSE(TDateHelper::FindDate(QLatin1String(s), d)) << s;
        EXPECT_EQ(d, 0.0) << s;
    }
}

TEST_F(DateHelperTest, FindDateRange)
{
    rtl::TDate d1 = 0, d2 = 0;
    const char *ranges[] = {"From 01/01/2019 to 01/31/2019", "01/01/2019 through 01/31/2019",
                            "01/01/2019 thru 01/31/2019", "01/01/2019 - 01/31/2019", "du 01/01/2019 au 01/31/2019"};
    for (const char *s : ranges) {
        d1 = d2 = 0;
        EXPECT_TRUE(TDateHelper::FindDateRange(QLatin1String(s), d1, d2)) << s;
        EXPECT_DOUBLE_EQ(d1, Day(2019, 1, 1)) << s;
        EXPECT_DOUBLE_EQ(d2, Day(2019, 1, 31)) << s;
    }

    // One date before TO stands for both ends.
    EXPECT_TRUE(TDateHelper::FindDateRange(QStringLiteral("01/15/2019 to later"), d1, d2));
    EXPECT_DOUBLE_EQ(d1, Day(2019, 1, 15));
    EXPECT_DOUBLE_EQ(d2, Day(2019, 1, 15));

    // THROUGH needs both dates; a failure leaves both at 0.
    d1 = d2 = 5;
    EXPECT_FALSE(TDateHelper::FindDateRange(QStringLiteral("01/15/2019 through later"), d1, d2));
    EXPECT_EQ(d1, 0.0);
    EXPECT_EQ(d2, 0.0);
    EXPECT_FALSE(TDateHelper::FindDateRange(QStringLiteral("nothing here"), d1, d2));
}

TEST_F(DateHelperTest, TwoDatesTogether)
{
    QString a = QStringLiteral("x"), b = QStringLiteral("y");
    EXPECT_TRUE(TDateHelper::TwoDatesTogether(QStringLiteral("12 Jan 15 Jan"), a, b));
    EXPECT_EQ(a, QStringLiteral("12 Jan"));
    EXPECT_EQ(b, QStringLiteral("15 Jan"));

    const char *misses[] = {"12 Jan 2019 15 Jan", "Jan 12 Jan 15", "12 Foo 15 Jan", "0 Jan 15 Jan", ""};
    for (const char *s : misses) {
        a = QStringLiteral("x");
        b = QStringLiteral("y");
        EXPECT_FALSE(TDateHelper::TwoDatesTogether(QLatin1String(s), a, b)) << s;
        EXPECT_EQ(a, QStringLiteral("x"));
        EXPECT_EQ(b, QStringLiteral("y"));
    }
}

// The shortcuts of ConvertDate (no digit 1 to 9: no date; digits and "/" only: straight to
// the parts) give exactly what running every step gives: the result, the date, the order it
// was read in and the order it proved, for every order, year and separator setting.
// Converts s through ConvertDate (its shortcuts and kept texts) and through every step, and
// expects the same result, order and proven date format from both; returns whether every step
// read a date.
bool ExpectQuickAsEveryStep(const QString &s, const char *order, int year)
{
    SCOPED_TRACE(QStringLiteral("'%1' order '%2' year %3").arg(s, QLatin1String(order)).arg(year).toStdString());
    TDateHelper::SetConfirmedDateFormat(QStringLiteral("none"));
    rtl::TDate quick = 77;
    int quickOrder = 77;
    const bool quickOk = TDateHelper::ConvertDate(s, quick, QLatin1String(order), year, &quickOrder);
    const QString quickProven = TDateHelper::ConfirmedDateFormat();
    TDateHelper::SetConfirmedDateFormat(QStringLiteral("none"));
    rtl::TDate full = 88;
    int fullOrder = 88;
    const bool fullOk = TDateHelper::ConvertDateStepByStep(s, full, QLatin1String(order), year, &fullOrder);
    EXPECT_EQ(quickOk, fullOk);
    EXPECT_EQ(quick, full);
    EXPECT_EQ(quickOrder, fullOrder);
    EXPECT_EQ(quickProven, TDateHelper::ConfirmedDateFormat());
    return fullOk;
}

// ExpectQuickAsEveryStep for each text under each order and year; returns how many of them
// every step read as a date.
template <typename Orders, typename Years>
int ExpectQuickAsEveryStepForAll(const std::vector<QString> &texts, const Orders &orders, const Years &years)
{
    int dates = 0;
    for (const QString &s : texts)
        for (const char *order : orders)
            for (int year : years)
                dates += ExpectQuickAsEveryStep(s, order, year);
    return dates;
}

TEST_F(DateHelperTest, ShortcutsGiveWhatEveryStepGives)
{
    const char16_t *texts[] = {
        // digits and "/" only
        u"01/15/2019", u"15/01/2019", u"03/04/2019", u"2019/01/15", u"1/2/3", u"01/15", u"15/01", u"31/31/2019",
        u"02/29/2019", u"02/29/2020", u"29/02/2020", u"01/15/55", u"01/15/56", u"01/15/75", u"01/15/155",
        u"01/15/156", u"01/15/9998", u"01/15/9999", u"01/15/2019/", u"/01/15/2019", u"01//15", u"//", u"/",
        u"20190115", u"01152019", u"150119", u"19000115", u"1234567", u"123456789", u"12345/12345",
        u"2024013109300", u"20240131093000", u"202401310930001", u"12345678901234/1", u"1/12345678901234",
        u"00000000", u"0/0/0", u"1", u"12", u"123", u"00/00/0001", u"0001/01/01", u"13/13/13", u"12/12/12",
        u"5/6", u"05/06/07", u"2026/3/10",
        // no digit 1 to 9
        u"", u" ", u"0", u"00/00/0000", u"MERCHANT", u"STARBUCKS", u"JAN", u"January", u"Balance", u"--",
        u"O/O/OOOO", u"\u0661/\u0662/\u0663", u"\uFF11/\uFF12/\uFF13", u"DEC 0", u"$0.00",
        // other texts, which take every step either way
        u"15.01.2019", u"2019-01-15", u"Jan 15, 2019", u"15 Jan", u"01/15/2019 10:30", u"1/2/3 ", u" 1/2/3",
        u"1/2/3x", u"#1/2/3", u"1-2-3", u"1'2'3", u"MERCHANT 12 PURCHASE #12", u"\u0661/1/2019",
        // digits, "/" and "." (the shortcut of marked texts)
        u"1.2.3", u"15.01.2019", u"01.02.2019", u"1.2.2019", u"15.1.2019", u"5.13.2019", u"31.12.99", u"15.01.19",
        u"29.02.2020", u"29.02.2019", u"2019.01.15", u".15.01.2019", u"15.01.2019.", u"15..01.2019", u"15/01.2019",
        u"15.01/2019", u"15.01", u"1.5", u"12.50", u"0.5", u"123.45", u"1.234.567", u"20190115.5",
        u"20240131093000.5", u"12345678901234.1", u"2019.13.01", u"13.13.2019", u"00.00.0001", u"1.2.3.4",
        // and "," and "-" (the marked shortcut)
        u"-458,03", u"458,03", u"-224,10", u"12,05", u"-12,05", u"1.234,56", u"-1.234,56", u"1,234.56", u"12,50-",
        u"2019-01-15", u"15-01-2019", u"15-01-19", u"--15/01/2019", u"15,01,2019", u"-1,2,3", u"-1,2,3,4",
        u"1-2", u"20240131093000-5", u"15-01.2019", u"-", u"-,", u"1,2-3.4/5",
        // parts of many digits and leading zeros, and more than three parts of six or eight
        u"0015/0001/2019", u"15/000000001/2019", u"15/0000000001/2019", u"15/1/2147483648", u"1/2/00002019",
        u"15.000000012", u"1.2.3.45", u"1.2.3.4.5.", u"12,3.4-5", u"-1.2.3.4",
    };
    // Generated texts of digits and the marks "/", ".", "," and "-" in many arrangements.
    std::vector<QString> generated;
    {
        const char *parts[] = {"", "0", "1", "01", "9", "12", "13", "15", "29", "31", "32", "2019", "19", "155", "9999", "20190115"};
        const char *separators[] = {".", "/", "..", "./", ",", "-", "--", ",-", "-."};
        uint32_t seed = 7;
        const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        for (int i = 0; i < 120; ++i) {
            QString t = QLatin1String(next() % 4 == 0 ? "-" : "") + QLatin1String(parts[next() % std::size(parts)]);
            const int more = 1 + int(next() % 3);
            for (int k = 0; k < more; ++k)
                t += QLatin1String(separators[next() % 3 == 0 ? next() % std::size(separators) : next() % 2])
                     + QLatin1String(parts[next() % std::size(parts)]);
            generated.push_back(t);
        }
    }
    const char *orders[] = {"m/d/y", "d/m/y", "y/m/d", "", "Q"};
    const int years[] = {0, -1, 2021};
    std::vector<QString> all;
    for (const char16_t *text : texts)
        all.push_back(QString::fromUtf16(text));
    all.insert(all.end(), generated.begin(), generated.end());
    auto compare = [&] {
        for (const QString &s : all) {
            for (const char *order : orders) {
                for (int year : years) {
                    ExpectQuickAsEveryStep(s, order, year);
                }
            }
        }
    };
    compare();
    TDateHelper::ConsiderDotAsSeparator(false);
    compare();
    // A locale whose date separator is a character the shortcut must not pass over.
    for (QChar separator : {QChar(u'.'), QChar(u'-'), QChar(u','), QChar(u'0'), QChar(u'1')}) {
        rtl::TFormatSettings fs = rtl::TFormatSettings::EnglishUS();
        fs.ShortDateFormat = QStringLiteral("dd") + separator + QStringLiteral("mm") + separator + QStringLiteral("yyyy");
        fs.DateSeparator = separator;
        Restart(fs);
        compare();
    }
}

// Words of memos with one number (the shortcut for texts without a possible day) give what
// every step gives: generated texts of words, marks and digit runs of every length, under
// every order (one written "Y/M/D"), years for dates without one of 2 and 4 digits, both dot
// settings and a locale whose date separator is a digit.
TEST_F(DateHelperTest, MemoWordsGiveWhatEveryStepGives)
{
    using namespace Qt::StringLiterals;
    const char *words[] = {"KAUF", "JAN", "Okt.", "MON", "EST", "ST", "de", "x", "#", "+", "(UTC)", "12:30", "\"", "\t"};
    const char *gaps[] = {" ", "  ", "/", ".", "-", ",", "'", ""};
    // The edges of the shortcut: a run of a length that makes a date, a year whose digits
    // give the day, quotes and control characters, and timestamps.
    std::vector<QString> texts = {
        u"2019 JAN"_s, u"2019-Okt."_s, u"JAN 123"_s, u"OKT.1231"_s, u"KAUF  9999"_s, u"#12345"_s, u"123456"_s,
        u"x 191201"_s, u"1234567"_s, u"20190115"_s, u"JAN 20190115"_s, u"\"12\"345"_s, u"12\t345"_s,
        u"20240131093000"_s, u"20240131093000 x"_s, u"x 20240131093000"_s, u"20240131093000.5[x]"_s,
        u"1234567890123"_s, u"JAN 2019 EST"_s, u"MON 2019-JAN"_s,
    };
    uint32_t seed = 11;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 600; ++i) {
        QString t;
        const int tokens = 1 + int(next() % 3);
        for (int k = 0; k < tokens; ++k) {
            if (k > 0)
                t += QLatin1String(gaps[next() % std::size(gaps)]);
            if (next() % 2 == 0) {
                const int length = 1 + int(next() % 16);
                const bool yearFirst = next() % 2 == 0;  // many runs start with a plausible year
                for (int n = 0; n < length; ++n)
                    t += QChar(u'0' + (yearFirst && n < 4 ? "2019"[n] - '0' : int(next() % 10)));
            } else {
                t += QLatin1String(words[next() % std::size(words)]);
            }
        }
        texts.push_back(t);
    }
    const char *orders[] = {"m/d/y", "d/m/y", "y/m/d", "", "Y/M/D"};
    const int years[] = {-1, 7, 24, 2021};
    int dates = 0;
    auto compare = [&] { dates += ExpectQuickAsEveryStepForAll(texts, orders, years); };
    compare();
    TDateHelper::ConsiderDotAsSeparator(false);
    compare();
    Restart(rtl::TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    compare();
    rtl::TFormatSettings fs = rtl::TFormatSettings::EnglishUS();
    fs.DateSeparator = u'1';
    Restart(fs);
    compare();
    // The set holds dates too, so that a shortcut taking too much would show.
    EXPECT_GT(dates, 80);
}

// Texts of ten characters in the two layouts most dates have (2-2-4 and 4-2-2), with the
// same or different marks, other characters in the mark places and among the digits, give
// what every step gives, under every order, both dot settings and a locale whose date
// separator is a digit.
TEST_F(DateHelperTest, TenCharacterTextsGiveWhatEveryStepGives)
{
    const char16_t marks[] = {u'/', u'.', u',', u'-', u'/', u'.', u'-', u' ', u'\'', u'0', u'5', u'x'};
    uint32_t seed = 23;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    std::vector<QString> texts;
    for (int i = 0; i < 300; ++i) {
        const bool yearFirst = next() % 3 == 0;
        const qsizetype first = yearFirst ? 4 : 2;
        const qsizetype second = first + 3;
        const QChar mark = marks[next() % std::size(marks)];
        QString t;
        for (qsizetype k = 0; k < 10; ++k) {
            if (k == first || k == second)
                t += next() % 8 == 0 ? QChar(marks[next() % std::size(marks)]) : mark;
            else if (next() % 40 == 0)
                t += u'A';
            else  // mostly plausible days, months and years
                t += QChar(u'0' + int(next() % ((k == 0 || k == first + 1) ? 4 : 10)));
        }
        texts.push_back(t);
    }
    const char *orders[] = {"m/d/y", "d/m/y", "y/m/d", ""};
    const int years[] = {0, -1, 24};
    int dates = 0;
    auto compare = [&] { dates += ExpectQuickAsEveryStepForAll(texts, orders, years); };
    compare();
    TDateHelper::ConsiderDotAsSeparator(false);
    compare();
    rtl::TFormatSettings fs = rtl::TFormatSettings::EnglishUS();
    fs.DateSeparator = u'5';
    Restart(fs);
    compare();
    EXPECT_GT(dates, 500);
}

TEST_F(DateHelperTest, BadInputNeverCrashes)
{
    const char16_t *inputs[] = {u":", u"::::", u"T:", u"/", u"//", u"'''", u"(UTC", u" (UTC) ",
                                u"1:2:3:4", u"\u00A0", u"12:34:56", u"AB:CD:EF 1", u"..", u"1.", u",,,", u"\"\"1/2\"\"",
                                u"99999999999999999999/1/1", u"1/1/-5", u"-1/-1/2019"};
    for (const char16_t *in : inputs) {
        rtl::TDate d = 3;
        const bool ok = TDateHelper::ConvertDate(QString::fromUtf16(in), d, QString(), 0);
        if (!ok) {
            EXPECT_EQ(d, 0.0) << QString::fromUtf16(in).toStdString();
        }
    }
    rtl::TDate d = 3;
    EXPECT_FALSE(TDateHelper::ConvertDate(QString(10000, u'1'), d, QString(), 0));
}

} // namespace

namespace {

// A text converted again gives what it gave, proves again the order it proved, and follows
// every setting that the conversion reads: the dot switch, the current year, the year for
// dates without one, the month names of the format settings and the clock.
TEST_F(DateHelperTest, TextsConvertedAgainFollowTheSettings)
{
    const auto convert = [](const char16_t *text, const char *order = "m/d/y", int year = 0) {
        rtl::TDate d = 0;
        return TDateHelper::ConvertDate(QString::fromUtf16(text), d, QLatin1String(order), year) ? d : -1.0;
    };
    // (Texts that take every step: texts of digits and marks alone are not kept.)
    for (int round = 0; round < 2; ++round) {
        TDateHelper::SetConfirmedDateFormat(QStringLiteral("none"));
        EXPECT_EQ(convert(u"15/01/2019 10:30"), Day(2019, 1, 15));
        EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("d/m/y"));
    }

    EXPECT_EQ(convert(u"15.01.2019 10:30"), Day(2019, 1, 15));
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_EQ(convert(u"15.01.2019 10:30"), -1.0);
    TDateHelper::ConsiderDotAsSeparator(true);
    EXPECT_EQ(convert(u"15.01.2019 10:30"), Day(2019, 1, 15));

    EXPECT_EQ(convert(u"01/15/56 10:30"), -1.0);
    TDateHelper::SetCurrentYear(2030);
    EXPECT_EQ(convert(u"01/15/56 10:30"), Day(1956, 1, 15));

    EXPECT_EQ(convert(u"01/15 10:30"), Day(2026, 1, 15));
    TDateHelper::SetDefaultYear(2020);
    EXPECT_EQ(convert(u"01/15 10:30"), Day(2020, 1, 15));
    EXPECT_EQ(convert(u"01/15 10:30", "m/d/y", 2021), Day(2021, 1, 15));

    EXPECT_EQ(convert(u"15 Quin 2019"), -1.0);
    rtl::FormatSettings().ShortMonthNames[0] = QStringLiteral("Quin");
    EXPECT_EQ(convert(u"15 Quin 2019"), Day(2019, 1, 15));

    // A two-digit year proves its order only when it lies in the five years up to today's.
    TDateHelper::SetConfirmedDateFormat(QStringLiteral("none"));
    EXPECT_EQ(convert(u"15/01/24 10:30"), Day(2024, 1, 15));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("d/m/y"));
    {
        rtl::ScopedFixedClock later(rtl::EncodeDate(2040, 3, 10));
        TDateHelper::SetConfirmedDateFormat(QStringLiteral("none"));
        EXPECT_EQ(convert(u"15/01/24 10:30"), Day(2024, 1, 15));
        EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("none"));
    }
}

} // namespace

namespace {

// Whether the last conversion read the clock: only a date whose order its day proves, with a
// year of two digits (or, without marks, any year), asks for today's year; each conversion
// answers for itself, a kept answer included.
TEST_F(DateHelperTest, LastConversionTellsWhetherItReadTheClock)
{
    struct Case {
        const char16_t *text;
        bool readsClock;
    };
    // In this order, so that each answer follows one that differs.
    const Case cases[] = {
        {u"15/01/24 10:30", true},    // every step; day 13 or more, two-digit year
        {u"15/01/2019 10:30", false}, // four-digit year after 2000
        {u"15/01/24", true},          // digits and marks alone
        {u"01/02/24", false},         // day below 13 proves nothing
        {u"15/01/24", true},
        {u"no date", false},
        {u"15/01/24 10:30", true},    // never kept: the steps run again
        {u"15/01/2019 10:30", false}, // kept
        {u"15/01/24", true},
        {u"KAUF 9999", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        rtl::TDate d = 0;
        TDateHelper::ConvertDate(QString::fromUtf16(c.text), d, QStringLiteral("m/d/y"), 0);
        EXPECT_EQ(TDateHelper::LastConversionReadClock(), c.readsClock);
    }
}

} // namespace
