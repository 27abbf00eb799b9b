#include "model/AmountHelper.h"

#include "platform/FormatSettings.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <bitset>
#include <cmath>

namespace {

using rtl::ReplaceAll;
using rtl::ReplaceFirst;

// The character just before the last `tailLength` characters of s is not a letter (or there is
// none): the marker at the end stands on its own and is not the tail of a word such as
// "CAD", "AUD", "PAID" or "PERIOD".
bool MarkerStandsAlone(const QString &s, int tailLength)
{
    const int before = s.size() - tailLength - 1;  // 0-based index of the preceding character
    if (before < 0)
        return true;
    return !s.at(before).isLetter();
}

// The third character from the end (0 when the text is shorter than three characters).
QChar ThirdFromEnd(const QString &s)
{
    return s.size() >= 3 ? s.at(s.size() - 3) : QChar();
}

bool ContainsChar(const QString &set, QChar c)
{
    return set.contains(c);
}

// The exponent form is judged in extended precision, whose range reaches about 1.19E4932:
// a positive number that overflows a double but not that range (such as 1E999) is still a
// number, and far above the amount limit. False for anything that is not such a number.
bool PositiveBeyondDoubleRange(const QString &s, QChar decimalSeparator)
{
    constexpr double kExtendedMaxLog10 = 4932.0754;  // log10 of the greatest extended value
    const qsizetype e = rtl::UpperCaseAscii(s).indexOf(u'E');
    if (e < 0)
        return false;
    double mantissa = 0;
    if (!rtl::TryStrToFloat(s.left(e), mantissa, decimalSeparator, false) || !(mantissa > 0))
        return false;
    const QString exponentText = s.mid(e + 1);
    const bool hasSign = exponentText.startsWith(u'+') || exponentText.startsWith(u'-');
    if (!rtl::IsAllDigits(hasSign ? exponentText.mid(1) : exponentText))
        return false;
    int exponent = 0;
    if (!rtl::TryStrToInt(exponentText, exponent))
        return false;
    const double magnitude = std::log10(mantissa) + exponent;
    return magnitude > 308 && magnitude < kExtendedMaxLog10;
}

// The characters a text may hold, noted as the clean-up changes it: a quick filter in front of
// each of its searches. A searched text whose first character was never noted cannot occur;
// the set only grows (what the steps remove stays noted), so it never hides an occurrence.
class TCharsSeen {
public:
    explicit TCharsSeen(const QString &text) { Note(text); }
    void Note(const QString &text)
    {
        for (QChar c : text) {
            if (c.unicode() < FAscii.size())
                FAscii.set(c.unicode());
            else
                FOther = true;
        }
    }
    bool MayHold(const QString &needle) const
    {
        const char16_t c = needle.front().unicode();
        return c < FAscii.size() ? FAscii.test(c) : FOther;
    }

private:
    std::bitset<128> FAscii;
    bool FOther = false;
};

} // namespace

QString TAmountHelper::PrepareAmountFormat(quint8 decimals)
{
    const int n = decimals > 13 ? 13 : int(decimals);
    const QString p = QStringLiteral("0.") + QString(n, u'0');
    return p + QStringLiteral(";-") + p;
}

