#include "model/ParserCommons.h"

#include "model/DateHelper.h"
#include "model/MatchHelper.h"
#include "model/ParsedTransaction.h"
#include "platform/Numbers.h"
#include "platform/StringList.h"
#include "platform/Text.h"

#include <QVarLengthArray>

#include <algorithm>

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
bool IsWholeWordAt(const QString &text, qsizetype at, const QString &phrase)
{
    const QChar first = phrase.front().toCaseFolded();
    const bool mask = std::all_of(phrase.cbegin(), phrase.cend(), [&](QChar c) { return c.toCaseFolded() == first; });
    const auto glued = [&](qsizetype i, QChar edge) {
        if (i < 0 || i >= text.size() || !edge.isLetter())
            return false;
        const QChar c = text.at(i);
        return c.isLetter() && !(mask && c.toCaseFolded() == first);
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

// Removes the first occurrence of a noise token as whole words together with the numbers,
// codes and times that follow it (and an "AT " after them). A token followed by nothing that
// qualifies stays. `upper` is the ASCII upper-cased form of `t` (same length, same positions)
// and is changed with it. True when `t` was changed.
bool RemoveNoiseToken(QString &t, QString &upper, const QString &token)
{
    const qsizetype found = FindWholeWords(upper, token, 0);
    if (found < 0)
        return false;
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
        return false;
    if (QStringView(t).mid(j, 3) == QLatin1StringView("AT "))
        j += 3;
    // The blank put in is its own upper-cased form.
    t.replace(found, j - found, u' ');
    upper.replace(found, j - found, u' ');
    return true;
}

// The set of ASCII characters of a text. A text can only hold an ASCII needle when it holds
// every character of that needle, so a needle whose set is not covered cannot be found.
struct TCharMask {
    quint64 low = 0;
    quint64 high = 0;

    static TCharMask Of(const QString &s)
    {
        TCharMask m;
        for (QChar c : s) {
            const char16_t u = c.unicode();
            if (u < 64)
                m.low |= quint64(1) << u;
            else if (u < 128)
                m.high |= quint64(1) << (u - 64);
        }
        return m;
    }

    bool Covers(const TCharMask &needle) const
    {
        return (needle.low & ~low) == 0 && (needle.high & ~high) == 0;
    }
};

bool IsAsciiText(const QString &s)
{
    for (QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Phrases removed case-insensitively, with their ASCII upper-cased forms computed once.
struct TPhraseList {
    QStringList text;
    QStringList upper;
    QList<bool> ascii;
    QList<TCharMask> masks;  // of the upper-cased forms

    TPhraseList(std::initializer_list<QString> phrases)
    {
        for (const QString &phrase : phrases) {
            text.append(phrase);
            upper.append(rtl::UpperCaseAscii(phrase));
            ascii.append(IsAsciiText(phrase));
            masks.append(TCharMask::Of(upper.last()));
        }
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

// Case-insensitive removal of phrases from a text, in the order they are asked for. While the
// text holds ASCII characters only, a case-insensitive match of an ASCII phrase is exactly a
// match in the ASCII upper-cased copy (same length, so same positions): the phrase is looked
// for there and cut at the same places from both texts; a phrase absent from that copy cannot
// occur and is skipped. Removing a phrase keeps the text ASCII.
class TPhraseRemover {
public:
    // `upper` holds the upper-cased copy (made here unless `upperReady`).
    TPhraseRemover(QString &t, QString &upper, bool upperReady) : t_(t), upper_(upper), ascii_(IsAsciiText(t))
    {
        if (ascii_) {
            if (!upperReady)
                SetUpperCased(upper_, t_);
            upperMask_ = TCharMask::Of(upper_);
        }
    }

    // False when the ASCII phrase (given upper-cased, with its character set) cannot occur in
    // the text, case-insensitively.
    bool MayContain(const QString &upperPhrase, const TCharMask &mask) const
    {
        return !ascii_ || (upperMask_.Covers(mask) && rtl::Contains(upper_, upperPhrase));
    }

    void RemoveAll(const TPhraseList &list)
    {
        for (qsizetype i = 0; i < list.text.size(); ++i) {
            if (ascii_ && list.ascii.at(i)) {
                if (upperMask_.Covers(list.masks.at(i)))
                    RemoveInBoth(list.upper.at(i));
                continue;
            }
            if (!RemoveWholeWordsIgnoringCase(t_, list.text.at(i)))
                continue;
            if (ascii_) {
                SetUpperCased(upper_, t_);
                upperMask_ = TCharMask::Of(upper_);
            }
        }
    }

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
    // without overlap, from the upper-cased copy and at the same places from the text.
    void RemoveInBoth(const QString &upperPhrase)
    {
        qsizetype found = FindWholeWords(upper_, upperPhrase, 0);
        if (found < 0)
            return;
        QVarLengthArray<qsizetype, 8> starts;
        for (; found >= 0; found = FindWholeWords(upper_, upperPhrase, found + upperPhrase.size()))
            starts.append(found);
        CutRuns(t_, starts, upperPhrase.size());
        CutRuns(upper_, starts, upperPhrase.size());
        upperMask_ = TCharMask::Of(upper_);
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

    QString &t_;
    QString &upper_;
    bool ascii_;
    TCharMask upperMask_;
};

// Working texts of the payee clean-up, kept from call to call so that their buffers are
// reused. Never handed out: what is returned is copied from them.
struct TPayeeScratch {
    QString text;
    QString upper;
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
    // All three characters lie above U+00B6: most texts are passed over by that one test.
    const auto fixed = [](QChar c) {
        const char16_t u = c.unicode();
        return u > 0x00B6 && (u == 0x00B7 || u == 0x2022 || u == 0x2018);
    };
    if (std::none_of(s.cbegin(), s.cend(), fixed))
        return s;
    QString result = s;
    result.replace(QChar(0x00B7), u'-');
    result.replace(QChar(0x2022), u'-');
    result.replace(QChar(0x2018), u'\'');
    return result;
}

namespace {

// CleanupMemoForPayee on t itself; `upper` is a working text for the phrase removal.
void CleanupMemoInPlace(QString &t, QString &upper)
{
    static const TPhraseList kPhrases = {
        QStringLiteral("On-line Banking bill payment to"), QStringLiteral("DIRECT DEBIT PAYMENT TO"),
        QStringLiteral("BILL PAYMENT TO"), QStringLiteral("TRANSFER REFERENCE"), QStringLiteral("CARD PAYMENT TO"),
        QStringLiteral("BILL PAYMENT VIA FASTER PAYMENT TO"), QStringLiteral("Direct Debit to"),
        QStringLiteral("Credit Payment to"), QStringLiteral("Debit Card Purchase at"),
        QStringLiteral("Debit Card Purchase,"), QStringLiteral("Online Bill Payment,"),
    };
    TPhraseRemover(t, upper, false).RemoveAll(kPhrases);
    if (t.contains(u'^'))
        t.remove(u'^');
    if (t.contains(u'#'))
        t.replace(u'#', u' ');
    rtl::TrimInPlace(t);

    // A leading date (a first word of 8 or more characters). The words are read in place.
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 8 && TDateHelper::IsDate(rtl::RawText(QStringView(t).left(blank)), false))
        t.remove(0, blank + 1);

    // A trailing date of 10 characters after a blank.
    if (t.size() > 11 && t.at(t.size() - 11) == u' ' && TDateHelper::IsDate(rtl::RawText(QStringView(t).right(10)), false))
        t.truncate(t.size() - 11);

    rtl::TrimInPlace(t);
}

} // namespace

QString CleanupMemoForPayee(const QString &memo)
{
    QString t = memo;
    QString upper;
    CleanupMemoInPlace(t, upper);
    return t;
}

QString CleanupPayee(const QString &raw)
{
    // Every step works on the scratch text in place; the payee as it stood after a step is
    // kept in `saved` (or is `raw` itself) for a later step that leaves nothing.
    TPayeeScratch &scratch = PayeeScratch();
    QString &t = scratch.text;
    QString &upper = scratch.upper;
    Assign(t, CleanupText(raw));

    // 1.-2. Bank phrases and dates; the fallback is the last non-empty stage.
    CleanupMemoInPlace(t, upper);
    if (t.isEmpty())
        return raw;
    static const QString kLoanPayment = QStringLiteral("LOAN PAYMENT NO");
    bool fallbackIsRaw =
        raw.size() >= kLoanPayment.size() && rtl::SameTextAscii(QStringView(raw).left(kLoanPayment.size()), kLoanPayment);
    Assign(scratch.saved, t);
    const auto keepFallback = [&] {
        Assign(scratch.saved, t);
        fallbackIsRaw = false;
    };
    const auto useFallback = [&] {
        if (fallbackIsRaw)
            Assign(t, raw);
        else
            Assign(t, scratch.saved);
    };

    // 3.-4. Noise tokens with the numbers that follow them.
    static const QList<TCharMask> kTokenMasks = [] {
        QList<TCharMask> masks;
        for (const QString &token : PayeeNoiseTokens())
            masks.append(IsAsciiText(token) ? TCharMask::Of(token) : TCharMask());
        return masks;
    }();
    // The upper-cased copy follows each removal at the same place.
    SetUpperCased(upper, t);
    TCharMask upperMask = TCharMask::Of(upper);
    const QStringList &tokens = PayeeNoiseTokens();
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // A non-ASCII token has an empty set and is always searched.
        if (!upperMask.Covers(kTokenMasks.at(i)))
            continue;
        if (RemoveNoiseToken(t, upper, tokens.at(i)))
            upperMask = TCharMask::Of(upper);
    }
    rtl::TrimInPlace(t);
    rtl::TrimInPlace(upper);  // the characters trimmed are their own upper-cased forms
    if (t.isEmpty()) {
        useFallback();
        SetUpperCased(upper, t);
    }
    keepFallback();

    // 5.-6. Transaction-type phrases.
    static const TPhraseList kPhrasesBefore = {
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
    static const TPhraseList kPhrasesAfter = {
        QStringLiteral("OUTWARD"), QStringLiteral("INWARD"), QStringLiteral("RECEIVED"), QStringLiteral(")))"),
    };
    static const TPhraseList kPurchase = {QStringLiteral("PURCHASE")};
    {
        TPhraseRemover remover(t, upper, true);
        remover.RemoveAll(kPhrasesBefore);
        // The test only decides whether "PURCHASE" goes: not needed when it cannot occur.
        if (remover.MayContain(kPurchase.upper.at(0), kPurchase.masks.at(0))
            && !TMatchHelper::ContainsWord(t, QStringLiteral("PURCHASES")))
            remover.RemoveAll(kPurchase);
        remover.RemoveAll(kPhrasesAfter);
    }
    rtl::TrimInPlace(t);
    if (t.isEmpty())
        useFallback();
    keepFallback();

    // 7.-8. A leading "AT " and a leading comma go.
    if (t.startsWith(QStringLiteral("AT ")))
        t.remove(0, 3);
    if (t.startsWith(u','))
        t.remove(0, 1);

    // 9. Card, reference and other numbers after the first word.
    RemoveNumberRuns(t);

    // 10.-13. Commas, leading dashes, double blanks and a trailing dash.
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
    return QString(result.constData(), result.size());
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
