#include "model/ParserCommons.h"

#include "model/DateHelper.h"
#include "model/MatchHelper.h"
#include "model/ParsedTransaction.h"
#include "platform/Numbers.h"
#include "platform/StringList.h"
#include "platform/Text.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using rtl::Copy;
using rtl::ReplaceAll;

constexpr int kMaxLen = 0x3FFFFFFF;  // "to the end" for Copy

// Noise tokens of the payee clean-up, tried in this order (note the blank of "AT ").
const QStringList &PayeeNoiseTokens()
{
    static const QStringList tokens = {
        QStringLiteral("REF NO"), QStringLiteral("PURCHASE-VISA"), QStringLiteral("VISA DDA PUR AUT"),
        QStringLiteral("VISA DDA REF AUT"), QStringLiteral("VISA DDA PUR"), QStringLiteral("VISA DDA REF"),
        QStringLiteral("ACH DEPOSIT"), QStringLiteral("ACH DEBITT"), QStringLiteral("TELLER DEPOSIT"),
        QStringLiteral("MOBILE DEPOSIT"), QStringLiteral("CASH WITHDRAWAL"), QStringLiteral("DDA WITHDRAW AUT"),
        QStringLiteral("DDA PURCHASE AUT"), QStringLiteral("VISA DEBIT AUTHORIZATION EXPIRED"),
        QStringLiteral("VISA DEBIT AUTHORIZATION"), QStringLiteral("VISA DEBIT PURCHASE"),
        QStringLiteral("VISA DEBIT AUTH REVERSAL EXPIRED"), QStringLiteral("ONLINE BANKING PAYMENT"),
        QStringLiteral("ONLINE BANKING INTERAC PURCHASE"), QStringLiteral("ONLINE BANKING PURCHASE"),
        QStringLiteral("ONLINE BANKING 3RD PARTY DEPOSIT"), QStringLiteral("ONLINE BANKING THIRD PARTY DEPOSIT"),
        QStringLiteral("CONTACTLESS INTERAC PURCHASE"), QStringLiteral("INTERAC PURCHASE"),
        QStringLiteral("DEBIT CARD PURCHASE, AUT"), QStringLiteral("DEBIT CARD PAYMENT, AUT"),
        QStringLiteral("DEBIT CARD PURCHASE"), QStringLiteral("PENDING DEBIT PIN PURCHASE"),
        QStringLiteral("PENDING MOBILE WALLET AUTHORIZATION"), QStringLiteral("PENDING MOBILE WALLET PURCHASE"),
        QStringLiteral("MOBILE PURCHASE SIGN BASED"), QStringLiteral("MOBILE PURCHASE"),
        QStringLiteral("DEBIT POS, AUT"), QStringLiteral("DIRECT DEPOSIT"), QStringLiteral("RETURNED MERCHANDISE"),
        QStringLiteral("POS PURCHASE RECORD NO"), QStringLiteral("POS PURCHASE W/PIN RECORD NO"),
        QStringLiteral("POS PURCHASE"), QStringLiteral("CHECK CRD PURCHASE"), QStringLiteral("RECURRING CARD PURCHASE"),
        QStringLiteral("CARD PURCHASE RETURN"), QStringLiteral("CARD PURCHASE"), QStringLiteral("PAYPAL TRANSFER"),
        QStringLiteral("ONLINE TRANSFER FROM"), QStringLiteral("ONLINE TRANSFER TO"), QStringLiteral("ONLINE TRANSFER"),
        QStringLiteral("ONLINE PURCHASE"), QStringLiteral("RECURRING TRANSFER FROM"),
        QStringLiteral("RECURRING TRANSFER TO"), QStringLiteral("ONLINE WIRE TRANSFER VIA"),
        QStringLiteral("KARTU DEBIT"), QStringLiteral("TRSF E-BANKING DB"), QStringLiteral("REF. NO."),
        QStringLiteral("ABM DEPOSIT"), QStringLiteral("ABM WITHDRAWAL"), QStringLiteral("XXXXXX"),
        QStringLiteral("DBT CRD"), QStringLiteral("CARD NO"), QStringLiteral("DEPOSIT"), QStringLiteral("MACH ID"),
        QStringLiteral("CHECKCARD"), QStringLiteral("NO."), QStringLiteral("AUT"), QStringLiteral("AT "),
        QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
        QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
        QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC"),
        QStringLiteral("EUR"), QStringLiteral("MYR"), QStringLiteral("GBP"), QStringLiteral("KRW"),
        QStringLiteral("USD"), QStringLiteral("AUD"), QStringLiteral("?MCC="), QStringLiteral("REF"),
    };
    return tokens;
}

// Keywords before a check number, tried in this order.
const QStringList &CheckKeywords()
{
    static const QStringList keywords = {
        QStringLiteral("CHECK"), QStringLiteral("CHEQUE"), QStringLiteral("CHQ"), QStringLiteral("CHK"),
    };
    return keywords;
}

bool IsBlank(QChar c)
{
    return c == u' ';
}

// Whether `phrase` found at `at` in `text` stands there as whole words: where the phrase
// begins or ends with a letter, the text has no letter next to it ("EUR" in "EMPLOYEUR" and
// "DEBIT" in "ADDEBITO" are no noise). A digit may touch it ("REF12345", "15JAN"). A phrase
// that repeats one letter (a mask such as XXXX) may stand inside a longer run of that letter.
// The comparison of letters ignores case.
// The case-folded form of a character; an ASCII one is folded without a table.
char16_t Folded(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u;
    return QChar::toCaseFolded(u);
}

bool IsWholeWordAt(const QString &text, qsizetype at, const QString &phrase)
{
    const char16_t first = Folded(phrase.front());
    // Whether the phrase is a mask: asked only of a letter next to it.
    const auto mask = [&] { return std::all_of(phrase.cbegin(), phrase.cend(), [&](QChar c) { return Folded(c) == first; }); };
    const auto glued = [&](qsizetype i, QChar edge) {
        if (i < 0 || i >= text.size() || !edge.isLetter())
            return false;
        const QChar c = text.at(i);
        return c.isLetter() && !(Folded(c) == first && mask());
    };
    return !glued(at - 1, phrase.front()) && !glued(at + phrase.size(), phrase.back());
}

