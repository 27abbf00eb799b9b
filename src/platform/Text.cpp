/*
 * Implements the text helpers: trimming of characters up to U+0020, 1-based position and substring
 * functions that clamp their arguments, ASCII and Unicode case changes, replacement, blanking of
 * control characters and zero padding. Several functions scan first and return the input unchanged
 * when nothing would change, so such a text shares its data instead of being copied. The in-place
 * variants write only from the first character that changes. Case-sensitive searches go through
 * IndexOf, which compares short texts directly.
 */
#include "platform/Text.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rtl {

namespace {

// Covers blank, TAB, CR, LF and every other code below U+0020; U+00A0 lies above and stays.
inline bool IsTrimmed(QChar c) { return c.unicode() <= 0x20; }

Qt::CaseSensitivity Sensitivity(bool ignoreCase) { return ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive; }

// The index of needle in s from `from` on, -1 when absent.
qsizetype Find(const QString &s, const QString &needle, qsizetype from, Qt::CaseSensitivity cs)
{
    // Case-sensitive searches take IndexOf's direct comparison; case-insensitive ones use
    // QString's search.
    if (cs == Qt::CaseSensitive)
        return IndexOf(s, needle, from);
    return s.indexOf(needle, from, cs);
}

} // namespace

qsizetype IndexOf(QStringView s, QStringView needle, qsizetype from)
{
    // A needle of one character is looked for as a character; long texts, an empty needle
    // and a start counted from the end are left to the general search.
    if (needle.size() == 1 && from >= 0)
        return s.indexOf(needle.front(), from);
    if (needle.isEmpty() || from < 0 || s.size() > 256)
        return s.indexOf(needle, from);
    // last is the final index where the needle still fits. It is negative when the needle is
    // longer than s, so the loop does not run and -1 is returned.
    const qsizetype n = needle.size();
    const qsizetype last = s.size() - n;
    const QChar first = needle.front();
    const QChar *text = s.data();
    const QChar *rest = needle.data() + 1;
    for (qsizetype i = from; i <= last; ++i)
        if (text[i] == first && std::equal(rest, rest + n - 1, text + i + 1))
            return i;
    return -1;
}

bool ContainsChar(QStringView s, char16_t c)
{
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    qsizetype i = 0;
#ifdef __SSE2__
    // A match in any 16-bit lane sets mask bits, so a nonzero mask means found. The scalar loop
    // handles the last fewer than eight characters, or all of them without SSE2.
    const __m128i wanted = _mm_set1_epi16(short(c));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted)) != 0)
            return true;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == c)
            return true;
    return false;
}

namespace {

// The part of s that Trim keeps: [first, last).
void TrimBounds(const QString &s, qsizetype &first, qsizetype &last)
{
    first = 0;
    last = s.size();
    // An all-blank text moves first up to last, leaving the empty range [n, n).
    while (first < last && IsTrimmed(s.at(first)))
        ++first;
    while (last > first && IsTrimmed(s.at(last - 1)))
        --last;
}

} // namespace

QString Trim(const QString &s)
{
    qsizetype first;
    qsizetype last;
    TrimBounds(s, first, last);
    // Nothing to cut: the same text comes back, sharing its data.
    if (first == 0 && last == s.size())
        return s;
    return s.mid(first, last - first);
}

void TrimInPlace(QString &s)
{
    qsizetype first;
    qsizetype last;
    TrimBounds(s, first, last);
    if (first == 0 && last == s.size())
        return;
    // A shared text gets a fresh copy of the kept part. An unshared one is cut at the end first,
    // so that remove shifts fewer characters.
    if (!s.isDetached()) {
        s = s.mid(first, last - first);
        return;
    }
    s.truncate(last);
    s.remove(0, first);
}

QString TrimLeft(const QString &s)
{
    qsizetype first = 0;
    while (first < s.size() && IsTrimmed(s.at(first)))
        ++first;
    return first == 0 ? s : s.mid(first);
}

QString TrimRight(const QString &s)
{
    qsizetype last = s.size();
    while (last > 0 && IsTrimmed(s.at(last - 1)))
        --last;
    return last == s.size() ? s : s.left(last);
}

