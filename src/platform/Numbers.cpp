/*
 * Reads integers and decimals from text, rounds doubles half away from zero, and writes numbers
 * through simple patterns of sections, placeholders and literals. A double takes one path
 * throughout: ToDecimal turns it into its shortest decimal digits, RoundDecimal cuts those digits
 * to a number of decimals, and FormatSection places the integer and fraction texts into the chosen
 * pattern section. Rounding works on decimal digits rather than binary values, so 2.675 becomes
 * 2.68. ParsePattern keeps the last four parsed patterns per thread, and FormatFloat depends on
 * the reference it returns. Overloads without separator arguments take them from FormatSettings().
 */
#include "platform/Numbers.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace rtl {

namespace {

// Skips leading characters at or below U+0020 and one sign, then requires decimal digits up to the
// end; trailing blanks fail. `value` is written only on success.
template <typename T>
bool ParseInteger(const QString &s, T &value)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s.at(i).unicode() <= 0x20)
        ++i;
    bool negative = false;
    if (i < n && (s.at(i) == u'-' || s.at(i) == u'+')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    // A text holding only blanks or only a sign has no digits and fails.
    if (i >= n)
        return false;
    // Accumulate as a negative number so that the minimum value fits.
    T result = 0;
    constexpr T minValue = std::numeric_limits<T>::min();
    for (; i < n; ++i) {
        const QChar c = s.at(i);
        if (c < u'0' || c > u'9')
            return false;
        const T digit = T(c.unicode() - u'0');
        // `result` is never positive, so this guards `result * 10 - digit >= min`. For int with
        // result -214748364, digit 8 passes ((min+8)/10 = -214748364); digit 9 fails, because
        // (min+9)/10 truncates to -214748363.
        if (result < (minValue + digit) / 10)
            return false;
        result = result * 10 - digit;
    }
    if (!negative) {
        // A positive text equal in magnitude to the minimum, such as "2147483648" for int, cannot
        // be negated and fails.
        if (result == minValue)
            return false;
        result = -result;
    }
    value = result;
    return true;
}

// A finite double as its shortest decimal digits (no leading or trailing zeros, at least
// one digit) and the position of the decimal point relative to them: value = 0.DIGITS * 10^point.
struct Decimal {
    std::string digits;
    int point = 0;
    // Taken from the sign bit, so -0.0 gives a negative Decimal with no digits.
    bool negative = false;
    bool IsZero() const { return digits.empty(); }
};

// With `significant` 0 the digits are the shortest that read back to the same double; with
// `significant` > 0 they are rounded to that many significant digits. Example: 1234.5 prints as
// "1.2345e+03", giving digits "12345" and point 4.
Decimal ToDecimal(double value, int significant = 0)
{
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    char buffer[64];
    std::to_chars_result r = significant > 0
        ? std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, significant - 1)
        : std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string text(buffer, r.ptr);
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits += text[i];
    }
    // atoi reads the signed exponent ("e-05" gives -5); one is added because the form is 0.DIGITS,
    // not D.IGITS.
    const int exponent = std::atoi(text.c_str() + e + 1);
    d.point = exponent + 1;
    // Fixed-precision output pads with zeros ("1.00000000000000e-01" for 0.1), and these are
    // dropped so that digits "1", point 0 remain.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    while (!d.digits.empty() && d.digits.front() == '0') {
        d.digits.erase(d.digits.begin());
        --d.point;
    }
    return d;
}

