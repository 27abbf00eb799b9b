#include "model/MatchHelper.h"

#include "platform/Numbers.h"
#include "platform/Text.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Characters removed from the tested value before the comparison.
bool IsRemovedChar(QChar c)
{
    switch (c.unicode()) {
    case u'(': case u')': case u':': case u'/': case u'$': case u'\u20AC': case u'\u00A3': case u'\u00A5':
    case u'\u00C2': case u'\u2122': case u'\u00AE': case u'*': case u'&': case u'\\': case u'|': case u'.':
    case u'=': case u'-': case u'#': case u'\'': case u'`':
        return true;
    default:
        return false;
    }
}

// The ASCII characters left out of the tested value, blanks included.
constexpr std::array<bool, 128> kDroppedAscii = [] {
    std::array<bool, 128> dropped{};
    for (const char c : "():/$*&\\|.=-#'` ")
        if (c != 0)
            dropped[size_t(c)] = true;
    return dropped;
}();

// The upper-case form of a character where the full upper-casing makes it one character of
// the same length, found without a table for Latin-1: a to z and the small letters from
// U+00E0 on (but the division sign) lose 0x20. 0 where it is something else or not known
// here: the sharp s ("SS"), the y with diaeresis (U+0178) and the micro sign (U+039C), half
// of a surrogate pair, and beyond Latin-1 every character that upper-casing changes or may
// lengthen (only small and title-case letters have longer upper-case forms).
char16_t UpperOne(char16_t u)
{
    if (u < 0x80)
        return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
    if (u < 0x100) {
        if (u == 0xDF || u == 0xFF || u == 0xB5)
            return 0;
        return u >= 0xE0 && u != 0xF7 ? char16_t(u - 32) : u;
    }
    if (QChar::isSurrogate(u) || QChar::toUpper(char32_t(u)) != u || QChar::isLower(char32_t(u))
        || QChar::isTitleCase(char32_t(u)))
        return 0;
    return u;
}

// The normalisation written to `out` (room for sValue.size() characters): the removed
// characters left out, the others upper-cased, "PAYMENT S" made "PAYMENT_S", blanks dropped.
// Used where UpperOne knows every character that stays: then a match without regard to case
// is an exact match in the text upper-cased, as only the letters a to z and the long s (a
// small letter, left to the full form) fold to a letter of "payment s".
// The length written, or -1 when UpperOne leaves a character that stays to the full form.
//
// The blanks go in the same walk as the removed characters. A "PAYMENT S" of the text is a
// "PAYMENTS" of that result (its blank dropped), so only a result that holds "PAYMENTS" is
// made again with the blanks kept until "PAYMENT S" has been protected.
qsizetype NormaliseSimpleInto(const QString &sValue, QChar *out)
{
    qsizetype n = 0;
    bool blank = false;
    bool y = false;  // "PAYMENTS" is sought only in a result with a "Y"
    for (const QChar c : sValue) {
        const char16_t u = c.unicode();
        if (u < 0x80 && kDroppedAscii[u]) {
            blank = blank || u == u' ';
            continue;
        }
        if (u >= 0x80 && IsRemovedChar(c))
            continue;
        const char16_t upper = UpperOne(u);
        if (upper == 0)
            return -1;
        y = y || upper == u'Y';
        out[n++] = QChar(upper);
    }
    static const QString kJoined = QStringLiteral("PAYMENTS");
    if (!blank || !y || n < kJoined.size() || rtl::IndexOf(QStringView(out, n), kJoined) < 0)
        return n;
    n = 0;
    for (const QChar c : sValue)
        if (!IsRemovedChar(c))
            out[n++] = QChar(UpperOne(c.unicode()));
    const QStringView text(out, n);
    static const QString kFrom = QStringLiteral("PAYMENT S");
    for (qsizetype found = rtl::IndexOf(text, kFrom); found >= 0;
         found = rtl::IndexOf(text, kFrom, found + kFrom.size()))
        out[found + 7] = u'_';
    return std::remove(out, out + n, QChar(u' ')) - out;
}

QString NormaliseValue(const QString &sValue)
{
    QString v(sValue.size(), Qt::Uninitialized);
    const qsizetype n = NormaliseSimpleInto(sValue, v.data());
    if (n >= 0) {
        v.truncate(n);
        return v;
    }
    // Characters that only the full upper-casing knows: the removed characters go (which
    // removal comes first makes no difference), then the blanks, and the full upper-casing
    // is applied.
    QChar *out = v.data();
    bool p = false;
    for (const QChar c : sValue)
        if (!IsRemovedChar(c)) {
            *out++ = c;
            p = p || c == u'p' || c == u'P';
        }
    v.truncate(out - v.constData());
    // Only "p" and "P" fold to "p": without one "payment s" cannot occur in any letter case.
    if (v.size() > 5 && p)
        v = rtl::ReplaceAll(v, QStringLiteral("payment s"), QStringLiteral("payment_s"), true);
    v.remove(QChar(u' '));
    return rtl::UpperCaseLocale(v);
}

