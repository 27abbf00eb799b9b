// Payee clean-up, check numbers in memos and the remapping of payee, memo, check number
// and category.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/ParserCommons.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "support/GeneratedText.h"

namespace {

struct TextCase {
    const char16_t *in;
    const char16_t *out;
};

// The payee clean-up tests words for dates: fix the clock, the locale and the date helper.
class ParserCommonsTest : public ::testing::Test {
protected:
    void SetUp() override { TDateHelper::Initialize(); }
    void TearDown() override { TDateHelper::Finalize(); }

    static void Expect(QString (*fn)(const QString &), std::initializer_list<TextCase> cases)
    {
        for (const TextCase &c : cases) {
            const QString in = QString::fromUtf16(c.in);
            EXPECT_EQ(fn(in), QString::fromUtf16(c.out)) << "input: '" << in.toStdString() << "'";
        }
    }

    rtl::ScopedFixedClock clock_{rtl::EncodeDate(2026, 3, 10) + 0.5};
    rtl::ScopedFormatSettings settings_{rtl::TFormatSettings::EnglishUS()};
};

TEST_F(ParserCommonsTest, PayeeFromBankDescriptions)
{
    Expect(CleanupPayee, {
        {u"POS PURCHASE 0412 10:23A AT WALMART #1234", u"WALMART"},
        {u"CHECKCARD 0512 STARBUCKS 12345 SEATTLE WA", u"STARBUCKS SEATTLE WA"},
        {u"BILL PAYMENT TO ACME CORP", u"ACME CORP"},
        {u"bill payment to Acme Corp", u"Acme Corp"},
        {u"EUR 12.50 CAFE", u"CAFE"},
        {u"AT HOME DEPOT", u"HOME DEPOT"},
        {u"PURCHASES AT TARGET", u"PURCHASES AT TARGET"},
        {u"DEBIT CARD PURCHASE, AUT 0412 X1234 AMAZON", u"AMAZON"},
        {u"ACH DEBIT NETFLIX.COM", u"NETFLIX.COM"},
        {u"Store Purchase Local Bakery", u"Local Bakery"},
        {u"PURCHASE AMAZON", u"AMAZON"},
        // With blanks gone the text reads PURCHASESHELL..., so PURCHASE stays.
        {u"PURCHASE SHELL OIL", u"PURCHASE SHELL OIL"},
        {u"VISA DDA PUR 443106 SAFEWAY", u"SAFEWAY"},
        {u"ONLINE TRANSFER TO SAVINGS 1234", u"SAVINGS"},
        {u"REF 12345 ACME", u"ACME"},
        {u"JAN 15 COFFEE SHOP", u"COFFEE SHOP"},
        {u"COFFEE *SHOP ^ 42", u"COFFEE SHOP"},
        {u"Direct Debit to GYM #5", u"GYM"},
    });
}

// Phrases are cut wherever they occur, in any letter case; the cuts leave blanks behind that
// are gathered up at the end.
TEST_F(ParserCommonsTest, PayeeFromRepeatedAndMixedCasePhrases)
{
    Expect(CleanupPayee, {
        {u"Bill Payment ACME bill payment", u"ACME"},
        {u"CARD  ACME   STORE  CARD", u"ACME STORE"},
        {u"DEBIT debit Debit ACME", u"ACME"},
        {u"ACME -- ROAD ,, X", u"ACME -- ROAD X"},
        {u"pos purchase 0412 10:23a at walmart #12", u"at walmart"},
        {u"Ref 12345 acme ref 999 shop", u"acme ref shop"},
        {u"MERCHANT 0 PURCHASE #0", u"MERCHANT 0"},
        {u"purchase shop purchase", u"purchase shop purchase"},  // reads PURCHASESHOP...
        {u"Pur-chases at Acme purchase", u"Pur-chases at Acme purchase"},
        {u"payment sent purchase", u"payment sent"},
        {u"\u00E9t\u00E9 CARD purchase caf\u00E9", u"\u00E9t\u00E9 caf\u00E9"},
        {u"01/15/2019 ACME STORE 01/16/2019", u"ACME STORE"},
    });
}

TEST_F(ParserCommonsTest, PayeeNoiseTokensNeedSomethingAfterThem)
{
    Expect(CleanupPayee, {
        {u"DEPOSIT", u"DEPOSIT"},
        {u"PAYPAL TRANSFER", u"PAYPAL TRANSFER"},
        {u"AUTO PARTS 12", u"AUTO PARTS"},   // "AUT" glued to letters stays
        {u"MARKET STREET", u"MARKET STREET"},
        {u"USDA OFFICE", u"USDA OFFICE"},
    });
}

// Noise tokens and phrases go only where they stand as whole words: inside a longer word
// they are part of a name. A number may follow a token directly, and a mask of X may stand
// inside a longer run of X.
TEST_F(ParserCommonsTest, PayeeNoiseOnlyAsWholeWords)
{
    Expect(CleanupPayee, {
        {u"EMPLOYEUR SA", u"EMPLOYEUR SA"},
        {u"ADDEBITO PER", u"ADDEBITO PER"},
        {u"CARDIFF CAFE", u"CARDIFF CAFE"},
        {u"WHAT 12 BAR", u"WHAT 12 BAR"},
        {u"Debit Cardiff Store", u"Cardiff Store"},
        {u"addebito debit SHOP", u"addebito SHOP"},
        {u"\u00C9PARGNE DEBIT caf\u00E9", u"\u00C9PARGNE caf\u00E9"},
        {u"\u00C9PARGNEDEBIT caf\u00E9", u"\u00C9PARGNEDEBIT caf\u00E9"},
        // The first occurrence as a word is the one taken.
        {u"MARKET MAR 12 SHOP", u"MARKET SHOP"},
        {u"EUR12.50 CAFE", u"CAFE"},
        {u"SHOP XXXXXXXXXXXX1234", u"SHOP"},
        {u"CARD PURCHASE 0412 ACME", u"ACME"},
    });
}

TEST_F(ParserCommonsTest, PayeeNumberRuns)
{
    Expect(CleanupPayee, {
        {u"ACME 123 ROAD", u"ACME ROAD"},
        {u"ACME 12 ROAD", u"ACME 12 ROAD"},
        {u"12345 MAIN", u"12345 MAIN"},     // the first word is never touched
        {u"ACME 1A23 ROAD", u"ACME ROAD"},
        {u"ACME AB12 ROAD", u"ACME AB12 ROAD"},
        {u"SHOP AB12", u"SHOP AB"},         // a run at the end goes whatever its length
        {u"SHOP 7", u"SHOP"},
        {u"SHOP 12AB", u"SHOP 12AB"},       // a run followed by letters to the end stays
        {u"ACME 12-34/56 ROAD", u"ACME ROAD"},
        {u"ACME,123,ROAD", u"ACME ROAD"},
        {u"A123456", u"A123456"},           // no blank or comma: no anchor
        {u"-- ACME, INC -", u"ACME INC"},
        {u"ACME   INC", u"ACME INC"},
    });
}

TEST_F(ParserCommonsTest, PayeeDatesAndFallbacks)
{
    Expect(CleanupPayee, {
        {u"", u""},
        // A memo that the first stage empties comes back as it was given.
        {u"  Bill Payment to  ", u"  Bill Payment to  "},
        // A memo that a later stage empties gives back the last non-empty stage.
        {u"DEBIT CARD", u"DEBIT CARD"},
        {u"DEPOSIT 123", u"DEPOSIT"},  // the token pass empties it; the number pass works on the fallback
        // The stage kept follows each step that changed the text: the tokens went first.
        {u"REF 123 DEBIT CARD", u"DEBIT CARD"},
        {u"REF 123 DEBIT ,", u","},
        // Leading date word (8 or more characters) and trailing date of 10 characters.
        {u"01/15/2019 ACME STORE", u"ACME STORE"},
        {u"ACME STORE 01/15/2019", u"ACME STORE"},
        {u"1/15/19 ACME STORE", u"1/15/19 ACME STORE"},
        // The character fix runs first.
        {u"ACME\u2022STORE", u"ACME-STORE"},
    });
    EXPECT_EQ(CleanupMemoForPayee(QStringLiteral(" CARD PAYMENT TO ^Acme#Store 2019-01-15 ")), QStringLiteral("Acme Store"));
    EXPECT_EQ(CleanupMemoForPayee(QStringLiteral("Debit Card Purchase at SHOP")), QStringLiteral("SHOP"));
}

// Memos pieced together from bank phrases and noise tokens (whole, cut short, glued to
// letters), numbers, dates, punctuation and blanks, with the ASCII letters in random case, and
// non-ASCII letters among them, some of which fold to ASCII (KELVIN SIGN, LONG S).
QStringList GeneratedMemos(int count, quint32 seed)
{
    const QStringList pieces = {
        "BILL PAYMENT TO", "On-line Banking bill payment to", "Debit Card Purchase,", "DIRECT DEBIT",
        "POS PURCHASE", "CHECKCARD", "VISA DDA PUR", "DEBIT", "CARD", "PURCHASE", "PURCHASES", "PAYMENT S",
        "PAYMENT TO", "Bill Payment", "ACH DEBIT", "XXXX", "XXXXXX", "*", ")))", "OUTWARD", "RECEIVED",
        "REF", "REF NO", "NO.", "AUT", "AT ", "EUR", "USD", "JAN", "MAR", "DEPOSIT", "?MCC=", "LOAN PAYMENT NO",
        "DEB", "IT", "PUR", "CHASE", "ACME", "SHOP", "EMPLOY", "ADD", "\u00C4", "\u00E9", "\u212A", "\u017F",
        "\u00DF", "\u0130", "\u0131", "\U0001F600", "0412", "10:23A", "X1234", "12", "7", "01/15/2019",
        "2019-01-15", "29/02/03", " ", " ", "  ", ",", "#", "^", "-", "/", ".", "\u2022",
        // A cut that joins a phrase, and phrases spelt with letters that fold to ASCII.
        "DEB*IT", "CA*RD", "PUR*CHASE", "OUT*WARD", "PO\u017F DEBIT", "CHEC\u212ACARD", "\u212A\u212A",
    };
    QStringList memos;
    for (int n = 0; n < count; ++n) {
        QString memo;
        seed = seed * 1103515245u + 12345u;
        const int parts = int((seed >> 16) % 9);
        for (int k = 0; k < parts; ++k) {
            seed = seed * 1103515245u + 12345u;
            memo += pieces.at(int((seed >> 16) % pieces.size()));
        }
        for (QChar &c : memo) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 20) % 3 == 0 && c.unicode() < 0x80)
                c = c.isUpper() ? c.toLower() : c.toUpper();
        }
        memos.append(memo);
    }
    return memos;
}

