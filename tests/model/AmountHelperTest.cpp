// Amount recognition: clean-up of markers, currencies and separators, strict and non-strict
// conversion, the amount limit and the decimal separator of the format settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "model/AmountHelper.h"
#include "platform/FormatSettings.h"

namespace {

// Each test starts from en_US settings held by this member, so tests that write
// rtl::FormatSettings().DecimalSeparator directly still begin from a known decimal point.
class AmountHelperTest : public ::testing::Test {
protected:
    // Every test starts from en_US (decimal point); tests about the comma set it themselves.
    rtl::ScopedFormatSettings settings_{rtl::TFormatSettings::EnglishUS()};
};

// One table row: the text and what strict and non-strict conversion should each give for it.
struct AmountCase {
    const char16_t *text;
    std::optional<double> strict;     // nullopt: no amount
    std::optional<double> nonStrict;
};

// Checks one conversion. An expected value is compared with EXPECT_DOUBLE_EQ, which allows a few
// units in the last place. An expected failure needs a false result and a value of exactly 0.0.
void ExpectConversion(const QString &text, bool strict, std::optional<double> expected)
{
    double value = 12345.0;  // any garbage: a failure must reset it to 0
    const bool ok = TAmountHelper::TryConvertAmount(text, value, strict);
    // Every table row goes through this one call site, so the trace carries the text and the mode
    // into any failure message.
    SCOPED_TRACE(QStringLiteral("'%1' strict=%2").arg(text).arg(strict).toStdString());
    if (expected) {
        EXPECT_TRUE(ok);
        EXPECT_DOUBLE_EQ(value, *expected);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(value, 0.0);
    }
}

// Each row is run twice, strict first and then non-strict, under whatever format settings are
// current when the table runs.
void RunTable(const std::initializer_list<AmountCase> &cases)
{
    for (const AmountCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        ExpectConversion(text, true, c.strict);
        ExpectConversion(text, false, c.nonStrict);
    }
}

// Short name so that rejected cases read as a third column in the tables.
const std::nullopt_t no = std::nullopt;

// With a decimal point in the settings, a comma before exactly three digits is taken as grouping,
// so "1,234" gives 1234. Before two or four digits, as in "12,5" and "12,3456", the comma is the
// decimal mark. "1.234.56" mixes a three-digit group with a two-digit tail and is rejected.
TEST_F(AmountHelperTest, NationalFormsWithDecimalPoint)
{
    RunTable({
        {u"(1,234.56)", -1234.56, -1234.56},
        {u"(1.234,56)", -1234.56, -1234.56},
        {u"1.234,56", 1234.56, 1234.56},
        {u"1.234.567,89", 1234567.89, 1234567.89},
        {u"1,234", 1234, 1234},
        {u"1,234,567", 1234567, 1234567},
        {u"12,5", 12.5, 12.5},
        {u"12,3456", 12.3456, 12.3456},
        {u",5", 0.5, 0.5},
        {u"\u00A3 1 234,56", 1234.56, 1234.56},
        {u"1\u00A0234,56", 1234.56, 1234.56},
        {u"1'234.50", 1234.5, 1234.5},
        {u"1.234.56", no, no},
        {u"--5", 5, 5},
        {u"  42  ", 42, 42},
        {u"0", 0, 0},
    });
}

// Codes and symbols before or after the number are dropped in both modes. The last three rows take
// an overline, an underscore or a 0x96 character before the dollar or the number as a minus sign.
TEST_F(AmountHelperTest, CurrencyCodesAndSymbols)
{
    RunTable({
        {u"12.50 USD", 12.5, 12.5},
        {u"US$12.50", 12.5, 12.5},
        {u"$-12.50", -12.5, -12.5},
        {u"GBP 5.00", 5, 5},
        {u"EUR 7,25", 7.25, 7.25},
        {u"7,25 \u20AC", 7.25, 7.25},
        {u"\u00E2\u201A\u00AC7.25", 7.25, 7.25},  // euro sign's UTF-8 bytes read as Windows-1252
        {u"\u00A5100", 100, 100},
        {u"AED 3.10", 3.1, 3.1},
        {u"12.50 KT", 12.5, 12.5},
        {u"#12.50", 12.5, 12.5},
        {u"+12.50", 12.5, 12.5},
        // Minus signs of damaged exports.
        {u"\u00AF$12.50", -12.5, -12.5},
        {u"_$12.50", -12.5, -12.5},
        {u"\u0096 12.50", -12.5, -12.5},
    });
}

// Trailing minus, D, DR, CR, OD and DB all give a negative value, and a lone C leaves it positive.
// "-12.50 CR" is rejected: clean-up turns it into "-12.50-", which carries two signs (see
// CleanupSteps).
TEST_F(AmountHelperTest, SignMarkers)
{
    RunTable({
        {u"12.50-", -12.5, -12.5},
        {u"100.00 DR", -100, -100},
        {u"100.00D", -100, -100},
        {u"12.50 D", -12.5, -12.5},
        {u"12.50d", -12.5, -12.5},
        {u"100.00 CR", -100, -100},
        {u"100.00CR", -100, -100},
        {u"50.00 OD", -50, -50},
        {u"100.00C", 100, 100},
        {u"25.00 DB", -25, -25},
        {u"100.00DR", -100, -100},  // a debit marker right after the number
        {u"-12.50 CR", no, no},
    });
}

// Strict mode rejects these texts. Non-strict mode reads the number but keeps its own sign, so the
// final D of CAD, PAID or FOOD is never taken as a debit marker.
TEST_F(AmountHelperTest, WordOrCurrencyEndingInDNeverFlipsTheSign)
{
    RunTable({
        {u"100.00 CAD", no, 100},
        {u"25.00 AUD", no, 25},
        {u"12.50 PAID", no, 12.5},
        {u"12.50 GOOD", no, 12.5},
        {u"12.50 FOOD", no, 12.5},
        {u"-12.50 CAD", no, -12.5},
    });
}

// "12.50 EACH" fails even in non-strict mode, although "Total: 12.50" and "Amount 1,234.56 paid"
// pass. So the non-strict trimming cannot be relied on to drop every word.
TEST_F(AmountHelperTest, LeadingAndTrailingWordsOnlyInNonStrictMode)
{
    RunTable({
        {u"Total: 12.50", no, 12.5},
        {u"12.50 EACH", no, no},  // the trimming stops at the E, which is rejected
        {u"Amount 1,234.56 paid", no, 1234.56},
    });
}

// Exponent forms, NaN and infinity spellings, hex and fractions are rejected in both modes, even
// where a general number parser would accept them.
TEST_F(AmountHelperTest, NotAnAmount)
{
    RunTable({
        {u"", no, no},
        {u"-", no, no},
        {u".", no, no},
        {u"abc", no, no},
        {u"1.5E+10", no, no},
        {u"1e5", no, no},
        {u"nan", no, no},
        {u"NaN", no, no},
        {u"inf", no, no},
        {u"-inf", no, no},
        {u"Infinity", no, no},
        {u"0x1A", no, no},
        {u"1/2", no, no},
    });
}

// Only positive values are bounded: 999999999999.99 passes, while 999999999999.991 and
// 1000000000000 fail. Negative values of any size pass, for example -5000000000000.
TEST_F(AmountHelperTest, UpperLimitAppliesToTheSignedValue)
{
    RunTable({
        {u"999999999999.99", 999999999999.99, 999999999999.99},
        {u"999999999999.991", no, no},
        {u"1000000000000", no, no},
        {u"-1000000000000", -1e12, -1e12},
        {u"-5000000000000", -5e12, -5e12},
        {u"(1,000,000,000,000.00)", -1e12, -1e12},
    });
}

// The text is measured with its padding: 5 characters plus 115 spaces is 120 and still converts, 5
// plus 116 is 121 and fails in both modes.
TEST_F(AmountHelperTest, TextLengthLimit)
{
    const QString at120 = QStringLiteral("12.50") + QString(115, u' ');
    const QString at121 = QStringLiteral("12.50") + QString(116, u' ');
    ExpectConversion(at120, true, 12.5);
    ExpectConversion(at120, false, 12.5);
    ExpectConversion(at121, true, std::nullopt);
    ExpectConversion(at121, false, std::nullopt);
}

// With a decimal comma, "1,234" becomes 1.234 and "1,234,567" has too many commas to read. A point
// that follows a comma still wins, so "1,234.56" gives 1234.56.
TEST_F(AmountHelperTest, DecimalCommaInTheFormatSettings)
{
    rtl::TFormatSettings fs = rtl::TFormatSettings::EnglishUS();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    // Replaces the fixture's en_US settings for the rest of this test only.
    rtl::ScopedFormatSettings comma(fs);
    RunTable({
        {u"1,234", 1.234, 1.234},  // a comma before three characters is the locale's decimal comma
        {u"1,234,567", no, no},
        {u"1.234,56", 1234.56, 1234.56},
        {u"1,234.56", 1234.56, 1234.56},
        {u"(1,234.56)", -1234.56, -1234.56},
        {u"12,50 D", -12.5, -12.5},
        {u"12.5", 12.5, 12.5},
        {u"1 234,56", 1234.56, 1234.56},
        {u"999999999999,99", 999999999999.99, 999999999999.99},
        {u",", no, no},
        {u"1,5E+10", no, no},
    });
}

// The same text gives 1234 and then 1.234 after the setting changes, so the decimal separator is
// read again at each conversion.
TEST_F(AmountHelperTest, DecimalSeparatorIsReadAtEachCall)
{
    double v = 0;
    ASSERT_TRUE(TAmountHelper::TryConvertAmount(QStringLiteral("1,234"), v, true));
    EXPECT_DOUBLE_EQ(v, 1234);
    // Written straight into the shared settings; the fixture member gives the next test its own
    // starting point.
    rtl::FormatSettings().DecimalSeparator = u',';
    ASSERT_TRUE(TAmountHelper::TryConvertAmount(QStringLiteral("1,234"), v, true));
    EXPECT_DOUBLE_EQ(v, 1.234);
}

// The shortcut for plain numbers gives exactly what every step gives, in both modes, with a
// decimal point or a decimal comma in the format settings (and another separator, which the
// shortcut leaves to the steps).
TEST_F(AmountHelperTest, PlainNumberShortcutGivesWhatEveryStepGives)
{
    // Hand-picked edge cases: signs alone, doubled signs, the limit on both sides, over-long digit
    // runs, Arabic-Indic digits, a no-break space, and trailing markers.
    const char16_t *texts[] = {
        u"0", u"-0", u"7", u"-7", u"12.34", u"-12.34", u"0.5", u"-0.50", u"007.10", u"1234567.891",
        u"999999999999.99", u"999999999999.991", u"1000000000000", u"-1000000000000", u"-5000000000000.00",
        u"12345678901234567890", u"1.", u".5", u"-", u".", u"", u"1.2.3", u"--5", u"+5", u"5-", u"1,234",
        u"1,234.56", u"12,50", u"1 234", u" 12.34", u"12.34 ", u"12.34D", u"0.1234567890123456789",
        u"\u0661\u0662", u"12\u00A0345",
        // decimal commas
        u"-458,03", u"458,03", u"12,5", u"-12,5", u"0,1234", u"-0,00", u"1,23456", u"1,", u",5", u"-,50",
        u"12,50-", u"1.234,56", u"999999999999,99", u"999999999999,991", u"1000000000000,5", u"-1,2,3",
    };
    // Generated numbers: a sign or none, digits, a point or a comma or neither, 0 to 5 digits.
    std::vector<QString> all;
    for (const char16_t *text : texts)
        all.push_back(QString::fromUtf16(text));
    // Fixed seed, so every run builds the same 300 texts.
    uint32_t seed = 11;
    // Linear congruential step; the shift drops the low bits, whose period is short for a
    // power-of-two modulus.
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 300; ++i) {
        // Half the texts get a leading minus.
        QString t = next() % 2 ? QStringLiteral("-") : QString();
        // Zero to thirteen digits, so some texts are just a sign, a mark or nothing at all.
        for (uint32_t k = next() % 14; k > 0; --k)
            t += QChar(u'0' + next() % 10);
        // 0 means no mark, 1 a point, 2 a comma, each followed by zero to five digits.
        const uint32_t mark = next() % 3;
        if (mark > 0) {
            t += mark == 1 ? u'.' : u',';
            for (uint32_t k = next() % 6; k > 0; --k)
                t += QChar(u'0' + next() % 10);
        }
        all.push_back(t);
    }
    // The apostrophe is neither mark in these texts, so under it every text takes the full path.
    for (QChar separator : {QChar(u'.'), QChar(u','), QChar(u'\'')}) {
        rtl::FormatSettings().DecimalSeparator = separator;
        for (const QString &s : all) {
            for (bool strict : {true, false}) {
                SCOPED_TRACE(QStringLiteral("'%1' strict=%2 separator %3").arg(s).arg(strict).arg(separator).toStdString());
                double quick = 77;
                double full = 88;
                // Both paths must agree on success, not just on the value.
                EXPECT_EQ(TAmountHelper::TryConvertAmount(s, quick, strict),
                          TAmountHelper::TryConvertAmountStepByStep(s, full, strict));
                // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked on its own;
                // this matters for texts such as "-0" and "-0,00".
                EXPECT_EQ(std::signbit(quick), std::signbit(full));
                EXPECT_EQ(quick, full);
            }
        }
        // 118 ones plus ".00" make 121 characters, one past the length limit, checked once per
        // separator in non-strict mode.
        const QString long121 = QString(118, u'1') + QStringLiteral(".00");
        double quick = 77;
        double full = 88;
        EXPECT_EQ(TAmountHelper::TryConvertAmount(long121, quick, false),
                  TAmountHelper::TryConvertAmountStepByStep(long121, full, false));
        EXPECT_EQ(quick, full);
    }
}