// The keywords of a comma text, upper-cased and without blanks and points, in their order
// and as a set for the exact test. Word lists are few and long and are matched against every
// cell and column name of a statement, so each is split once: a small cache keyed by the
// text (a copy of it is held, so a buffer seen before is the same text).
//
// A value is tested in one walk against all keywords at once, whatever its length: at each
// position only the keywords whose first two characters hash as the two there are compared.
// Testing the keywords one by one would walk a long cell once per keyword (a list holds up
// to a few hundred).
struct TKeywords {
    QString text;
    rtl::TStringList items;
    QSet<QString> exact;
    qsizetype longest = 0;  // the length of the longest keyword: no longer value equals one
    bool hasEmpty = false;  // an empty keyword (equal only to an empty value)
    // Keywords of one character, sought one by one (lists hold few of them).
    QList<QChar> singles;
    // Keywords of two or more characters by the hash of their first two (PairHash):
    // those of hash h are items[pairItems[i]] for i in [pairStart[h], pairStart[h + 1]).
    std::vector<quint32> pairStart;
    std::vector<quint32> pairItems;

    static constexpr quint32 kPairBits = 12;
    static quint32 PairHash(QChar a, QChar b)
    {
        return (quint32(a.unicode()) * 31u + quint32(b.unicode())) & ((1u << kPairBits) - 1);
    }

    void Index()
    {
        pairStart.assign((size_t(1) << kPairBits) + 1, 0);
        for (const QString &item : std::as_const(items)) {
            longest = std::max(longest, item.size());
            hasEmpty = hasEmpty || item.isEmpty();
            if (item.size() == 1 && !singles.contains(item.at(0)))
                singles.append(item.at(0));
            else if (item.size() >= 2)
                ++pairStart[PairHash(item.at(0), item.at(1)) + 1];
        }
        for (size_t h = 1; h < pairStart.size(); ++h)
            pairStart[h] += pairStart[h - 1];
        pairItems.resize(pairStart.back());
        std::vector<quint32> next(pairStart.begin(), pairStart.end() - 1);
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items.at(i).size() >= 2)
                pairItems[next[PairHash(items.at(i).at(0), items.at(i).at(1))]++] = quint32(i);
    }

    // The keywords of two or more characters that begin with the value's first two.
    template<typename F>
    bool AnyWithPairOf(QStringView value, F &&test) const
    {
        const quint32 h = PairHash(value.at(0), value.at(1));
        for (quint32 k = pairStart[h]; k < pairStart[h + 1]; ++k)
            if (test(items.at(pairItems[k])))
                return true;
        return false;
    }

    // True when a keyword equals the value: the set's test, on a value held anywhere.
    bool Holds(QStringView value) const
    {
        if (value.size() > longest)
            return false;
        if (value.size() < 2)
            return value.isEmpty() ? hasEmpty : singles.contains(value.at(0));
        return AnyWithPairOf(value, [&](const QString &item) { return QStringView(item) == value; });
    }

    // True when a keyword (not empty) stands at the start of the value.
    bool AnyStartsOf(QStringView value) const
    {
        if (value.isEmpty())
            return false;
        if (singles.contains(value.at(0)))
            return true;
        return value.size() >= 2
            && AnyWithPairOf(value, [&](const QString &item) { return value.startsWith(item); });
    }

    // True when a keyword (not empty) is contained in the value.
    bool AnyContainedIn(QStringView value) const
    {
        for (const QChar c : singles)
            if (value.contains(c))
                return true;
        const QChar *v = value.data();
        const qsizetype n = value.size();
        for (qsizetype i = 0; i + 1 < n; ++i) {
            const quint32 h = PairHash(v[i], v[i + 1]);
            for (quint32 k = pairStart[h]; k < pairStart[h + 1]; ++k) {
                const QString &item = items.at(pairItems[k]);
                if (item.size() <= n - i && QStringView(v + i, item.size()) == item)
                    return true;
            }
        }
        return false;
    }
};

const TKeywords &Keywords(const QString &MatchesAsString)
{
    thread_local std::vector<TKeywords> cache;
    thread_local size_t last = 0;
    auto same = [&](const TKeywords &e) {
        return e.text.constData() == MatchesAsString.constData() && e.text.size() == MatchesAsString.size();
    };
    if (last < cache.size() && same(cache[last]))
        return cache[last];
    for (size_t i = 0; i < cache.size(); ++i)
        if (same(cache[i]) || cache[i].text == MatchesAsString) {
            last = i;
            return cache[i];
        }
    if (cache.size() >= 64)
        cache.clear();
    QString keywords = rtl::UpperCaseLocale(MatchesAsString);
    keywords.remove(QChar(u' '));
    keywords.remove(QChar(u'.'));
    TKeywords entry;
    entry.text = MatchesAsString;
    entry.items = rtl::TStringList(rtl::SplitCommaText(keywords));
    for (const QString &item : std::as_const(entry.items))
        entry.exact.insert(item);
    entry.Index();
    cache.push_back(std::move(entry));
    last = cache.size() - 1;
    return cache.back();
}

} // namespace

QString TMatchHelper::NormalizeValue(const QString &sValue) { return NormaliseValue(sValue); }

