/*
 * Checks the string and number conversions of platform/Numbers: strict integer and float readers,
 * the optional exponent, the two rounding helpers, FormatFloat pattern rendering and the general
 * form of FloatToStr. The read tests seed the output with -777 and check it afterwards, which
 * fixes the rule that a failed read leaves its output untouched. A randomised test compares the
 * float reader bit for bit with std::from_chars. Calls without an explicit separator take it from
 * the process-wide FormatSettings() at each call, as the test with ScopedDecimalSeparator shows.
 */
#include <gtest/gtest.h>

#include "PlatformTestPrint.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "platform/FormatSettings.h"
#include "platform/Numbers.h"

using namespace rtl;

TEST(NumbersTest, IntegerConversionIsStrict)
{
    struct Case {
        const char *text;
        bool ok;
        int value;
    };
    // Leading spaces or tabs, a sign, leading zeros and the full int range are accepted. Trailing
    // space, 0x or $ prefixes, an empty or blank text, a bare sign, fractions, exponents and any
    // value one past either limit are rejected.
    const Case cases[] = {
        {"42", true, 42},           {" -42", true, -42},        {"\t+7", true, 7},
        {"007", true, 7},           {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<int>::min()},
        {"2147483648", false, 0},   {"-2147483649", false, 0},  {"99999999999999999999", false, 0},
        {"0x1F", false, 0},         {"$1F", false, 0},          {"12 ", false, 0},
        {"", false, 0},             {"  ", false, 0},           {"-", false, 0},
        {"1.0", false, 0},          {"--1", false, 0},          {"1e3", false, 0},
    };
    for (const Case &c : cases) {
        int value = -777;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -777) << c.text;  // untouched on failure
    }
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), 99), 99);
    qint64 big = 0;
    // The 64-bit reader keeps the same limits rule: the minimum is accepted and one past the
    // maximum is rejected.
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("-9223372036854775808"), big));
    EXPECT_EQ(big, std::numeric_limits<qint64>::min());
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("9223372036854775808"), big));
}

TEST(NumbersTest, FloatConversionAcceptsOnlySignDigitsAndOneSeparator)
{
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    // Without the exponent flag, only an optional sign, digits and at most one separator are
    // accepted, with at least one digit, so "." and "-." fail. No whitespace is allowed on either
    // side, unlike the integer reader, and neither are NaN or infinity words, hex, exponents or
    // grouping marks. A 30-digit integer still reads, as the nearest double.
    const Case cases[] = {
        {"12.5", true, 12.5},   {"-12.5", true, -12.5}, {"+3", true, 3},     {".5", true, 0.5},
        {"5.", true, 5},        {"007", true, 7},       {"0.1", true, 0.1},  {"2.675", true, 2.675},
        {"999999999999.99", true, 999999999999.99},
        {"123456789012345678901234567890", true, 123456789012345678901234567890.0},
        {"", false, 0},         {"-", false, 0},        {"+", false, 0},     {".", false, 0},
        {"-.", false, 0},       {"1.2.3", false, 0},    {"1,5", false, 0},   {" 1", false, 0},
        {"1 ", false, 0},       {"nan", false, 0},      {"NaN", false, 0},   {"inf", false, 0},
        {"-Infinity", false, 0}, {"0x10", false, 0},    {"0x1p3", false, 0}, {"1e5", false, 0},
        {"1.5E+10", false, 0},  {"--5", false, 0},      {"5-", false, 0},    {"1'000", false, 0},
    };
    for (const Case &c : cases) {
        double value = -777;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), value, u'.'), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -777) << c.text;
    }
    double value = 0;
    // The separator passed is the only one accepted: with ',' given, "1.5" fails.
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1,5"), value, u','));
    EXPECT_EQ(value, 1.5);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.5"), value, u','));
}