// The quick proof never calls an amount what the plain rule reads as one: neither the strict
// conversion nor the clean-up followed by it (as the reading check runs them) accepts a text
// it rules out. Texts are built from payee words, currency codes and signs, debit/credit
// marks, punctuation and numbers.
TEST_F(AmountHelperTest, NeverStrictAmountHoldsAgainstTheConversion)
{
    // Fragments joined at random: numbers, dates, signs, currency codes and symbols, marker
    // letters, words, mis-decoded characters and punctuation.
    const char16_t *const parts[] = {
        u"12", u"3", u"0", u".45", u"01.01.2023", u"1.234.567", u",67", u"1.234", u"-", u"+", u"(", u")", u"#", u"$", u"'", u" ", u".", u",",
        u"US$", u"USD", u"GBP", u"EUR", u"AED", u"POS", u"CAD", u"DR", u"OD", u" D", u"D", u"C", u"CR", u"DB",
        u"KT", u"R", u"A", u"E", u"K", u"T", u"S", u"P", u"O", u"G", u"B", u"U", u"cat", u"eur", u"kt",
        u"MERCHANT", u"PAID", u"Kauf", u"H\u00C4NDLER", u"\u20AC", u"\u00E2\u201A\u00AC", u"\u00C2", u"\u00A3",
        u"\u00AF$", u"_$", u"_", u"\u00A0", u"/", u":", u"*", u"&", u"%", u"\t",
    };
    const qsizetype partCount = qsizetype(std::size(parts));
    // Fixed seed, so the 4000 random texts repeat from run to run.
    uint32_t seed = 29;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    // What it rules out and what it leaves to the plain rule.
    const struct {
        const char16_t *text;
        bool ruledOut;
    } known[] = {
        {u"MERCHANT 0 PURCHASE #0", true}, {u"Cat1", true}, {u"01/02/2023", true}, {u"H\u00C4NDLER 1 KAUF #1", true},
        {u"12 Kat", true}, {u"12.50 USD", false}, {u"KT 12", false}, {u"(12,50 EUR)", false}, {u"100.00DR", false},
        {u"$ 1,234.56 CR", false}, {u"POS 12", false}, {u"01.01.2023", true}, {u"1.234.567", true},
        {u"1.234", false}, {u"1.2.3-", false},
    };
    std::vector<QString> texts;
    // The known texts are classified here and then also join the random texts in the loop below.
    for (const auto &k : known) {
        texts.push_back(QString::fromUtf16(k.text));
        EXPECT_EQ(TAmountHelper::NeverStrictAmount(texts.back()), k.ruledOut) << texts.back().toStdString();
    }
    // Each random text is one to five fragments.
    for (int i = 0; i < 4000; ++i) {
        QString t;
        for (uint32_t k = 1 + next() % 5; k > 0; --k)
            t += QString::fromUtf16(parts[next() % partCount]);
        texts.push_back(t);
    }
    for (QChar separator : {QChar(u'.'), QChar(u',')}) {
        rtl::FormatSettings().DecimalSeparator = separator;
        int ruledOut = 0;
        int amounts = 0;
        for (const QString &s : texts) {
            double value = 0;
            // Both the raw strict conversion and strict conversion after clean-up are tried, and a
            // ruled-out text must fail both.
            const bool direct = TAmountHelper::TryConvertAmount(s, value, true);
            const bool cleaned = TAmountHelper::TryConvertAmount(TAmountHelper::AmountCleanup(s), value, true);
            // Counts texts that either path accepts, ruled out or not, to show the set has real
            // amounts in it.
            amounts += direct || cleaned ? 1 : 0;
            // Texts the check leaves open are not tested here; the check may leave amounts and
            // non-amounts alike to the full rule.
            if (!TAmountHelper::NeverStrictAmount(s))
                continue;
            ++ruledOut;
            EXPECT_FALSE(direct) << s.toStdString() << " separator " << QString(separator).toStdString();
            EXPECT_FALSE(cleaned) << s.toStdString() << " separator " << QString(separator).toStdString();
        }
        // Both kinds are well represented, so the comparison means something.
        EXPECT_GT(ruledOut, 1000);
        // Thresholds out of 4015 texts; if the generator stopped producing either kind, the
        // comparison would pass without testing anything.
        EXPECT_GT(amounts, 200);
    }
    // Nothing is ruled out under another decimal separator.
    rtl::FormatSettings().DecimalSeparator = u'\'';
    // Under an apostrophe separator even a plain word is not ruled out, so callers fall back to
    // full conversion.
    EXPECT_FALSE(TAmountHelper::NeverStrictAmount(u"MERCHANT"));
}