// The first place at or after `from` where `phrase` stands as whole words in `text`, -1
// when there is none; the comparison is exact, or ignores case when `cs` says so.
qsizetype FindWholeWords(const QString &text, const QString &phrase, qsizetype from,
                         Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    for (qsizetype found = cs == Qt::CaseSensitive ? rtl::IndexOf(text, phrase, from) : text.indexOf(phrase, from, cs);
         found >= 0;
         found = cs == Qt::CaseSensitive ? rtl::IndexOf(text, phrase, found + 1) : text.indexOf(phrase, found + 1, cs))
        if (IsWholeWordAt(text, found, phrase))
            return found;
    return -1;
}

// The same with the phrase sought exactly in `key`, a form of `text` of the same length (same
// positions), and the word edges judged in `text` itself.
qsizetype FindWholeWordsByKey(const QString &key, const QString &text, const QString &phrase, qsizetype from)
{
    for (qsizetype found = rtl::IndexOf(key, phrase, from); found >= 0; found = rtl::IndexOf(key, phrase, found + 1))
        if (IsWholeWordAt(text, found, phrase))
            return found;
    return -1;
}

// Which of a list of phrases a text holds, learnt in one walk over the text: at each place only
// the phrases whose first two characters hash as the two there are compared (one-character
// phrases are sought on their own). Built once per list. A removal can join characters into a
// phrase that was not there before, so a caller that changes the text walks it again.
// A set of phrase numbers below 128, walked in ascending order.
struct TPresence {
    quint64 words[2] = {0, 0};

    static constexpr qsizetype kCapacity = 128;
    bool test(qsizetype i) const { return (words[i / 64] >> (i % 64)) & 1; }
    void set(qsizetype i) { words[i / 64] |= quint64(1) << (i % 64); }
    void setAll() { words[0] = words[1] = ~quint64(0); }
    // The smallest member at or after i, or kCapacity.
    qsizetype next(qsizetype i) const
    {
        for (qsizetype w = i / 64; w < 2; ++w) {
            const quint64 bits = w == i / 64 ? words[w] & (~quint64(0) << (i % 64)) : words[w];
            if (bits)
                return w * 64 + std::countr_zero(bits);
        }
        return kCapacity;
    }
};

class TPhraseIndex {
public:
    explicit TPhraseIndex(const QStringList &phrases) : phrases_(phrases), start_((size_t(1) << kBits) + 1, 0)
    {
        if (phrases.size() > TPresence::kCapacity)
            qFatal("TPhraseIndex: too many phrases");
        for (qsizetype i = 0; i < phrases.size(); ++i) {
            const QString &phrase = phrases.at(i);
            longest_ = std::max(longest_, phrase.size());
            if (phrase.size() == 1) {
                singles_.push_back(quint8(i));
            } else if (phrase.size() >= 2) {
                shortest_ = std::min(shortest_, phrase.size());
                const quint32 h = Hash(phrase.at(0), phrase.at(1));
                ++start_[h + 1];
                // A phrase of two characters may be followed by any third.
                thirds_[h] |= phrase.size() == 2 ? ~quint64(0) : ThirdBit(phrase.at(2));
            }
            for (qsizetype k = 0; k + 1 < phrase.size(); ++k)
                inner_.set(InnerPair(phrase.at(k), phrase.at(k + 1)));
        }
        for (size_t h = 1; h < start_.size(); ++h)
            start_[h] += start_[h - 1];
        items_.resize(start_.back());
        std::vector<quint16> next(start_.begin(), start_.end() - 1);
        for (qsizetype i = 0; i < phrases.size(); ++i) {
            const QString &phrase = phrases.at(i);
            if (phrase.size() >= 2) {
                TItem item{phrase.constData(), 0, quint16(phrase.size()), quint8(i)};
                if (phrase.size() >= 4)
                    std::memcpy(&item.head, phrase.constData(), sizeof item.head);
                items_[next[Hash(phrase.at(0), phrase.at(1))]++] = item;
            }
        }
    }

    // Scan of two indexes over one text in the one walk: `a` and `b` are set as a.Scan and
    // b.Scan would give them.
    static void ScanBoth(QStringView text, const TPhraseIndex &a, TPresence &presentA, const TPhraseIndex &b,
                         TPresence &presentB)
    {
        presentA = TPresence();
        presentB = TPresence();
        for (const quint8 i : a.singles_)
            if (text.contains(a.phrases_.at(i).front()))
                presentA.set(i);
        for (const quint8 i : b.singles_)
            if (text.contains(b.phrases_.at(i).front()))
                presentB.set(i);
        const QChar *v = text.data();
        const qsizetype n = text.size();
        for (qsizetype at = 0; at + 1 < n; ++at) {
            const quint32 h = Hash(v[at], v[at + 1]);
            if (a.MayBeginAt(v, n, at, h))
                a.MatchAt(v, n, at, h, presentA);
            if (b.MayBeginAt(v, n, at, h))
                b.MatchAt(v, n, at, h, presentB);
        }
    }

    // Bit i is set when phrase i occurs in `text` (an exact match).
    TPresence Scan(QStringView text) const
    {
        TPresence present;
        for (const quint8 i : singles_)
            if (text.contains(phrases_.at(i).front()))
                present.set(i);
        ScanStarts(text, 0, text.size(), present);
        return present;
    }

    // After a change to a text whose phrases were `present`: a phrase that occurs now and did
    // not before covers a character at [first, last) (the characters put in, or the first of
    // two that a cut brought together), so only the places within reach before them are
    // walked. Phrases that the change took away may stay in `present`: it tells what the text
    // may hold, and a removal seeks the phrase itself.
    void ScanChanged(QStringView text, qsizetype first, qsizetype last, TPresence &present) const
    {
        const QStringView changed = text.mid(first, last - first);
        for (const quint8 i : singles_)
            if (changed.contains(phrases_.at(i).front()))
                present.set(i);
        // A phrase of two or more characters that covers the character at p holds the pair
        // at p - 1 or the one at p: when no phrase holds any of these pairs, none is new.
        const QChar *v = text.data();
        bool inner = false;
        for (qsizetype i = std::max<qsizetype>(first - 1, 0); !inner && i < std::min(last, text.size() - 1); ++i)
            inner = inner_.test(InnerPair(v[i], v[i + 1]));
        if (inner)
            ScanStarts(text, first - longest_ + 1, last, present);
    }

