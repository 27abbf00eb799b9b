#include "model/MatchHelper.h"

#include "platform/Numbers.h"
#include "platform/Text.h"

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

} // namespace

bool TMatchHelper::Match(const QString &sValue, const QString &MatchesAsString, bool HasToBeExact,
                         bool HastoStartWith, const QString &ExtraValue)
{
    const QString value = NormaliseValue(sValue);

    QString keywords = rtl::UpperCaseLocale(MatchesAsString);
    keywords.remove(QChar(u' '));
    keywords.remove(QChar(u'.'));
    rtl::TStringList items(rtl::SplitCommaText(keywords));

    const QString extra = rtl::UpperCaseLocale(ExtraValue);
    if (!extra.isEmpty() && items.IndexOf(extra) < 0)
        items.append(extra);

    for (const QString &item : std::as_const(items)) {
        if (HasToBeExact) {
            if (item == value)
                return true;
            continue;
        }
        if (item.isEmpty())
            continue;  // an empty keyword is never found inside a text
        const qsizetype at = value.indexOf(item, 0, Qt::CaseSensitive);
        if (at < 0)
            continue;
        if (!HastoStartWith || at == 0)
            return true;
    }
    return false;
}

int TMatchHelper::MatchList(const QStringList &list, const QString &MatchesAsString, bool HasToBeExact,
                            bool HastoStartWith, const QString &ExtraValue, rtl::TStringList *ExcludeList,
                            const QString &NegativeMatch, bool NegativeMatchStart, bool dry)
{
    int result = -1;
    QString winner;
    for (int i = 0; i < list.size(); ++i) {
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