// The one walk over the text finds what seeking each phrase and token on its own finds, and
// the cleaner (with memos repeated) gives what the clean-up gives.
TEST_F(ParserCommonsTest, PayeeAsThePlainRule)
{
    const QStringList memos = GeneratedMemos(4000, 2024);
    TPayeeCleaner cleaner;
    for (int n = 0; n < memos.size(); ++n) {
        const QString &memo = memos.at(n);
        const QString payee = CleanupPayee(memo);
        EXPECT_EQ(payee, CleanupPayeeByThePlainRule(memo)) << memo.toStdString();
        EXPECT_EQ(cleaner.Cleanup(memo), payee) << memo.toStdString();
        const QString &again = memos.at(n / 2);
        EXPECT_EQ(cleaner.Cleanup(again), CleanupPayee(again)) << again.toStdString();
    }
}

// A removal can bring together a phrase that the text did not hold before (a token glued to
// the word before it and the number after it leave one blank, a cut "*" leaves none): the
// phrases sought later still find it.
TEST_F(ParserCommonsTest, PayeePhrasesJoinedByARemoval)
{
    const std::initializer_list<TextCase> cases = {
        {u"ACH?MCC=12 DEBIT NETFLIX", u"NETFLIX"},
        {u"SHOP CCD?MCC=7 DEPOSIT X", u"SHOP CCD X"},  // "DEPOSIT" went first, as a noise token
        {u"CARD?MCC=5 PURCHASE RETURN ACME", u"ACME"},
        {u"PAYMENT?MCC=5 RECEIVED ACME", u"ACME"},
        {u"ACH REF 12 DEBIT NETFLIX", u"ACH NETFLIX"},  // the blank before the token stays: nothing joined
        {u"XX*XX SHOP", u"SHOP"},
        {u"OUT*WARD ACME", u"ACME"},
        {u"DEB*IT CARD ACME", u"ACME"},
    };
    Expect(CleanupPayee, cases);
    Expect(CleanupPayeeByThePlainRule, cases);
}