    // ScanChanged after a cut that brought the character at `joined` next to the one before
    // it: a phrase that occurs now and did not before holds these two as a pair.
    void ScanJoined(QStringView text, qsizetype joined, TPresence &present) const
    {
        if (inner_.test(InnerPair(text.at(joined - 1), text.at(joined))))
            ScanChanged(text, joined - 1, joined, present);
    }

private:
    // Sets the bits of the phrases of two or more characters that begin in `text` at a place
    // in [from, to).
    void ScanStarts(QStringView text, qsizetype from, qsizetype to, TPresence &present) const
    {
        const QChar *v = text.data();
        const qsizetype n = text.size();
        // No phrase begins where fewer characters are left than the shortest has.
        to = std::min(to, n - shortest_ + 1);
        for (qsizetype at = std::max<qsizetype>(from, 0); at < to; ++at) {
            const quint32 h = Hash(v[at], v[at + 1]);
            if (MayBeginAt(v, n, at, h))
                MatchAt(v, n, at, h, present);
        }
    }

    // False when no phrase begins at `at` in the n characters v, whose first two have the
    // pair hash h: none begins with a pair of that hash and the third character there.
    bool MayBeginAt(const QChar *v, qsizetype n, qsizetype at, quint32 h) const
    {
        const quint64 thirds = thirds_[h];
        return thirds && (at + 2 >= n || (thirds & ThirdBit(v[at + 2])));
    }

    // Sets the bits of the phrases of pair hash h that begin at `at` in the n characters v.
    void MatchAt(const QChar *v, qsizetype n, qsizetype at, quint32 h, TPresence &present) const
    {
        for (quint32 k = start_[h]; k < start_[h + 1]; ++k) {
            const TItem &item = items_[k];
            if (item.size > n - at || present.test(item.index))
                continue;
            // A phrase of four or more characters is first held against the four at `at` in
            // one comparison (the text has them: the phrase fits), which turns most away.
            bool same;
            if (item.size >= 4) {
                quint64 head;
                std::memcpy(&head, v + at, sizeof head);
                same = head == item.head && std::equal(item.data + 4, item.data + item.size, v + at + 4);
            } else {
                same = std::equal(item.data, item.data + item.size, v + at);
            }
            if (same)
                present.set(item.index);
        }
    }

    // The pairs of characters next to each other in some phrase, by their low seven bits
    // each (characters beyond ASCII share places: the set may say yes wrongly, never no).
    static size_t InnerPair(QChar a, QChar b) { return (size_t(a.unicode() & 0x7F) << 7) | (b.unicode() & 0x7F); }
    std::bitset<size_t(1) << 14> inner_;

    static constexpr quint32 kBits = 10;
    static quint32 Hash(QChar a, QChar b) { return (quint32(a.unicode()) * 31u + quint32(b.unicode())) & ((1u << kBits) - 1); }

    struct TItem {
        const QChar *data;  // of a phrase held by phrases_
        quint64 head;       // its first four characters, when it has four or more
        quint16 size;
        quint8 index;
    };
    QStringList phrases_;
    std::vector<quint8> singles_;
    qsizetype longest_ = 0;  // the length of the longest phrase
    // The length of the shortest phrase of two or more characters (none: beyond any text).
    qsizetype shortest_ = std::numeric_limits<int>::max();
    // By the pair hash of the phrases of two or more characters: the third characters of
    // those phrases, by their low six bits (all for a phrase of two characters); none for a
    // hash that no phrase has.
    static quint64 ThirdBit(QChar c) { return quint64(1) << (c.unicode() & 63); }
    quint64 thirds_[1u << kBits] = {};
    // The phrases of hash h are items_[k] for k in [start_[h], start_[h + 1]).
    std::vector<quint16> start_;
    std::vector<TItem> items_;
};

// Removes the first occurrence of a noise token as whole words together with the numbers,
// codes and times that follow it (and an "AT " after them). A token followed by nothing that
// qualifies stays. `upper` is the ASCII upper-cased form of `t` (same length, same positions)
// and is changed with it, and so is `key` when given (the case key of `t`). The place of the
// blank that replaces what went, or -1 when `t` was not changed.
qsizetype RemoveNoiseToken(QString &t, QString &upper, QString *key, const QString &token)
{
    const qsizetype found = FindWholeWords(upper, token, 0);
    if (found < 0)
        return -1;
    static const QString kWalked = QStringLiteral(" #,-./:");
    qsizetype j = found + token.size();
    int walked = 0;
    while (j < t.size()) {
        const QChar c = t.at(j);
        const QChar prev = t.at(j - 1);
        const bool hasNext = j + 1 < t.size();
        const QChar next = hasNext ? t.at(j + 1) : QChar();
        bool take = kWalked.contains(c) || rtl::IsDigit(c);
        if (!take && walked > 0) {
            // the A or P of a time such as 10:23A
            if ((c == u'A' || c == u'P' || c == u'a' || c == u'p') && !IsBlank(prev) && hasNext && IsBlank(next))
                take = true;
            // a code such as X1234
            else if (rtl::IsAsciiLetter(c) && IsBlank(prev) && hasNext && rtl::IsDigit(next))
                take = true;
        }
        if (!take)
            break;
        ++j;
        ++walked;
    }
    if (walked == 0)
        return -1;
    if (QStringView(t).mid(j, 3) == QLatin1StringView("AT "))
        j += 3;
    // The blank put in is its own upper-cased form.
    t.replace(found, j - found, u' ');
    upper.replace(found, j - found, u' ');
    if (key)
        key->replace(found, j - found, u' ');
    return found;
}

bool IsAsciiText(QStringView s)
{
    // The characters are ORed together four at a time, with no branch on them; ASCII leaves
    // the top nine bits of each clear.
    const char16_t *text = s.utf16();
    const qsizetype n = s.size();
    quint64 all = 0;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 group;
        std::memcpy(&group, text + i, sizeof group);
        all |= group;
    }
    for (; i < n; ++i)
        all |= text[i];
    return (all & 0xFF80FF80FF80FF80ull) == 0;
}

QStringList UpperCasedAscii(const QStringList &phrases)
{
    QStringList upper;
    for (const QString &phrase : phrases)
        upper.append(IsAsciiText(phrase) ? rtl::UpperCaseAscii(phrase) : QString());
    return upper;
}

// Phrases removed case-insensitively, with their ASCII upper-cased forms and their index
// built once. A phrase that is not ASCII has no upper-cased form here and is not indexed: it
// is sought on its own.
struct TPhraseList {
    QStringList text;
    QStringList upper;  // empty for a phrase that is not ASCII
    TPhraseIndex index;
    TPresence unindexed;  // the phrases that are not ASCII

    TPhraseList(const QStringList &phrases) : text(phrases), upper(UpperCasedAscii(phrases)), index(upper)
    {
        for (qsizetype i = 0; i < upper.size(); ++i)
            if (upper.at(i).isEmpty())
                unindexed.set(i);
    }
};