int Pos(const QString &needle, const QString &s)
{
    // A miss gives -1 + 1 = 0, the same result as an empty needle.
    if (needle.isEmpty())
        return 0;
    return int(Find(s, needle, 0, Qt::CaseSensitive)) + 1;
}

int PosEx(const QString &needle, const QString &s, int offset)
{
    if (needle.isEmpty())
        return 0;
    // offset becomes the 0-based start offset-1: PosEx("b", "abcb", 3) searches from index 2,
    // finds index 3 and returns 4. An offset past the end gives 0 without a search.
    if (offset < 1)
        offset = 1;
    if (offset > s.size())
        return 0;
    return int(s.indexOf(needle, offset - 1, Qt::CaseSensitive)) + 1;
}

int PosText(const QString &needle, const QString &s)
{
    if (needle.isEmpty())
        return 0;
    return int(s.indexOf(needle, 0, Qt::CaseInsensitive)) + 1;
}

QString Copy(const QString &s, int index, int count)
{
    // Copy("hello", 0, 3) starts at index 1 and gives "hel"; mid stops at the end when count
    // reaches past it.
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return QString();
    return s.mid(index - 1, count);
}

QString Delete(const QString &s, int index, int count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return s;
    QString result = s;
    // The count is cut to the characters left from index on: Delete("abc", 2, 10) removes "bc".
    result.remove(index - 1, qMin<qsizetype>(count, s.size() - (index - 1)));
    return result;
}

QString Insert(const QString &sub, const QString &s, int index)
{
    if (index < 1)
        index = 1;
    // Insert("x", "ab", 5) appends and gives "abx".
    if (index > s.size())
        return s + sub;
    QString result = s;
    result.insert(index - 1, sub);
    return result;
}

QString LeftStr(const QString &s, int count)
{
    if (count <= 0)
        return QString();
    return s.left(count);
}

QString RightStr(const QString &s, int count)
{
    if (count <= 0)
        return QString();
    return s.right(count);
}