// A kept answer that tested a word for a date holds only while the date helper answers the
// test alike; the test is asked again each time, as the clean-up itself asks it.
TEST_F(ParserCommonsTest, PayeeCleanerFollowsTheDateOrder)
{
    // The date words of the second memo do not fit together in the log itself, and the first
    // word of the third does not fit alone.
    const struct {
        const char16_t *memo;
        const char16_t *monthFirst;  // the payee under m/d/y
        const char16_t *yearFirst;   // and under y/m/d
    } cases[] = {
        {u"29/02/03 ACME 4411", u"29/02/03 ACME", u"ACME"},
        {u"29/02/03 ACME 01/13/2003", u"29/02/03 ACME", u"ACME"},
        {u"29/02/03T10:00:00 ACME 01/13/2003", u"29/02/03T10:00:00 ACME", u"ACME"},
    };
    for (const auto &c : cases) {
        const QString memo = QString::fromUtf16(c.memo);
        TPayeeCleaner cleaner;
        for (const char *order : {"m/d/y", "y/m/d", "y/m/d", "m/d/y", "y/m/d"}) {
            TDateHelper::SetPreferredDateFormat(QLatin1String(order));
            TDateHelper::SetConfirmedDateFormat(QStringLiteral("none"));
            const QString expected = CleanupPayee(memo);
            const QString confirmed = TDateHelper::ConfirmedDateFormat();
            TDateHelper::SetConfirmedDateFormat(QStringLiteral("none"));
            EXPECT_EQ(cleaner.Cleanup(memo), expected) << order << " " << memo.toStdString();
            EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), confirmed) << order << " " << memo.toStdString();
        }
        TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
        EXPECT_EQ(cleaner.Cleanup(memo), QString::fromUtf16(c.monthFirst));
        TDateHelper::SetPreferredDateFormat(QStringLiteral("y/m/d"));
        EXPECT_EQ(cleaner.Cleanup(memo), QString::fromUtf16(c.yearFirst));
    }
}