// The decimal value rounded half away from zero to `decimals` decimals, as the digits before
// the point (without leading zeros; empty for zero) and exactly `decimals` digits after it.
void RoundDecimal(const Decimal &d, int decimals, std::string &intPart, std::string &fracPart)
{
    // Precondition: decimals >= 0, or `keep` below could index before the string. Example: digits
    // "9995", point 1 (9.995), 2 decimals: keep 3, digit '5' rounds up, "999" carries to "000" and
    // a '1' is inserted, giving "10" and "00".
    intPart.clear();
    fracPart.clear();
    if (d.IsZero()) {
        fracPart.assign(std::size_t(decimals), '0');
        return;
    }
    const int n = int(d.digits.size());
    // All digits as one string with the point after `intLen` digits.
    std::string all;
    int intLen = d.point;
    // Below 0.1 the point lies before the digits: 0.00123 is digits "123", point -2, so two zeros
    // are prepended and intLen is 0.
    if (intLen < 0) {
        all.assign(std::size_t(-intLen), '0');
        intLen = 0;
    }
    all += d.digits;
    // Whole numbers with trailing zeros are stored short: 1200 is digits "12", point 4, padded
    // back to "1200".
    if (int(all.size()) < intLen)
        all.append(std::size_t(intLen - int(all.size())), '0');
    (void)n;
    const int keep = intLen + decimals;
    if (int(all.size()) > keep) {
        // Only the next digit decides, on the shortest decimal form, so 2.675 (digits "2675")
        // gives 2.68 although its binary value is slightly below 2.675.
        const bool up = all[std::size_t(keep)] >= '5';
        all.resize(std::size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && all[std::size_t(i)] == '9') {
                all[std::size_t(i)] = '0';
                --i;
            }
            if (i >= 0) {
                ++all[std::size_t(i)];
            } else {
                all.insert(all.begin(), '1');
                ++intLen;
            }
        }
    } else {
        all.append(std::size_t(keep - int(all.size())), '0');
    }
    intPart = all.substr(0, std::size_t(intLen));
    fracPart = all.substr(std::size_t(intLen));
    // Leading zeros are removed, so values below one give an empty integer part; 0.5 at 0 decimals
    // carries into an inserted '1', giving "1".
    std::size_t firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? std::string() : intPart.substr(firstNonZero);
}

// True when rounding left nothing: -0.004 at 2 decimals gives "" and "00".
bool AllZero(const std::string &intPart, const std::string &fracPart)
{
    return intPart.empty() && fracPart.find_first_not_of('0') == std::string::npos;
}

// Splits a pattern into its sections at ';' outside quotes.
QStringList SplitSections(const QString &pattern)
{
    // A quote is closed only by the same character; an unclosed quote takes the rest of the
    // pattern, ';' included. The result always has at least one section, and "0;;0" gives three
    // with an empty middle one.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
            continue;
        }
        if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// Counts gathered from one section outside quotes. `thousands` is set by any ',' before the point;
// after the point only '0' and '#' count.
struct SectionLayout {
    bool hasPoint = false;
    bool thousands = false;
    int intPlaceholders = 0;
    // Placeholders from the first '0' onward: "#0#0" gives 3.
    int minIntDigits = 0;
    int maxDecimals = 0;
    // Decimals up to the last '0' after the point: ".0#0#" gives maxDecimals 4 and minDecimals 3.
    int minDecimals = 0;
};

SectionLayout ScanSection(const QString &section)
{
    SectionLayout layout;
    QChar quote;
    int firstZero = -1;  // index among the integer placeholders of the first '0'
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (layout.hasPoint) {
            if (c == u'0') {
                ++layout.maxDecimals;
                layout.minDecimals = layout.maxDecimals;
            } else if (c == u'#') {
                ++layout.maxDecimals;
            }
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (c == u'0' && firstZero < 0)
                firstZero = layout.intPlaceholders;
            ++layout.intPlaceholders;
        } else if (c == u'.') {
            layout.hasPoint = true;
        } else if (c == u',') {
            layout.thousands = true;
        }
    }
    layout.minIntDigits = firstZero < 0 ? 0 : layout.intPlaceholders - firstZero;
    return layout;
}

