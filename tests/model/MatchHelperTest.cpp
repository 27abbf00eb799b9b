#include <gtest/gtest.h>

#include <algorithm>

#include "model/MatchHelper.h"
#include "platform/StringList.h"
#include "platform/Text.h"
#include "support/GeneratedText.h"

namespace {

enum Mode { Exact, Contains, StartsWith };

bool M(const QString &value, const QString &keywords, Mode mode, const QString &extra = QString())
{
    return TMatchHelper::Match(value, keywords, mode == Exact, mode == StartsWith, extra);
}

} // namespace

TEST(MatchHelperMatch, ModesAndNormalisation)
{
    struct Case {
        const char *value, *keywords;
        Mode mode;
        bool expected;
    };
    const Case cases[] = {
        // Blanks vanish on both sides; punctuation only from the value.
        {"Opening Balance", "\"OPENING BALANCE\"", Exact, true},
        {"Opening Balance", "\"Opening-Balance\"", Exact, false},
        {"Opening Balance", "\"Opening-Balance\"", Contains, false},
        {"Opening Balance", "\"Opening-Balance\"", StartsWith, false},
        {"Debit/Credit", "\"DEBITCREDIT\"", Exact, true},
        {"Debit/Credit", "\"DEBIT/CREDIT\"", Exact, false},
        {"Debit/Credit", "\"DEBIT/CREDIT\"", Contains, false},
        // "payment s" is protected before the blanks go.
        {"Payment sent", "\"PAYMENTS\"", Contains, false},
        {"Payments", "\"PAYMENTS\"", Exact, true},
        {"PAYMENT SENT", "\"PAYMENT_S\"", StartsWith, true},
        // Contains and starts-with.
        {"Transaction Date", "\"DATE\"", Contains, true},
        {"Transaction Date", "\"DATE\"", StartsWith, false},
        {"Date posted", "\"DATE\"", StartsWith, true},
        {"Transaction Date", "\"DATE\"", Exact, false},
        // Keyword list forms: unquoted items, blanks, full stops, later items.
        {"B", "A, B", Exact, true},
        {"Acct. No.", "\"ACCT. NO.\"", Exact, true},
        {"Amount ($)", "\"X\",\"AMOUNT\"", Exact, true},
        {"Price \u20AC \u00A3 \u00A5 \u2122 \u00AE * & \\ | = # ' `", "\"PRICE\"", Exact, true},
        {"caf\u00E9", "\"CAF\u00C9\"", Exact, true},  // locale-aware upper-casing
        // Empty keywords match an empty value only in exact mode.
        {"", "\"A\",", Exact, true},
        {"", "\"A\",", Contains, false},
        {"X", "\"A\",", Contains, false},
        {"", "", Exact, false},
        {"anything", "", Contains, false},
        {"ACCOUNT #", "\"account #\"", Exact, false},  // '#' stays in the keyword
    };
    for (const Case &c : cases)
        EXPECT_EQ(M(c.value, c.keywords, c.mode), c.expected) << c.value << " / " << c.keywords << " / " << c.mode;
}

TEST(MatchHelperMatch, ExtraValue)
{
    EXPECT_TRUE(M("Saldo", "\"A\"", Exact, "saldo"));
    EXPECT_TRUE(M("Big Saldo", "\"A\"", Contains, "saldo"));
    // Added with its blank, so it is never found in a value whose blanks are gone.
    EXPECT_FALSE(M("Amount EUR", "\"X\"", Exact, "Amount EUR"));
    EXPECT_FALSE(M("Amount EUR", "\"X\"", Contains, "Amount EUR"));
    EXPECT_TRUE(M("Amount", "\"AMOUNT\"", Exact, "amount"));
}