QString TAmountHelper::AmountCleanup(const QString &s)
{
    // 1. Trim, letters a to z upper-cased.
    QString t = rtl::UpperCaseAscii(rtl::Trim(s));
    TCharsSeen seen(t);
    const auto replaceAll = [&t, &seen](const QString &from, const QString &to) {
        if (seen.MayHold(from)) {
            t = ReplaceAll(t, from, to);
            seen.Note(to);
        }
    };
    const auto replaceFirst = [&t, &seen](const QString &from, const QString &to) {
        if (seen.MayHold(from)) {
            t = ReplaceFirst(t, from, to);
            seen.Note(to);
        }
    };
    const QString minus = QStringLiteral("-");

    // 2. Parentheses make the amount negative.
    if (t.contains(u'(') && t.contains(u')')) {
        t = ReplaceFirst(t, QStringLiteral(")"), QString());
        t = ReplaceFirst(t, QStringLiteral("("), QString());
        t = u'-' + t;
        seen.Note(minus);
    }

    // 3. Minus signs as some exports and damaged decodings write them.
    replaceAll(QStringLiteral("\u00AF$"), minus);
    replaceAll(QStringLiteral("_$"), minus);
    replaceAll(QString(QChar(0x0096)), minus);

    // 4. A doubled minus cancels out.
    replaceAll(QStringLiteral("--"), QString());

    // 5. Signs, currency codes and symbols (also the euro sign's UTF-8 bytes read as Windows-1252).
    static const QString kTokens[] = {
        QStringLiteral("+"),   QStringLiteral("#"),   QStringLiteral("("),
        QStringLiteral(")"),   QStringLiteral("US$"), QStringLiteral("USD"),
        QStringLiteral("GBP"), QStringLiteral("EUR"), QStringLiteral("AED"),
        QStringLiteral("\u00E2\u201A\u00AC"),
        QStringLiteral("$"),   QStringLiteral("\u20AC"), QStringLiteral("\u00A3"),
        QStringLiteral("\u00A5"), QStringLiteral("\u00C2"), QStringLiteral("\u00A8"),
        QStringLiteral("\u00A4"), QStringLiteral("POS"),
    };
    for (const QString &token : kTokens)
        replaceAll(token, QString());

    // 6.-9. Debit markers. A marker counts only when it stands on its own after the number,
    // never as the last letters of a word or currency code ("CAD", "AUD", "PAID", "PERIOD").
    if (t.endsWith(QStringLiteral(" DR")))
        replaceAll(QStringLiteral(" DR"), minus);
    // "100.00DR" is the same debit as "100.00 DR": without this the later steps dropped the
    // R, then the D, and the debit came out as money in.
    if (t.size() >= 3 && t.endsWith(QStringLiteral("DR")) && rtl::IsDigit(t.at(t.size() - 3))) {
        t.chop(2);
        t += u'-';
        seen.Note(minus);
    }
    if (t.endsWith(QStringLiteral("OD")) && MarkerStandsAlone(t, 2))
        replaceAll(QStringLiteral("OD"), minus);
    if (t.endsWith(QStringLiteral(" D")))
        replaceAll(QStringLiteral(" D"), minus);
    if (t.endsWith(u'D') && MarkerStandsAlone(t, 1)) {
        t.chop(1);
        t = u'-' + t;
        seen.Note(minus);
    }

    // 10. A trailing credit letter is dropped.
    if (t.endsWith(u'C'))
        t.chop(1);

    // 11.-13. Credit/debit abbreviations that make the amount negative.
    replaceFirst(QStringLiteral(" CR"), minus);
    replaceFirst(QStringLiteral("CR "), minus);
    if (t.endsWith(QStringLiteral("CR")))
        replaceFirst(QStringLiteral("CR"), minus);
    if (t.endsWith(QStringLiteral("DB")))
        replaceFirst(QStringLiteral("DB"), minus);

    // 14. Leftover letters and grouping characters.
    replaceAll(QStringLiteral("R"), QString());
    replaceAll(QStringLiteral("KT"), QString());
    replaceAll(QString(QChar(0x00A0)), QString());
    replaceAll(QStringLiteral("'"), QString());

    // 15. A comma before the last two digits is the decimal separator: 1.234,56 -> 1234.56.
    if (ThirdFromEnd(t) == u',') {
        replaceAll(QStringLiteral("."), QString());
        if (t.size() >= 3)
            t[t.size() - 3] = u'.';
    }
    return t;
}