// dst := src in dst's own buffer, which is reused when it has room (dst is never shared).
void Assign(QString &dst, QStringView src)
{
    dst.resize(src.size());
    std::copy(src.begin(), src.end(), dst.data());
}

// upper := the ASCII upper-cased form of t, in upper's own buffer.
void SetUpperCased(QString &upper, const QString &t)
{
    Assign(upper, t);
    rtl::UpperCaseAsciiInPlace(upper);
}

// key := the case key of t, in key's own buffer: each character whose case-folded form is
// ASCII becomes that form upper-cased, any other stays. A case-insensitive search of an ASCII
// phrase compares case-folded characters, so it finds the phrase exactly where the phrase
// upper-cased stands in the key (same length, same positions); a character that folds outside
// ASCII is left as it is and matches no ASCII phrase. For an ASCII text the key is the ASCII
// upper-cased form.
QChar CaseKeyOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return rtl::UpperCaseAscii(c);
    const char16_t folded = QChar::toCaseFolded(u);
    return folded < 0x80 ? rtl::UpperCaseAscii(QChar(folded)) : c;
}

void SetCaseKey(QString &key, const QString &t)
{
    Assign(key, t);
    for (QChar &c : key)
        c = CaseKeyOf(c);
}

// Case-insensitive removal of phrases from a text, in the order they are asked for. An ASCII
// phrase is sought in the case key of the text (see SetCaseKey) and cut at the same places
// from both; the phrases the key holds at all are learnt in one walk over it (TPhraseIndex),
// walked again after each change, and the others are passed over. In the plain form every
// phrase is sought on its own, case-insensitively, in the text itself: what the key and the
// index give, phrase for phrase.
class TPhraseRemover {
public:
    // `key` holds the case key of t (made here unless `keyReady`).
    TPhraseRemover(QString &t, QString &key, bool keyReady, bool plain, const TPhraseList &list)
        : t_(t), key_(key), plain_(plain), list_(list)
    {
        if (!keyReady)
            SetCaseKey(key_, t_);
        present_ = Scan();
    }

    // The same with the key ready and the phrases it may hold learnt already by the caller
    // (from list.index, never in the plain form).
    TPhraseRemover(QString &t, QString &key, const TPhraseList &list, const TPresence &known)
        : t_(t), key_(key), plain_(false), list_(list), present_(known)
    {
        present_.words[0] |= list_.unindexed.words[0];
        present_.words[1] |= list_.unindexed.words[1];
    }

    // False when phrase i cannot occur in the text.
    bool MayContain(qsizetype i) const { return present_.test(i); }

    // Removes the phrases [first, last) of the list, in this order.
    void Remove(qsizetype first, qsizetype last)
    {
        // The phrases the text may hold, in order; a rescan after a change may add some.
        for (qsizetype i = present_.next(first); i < last; i = present_.next(i + 1)) {
            const QString &upperPhrase = list_.upper.at(i);
            if (plain_ || upperPhrase.isEmpty()) {
                if (RemoveWholeWordsIgnoringCase(t_, list_.text.at(i)) && !plain_) {
                    SetCaseKey(key_, t_);
                    Rescan(i);
                }
                continue;
            }
            RemoveInBoth(upperPhrase);
        }
    }

    void RemoveAll() { Remove(0, list_.text.size()); }

private:
    // Removes every occurrence of the phrase as whole words, in any letter case, left to right
    // and without overlap. True when the text changed.
    static bool RemoveWholeWordsIgnoringCase(QString &t, const QString &phrase)
    {
        qsizetype found = FindWholeWords(t, phrase, 0, Qt::CaseInsensitive);
        if (found < 0)
            return false;
        QString result;
        result.reserve(t.size());
        qsizetype start = 0;
        for (; found >= 0; found = FindWholeWords(t, phrase, found + phrase.size(), Qt::CaseInsensitive)) {
            result += QStringView(t).mid(start, found - start);
            start = found + phrase.size();
        }
        result += QStringView(t).mid(start);
        Assign(t, result);
        return true;
    }

    // Cuts every occurrence as whole words of the upper-cased phrase, left to right and
    // without overlap, from the key and at the same places from the text, and notes the
    // phrases that the cuts may have joined.
    void RemoveInBoth(const QString &upperPhrase)
    {
        qsizetype found = FindWholeWordsByKey(key_, t_, upperPhrase, 0);
        if (found < 0)
            return;
        QVarLengthArray<qsizetype, 8> starts;
        for (; found >= 0; found = FindWholeWordsByKey(key_, t_, upperPhrase, found + upperPhrase.size()))
            starts.append(found);
        CutRuns(t_, starts, upperPhrase.size());
        CutRuns(key_, starts, upperPhrase.size());
        // The k-th cut brings the character before it next to the one now at `joined`.
        for (qsizetype k = 0; k < starts.size(); ++k) {
            const qsizetype joined = starts[k] - k * upperPhrase.size();
            if (joined > 0 && joined < key_.size())
                list_.index.ScanJoined(key_, joined, present_);
        }
    }

    // Removes `length` characters at each of the ascending, non-overlapping `starts`.
    static void CutRuns(QString &s, const QVarLengthArray<qsizetype, 8> &starts, qsizetype length)
    {
        QChar *data = s.data();
        qsizetype write = starts.front();
        for (qsizetype k = 0; k < starts.size(); ++k) {
            const qsizetype from = starts[k] + length;
            const qsizetype to = k + 1 < starts.size() ? starts[k + 1] : s.size();
            std::copy(data + from, data + to, data + write);
            write += to - from;
        }
        s.truncate(write);
    }

    // After a change: the phrases after phrase i that the text now holds.
    void Rescan(qsizetype i)
    {
        if (i + 1 < list_.text.size())
            present_ = Scan();
    }

    // The phrases the text may hold: all of them in the plain form, and those not indexed.
    TPresence Scan() const
    {
        TPresence present;
        if (plain_)
            present.setAll();
        else
            present = list_.index.Scan(key_);
        present.words[0] |= list_.unindexed.words[0];
        present.words[1] |= list_.unindexed.words[1];
        return present;
    }

    QString &t_;
    QString &key_;
    bool plain_;
    const TPhraseList &list_;
    TPresence present_;
};

// Working texts of the payee clean-up, kept from call to call so that their buffers are
// reused. Never handed out: what is returned is copied from them.
struct TPayeeScratch {
    QString text;
    QString upper;
    QString key;
    QString saved;
};

TPayeeScratch &PayeeScratch()
{
    thread_local TPayeeScratch scratch;
    return scratch;
}