TEST(MatchHelperMatchList, FirstMatchWinsAndIsExcludedAfterwards)
{
    const QStringList candidates = {"Amount", "Amount #2"};
    rtl::TStringList exclude;
    exclude.append("AMOUNT");

    EXPECT_EQ(TMatchHelper::MatchList(candidates, "\"AMOUNT\"", true, false, "", &exclude, "", false, true), 1);
    EXPECT_EQ(exclude, (QStringList{"AMOUNT"}));  // dry: nothing recorded

    EXPECT_EQ(TMatchHelper::MatchList(candidates, "\"AMOUNT\"", true, false, "", &exclude, "", false, false), 1);
    EXPECT_EQ(exclude, (QStringList{"AMOUNT", "AMOUNT #2"}));

    EXPECT_EQ(TMatchHelper::MatchList(candidates, "\"AMOUNT\"", true, false, "", &exclude, "", false, false), -1);
    EXPECT_EQ(exclude.size(), 2);

    // Without an exclusion list the first candidate wins; a walk that starts later finds
    // the next one, and one that starts past the last finds none.
    EXPECT_EQ(TMatchHelper::MatchList(candidates, "\"AMOUNT\"", true, false), 0);
    EXPECT_EQ(TMatchHelper::MatchList(candidates, "\"AMOUNT\"", true, false, "", nullptr, "", false, true, 1), 1);
    EXPECT_EQ(TMatchHelper::MatchList(candidates, "\"AMOUNT\"", true, false, "", nullptr, "", false, true, 2), -1);
}

TEST(MatchHelperMatchList, SuffixesNegativeKeywordsAndEmptyLists)
{
    // Only a whole-integer suffix after '#' is cut.
    // 'CHECK #' is tested whole; the matcher itself drops the '#'.
    EXPECT_EQ(TMatchHelper::MatchList({"CHECK #"}, "\"CHECK\"", true, false), 0);
    EXPECT_EQ(TMatchHelper::MatchList({"ACCOUNT #A1"}, "\"ACCOUNT\"", true, false), -1);
    EXPECT_EQ(TMatchHelper::MatchList({"ACCOUNT #A1", "Account # 12"}, "\"ACCOUNT\"", true, false), 1);

    rtl::TStringList exclude;
    EXPECT_EQ(TMatchHelper::MatchList({"Balance Amount", "Amount"}, "\"AMOUNT\"", false, false, "", &exclude,
                                      "\"BALANCE\"", false, false),
              1);
    EXPECT_EQ(exclude, (QStringList{"AMOUNT"}));
    // As a starts-with test the negative keyword misses 'Amount Balance'.
    EXPECT_EQ(TMatchHelper::MatchList({"Amount Balance"}, "\"AMOUNT\"", false, true, "", nullptr, "\"BALANCE\"", true),
              0);

    rtl::TStringList untouched;
    EXPECT_EQ(TMatchHelper::MatchList({}, "\"AMOUNT\"", true, false, "", &untouched), -1);
    EXPECT_TRUE(untouched.isEmpty());
}