namespace {

// An optional "-", digits, and optionally a decimal mark ("." or ",") followed by at least
// one digit, and nothing else. `mark` receives the mark ("." when there is none) and
// `decimals` the number of digits after it (0 when there is none).
bool ScanPlainDigits(const QString &s, QChar &mark, qsizetype &decimals)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    if (i < n && s.at(i) == u'-')
        ++i;
    const qsizetype digits = i;
    while (i < n && rtl::IsDigit(s.at(i)))
        ++i;
    if (i == digits)
        return false;
    mark = u'.';
    decimals = 0;
    if (i < n && (s.at(i) == u'.' || s.at(i) == u',')) {
        mark = s.at(i);
        const qsizetype first = ++i;
        while (i < n && rtl::IsDigit(s.at(i)))
            ++i;
        decimals = i - first;
        if (decimals == 0)
            return false;
    }
    return i == n;
}

// A plain number: ScanPlainDigits with "." and any number of decimals, or "," and 1, 2 or 4
// of them (-458,03; 12,5; 0,1234). No step of the clean-up or of the separator handling
// changes such a text but to make its comma a point, whatever the decimal separator of the
// format settings is among "." and ",": it converts as it stands, with its own mark as the
// decimal separator. `mark` receives the mark ("." when there is none).
bool IsPlainNumber(const QString &s, QChar &mark)
{
    qsizetype decimals = 0;
    return ScanPlainDigits(s, mark, decimals)
        && (mark == u'.' || decimals == 1 || decimals == 2 || decimals == 4);
}

} // namespace

bool TAmountHelper::CleanupOfPlainAmount(const QString &s, QString &cleaned)
{
    // No step of the clean-up finds anything in such a text but the last one, which makes a
    // comma before the last two digits the point (there is no point for it to remove).
    QChar mark;
    qsizetype decimals = 0;
    if (!ScanPlainDigits(s, mark, decimals) || (mark == u',' && decimals != 2))
        return false;
    cleaned = s;
    if (mark == u',')
        cleaned[s.size() - 3] = u'.';
    return true;
}

bool TAmountHelper::ConvertPlainAmount(QStringView s, bool &converts, double &value, qsizetype &decimals)
{
    // The cleaned text of a plain amount differs from the text only in its mark, a point
    // for a comma; reading the text with its own mark as the decimal separator gives the
    // same number. The cleaned text is a plain number, which the conversion reads so.
    // Most texts fail at their first characters: the shape is looked at first.
    const qsizetype n = s.size();
    const QChar *c = s.data();
    qsizetype i = 0;
    if (i < n && c[i] == u'-')
        ++i;
    const qsizetype first = i;
    quint64 whole = 0;  // the digits as one whole number (exact while there are at most 15)
    while (i < n && rtl::IsDigit(c[i]))
        whole = whole * 10 + (c[i++].unicode() - u'0');
    if (i == first)
        return false;
    QChar mark = u'.';
    decimals = 0;
    if (i < n && (c[i] == u'.' || c[i] == u',')) {
        mark = c[i];
        const qsizetype from = ++i;
        while (i < n && rtl::IsDigit(c[i]))
            whole = whole * 10 + (c[i++].unicode() - u'0');
        decimals = i - from;
        if (decimals == 0 || (mark == u',' && decimals != 2))
            return false;
    }
    if (i != n || n > MaxAmountTextLength)
        return false;
    const QChar d = rtl::FormatSettings().DecimalSeparator;
    if (d != u'.' && d != u',')
        return false;
    // Up to 15 digits the number reading divides the whole number by a power of ten; it
    // reads longer texts itself.
    static constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double v = 0;
    if (i - first - (decimals > 0 ? 1 : 0) <= 15) {
        v = double(whole);
        if (decimals > 0)
            v /= kPowersOfTen[decimals];
        if (first > 0)
            v = -v;
        converts = true;
    } else {
        converts = rtl::TryStrToFloat(QString::fromRawData(c, n), v, mark, false);
    }
    converts = converts && v <= MaxAmount;
    value = converts ? v : 0;
    return true;
}