// Memos that never repeat keep the cache within its bound, and what it keeps stays right.
TEST_F(ParserCommonsTest, PayeeCleanerStaysBounded)
{
    TPayeeCleaner cleaner;
    const qsizetype count = TPayeeCleaner::kMaxEntries + 100;
    for (qsizetype i = 0; i < count; ++i) {
        const QString memo = QStringLiteral("POS PURCHASE %1 SHOP %2").arg(i % 37).arg(i);
        ASSERT_EQ(cleaner.Cleanup(memo), CleanupPayee(memo)) << memo.toStdString();
        ASSERT_LE(cleaner.Size(), TPayeeCleaner::kMaxEntries);
    }
    EXPECT_GT(cleaner.Size(), 0);
    // A repeated memo is kept once, and its payees share one text.
    const QString memo = QStringLiteral("BILL PAYMENT TO ACME CORP");
    const QString first = cleaner.Cleanup(memo);
    EXPECT_TRUE(first.isSharedWith(cleaner.Cleanup(QString(memo.constData(), memo.size()))));
    // A memo that is its own payee shares its text with it.
    const QString merchant = QString::fromLatin1("ACME CORP");
    EXPECT_TRUE(cleaner.Cleanup(merchant).isSharedWith(merchant));
    EXPECT_TRUE(CleanupPayee(merchant).isSharedWith(merchant));
}

