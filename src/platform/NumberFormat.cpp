/*
 * Turns spreadsheet number-format codes into display text for numbers and strings. A code is split
 * at unquoted semicolons into at most four sections, and parseSection turns each into tokens plus
 * flags that class it as a date/time section or a number section. NumberFormat holds the parsed
 * sections in a shared Impl that is not changed after it is built. formatNumber picks a section by
 * sign or by bracketed condition. renderDate, or renderNumber with renderInteger, renderFraction
 * and renderFractionSection, then writes the text, using toFixed for decimal rounding and
 * FormatSettings for separators and names. formatText fills the text section's @ placeholders, and
 * FormatGeneralNumber and SpreadsheetSerialToDateTime serve the General and short-date paths.
 */
#include "platform/NumberFormat.h"

#include <cmath>

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace rtl {

namespace {

// Token kinds from the first pass of parseSection. Point, Comma, Slash and Exp are reclassified
// afterwards: in number sections they become grouping, scaling, a fraction bar or literal text. In
// date sections they become literal text, and Month may turn into Minute while a Point followed by
// zeros turns into SubSecond.
enum class Tk {
    Literal,    // text written as is
    Digit,      // 0 # ?  (ch)
    Point,      // decimal point
    Comma,      // thousands separator or scaling (resolved after parsing)
    Percent,
    Exp,        // E+ / E-  (plus: always write the exponent's sign)
    Slash,      // fraction bar (or a literal '/' in a date)
    Text,       // @
    General,    // the word General inside a section
    Year, Month, Day, Hour, Minute, Second, AmPm, SubSecond,
    ElapsedH, ElapsedM, ElapsedS,
};

// The brace initialisers in addLiteral, addToken and parseSection rely on this member order (kind,
// text, ch, len, plus).
struct Token {
    Tk kind;
    QString text;     // Literal text; AmPm: the code as written ("AM/PM", "a/p")
    QChar ch;         // Digit placeholder
    int len = 0;      // run length of date codes, digits of SubSecond
    bool plus = false;
};

// Comparison taken from a bracketed condition such as [<=100]; None marks a section without one.
enum class CondOp { None, Lt, Le, Gt, Ge, Eq, Ne };

// One parsed section. isDate sends it to renderDate, and otherwise renderNumber or the
// General/literal paths handle it. scale counts commas after the last digit, each dividing the
// value by 1000; percents counts % signs, each multiplying by 100.
struct Section {
    QVector<Token> tokens;
    CondOp op = CondOp::None;
    double condValue = 0;
    bool isDate = false;
    bool hasText = false;       // has @
    bool hasDigits = false;     // has a digit placeholder
    bool hasGeneral = false;
    bool hasAmPm = false;
    bool grouping = false;
    bool fraction = false;
    bool hasTime = false;       // shows hours, minutes, seconds (rounding to the second)
    int scale = 0;              // scaling commas
    int percents = 0;
    int subSecondDigits = 0;
};

// An unconditioned section accepts every value; the trailing return covers only values outside the
// listed enumerators.
bool condHolds(const Section &s, double v)
{
    switch (s.op) {
    case CondOp::None: return true;
    case CondOp::Lt: return v < s.condValue;
    case CondOp::Le: return v <= s.condValue;
    case CondOp::Gt: return v > s.condValue;
    case CondOp::Ge: return v >= s.condValue;
    case CondOp::Eq: return v == s.condValue;
    case CondOp::Ne: return v != s.condValue;
    }
    return true;
}

// Case-insensitive test for the eight colour names or any text starting with "color".
bool isColourOrIgnored(const QString &inner)
{
    static const char *const colours[] = {"black", "blue", "cyan", "green", "magenta", "red", "white", "yellow"};
    const QString low = inner.toLower();
    for (const char *c : colours)
        if (low == QLatin1String(c))
            return true;
    return low.startsWith(QLatin1String("color"));
}

// Adjacent literal text is merged into the previous Literal token, so a pass never sees two
// Literals in a row. renderFractionSection relies on this when it reads a fixed denominator from
// the single literal after the slash. Empty text adds nothing.
void addLiteral(QVector<Token> &toks, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!toks.isEmpty() && toks.last().kind == Tk::Literal) {
        toks.last().text += text;
        return;
    }
    Token t{Tk::Literal, text, QChar(), 0, false};
    toks.append(t);
}

void addToken(QVector<Token> &toks, Tk kind, int len = 0, QChar ch = QChar(), bool plus = false)
{
    Token t{kind, QString(), ch, len, plus};
    toks.append(t);
}

// Two-character operators are tested before one-character ones, so "<=5" is not read as "<"
// followed by "=5". Example: inner ">=10" gives Ge with i = 2 and number "10". On any failure the
// section keeps op None and acts as unconditioned.
bool parseCondition(const QString &inner, Section &sec)
{
    int i = 0;
    CondOp op;
    auto at = [&](int k) { return k < inner.size() ? inner.at(k) : QChar(); };
    if (at(0) == u'<' && at(1) == u'=') { op = CondOp::Le; i = 2; }
    else if (at(0) == u'<' && at(1) == u'>') { op = CondOp::Ne; i = 2; }
    else if (at(0) == u'>' && at(1) == u'=') { op = CondOp::Ge; i = 2; }
    else if (at(0) == u'<') { op = CondOp::Lt; i = 1; }
    else if (at(0) == u'>') { op = CondOp::Gt; i = 1; }
    else if (at(0) == u'=') { op = CondOp::Eq; i = 1; }
    else return false;
    // Number in the format code's own syntax ('.' decimal point), without the C library.
    QString num = inner.mid(i).trimmed();
    // Spaces around the number are accepted by trimmed(); text that does not parse and infinities
    // are rejected.
    bool ok = false;
    const double v = num.toDouble(&ok);  // QString::toDouble uses the C locale, not the process locale
    if (!ok || !std::isfinite(v))
        return false;
    sec.op = op;
    sec.condValue = v;
    return true;
}

// Scans the code once into tokens, then runs either the date pass or the number pass depending on
// whether any date/time token was seen. Quoted text, backslash escapes and bracket contents are
// consumed whole, so their characters are never read as placeholders.
Section parseSection(const QString &code)
{
    Section sec;
    QVector<Token> &t = sec.tokens;
    const int n = code.size();
    int i = 0;
    while (i < n) {
        const QChar c = code.at(i);
        const char16_t lc = c.toLower().unicode();
        // An unterminated quote takes the rest of the code as literal text; i = j + 1 steps past
        // the closing quote.
        if (c == u'"') {
            int j = i + 1;
            while (j < n && code.at(j) != u'"')
                ++j;
            addLiteral(t, code.mid(i + 1, j - i - 1));
            i = j + 1;
        } else if (c == u'\\') {
            if (i + 1 < n)
                addLiteral(t, code.mid(i + 1, 1));
            i += 2;
        } else if (c == u'_') {
            addLiteral(t, QStringLiteral(" "));
            i += 2;
        } else if (c == u'*') {
            i += 2;  // fill character: no width here, nothing to fill
        } else if (c == u'[') {
            int j = code.indexOf(u']', i + 1);
            if (j < 0)
                j = n;
            const QString inner = code.mid(i + 1, j - i - 1);
            i = j + 1;
            if (inner.startsWith(u'$')) {
                const int dash = inner.indexOf(u'-');
                addLiteral(t, dash < 0 ? inner.mid(1) : inner.mid(1, dash - 1));
            } else if (!inner.isEmpty() && (inner.at(0) == u'<' || inner.at(0) == u'>' || inner.at(0) == u'=')) {
                parseCondition(inner, sec);
            } else if (!inner.isEmpty()) {
                // Brackets holding one letter repeated, such as [h], [mm] or [ss], become
                // elapsed-time tokens whose len is the letter count.
                const QChar f = inner.at(0).toLower();
                bool run = true;
                for (QChar x : inner)
                    if (x.toLower() != f)
                        run = false;
                if (run && f == u'h')
                    addToken(t, Tk::ElapsedH, inner.size());
                else if (run && f == u'm')
                    addToken(t, Tk::ElapsedM, inner.size());
                else if (run && f == u's')
                    addToken(t, Tk::ElapsedS, inner.size());
                else
                    (void)isColourOrIgnored(inner);  // colours, DBNum, locale ids: no effect on text
            }
        } else if (c == u'0' || c == u'#' || c == u'?') {
            addToken(t, Tk::Digit, 0, c);
            ++i;
        } else if (c == u'.') {
            addToken(t, Tk::Point);
            ++i;
        } else if (c == u',') {
            addToken(t, Tk::Comma);
            ++i;
        } else if (c == u'%') {
            addToken(t, Tk::Percent);
            ++i;
        } else if (lc == u'e' && i + 1 < n && (code.at(i + 1) == u'+' || code.at(i + 1) == u'-')) {
            addToken(t, Tk::Exp, 0, QChar(), code.at(i + 1) == u'+');
            i += 2;
        } else if (c == u'/') {
            addToken(t, Tk::Slash);
            ++i;
        } else if (c == u'@') {
            addToken(t, Tk::Text);
            ++i;
        } else if (code.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
            addToken(t, Tk::General);
            i += 7;
        } else if (code.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            // The code is kept as written so renderDate can copy its letter case.
            Token tok{Tk::AmPm, code.mid(i, 5), QChar(), 5, false};
            t.append(tok);
            i += 5;
        } else if (code.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            Token tok{Tk::AmPm, code.mid(i, 3), QChar(), 3, false};
            t.append(tok);
            i += 3;
        } else if (lc == u'y' || lc == u'm' || lc == u'd' || lc == u'h' || lc == u's' || lc == u'e') {
            int j = i;
            while (j < n && code.at(j).toLower() == QChar(lc))
                ++j;
            const int len = j - i;
            Tk k = lc == u'y' || lc == u'e' ? Tk::Year
                 : lc == u'm'               ? Tk::Month
                 : lc == u'd'               ? Tk::Day
                 : lc == u'h'               ? Tk::Hour
                                            : Tk::Second;
            addToken(t, k, lc == u'e' ? 4 : len);
            i = j;
        } else if (lc == u'g' || (lc == u'b' && i + 1 < n && (code.at(i + 1) == u'1' || code.at(i + 1) == u'2'))) {
            i += lc == u'b' ? 2 : 1;  // era and calendar markers: not rendered
        } else {
            addLiteral(t, QString(c));
            ++i;
        }
    }

    // Any date or time token, including the elapsed kinds, makes the whole section a date section.
    for (const Token &k : t) {
        switch (k.kind) {
        case Tk::Year: case Tk::Month: case Tk::Day: case Tk::Hour: case Tk::Second: case Tk::AmPm:
        case Tk::ElapsedH: case Tk::ElapsedM: case Tk::ElapsedS:
            sec.isDate = true;
            break;
        case Tk::Text: sec.hasText = true; break;
        case Tk::General: sec.hasGeneral = true; break;
        default: break;
        }
        if (k.kind == Tk::AmPm)
            sec.hasAmPm = true;
    }

    // Example: in "h:mm" the mm comes after an Hour (the ':' literal is skipped), so it becomes
    // Minute. In "mm:ss" the next non-literal token is a Second, so mm becomes Minute too. In
    // "mm/dd" it stays Month. Runs of three or more m are always month names.
    if (sec.isDate) {
        // m / mm right after an hour or right before a second is minutes; digits and points
        // after seconds are fractional seconds; any other placeholder is plain text.
        QVector<Token> out;
        for (int k = 0; k < t.size(); ++k) {
            Token tok = t[k];
            if (tok.kind == Tk::Month && tok.len <= 2) {
                bool minute = false;
                for (int b = out.size() - 1; b >= 0; --b) {
                    if (out[b].kind == Tk::Literal)
                        continue;
                    minute = out[b].kind == Tk::Hour || out[b].kind == Tk::ElapsedH;
                    break;
                }
                if (!minute) {
                    for (int f = k + 1; f < t.size(); ++f) {
                        if (t[f].kind == Tk::Literal)
                            continue;
                        minute = t[f].kind == Tk::Second || t[f].kind == Tk::ElapsedS;
                        break;
                    }
                }
                if (minute)
                    tok.kind = Tk::Minute;
            }
            // A point followed by '0' placeholders becomes SubSecond and consumes at most three
            // zeros. "ss.000" gives len 3 and subSecondDigits 3. In "ss.0000" the fourth zero
            // stays a Digit and is then written as a literal "0".
            if (tok.kind == Tk::Point && k + 1 < t.size() && t[k + 1].kind == Tk::Digit && t[k + 1].ch == u'0') {
                int digits = 0;
                while (k + 1 < t.size() && t[k + 1].kind == Tk::Digit && t[k + 1].ch == u'0' && digits < 3) {
                    ++digits;
                    ++k;
                }
                tok.kind = Tk::SubSecond;
                tok.len = digits;
                sec.subSecondDigits = std::max(sec.subSecondDigits, digits);
                out.append(tok);
                continue;
            }
            // Number placeholders and symbols have no meaning in a date section and are written as
            // their characters.
            if (tok.kind == Tk::Digit) { addLiteral(out, QString(tok.ch)); continue; }
            if (tok.kind == Tk::Point) { addLiteral(out, QStringLiteral(".")); continue; }
            if (tok.kind == Tk::Comma) { addLiteral(out, QStringLiteral(",")); continue; }
            if (tok.kind == Tk::Slash) { addLiteral(out, QStringLiteral("/")); continue; }
            if (tok.kind == Tk::Percent) { addLiteral(out, QStringLiteral("%")); continue; }
            if (tok.kind == Tk::Exp) { addLiteral(out, tok.plus ? QStringLiteral("E+") : QStringLiteral("E-")); continue; }
            if (tok.kind == Tk::Literal) { addLiteral(out, tok.text); continue; }
            out.append(tok);
        }
        t = out;
        // hasTime makes decodeSerial round the time to the nearest unit instead of truncating it.
        for (const Token &k : t)
            if (k.kind == Tk::Hour || k.kind == Tk::Minute || k.kind == Tk::Second || k.kind == Tk::ElapsedH
                || k.kind == Tk::ElapsedM || k.kind == Tk::ElapsedS)
                sec.hasTime = true;
        return sec;
    }

    // Number section: resolve commas, fraction bars and percent signs.
    for (const Token &k : t)
        if (k.kind == Tk::Digit)
            sec.hasDigits = true;
    // hasDigits is settled before this loop because the Exp test below needs it.
    QVector<Token> out;
    bool afterPoint = false, afterExp = false;
    for (int k = 0; k < t.size(); ++k) {
        Token tok = t[k];
        // Only the first point before any exponent is the decimal point; later ones are literal.
        if (tok.kind == Tk::Point) {
            if (afterPoint || afterExp) {
                addLiteral(out, QStringLiteral("."));
                continue;
            }
            afterPoint = true;
        } else if (tok.kind == Tk::Exp) {
            // An exponent needs a digit placeholder somewhere in the section, and only the first
            // one counts.
            if (afterExp || !sec.hasDigits) {
                addLiteral(out, tok.plus ? QStringLiteral("E+") : QStringLiteral("E-"));
                continue;
            }
            afterExp = true;
        } else if (tok.kind == Tk::Percent) {
            // The sign stays in the output as literal text, while renderNumber applies the factor
            // of 100 per sign.
            ++sec.percents;
            addLiteral(out, QStringLiteral("%"));
            continue;
        } else if (tok.kind == Tk::Comma) {
            // Runs of commas are looked past to find the neighbouring tokens. "#,##0" turns
            // grouping on. In "0,," each comma has a digit before it and none after, so scale
            // becomes 2 and the value is divided by a million. A comma between digits after the
            // point, or anything after an exponent, stays literal.
            int p = k - 1;
            while (p >= 0 && t[p].kind == Tk::Comma)
                --p;
            int nx = k + 1;
            while (nx < t.size() && t[nx].kind == Tk::Comma)
                ++nx;
            const bool prevDigit = p >= 0 && t[p].kind == Tk::Digit;
            const bool nextDigit = nx < t.size() && t[nx].kind == Tk::Digit;
            if (prevDigit && nextDigit && !afterPoint && !afterExp) {
                sec.grouping = true;
            } else if (prevDigit && !nextDigit && !afterExp) {
                ++sec.scale;
            } else if (!prevDigit && nextDigit && !afterPoint && !afterExp && p < 0) {
                sec.grouping = true;  // ",0.00": a leading comma also turns grouping on
            } else {
                addLiteral(out, QStringLiteral(","));
            }
            continue;
        } else if (tok.kind == Tk::Slash) {
            // prevDigit looks at the output so far, so commas already dropped do not hide a
            // preceding placeholder. A digit character such as '8' after the bar is a Literal,
            // which gives a fixed denominator as in "# ?/8". Only the first qualifying bar becomes
            // the fraction bar.
            const bool prevDigit = !out.isEmpty() && out.last().kind == Tk::Digit;
            bool nextDigit = false;
            if (k + 1 < t.size()) {
                const Token &nt = t[k + 1];
                nextDigit = nt.kind == Tk::Digit
                    || (nt.kind == Tk::Literal && !nt.text.isEmpty() && nt.text.at(0) >= u'1' && nt.text.at(0) <= u'9');
            }
            if (prevDigit && nextDigit && !afterPoint && !afterExp && !sec.fraction) {
                sec.fraction = true;
                out.append(tok);
            } else {
                addLiteral(out, QStringLiteral("/"));
            }
            continue;
        }
        if (tok.kind == Tk::Literal)
            addLiteral(out, tok.text);
        else
            out.append(tok);
    }
    t = out;
    return sec;
}

// Splits at ';' only outside quotes, brackets and two-character escapes, and keeps all of those in
// the section text for parseSection. Empty code gives one empty part, and "0;;" gives three parts,
// two of them empty.
QVector<QString> splitSections(const QString &code)
{
    QVector<QString> parts;
    QString cur;
    const int n = code.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            int j = i + 1;
            while (j < n && code.at(j) != u'"')
                ++j;
            cur += code.mid(i, j - i + 1);
            i = j;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            cur += code.mid(i, 2);
            ++i;
        } else if (c == u'[') {
            int j = code.indexOf(u']', i + 1);
            if (j < 0)
                j = n - 1;
            cur += code.mid(i, j - i + 1);
            i = j;
        } else if (c == u';') {
            parts.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.append(cur);
    return parts;
}

// --- decimal digits -----------------------------------------------------------------

// A non-negative finite value as decimal digits rounded to a number of decimals (half away
// from zero), working on its 15-significant-digit decimal form.
struct Fixed {
    QString intDigits;   // without leading zeros; empty for zero
    QString fracDigits;  // exactly `decimals` digits
};

// Example: v = 0.006 with 2 decimals gives exp -3 and keep 0. The first digit '6' rounds up past
// every kept digit, so '1' is prepended and pointPos becomes -1. The point is then placed after
// one leading zero, giving fracDigits "01", and intDigits stays empty. Zero, negative and
// non-finite input give only zero fraction digits.
Fixed toFixed(double v, int decimals)
{
    Fixed r;
    if (decimals > 30)
        decimals = 30;
    if (!(v > 0) || !std::isfinite(v)) {
        r.fracDigits = QString(decimals, u'0');
        return r;
    }
    // Fourteen digits after the point in 'e' format give the 15 significant digits that all
    // rounding works on.
    const QString e = QString::number(v, 'e', 14);  // "d.dddddddddddddde+xx", C locale
    QString digits;
    int k = 0;
    for (; k < e.size() && e.at(k) != u'e'; ++k)
        if (e.at(k).isDigit())
            digits += e.at(k);
    const int exp = e.mid(k + 1).toInt();
    int pointPos = exp + 1;  // digits before the decimal point
    const int keep = pointPos + decimals;
    // keep < 0 means the value lies below half of the last decimal place shown, so every shown
    // digit is zero. Example: 0.0001 with 2 decimals gives keep = -1.
    if (keep < 0) {
        r.fracDigits = QString(decimals, u'0');
        return r;
    }
    if (keep < digits.size()) {
        const bool up = digits.at(keep) >= u'5';
        digits.truncate(keep);
        if (up) {
            int p = keep - 1;
            while (p >= 0 && digits.at(p) == u'9') {
                digits[p] = u'0';
                --p;
            }
            if (p >= 0) {
                digits[p] = QChar(digits.at(p).unicode() + 1);
            } else {
                digits.prepend(u'1');
                ++pointPos;
            }
        }
    }
    // Now digits has the significant part; place the point.
    QString all = digits;
    if (pointPos <= 0) {
        all = QString(-pointPos, u'0') + all;
        pointPos = 0;
    }
    const int need = pointPos + decimals;
    if (all.size() < need)
        all += QString(need - all.size(), u'0');
    all.truncate(need);
    r.intDigits = all.left(pointPos);
    r.fracDigits = all.mid(pointPos);
    int lead = 0;
    while (lead < r.intDigits.size() && r.intDigits.at(lead) == u'0')
        ++lead;
    r.intDigits.remove(0, lead);
    return r;
}

QString stripTrailingZeros(const QString &frac)
{
    int e = frac.size();
    while (e > 0 && frac.at(e - 1) == u'0')
        --e;
    return frac.left(e);
}

// --- dates ---------------------------------------------------------------------------

void civilFromDays(qint64 z, int &y, int &m, int &d)  // z: days since 1970-01-01
{
    // Works in 400-year cycles of 146097 days with years that start in March, so a leap day is the
    // last day of a cycle year. The era division is shifted for negative counts so that it rounds
    // down. m <= 2 moves January and February into the following civil year.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

constexpr double kMaxSerialTDateTime = 2958465.99999999;  // 9999-12-31 as TDateTime

// days is the whole-day serial after time rounding; totalUnits is the time of day in units of
// 10^-subSecondDigits seconds.
struct DateParts {
    int y = 1900, m = 1, d = 1, weekday = 0;  // weekday 0 = Sunday
    qint64 totalUnits = 0;                    // time of day in sub-second units (with the days for elapsed)
    qint64 days = 0;
};

// serial -> calendar parts; false when the serial has no date to show.
bool decodeSerial(double serial, bool date1904, int subDigits, bool roundTime, DateParts &p)
{
    // Negative and non-finite serials have no date, so callers fall back to General text.
    if (!std::isfinite(serial) || serial < 0)
        return false;
    double offset = date1904 ? 1462.0 : 0.0;
    // Serials past the last representable day are rejected; the extra day of headroom lets the
    // year test below decide.
    if (serial + offset > kMaxSerialTDateTime + 1)
        return false;
    qint64 unitsPerSec = 1;
    for (int i = 0; i < subDigits; ++i)
        unitsPerSec *= 10;
    const qint64 unitsPerDay = 86400 * unitsPerSec;
    qint64 days = qint64(std::floor(serial));
    const double frac = serial - double(days);
    // Example: serial 0.99999999 with hasTime and no sub-second digits gives llround(86399.999) =
    // 86400 units. That carries into the next day as 00:00:00.
    qint64 units = roundTime ? qint64(std::llround(frac * double(unitsPerDay))) : qint64(std::floor(frac * double(unitsPerDay)));
    if (units >= unitsPerDay) {
        units -= unitsPerDay;
        ++days;
    }
    p.days = days;
    p.totalUnits = units;
    if (date1904) {
        // days + 1462 is the day count from 1899-12-30, and subtracting 25569 turns it into days
        // since 1970-01-01 for civilFromDays.
        civilFromDays(days + 1462 - 25569, p.y, p.m, p.d);
        p.weekday = int(((days + 1462 - 25569) % 7 + 7 + 4) % 7);
    } else if (days == 0) {
        p.y = 1900; p.m = 1; p.d = 0; p.weekday = 6;
    } else if (days == 60) {
        p.y = 1900; p.m = 2; p.d = 29; p.weekday = 3;
    } else {
        const qint64 td = days < 60 ? days + 1 : days;  // days since 1899-12-30
        civilFromDays(td - 25569, p.y, p.m, p.d);
        // Adding 7 before the second modulo keeps weekdays of days before 1970 in the range 0 to
        // 6.
        p.weekday = int(((td - 25569) % 7 + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    }
    // Time rounding can push the date past year 9999, which is then refused as well.
    if (p.y > 9999)
        return false;
    return true;
}

// Uses the settings' names only when there are exactly 12 and the wanted entry is not empty.
// Otherwise it uses English, and the short form is its first three letters. Months outside 1 to 12
// give empty text.
QString monthName(int m, bool longName)
{
    static const char *const longEn[] = {"January", "February", "March", "April", "May", "June", "July",
                                         "August", "September", "October", "November", "December"};
    const TFormatSettings &fs = FormatSettings();
    const QStringList &names = longName ? fs.LongMonthNames : fs.ShortMonthNames;
    if (m < 1 || m > 12)
        return QString();
    if (names.size() == 12 && !names.at(m - 1).isEmpty())
        return names.at(m - 1);
    const QString en = QString::fromLatin1(longEn[m - 1]);
    return longName ? en : en.left(3);
}

// Index 0 is Sunday, matching DateParts::weekday; the fallback rules are those of monthName.
QString dayName(int wd, bool longName)
{
    static const char *const longEn[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const TFormatSettings &fs = FormatSettings();
    const QStringList &names = longName ? fs.LongDayNames : fs.ShortDayNames;
    if (wd < 0 || wd > 6)
        return QString();
    if (names.size() == 7 && !names.at(wd).isEmpty())
        return names.at(wd);
    const QString en = QString::fromLatin1(longEn[wd]);
    return longName ? en : en.left(3);
}

// Pads to any width with zeros and never cuts a longer number.
QString pad2(qint64 v, int width)
{
    return QString::number(v).rightJustified(width, u'0');
}

// ok is false when the serial cannot be decoded, and renderSectionNumber then writes General text
// instead. Sub-second digits are kept in totalUnits, so rounding carries through seconds, minutes
// and hours together.
QString renderDate(const Section &sec, double serial, bool date1904, bool &ok)
{
    DateParts p;
    ok = decodeSerial(serial, date1904, sec.subSecondDigits, sec.hasTime, p);
    if (!ok)
        return QString();
    qint64 unitsPerSec = 1;
    for (int i = 0; i < sec.subSecondDigits; ++i)
        unitsPerSec *= 10;
    const qint64 secOfDay = p.totalUnits / unitsPerSec;
    const qint64 sub = p.totalUnits % unitsPerSec;
    const int hour = int(secOfDay / 3600), minute = int(secOfDay / 60 % 60), second = int(secOfDay % 60);
    const qint64 totalSeconds = p.days * 86400 + secOfDay;
    QString out;
    for (const Token &t : sec.tokens) {
        switch (t.kind) {
        case Tk::Literal: out += t.text; break;
        case Tk::Year:
            // Two or fewer letters write the year modulo 100 in two digits; three or more write
            // four digits, which covers "e" (len 4).
            out += t.len <= 2 ? pad2(p.y % 100, 2) : pad2(p.y, 4);
            break;
        case Tk::Month:
            // One or two letters write the month number, three the short name, five the first
            // letter of the long name, and four or six and more the long name.
            if (t.len == 1) out += QString::number(p.m);
            else if (t.len == 2) out += pad2(p.m, 2);
            else if (t.len == 3) out += monthName(p.m, false);
            else if (t.len == 5) out += monthName(p.m, true).left(1);
            else out += monthName(p.m, true);
            break;
        case Tk::Day:
            if (t.len == 1) out += QString::number(p.d);
            else if (t.len == 2) out += pad2(p.d, 2);
            else if (t.len == 3) out += dayName(p.weekday, false);
            else out += dayName(p.weekday, true);
            break;
        // Any AM/PM token in the section switches every hour to the 12-hour clock, where hour 0
        // shows as 12.
        case Tk::Hour: {
            int h = hour;
            if (sec.hasAmPm) {
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            out += t.len >= 2 ? pad2(h, 2) : QString::number(h);
            break;
        }
        case Tk::Minute: out += t.len >= 2 ? pad2(minute, 2) : QString::number(minute); break;
        case Tk::Second: out += t.len >= 2 ? pad2(second, 2) : QString::number(second); break;
        case Tk::SubSecond: {
            // The fraction is padded to the section's widest SubSecond and cut to this token's
            // length. Example: with subSecondDigits 3 and sub 45, "045" is cut to "0" for a
            // one-digit token.
            QString s = pad2(sub, sec.subSecondDigits);
            out += FormatSettings().DecimalSeparator + s.left(t.len);
            break;
        }
        // Elapsed counts include whole days: serial 1.5 under [h] gives 36.
        case Tk::ElapsedH: out += pad2(totalSeconds / 3600, t.len); break;
        case Tk::ElapsedM: out += pad2(totalSeconds / 60, t.len); break;
        case Tk::ElapsedS: out += pad2(totalSeconds, t.len); break;
        case Tk::AmPm: {
            const bool pm = hour >= 12;
            // "AM/PM" takes its case from the first letter. A two-letter code writes the letter at
            // index 0 or 2 as written, so "a/p" gives "a" or "p".
            if (t.len == 5) {
                const bool lower = t.text.at(0).isLower();
                QString s = pm ? QStringLiteral("PM") : QStringLiteral("AM");
                out += lower ? s.toLower() : s;
            } else {
                const QChar c = pm ? t.text.at(2) : t.text.at(0);
                out += c;
            }
            break;
        }
        default: break;
        }
    }
    return out;
}

// --- numbers -------------------------------------------------------------------------

// Writes the integer digits into the placeholders of `toks` (Digit and Literal tokens).
QString renderInteger(const QVector<Token> &toks, const QString &digits, bool grouping)
{
    // Placeholders are filled from the right, one digit each, and the leftmost one also takes
    // every surplus digit. Where digits run out, '0' writes "0", '?' a space and '#' nothing.
    // Example: "#,##0" with "1234567" gives the first placeholder "1234". Grouping then inserts
    // separators wherever 6 and 3 digits remain, giving 1,234,567. With no placeholders only the
    // literals are written and the digits are dropped.
    int n = 0;
    for (const Token &t : toks)
        if (t.kind == Tk::Digit)
            ++n;
    if (n == 0) {
        QString s;
        for (const Token &t : toks)
            if (t.kind == Tk::Literal)
                s += t.text;
        return s;
    }
    // The separator comes from the settings, not from the ',' in the code.
    const QChar ts = FormatSettings().ThousandSeparator;
    // First pass: the digit text of each placeholder.
    QVector<QString> parts;
    int idx = 0;
    const int len = digits.size();
    for (const Token &t : toks) {
        if (t.kind != Tk::Digit)
            continue;
        QString s;
        if (idx == 0 && len > n - 1) {
            s = digits.left(len - (n - 1));
        } else {
            const int j = len - (n - idx);
            if (j >= 0)
                s = digits.at(j);
            else
                s = t.ch == u'0' ? QStringLiteral("0") : t.ch == u'?' ? QStringLiteral(" ") : QString();
        }
        parts.append(s);
        ++idx;
    }
    // Count the digits written, for grouping from the right.
    int totalDigits = 0;
    for (const QString &s : parts)
        for (QChar c : s)
            if (c.isDigit())
                ++totalDigits;
    QString out;
    int seen = 0;
    idx = 0;
    for (const Token &t : toks) {
        if (t.kind == Tk::Literal) {
            out += t.text;
            continue;
        }
        if (t.kind != Tk::Digit)
            continue;
        for (QChar c : parts[idx]) {
            out += c;
            if (c.isDigit()) {
                ++seen;
                const int right = totalDigits - seen;
                if (grouping && right > 0 && right % 3 == 0)
                    out += ts;
            }
        }
        ++idx;
    }
    return out;
}

// Fraction digits into placeholders: trailing zeros dropped for '#', blanked for '?'.
QString renderFraction(const QVector<Token> &toks, const QString &frac)
{
    QVector<QChar> ph;
    for (const Token &t : toks)
        if (t.kind == Tk::Digit)
            ph.append(t.ch);
    QVector<QString> shown(ph.size());
    bool trailing = true;
    for (int i = ph.size() - 1; i >= 0; --i) {
        const QChar d = i < frac.size() ? frac.at(i) : QChar(u'0');
        if (trailing && d == u'0' && ph[i] == u'#') {
            shown[i] = QString();
        } else if (trailing && d == u'0' && ph[i] == u'?') {
            shown[i] = QStringLiteral(" ");
        } else {
            trailing = false;
            shown[i] = d;
        }
    }
    QString out;
    int idx = 0;
    for (const Token &t : toks) {
        if (t.kind == Tk::Literal)
            out += t.text;
        else if (t.kind == Tk::Digit)
            out += shown[idx++];
    }
    return out;
}

int countDigits(const QVector<Token> &toks)
{
    int n = 0;
    for (const Token &t : toks)
        if (t.kind == Tk::Digit)
            ++n;
    return n;
}

// The numerator is the run of digit placeholders just before the first Slash, and everything
// earlier is the integer part. For "# ?/?", intToks holds '#' and the literal space, and numToks
// holds one '?'.
QString renderFractionSection(const Section &sec, double v)
{
    // Layout: [integer placeholders] literal [numerator placeholders] / [denominator].
    const QVector<Token> &t = sec.tokens;
    int slash = -1;
    for (int i = 0; i < t.size(); ++i)
        if (t[i].kind == Tk::Slash) {
            slash = i;
            break;
        }
    int numStart = slash;
    while (numStart > 0 && t[numStart - 1].kind == Tk::Digit)
        --numStart;
    QVector<Token> intToks = t.mid(0, numStart);
    QVector<Token> numToks = t.mid(numStart, slash - numStart);
    QVector<Token> denToks, tail;
    int k = slash + 1;
    int fixedDen = 0;
    // A literal right after the bar supplies a fixed denominator from its first six leading
    // digits; the rest of that literal is written after the fraction.
    if (k < t.size() && t[k].kind == Tk::Literal) {
        const QString &s = t[k].text;
        int j = 0;
        while (j < s.size() && s.at(j).isDigit() && j < 6)
            ++j;
        fixedDen = s.left(j).toInt();
        Token rest = t[k];
        rest.text = s.mid(j);
        tail.append(rest);
        ++k;
    } else {
        while (k < t.size() && t[k].kind == Tk::Digit)
            denToks.append(t[k++]);
    }
    for (; k < t.size(); ++k)
        tail.append(t[k]);
    // Without integer placeholders the whole value goes into the fraction: 2.5 with "?/?" gives
    // 5/2.
    const bool hasInt = countDigits(intToks) > 0;
    double whole = hasInt ? std::floor(v) : 0.0;
    double frac = v - whole;
    qint64 num = 0, den = 1;
    if (fixedDen > 0) {
        den = fixedDen;
        num = std::llround(frac * double(den));
    } else {
        // One to three denominator placeholders give a largest denominator of 9, 99 or 999. Each
        // denominator is tried in turn, and a later one wins only when its error is smaller by
        // more than 1e-12, so ties keep the smaller denominator. Example: 2.75 with "# ?/?" finds
        // 3/4.
        int digits = std::min(3, std::max(1, countDigits(denToks)));
        qint64 maxDen = 9;
        for (int i = 1; i < digits; ++i)
            maxDen = maxDen * 10 + 9;
        double best = 2;
        for (qint64 d = 1; d <= maxDen; ++d) {
            const qint64 nn = std::llround(frac * double(d));
            const double err = std::fabs(frac - double(nn) / double(d));
            if (err < best - 1e-12) {
                best = err;
                num = nn;
                den = d;
            }
        }
    }
    // A fraction that rounds to a whole carries into the integer part. Example: 2.97 with "# ?/?"
    // keeps 1/1 from d = 1, since no other denominator does better, and it shows as 3.
    if (hasInt && num == den) {
        whole += 1;
        num = 0;
    }
    QString out;
    // toFixed gives plain integer digits even for values whose default text would use an exponent.
    const QString wholeDigits = whole >= 1 ? toFixed(whole, 0).intDigits : QString();
    if (hasInt) {
        if (num == 0) {
            // No fraction: the whole number alone (0 when nothing else shows).
            QString w = renderInteger(intToks, wholeDigits.isEmpty() ? QStringLiteral("0") : wholeDigits, sec.grouping);
            return w;
        }
        out += renderInteger(intToks, wholeDigits, sec.grouping);
    }
    out += renderInteger(numToks, QString::number(num), false);
    out += u'/';
    if (fixedDen > 0) {
        out += QString::number(fixedDen);
    } else {
        // Denominator digits are left-aligned: padding goes after them.
        QString d = QString::number(den);
        int n = countDigits(denToks);
        for (int i = d.size(); i < n; ++i) {
            const QChar ch = denToks[i].ch;
            d += ch == u'0' ? QStringLiteral("0") : ch == u'?' ? QStringLiteral(" ") : QString();
        }
        out += d;
    }
    for (const Token &x : tail)
        if (x.kind == Tk::Literal)
            out += x.text;
    return out;
}

QString renderNumber(const Section &sec, double v)
{
    // v >= 0 here; the caller writes any minus sign.
    for (int i = 0; i < sec.percents; ++i)
        v *= 100.0;
    for (int i = 0; i < sec.scale; ++i)
        v /= 1000.0;
    if (sec.fraction)
        return renderFractionSection(sec, v);

    const QVector<Token> &t = sec.tokens;
    int point = -1, exp = -1;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tk::Point && point < 0)
            point = i;
        if (t[i].kind == Tk::Exp && exp < 0)
            exp = i;
    }
    const int intEnd = point >= 0 ? point : (exp >= 0 ? exp : t.size());
    const int fracEnd = exp >= 0 ? exp : t.size();
    QVector<Token> intToks = t.mid(0, intEnd);
    QVector<Token> fracToks = point >= 0 ? t.mid(point + 1, fracEnd - point - 1) : QVector<Token>();
    QVector<Token> expToks = exp >= 0 ? t.mid(exp + 1) : QVector<Token>();
    const int decimals = countDigits(fracToks);
    const QChar dsep = FormatSettings().DecimalSeparator;

    QString out;
    if (exp >= 0) {
        // Example: "##0.0E+0" has 3 integer placeholders, so 12345 gets e = floor(4/3)*3 = 3 and a
        // mantissa of 12.345, shown as 12.3E+3. Negative exponents round down to multiples as
        // well, so e = -1 becomes -3.
        const int intDigits = std::max(1, countDigits(intToks));
        int e = 0;
        if (v > 0) {
            e = int(std::floor(std::log10(v)));
            if (intDigits > 1) {
                // Engineering style: the exponent is a multiple of the integer placeholders.
                e = int(std::floor(double(e) / intDigits)) * intDigits;
            }
        }
        double mant = v > 0 ? v / std::pow(10.0, e) : 0;
        Fixed f = toFixed(mant, decimals);
        const int limit = intDigits > 1 ? intDigits : 1;
        // Example: "0.00E+00" with 9.999 rounds the mantissa to 10.00. That has two integer
        // digits, so e moves up one step and the mantissa is redone as 1.00.
        if (f.intDigits.size() > limit) {  // rounding reached the next power of ten
            e += intDigits > 1 ? intDigits : 1;
            mant = v / std::pow(10.0, e);
            f = toFixed(mant, decimals);
        }
        out += renderInteger(intToks, f.intDigits, sec.grouping);
        if (point >= 0)
            out += dsep + renderFraction(fracToks, f.fracDigits);
        const Token &et = t[exp];
        out += QStringLiteral("E");
        if (e < 0)
            out += u'-';
        else if (et.plus)
            out += u'+';
        // A zero exponent passes no digits, so the exponent placeholders alone decide its text
        // ("00" gives 00).
        QString ed = e == 0 ? QString() : QString::number(std::abs(e));
        out += renderInteger(expToks, ed, false);
        return out;
    }
    Fixed f = toFixed(v, decimals);
    out += renderInteger(intToks, f.intDigits, sec.grouping);
    if (point >= 0)
        out += dsep + renderFraction(fracToks, f.fracDigits);
    return out;
}

// Lets renderSectionNumber drop the minus when every shown digit is zero, so -0.001 under "0.00"
// gives 0.00. Non-digit characters are ignored.
bool allZero(const QString &s)
{
    for (QChar c : s)
        if (c.isDigit() && c != u'0')
            return false;
    return true;
}

// Removes only space characters, the padding that '_' and '?' produce.
QString trimPadding(const QString &s)
{
    int b = 0, e = s.size();
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace

// general means FormatGeneralNumber for numbers and unchanged text; shortDate means the settings'
// short date pattern. The Impl is shared by copies of a NumberFormat and never altered after
// construction.
struct NumberFormat::Impl {
    QString code;
    QVector<Section> sections;
    bool general = true;
    bool shortDate = false;
};

namespace {

// Blank or "General" codes stay general with no sections. The untrimmed code is split, and any
// section past the fourth is ignored.
std::shared_ptr<const NumberFormat::Impl> makeImpl(const QString &code)
{
    auto impl = std::make_shared<NumberFormat::Impl>();
    impl->code = code;
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return impl;
    impl->general = false;
    const QVector<QString> parts = splitSections(code);
    for (int i = 0; i < parts.size() && i < 4; ++i)
        impl->sections.append(parseSection(parts[i]));
    return impl;
}

// A date section gets the signed value, and one it cannot render falls back to General text.
// Number sections render the magnitude, and the minus is added only when asked for, the value is
// negative, and the section shows digits or General. A section of literals alone never gets a
// sign.
QString renderSectionNumber(const Section &sec, double value, bool date1904, bool withMinus)
{
    if (sec.isDate) {
        bool ok = false;
        QString s = renderDate(sec, value, date1904, ok);
        if (!ok)
            return FormatGeneralNumber(value);
        return s;
    }
    const double a = std::fabs(value);
    QString body;
    if (sec.hasGeneral) {
        for (const Token &t : sec.tokens) {
            if (t.kind == Tk::General)
                body += FormatGeneralNumber(a);
            else if (t.kind == Tk::Literal)
                body += t.text;
        }
    } else if (sec.hasDigits) {
        body = renderNumber(sec, a);
    } else {
        for (const Token &t : sec.tokens)
            if (t.kind == Tk::Literal)
                body += t.text;
    }
    if (withMinus && value < 0 && (sec.hasDigits || sec.hasGeneral)) {
        if (!(sec.hasDigits && allZero(body)))
            body.prepend(u'-');
    }
    return body;
}

} // namespace

// The default format is General, built from an empty code.
NumberFormat::NumberFormat() : d_(makeImpl(QString())) {}
NumberFormat::NumberFormat(const QString &code) : d_(makeImpl(code)) {}
NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(const NumberFormat &) = default;
NumberFormat &NumberFormat::operator=(const NumberFormat &) = default;

// Ids 14 and 22 are left out here because Builtin builds them from the settings; unknown ids give
// empty text.
QString NumberFormat::BuiltinCode(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: return QStringLiteral("\"$\"#,##0_);(\"$\"#,##0)");
    case 6: return QStringLiteral("\"$\"#,##0_);[Red](\"$\"#,##0)");
    case 7: return QStringLiteral("\"$\"#,##0.00_);(\"$\"#,##0.00)");
    case 8: return QStringLiteral("\"$\"#,##0.00_);[Red](\"$\"#,##0.00)");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/?\?");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 37: return QStringLiteral("#,##0_);(#,##0)");
    case 38: return QStringLiteral("#,##0_);[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00_);(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00_);[Red](#,##0.00)");
    case 41: return QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");
    case 42: return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)");
    case 43: return QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)");
    case 44: return QStringLiteral("_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QString();
    }
}

// The Impl has no sections; its code text only serves code(), and the output follows the settings'
// ShortDateFormat.
NumberFormat NumberFormat::ShortDate()
{
    NumberFormat f;
    auto impl = std::make_shared<Impl>();
    impl->general = false;
    impl->shortDate = true;
    impl->code = QStringLiteral("m/d/yyyy");
    f.d_ = impl;
    return f;
}

NumberFormat NumberFormat::Builtin(int id)
{
    if (id == 14)
        return ShortDate();
    // The parsed "h:mm" sections are copied and marked shortDate. formatNumber then writes the
    // settings' date, a space and the time from this first section.
    if (id == 22) {
        // Short date and time: the settings' date followed by h:mm.
        NumberFormat f;
        auto impl = std::make_shared<Impl>(*makeImpl(QStringLiteral("h:mm")));
        impl->shortDate = true;
        impl->code = QStringLiteral("m/d/yyyy h:mm");
        f.d_ = impl;
        return f;
    }
    const QString code = BuiltinCode(id);
    return code.isEmpty() ? NumberFormat() : NumberFormat(code);
}

bool NumberFormat::isGeneral() const { return d_->general; }

// Only the first section decides, so a code whose later sections are dates does not count.
bool NumberFormat::isDateTime() const
{
    return d_->shortDate || (!d_->sections.isEmpty() && d_->sections.first().isDate);
}

const QString &NumberFormat::code() const { return d_->code; }

namespace {

// The settings' short date pattern as a format code of ours: '/' is the date separator
// and other non-letters are literal.
QString shortDatePatternAsCode()
{
    // Wrapping the settings' DateSeparator in quotes makes parseSection treat it as literal text
    // instead of a fraction bar.
    const TFormatSettings &fs = FormatSettings();
    QString code;
    for (QChar c : fs.ShortDateFormat) {
        if (c == u'/')
            code += QStringLiteral("\"") + fs.DateSeparator + QStringLiteral("\"");
        else
            code += c;
    }
    return code;
}

} // namespace

QString NumberFormat::formatNumber(double value, bool date1904) const
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    const Impl &d = *d_;
    if (d.shortDate) {
        double dt = 0;
        const bool withTime = !d.sections.isEmpty();
        double dayPart = value;
        QString timeText;
        if (withTime) {
            // Round to the minute first so that 23:59:59.9 moves the date as well.
            double minutes = std::round(value * 1440.0);
            dayPart = std::floor(minutes / 1440.0);
            timeText = QStringLiteral(" ") + renderSectionNumber(d.sections.first(), value, date1904, false);
        }
        // The conversion refuses serial 0, serial 60 in the 1900 system and out-of-range values.
        // Serial 60 is rendered from the parsed settings pattern, and the rest become General
        // text.
        if (SpreadsheetSerialToDateTime(std::floor(dayPart), date1904, dt))
            return FormatDateTime(FormatSettings().ShortDateFormat, dt) + timeText;
        if (!date1904 && std::floor(dayPart) == 60) {
            // 29 February 1900 exists only in the sheet's calendar.
            bool ok = false;
            Section s = parseSection(shortDatePatternAsCode());
            return renderDate(s, 60, false, ok) + timeText;
        }
        return FormatGeneralNumber(value);
    }
    if (d.general || d.sections.isEmpty())
        return FormatGeneralNumber(value);

    const QVector<Section> &s = d.sections;
    // Example: "0;@" counts one number section. In a four-section code the fourth is always the
    // text section.
    int numeric = s.size();
    // A trailing text section (with @) does not count among the number sections.
    if (numeric == 4 || (numeric > 1 && s.last().hasText && !s.last().hasDigits && !s.last().isDate))
        --numeric;
    if (numeric <= 0)
        return FormatGeneralNumber(value);
    // Only the first two sections are checked for conditions. Example: "[<0]0;[>100]0.0;0.00"
    // sends -5 to the first section and 200 to the second, and 50 falls to the third,
    // unconditioned one.
    const bool anyCond = s[0].op != CondOp::None || (numeric > 1 && s[1].op != CondOp::None);
    QString out;
    if (anyCond) {
        int pick = -1;
        for (int i = 0; i < numeric && i < 2; ++i) {
            if (s[i].op != CondOp::None && condHolds(s[i], value)) {
                pick = i;
                break;
            }
        }
        if (pick < 0) {
            // The first unconditioned section after the conditioned ones takes the rest.
            for (int i = 0; i < numeric; ++i)
                if (s[i].op == CondOp::None) {
                    pick = i;
                    break;
                }
        }
        if (pick < 0)
            return FormatGeneralNumber(value);
        const Section &sec = s[pick];
        // A section whose own condition selects negatives writes no sign of its own.
        const bool condNegative = (sec.op == CondOp::Lt && sec.condValue <= 0) || (sec.op == CondOp::Le && sec.condValue < 0);
        out = renderSectionNumber(sec, value, date1904, !condNegative);
    } else if (numeric == 1) {
        out = renderSectionNumber(s[0], value, date1904, true);
    } else if (value > 0 || (value == 0 && numeric == 2)) {
        out = renderSectionNumber(s[0], value, date1904, false);
    } else if (value < 0) {
        out = renderSectionNumber(s[1], std::fabs(value), date1904, false);
        if (s[1].isDate)  // a date section for negatives has nothing to show
            out = renderSectionNumber(s[1], value, date1904, true);
    } else {
        out = renderSectionNumber(s[2], value, date1904, false);
    }
    return trimPadding(out);
}

// Text is returned unchanged for general and short-date formats, and for codes with neither four
// sections nor a final section holding @. A text section without @ writes only its literals.
QString NumberFormat::formatText(const QString &text) const
{
    const Impl &d = *d_;
    if (d.general || d.shortDate || d.sections.isEmpty())
        return text;
    const Section *sec = nullptr;
    if (d.sections.size() == 4)
        sec = &d.sections[3];
    else if (d.sections.last().hasText)
        sec = &d.sections.last();
    if (!sec)
        return text;
    QString out;
    for (const Token &t : sec->tokens) {
        if (t.kind == Tk::Text)
            out += text;
        else if (t.kind == Tk::Literal)
            out += t.text;
    }
    return trimPadding(out);
}

// Example: 123456789012 is at least 1e11, so it is written as "1.23457e+11", which becomes
// 1.23457E+11. Smaller values are rounded to a count of decimals derived from their magnitude, and
// trailing zeros are dropped: 1234.5678901234 gives intLen 4 and 7 decimals, so 1234.5678901.
QString FormatGeneralNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    if (value == 0)
        return QStringLiteral("0");
    const TFormatSettings &fs = FormatSettings();
    const double a = std::fabs(value);
    QString out;
    if (a >= 1e11 || a < 1e-9) {
        // Scientific with six significant digits, as a General cell shows large numbers.
        const QString e = QString::number(a, 'e', 5);  // d.ddddde+xx
        const int epos = e.indexOf(u'e');
        QString mant = e.left(epos);
        int exp = e.mid(epos + 1).toInt();
        if (mant.contains(u'.')) {
            while (mant.endsWith(u'0'))
                mant.chop(1);
            if (mant.endsWith(u'.'))
                mant.chop(1);
        }
        mant.replace(u'.', fs.DecimalSeparator);
        out = mant + QStringLiteral("E") + (exp < 0 ? QStringLiteral("-") : QStringLiteral("+"))
            + QString::number(std::abs(exp)).rightJustified(2, u'0');
    } else {
        const int intLen = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 0;
        int decimals = 11 - intLen;
        // Example: 0.001234 gives zeros = 2 and decimals = 13, which toFixed and trailing-zero
        // stripping turn into 0.001234.
        if (a < 1) {
            // Leading zeros after the point do not count as significant.
            const int zeros = int(std::floor(-std::log10(a)));
            decimals = 11 + zeros - 1 + 1;
            if (a * std::pow(10.0, zeros) >= 1)
                decimals = 11 + zeros - 1;
        }
        decimals = std::clamp(decimals, 0, 30);
        Fixed f = toFixed(a, decimals);
        QString frac = stripTrailingZeros(f.fracDigits);
        out = f.intDigits.isEmpty() ? QStringLiteral("0") : f.intDigits;
        if (!frac.isEmpty())
            out += fs.DecimalSeparator + frac;
        // A result of "0" is returned without any sign.
        if (out == QLatin1String("0"))
            return out;
    }
    if (value < 0)
        out.prepend(u'-');
    return out;
}

// The result counts days from 1899-12-30, with fractions kept. In the 1900 system serials below 60
// move forward one day because that system counts a 29 February 1900; example: 59 becomes 60 and
// 61 stays 61. In the 1904 system 1462 days are added.
bool SpreadsheetSerialToDateTime(double serial, bool date1904, double &dateTime)
{
    if (!std::isfinite(serial) || serial < 0)
        return false;
    double v;
    if (date1904) {
        v = serial + 1462.0;
    } else {
        if (serial < 1)
            return false;  // 0 January 1900
        if (serial >= 60 && serial < 61)
            return false;  // 29 February 1900
        v = serial < 60 ? serial + 1 : serial;
    }
    if (v > kMaxSerialTDateTime)
        return false;
    dateTime = v;
    return true;
}

} // namespace rtl