// The shortcut for plain amounts gives what the clean-up gives, and takes nothing else.
TEST_F(AmountHelperTest, CleanupOfPlainAmountMatchesTheCleanup)
{
    // Known inputs: the shortcut accepts only an optional leading minus, digits, and a point or
    // comma with at most two digits after it. "-224,10" becomes "-224.10", while "0,5", "1,2345",
    // "12." and texts with spaces or markers are refused.
    const struct {
        const char16_t *text;
        const char16_t *cleaned;  // nullptr: no plain amount
    } known[] = {
        {u"-224.10", u"-224.10"}, {u"-224,10", u"-224.10"}, {u"1234", u"1234"}, {u"0,5", nullptr},
        {u"1.234,56", nullptr},   {u"12,50-", nullptr},     {u" 12.50", nullptr}, {u"-", nullptr},
        {u"12.", nullptr},        {u"--5", nullptr},        {u"1,2345", nullptr}, {u"", nullptr},
    };
    for (const auto &k : known) {
        QString cleaned;
        // The return value alone says whether the text is plain; the output string is compared
        // only when it is.
        EXPECT_EQ(TAmountHelper::CleanupOfPlainAmount(QString::fromUtf16(k.text), cleaned), k.cleaned != nullptr)
            << QString::fromUtf16(k.text).toStdString();
        if (k.cleaned) {
            EXPECT_EQ(cleaned, QString::fromUtf16(k.cleaned));
        }
    }
    // Generated texts: signs, digits, a point or a comma, more digits, now and then a mark
    // or a letter around them.
    const char16_t *const extras[] = {u"", u"", u"", u"", u"-", u" ", u"D", u"CR", u".", u",", u"$"};
    // Separate seed so this test's texts do not depend on the other tests' generators.
    uint32_t seed = 41;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    int plain = 0;
    std::vector<QString> texts;
    for (int i = 0; i < 3000; ++i) {
        // A prefix and a suffix from the extras list make some texts non-plain through a sign,
        // space, marker, mark or dollar.
        QString t = QString::fromUtf16(extras[next() % std::size(extras)]);
        for (uint32_t k = next() % 8; k > 0; --k)
            t += QChar(u'0' + next() % 10);
        if (const uint32_t mark = next() % 3; mark > 0) {
            t += mark == 1 ? u'.' : u',';
            for (uint32_t k = next() % 5; k > 0; --k)
                t += QChar(u'0' + next() % 10);
        }
        t += QString::fromUtf16(extras[next() % std::size(extras)]);
        texts.push_back(t);
        QString cleaned;
        if (!TAmountHelper::CleanupOfPlainAmount(t, cleaned))
            continue;
        ++plain;
        // Whenever the shortcut accepts, its output must equal the full clean-up's output exactly.
        EXPECT_EQ(cleaned, TAmountHelper::AmountCleanup(t)) << t.toStdString();
    }
    // Out of 3000 texts, at least 200 must be plain, so the comparison is not empty.
    EXPECT_GT(plain, 200);

    // The plain amount read as it stands gives what the strict conversion of the cleaned
    // text gives, also for long digit runs, values beyond the limit and texts too long for
    // the shortcut; under another decimal separator it leaves every text to the long way.
    for (int i = 0; i < 300; ++i) {
        // Even indices get a minus sign.
        QString t = i % 2 == 0 ? QStringLiteral("-") : QString();
        // Twelve to 23 digits for the first 290 texts, then up to 131 for the last ten, pushing
        // some past the 120-character length limit.
        for (int k = 12 + int(next() % (i < 290 ? 12 : 120)); k > 0; --k)
            t += QChar(u'0' + next() % 10);
        // A third of the texts get a point, a third a comma, each followed by two digits from 10
        // to 99.
        if (i % 3 > 0)
            t += (i % 3 == 1 ? QStringLiteral(".") : QStringLiteral(",")) + QString::number(10 + next() % 90);
        texts.push_back(t);
    }
    // Runs over both groups of texts built above, the 3000 and these 300.
    for (const QChar separator : {QChar(u'.'), QChar(u','), QChar(u'\'')}) {
        rtl::FormatSettings().DecimalSeparator = separator;
        int read = 0;
        for (const QString &t : texts) {
            bool converts = false;
            double value = 77;
            qsizetype decimals = -1;
            // Fills converts, value and decimals; its return value says whether the shortcut
            // handled the text at all.
            const bool quick = TAmountHelper::ConvertPlainAmount(t, converts, value, decimals);
            QString cleaned;
            const bool isPlain = TAmountHelper::CleanupOfPlainAmount(t, cleaned);
            SCOPED_TRACE(t.toStdString() + " separator " + QString(separator).toStdString());
            // The shortcut must run exactly when the text is plain, the separator is not an
            // apostrophe, and the length is within MaxAmountTextLength.
            EXPECT_EQ(quick, isPlain && separator != u'\'' && t.size() <= TAmountHelper::MaxAmountTextLength);
            if (!quick)
                continue;
            ++read;
            double expected = 88;
            // converts may be false on a handled text, for example a value beyond the limit; it
            // must then match the strict conversion's failure.
            EXPECT_EQ(converts, TAmountHelper::TryConvertAmount(cleaned, expected, true));
            EXPECT_EQ(value, expected);
            const qsizetype point = cleaned.indexOf(u'.');
            // decimals counts the digits after the point in the cleaned text: "-224.10" gives 2,
            // "1234" gives 0.
            EXPECT_EQ(decimals, point < 0 ? 0 : cleaned.size() - point - 1);
        }
        // Under the apostrophe nothing is read, so -1 accepts any count; otherwise more than 500
        // reads are required.
        EXPECT_GT(read, separator == u'\'' ? -1 : 500);
    }
}