QString UpperCaseAscii(const QString &s)
{
    // A text without a letter a to z is returned as it is, without a copy.
    const auto first = std::find_if(s.cbegin(), s.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    if (first == s.cend())
        return s;
    QString result = s;
    // Conversion starts at the first lowercase ASCII letter, because every character before it
    // stays the same.
    for (QChar *c = result.data() + (first - s.cbegin()), *end = result.data() + result.size(); c != end; ++c)
        *c = UpperCaseAscii(*c);
    return result;
}

void UpperCaseAsciiInPlace(QString &s)
{
    // Nothing is written (and a shared text is not copied) unless a letter changes.
    const auto first = std::find_if(s.cbegin(), s.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    if (first == s.cend())
        return;
    const qsizetype from = first - s.cbegin();
    // s.data() is reached only after a letter was found, so a shared text without one is not
    // detached.
    for (QChar *c = s.data() + from, *end = s.data() + s.size(); c != end; ++c)
        *c = UpperCaseAscii(*c);
}

QString LowerCaseAscii(const QString &s)
{
    // Works like UpperCaseAscii, but checks A to Z inside the loop instead of calling a QChar
    // overload.
    const auto first = std::find_if(s.cbegin(), s.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
    if (first == s.cend())
        return s;
    QString result = s;
    for (QChar *c = result.data() + (first - s.cbegin()), *end = result.data() + result.size(); c != end; ++c) {
        if (*c >= u'A' && *c <= u'Z')
            *c = QChar(c->unicode() + 32);
    }
    return result;
}

QString UpperCaseLocale(const QString &s) { return s.toUpper(); }

QString LowerCaseLocale(const QString &s) { return s.toLower(); }

bool SameTextAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    // Only a to z are folded, so é and É differ here while SameText treats them as equal.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (UpperCaseAscii(a.at(i)) != UpperCaseAscii(b.at(i)))
            return false;
    return true;
}

bool SameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool StartsText(const QString &prefix, const QString &s) { return s.startsWith(prefix, Qt::CaseInsensitive); }

bool EndsText(const QString &suffix, const QString &s) { return s.endsWith(suffix, Qt::CaseInsensitive); }

bool ContainsText(const QString &s, const QString &sub)
{
    // Unlike QString::contains, an empty sub gives false.
    if (sub.isEmpty())
        return false;
    return s.contains(sub, Qt::CaseInsensitive);
}

QString ReplaceAll(const QString &s, const QString &from, const QString &to, bool ignoreCase)
{
    if (from.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = Sensitivity(ignoreCase);
    qsizetype found = Find(s, from, 0, cs);
    if (found < 0)
        return s;
    // Each search resumes after the replaced occurrence in s, never inside the replacement, so
    // ReplaceAll("aaa", "aa", "a") gives "aa".
    QString result;
    result.reserve(s.size());
    qsizetype start = 0;
    while (found >= 0) {
        result += QStringView(s).mid(start, found - start);
        result += to;
        start = found + from.size();
        found = Find(s, from, start, cs);
    }
    result += QStringView(s).mid(start);
    return result;
}

QString ReplaceFirst(const QString &s, const QString &from, const QString &to, bool ignoreCase)
{
    if (from.isEmpty())
        return s;
    const qsizetype found = Find(s, from, 0, Sensitivity(ignoreCase));
    if (found < 0)
        return s;
    QString result = s;
    result.replace(found, from.size(), to);
    return result;
}

QString ReplaceUntilGone(const QString &s, const QString &from, const QString &to, bool ignoreCase)
{
    if (from.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = Sensitivity(ignoreCase);
    // A replacement that holds the searched text would never finish: replace once.
    if (to.contains(from, cs))
        return ReplaceAll(s, from, to, ignoreCase);
    QString result = s;
    // Each pass removes at least one occurrence; the bound only guards against
    // pathological growth of the text.
    const qsizetype limit = qMax<qsizetype>(s.size(), 1) * 64 + 4096;
    // Each pass replaces all occurrences found so far: "aaaa" with "aa" to "a" gives "aa" after
    // one pass and "a" after the next.
    while (result.contains(from, cs)) {
        result = ReplaceAll(result, from, to, ignoreCase);
        // When the text outgrows the limit, the loop stops and returns it even if occurrences
        // remain.
        if (result.size() > limit)
            break;
    }
    return result;
}

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

namespace {

// TAB survives only when keepTab is set; every other control or separator is blanked.
inline bool IsBlanked(char16_t c, bool keepTab) { return IsControlOrSeparator(c) && !(keepTab && c == u'\t'); }

} // namespace

QString BlankControls(const QString &s, bool keepTab)
{
    const qsizetype n = s.size();
    const QChar *p = s.constData();
    qsizetype i = 0;
    // Finds the first character to blank; when there is none, s itself comes back.
    while (i < n && !IsBlanked(p[i].unicode(), keepTab))
        ++i;
    if (i == n)
        return s;
    QString result = s;
    // Passing i lets the in-place pass start at the first hit already known.
    BlankControlsInPlace(result, i, keepTab);
    return result;
}

void BlankControlsInPlace(QString &s, qsizetype from, bool keepTab)
{
    const qsizetype n = s.size();
    // A negative from counts as 0. The rescan finds a hit before s.data() is called, so a text
    // with nothing to blank is not detached.
    qsizetype i = from < 0 ? 0 : from;
    const QChar *p = s.constData();
    while (i < n && !IsBlanked(p[i].unicode(), keepTab))
        ++i;
    if (i == n)
        return;
    QChar *out = s.data();
    for (; i < n; ++i)
        if (IsBlanked(out[i].unicode(), keepTab))
            out[i] = u' ';
}

bool IsAllDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        // Only 0 to 9 count, so other Unicode digits make the text not all digits.
        if (!IsDigit(c))
            return false;
    }
    return true;
}

QString DupeString(const QString &s, int count)
{
    // Gives the empty text when count is zero or negative.
    if (count <= 0)
        return QString();
    return s.repeated(count);
}

QString ZeroPad(qint64 value, int width)
{
    const bool negative = value < 0;
    // Magnitude as unsigned so that the most negative value does not overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    // Padding counts digits only and the minus is placed in front: ZeroPad(-7, 3) gives "-007". A
    // width of 0 or less adds nothing.
    if (digits.size() < width)
        digits.prepend(QString(width - digits.size(), u'0'));
    if (negative)
        digits.prepend(u'-');
    return digits;
}

} // namespace rtl