TEST(NumbersTest, ExponentOnlyWhenAllowed)
{
    double value = 0;
    // The fourth argument allows an exponent. A result below the smallest double reads as 0 and
    // succeeds, while one above the largest fails.
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1.5E+10"), value, u'.', true));
    EXPECT_EQ(value, 1.5e10);
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("-2e-3"), value, u'.', true));
    EXPECT_EQ(value, -0.002);
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1e-400"), value, u'.', true));  // underflow reads as 0
    EXPECT_EQ(value, 0.0);
    value = 5;
    // The value is reset to 5 so that each failing text must leave exactly 5 behind.
    for (const char *bad : {"1e400", "1e", "1e+", "e5", "1e5.0", "1e 5", "1E5x", "nan", "inf"}) {
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(bad), value, u'.', true)) << bad;
        EXPECT_EQ(value, 5) << bad;
    }
    // Out of range: the side (too large or too small) follows the whole value, not the
    // exponent's sign alone.
    struct Case {
        QString text;
        bool ok;
        double value;
    };
    // The range is judged on digits and exponent together. "1" with 400 zeros and e-10 is 1e390
    // and fails despite the negative exponent, while the same digits with e-500 give 1e-100.
    // 0.00001e400 is 1e395 and fails, and a 20-digit negative exponent reads as 0.
    const Case cases[] = {
        {QStringLiteral("1") + QString(400, u'0') + QStringLiteral("e-10"), false, 0},  // 1e390
        {QStringLiteral("-1") + QString(400, u'0') + QStringLiteral("e-10"), false, 0},
        {QStringLiteral("0.") + QString(400, u'0') + QStringLiteral("1e5"), true, 0.0},   // 1e-396
        {QStringLiteral("1") + QString(400, u'0') + QStringLiteral("e-500"), true, 1e-100},
        {QStringLiteral("0.") + QString(400, u'0') + QStringLiteral("1"), true, 0.0},
        {QStringLiteral("1") + QString(400, u'0'), false, 0},
        {QStringLiteral("0.00001e400"), false, 0},
        {QStringLiteral("1e-99999999999999999999"), true, 0.0},
        {QStringLiteral("1e99999999999999999999"), false, 0},
    };
    for (const Case &c : cases) {
        value = -777;
        EXPECT_EQ(TryStrToFloat(c.text, value, u'.', true), c.ok) << c.text.left(40).toStdString();
        EXPECT_EQ(value, c.ok ? c.value : -777) << c.text.left(40).toStdString();
    }
}

// Plain decimals of every length around the 15 digits that are read by whole number and power
// of ten: each gives bit for bit what the standard reading of the same text gives (the sign of
// zero included).
TEST(NumbersTest, PlainDecimalsReadAsTheStandardReadingDoes)
{
    // The fixed seed makes every run draw the same 20000 texts. Lengths run from 1 to 19 digits,
    // around the 15-digit boundary.
    uint32_t seed = 5;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    int read = 0;
    for (int i = 0; i < 20000; ++i) {
        const int length = 1 + int(next() % 19);
        std::string digits;
        for (int k = 0; k < length; ++k)
            digits += char('0' + (k == 0 && next() % 3 == 0 ? 0 : next() % 10));
        std::string plain = digits;
        // point ranges from -1 to length: 0 puts the point first (".5"), and length puts it last
        // ("5.").
        const int point = int(next() % (length + 2)) - 1;  // -1: no point
        if (point >= 0)
            plain.insert(size_t(point), ".");
        // 0 means no sign, 1 '-' and 2 '+'. The '+' goes only into the Qt text, because from_chars
        // rejects a leading plus. plain always keeps '.', which from_chars expects.
        const uint32_t sign = next() % 3;
        const QChar separator = next() % 2 == 0 ? QChar(u'.') : QChar(u',');
        QString text = QString::fromStdString(plain);
        text.replace(u'.', separator);
        if (sign > 0)
            text.prepend(sign == 1 ? u'-' : u'+');
        if (sign == 1)
            plain.insert(0, "-");

        double expected = 0;
        const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), expected);
        // The standard reading counts only if it consumes the whole string, and the reader must
        // then succeed exactly when it does. The closing count check keeps the test from passing
        // on mostly rejected texts.
        const bool standardOk = r.ec == std::errc() && r.ptr == plain.data() + plain.size();
        double value = -777;
        ASSERT_EQ(TryStrToFloat(text, value, separator), standardOk) << text.toStdString();
        if (!standardOk)
            continue;
        ++read;
        // memcmp rather than == so that -0.0 and 0.0, which compare equal, must also match in
        // sign.
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text.toStdString() << " " << value;
    }
    EXPECT_GT(read, 19000);
}