// Clean-up output before conversion. Brackets become a leading minus and outer spaces go. "DR"
// becomes a trailing minus, a bare D a leading one, and "OD" "-" with its space kept. Grouping is
// dropped, a decimal comma becomes a point, a leading code leaves its space behind, and letters
// are upper-cased.
TEST_F(AmountHelperTest, CleanupSteps)
{
    struct Case {
        const char16_t *in;
        const char16_t *out;
    };
    const Case cases[] = {
        {u" (1,234.56) ", u"-1,234.56"},
        {u"1.234,56", u"1234.56"},
        {u"100.00 DR", u"100.00-"},
        {u"100.00D", u"-100.00"},
        {u"100.00DR", u"100.00-"},
        {u"100.00 CAD", u"100.00 CAD"},
        {u"12.50 paid", u"12.50 PAID"},
        {u"-12.50 CR", u"-12.50-"},
        {u"50.00 OD", u"50.00 -"},
        {u"1'234.50", u"1234.50"},
        {u"EUR 12.50", u" 12.50"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TAmountHelper::AmountCleanup(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

// ConvertAmount accepts "Total: 12.50" and returns 0 for an unreadable text. isThisAmount rejects
// that same text and an empty string.
TEST_F(AmountHelperTest, ConvenienceFunctions)
{
    EXPECT_DOUBLE_EQ(TAmountHelper::ConvertAmount(QStringLiteral("Total: 12.50")), 12.5);
    EXPECT_EQ(TAmountHelper::ConvertAmount(QStringLiteral("1.234.56")), 0.0);
    EXPECT_TRUE(TAmountHelper::isThisAmount(QStringLiteral("(1,234.56)")));
    EXPECT_FALSE(TAmountHelper::isThisAmount(QStringLiteral("Total: 12.50")));
    EXPECT_FALSE(TAmountHelper::isThisAmount(QString()));
}

// True only for a positive number in exponent form above the amount limit that still fits extended
// precision. Signs, spaces, trailing text, underflow to zero and plain digits all give false.
TEST_F(AmountHelperTest, ExponentAmounts)
{
    EXPECT_TRUE(TAmountHelper::isThisEAmount(QStringLiteral("1.5E+13")));
    EXPECT_TRUE(TAmountHelper::isThisEAmount(QStringLiteral("2e12")));
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("1.5E+10")));  // below the limit
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("1.5E+5")));
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("150000")));
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("1000000000000")));  // no exponent
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("-1.5E+13")));
    // Judged in extended precision: beyond a double's range is still a number up to ~1.19E4932.
    EXPECT_TRUE(TAmountHelper::isThisEAmount(QStringLiteral("1E999")));
    EXPECT_TRUE(TAmountHelper::isThisEAmount(QStringLiteral("2.5e+4000")));
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("1E5000")));   // beyond extended too
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("-1E999")));
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("1E999X")));
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("1E 999")));
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("1E-999")));  // underflows to 0
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("inf")));
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("INFE")));
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral(" 1.5E+13")));

    // The mantissa follows the decimal separator of the settings, so "1.5E+13" no longer counts
    // once the separator is a comma.
    rtl::FormatSettings().DecimalSeparator = u',';
    EXPECT_TRUE(TAmountHelper::isThisEAmount(QStringLiteral("1,5E+13")));
    EXPECT_FALSE(TAmountHelper::isThisEAmount(QStringLiteral("1.5E+13")));
}

// The count sets zeros after the point in both halves of the pattern. 0 leaves a bare point, and
// anything above 13 gives the same pattern as 13.
TEST_F(AmountHelperTest, AmountFormatPattern)
{
    EXPECT_EQ(TAmountHelper::PrepareAmountFormat(2), QStringLiteral("0.00;-0.00"));
    EXPECT_EQ(TAmountHelper::PrepareAmountFormat(0), QStringLiteral("0.;-0."));
    EXPECT_EQ(TAmountHelper::PrepareAmountFormat(13), QStringLiteral("0.0000000000000;-0.0000000000000"));
    EXPECT_EQ(TAmountHelper::PrepareAmountFormat(200), TAmountHelper::PrepareAmountFormat(13));
}

} // namespace