// The integer text, with sign, padding and grouping, is built first, and so is the fraction text;
// then the section is walked, writing the integer once at the first placeholder or point, the
// fraction at the point, and literals in order. Example: "#,##0.00" with "1234" and "50" gives
// "1,234.50". A section with no placeholder or point writes no number, so a zero section "-" shows
// "-".
QString FormatSection(const QString &section, const SectionLayout &layout, const std::string &intDigits,
                      const std::string &fracDigits, bool writeMinus, QChar decimalSeparator, QChar thousandSeparator)
{
    // The texts are gathered in buffers on the stack; the result is made once.
    using Buffer = QVarLengthArray<QChar, 64>;

    std::size_t fracLen = fracDigits.size();
    // Trailing zeros go down to minDecimals: "0.0#" with fraction "50" writes ".5".
    while (int(fracLen) > layout.minDecimals && fracDigits[fracLen - 1] == '0')
        --fracLen;
    // "000" with digits "7" gives "007"; zero has no integer digits, so "#.00" writes 0.5 as
    // ".50".
    const int leadingZeros = std::max(0, layout.minIntDigits - int(intDigits.size()));

    Buffer intText;
    if (writeMinus)
        intText.append(QChar(u'-'));
    // A null separator turns grouping off even when the section has ','.
    const bool group = layout.thousands && !thousandSeparator.isNull();
    const int len = leadingZeros + int(intDigits.size());
    for (int i = 0; i < len; ++i) {
        // A separator goes before each digit with a multiple of three digits after it: 7 digits
        // give 1,234,567. Padding zeros are grouped too; the minus sign is outside `len`.
        if (group && i > 0 && (len - i) % 3 == 0)
            intText.append(thousandSeparator);
        intText.append(QChar(char16_t(i < leadingZeros ? '0' : intDigits[std::size_t(i - leadingZeros)])));
    }

    Buffer fracText;
    // When no fraction digits remain, the separator is left out as well: "0.##" writes 3.0 as "3".
    if (fracLen > 0) {
        fracText.append(decimalSeparator);
        for (std::size_t i = 0; i < fracLen; ++i)
            fracText.append(QChar(char16_t(fracDigits[i])));
    }

    Buffer out;
    QChar quote;
    bool intWritten = false;
    bool pointSeen = false;
    for (QChar c : section) {
        // Quoted text is copied without its quote characters.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out.append(c);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        // After the point, placeholders and commas only mark digits already written in the
        // fraction text; other characters are kept.
        if (pointSeen) {
            if (c == u'0' || c == u'#' || c == u',')
                continue;
            out.append(c);
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (!intWritten) {
                out.append(intText.constData(), intText.size());
                intWritten = true;
            }
        } else if (c == u'.') {
            if (!intWritten) {
                out.append(intText.constData(), intText.size());
                intWritten = true;
            }
            out.append(fracText.constData(), fracText.size());
            pointSeen = true;
        } else if (c == u',') {
            // grouping flag only
        } else {
            out.append(c);
        }
    }
    return QString(out.constData(), out.size());
}