TEST(NumbersTest, ProcessWideSeparatorIsReadAtEachCall)
{
    double value = 0;
    {
        // Inside the guard, the overloads without a separator read ',', so "12.5" fails and
        // StrToFloatDef returns its default of -1. FormatFloat writes ',' as well.
        ScopedDecimalSeparator comma(u',');
        EXPECT_TRUE(TryStrToFloat(QStringLiteral("12,5"), value));
        EXPECT_EQ(value, 12.5);
        EXPECT_EQ(StrToFloatDef(QStringLiteral("12.5"), -1), -1);
        EXPECT_EQ(FormatFloat(QStringLiteral("0.00;-0.00"), -12.34), QStringLiteral("-12,34"));
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, QChar(u'.'));
    EXPECT_EQ(StrToFloatDef(QStringLiteral("12.5"), -1), 12.5);
}

TEST(NumbersTest, RoundHalfEvenAndHalfAwayFromZero)
{
    // Ties go to the even integer (0.5 to 0, 2.5 to 2, -3.5 to -4), while non-ties such as 2.4999
    // round normally.
    const double even[][2] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {7, 7}};
    for (const auto &c : even)
        EXPECT_EQ(RoundHalfEven(c[0]), c[1]) << c[0];

    // The double nearest 2.675 lies a little below it, so rounding that binary value would give
    // 2.67. The helper rounds the decimal value as written.
    EXPECT_EQ(RoundHalfAwayFromZero(2.675, 2), 2.68);  // the decimal value, not the binary one
    EXPECT_EQ(RoundHalfAwayFromZero(1.005, 2), 1.01);
    EXPECT_EQ(RoundHalfAwayFromZero(0.125, 2), 0.13);
    EXPECT_EQ(RoundHalfAwayFromZero(-2.5, 0), -3);
    EXPECT_EQ(RoundHalfAwayFromZero(2.5, 0), 3);
    EXPECT_EQ(RoundHalfAwayFromZero(1234.5678, 3), 1234.568);
    EXPECT_EQ(RoundHalfAwayFromZero(999.995, 2), 1000);
    // A negative value that rounds to zero yields a zero whose sign bit is clear.
    const double tiny = RoundHalfAwayFromZero(-0.001, 2);
    EXPECT_EQ(tiny, 0);
    EXPECT_FALSE(std::signbit(tiny));
}