TEST(MatchHelperMatch, NormalisedOnceMatchesAsMatchDoes)
{
    struct Case {
        const char16_t *value;
        const char *normalised;
    } const cases[] = {
        {u"Payment sent (€) #2", "PAYMENT_SENT2"},
        {u"  a.b-c/d:e*f&g\\h|i=j'k`l(m)n$o£p¥q™r®s ", "ABCDEFGHIJKLMNOPQRS"},
        {u"\u00E2x", "\u00C2X"},  // the small a with circumflex is upper-cased after the removal
        {u"", ""},
        // ASCII text and text with other letters, "payment s" in any letter case.
        {u"pAyMeNt Schedule", "PAYMENT_SCHEDULE"},
        {u"PAYMENT S\u00FCd", "PAYMENT_S\u00DCD"},
        {u"payment \u017Fx", "PAYMENT_SX"},  // the long s matches s and upper-cases to S
        {u"straße ma\u00DF", "STRASSEMASS"},     // full upper-casing lengthens the sharp s
        {u"payments", "PAYMENTS"},
        {u"re payment", "REPAYMENT"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMatchHelper::NormalizeValue(QString::fromUtf16(c.value)), QString::fromUtf8(c.normalised));

    // Prepared candidates give the same winners as the plain list.
    const QStringList names = {"Payment Date", "Amount #2", "Balance Amount", "Amount"};
    const TMatchCandidates prepared(names);
    EXPECT_EQ(prepared.Upper(1), QStringLiteral("AMOUNT #2"));
    EXPECT_EQ(prepared.Tested(1), QStringLiteral("AMOUNT"));
    EXPECT_EQ(prepared.Whole(1), QStringLiteral("AMOUNT2"));
    for (const bool exact : {true, false}) {
        rtl::TStringList a, b;
        EXPECT_EQ(TMatchHelper::MatchList(prepared, "\"AMOUNT\"", exact, false, "", &a, "\"BALANCE\"", false),
                  TMatchHelper::MatchList(names, "\"AMOUNT\"", exact, false, "", &b, "\"BALANCE\"", false));
        EXPECT_EQ(QStringList(a), QStringList(b));
    }
    EXPECT_EQ(TMatchHelper::MatchList(prepared, "\"AMOUNT\"", false, true, "", nullptr, "\"AMOUNT2\"", true), 3);
}

// The normalisation of ASCII text, written into one buffer, against its steps one after the
// other; and the word test on that buffer against Match, on texts pieced together from parts
// of "PURCHASES" and "PAYMENT S" in both letter cases, with marks, blanks and other letters.
TEST(MatchHelperMatch, NormalisesAndFindsWordsAsTheStepsDo)
{
    const auto plain = [](const QString &s) {
        QString v = s;
        for (QChar c : QStringLiteral("():/$*&\\|.=-#'`"))
            v.remove(c);
        v = rtl::UpperCaseAscii(v);
        if (v.size() > 5 && v.contains(u'P'))
            v = rtl::ReplaceAll(v, QStringLiteral("PAYMENT S"), QStringLiteral("PAYMENT_S"));
        v.remove(u' ');
        return v;
    };
    const QStringList pieces = {"PUR",     "pur", "CHASE", "cHase", "S",  "s",       " ",  "-", ".", "PAYMENT",
                                "payment", "T",   "#",     "\u20AC", "x",  "\u00E9", "\u017F", "(", "_"};
    const QStringList words = {"PURCHASES", "PAYMENT_S", "TS", "PAYMENTS"};
    TTestRandom random(2024);
    for (int n = 0; n < 6000; ++n) {
        const QString text = JoinedPieces(random, pieces, 7);
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            EXPECT_EQ(TMatchHelper::NormalizeValue(text), plain(text)) << text.toStdString();
        }
        for (const QString &word : words)
            EXPECT_EQ(TMatchHelper::ContainsWord(text, word),
                      TMatchHelper::Match(text, u'"' + word + u'"', false, false))
                << text.toStdString() << " / " << word.toStdString();
    }
}

// The contained form tests all keywords in one walk over the value: it finds what trying each
// keyword on its own finds, at the start, in the middle and at the end of long and short
// values, for keywords of one character, keywords sharing their first two characters, and
// keywords longer than what is left of the value.
TEST(MatchHelperMatch, ContainedFormFindsWhatEachKeywordFindsAlone)
{
    const QString keywords =
        QStringLiteral("\"DATE\",\"DATUM\",\"DA\",\"量\",\"TRANSACTION AMOUNT\",\"PAYMENT_S\",\"X\",\"ZZZZZZZZ\",\"\"");
    const QStringList items = {"DATE", "DATUM", "DA", QStringLiteral("量"), "TRANSACTIONAMOUNT", "PAYMENT_S", "X",
                               "ZZZZZZZZ"};
    const auto alone = [&items](const QString &value) {
        const QString normalised = TMatchHelper::NormalizeValue(value);
        return std::any_of(items.cbegin(), items.cend(),
                           [&normalised](const QString &item) { return normalised.contains(item); });
    };
    const QStringList pieces = {"d", "A", "te", "TUM", "tran", "saction ", "amount", "Payment s", QStringLiteral("量"),
                                "x", "zzzz", "q", "b", " ", "-", "#"};
    TTestRandom random(26);
    for (int n = 0; n < 4000; ++n) {
        const QString text = JoinedPieces(random, pieces, 9);
        EXPECT_EQ(TMatchHelper::Match(text, keywords, false, false), alone(text)) << text.toStdString();
    }
    // A long cell of letters with one keyword at its start, middle or end, or none.
    const QString letters = QString(200000, u'Q');
    const struct {
        QString value;
        bool found;
    } cases[] = {
        {letters, false},
        {QStringLiteral("datum") + letters, true},
        {letters + QStringLiteral("Trans-action amount") + letters, true},
        {letters + QStringLiteral("zzzzzzz"), false},  // one character short
        {letters + QStringLiteral("zzzzzzzz"), true},
        {letters + QStringLiteral("量"), true},
        {letters + QStringLiteral("D"), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TMatchHelper::Match(c.value, keywords, false, false), c.found) << c.value.right(30).toStdString();
        EXPECT_FALSE(TMatchHelper::Match(c.value, keywords, true, false));  // no keyword is as long
    }
}