bool TAmountHelper::TryConvertAmount(const QString &s, double &value, bool strict)
{
    const QChar d = rtl::FormatSettings().DecimalSeparator;
    QChar mark;
    if (s.size() <= MaxAmountTextLength && (d == u'.' || d == u',') && IsPlainNumber(s, mark)) {
        value = 0;
        double v = 0;
        if (!rtl::TryStrToFloat(s, v, mark, false) || v > MaxAmount)
            return false;
        value = v;
        return true;
    }
    return TryConvertAmountStepByStep(s, value, strict);
}

bool TAmountHelper::TryConvertAmountStepByStep(const QString &s, double &value, bool strict)
{
    value = 0;
    if (s.size() > MaxAmountTextLength)
        return false;

    QString t = AmountCleanup(s);

    // Two points where the second one stands before the last two digits: 1.234.56 is no amount.
    if (ThirdFromEnd(t) == u'.') {
        const int lastPoint = t.size() - 2;  // 1-based position of that point
        const int firstComma = rtl::Pos(QStringLiteral(","), t);
        const int firstPoint = rtl::Pos(QStringLiteral("."), t);
        if ((firstComma == 0 || firstComma < lastPoint) && firstPoint < lastPoint)
            return false;
    }

    // A trailing minus moves to the front.
    if (t.size() >= 1 && t.size() <= 119 && t.endsWith(u'-'))
        t = u'-' + t.left(t.size() - 1);

    if (!strict) {
        static const QString kLeading = QStringLiteral("+,-.0123456789");
        int cut = 0;
        while (cut < t.size() && !ContainsChar(kLeading, t.at(cut)))
            ++cut;
        t.remove(0, cut);
    }

    t = rtl::Trim(t);

    // Separators written in the text.
    const int pp = rtl::Pos(QStringLiteral("."), t);
    const int pc = rtl::Pos(QStringLiteral(","), t);
    const int ps = rtl::Pos(QStringLiteral(" "), t);
    if (pp > 0 && pc > 0 && pc < pp) {
        t = ReplaceAll(t, QStringLiteral(","), QString());                  // 1,234.56
    } else if (pp > 0 && pc > 0 && pp < pc) {
        t = ReplaceAll(t, QStringLiteral("."), QString());                  // 1.234,56
        t = ReplaceAll(t, QStringLiteral(","), QStringLiteral("."));
    } else if (ps > 0 && pc > 0 && ps < pc) {
        t = ReplaceAll(t, QStringLiteral(" "), QString());                  // 1 234,56
        t = ReplaceAll(t, QStringLiteral(","), QStringLiteral("."));
    } else if (pc > 0 && pp == 0) {
        const int after = t.size() - pc;                                    // 12,5 12,50 12,3456
        if (after == 1 || after == 2 || after == 4)
            t = ReplaceAll(t, QStringLiteral(","), QStringLiteral("."));
    }

    // Adapt to the decimal separator of the format settings.
    const QChar d = rtl::FormatSettings().DecimalSeparator;
    const QString ds(d);
    if (d != u' ')
        t = ReplaceAll(t, QStringLiteral(" "), QString());
    if (d != u',')
        t = ReplaceAll(t, QStringLiteral(","), QString());
    if (d != u'.')
        t = ReplaceFirst(t, QStringLiteral("."), ds);

    if (!strict) {
        static const QString kTrailing = QStringLiteral("-0123456789Ee");
        int keep = t.size();
        while (keep > 0 && !ContainsChar(kTrailing, t.at(keep - 1)) && t.at(keep - 1) != d)
            --keep;
        t.truncate(keep);
    }

    if (t.isEmpty() || t == ds || t.contains(u'E') || t.contains(u'e'))
        return false;

    double v = 0;
    if (!rtl::TryStrToFloat(t, v, d, false))
        return false;
    if (v > MaxAmount)
        return false;
    value = v;
    return true;
}

