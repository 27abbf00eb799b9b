#include "model/DateHelper.h"

#include "model/MatchHelper.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

using rtl::Copy;
using rtl::Pos;
using rtl::ReplaceAll;
using rtl::ReplaceFirst;

const QString kEnglishLongMonths[12] = {
    QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
    QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
    QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
    QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December"),
};
const QString kEnglishShortMonths[12] = {
    QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
    QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
    QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec"),
};
const QString kShortWeekdays[7] = {
    QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"), QStringLiteral("THU"),
    QStringLiteral("FRI"), QStringLiteral("SAT"), QStringLiteral("SUN"),
};
const QString kLongWeekdays[7] = {
    QStringLiteral("MONDAY"),   QStringLiteral("TUESDAY"), QStringLiteral("WEDNESDAY"),
    QStringLiteral("THURSDAY"), QStringLiteral("FRIDAY"),  QStringLiteral("SATURDAY"),
    QStringLiteral("SUNDAY"),
};

// What a conversion gave, to be given again for the same text: the result, the date, the
// order it was read in and the canonical index of the order it proved (-1: none).
struct TConvertedDate {
    bool ok = false;
    rtl::TDate date = 0;
    int usedOrder = -1;
    int proven = -1;
};

// A converted text, with the order tried first and the year for dates without one, as the
// conversion used them (the empty order and the year 0 already replaced).
struct TDateCacheKey {
    QString text;
    QString order;
    int year = 0;
    bool operator==(const TDateCacheKey &o) const { return year == o.year && text == o.text && order == o.order; }
};

size_t qHash(const TDateCacheKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.order, key.year);
}

struct DateHelperState {
    bool initialized = false;
    std::unique_ptr<rtl::TStringList> formats;     // canonical orders, built on first use
    // The positions of day, month and year among the parts of each canonical order, read
    // from the orders when they are built.
    std::vector<std::array<int, 3>> partPositions;
    std::unique_ptr<rtl::TStringList> separators;  // date separators, built on first use
    // Read from the separators when they are built: whether one of them holds a digit, and
    // those other than "/", ".", "-" and "," that are made of digits and those marks only
    // (no other separator can occur in a text of digits and marks).
    bool separatorHoldsDigit = false;
    QStringList separatorsOfDigitsAndMarks;
    int defaultYear = 0;
    int currentYear = 0;
    QString preferred;
    QString confirmed;
    bool dots = true;
    // GetCurrentDateFormat's last answer and the preferred order it was given for.
    bool currentKnown = false;
    QString currentFor;
    QString current;
    // Texts converted by every step. Statements repeat their dates with words and their other
    // cells, which are tested as dates too: each such text takes the steps once. Besides the
    // key, a conversion reads the dot switch, the separator list and the current year (each
    // change of them empties the cache), the month names of the format settings (kept here:
    // other names empty it) and, for a few two-digit years, the clock (such a result is never
    // kept).
    QHash<TDateCacheKey, TConvertedDate> cache;
    QStringList cacheShortMonths;
    QStringList cacheLongMonths;
    // Set by the conversion: the order it proved (-1: none), and whether it read the clock.
    int proven = -1;
    bool clockRead = false;
};

DateHelperState &State()
{
    static DateHelperState state;
    return state;
}

// A setting that conversions read has changed: what they gave before no longer holds.
void ForgetConversions()
{
    State().cache.clear();
}

// The most texts kept; beyond, the cache starts afresh (a statement has few distinct dates,
// and its other cells need not all stay).
constexpr qsizetype kMaxCachedDates = 1024;

// The state is set up by the start-up step; a call before it (or after shut-down) runs it.
DateHelperState &Ready()
{
    DateHelperState &st = State();
    if (!st.initialized)
        TDateHelper::Initialize();
    return st;
}

// GetCurrentDateFormat, as a reference to the module's own text.
const QString &CurrentDateFormat()
{
    DateHelperState &st = Ready();
    // The answer follows from the preferred order's text alone (the canonical orders never
    // change): it is worked out again only when that text is not the one of the last call.
    if (!st.currentKnown || st.currentFor != st.preferred) {
        st.currentFor = st.preferred;
        st.current = TDateHelper::GetDateFormatByIndex(TDateHelper::GetDateFormatIndex(QString()));
        st.currentKnown = true;
    }
    return st.current;
}

// N(t, x): the decimal integer of t (leading blanks and a sign allowed), or x.
int N(const QString &t, int x)
{
    return rtl::StrToIntDef(t, x);
}

const QString kMonthKeywords = QStringLiteral(
    "\"JAN\",\"FEB\",\"MAR\",\"APR\",\"MAY\",\"JUN\",\"JUL\",\"AUG\",\"SEP\",\"OCT\",\"NOV\",\"DEC\"");
const QString kDateStartKeywords = QStringLiteral(
    "\"JAN\",\"FEB\",\"MAR\",\"APR\",\"MAY\",\"JUN\",\"JUL\",\"AUG\",\"SEP\",\"OCT\",\"NOV\",\"DEC\",\"DIC\"");

// A month word: the English form of t equals one of the twelve English abbreviations in
// keyword matching (JAN, jan., Jan and fev are month words; JANUARY and JAN 2019 are not).
bool IsMonthWord(const QString &t)
{
    return TMatchHelper::Match(TDateHelper::MonthToEnglish(t), kMonthKeywords, true, false);
}

// A month word or a number below 13.
bool IsMonthLike(const QString &t)
{
    return IsMonthWord(t) || N(t, 99) < 13;
}

// A year-first date written with colons ("2012:03:01", as cameras and some exports write
// it), where it starts t or follows a blank: four digits, a colon, two digits, a colon and
// two digits, then the end, a blank or "T". Its colons become "/", so that neither the
// time-of-day steps take "12:03:01" for a time nor the year is cut. Four digits before a
// colon are never an hour.
QString ColonDateToSlashes(QString t)
{
    const int n = int(t.size());
    for (int i = 0; i + 10 <= n; ++i) {
        if (i > 0 && t.at(i - 1) != u' ')
            continue;
        bool shape = t.at(i + 4) == u':' && t.at(i + 7) == u':';
        for (int k : {0, 1, 2, 3, 5, 6, 8, 9})
            shape = shape && rtl::IsDigit(t.at(i + k));
        if (!shape || (i + 10 < n && t.at(i + 10) != u' ' && t.at(i + 10) != u'T'))
            continue;
        t[i + 4] = u'/';
        t[i + 7] = u'/';
        break;
    }
    return t;
}

// A compact timestamp: 8 date digits, year first, and 6 time digits (a valid date and
// time of day), then optionally "." and digits, then optionally one bracketed zone at the
// end. Other runs of 14 digits (account or reference numbers) are not.
bool IsCompactTimestamp(const QString &t)
{
    const int n = int(t.size());
    if (n < 14)
        return false;
    for (int i = 0; i < 14; ++i)
        if (!rtl::IsDigit(t.at(i)))
            return false;
    const auto number = [&t](int from, int length) { return N(t.mid(from, length), -1); };
    rtl::TDate day = 0;
    if (number(0, 4) <= 1900 || !rtl::TryEncodeDate(number(0, 4), number(4, 2), number(6, 2), day)
        || number(8, 2) > 23 || number(10, 2) > 59 || number(12, 2) > 59)
        return false;
    int i = 14;
    if (i < n && t.at(i) == u'.') {
        ++i;
        const int digits = i;
        while (i < n && rtl::IsDigit(t.at(i)))
            ++i;
        if (i == digits)
            return false;
    }
    if (i < n && t.at(i) == u'[') {
        const int close = int(t.indexOf(u']', i));
        if (close != n - 1)
            return false;
        i = n;
    }
    return i == n;
}