TEST(NumbersTest, FormatFloatPatterns)
{
    struct Case {
        const char *pattern;
        double value;
        const char *expected;
    };
    // Sections are positive;negative;zero. A leading ',' turns on grouping, '0' forces a digit and
    // '#' shows one only if needed. Text in double or single quotes is literal. With no negative
    // section, '-' goes before the padded digits. A value that rounds to zero takes the zero
    // section, or shows unsigned.
    const Case cases[] = {
        {"0.00;-0.00", 2.675, "2.68"},
        {"0.00;-0.00", -2.675, "-2.68"},
        {"0.00;-0.00", 1234.5, "1234.50"},
        {"0.00;-0.00", -1234.5, "-1234.50"},
        {"0.00;-0.00", 0, "0.00"},
        {"0.00;-0.00", -0.0, "0.00"},
        {"0.00;-0.00", -0.001, "0.00"},          // rounds to zero: no negative zero
        {"0.00;-0.00", -0.005, "-0.01"},
        {"0.00;-0.00", 999.995, "1000.00"},
        {"0.00;-0.00", 123456789012.345, "123456789012.35"},
        {"0.00;-0.00", 999999999999.99, "999999999999.99"},
        {",0.00;-,0.00", 1234567.891, "1,234,567.89"},
        {",0.00;-,0.00", -1234.5, "-1,234.50"},
        {",0.00;-,0.00", 12.5, "12.50"},
        {",0.00;-,0.00", 999.999, "1,000.00"},
        {",0.00;-,0.00", -0.004, "0.00"},
        {"0.000000", 100, "100.000000"},
        {"0.000000", -1005, "-1005.000000"},     // no negative section: '-' before the digits
        {"0.000000", -0.0000001, "0.000000"},
        {"0.;-0.", 5.5, "6"},
        {"0.;-0.", -5.5, "-6"},
        {"0.;-0.", 0.4, "0"},
        {"0.0000000000000", 0.1, "0.1000000000000"},
        {"#.##", 0.5, ".5"},
        {"0.##", 5, "5"},
        {"0.##", 5.125, "5.13"},
        {"00000", 42, "00042"},
        {"\"$\"0.00", 5, "$5.00"},
        {"0.00 'USD'", 5, "5.00 USD"},
        {"0.00;(0.00);zero", -3, "(3.00)"},
        {"0.00;(0.00);zero", 0, "zero"},
        {"0.00;(0.00);zero", -0.001, "zero"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value, u'.', u','), QString::fromUtf8(c.expected))
            << c.pattern << " " << c.value;
    // Parsed patterns are kept between calls: the result never depends on the patterns used
    // before (here the same cases backwards, each pattern coming back after others).
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(it->pattern), it->value, u'.', u','), QString::fromUtf8(it->expected))
            << it->pattern << " " << it->value;
    EXPECT_EQ(FormatFloat(QStringLiteral("00000;-00000"), -42, u'.', u','), QStringLiteral("-00042"));
    EXPECT_EQ(FormatFloat(QStringLiteral("00000"), -42, u'.', u','), QStringLiteral("-00042"));
    // Grouping also runs through the padding zeros, with the sign in front: -1234 becomes
    // -0,001,234.
    EXPECT_EQ(FormatFloat(QStringLiteral(",0000000"), -1234, u'.', u','), QStringLiteral("-0,001,234"));
    // The third and fourth arguments are the decimal and thousand separators, here swapped to ','
    // and '.'.
    EXPECT_EQ(FormatFloat(QStringLiteral(",0.00;-,0.00"), -1234567.5, u',', u'.'), QStringLiteral("-1.234.567,50"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 1234.5, u',', u'.'), QStringLiteral("1234,50"));
}

TEST(NumbersTest, FloatToStrGeneralForm)
{
    struct Case {
        double value;
        const char *expected;
    };
    // FloatToStr keeps 15 significant digits. Integers with up to 15 digits print in full, while
    // 16 or more, and values below 1e-4, switch to an exponent written as E15 or E-5, with no plus
    // sign or padding. NaN and infinity print in uppercase.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {12.5, "12.5"},
        {-0.1, "-0.1"},
        {0.1 + 0.2, "0.3"},  // 15 significant digits
        {100, "100"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},  // 16 integer digits
        {1.5e20, "1.5E20"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.25e-7, "-1.25E-7"},
        {999999999999.99, "999999999999.99"},
        {std::nan(""), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStr(c.value, u'.'), QString::fromUtf8(c.expected)) << c.value;
    EXPECT_EQ(FloatToStr(1234.5, u','), QStringLiteral("1234,5"));
    EXPECT_EQ(IntToStr(-5), QStringLiteral("-5"));
    // What FloatToStr writes reads back.
    double back = 0;
    // The exponent flag is needed for the read back, since FloatToStr writes forms such as 1.5E20
    // and 1E-5.
    for (double v : {12.5, -0.1, 1.5e20, 0.00001, 999999999999.99}) {
        ASSERT_TRUE(TryStrToFloat(FloatToStr(v, u'.'), back, u'.', true)) << v;
        EXPECT_EQ(back, v);
    }
}