// Every run of two or more blanks (U+0020) becomes one blank: what replacing "  " by " "
// until none is left gives.
void CollapseBlankRuns(QString &t)
{
    const qsizetype first = rtl::IndexOf(t, u"  ");
    if (first < 0)
        return;
    QChar *data = t.data();
    qsizetype write = first + 1;
    for (qsizetype read = first + 1; read < t.size(); ++read)
        if (data[read] != u' ' || data[write - 1] != u' ')
            data[write++] = data[read];
    t.truncate(write);
}

// The text holds CHE, CHQ or CHK with its letters a to z upper-cased.
bool HoldsCheckKeywordStart(const QString &s)
{
    using rtl::UpperCaseAscii;
    for (qsizetype i = 0; i + 2 < s.size(); ++i) {
        if (UpperCaseAscii(s.at(i)) != u'C' || UpperCaseAscii(s.at(i + 1)) != u'H')
            continue;
        const QChar c = UpperCaseAscii(s.at(i + 2));
        if (c == u'E' || c == u'Q' || c == u'K')
            return true;
    }
    return false;
}

bool IsNumberRunChar(QChar c)
{
    return c == u'-' || c == u'/' || rtl::IsDigit(c);
}

// Removes runs of digits, "-" and "/" of three or more characters after the first word.
void RemoveNumberRuns(QString &t)
{
    qsizetype anchor = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) == u' ' || t.at(i) == u',') {
            anchor = i;
            break;
        }
    }
    if (anchor < 0)
        return;  // a single word keeps all its digits

    qsizetype runStart = -1;
    qsizetype runEnd = -1;
    qsizetype i = anchor + 1;
    while (i < t.size()) {
        const QChar c = t.at(i);
        if (c == u' ' || c == u',') {
            if (runStart >= 0) {
                const qsizetype start = runStart;
                const qsizetype end = runEnd;
                runStart = -1;
                if (end - start >= 2) {
                    t.remove(start, end - start + 1);
                    i = start;  // go on from the place of the deletion (the separator)
                }
            }
            ++i;
            continue;
        }
        if (IsNumberRunChar(c)) {
            if (runStart < 0)
                runStart = i;
            runEnd = i;
        }
        ++i;
    }
    // A run that reaches the end goes, whatever its length.
    if (runStart >= 0 && !t.isEmpty() && t.size() - 1 > anchor && IsNumberRunChar(t.at(t.size() - 1)))
        t.truncate(runStart);
}

} // namespace

QString CleanupText(const QString &s)
{
    // All three characters lie above U+007F: the text is read four characters at a time, and
    // only a group that holds a character beyond ASCII is looked at closely.
    const auto fixed = [](char16_t u) { return u > 0x00B6 && (u == 0x00B7 || u == 0x2022 || u == 0x2018); };
    const char16_t *text = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool any = false;
    for (; !any && i + 4 <= n; i += 4) {
        quint64 group;
        std::memcpy(&group, text + i, sizeof group);
        if (group & 0xFF80FF80FF80FF80ull)
            any = fixed(text[i]) || fixed(text[i + 1]) || fixed(text[i + 2]) || fixed(text[i + 3]);
    }
    for (; !any && i < n; ++i)
        any = fixed(text[i]);
    if (!any)
        return s;
    QString result = s;
    result.replace(QChar(0x00B7), u'-');
    result.replace(QChar(0x2022), u'-');
    result.replace(QChar(0x2018), u'\'');
    return result;
}

namespace {

// t := CleanupText(raw) and key := its case key (see SetCaseKey), made in their own buffers
// in the one pass. True when the key is also the ASCII upper-cased form of t: no character
// beyond ASCII folds into ASCII (as KELVIN SIGN and LONG S do).
bool AssignCleanedTextAndKey(QString &t, QString &key, const QString &raw)
{
    t.resize(raw.size());
    key.resize(raw.size());
    QChar *out = t.data();
    QChar *keyOut = key.data();
    if (IsAsciiText(raw)) {
        // Nothing to fix, and the key is the ASCII upper-cased text: loops without branches.
        const char16_t *in = reinterpret_cast<const char16_t *>(raw.constData());
        char16_t *keyText = reinterpret_cast<char16_t *>(keyOut);
        std::memcpy(reinterpret_cast<char16_t *>(out), in, raw.size() * sizeof(char16_t));
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const char16_t u = in[i];
            keyText[i] = u - ((u >= u'a' && u <= u'z') ? 0x20 : 0);
        }
        return true;
    }
    bool upperCased = true;
    for (const QChar c : raw) {
        char16_t u = c.unicode();
        if (u > 0x00B6) {
            if (u == 0x00B7 || u == 0x2022)
                u = u'-';
            else if (u == 0x2018)
                u = u'\'';
        }
        *out++ = QChar(u);
        const QChar k = CaseKeyOf(QChar(u));
        // A character beyond ASCII is its own ASCII upper-cased form.
        upperCased = upperCased && (u < 0x80 || k.unicode() == u);
        *keyOut++ = k;
    }
    return upperCased;
}

// The date tests of one memo's clean-up on words that may be dates: at most two (a leading
// and a trailing word), the second asked only after the first was answered. Only words with
// a digit 1 to 9 are kept here: without one a word is never a date, whatever the date
// settings, and asking about it changes nothing.
struct TDateLog {
    quint8 count = 0;   // the tests made so far
    quint8 served = 0;  // the first `served` answers are given in advance, not asked
    bool answers[2] = {false, false};

    // The words tested, kept one after the other in the log itself while they fit (a date is
    // ten characters or so): a memo cleaned allocates nothing for them. The log takes no
    // more room than two texts would.
    void Keep(quint8 k, QStringView word)
    {
        const qsizetype from = k == 0 ? 0 : lengths_[0];
        lengths_[k] = quint32(word.size());
        if (spilled_.isEmpty() && from + word.size() <= kInline) {
            std::copy(word.utf16(), word.utf16() + word.size(), inline_ + from);
            return;
        }
        // A kept word is never empty (it holds a digit): an empty spill holds none yet.
        if (spilled_.isEmpty())
            spilled_ = QStringView(inline_, from).toString();
        spilled_.append(word);
    }
    QStringView Word(quint8 k) const
    {
        const char16_t *words = spilled_.isEmpty() ? inline_ : reinterpret_cast<const char16_t *>(spilled_.constData());
        return QStringView(words + (k == 0 ? 0 : lengths_[0]), lengths_[k]);
    }

private:
    static constexpr qsizetype kInline = 10;
    quint32 lengths_[2] = {0, 0};
    char16_t inline_[kInline];
    QString spilled_;  // the words, once they do not fit in inline_
};

