#include "model/MatchHelper.h"

#include "platform/Numbers.h"
#include "platform/Text.h"

#include <QSet>

#include <vector>

namespace {

// Characters removed from the tested value before the comparison.
const char16_t kRemovedChars[] = {
    u'(', u')', u':', u'/', u'$', u'\u20AC', u'\u00A3', u'\u00A5', u'\u00C2', u'\u2122', u'\u00AE',
    u'*', u'&', u'\\', u'|', u'.', u'=', u'-', u'#', u'\'', u'`',
};

QString NormaliseValue(const QString &sValue)
{
    QString v = sValue;
    for (const char16_t c : kRemovedChars)
        v.remove(QChar(c));
    if (v.size() > 5)
        v = rtl::ReplaceAll(v, QStringLiteral("payment s"), QStringLiteral("payment_s"), true);
    v.remove(QChar(u' '));
    return rtl::UpperCaseLocale(v);
}

// The keywords of a comma text, upper-cased and without blanks and points, in their order
// and as a set for the exact test. Word lists are few and long and are matched against every
// cell and column name of a statement, so each is split once: a small cache keyed by the
// text (a copy of it is held, so a buffer seen before is the same text).
struct TKeywords {
    QString text;
    rtl::TStringList items;
    QSet<QString> exact;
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
    cache.push_back(std::move(entry));
    last = cache.size() - 1;
    return cache.back();
}

} // namespace

bool TMatchHelper::Match(const QString &sValue, const QString &MatchesAsString, bool HasToBeExact,
                         bool HastoStartWith, const QString &ExtraValue)
{
    const QString value = NormaliseValue(sValue);

    const TKeywords &keywords = Keywords(MatchesAsString);
    const QString extra = rtl::UpperCaseLocale(ExtraValue);
    const bool withExtra = !extra.isEmpty() && keywords.items.IndexOf(extra) < 0;

    auto matches = [&](const QString &item) {
        if (HasToBeExact)
            return item == value;
        if (item.isEmpty())
            return false;  // an empty keyword is never found inside a text
        const qsizetype at = value.indexOf(item, 0, Qt::CaseSensitive);
        return at >= 0 && (!HastoStartWith || at == 0);
    };
    if (HasToBeExact) {
        if (keywords.exact.contains(value))
            return true;
    } else {
        for (const QString &item : keywords.items)
            if (matches(item))
                return true;
    }
    return withExtra && matches(extra);
}

int TMatchHelper::MatchList(const QStringList &list, const QString &MatchesAsString, bool HasToBeExact,
                            bool HastoStartWith, const QString &ExtraValue, rtl::TStringList *ExcludeList,
                            const QString &NegativeMatch, bool NegativeMatchStart, bool dry, int StartIndex)
{
    int result = -1;
    QString winner;
    for (int i = qMax(0, StartIndex); i < list.size(); ++i) {
        const QString candidate = rtl::UpperCaseLocale(list.at(i));
        if (ExcludeList && ExcludeList->IndexOf(candidate) >= 0)
            continue;
        if (!NegativeMatch.isEmpty() && Match(candidate, NegativeMatch, false, NegativeMatchStart, QString()))
            continue;

        QString text = candidate;
        const qsizetype hash = candidate.indexOf(QChar(u'#'));
        if (hash >= 0) {
            int number = 0;
            if (rtl::TryStrToInt(candidate.mid(hash + 1), number))
                text = rtl::Trim(candidate.left(hash));
        }

        if (Match(text, MatchesAsString, HasToBeExact, HastoStartWith, ExtraValue)) {
            result = i;
            winner = candidate;
            break;  // the first match wins
        }
    }
    if (result >= 0 && ExcludeList && !winner.isEmpty() && !dry)
        ExcludeList->append(winner);
    return result;
}