TNormalizedValue::TNormalizedValue(const QString &value) : FBuffer(value.size())
{
    const qsizetype n = NormaliseSimpleInto(value, FBuffer.data());
    if (n >= 0) {
        FBuffer.resize(n);
    } else {
        FBuffer.clear();
        FText = NormaliseValue(value);
        FInText = true;
    }
}

bool TNormalizedValue::Matches(const QString &MatchesAsString, bool HasToBeExact, bool HastoStartWith) const
{
    const TKeywords &keywords = Keywords(MatchesAsString);
    const QStringView value = View();
    if (HasToBeExact)
        return keywords.Holds(value);
    if (HastoStartWith)
        return keywords.AnyStartsOf(value);
    return keywords.AnyContainedIn(value);
}

bool TMatchHelper::ContainsWord(const QString &sValue, const QString &word)
{
    QVarLengthArray<QChar, 256> buffer(sValue.size());
    const qsizetype n = NormaliseSimpleInto(sValue, buffer.data());
    if (n < 0)
        return MatchNormalized(NormaliseValue(sValue), QLatin1Char('"') + word + QLatin1Char('"'), false, false);
    return rtl::Contains(QStringView(buffer.constData(), n), word);
}

bool TMatchHelper::Match(const QString &sValue, const QString &MatchesAsString, bool HasToBeExact,
                         bool HastoStartWith, const QString &ExtraValue)
{
    return MatchNormalized(NormaliseValue(sValue), MatchesAsString, HasToBeExact, HastoStartWith, ExtraValue);
}

bool TMatchHelper::MatchNormalized(const QString &value, const QString &MatchesAsString, bool HasToBeExact,
                                   bool HastoStartWith, const QString &ExtraValue)
{
    const TKeywords &keywords = Keywords(MatchesAsString);
    const QString extra = rtl::UpperCaseLocale(ExtraValue);
    const bool withExtra = !extra.isEmpty() && keywords.items.IndexOf(extra) < 0;

    auto matches = [&](const QString &item) {
        if (HasToBeExact)
            return item == value;
        if (item.isEmpty())
            return false;  // an empty keyword is never found inside a text
        // A keyword found elsewhere than at the start does not count in the leading form.
        if (HastoStartWith)
            return value.startsWith(item, Qt::CaseSensitive);
        return rtl::Contains(value, item);
    };
    if (HasToBeExact) {
        if (value.size() <= keywords.longest && keywords.exact.contains(value))
            return true;
    } else if (HastoStartWith) {
        for (const QString &item : keywords.items)
            if (matches(item))
                return true;
    } else if (keywords.AnyContainedIn(value)) {
        return true;
    }
    return withExtra && matches(extra);
}

TMatchCandidates::TMatchCandidates(const QStringList &list)
{
    upper_.reserve(list.size());
    tested_.reserve(list.size());
    whole_.reserve(list.size());
    for (const QString &item : list) {
        const QString candidate = rtl::UpperCaseLocale(item);
        QString text = candidate;
        const qsizetype hash = candidate.indexOf(QChar(u'#'));
        if (hash >= 0) {
            int number = 0;
            if (rtl::TryStrToInt(candidate.mid(hash + 1), number))
                text = rtl::Trim(candidate.left(hash));
        }
        const QString whole = NormaliseValue(candidate);
        upper_.append(candidate);
        whole_.append(whole);
        tested_.append(text == candidate ? whole : NormaliseValue(text));
    }
}

int TMatchHelper::MatchList(const QStringList &list, const QString &MatchesAsString, bool HasToBeExact,
                            bool HastoStartWith, const QString &ExtraValue, rtl::TStringList *ExcludeList,
                            const QString &NegativeMatch, bool NegativeMatchStart, bool dry, int StartIndex)
{
    return MatchList(TMatchCandidates(list), MatchesAsString, HasToBeExact, HastoStartWith, ExtraValue, ExcludeList,
                     NegativeMatch, NegativeMatchStart, dry, StartIndex);
}

int TMatchHelper::MatchList(const TMatchCandidates &list, const QString &MatchesAsString, bool HasToBeExact,
                            bool HastoStartWith, const QString &ExtraValue, rtl::TStringList *ExcludeList,
                            const QString &NegativeMatch, bool NegativeMatchStart, bool dry, int StartIndex)
{
    int result = -1;
    for (int i = qMax(0, StartIndex); i < list.Count(); ++i) {
        if (ExcludeList && !ExcludeList->isEmpty() && ExcludeList->IndexOf(list.Upper(i)) >= 0)
            continue;
        if (!NegativeMatch.isEmpty() && MatchNormalized(list.Whole(i), NegativeMatch, false, NegativeMatchStart))
            continue;
        if (MatchNormalized(list.Tested(i), MatchesAsString, HasToBeExact, HastoStartWith, ExtraValue)) {
            result = i;
            break;  // the first match wins
        }
    }
    if (result >= 0 && ExcludeList && !list.Upper(result).isEmpty() && !dry)
        ExcludeList->append(list.Upper(result));
    return result;
}