TEST_F(ParserCommonsTest, ExtractCheckFromMemo)
{
    Expect(ExtractCheckFromMemo, {
        {u"CHECK # 1043", u"1043"},
        {u"Cheque no. 000123", u"000123"},
        {u"CHEQUE 0 CHQ 77", u"77"},
        {u"DEP FOR CHECK 123", u""},
        {u"CHECKCARD 0512", u""},
        {u"CHK#55", u"55"},
        {u"Check Number: 2001", u"2001"},
        {u"CHECK 1001*", u""},              // not an integer as written
        {u"CHECK 99999999999", u""},        // beyond the integer range
        {u"CHECK 0", u""},
        {u"CHECK", u""},
        {u"PAYMENT", u""},
        {u"", u""},
    });
}

// The check number as the plain rule finds it: number words and marks replaced in the whole
// upper-cased memo, then each keyword tried in turn.
QString CheckByThePlainRule(const QString &memo)
{
    QString m = rtl::UpperCaseAscii(memo);
    if (m.contains(QStringLiteral(" FOR CHE")))
        return QString();
    for (const char *word : {"NUMBER", "NBR", "NUM", "NO"})
        m = rtl::ReplaceAll(m, QLatin1String(word), QStringLiteral(" "));
    for (const char *mark : {".", ",", "#", ":", "-", "/"})
        m = rtl::ReplaceAll(m, QLatin1String(mark), QStringLiteral(" "));
    for (const char *keyword : {"CHECK", "CHEQUE", "CHQ", "CHK"}) {
        const int p = rtl::Pos(QLatin1String(keyword), m);
        if (p <= 0)
            continue;
        m = rtl::Trim(rtl::Copy(m, p + int(strlen(keyword)), 1 << 30));
        const int blank = rtl::Pos(QStringLiteral(" "), m);
        const QString candidate = blank > 0 ? rtl::Copy(m, 1, blank - 1) : m;
        int value = 0;
        if (rtl::TryStrToInt(candidate, value) && value != 0)
            return CleanUpCheck(candidate);
    }
    return QString();
}

TEST_F(ParserCommonsTest, ExtractCheckFromMemoAsThePlainRule)
{
    // Memos pieced together from keywords (whole, cut short, in either case), number words,
    // marks and numbers.
    const QStringList pieces = {"CHECK", "Cheque", "chq", "CHK", "CH",   "C",   "H",  "E",   "Q",  "K",
                                "NO",    "No.",    "NUM", "nbr", "NUMBER", " ", "#", ":", "-", "/",
                                "FOR ",  "0",      "12",  "007", "x"};
    TTestRandom random(77);
    for (int n = 0; n < 8000; ++n) {
        const QString memo = JoinedPieces(random, pieces, 8);
        EXPECT_EQ(ExtractCheckFromMemo(memo), CheckByThePlainRule(memo)) << memo.toStdString();
    }
}

TEST_F(ParserCommonsTest, CleanUpCheck)
{
    Expect(CleanUpCheck, {
        {u" 1043 t ", u"1043"},
        {u"*1043*", u"1043"},
        {u"<1043>", u"1043"},
        {u"|10^43|", u"1043"},
        {u"\u20221043", u"1043"},
        {u"1043 T 5", u"1043 5"},
        {u"", u""},
    });
}