bool TAmountHelper::NeverStrictAmount(QStringView s)
{
    // The clean-up removes characters only as the parts of its tokens and markers, and adds
    // none but "-" (and the conversion none but the decimal separator): a character outside
    // all of them stays to the end, and the number reading takes only a sign, digits and the
    // decimal separator. A letter of a code goes only with its whole code, so it stays when
    // one of the code's other letters is missing from the text.
    const QChar d = rtl::FormatSettings().DecimalSeparator;
    if (d != u'.' && d != u',')
        return false;
    // Letters that no token or marker holds: one of them decides at once.
    constexpr quint32 kNeverRemoved = (1u << ('F' - 'A')) | (1u << ('H' - 'A')) | (1u << ('I' - 'A'))
        | (1u << ('J' - 'A')) | (1u << ('L' - 'A')) | (1u << ('M' - 'A')) | (1u << ('N' - 'A'))
        | (1u << ('Q' - 'A')) | (1u << ('V' - 'A')) | (1u << ('W' - 'A')) | (1u << ('X' - 'A'))
        | (1u << ('Y' - 'A')) | (1u << ('Z' - 'A'));
    quint32 letters = 0;  // bit k: the letter 'A' + k occurs (in either case)
    int points = 0;
    bool digitsAndPointsOnly = true;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'.')
            ++points;
        else if (!(u >= u'0' && u <= u'9'))
            digitsAndPointsOnly = false;
        if (u < 0x80) {
            const char16_t upper = u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
            if (upper >= u'A' && upper <= u'Z') {
                const quint32 letter = 1u << (upper - u'A');
                if (letter & kNeverRemoved)
                    return true;
                letters |= letter;
            } else if (u > 0x20 && u < 0x7F && !(u >= u'0' && u <= u'9')) {
                // Punctuation the steps remove or read: signs, brackets, "#", "$", "_",
                // the apostrophe and the separators. Any other mark stays.
                switch (u) {
                case u'+': case u'-': case u'(': case u')': case u'#': case u'$':
                case u'_': case u'\'': case u'.': case u',':
                    break;
                default:
                    return true;
                }
            }
        } else if (c.isLetter() && u != 0x00C2 && u != 0x00E2) {
            return true;  // only the letters of the damaged currency signs go
        }
    }
    // Digits with two points or more ("01.01.2023"): the clean-up leaves them as they are,
    // and the number reading stops at the second point (the first one may have become the
    // decimal comma).
    if (digitsAndPointsOnly && points >= 2)
        return true;
    const auto bit = [](char letter) { return 1u << (letter - 'A'); };
    const auto has = [&](char letter) { return (letters & bit(letter)) != 0; };
    // Letters that go only within their codes: "AED", "GBP", "DB", "EUR", "KT", "OD", "POS",
    // "US$", "USD". C, D and R also go on their own.
    if (has('A') && !(has('E') && has('D')))
        return true;
    if (has('B') && !((has('G') && has('P')) || has('D')))
        return true;
    if (has('E') && !((has('U') && has('R')) || (has('A') && has('D'))))
        return true;
    if (has('G') && !(has('B') && has('P')))
        return true;
    if (has('K') && !has('T'))
        return true;
    if (has('O') && !(has('D') || (has('P') && has('S'))))
        return true;
    if (has('P') && !((has('G') && has('B')) || (has('O') && has('S'))))
        return true;
    if (has('S') && !(has('U') || (has('P') && has('O'))))
        return true;
    if (has('T') && !has('K'))
        return true;
    if (has('U') && !(has('S') || (has('E') && has('R'))))
        return true;
    return false;
}

double TAmountHelper::ConvertAmount(const QString &s)
{
    double v = 0;
    TryConvertAmount(s, v, false);
    return v;
}

bool TAmountHelper::isThisAmount(const QString &s)
{
    if (s.isEmpty())
        return false;
    double v = 0;
    return TryConvertAmount(s, v, true);
}

bool TAmountHelper::isThisEAmount(const QString &s)
{
    if (!rtl::UpperCaseAscii(s).contains(u'E'))
        return false;
    const QChar d = rtl::FormatSettings().DecimalSeparator;
    double v = 0;
    if (rtl::TryStrToFloat(s, v, d, true))
        return v > MaxAmount;
    return PositiveBeyondDoubleRange(s, d);
}