QString FormatSpecial(double value)
{
    // Non-finite values bypass patterns and separators.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

bool TryStrToInt(const QString &s, int &value)
{
    return ParseInteger<int>(s, value);
}

// Returns `def` for any text TryStrToInt rejects, including out-of-range values.
int StrToIntDef(const QString &s, int def)
{
    int value = def;
    return TryStrToInt(s, value) ? value : def;
}

bool TryStrToInt64(const QString &s, qint64 &value)
{
    return ParseInteger<qint64>(s, value);
}

// Unlike ParseInteger, no leading blanks are skipped. The fast path takes one sign, at most 15
// digits and one separator anywhere: "-12.50" gives whole 1250 and fractionDigits 2, so 1250 / 100
// = -12.5. "5." and ".5" are accepted.
bool TryStrToFloat(const QString &s, double &value, QChar decimalSeparator, bool allowExponent)
{
    // Most texts are plain decimals of a few digits. Up to 15 digits make a whole number that
    // a double holds exactly, as it holds the powers of ten up to 10^15: one division of the
    // two rounds once, to the double nearest the text's value, which is what reading the
    // text gives. Longer texts and exponents are read below.
    {
        static constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const QChar *c = s.constData();
        const QChar *const end = c + s.size();
        bool negative = false;
        if (c != end && (*c == u'-' || *c == u'+'))
            negative = *c++ == u'-';
        qint64 whole = 0;
        int digits = 0;
        int fractionDigits = -1;  // -1: no decimal separator yet
        for (; c != end; ++c) {
            if (*c >= u'0' && *c <= u'9') {
                // A 16th digit leaves `c` short of `end`, so the text falls through to the full
                // parse.
                if (++digits > 15)
                    break;
                whole = whole * 10 + (c->unicode() - u'0');
                if (fractionDigits >= 0)
                    ++fractionDigits;
            } else if (*c == decimalSeparator && fractionDigits < 0) {
                fractionDigits = 0;
            } else {
                break;
            }
        }
        // "-" or "." alone has no digits and goes on to the full parse, which rejects it.
        if (c == end && digits > 0) {
            double result = double(whole);
            if (fractionDigits > 0)
                result /= kPowersOfTen[fractionDigits];
            value = negative ? -result : result;
            return true;
        }
    }

    // Rebuilt as ASCII for from_chars, with '.' as the separator; any character other than digits,
    // one separator and an allowed exponent makes the text fail.
    std::string text;
    text.reserve(std::size_t(s.size()) + 4);
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s.at(i) == u'-' || s.at(i) == u'+')) {
        if (s.at(i) == u'-')
            text += '-';
        ++i;
    }
    int mantissaDigits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = s.at(i);
        if (c >= u'0' && c <= u'9') {
            text += char(c.unicode());
            ++mantissaDigits;
        } else if (c == decimalSeparator && !point) {
            point = true;
            text += '.';
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n) {
        if (!allowExponent || (s.at(i) != u'e' && s.at(i) != u'E'))
            return false;
        text += 'e';
        ++i;
        if (i < n && (s.at(i) == u'-' || s.at(i) == u'+')) {
            text += char(s.at(i).unicode());
            ++i;
        }
        int exponentDigits = 0;
        for (; i < n; ++i) {
            const QChar c = s.at(i);
            if (c < u'0' || c > u'9')
                return false;
            text += char(c.unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    double result = 0;
    const char *begin = text.data();
    const char *end = begin + text.size();
    // from_chars takes no '+'; a leading '-' is its own.
    const std::from_chars_result r = std::from_chars(begin, end, result, std::chars_format::general);
    if (r.ptr != end)
        return false;
    // from_chars reports both overflow and underflow as out of range and leaves `result` unset, so
    // the decimal magnitude tells them apart. "0.00012e-400": three zeros after the point give -3,
    // plus -400, for -403, which reads as zero; "12e400" gives 2 + 400 > 0 and fails.
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is no number. The magnitude is the position of
        // the first significant digit relative to the point, plus the exponent.
        const std::size_t e = text.find('e');
        const std::size_t mantissaEnd = e == std::string::npos ? text.size() : e;
        long long magnitude = 0;
        bool beforePoint = true;
        bool significant = false;
        for (std::size_t k = 0; k < mantissaEnd; ++k) {
            const char c = text[k];
            if (c == '.') {
                beforePoint = false;
            } else if (c >= '0' && c <= '9') {
                if (c != '0')
                    significant = true;
                if (beforePoint && significant)
                    ++magnitude;
                else if (!beforePoint && !significant)
                    --magnitude;
            }
        }
        if (e != std::string::npos) {
            long long exponent = 0;
            bool negativeExponent = false;
            // Exponent digits stop accumulating at 10^9, which keeps the sum within long long.
            for (std::size_t k = e + 1; k < text.size(); ++k) {
                if (text[k] == '-')
                    negativeExponent = true;
                else if (text[k] >= '0' && text[k] <= '9' && exponent < 1000000000LL)
                    exponent = exponent * 10 + (text[k] - '0');
            }
            magnitude += negativeExponent ? -exponent : exponent;
        }
        if (significant && magnitude > 0)
            return false;
        // A negative underflow keeps its sign as -0.0.
        result = text[0] == '-' ? -0.0 : 0.0;
    } else if (r.ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(result))
        return false;
    value = result;
    return true;
}

// Uses the process-wide decimal separator; exponents are rejected.
bool TryStrToFloat(const QString &s, double &value)
{
    return TryStrToFloat(s, value, FormatSettings().DecimalSeparator, false);
}

double StrToFloatDef(const QString &s, double def)
{
    double value = def;
    return TryStrToFloat(s, value) ? value : def;
}

// nearbyint uses the current floating-point rounding mode; ties go to the even neighbour under the
// default mode.
double RoundHalfEven(double value)
{
    return std::nearbyint(value);
}

double RoundHalfAwayFromZero(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    if (decimals < 0)
        decimals = 0;
    if (decimals > 30)
        return value;
    const Decimal d = ToDecimal(value);
    std::string intPart, fracPart;
    RoundDecimal(d, decimals, intPart, fracPart);
    std::string text = d.negative ? "-" : "";
    text += intPart.empty() ? std::string("0") : intPart;
    if (!fracPart.empty()) {
        text += '.';
        text += fracPart;
    }
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    // -0.0 compares equal to 0, and assigning 0 clears the sign bit.
    if (result == 0)
        result = 0;  // no negative zero
    return result;
}

namespace {

// A pattern split into its sections, each with its layout.
struct ParsedPattern {
    QString pattern;
    QStringList sections;
    std::vector<SectionLayout> layouts;
};

// The parsed form of a pattern. A program formats with a handful of patterns, each many
// times over: the last few are kept, per thread.
const ParsedPattern &ParsePattern(const QString &pattern)
{
    // Four slots are replaced in turn. A slot whose sections list is empty has never been used,
    // since SplitSections always gives at least one section. The returned reference holds only
    // until this thread misses the cache four more times, so it must not be kept across calls.
    constexpr std::size_t kKept = 4;
    thread_local std::array<ParsedPattern, kKept> kept;
    thread_local std::size_t next = 0;
    for (const ParsedPattern &p : kept)
        if (!p.sections.isEmpty() && p.pattern == pattern)
            return p;
    ParsedPattern &p = kept[next];
    next = (next + 1) % kKept;
    p.pattern = pattern;
    p.sections = SplitSections(pattern);
    p.layouts.clear();
    for (const QString &section : p.sections)
        p.layouts.push_back(ScanSection(section));
    return p;
}

} // namespace

// Section 1 is for negatives, 2 for zero and 0 for the rest; a missing or empty section falls back
// to 0. An empty pattern gives the FloatToStr form.
QString FormatFloat(const QString &pattern, double value, QChar decimalSeparator, QChar thousandSeparator)
{
    if (!std::isfinite(value))
        return FormatSpecial(value);
    if (pattern.isEmpty())
        return FloatToStr(value, decimalSeparator);

    const ParsedPattern &parsed = ParsePattern(pattern);
    const QStringList &sections = parsed.sections;
    auto sectionFor = [&](int index) -> int {
        if (index < sections.size() && !sections.at(index).isEmpty())
            return index;
        return 0;
    };

    const Decimal d = ToDecimal(value);
    const bool negative = value < 0;
    int section = sectionFor(negative ? 1 : (value == 0 ? 2 : 0));
    if (value == 0)
        section = sectionFor(2);

    std::string intPart, fracPart;
    // Decimals come from the chosen section, so "0;0.00" writes -1.234 as "1" (the negative
    // section writes no sign).
    RoundDecimal(d, parsed.layouts[std::size_t(section)].maxDecimals, intPart, fracPart);
    // Only the first section gets an automatic minus; other sections write their own, as in
    // "0.00;(0.00)", which writes -1.5 as "(1.50)".
    bool writeMinus = negative && section == 0;
    if (AllZero(intPart, fracPart)) {
        // A value that rounds to zero is written as zero, without a sign.
        const int zeroSection = sectionFor(2);
        // With a distinct zero section, the value is redone as exact zero with that section's
        // decimals; with one section, "0.00" writes -0.004 as "0.00".
        if (zeroSection != section) {
            section = zeroSection;
            RoundDecimal(Decimal(), parsed.layouts[std::size_t(section)].maxDecimals, intPart, fracPart);
        }
        writeMinus = false;
    }
    return FormatSection(sections.at(section), parsed.layouts[std::size_t(section)], intPart, fracPart, writeMinus,
                         decimalSeparator, thousandSeparator);
}

// Uses the process-wide decimal and thousands separators.
QString FormatFloat(const QString &pattern, double value)
{
    const TFormatSettings &s = FormatSettings();
    return FormatFloat(pattern, value, s.DecimalSeparator, s.ThousandSeparator);
}

// Writes at most 15 significant digits, using scientific form from 1E15 on and below 0.0001. A
// positive exponent has no '+': 1.5e20 gives "1.5E20" and 0.00001 gives "1E-5".
QString FloatToStr(double value, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return FormatSpecial(value);
    if (value == 0)
        return QStringLiteral("0");
    constexpr int precision = 15;
    const Decimal d = ToDecimal(value, precision);
    QString out;
    if (d.negative)
        out += u'-';
    const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
    if (d.point > precision || d.point < -3) {
        // d.ddd E exponent
        out += digits.at(0);
        if (digits.size() > 1) {
            out += decimalSeparator;
            out += digits.mid(1);
        }
        out += u'E';
        const int exponent = d.point - 1;
        if (exponent < 0)
            out += u'-';
        out += QString::number(std::abs(exponent));
        return out;
    }
    // Values below 1 get zeros after "0.": digits "123", point -3 give "0.000123".
    if (d.point <= 0) {
        out += u'0';
        out += decimalSeparator;
        out += QString(-d.point, u'0');
        out += digits;
        return out;
    }
    // Whole numbers get their trailing zeros back: digits "12", point 4 give "1200".
    if (digits.size() <= d.point) {
        out += digits;
        out += QString(d.point - digits.size(), u'0');
        return out;
    }
    out += digits.left(d.point);
    out += decimalSeparator;
    out += digits.mid(d.point);
    return out;
}

QString FloatToStr(double value)
{
    return FloatToStr(value, FormatSettings().DecimalSeparator);
}

// Plain decimal digits with a leading '-' for negatives and no grouping.
QString IntToStr(qint64 value)
{
    return QString::number(value);
}

} // namespace rtl