TEST_F(ParserCommonsTest, CleanupTextFixesCharacters)
{
    EXPECT_EQ(CleanupText(QStringLiteral("A\u2022B\u00B7C\u2018D\u2019")), QStringLiteral("A-B-C'D\u2019"));
}

// The text read in groups of characters gives what fixing each character on its own gives,
// whatever the length and wherever a character beyond ASCII stands.
TEST_F(ParserCommonsTest, CleanupTextAsThePlainRule)
{
    const char16_t alphabet[] = {u'a', u' ', u'~', 0x007F, 0x0080, 0x00B6, 0x00B7, 0x00B8, 0x00C4,
                                 0x2018, 0x2019, 0x2022, 0xFF80, 0x20B7};
    quint32 seed = 5;
    for (int n = 0; n < 3000; ++n) {
        seed = seed * 1103515245u + 12345u;
        QString text;
        for (int length = int((seed >> 16) % 13); text.size() < length;) {
            seed = seed * 1103515245u + 12345u;
            // Mostly ASCII, so that some groups hold one character beyond it.
            const quint32 pick = (seed >> 16) % (2 * std::size(alphabet));
            text += QChar(pick < std::size(alphabet) ? alphabet[pick] : u'A' + pick % 26);
        }
        QString expected = text;
        for (QChar &c : expected)
            if (c == QChar(0x00B7) || c == QChar(0x2022))
                c = u'-';
            else if (c == QChar(0x2018))
                c = u'\'';
        EXPECT_EQ(CleanupText(text), expected) << text.toStdString();
    }
}

TEST(RemapTransactionTest, MovesFieldsFromOneSnapshot)
{
    TParsedTransaction t;
    t.SetPayee(QStringLiteral("Payee"));
    t.SetMemo(QStringLiteral("Memo"));
    t.SetCheckNum(QStringLiteral("101"));
    t.SetRawCategory(QStringLiteral("Food"));
    t.SetNotTouched();

    // Payee and memo swap; the check number takes the old category; the category is emptied.
    RemapTransaction(&t, RemapFromMemo, RemapFromPayee, RemapFromRawCategory, RemapToEmpty);
    EXPECT_EQ(t.Payee(), QStringLiteral("Memo"));
    EXPECT_EQ(t.MappedPayee(), QStringLiteral("Memo"));
    EXPECT_EQ(t.Memo(), QStringLiteral("Payee"));
    EXPECT_EQ(t.CheckNum(), QStringLiteral("Food"));
    EXPECT_EQ(t.RawCategory(), QString());
    EXPECT_TRUE(t.isTouched());

    // 0 and codes above 5 leave the fields alone; 1 copies the check number.
    t.SetNotTouched();
    RemapTransaction(&t, RemapKeep, 6, 255, RemapFromCheckNum);
    EXPECT_EQ(t.Payee(), QStringLiteral("Memo"));
    EXPECT_EQ(t.Memo(), QStringLiteral("Payee"));
    EXPECT_EQ(t.CheckNum(), QStringLiteral("Food"));
    EXPECT_EQ(t.RawCategory(), QStringLiteral("Food"));
    EXPECT_TRUE(t.isTouched());

    t.SetNotTouched();
    RemapTransaction(&t, 0, 0, 0, 0);
    EXPECT_FALSE(t.isTouched());
    RemapTransaction(nullptr, 1, 2, 3, 4);  // no transaction: nothing happens
}

TEST(RemapTransactionTest, SettersApplyTheirRules)
{
    TParsedTransaction t;
    EXPECT_FALSE(t.HasMemo());
    t.SetCheckNum(QStringLiteral("A\u2022B"));
    RemapTransaction(&t, RemapFromCheckNum, RemapToEmpty, RemapKeep, RemapKeep);
    EXPECT_EQ(t.Payee(), QStringLiteral("A-B"));
    EXPECT_TRUE(t.HasMemo());
    EXPECT_EQ(t.Memo(), QString());
}

} // namespace