// A value normalised into its own buffer is the normalised text made step by step, and tests
// against a keyword list as Match does in each mode: texts pieced together from parts of the
// keywords (of one character, sharing their first two, an empty one, not ASCII), marks,
// blanks, "payment s", and letters of Latin-1 and beyond whose upper case is another letter,
// longer, or outside Latin-1.
TEST(MatchHelperMatch, NormalisedValueMatchesAsMatchDoes)
{
    const auto steps = [](const QString &s) {
        QString v = s;
        for (QChar c : QStringLiteral("():/$\u20AC\u00A3\u00A5\u00C2\u2122\u00AE*&\\|.=-#'`"))
            v.remove(c);
        v = rtl::ReplaceAll(v, QStringLiteral("payment s"), QStringLiteral("payment_s"), true);
        v.remove(u' ');
        return v.toUpper();
    };
    const QStringList lists = {
        QStringLiteral("\"OPENING BALANCE\",\"OPEN BAL\",\"TOTAL\",\"TOTALS YEAR\",\"T\",\"Zůstatek\",\"PAYMENT_S\""),
        QStringLiteral("\"A\",\"AB\",\"ABC\",\"\",\"Saldo oorgebring\",\"MASS\""),
    };
    const QStringList pieces = {"open", "ING", " ", "bal", "ance", "Total", "s", "year", "-", "#", "(", "a", "b",
                                "C", "payment", QStringLiteral("Zů"), "statek", QStringLiteral("ß"), "ma",
                                QStringLiteral("€"), "x", QStringLiteral("\u00E2\u00C2\u00E9"),
                                QStringLiteral("\u00FF"), QStringLiteral("\u00B5"),
                                QStringLiteral("\u00F7\u00A3"), QStringLiteral("\u017F"), "P",
                                "Payment S", "ayment ", QStringLiteral("\u201E"), QStringLiteral("\u217B"),
                                QStringLiteral("\uFB00"), QStringLiteral("\u1F88"), QStringLiteral("\u0101")};
    TTestRandom random(99);
    for (int n = 0; n < 6000; ++n) {
        const QString text = JoinedPieces(random, pieces, 6);
        const TNormalizedValue value(text);
        ASSERT_EQ(value.View().toString(), steps(text)) << text.toStdString();
        ASSERT_EQ(TMatchHelper::NormalizeValue(text), steps(text)) << text.toStdString();
        for (const QString &list : lists)
            for (const Mode mode : {Exact, Contains, StartsWith})
                ASSERT_EQ(value.Matches(list, mode == Exact, mode == StartsWith), M(text, list, mode))
                    << text.toStdString() << " / " << list.toStdString() << " / " << mode;
    }
    // Every character of the basic plane, alone and between letters.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const QString text = QStringLiteral("a") + QChar(char16_t(u)) + QStringLiteral("s");
        ASSERT_EQ(TNormalizedValue(text).View().toString(), steps(text)) << std::hex << quint32(u);
    }
}