bool HoldsDigitOneToNine(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
}

// Whether the word is a date. With a log, the test is recorded there and an answer given in
// advance is served instead of asking.
bool IsDateWord(QStringView word, TDateLog *log)
{
    if (!HoldsDigitOneToNine(word)) {
        // The date helper answers no to such a word without reading its settings; all that
        // asking it does is to make it ready, which this does too.
        TDateHelper::IsDotConsideredAsSeparator();
        return false;
    }
    if (!log || log->count >= 2)
        return TDateHelper::IsDate(rtl::RawText(word), false);
    const quint8 k = log->count++;
    if (k >= log->served)
        log->answers[k] = TDateHelper::IsDate(rtl::RawText(word), false);
    log->Keep(k, word);
    return log->answers[k];
}

// CleanupMemoForPayee on t itself; `key` is a working text for the phrase removal, holding
// the case key of t already when `keyReady`. Unless `plain`, key is left holding the case key
// of the t returned (see SetCaseKey): the steps after the phrase removal take out and put in
// only characters that are their own key.
void CleanupMemoInPlace(QString &t, QString &key, bool keyReady, bool plain, TDateLog *log)
{
    static const TPhraseList kPhrases = QStringList{
        QStringLiteral("On-line Banking bill payment to"), QStringLiteral("DIRECT DEBIT PAYMENT TO"),
        QStringLiteral("BILL PAYMENT TO"), QStringLiteral("TRANSFER REFERENCE"), QStringLiteral("CARD PAYMENT TO"),
        QStringLiteral("BILL PAYMENT VIA FASTER PAYMENT TO"), QStringLiteral("Direct Debit to"),
        QStringLiteral("Credit Payment to"), QStringLiteral("Debit Card Purchase at"),
        QStringLiteral("Debit Card Purchase,"), QStringLiteral("Online Bill Payment,"),
    };
    TPhraseRemover(t, key, keyReady, plain, kPhrases).RemoveAll();
    const bool keyed = !plain;  // key follows t
    // "^" goes and "#" becomes a blank, in one pass over the text.
    // Whether the text holds either is learnt first (the searches of a character are quick).
    const bool caret = QStringView(t).contains(u'^');
    if (const qsizetype hash = QStringView(t).indexOf(u'#'); hash >= 0) {
        QChar *text = t.data();
        QChar *keyText = keyed ? key.data() : nullptr;
        for (qsizetype i = hash; i < t.size(); ++i) {
            if (text[i] == u'#') {
                text[i] = u' ';
                if (keyed)
                    keyText[i] = u' ';
            }
        }
    }
    if (caret) {
        t.remove(u'^');
        if (keyed)
            key.remove(u'^');
    }
    rtl::TrimInPlace(t);
    if (keyed)
        rtl::TrimInPlace(key);

    // A leading date (a first word of 8 or more characters). The words are read in place.
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 8 && IsDateWord(QStringView(t).left(blank), log)) {
        t.remove(0, blank + 1);
        if (keyed)
            key.remove(0, blank + 1);
    }

    // A trailing date of 10 characters after a blank.
    if (t.size() > 11 && t.at(t.size() - 11) == u' ' && IsDateWord(QStringView(t).right(10), log)) {
        t.truncate(t.size() - 11);
        if (keyed)
            key.truncate(key.size() - 11);
    }

    rtl::TrimInPlace(t);
    if (keyed)
        rtl::TrimInPlace(key);
}

// Whether the letters and digits of the ASCII text `t`, read as one run without the other
// characters and with a to z upper-cased, hold `word` (upper-case letters and digits). The
// word search of the match helper drops blanks and some marks and keeps every letter and
// digit, so in an ASCII text it finds no word that this run lacks: false here spares it.
bool LettersAndDigitsHold(const QString &t, const QString &word)
{
    // The run holds each character of the word at most as often as the text holds it (in
    // either case): too few of the word's last character and the run cannot hold the word.
    // That test alone turns most texts away, without making the run.
    const char16_t last = word.back().unicode();
    const bool letter = last >= u'A' && last <= u'Z';
    const qsizetype needed = std::count(word.cbegin(), word.cend(), word.back());
    qsizetype held = 0;
    for (const QChar c : t)
        held += (letter ? char16_t(c.unicode() & ~char16_t(0x20)) : c.unicode()) == last;
    if (held < needed)
        return false;
    QVarLengthArray<QChar, 256> run;
    for (const QChar c : t) {
        const char16_t upperCased = c.unicode() & ~char16_t(0x20);  // a to z made A to Z
        if (rtl::IsDigit(c))
            run.append(c);
        else if (upperCased >= u'A' && upperCased <= u'Z')
            run.append(QChar(upperCased));
    }
    return rtl::Contains(QStringView(run.constData(), run.size()), word);
}

