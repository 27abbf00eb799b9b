/*
 * Checks rtl::NumberFormat, which parses a spreadsheet number format code and renders a double or
 * a text through it. A parameterised suite feeds rows of code, value, expected text and date
 * system to formatNumber. Further tests cover the built-in format ids, the text section used by
 * formatText, and a sweep of malformed codes against extreme values. The built-in short date test
 * shows that rendering reads the process-wide format settings at call time, so a
 * ScopedFormatSettings changes the output of a NumberFormat built before it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/FormatSettings.h"
#include "platform/NumberFormat.h"

namespace {

// date1904 defaults to false, so rows use the 1900 date system unless they set it, as only the
// last two do.
struct Case {
    const char *code;
    double value;
    const char *expected;
    bool date1904 = false;
};

class NumberFormatRender : public ::testing::TestWithParam<Case> {};

TEST_P(NumberFormatRender, RendersAsTheSheetDisplays)
{
    const Case &c = GetParam();
    // A fresh NumberFormat is built per row, so both parsing and rendering of each code are
    // exercised. A failure prints the code and the value.
    EXPECT_EQ(rtl::NumberFormat(QString::fromUtf8(c.code)).formatNumber(c.value, c.date1904), QString::fromUtf8(c.expected))
        << "format " << c.code << " value " << c.value;
}

// Worked rows: each trailing comma divides by 1000, so "#,##0," turns 1234567 into 1234.567 and
// shows 1,235, and ",," divides by a million to give 1.2. Serial 60 is the 29 February 1900 kept
// by the 1900 system, so 61 is 1 March. The 1904 rows sit 1462 days below the 1900 ones (45000 -
// 43538). 0.9999999 of a day rounds up to a whole day, so h shows 0, while [h] counts elapsed
// hours: 1.5 days is 36.
INSTANTIATE_TEST_SUITE_P(
    NumberFormat, NumberFormatRender,
    ::testing::Values(
        // General: up to 11 significant digits, scientific from 1E+11 on.
        Case{"General", 1234.5, "1234.5"}, Case{"General", 0.1 + 0.2, "0.3"},
        Case{"General", 12345678901.0, "12345678901"}, Case{"General", 123456789012.0, "1.23457E+11"},
        Case{"General", -1.0 / 3, "-0.33333333333"}, Case{"General", 0.000123, "0.000123"},
        Case{"General", 0, "0"}, Case{"General", 1e-12, "1E-12"},
        // Placeholders, rounding half away from zero on the decimal value.
        Case{"0", 2.5, "3"}, Case{"0", -2.5, "-3"}, Case{"0.00", 1.005, "1.01"}, Case{"0.00", -0.001, "0.00"},
        Case{"#.##", 0.5, ".5"}, Case{"000-00", 12345, "123-45"}, Case{"0.0#", 2, "2.0"},
        Case{"#,##0.00", 1234567.891, "1,234,567.89"}, Case{"#,##0", 999.5, "1,000"},
        Case{"#,##0,", 1234567, "1,235"}, Case{"0.0,,", 1234567, "1.2"},
        // Sections: positive; negative; zero; text.
        Case{"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"}, Case{"#,##0.00;(#,##0.00)", 0, "0.00"},
        Case{"#,##0.00;(#,##0.00);\"-\"", 0, "-"}, Case{"0.0;[Red]-0.0", -0.5, "-0.5"},
        Case{"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", -42, "(42.00)"},
        Case{"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", 0, "-"},
        // Conditions and colours.
        Case{"[Red][<0]\"neg\";[>0]\"pos\";\"zero\"", -1, "neg"},
        Case{"[Red][<0]\"neg\";[>0]\"pos\";\"zero\"", 0, "zero"},
        Case{"[>=1000]#,##0;0.00", 999.5, "999.50"}, Case{"[>=1000]#,##0;0.00", 1000, "1,000"},
        // Percent, scientific, fractions, literals, currency tags.
        Case{"0%", 0.125, "13%"}, Case{"0.00%", -0.5, "-50.00%"},
        Case{"0.00E+00", 12345, "1.23E+04"}, Case{"0.00E+00", 0.00012, "1.20E-04"},
        Case{"##0.0E+0", 12345, "12.3E+3"},
        Case{"# ?/?", 3.5, "3 1/2"}, Case{"# ?\?/?\?", 0.75, "3/4"}, Case{"?/8", 0.375, "3/8"},
        Case{"# ?/?", 4, "4"},
        Case{"[$€-407] #,##0.00", 1234.5, "€ 1,234.50"}, Case{"\"USD \"0.00", 5, "USD 5.00"},
        Case{"0\\ \\k\\g", 3, "3 kg"}, Case{"0\" items\"", 12, "12 items"},
        // Dates and times in the 1900 system, with its 29 February 1900.
        Case{"yyyy-mm-dd", 45000, "2023-03-15"}, Case{"d-mmm-yy", 45000, "15-Mar-23"},
        Case{"dddd, mmmm d, yyyy", 45000, "Wednesday, March 15, 2023"},
        Case{"yyyy-mm-dd", 1, "1900-01-01"}, Case{"yyyy-mm-dd", 59, "1900-02-28"},
        Case{"yyyy-mm-dd", 60, "1900-02-29"}, Case{"yyyy-mm-dd", 61, "1900-03-01"},
        Case{"dd.mm.yyyy hh:mm", 45000.5, "15.03.2023 12:00"},
        Case{"h:mm AM/PM", 0.75, "6:00 PM"}, Case{"h:mm a/p", 0.25, "6:00 a"},
        Case{"h:mm:ss", 0.9999999, "0:00:00"}, Case{"[h]:mm:ss", 1.5, "36:00:00"},
        Case{"mm:ss.0", 61.5 / 86400, "01:01.5"}, Case{"yyyy-mm-dd", -1, "-1"},
        Case{"yyyy-mm-dd", 1e9, "1000000000"},
        // The 1904 system.
        Case{"yyyy-mm-dd", 0, "1904-01-01", true}, Case{"yyyy-mm-dd", 43538, "2023-03-15", true}));

TEST(NumberFormat, BuiltinShortDateFollowsTheFormatSettings)
{
    // Before the scope, the expected texts assume the process settings give M/D/YYYY order with
    // '/'. Id 22 appends a 24-hour time, so 0.75 of a day shows as 18:00.
    const rtl::NumberFormat f = rtl::NumberFormat::Builtin(14);
    EXPECT_TRUE(f.isDateTime());
    EXPECT_EQ(f.formatNumber(45000), QStringLiteral("3/15/2023"));
    EXPECT_EQ(f.formatNumber(60), QStringLiteral("2/29/1900"));
    EXPECT_EQ(f.formatNumber(43538, true), QStringLiteral("3/15/2023"));
    EXPECT_EQ(rtl::NumberFormat::Builtin(22).formatNumber(45000.75), QStringLiteral("3/15/2023 18:00"));

    // Only these fields change. The '/' in "dd/mm/yyyy" stands for DateSeparator rather than a
    // literal slash, so 45000 shows as 15.03.2023.
    rtl::TFormatSettings de = rtl::TFormatSettings::EnglishUS();
    de.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    de.DateSeparator = u'.';
    de.DecimalSeparator = u',';
    de.ThousandSeparator = u'.';
    rtl::ScopedFormatSettings scope(de);
    EXPECT_EQ(f.formatNumber(45000), QStringLiteral("15.03.2023"));
    EXPECT_EQ(f.formatNumber(60), QStringLiteral("29.02.1900"));
    // The ',' and '.' of a format code also follow the settings, so "#,##0.00" renders -1234.5
    // with '.' grouping and a ',' decimal point. FormatGeneralNumber uses the same decimal
    // separator.
    EXPECT_EQ(rtl::NumberFormat(QStringLiteral("#,##0.00")).formatNumber(-1234.5), QStringLiteral("-1.234,50"));
    EXPECT_EQ(rtl::FormatGeneralNumber(0.5), QStringLiteral("0,5"));
}

TEST(NumberFormat, BuiltinTableAndTextSection)
{
    // Built-in ids stand for fixed codes, as the outputs show: 4 gives grouped two decimals, 10 a
    // two-decimal percent, 39 negatives in parentheses, and 46 elapsed hours (2.25 days is 54
    // hours).
    EXPECT_EQ(rtl::NumberFormat::Builtin(4).formatNumber(1234.5), QStringLiteral("1,234.50"));
    EXPECT_EQ(rtl::NumberFormat::Builtin(10).formatNumber(0.1234), QStringLiteral("12.34%"));
    EXPECT_EQ(rtl::NumberFormat::Builtin(39).formatNumber(-7), QStringLiteral("(7.00)"));
    EXPECT_EQ(rtl::NumberFormat::Builtin(46).formatNumber(2.25), QStringLiteral("54:00:00"));
    EXPECT_TRUE(rtl::NumberFormat::Builtin(30).isGeneral());  // no fixed meaning: General
    EXPECT_EQ(rtl::NumberFormat::Builtin(49).formatText(QStringLiteral("abc")), QStringLiteral("abc"));
    // The fourth section is the text section, and '@' in it stands for the text. A code without a
    // text section returns the text unchanged, as the next line shows.
    EXPECT_EQ(rtl::NumberFormat(QStringLiteral("0;-0;0;\"[\"@\"]\"")).formatText(QStringLiteral("t")), QStringLiteral("[t]"));
    EXPECT_EQ(rtl::NumberFormat(QStringLiteral("0.00")).formatText(QStringLiteral("as is")), QStringLiteral("as is"));
}

TEST(NumberFormat, NeverShowsHashesAndSurvivesOddCodes)
{
    // Codes include cut-off brackets, a lone quote, escape, padding or fill character, empty
    // sections and a 34-place decimal. Values include NaN, both infinities and serials on either
    // side of 2958466. The only property checked is that no output holds "##".
    const char *codes[] = {"0", "#,##0.00", "yyyy-mm-dd", "[h]:mm", "0.00E+00", "# ?/?", "[", "\"", "\\", "_", "*",
                           ";;;", "[<>]0", "E+", "0/", "[$", "@;@;@;@;@", "mmmmmmmm", "0.0000000000000000000000000000000000"};
    const double values[] = {0, -1, 1e300, -1e300, 1e-300, 2958465.9999999, 2958466, 1e15 + 0.5, NAN, INFINITY};
    for (const char *code : codes) {
        const rtl::NumberFormat f{QString::fromLatin1(code)};
        for (double v : values) {
            const QString s = f.formatNumber(v);
            EXPECT_FALSE(s.contains(QStringLiteral("##"))) << code << " " << v << " -> " << s.toStdString();
        }
    }
    // A plain "0" code prints a large integer in full, all 21 digits of 1e20, rather than in
    // exponent form.
    EXPECT_EQ(rtl::NumberFormat(QStringLiteral("0")).formatNumber(1e20), QStringLiteral("100000000000000000000"));
}

} // namespace