enum class CharKind { Digit, Separator, Letter };

CharKind KindOf(QChar c)
{
    if (rtl::IsDigit(c))
        return CharKind::Digit;
    if (c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u'/')
        return CharKind::Separator;
    return CharKind::Letter;
}

// The 0-based index of the part of an order text ("m/d/y") whose first character, blanks
// skipped and a to z lower-cased, is `letter`; -1 when no part is.
int PartIndex(QStringView order, QChar letter)
{
    int index = 0;
    for (QStringView part : order.tokenize(u'/')) {
        qsizetype i = 0;
        while (i < part.size() && part.at(i).unicode() <= 32)
            ++i;
        if (i < part.size()) {
            QChar c = part.at(i);
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
            if (c == letter)
                return index;
        }
        ++index;
    }
    return -1;
}


// The state with its date separators built, and so the facts read from them.
DateHelperState &WithSeparators(DateHelperState &st)
{
    if (!st.separators)
        TDateHelper::GetDateSeparators();
    return st;
}

// What the shortcuts of the conversion look for in a text, gathered in one pass over it.
struct TTextShape {
    // The digits between two other characters (or an end), the first three such parts: the
    // parts of a text of digits and marks, whose marks split it into day, month and year.
    struct TPart {
        qsizetype length = 0;
        int value = 0;  // while the part has at most nine digits
    };
    std::array<TPart, 3> parts;
    size_t partCount = 1;         // the parts, up to one more than three
    bool longPart = false;        // one of the first three has more than nine digits
    qsizetype runs = 0;           // runs of the digits 0 to 9
    qsizetype lastRun = 0;        // the length of the last of them
    qsizetype leadingDigits = 0;  // the digits before the first other character
    bool quoteOrControl = false;  // a quote or a control character
    bool digitsAndMarks = true;   // digits and the marks "/", ".", "," and "-" only
    bool marked = false;          // a mark other than "/"
    bool dotted = false;          // a dot
    bool dateMarks = false;       // a "/", "." or "-"
};

// The shape of a text written as most dates are, in ten characters: two, two and four digits
// or four, two and two, the parts split by the same mark twice ("31.01.2024", "01/31/2024",
// "2024-01-31"); false for any other text.
bool ShapeOfTenCharacterDate(const QString &s, TTextShape &shape)
{
    if (s.size() != 10)
        return false;
    const QChar *c = s.constData();
    const qsizetype first = c[2] == c[5] ? 2 : c[4] == c[7] ? 4 : 0;
    const QChar mark = c[first];
    if (first == 0 || (mark != u'/' && mark != u'.' && mark != u',' && mark != u'-'))
        return false;
    const qsizetype second = first == 2 ? 5 : 7;
    int value[3] = {0, 0, 0};
    for (qsizetype i = 0, part = 0; i < 10; ++i) {
        if (i == first || i == second) {
            ++part;
            continue;
        }
        if (!rtl::IsDigit(c[i]))
            return false;
        value[part] = value[part] * 10 + (c[i].unicode() - u'0');
    }
    shape.parts = {TTextShape::TPart{first, value[0]}, TTextShape::TPart{2, value[1]},
                   TTextShape::TPart{first == 2 ? 4 : 2, value[2]}};
    shape.partCount = 3;
    shape.runs = 3;
    shape.lastRun = shape.parts[2].length;
    shape.leadingDigits = first;
    shape.marked = mark != u'/';
    shape.dotted = mark == u'.';
    shape.dateMarks = mark != u',';
    return true;
}

TTextShape ShapeOf(const QString &s)
{
    TTextShape shape;
    if (ShapeOfTenCharacterDate(s, shape))
        return shape;
    qsizetype run = 0;
    bool digitsOnly = true;
    for (QChar c : s) {
        if (rtl::IsDigit(c)) {
            if (run++ == 0)
                ++shape.runs;
            if (digitsOnly)
                ++shape.leadingDigits;
            if (shape.partCount <= shape.parts.size()) {
                TTextShape::TPart &part = shape.parts[shape.partCount - 1];
                if (++part.length > 9)
                    shape.longPart = true;
                else
                    part.value = part.value * 10 + (c.unicode() - u'0');
            }
            continue;
        }
        if (run > 0)
            shape.lastRun = run;
        run = 0;
        digitsOnly = false;
        if (shape.partCount <= shape.parts.size())
            ++shape.partCount;
        if (c == u'/') {
            shape.dateMarks = true;
        } else if (c == u'.' || c == u',' || c == u'-') {
            shape.marked = true;
            shape.dotted = shape.dotted || c == u'.';
            shape.dateMarks = shape.dateMarks || c != u',';
        } else {
            shape.digitsAndMarks = false;
            shape.quoteOrControl = shape.quoteOrControl || c.unicode() < 0x20 || c == u'"';
        }
    }
    if (run > 0)
        shape.lastRun = run;
    return shape;
}

// The text is made of the digits 0 to 9 and the marks "/", ".", "," and "-" only, and no step
// before the split into parts changes it but to make each of its marks "/": it has no blank,
// colon, letter or sign for those steps to find, holds no date separator of other characters
// (the locale's could be an unusual one, even a digit), and cannot be a compact timestamp
// (those begin with 14 digits). The first "-" becomes "/" with the connecting words, the
// commas with the other commas, and every other "-" and "." with the separators ("-" always
// is one, "." while dots count); the dot steps before only make dots "/" sooner, as no month
// word or name is made of digits and marks. While dots do not count, a dot fails the text.
bool NeedsOnlyTheParts(DateHelperState &st, const QString &s, const TTextShape &shape)
{
    if (!shape.digitsAndMarks || shape.leadingDigits >= 14)
        return false;
    for (const QString &sep : std::as_const(WithSeparators(st).separatorsOfDigitsAndMarks))
        if (rtl::Contains(s, sep))
            return false;
    return true;
}

// The text of NeedsOnlyTheParts as the steps leave it: its marks made "/".
QString MarksToSlashes(const QString &s)
{
    QString t = s;
    for (QChar &c : t)
        if (c == u'.' || c == u',' || c == u'-')
            c = u'/';
    return t;
}