// The payee clean-up. In the plain form every phrase and token is sought on its own (see
// TPhraseRemover), the character fix is made apart from the copy, and the word test of the
// match helper is always asked. A log records the date tests (see TDateLog).
QString CleanupPayeeWith(const QString &raw, bool plain, TDateLog *log)
{
    // Every step works on the scratch text in place; the payee as it stood after a step is
    // kept in `saved` (or is `raw` itself) for a later step that leaves nothing.
    TPayeeScratch &scratch = PayeeScratch();
    QString &t = scratch.text;
    QString &upper = scratch.upper;
    QString &key = scratch.key;
    // Whether the case key, while it follows the text, is its ASCII upper-cased form too.
    bool keyIsUpper = false;
    if (plain)
        Assign(t, CleanupText(raw));
    else
        keyIsUpper = AssignCleanedTextAndKey(t, key, raw);

    // 1.-2. Bank phrases and dates; the fallback is the last non-empty stage.
    CleanupMemoInPlace(t, key, !plain, plain, log);
    if (t.isEmpty())
        return raw;
    static const QString kLoanPayment = QStringLiteral("LOAN PAYMENT NO");
    bool fallbackIsRaw =
        raw.size() >= kLoanPayment.size() && rtl::SameTextAscii(QStringView(raw).left(kLoanPayment.size()), kLoanPayment);
    Assign(scratch.saved, t);
    // The steps between two calls make the text shorter wherever they change it (a token and
    // what follows it become one blank, phrases and blanks at the ends go), and a fallback
    // puts back the text kept unless it is raw: a text of the size kept is the text kept.
    const auto keepFallback = [&] {
        if (fallbackIsRaw || t.size() != scratch.saved.size())
            Assign(scratch.saved, t);
        fallbackIsRaw = false;
    };
    const auto useFallback = [&] {
        if (fallbackIsRaw)
            Assign(t, raw);
        else
            Assign(t, scratch.saved);
    };

    // The transaction-type phrases of steps 5 and 6.
    static const QStringList kPhrasesBefore = {
        QStringLiteral("*"), QStringLiteral("VISA DDA REF AUT"), QStringLiteral("VISA DDA PUR AUT"),
        QStringLiteral("VISA DDA PUR"), QStringLiteral("DDA PURCHASE AUT"), QStringLiteral("DDA WITHDRAW AUT"),
        QStringLiteral("DDA WITHDRAW"), QStringLiteral("DDA PURCHASE"), QStringLiteral("CCD DEBIT"),
        QStringLiteral("WITHDRAWAL DEBIT CARD VISA CHECK"), QStringLiteral("RECURRING WITHDRAWAL"),
        QStringLiteral("CCD DEPOSIT"), QStringLiteral("CCD DEBIT"), QStringLiteral("ACH DEBIT"),
        QStringLiteral("ACH CREDIT"), QStringLiteral("POS DEBIT"), QStringLiteral("ACH ELECTRONIC DEBIT"),
        QStringLiteral("ACH ELECTRONIC CREDIT"), QStringLiteral("Bill Payment"), QStringLiteral("Incoming wire Transfer"),
        QStringLiteral("Incoming Wire Transactions"), QStringLiteral("Wire From"), QStringLiteral("ELECTRONIC PMT-WEB"),
        QStringLiteral("eTransfer Debit"), QStringLiteral("Store Purchase"), QStringLiteral("DEBIT CARD PURCHASE"),
        QStringLiteral("CARD PURCHASE RETURN"), QStringLiteral("CARD PURCHASE"), QStringLiteral("DEBIT PIN PURCHASE"),
        QStringLiteral("ACH PMT"), QStringLiteral("Pending DEBIT PURCHASE"), QStringLiteral("DIRECT DEBIT"),
        QStringLiteral("PENDING AUTHORIZATION"), QStringLiteral("PENDING DEBIT PIN PURCHASE"),
        QStringLiteral("PENDING PIN PURCHASE"), QStringLiteral("PENDING MOBILE WALLET AUTHORIZATION"),
        QStringLiteral("ACB CREDIT"), QStringLiteral("IBANK PAYMENT TO ABSA BANK"), QStringLiteral("LOAN PAYMENT"),
        QStringLiteral("CREDIT TRANSFER"), QStringLiteral("PAYMENT RECEIVED"), QStringLiteral("PAYMENT FROM"),
        QStringLiteral("PAYMENT TO"), QStringLiteral("CHECKCARD"), QStringLiteral("CKCD"), QStringLiteral("XXXX"),
        QStringLiteral("DEBIT"), QStringLiteral("CARD"),
    };
    static const QStringList kPhrasesAfter = {
        QStringLiteral("OUTWARD"), QStringLiteral("INWARD"), QStringLiteral("RECEIVED"), QStringLiteral(")))"),
    };
    // The three groups in one list, so that one walk over the text serves them all.
    static const TPhraseList kTypePhrases = kPhrasesBefore + QStringList{QStringLiteral("PURCHASE")} + kPhrasesAfter;
    const qsizetype purchase = kPhrasesBefore.size();

    // 3.-4. Noise tokens with the numbers that follow them, sought in the ASCII upper-cased
    // copy, which follows each removal at the same place. The tokens the copy holds at all
    // are learnt in one walk over it; after each removal only the stretch around the blank
    // put in is walked again.
    // The case key that the memo step left is the upper-cased form of an ASCII text, and of
    // any text none of whose characters beyond ASCII folds into ASCII (the memo step only
    // takes characters out and puts in blanks, so what held of the memo holds of t); for any
    // other text it is kept following the text for the type phrases below.
    static const TPhraseIndex kTokenIndex(PayeeNoiseTokens());
    bool keyFollows = !plain && !keyIsUpper && !IsAsciiText(t);
    if (plain || keyFollows)
        SetUpperCased(upper, t);
    else
        upper.swap(key);
    // For a text whose key is the upper-cased copy the one walk also learns the type phrases
    // that the text may hold, followed through the removals below.
    TPresence present;
    TPresence typePresent;
    bool typeKnown = !plain && !keyFollows;
    if (plain)
        present.setAll();
    else if (typeKnown)
        TPhraseIndex::ScanBoth(upper, kTokenIndex, present, kTypePhrases.index, typePresent);
    else
        present = kTokenIndex.Scan(upper);
    const QStringList &tokens = PayeeNoiseTokens();
    for (qsizetype i = present.next(0); i < tokens.size(); i = present.next(i + 1)) {
        const qsizetype blank = RemoveNoiseToken(t, upper, keyFollows ? &key : nullptr, tokens.at(i));
        if (blank >= 0 && !plain)
            kTokenIndex.ScanChanged(upper, blank, blank + 1, present);
        if (blank >= 0 && typeKnown)
            kTypePhrases.index.ScanChanged(upper, blank, blank + 1, typePresent);
    }
    // The characters trimmed are their own upper-cased forms and their own case keys.
    rtl::TrimInPlace(t);
    rtl::TrimInPlace(upper);
    if (keyFollows)
        rtl::TrimInPlace(key);
    if (t.isEmpty()) {
        useFallback();
        SetUpperCased(upper, t);
        keyFollows = false;
        typeKnown = false;
    }
    keepFallback();

    // 5.-6. Transaction-type phrases.
    {
        // For an ASCII text the upper-cased copy is its case key.
        const bool ascii = IsAsciiText(t);
        TPhraseRemover remover = typeKnown ? TPhraseRemover(t, upper, kTypePhrases, typePresent)
                                           : TPhraseRemover(t, keyFollows ? key : upper, ascii || keyFollows, plain,
                                                            kTypePhrases);
        remover.Remove(0, purchase);
        // The test only decides whether "PURCHASE" goes: not needed when it cannot occur.
        static const QString kPurchases = QStringLiteral("PURCHASES");
        if (remover.MayContain(purchase)
            && ((!plain && ascii && !LettersAndDigitsHold(t, kPurchases))
                || !TMatchHelper::ContainsWord(t, kPurchases)))
            remover.Remove(purchase, purchase + 1);
        remover.Remove(purchase + 1, kTypePhrases.text.size());
    }
    rtl::TrimInPlace(t);
    if (t.isEmpty())
        useFallback();
    keepFallback();

    // 7.-8. A leading "AT " and a leading comma go.
    if (QStringView(t).startsWith(u"AT "))
        t.remove(0, 3);
    if (t.startsWith(u','))
        t.remove(0, 1);

    // 9. Card, reference and other numbers after the first word.
    RemoveNumberRuns(t);

    // 10.-13. Commas, leading dashes, double blanks and a trailing dash.
    if (QStringView(t).contains(u','))
        t.replace(u',', u' ');
    rtl::TrimInPlace(t);
    while (t.startsWith(u'-'))
        t.remove(0, 1);
    CollapseBlankRuns(t);
    rtl::TrimInPlace(t);
    if (t.endsWith(u'-')) {
        t.chop(1);
        rtl::TrimInPlace(t);
    }

    // 14. When nothing is left, the payee as it stood before step 7.
    const QString &result = t.isEmpty() ? scratch.saved : t;
    // A memo that is its own payee (a merchant's name alone) shares its text with it.
    if (result == raw)
        return raw;
    return QString(result.constData(), result.size());
}

} // namespace

