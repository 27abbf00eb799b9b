#include "platform/SpreadsheetNumbers.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/FormatSettings.h"

namespace rtl::sheetio {

namespace {

// Exact powers of ten. The indexes used are decimals_ (0 or 2) and, for General, at most 11 -
// intLen with intLen at least 1, so never past 10.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// Bound on the date cache: once 65536 distinct values are stored, further dates are formatted on
// each call without being kept.
constexpr qsizetype kMaxRememberedDates = 1 << 16;

// The decimal digits of n, most significant first, into buf (at least 20 chars); their count.
int digitsOf(quint64 n, char16_t *buf)
{
    // Digits are collected least significant first and then reversed into buf. Twenty slots hold
    // the largest quint64, and zero gives the single digit "0" because the loop body runs once.
    char16_t tmp[20];
    int k = 0;
    do {
        tmp[k++] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (int i = 0; i < k; ++i)
        buf[i] = tmp[k - 1 - i];
    return k;
}

} // namespace

NumberTexts::NumberTexts(const NumberFormat &format, bool date1904) : format_(format), date1904_(date1904)
{
    // The separators are copied here, so a later change of the settings does not reach an object
    // already built.
    const TFormatSettings &fs = FormatSettings();
    decimalSeparator_ = fs.DecimalSeparator;
    thousandSeparator_ = fs.ThousandSeparator;
    // A plain number section: "0", "0.00", "#,##0" or "#,##0.00", maybe followed by "_)" (a
    // blank as wide as ')', which the formatter trims from the end).
    const auto plainSection = [](QStringView section, QStringView &core) {
        // A trailing "_)" is cut before the comparison, so "#,##0.00_)" gives the core "#,##0.00".
        core = section.endsWith(QLatin1String("_)")) ? section.chopped(2) : section;
        return core == QLatin1String("0") || core == QLatin1String("0.00") || core == QLatin1String("#,##0")
            || core == QLatin1String("#,##0.00");
    };
    const QString &code = format_.code();
    const qsizetype semicolon = code.indexOf(u';');
    const QStringView first = semicolon < 0 ? QStringView(code) : QStringView(code).left(semicolon);
    const QStringView second = semicolon < 0 ? QStringView() : QStringView(code).mid(semicolon + 1);
    QStringView core;
    if (format_.isGeneral()) {
        kind_ = Kind::General;
    } else if (plainSection(first, core)
               && (semicolon < 0
                   || (second.size() == core.size() + 2 && second.startsWith(u'(') && second.endsWith(u')')
                       && second.mid(1, core.size()) == core)
                   || (second.size() == core.size() + 1 && second.startsWith(u'-') && second.mid(1) == core))) {
        // Reached when the first section is plain and the second section is absent, is the core in
        // parentheses, or is the core after a minus. For "0.00;(0.00)" the core is "0.00" and the
        // second section has 4 + 2 characters, giving 2 decimals, no grouping and parentheses.
        kind_ = Kind::Fixed;
        decimals_ = core.endsWith(QLatin1String(".00")) ? 2 : 0;
        grouping_ = core.startsWith(u'#');
        parentheses_ = second.startsWith(u'(');
    } else if (format_.isDateTime()) {
        // A code that matches none of these keeps Kind::Plain from the member initialiser, so
        // text() always formats it with formatNumber.
        kind_ = Kind::Date;
    }
}

bool NumberTexts::fast(double value, QString &out) const
{
    const double a = std::fabs(value);
    double m = 0;
    int decimals = decimals_;
    if (kind_ == Kind::General) {
        if (value == 0) {
            out = QStringLiteral("0");
            return true;
        }
        // General writes only magnitudes in [1, 1e11) here; zero was written above, and anything
        // else falls back to formatNumber.
        if (!(a >= 1 && a < 1e11))
            return false;
        int intLen = 0;
        // Counts the integer digits: for 1234.5 the floors are 1234, 123, 12 and 1, so intLen is 4
        // and at most 7 decimals are tried, keeping 11 significant digits.
        for (double ip = std::floor(a); ip >= 1; ip = std::floor(ip / 10))
            ++intLen;
        // The fewest decimals that give the value back: General shows no trailing zeros.
        decimals = -1;
        for (int d = 0; d <= 11 - intLen; ++d) {
            m = std::round(a * kPow10[d]);
            // Takes the first d for which rounding a*10^d and dividing back gives exactly a. For
            // 2.5, d=0 rounds to 3 and 3 != 2.5; d=1 gives 25, and 25/10 == 2.5, so decimals is 1.
            if (m / kPow10[d] == a) {
                decimals = d;
                break;
            }
        }
        if (decimals < 0)
            return false;
    } else {
        if (!(a < 1e15))
            return false;
        // The value must be exactly the scaled integer m. For example, 1.005 with two decimals
        // scales to just under 100.5 and rounds to 100, and 1.00 != 1.005, so formatNumber decides
        // how it rounds.
        m = std::round(a * kPow10[decimals]);
        if (m >= 1e15 || m / kPow10[decimals] != a)
            return false;
    }
    char16_t digits[24];
    // m is below 1e15, so the split is exact: m 12345 with 1 decimal gives whole 1234 and frac 5.
    const quint64 whole = quint64(m) / quint64(kPow10[decimals]);
    const quint64 frac = quint64(m) % quint64(kPow10[decimals]);
    const int n = digitsOf(whole, digits);
    char16_t buf[64];
    int k = 0;
    // A value whose digits are all zero (m is 0) gets no sign, so -0.0 and tiny negatives print
    // unsigned.
    const bool negative = value < 0 && m != 0;
    if (negative)
        buf[k++] = parentheses_ ? u'(' : u'-';
    for (int i = 0; i < n; ++i) {
        buf[k++] = digits[i];
        const int right = n - 1 - i;
        // A separator follows a digit when a multiple of three digits remain to its right, so
        // 1234567 becomes 1,234,567.
        if (grouping_ && right > 0 && right % 3 == 0)
            buf[k++] = thousandSeparator_.unicode();
    }
    if (decimals > 0) {
        buf[k++] = decimalSeparator_.unicode();
        quint64 f = frac;
        // The fractional digits are filled from the right so that leading zeros stay: frac 5 with
        // two decimals gives "05".
        for (int i = decimals - 1; i >= 0; --i) {
            buf[k + i] = char16_t(u'0' + f % 10);
            f /= 10;
        }
        k += decimals;
    }
    if (negative && parentheses_)
        buf[k++] = u')';
    out = QString(reinterpret_cast<const QChar *>(buf), k);
    return true;
}

// The value of a number cell's text as QString::trimmed().toDouble reads it (C locale). A
// plain decimal ("-123.45", "4.5E-2": up to 32 characters, so far from overflow and
// underflow) is converted directly; both conversions round correctly, so they agree.
double CellNumber(const QString &value, bool &ok)
{
    const qsizetype n = value.size();
    if (n > 0 && n <= 32) {
        char buf[32];
        qsizetype i = 0;
        const auto at = [&](qsizetype k) { return k < n ? value.at(k).unicode() : char16_t(0); };
        const auto digits = [&](qsizetype max) {
            const qsizetype start = i;
            while (i < n && i - start < max && at(i) >= u'0' && at(i) <= u'9')
                ++i;
            return i - start;
        };
        if (at(i) == u'-')
            ++i;
        bool plain = digits(n) > 0;
        if (plain && at(i) == u'.') {
            ++i;
            plain = digits(n) > 0;
        }
        if (plain && (at(i) == u'E' || at(i) == u'e')) {
            ++i;
            if (at(i) == u'+' || at(i) == u'-')
                ++i;
            plain = digits(2) > 0;
        }
        if (plain && i == n) {
            // Every character matched above is ASCII, so narrowing each one to char keeps it.
            for (qsizetype k = 0; k < n; ++k)
                buf[k] = char(value.at(k).unicode());
            double v = 0;
            const auto r = std::from_chars(buf, buf + n, v);
            if (r.ec == std::errc() && r.ptr == buf + n && v != 0) {
                ok = true;
                return v;
            }
        }
    }
    return value.trimmed().toDouble(&ok);
}

QString NumberTexts::text(double value)
{
    switch (kind_) {
    case Kind::General:
    case Kind::Fixed: {
        QString out;
        // When fast declines, the break leads to formatNumber at the end.
        if (fast(value, out))
            return out;
        break;
    }
    case Kind::Date: {
        quint64 bits;
        // The bit pattern is the key, so 0.0 and -0.0 are cached apart.
        std::memcpy(&bits, &value, sizeof bits);
        const auto it = dates_.constFind(bits);
        if (it != dates_.constEnd())
            return it.value();
        QString out = format_.formatNumber(value, date1904_);
        if (dates_.size() < kMaxRememberedDates)
            dates_.insert(bits, out);
        return out;
    }
    case Kind::Plain:
        break;
    }
    return format_.formatNumber(value, date1904_);
}

} // namespace rtl::sheetio