// A text that no step can read as a date for want of a day: it holds exactly one run of the
// digits 0 to 9, of a length that is no day and no whole date (3, 4, 5, 7, or 9 and more;
// 14 and more only where the text does not start with it, which a compact timestamp would
// cut), no quote or control character, no date separator holding a digit, and `year` (the
// year for dates without one) is not a day of one or two digits, and `order` does not start
// with "Y" (which lets a month name stand before the split of a whole text of eight).
// Why: every read needs a day part of one or two digits between "/" or the ends (no sign
// can stand before it: "+" gets a "/" beside a digit and "-" becomes "/"), or a whole text
// of six or eight digits split by position (a text without "/" that holds a digit holds
// digits only, as every other character beside a digit gets or becomes a "/"). The steps
// insert no digit and never split or shorten a run but at a time of day (which needs digits
// after a colon, a second run) or a compact timestamp, and the year added to a text of two
// parts is the day only when it has one or two digits. So the one run stays whole or goes.
bool LacksADay(DateHelperState &st, const TTextShape &shape, const QString &order, int year)
{
    if ((year >= 1 && year <= 99) || (!order.isEmpty() && order.front() == u'Y'))
        return false;
    const qsizetype length = shape.lastRun;
    if (shape.runs != 1 || shape.quoteOrControl || length <= 2 || length == 6 || length == 8
        || (length >= 14 && shape.leadingDigits > 0))
        return false;
    return !WithSeparators(st).separatorHoldsDigit;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void TDateHelper::Initialize()
{
    DateHelperState &st = State();
    ForgetConversions();
    st.initialized = true;
    st.formats.reset();
    st.separators.reset();
    st.dots = true;
    st.preferred.clear();
    st.confirmed.clear();
    InitCurrentYear();
    st.defaultYear = st.currentYear;
    SetPreferredDateFormat(LocaleDateFormat());
}

QString TDateHelper::LocaleDateFormat()
{
    const QString shortFormat = rtl::FormatSettings().ShortDateFormat;
    const QString first = rtl::LowerCaseAscii(shortFormat.left(1));
    for (const QString &order : GetDefaultDateFormats())
        if (order.left(1) == first)
            return order;
    return GetDefaultDateFormats().at(0);
}

QString TDateHelper::LocaleDisplayDateFormat()
{
    const QString order = LocaleDateFormat();
    if (order.startsWith(u'm'))
        return QStringLiteral("MM/DD/YYYY");
    if (order.startsWith(u'y'))
        return QStringLiteral("YYYY-MM-DD");
    const QChar separator = rtl::FormatSettings().DateSeparator;
    if (separator == u'.' || separator == u'-')
        return QStringLiteral("DD") + separator + QStringLiteral("MM") + separator + QStringLiteral("YYYY");
    return QStringLiteral("DD/MM/YYYY");
}

void TDateHelper::Finalize()
{
    DateHelperState &st = State();
    ForgetConversions();
    st.formats.reset();
    st.separators.reset();
    st.preferred.clear();
    st.confirmed.clear();
    st.initialized = false;
}

// ---------------------------------------------------------------------------------------
// Conversion

namespace {

// The steps from the eight-digit form on: t split into day, month and year and read in the
// three orders, `dateFormat` first. `s` is the text as given.
bool ReadDateParts(const QString &s, QString t, rtl::TDate &aDate, const QString &dateFormat, int YearToUse,
                   int *usedOrderIndex);
// ReadDateParts for a text of NeedsOnlyTheParts, of the given shape.
bool ReadMarkedDate(DateHelperState &st, const QString &s, const TTextShape &shape, rtl::TDate &aDate,
                    const QString &dateFormat, int YearToUse, int *usedOrderIndex);

} // namespace

bool TDateHelper::ConvertDate(const QString &s, rtl::TDate &aDate, const QString &aDateFormat, int YearToUse,
                              int *usedOrderIndex)
{
    DateHelperState &st = Ready();
    // A kept answer never read the clock; the steps and the parts set it when they read it.
    st.clockRead = false;
    // A text without a digit 1 to 9 is no date, as every step would find.
    if (!HasDigitOneToNine(s)) {
        aDate = 0;
        if (usedOrderIndex)
            *usedOrderIndex = -1;
        return false;
    }
    const QString &order = aDateFormat.isEmpty() ? st.preferred : aDateFormat;
    const int year = YearToUse == 0 ? st.defaultYear : YearToUse;
    const TTextShape shape = ShapeOf(s);

    // Words of memos with a number ("KAUF  9999", "#12345") are no dates, as every step would
    // find; a failed read changes no setting.
    if (LacksADay(st, shape, order, year)) {
        aDate = 0;
        if (usedOrderIndex)
            *usedOrderIndex = -1;
        return false;
    }

    // A text of digits and the marks "/", ".", "," and "-" goes straight to its parts, its
    // marks made "/": that gives what every step would give, at about the cost of finding the
    // text among the kept ones, so such texts (dates of digits, amounts) are not kept.
    if (NeedsOnlyTheParts(st, s, shape)) {
        aDate = 0;
        if (usedOrderIndex)
            *usedOrderIndex = -1;
        if (shape.dotted && !st.dots)
            return false;
        return ReadMarkedDate(st, s, shape, aDate, order, year, usedOrderIndex);
    }

    const rtl::TFormatSettings &fs = rtl::FormatSettings();
    if (fs.ShortMonthNames.constData() != st.cacheShortMonths.constData()
        || fs.LongMonthNames.constData() != st.cacheLongMonths.constData()) {
        if (fs.ShortMonthNames != st.cacheShortMonths || fs.LongMonthNames != st.cacheLongMonths)
            ForgetConversions();
        st.cacheShortMonths = fs.ShortMonthNames;
        st.cacheLongMonths = fs.LongMonthNames;
    }

    TDateCacheKey key{s, order, year};
    TConvertedDate converted;
    if (const auto found = st.cache.constFind(key); found != st.cache.cend()) {
        converted = *found;
        // The order the text proves is proven again.
        if (converted.proven >= 0)
            SetConfirmedDateFormat(GetDefaultDateFormats().at(converted.proven));
    } else {
        st.proven = -1;
        converted.ok = ConvertDateStepByStep(s, converted.date, order, year, &converted.usedOrder);
        converted.proven = st.proven;
        if (!st.clockRead) {
            if (st.cache.size() >= kMaxCachedDates)
                st.cache.clear();
            // The kept texts are copies of their own: a caller's text may be a view over
            // characters that it changes or frees later.
            key.text = QString(key.text.constData(), key.text.size());
            key.order = QString(key.order.constData(), key.order.size());
            st.cache.insert(std::move(key), converted);
        }
    }
    aDate = converted.date;
    if (usedOrderIndex)
        *usedOrderIndex = converted.usedOrder;
    return converted.ok;
}

// The steps below index texts from 0 (indexOf, mid, at). Only where a rule names a position
// counted from the first character as 1 (the repeated month after position 5 to 7, a dot at
// position 3, the characters 1 to 4 of eight digits) do they keep the 1-based Pos and Copy,
// so that the numbers read as the rule states them.
bool TDateHelper::LastConversionReadClock()
{
    return State().clockRead;
}

bool TDateHelper::ConvertDateStepByStep(const QString &s, rtl::TDate &aDate, const QString &aDateFormat,
                                        int YearToUse, int *usedOrderIndex)
{
    DateHelperState &st = Ready();

    // 1.-4. Preparation.
    aDate = 0;
    if (usedOrderIndex)
        *usedOrderIndex = -1;
    QString t = rtl::UpperCaseLocale(s);
    if (rtl::Contains(t, u"BALANCE"))
        return false;
    if (YearToUse == 0)
        YearToUse = st.defaultYear;
    const QString dateFormat = aDateFormat.isEmpty() ? st.preferred : aDateFormat;

    // A compact timestamp (8 date digits, 6 time digits, an optional fraction and an
    // optional bracketed zone: 20240131093000.000[-5:EST]) is read by its date digits.
    if (IsCompactTimestamp(t))
        t = t.left(8);
    if (t.contains(u':'))
        t = ColonDateToSlashes(t);

    // 5. A time of day after the date (after a blank or the "T" of ISO forms) is cut off,
    // with the comma that may stand between the date and the time ("31.01.24, 09:15").
    if (const qsizetype colon = t.indexOf(u':'); colon >= 0) {
        qsizetype last = -1;  // the last blank or "T" before the colon
        for (qsizetype i = 0; i < colon; ++i) {
            const QChar c = t.at(i);
            if (c == u' ' || c == u'T')
                last = i;
        }
        if (colon - last <= 3) {
            t.truncate(std::max<qsizetype>(last, 0));
            while (!t.isEmpty() && (t.back() == u',' || t.back().unicode() <= 32))
                t.chop(1);
        }
    }

    // 6. "... (UTC...)" suffixes.
    {
        const qsizetype blank = t.indexOf(u' ');
        if (blank >= 0) {
            const qsizetype paren = t.indexOf(u'(', blank + 1);
            if (paren >= 0 && t.indexOf(QStringLiteral("UTC"), paren + 1) >= 0)
                t.truncate(blank);
        }
    }

    // A quick filter in front of the word searches of steps 7 to 11: the characters that t
    // may hold, noted as replacements add some (what the steps remove stays noted). A word
    // whose first character was never noted cannot occur.
    std::bitset<128> seen;
    bool seenOther = false;
    const auto note = [&seen, &seenOther](const QString &text) {
        for (QChar c : text) {
            if (c.unicode() < seen.size())
                seen.set(c.unicode());
            else
                seenOther = true;
        }
    };
    const auto mayHold = [&seen, &seenOther](const QString &word) {
        const char16_t c = word.front().unicode();
        return c < seen.size() ? seen.test(c) : seenOther;
    };
    const auto replaceFirst = [&](const QString &from, const QString &to) {
        if (mayHold(from)) {
            t = ReplaceFirst(t, from, to);
            note(to);
        }
    };
    const auto replaceAll = [&](const QString &from, const QString &to) {
        if (mayHold(from)) {
            t = ReplaceAll(t, from, to);
            note(to);
        }
    };
    note(t);

    // 7. Weekday names.
    for (int i = 0; i < 7; ++i) {
        replaceFirst(kLongWeekdays[i], QString());
        replaceFirst(kShortWeekdays[i], QString());
    }

    // 8.
    t = rtl::Trim(t);

    // 9. hh:mm:ss left inside the text.
    {
        const qsizetype c1 = t.indexOf(u':');
        if (c1 >= 2 && t.indexOf(u':', c1 + 1) == c1 + 3) {
            if (N(t.mid(c1 - 2, 2), -1) >= 0 && N(t.mid(c1 + 1, 2), -1) >= 0 && N(t.mid(c1 + 4, 2), -1) >= 0) {
                t = t.left(c1 - 2) + u' ' + t.mid(c1 + 6);
                note(QStringLiteral(" "));
            }
        }
    }

    // 10. Time-zone words.
    static const QString kZones[] = {
        QStringLiteral("AST"),  QStringLiteral("EST"),  QStringLiteral("EDT"),  QStringLiteral("CST"),
        QStringLiteral("CDT"),  QStringLiteral("MST"),  QStringLiteral("MDT"),  QStringLiteral("PST"),
        QStringLiteral("PDT"),  QStringLiteral("AKST"), QStringLiteral("AKDT"), QStringLiteral("HST"),
        QStringLiteral("HAST"), QStringLiteral("HADT"), QStringLiteral("SST"),  QStringLiteral("SDT"),
        QStringLiteral("CHST"),
    };
    for (const QString &zone : kZones)
        replaceFirst(zone, QStringLiteral(" "));

    // 11. Marks, ordinal suffixes and connecting words.
    replaceAll(QStringLiteral("#"), QString());
    replaceFirst(QStringLiteral(" - "), QStringLiteral("/"));
    replaceFirst(QStringLiteral("-"), QStringLiteral("/"));
    replaceFirst(QStringLiteral("/ "), QStringLiteral("/"));
    replaceFirst(QStringLiteral("ST"), QString());
    replaceAll(QStringLiteral("DE C"), QStringLiteral("DEC"));
    replaceFirst(QStringLiteral("DE "), QString());
    replaceFirst(QStringLiteral("ND"), QString());
    replaceFirst(QStringLiteral("RD"), QString());
    replaceFirst(QStringLiteral("THURSDAY"), QString());
    replaceFirst(QStringLiteral("THUR"), QString());
    replaceFirst(QStringLiteral("THU"), QString());
    replaceFirst(QStringLiteral("TH"), QString());
    replaceFirst(QStringLiteral("' "), QStringLiteral("/"));
    replaceFirst(QStringLiteral("'"), QStringLiteral("/"));
    replaceFirst(QStringLiteral("'"), QStringLiteral("/"));
    replaceAll(QStringLiteral("\u00C2"), QString());
    replaceAll(QStringLiteral("\u00A0"), QString());
    replaceAll(QStringLiteral("*"), QString());
    replaceAll(QStringLiteral(", "), QStringLiteral(","));

    const auto hasSlashOrComma = [&t] { return t.contains(u'/') || t.contains(u','); };

    // 12. Dotted form.
    {
        const qsizetype p = t.indexOf(u'.');
        if (p > 0 && !hasSlashOrComma()) {
            const QString f = t.left(p);
            if ((IsMonthWord(f) || (N(f, 99) < 13 && st.dots)) && N(rtl::Trim(t.mid(p + 2)), 0) < 32)
                t = ReplaceAll(t, QStringLiteral("."), QStringLiteral("/"));
        }
    }

    // Steps 13 to 15 judge the same parts of t again while none of them changes it: each part
    // is judged once (month-like depends on the text alone).
    std::array<std::pair<QString, bool>, 4> judged;
    size_t judgedCount = 0;
    const auto monthLike = [&judged, &judgedCount](const QString &part) {
        for (size_t i = 0; i < judgedCount; ++i)
            if (judged[i].first == part)
                return judged[i].second;
        const bool like = IsMonthLike(part);
        judged[judgedCount % judged.size()] = {part, like};
        judgedCount = std::min(judgedCount + 1, judged.size());
        return like;
    };

    // 13. Day and month separated by a blank.
    {
        const qsizetype p = t.indexOf(u' ');
        if (p > 0 && !hasSlashOrComma()) {
            const QString r = t.mid(p + 1);
            if (monthLike(r) && (r.indexOf(u' ') > 0 || N(t.left(p), 99) < 32))
                t = ReplaceAll(t, QStringLiteral(" "), QStringLiteral("/"));
        }
    }

    // 14. Month, day and year separated by blanks.
    {
        const qsizetype p = t.indexOf(u' ');
        if (p > 0) {
            const QString f = t.left(p);
            const QString r = t.mid(p + 1);
            const qsizetype rb = r.indexOf(u' ');
            if (monthLike(f) && rb >= 0 && N(r.mid(rb + 1), 0) > 0)
                t = ReplaceAll(t, QStringLiteral(" "), QStringLiteral("/"));
        }
    }

    // 15. Two parts separated by a blank.
    {
        const qsizetype p = t.indexOf(u' ');
        if (p > 0) {
            const QString f = t.left(p);
            const QString r = t.mid(p + 1);
            if ((monthLike(f) && N(r, 99) < 32) || (monthLike(r) && N(f, 99) < 32))
                t = ReplaceAll(t, QStringLiteral(" "), QStringLiteral("/"));
        }
    }

    // 16.
    t.remove(u' ');

    // 17. A repeated month (JAN15/JAN16 keeps JAN15).
    {
        const int q = Pos(QStringLiteral("/"), t);
        if ((q == 5 || q == 6 || q == 7) && Copy(t, 1, 3) == Copy(t, q + 1, 3) && IsMonthWord(Copy(t, 1, 3)))
            t = Copy(t, 1, q - 1);
    }

    // 18. Currency signs before the first significant digit: an amount, not a date.
    {
        bool digitFound = false;
        for (QChar c : t) {
            if (c >= u'1' && c <= u'9') {
                digitFound = true;
                break;
            }
            if (c == u'$' || c == u'+' || c == QChar(0x0080) || c == QChar(0x00A3) || c == QChar(0x00A4)
                || c == QChar(0x00A5))
                return false;
        }
        if (!digitFound)
            return false;
    }

    // 19.
    t = MonthToEnglish(t);

    // 20. "/" between digits and letters (15JAN2019 -> 15/JAN/2019).
    {
        QString r;
        r.reserve(t.size() + 4);
        for (int i = 0; i < t.size(); ++i) {
            r += t.at(i);
            if (i + 1 < t.size()) {
                const CharKind a = KindOf(t.at(i));
                const CharKind b = KindOf(t.at(i + 1));
                if ((a == CharKind::Digit && b == CharKind::Letter) || (a == CharKind::Letter && b == CharKind::Digit))
                    r += u'/';
            }
        }
        t = r;
    }

    // 21. Remaining dots.
    if (t.contains(u'.')) {
        if (!st.dots)
            return false;
        const qsizetype p = t.indexOf(u'.');
        if (LocateMonth(t.left(p)) > 0)
            t[p] = u'/';
        if (Pos(QStringLiteral("."), t) == 3)
            t = ReplaceAll(t, QStringLiteral("."), QStringLiteral("/"));
    }

    // 22.-23. Commas and the other separators become "/".
    t = ReplaceAll(t, QStringLiteral(", "), QStringLiteral("/"));
    t = ReplaceAll(t, QStringLiteral(","), QStringLiteral("/"));
    for (const QString &sep : GetDateSeparators()) {
        if (sep != QStringLiteral("/"))
            t = ReplaceAll(t, sep, QStringLiteral("/"));
    }

    return ReadDateParts(s, t, aDate, dateFormat, YearToUse, usedOrderIndex);
}

namespace {

// The canonical order that a read starts from: the one written exactly as `dateFormat`, else
// the one equal to it in any letter case (the orders differ from each other in any case),
// else the first.
int FirstOrderIndex(const rtl::TStringList &orders, const QString &dateFormat)
{
    const QStringView format(dateFormat);
    for (int i = 0; i < orders.size(); ++i)
        if (const QString &order = orders.at(i);
            order.size() == format.size() && std::equal(order.cbegin(), order.cend(), format.cbegin()))
            return i;
    const int start = orders.IndexOf(dateFormat);
    return start < 0 ? 0 : start;
}

// 31. The written year of a part (at most four digits) completed: false for a year that no
// order takes, two-digit years put in the window around the current year.
bool CompleteYear(const DateHelperState &st, int &year)
{
    if (year >= 9999 || year < 0)
        return false;
    if (year <= 1901) {
        const int c = st.currentYear;
        const bool accepted = year < 70 ? (2000 + year < c + 30) : (1900 + year < c + 30);
        if (!accepted)
            return false;
    }
    if (year < 100)
        year = year < 50 ? 2000 + year : 1900 + year;
    return true;
}

// What the calendar makes of a day, a month and a year read in one order: a date, no date
// at all (29 February of a year without it: the text is then read in no other order rather
// than reported without a value), or none in this order (the next order is tried).
enum class TCalendarDay { Date, NoDate, NotInThisOrder };
TCalendarDay EncodeDay(int year, int month, int day, rtl::TDate &value)
{
    if (rtl::TryEncodeDate(year, month, day, value))
        return TCalendarDay::Date;
    return day == 29 && month == 2 ? TCalendarDay::NoDate : TCalendarDay::NotInThisOrder;
}

// 33.-34. A date read in the order of index `orderIndex` from a text that holds a "/", "."
// or "-" (`dateMarks`) or not. An unambiguous date (`mayProve`: its day 13 to 31, its parts
// not one number, its month a number) proves its order, when the year written fits; the
// calendar year of today (not the current-year value of the window) judges it. The date gets
// the time 13:00.
bool DateRead(DateHelperState &st, bool dateMarks, rtl::TDate value, bool mayProve, int yearWritten, int orderIndex,
              rtl::TDate &aDate, int *usedOrderIndex)
{
    aDate = value;
    if (mayProve) {
        // The clock is read only when the answer depends on it.
        bool plausibleYear;
        if (dateMarks) {
            plausibleYear = yearWritten > 2000;
            if (!plausibleYear) {
                st.clockRead = true;
                const int lastTwoDigits = rtl::CurrentYear() % 100;
                plausibleYear = yearWritten >= lastTwoDigits - 4 && yearWritten <= lastTwoDigits;
            }
        } else {
            st.clockRead = true;
            plausibleYear = yearWritten > 2000 && yearWritten < rtl::CurrentYear() + 100;
        }
        if (plausibleYear) {
            // SetConfirmedDateFormat, on a state that is set up and has its orders.
            const QString &order = st.formats->at(orderIndex);
            if (st.confirmed != order)
                st.confirmed = order;
            st.proven = orderIndex;
        }
    }
    if (aDate > 0)
        aDate = rtl::DateOf(aDate) + 13.0 / 24.0;
    if (usedOrderIndex)
        *usedOrderIndex = orderIndex;
    return true;
}

bool ReadMarkedDate(DateHelperState &st, const QString &s, const TTextShape &shape, rtl::TDate &aDate,
                    const QString &dateFormat, int YearToUse, int *usedOrderIndex)
{
    // The steps make each mark "/" and split the text at them: the parts are the runs of
    // digits between the marks, read where they stand, as numbers. A part of more than nine
    // digits, and the shapes that the steps read by position (one part, or more than three,
    // of six or eight characters) take the steps' own way.
    const auto everyStep = [&] {
        return ReadDateParts(s, shape.marked ? MarksToSlashes(s) : s, aDate, dateFormat, YearToUse, usedOrderIndex);
    };
    if (shape.partCount == 1 || shape.partCount > shape.parts.size())
        return (s.size() == 6 || s.size() == 8) && everyStep();
    if (shape.longPart)
        return everyStep();
    std::array<TTextShape::TPart, 3> parts = shape.parts;
    if (shape.partCount == 2) {
        // A date without a year takes the year given for it, as its decimal text.
        if (YearToUse <= 0)
            return false;
        parts[2] = {0, YearToUse};
        for (int rest = YearToUse; rest > 0; rest /= 10)
            ++parts[2].length;
    }

    // 29.-34. as ReadDateParts tries the orders; parts without a digit hold no number.
    const rtl::TStringList &orders = st.formats ? *st.formats : TDateHelper::GetDefaultDateFormats();
    const int start = FirstOrderIndex(orders, dateFormat);
    for (int k = 0; k < orders.size(); ++k) {
        const int orderIndex = (start + k) % int(orders.size());
        const std::array<int, 3> &positions = st.partPositions[size_t(orderIndex)];
        if (positions[0] < 0 || positions[1] < 0 || positions[2] < 0)
            continue;
        const TTextShape::TPart &dayPart = parts[size_t(positions[0])];
        const TTextShape::TPart &monthPart = parts[size_t(positions[1])];
        const TTextShape::TPart &yearPart = parts[size_t(positions[2])];
        const int day = dayPart.value;
        if (dayPart.length > 2 || day <= 0)
            continue;
        if (yearPart.length == 0 || yearPart.length >= 5)
            continue;
        int year = yearPart.value;
        const int yearWritten = year;
        if (!CompleteYear(st, year))
            continue;
        const int month = monthPart.value;
        if (monthPart.length == 0 || month <= 0)
            continue;
        rtl::TDate value = 0;
        if (const TCalendarDay read = EncodeDay(year, month, day, value); read != TCalendarDay::Date) {
            if (read == TCalendarDay::NoDate)
                return false;
            continue;
        }
        // The parts joined by "/" are never one number.
        return DateRead(st, shape.dateMarks, value, day >= 13 && day <= 31, yearWritten, orderIndex, aDate,
                        usedOrderIndex);
    }
    return false;
}

bool ReadDateParts(const QString &s, QString t, rtl::TDate &aDate, const QString &dateFormat, int YearToUse,
                   int *usedOrderIndex)
{
    DateHelperState &st = State();
    bool confirm = true;

    // 24. Eight digits, year first (20190115).
    if (!t.contains(u'/') && t.size() == 8 && N(Copy(t, 1, 4), -1) > 1900)
        t = Copy(t, 1, 4) + u'/' + Copy(t, 5, 2) + u'/' + Copy(t, 7, 2);
    const QString t24 = rtl::RawText(t);  // t stays as it is from here on

    // 25.-28. The three parts.
    // A text without quotes, blanks or control characters splits at every "/" as the
    // delimited-text rules split it; its parts are read in place.
    const bool plain = std::none_of(t.cbegin(), t.cend(), [](QChar c) { return c == u'"' || c.unicode() <= 32; });
    std::array<QString, 3> parts;
    qsizetype count = 0;
    if (plain) {
        for (qsizetype start = 0;;) {
            if (count == 3) {
                count = 4;  // the third part ended at a "/": more than three parts
                break;
            }
            const qsizetype slash = t.indexOf(u'/', start);
            const qsizetype end = slash < 0 ? t.size() : slash;
            parts[size_t(count++)] = rtl::RawText(QStringView(t).mid(start, end - start));
            if (slash < 0)
                break;
            start = slash + 1;
        }
    } else {
        const QStringList split = rtl::SplitDelimitedText(t, u'/', u'"');
        count = split.size();
        for (qsizetype i = 0; i < count && i < 3; ++i)
            parts[size_t(i)] = split.at(i);
    }
    if (count == 2) {
        if (YearToUse > 0)
            parts[2] = QString::number(YearToUse);
        else
            return false;
    } else if (count != 3) {
        if (t.size() == 6) {
            parts = {Copy(t, 1, 2), Copy(t, 3, 2), Copy(t, 5, 2)};
        } else if (t.size() == 8) {
            if (dateFormat.startsWith(u'Y'))
                parts = {Copy(t, 1, 4), Copy(t, 5, 2), Copy(t, 7, 2)};
            else
                parts = {Copy(t, 1, 2), Copy(t, 3, 2), Copy(t, 5, 4)};
        } else {
            return false;
        }
    }

    // 29.-34. Try the three orders, the given one first.
    const rtl::TStringList &orders = TDateHelper::GetDefaultDateFormats();
    const int start = FirstOrderIndex(orders, dateFormat);
    for (int k = 0; k < orders.size(); ++k) {
        const int orderIndex = (start + k) % int(orders.size());
        const std::array<int, 3> &positions = st.partPositions[size_t(orderIndex)];
        const int di = positions[0];
        const int mi = positions[1];
        const int yi = positions[2];
        if (di < 0 || mi < 0 || yi < 0)
            continue;

        // 30. Day.
        const QString dayPart = rtl::Trim(parts[size_t(di)]);
        const int day = N(dayPart, 0);
        if (dayPart.size() > 2 || day <= 0)
            continue;

        // 31. Year, with the two-digit window around the current year.
        const QString &yearPart = parts[size_t(yi)];
        if (yearPart.isEmpty() || yearPart.size() >= 5)
            continue;
        int year = N(rtl::Trim(yearPart), -1);
        const int yearWritten = year;
        if (!CompleteYear(st, year))
            continue;

        // 32. Month, as a number or a name.
        const QString monthPart = rtl::Trim(parts[size_t(mi)]);
        if (monthPart.isEmpty())
            continue;
        int month = N(monthPart, -1);
        if (month == -1) {
            month = TDateHelper::LocateMonth(monthPart);
            if (month > 0)
                confirm = false;
        }
        if (month <= 0)
            continue;
        rtl::TDate value = 0;
        if (const TCalendarDay read = EncodeDay(year, month, day, value); read != TCalendarDay::Date) {
            if (read == TCalendarDay::NoDate)
                return false;
            continue;
        }

        // 33.-34. Success.
        const bool dateMarks = s.contains(u'/') || s.contains(u'.') || s.contains(u'-');
        return DateRead(st, dateMarks, value, day >= 13 && day <= 31 && N(t24, 0) == 0 && confirm, yearWritten,
                        orderIndex, aDate, usedOrderIndex);
    }
    return false;
}

} // namespace

bool TDateHelper::ConvertDate(const QString &s, rtl::TDate &aDate, int YearToUse)
{
    // A text without a digit 1 to 9 is no date in any order: the order need not be looked up.
    if (!HasDigitOneToNine(s)) {
        Ready();
        aDate = 0;
        return false;
    }
    return ConvertDate(s, aDate, CurrentDateFormat(), YearToUse);
}

bool TDateHelper::IsDate(const QString &s, bool ignorealphas)
{
    Q_UNUSED(ignorealphas);
    rtl::TDate d = 0;
    return ConvertDate(s, d, 0);
}

// ---------------------------------------------------------------------------------------
// Orders

int TDateHelper::GetDateFormatIndex(const QString &aShortDateFormat)
{
    DateHelperState &st = Ready();
    const QString f = aShortDateFormat.isEmpty() ? rtl::Trim(st.preferred) : aShortDateFormat;
    if (f.isEmpty())
        return -1;
    const QString first = rtl::LowerCaseLocale(f.left(1));
    const rtl::TStringList &orders = GetDefaultDateFormats();
    for (int i = 0; i < orders.size(); ++i) {
        if (orders.at(i).left(1) == first)
            return i;
    }
    return -1;
}

QString TDateHelper::GetDateFormatByIndex(int i, const QStringList *list)
{
    const QStringList &l = list ? *list : static_cast<const QStringList &>(GetDefaultDateFormats());
    if (i < 0)
        i = 0;
    if (i >= l.size())
        return QString();
    return l.at(i);
}

QString TDateHelper::PreferredDateFormat()
{
    return Ready().preferred;
}

void TDateHelper::SetPreferredDateFormat(const QString &s)
{
    DateHelperState &st = Ready();
    st.preferred = GetDateFormatByIndex(GetDateFormatIndex(s));
    st.confirmed = st.preferred;
}

QString TDateHelper::ConfirmedDateFormat()
{
    return Ready().confirmed;
}

void TDateHelper::SetConfirmedDateFormat(const QString &s)
{
    DateHelperState &st = Ready();
    if (st.confirmed != s)
        st.confirmed = s;
}

void TDateHelper::SetConfirmedAsPreferredDateFormat()
{
    DateHelperState &st = Ready();
    st.preferred = st.confirmed;
}

bool TDateHelper::RescanNeeded()
{
    DateHelperState &st = Ready();
    return GetDateFormatIndex(st.preferred) != GetDateFormatIndex(st.confirmed);
}

// ---------------------------------------------------------------------------------------
// Separators and years

void TDateHelper::ConsiderDotAsSeparator(bool value)
{
    DateHelperState &st = Ready();
    st.dots = value;
    st.separators.reset();
    ForgetConversions();
}

bool TDateHelper::IsDotConsideredAsSeparator()
{
    return Ready().dots;
}

int TDateHelper::CurrentYear()
{
    return Ready().currentYear;
}

void TDateHelper::InitCurrentYear()
{
    State().currentYear = rtl::CurrentYear();
    ForgetConversions();
}

void TDateHelper::SetCurrentYear(int y)
{
    Ready().currentYear = y;
    ForgetConversions();
}

int TDateHelper::DefaultYear()
{
    return Ready().defaultYear;
}

void TDateHelper::SetDefaultYear(int y)
{
    Ready().defaultYear = y;
}

// ---------------------------------------------------------------------------------------
// Month names and format helpers

namespace {

// MonthToEnglish; `quick`: a name is searched for only when the text holds every character
// of it, else when it holds its first.
QString MonthNamesToEnglish(const QString &s, bool quick)
{
    struct Pair {
        QString from;
        QString to;
    };
    // Replaced in this order, each only at its first occurrence, ignoring case.
    static const Pair kBefore[] = {
        // Afrikaans
        {QStringLiteral("Januarie"), QStringLiteral("January")},
        {QStringLiteral("Februarie"), QStringLiteral("February")},
        {QStringLiteral("Maart"), QStringLiteral("March")},
        {QStringLiteral("Mei"), QStringLiteral("May")},
        {QStringLiteral("Junie"), QStringLiteral("June")},
        {QStringLiteral("Julie"), QStringLiteral("July")},
        {QStringLiteral("Augustus"), QStringLiteral("August")},
        {QStringLiteral("Desember"), QStringLiteral("December")},
        // Portuguese
        {QStringLiteral("janeiro"), QStringLiteral("January")},
        {QStringLiteral("fevereiro"), QStringLiteral("February")},
        {QStringLiteral("mar\u00E7o"), QStringLiteral("March")},
        {QStringLiteral("abril"), QStringLiteral("April")},
        {QStringLiteral("maio"), QStringLiteral("May")},
        {QStringLiteral("junho"), QStringLiteral("June")},
        {QStringLiteral("julho"), QStringLiteral("July")},
        {QStringLiteral("agosto"), QStringLiteral("August")},
        {QStringLiteral("setembro"), QStringLiteral("September")},
        {QStringLiteral("outubro"), QStringLiteral("October")},
        {QStringLiteral("novembro"), QStringLiteral("November")},
        {QStringLiteral("dezembro"), QStringLiteral("December")},
        // Spanish
        {QStringLiteral("enero"), QStringLiteral("January")},
        {QStringLiteral("febrero"), QStringLiteral("February")},
        {QStringLiteral("marzo"), QStringLiteral("March")},
        {QStringLiteral("abril"), QStringLiteral("April")},
        {QStringLiteral("mayo"), QStringLiteral("May")},
        {QStringLiteral("junio"), QStringLiteral("June")},
        {QStringLiteral("julio"), QStringLiteral("July")},
        {QStringLiteral("agosto"), QStringLiteral("August")},
        {QStringLiteral("septiembre"), QStringLiteral("September")},
        {QStringLiteral("octubre"), QStringLiteral("October")},
        {QStringLiteral("noviembre"), QStringLiteral("November")},
        {QStringLiteral("diciembre"), QStringLiteral("December")},
        // French
        {QStringLiteral("janvier"), QStringLiteral("January")},
        {QStringLiteral("f\u00E9vrier"), QStringLiteral("February")},
        {QStringLiteral("mars"), QStringLiteral("March")},
        {QStringLiteral("avril"), QStringLiteral("April")},
        {QStringLiteral("mai"), QStringLiteral("May")},
        {QStringLiteral("juin"), QStringLiteral("June")},
        {QStringLiteral("juillet"), QStringLiteral("July")},
        {QStringLiteral("ao\u00FBt"), QStringLiteral("August")},
        {QStringLiteral("septembre"), QStringLiteral("September")},
        {QStringLiteral("octobre"), QStringLiteral("October")},
        {QStringLiteral("novembre"), QStringLiteral("November")},
        {QStringLiteral("d\u00E9cembre"), QStringLiteral("December")},
        // Abbreviations, and forms of Mac Roman text decoded as Windows-1252
        {QStringLiteral("f\u017Dvr"), QStringLiteral("Feb")},
        {QStringLiteral("f\u00E9v"), QStringLiteral("Feb")},
        {QStringLiteral("fev"), QStringLiteral("Feb")},
        {QStringLiteral("avr"), QStringLiteral("Apr")},
        {QStringLiteral("ao\u00FB"), QStringLiteral("Aug")},
        {QStringLiteral("ao\u017Et"), QStringLiteral("Aug")},
        {QStringLiteral("aou"), QStringLiteral("Aug")},
        {QStringLiteral("ago"), QStringLiteral("Aug")},
        {QStringLiteral("d\u00E9c"), QStringLiteral("Dec")},
        {QStringLiteral("d\u017Dc"), QStringLiteral("Dec")},
        {QStringLiteral("dic"), QStringLiteral("Dec")},
        {QStringLiteral("juin"), QStringLiteral("Jun")},
        {QStringLiteral("juil"), QStringLiteral("Jul")},
        {QStringLiteral("abr"), QStringLiteral("apr")},
        {QStringLiteral("marzo"), QStringLiteral("mar")},
    };
    static const Pair kAfter[] = {
        // German and one more
        {QStringLiteral("M\u00E4rz"), QStringLiteral("March")},
        {QStringLiteral("MYE"), QStringLiteral("May")},
        {QStringLiteral("Juni"), QStringLiteral("June")},
        {QStringLiteral("Juli"), QStringLiteral("July")},
        {QStringLiteral("Oktober"), QStringLiteral("October")},
        {QStringLiteral("Dezember"), QStringLiteral("December")},
    };

    // A quick filter in front of each case-insensitive search: the case-folded characters
    // that the text holds (Latin range). A name with a folded character that is not among
    // them cannot occur (the search matches character by character, each folded); the set
    // only grows as replacements add characters. Words of memos hold the first letters of
    // many names, seldom all of their letters.
    std::bitset<0x180> present;
    const auto note = [&present](const QString &text) {
        for (QChar c : text) {
            const char16_t f = c.toCaseFolded().unicode();
            if (f < present.size())
                present.set(f);
        }
    };
    const auto mayContain = [&present, quick](const QString &name) {
        for (const QChar c : name) {
            const char16_t f = c.toCaseFolded().unicode();
            if (f < present.size() && !present.test(f))
                return false;
            if (!quick)
                return true;  // the first character alone
        }
        return true;
    };
    const auto replaceFirst = [&](QString &t, const QString &from, const QString &to) {
        if (from.size() > t.size() || !mayContain(from))
            return;
        const QString replaced = ReplaceFirst(t, from, to, true);
        if (replaced.constData() != t.constData()) {  // a copy of t itself when nothing was found
            t = replaced;
            note(to);
        }
    };

    note(s);
    QString t = s;
    for (const Pair &p : kBefore)
        replaceFirst(t, p.from, p.to);
    // German January and February, unless the English name is there already (no "Januaryy").
    if (!rtl::UpperCaseAscii(t).contains(QStringLiteral("JANUARY")))
        replaceFirst(t, QStringLiteral("Januar"), QStringLiteral("January"));
    if (!rtl::UpperCaseAscii(t).contains(QStringLiteral("FEBRUARY")))
        replaceFirst(t, QStringLiteral("Februar"), QStringLiteral("February"));
    for (const Pair &p : kAfter)
        replaceFirst(t, p.from, p.to);
    return t;
}

} // namespace

QString TDateHelper::MonthToEnglish(const QString &s)
{
    return MonthNamesToEnglish(s, true);
}

QString TDateHelper::MonthToEnglishStepByStep(const QString &s)
{
    return MonthNamesToEnglish(s, false);
}

int TDateHelper::LocateMonth(const QString &s)
{
    const QString t = rtl::Trim(rtl::UpperCaseAscii(MonthToEnglish(s)));
    if (t.size() < 3)
        return 0;
    const rtl::TFormatSettings &fs = rtl::FormatSettings();
    const auto startsWithName = [&t](const QString &name) {
        return !name.isEmpty() && t.startsWith(rtl::UpperCaseAscii(name));
    };
    for (int m = 0; m < 12; ++m) {
        if (startsWithName(kEnglishShortMonths[m]) || startsWithName(kEnglishLongMonths[m]))
            return m + 1;
        if (m < fs.ShortMonthNames.size() && startsWithName(fs.ShortMonthNames.at(m)))
            return m + 1;
        if (m < fs.LongMonthNames.size() && startsWithName(fs.LongMonthNames.at(m)))
            return m + 1;
    }
    return 0;
}

bool TDateHelper::HasMonth(const QString &s)
{
    const int m = LocateMonth(s);
    return m >= 1 && m <= 12;
}

QString TDateHelper::NormalizeDateFormat(const QString &s)
{
    QString src = s;
    src.remove(u'"');
    QString r;
    r.reserve(src.size() * 3);
    for (QChar c : src) {
        const QChar u = rtl::UpperCaseAscii(QString(c)).at(0);
        if (u == u'D' || u == u'M' || u == u'Y') {
            r += c;
        } else {
            r += u'"';
            r += c;
            r += u'"';
        }
    }
    return r;
}

bool TDateHelper::FindDate(const QString &s, rtl::TDate &d1)
{
    QString rest = s;
    qsizetype blank;
    while ((blank = rest.indexOf(u' ')) >= 0) {
        const QString word = rest.left(blank);
        if ((!word.isEmpty() && rtl::IsDigit(word.at(0))) || TMatchHelper::Match(word, kDateStartKeywords, false, true))
            return ConvertDate(rest, d1, -1);
        rest = rest.mid(blank + 1);
    }
    return ConvertDate(rest, d1, -1);
}

bool TDateHelper::FindDateRange(const QString &s, rtl::TDate &d1, rtl::TDate &d2)
{
    QString t = rtl::UpperCaseAscii(s);
    const qsizetype from = t.indexOf(QStringLiteral("FROM"));
    if (from >= 0)
        t = rtl::Trim(t.mid(from + 4));

    struct RangeWord {
        QString word;
        int skip;          // the second date starts this many characters after the word's start
        bool eitherDate;   // one date is enough (the other takes its value)
    };
    static const RangeWord kWords[] = {
        {QStringLiteral("TO"), 3, true},
        {QStringLiteral("THROUGH"), 8, false},
        {QStringLiteral("THRU"), 5, false},
        {QStringLiteral("-"), 1, false},
        {QStringLiteral("AU"), 3, true},
    };
    for (const RangeWord &w : kWords) {
        d1 = 0;
        d2 = 0;
        const qsizetype p = t.indexOf(w.word);
        if (p <= 0)
            continue;
        FindDate(t.left(p), d1);
        FindDate(t.mid(p + w.skip), d2);
        const bool found = w.eitherDate ? (d1 > 0 || d2 > 0) : (d1 > 0 && d2 > 0);
        if (found) {
            if (d1 == 0)
                d1 = d2;
            if (d2 == 0)
                d2 = d1;
            return true;
        }
    }
    d1 = 0;
    d2 = 0;
    return false;
}

bool TDateHelper::TwoDatesTogether(const QString &s, QString &d1, QString &d2)
{
    const QStringList parts = rtl::SplitDelimitedText(s, u' ', u'"');
    if (parts.size() != 4)
        return false;
    int n1 = 0;
    int n3 = 0;
    if (!rtl::TryStrToInt(parts.at(0), n1) || n1 <= 0 || !rtl::TryStrToInt(parts.at(2), n3) || n3 <= 0)
        return false;
    const QString first = parts.at(0) + u' ' + parts.at(1);
    const QString second = parts.at(2) + u' ' + parts.at(3);
    if (!IsDate(first) || !IsDate(second))
        return false;
    d1 = first;
    d2 = second;
    return true;
}

QString TDateHelper::GetCurrentDateFormat()
{
    return CurrentDateFormat();
}

const rtl::TStringList &TDateHelper::GetDefaultDateFormats()
{
    DateHelperState &st = State();
    if (!st.formats) {
        st.formats = std::make_unique<rtl::TStringList>();
        st.formats->SetDelimitedText(QStringLiteral("m/d/y,d/m/y,y/m/d"), u',', u'"');
        st.partPositions.clear();
        for (const QString &order : std::as_const(*st.formats))
            st.partPositions.push_back({PartIndex(order, u'd'), PartIndex(order, u'm'), PartIndex(order, u'y')});
    }
    return *st.formats;
}

const rtl::TStringList &TDateHelper::GetDateSeparators()
{
    DateHelperState &st = Ready();
    if (!st.separators) {
        st.separators = std::make_unique<rtl::TStringList>();
        const QChar localeSeparator = rtl::FormatSettings().DateSeparator;
        if (!localeSeparator.isNull())
            st.separators->append(QString(localeSeparator));
        const auto add = [&st](const QString &sep) {
            if (st.separators->IndexOf(sep) < 0)
                st.separators->append(sep);
        };
        add(QStringLiteral("/"));
        add(QStringLiteral("-"));
        if (st.dots)
            add(QStringLiteral("."));
        add(QStringLiteral("'"));
        st.separatorHoldsDigit = false;
        st.separatorsOfDigitsAndMarks.clear();
        for (const QString &sep : std::as_const(*st.separators)) {
            const auto isMark = [](QChar c) { return c == u'/' || c == u'.' || c == u'-' || c == u','; };
            st.separatorHoldsDigit = st.separatorHoldsDigit || std::any_of(sep.cbegin(), sep.cend(), rtl::IsDigit);
            const bool ofDigitsAndMarks = std::all_of(sep.cbegin(), sep.cend(),
                                                      [&isMark](QChar c) { return rtl::IsDigit(c) || isMark(c); });
            if (ofDigitsAndMarks && sep != QStringLiteral("/") && sep != QStringLiteral(".")
                && sep != QStringLiteral("-") && sep != QStringLiteral(","))
                st.separatorsOfDigitsAndMarks.append(sep);
        }
    }
    return *st.separators;
}