QString CleanupMemoForPayee(const QString &memo)
{
    QString t = memo;
    QString key;
    CleanupMemoInPlace(t, key, false, false, nullptr);
    return t;
}

QString CleanupPayee(const QString &raw)
{
    return CleanupPayeeWith(raw, false, nullptr);
}

QString CleanupPayeeByThePlainRule(const QString &raw)
{
    return CleanupPayeeWith(raw, true, nullptr);
}

struct TPayeeCleaner::TEntry {
    QString payee;
    TDateLog dates;
};

TPayeeCleaner::TPayeeCleaner() = default;
TPayeeCleaner::~TPayeeCleaner() = default;

QString TPayeeCleaner::Cleanup(const QString &raw)
{
    // A statement of all-different memos must not grow the cache without bound. One that
    // filled it is likely to fill it again: the room is taken at once, not grown step by step.
    if (cache_.size() >= kMaxEntries && !cache_.contains(raw)) {
        cache_.clear();
        cache_.reserve(kMaxEntries);
    }
    // A statement whose memos reach this many is likely to reach many more: the room for all
    // of them is taken at once rather than the table moved again and again as it grows.
    if (cache_.size() == kReserveAt)
        cache_.reserve(kMaxEntries);
    // The memo is sought once: its entry, found or made empty (the cache grows), is filled in
    // below.
    const qsizetype before = cache_.size();
    TEntry &entry = cache_[raw];
    TDateLog log;
    if (cache_.size() == before) {
        // The answer depends on the date settings only through the date tests it made: the
        // same tests asked again (so that they act on the date helper as they did) with the
        // same answers give the same payee.
        const TDateLog &dates = entry.dates;
        bool same = true;
        while (same && log.served < dates.count) {
            const quint8 k = log.served++;
            log.answers[k] = TDateHelper::IsDate(rtl::RawText(dates.Word(k)), false);
            same = log.answers[k] == dates.answers[k];
        }
        if (same)
            return entry.payee;
        // Worked out again, the answers just given served rather than asked twice.
    }
    // The clean-up leaves the cache alone, so the entry stays where it is.
    QString payee = CleanupPayeeWith(raw, false, &log);
    entry.payee = payee;
    entry.dates = std::move(log);
    return payee;
}

qsizetype TPayeeCleaner::Size() const
{
    return cache_.size();
}

QString CleanUpCheck(const QString &s)
{
    QString t = rtl::Trim(s);
    t.remove(u'*');
    t = ReplaceAll(t, QStringLiteral(" T"), QString(), true);
    t.remove(u'^');
    t.remove(u'<');
    t.remove(u'>');
    t.remove(u'|');
    t.remove(QChar(0x2022));
    return rtl::Trim(t);
}

QString ExtractCheckFromMemo(const QString &memo)
{
    // Every keyword begins with CHE, CHQ or CHK, and the blanks that replace the number words
    // and marks below never join letters: without one of these the memo holds no keyword.
    if (!HoldsCheckKeywordStart(memo))
        return QString();
    QString result;
    QString m = rtl::UpperCaseAscii(memo);
    if (rtl::Contains(m, u" FOR CHE"))
        return QString();

    // The number words, each over the whole text in this order, then the marks; a blank
    // that replaces one of them never forms a later word or mark, so the marks go in one pass.
    // Every number word begins with N.
    static const QString kNumberWords[] = {
        QStringLiteral("NUMBER"), QStringLiteral("NBR"), QStringLiteral("NUM"), QStringLiteral("NO"),
    };
    if (m.contains(u'N'))
        for (const QString &word : kNumberWords)
            m = ReplaceAll(m, word, QStringLiteral(" "));
    for (QChar &c : m)
        if (c == u'.' || c == u',' || c == u'#' || c == u':' || c == u'-' || c == u'/')
            c = u' ';

    for (const QString &keyword : CheckKeywords()) {
        const int p = rtl::Pos(keyword, m);
        if (p <= 0)
            continue;
        m = rtl::Trim(Copy(m, p + keyword.size(), kMaxLen));
        const int blank = rtl::Pos(QStringLiteral(" "), m);
        const QString candidate = blank > 0 ? Copy(m, 1, blank - 1) : m;
        int value = 0;
        if (rtl::TryStrToInt(candidate, value) && value != 0) {
            result = candidate;
            break;
        }
    }
    return CleanUpCheck(result);
}

void RemapTransaction(TParsedTransaction *T, quint8 payeeSource, quint8 memoSource, quint8 checkNumSource,
                      quint8 categorySource)
{
    if (!T)
        return;
    const QString checkNum = T->CheckNum();
    const QString memo = T->Memo();
    const QString payee = T->Payee();
    const QString rawCategory = T->RawCategory();

    // The value a source code stands for; false for "leave the field as it is".
    const auto source = [&](quint8 code, QString &value) {
        switch (code) {
        case RemapFromCheckNum: value = checkNum; return true;
        case RemapFromMemo: value = memo; return true;
        case RemapFromPayee: value = payee; return true;
        case RemapFromRawCategory: value = rawCategory; return true;
        case RemapToEmpty: value.clear(); return true;
        default: return false;
        }
    };
    QString value;
    if (source(payeeSource, value))
        T->SetPayee(value);
    if (source(memoSource, value))
        T->SetMemo(value);
    if (source(checkNumSource, value))
        T->SetCheckNum(value);
    if (source(categorySource, value))
        T->SetRawCategory(value);
}
