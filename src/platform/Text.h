#pragma once
// Text helpers with the run-time semantics the whole program relies on:
// 1-based positions, clamping copies, trimming of characters <= U+0020 only,
// and two distinct upper-casings.

#include <QString>
#include <QStringList>

namespace rtl {

// Removes characters <= U+0020 (blank, TAB, CR, LF, controls) from the ends; U+00A0 stays.
QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);
// s = Trim(s), cutting the ends off in place when the text is not shared.
void TrimInPlace(QString &s);

// 1-based position of needle in s, 0 when absent; an empty needle gives 0.
int Pos(const QString &needle, const QString &s);
// As Pos, searching from the 1-based position offset (offset < 1 counts as 1); 0 when absent.
int PosEx(const QString &needle, const QString &s, int offset);
// Case-insensitive (locale-aware) Pos.
int PosText(const QString &needle, const QString &s);

// count characters from the 1-based index; index < 1 counts as 1, count < 0 as 0;
// clamps at the end of s.
QString Copy(const QString &s, int index, int count);
// Removes count characters from the 1-based index (clamped like Copy).
QString Delete(const QString &s, int index, int count);
// Inserts sub before the 1-based index (index < 1 counts as 1, past the end appends).
QString Insert(const QString &sub, const QString &s, int index);
// The first / last count characters (clamped).
QString LeftStr(const QString &s, int count);
QString RightStr(const QString &s, int count);

// Letters a to z only; every other character (accented letters included) stays.
QString UpperCaseAscii(const QString &s);
QString LowerCaseAscii(const QString &s);
inline QChar UpperCaseAscii(QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c; }
// UpperCaseAscii on the text itself (same length, same positions).
void UpperCaseAsciiInPlace(QString &s);
// Locale-aware: full Unicode case mapping (QString::toUpper), no Turkish special case.
QString UpperCaseLocale(const QString &s);
QString LowerCaseLocale(const QString &s);

// Equality ignoring the case of a to z only / locale-aware.
bool SameTextAscii(QStringView a, QStringView b);
bool SameText(const QString &a, const QString &b);
bool StartsText(const QString &prefix, const QString &s);   // locale-aware, case-insensitive
bool EndsText(const QString &suffix, const QString &s);     // locale-aware, case-insensitive
bool ContainsText(const QString &s, const QString &sub);    // false for an empty sub

// The index of needle in s from the index `from` on (case-sensitive), -1 when absent: what
// QString::indexOf gives, found by a plain comparison in the short texts of statement cells,
// where that beats the general search.
qsizetype IndexOf(QStringView s, QStringView needle, qsizetype from = 0);
inline bool Contains(QStringView s, QStringView needle) { return IndexOf(s, needle) >= 0; }
// Whether the text holds the character: QStringView::contains(c), eight characters compared at
// a time where the processor allows it, without the call into the general search that costs
// more than a short line's whole walk.
bool ContainsChar(QStringView s, char16_t c);

// A text that reads the characters of `v` where they are, without a copy: valid only while
// they stay unchanged.
inline QString RawText(QStringView v) { return QString::fromRawData(v.data(), v.size()); }

// Trim on a view: the part of `v` without the characters up to U+0020 at its ends.
inline QStringView TrimmedView(QStringView v)
{
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && v[b].unicode() <= 0x20)
        ++b;
    while (e > b && v[e - 1].unicode() <= 0x20)
        --e;
    return v.sliced(b, e - b);
}

// Left to right, non-overlapping, no rescan of the result. An empty "from" changes nothing.
QString ReplaceAll(const QString &s, const QString &from, const QString &to, bool ignoreCase = false);
QString ReplaceFirst(const QString &s, const QString &from, const QString &to, bool ignoreCase = false);
// Replaces until no occurrence remains (guarded against a "to" that contains "from").
QString ReplaceUntilGone(const QString &s, const QString &from, const QString &to, bool ignoreCase = false);

// A character that no value of an output file may hold: a C0 control (TAB, CR, LF, VT and
// FF among them), DEL, or the line and paragraph separators U+2028 and U+2029. Readers of the
// outputs end a line or a field at some of these, and take a file that holds the others for
// binary data. (C1 controls stay: a UTF-8 statement read as Windows-1252 holds some, and they
// give its bytes back unchanged in a Western output.)
inline bool IsControlOrSeparator(char16_t c)
{
    return c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029;
}
// The value with each such character replaced by one blank (TAB kept when `keepTab`, for a
// format whose values may hold it); the length stays. A value without any is returned as it is.
QString BlankControls(const QString &s, bool keepTab = false);
// The same on s itself, from the index `from` on.
void BlankControlsInPlace(QString &s, qsizetype from = 0, bool keepTab = false);

// Decimal digit 0-9 only (not other Unicode digits).
inline bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(QChar c);
// All characters are 0-9 and the text is not empty.
bool IsAllDigits(const QString &s);

// Repeats s count times (count <= 0 gives the empty text).
QString DupeString(const QString &s, int count);
// Zero-padded decimal text of a non-negative number, at least width digits.
QString ZeroPad(qint64 value, int width);

} // namespace rtl
