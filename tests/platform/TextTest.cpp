/*
 * Checks the rtl text helpers and TStringList against worked cases. The helpers covered are
 * trimming, one-based positions, clamped cutting and inserting, ASCII versus locale casing, and
 * replacing. Also covered are digit checks, blanking of control characters, and comma-text
 * splitting and joining. IndexOf and ContainsChar are compared with QString's own search over many
 * lengths and start points. Several cases run an in-place helper on a text that shares its data
 * with a copy, then check the copy is unchanged.
 */
#include <gtest/gtest.h>

#include "PlatformTestPrint.h"

#include "platform/StringList.h"
#include "platform/Text.h"

using namespace rtl;

TEST(TextTest, TrimRemovesControlsAndBlanksButKeepsNoBreakSpace)
{
    // The cases show Trim cuts only characters at or below U+0020 (NUL and controls included) from
    // the ends, so U+00A0 and U+2003, which lie above it, are kept.
    const QString nbsp(QChar(0x00A0));
    EXPECT_EQ(Trim(QStringLiteral("\t\r\n \x01 abc \x1F")), QStringLiteral("abc"));
    EXPECT_EQ(Trim(QStringLiteral(" abc\x7F")), QStringLiteral("abc\x7F"));  // DEL is above U+0020
    EXPECT_EQ(Trim(nbsp + QStringLiteral(" x ") + nbsp), nbsp + QStringLiteral(" x ") + nbsp);
    EXPECT_EQ(Trim(QString(QChar(0x2003)) + u'x'), QString(QChar(0x2003)) + u'x');  // em space stays
    EXPECT_EQ(Trim(QString(QChar(0)) + QStringLiteral("x")), QStringLiteral("x"));
    // A text made only of blanks trims to an empty QString.
    EXPECT_EQ(Trim(QStringLiteral(" \t ")), QString());
    EXPECT_EQ(TrimLeft(QStringLiteral("  a  ")), QStringLiteral("a  "));
    EXPECT_EQ(TrimRight(QStringLiteral("  a \r\n")), QStringLiteral("  a"));

    // In place, on a text of its own and on one shared with another (which stays as it was).
    for (const QString &s : {QStringLiteral("\t a b \r\n"), QStringLiteral("a  "), QStringLiteral("  a"),
                             QStringLiteral("ab"), QStringLiteral(" \t "), QString(), nbsp + u' '}) {
        // detach gives this copy a buffer of its own, so TrimInPlace takes its unshared path here
        // and its shared path on the next copy.
        QString own = s;
        own.detach();
        TrimInPlace(own);
        EXPECT_EQ(own, Trim(s));
        QString shared = s;
        TrimInPlace(shared);
        EXPECT_EQ(shared, Trim(s));
    }
    // `copy` shares data with `kept`, so this checks that trimming in place does not write into
    // the other holder's text.
    QString kept = QStringLiteral(" x ");
    const QString copy = kept;
    TrimInPlace(kept);
    EXPECT_EQ(copy, QStringLiteral(" x "));
}

TEST(TextTest, PositionsAreOneBasedAndEmptyNeedleIsAbsent)
{
    // The needle comes first. An empty needle gives 0 (not found) even against an empty text.
    EXPECT_EQ(Pos(QString(), QStringLiteral("abc")), 0);
    EXPECT_EQ(Pos(QString(), QString()), 0);
    EXPECT_EQ(Pos(QStringLiteral("a"), QStringLiteral("abc")), 1);
    EXPECT_EQ(Pos(QStringLiteral("c"), QStringLiteral("abc")), 3);
    EXPECT_EQ(Pos(QStringLiteral("B"), QStringLiteral("abc")), 0);
    // The search starts at position 2 of "abab", so the next 'a' is found at 3. A start of 0
    // counts as 1, and a start past the end gives 0.
    EXPECT_EQ(PosEx(QStringLiteral("a"), QStringLiteral("abab"), 2), 3);
    EXPECT_EQ(PosEx(QStringLiteral("a"), QStringLiteral("abab"), 0), 1);
    EXPECT_EQ(PosEx(QStringLiteral("a"), QStringLiteral("abab"), 9), 0);
    EXPECT_EQ(PosEx(QString(), QStringLiteral("abab"), 1), 0);
    // PosText ignores case beyond ASCII: "É" matches the é at position 4 of "café".
    EXPECT_EQ(PosText(QStringLiteral("É"), QStringLiteral("café")), 4);
    EXPECT_EQ(PosText(QString(), QStringLiteral("abc")), 0);
}

TEST(TextTest, CopyDeleteInsertClamp)
{
    const QString s = QStringLiteral("abcdef");
    // Copy(text, start, count) is one-based. A start of 0 or -5 is taken as 1. A count of 0 or
    // less gives empty, and a count running past the end stops at it: start 5, count 100 gives
    // "ef".
    EXPECT_EQ(Copy(s, 0, 3), QStringLiteral("abc"));
    EXPECT_EQ(Copy(s, -5, 3), QStringLiteral("abc"));
    EXPECT_EQ(Copy(s, 1, 0), QString());  // cut before position 1
    EXPECT_EQ(Copy(s, 1, -1), QString());
    EXPECT_EQ(Copy(s, 5, 100), QStringLiteral("ef"));
    EXPECT_EQ(Copy(s, 7, 1), QString());
    // Delete(s, 2, 2) removes "bc". A start past the end, or a zero count, leaves the text as it
    // was.
    EXPECT_EQ(Delete(s, 2, 2), QStringLiteral("adef"));
    EXPECT_EQ(Delete(s, 5, 100), QStringLiteral("abcd"));
    EXPECT_EQ(Delete(s, 7, 1), s);
    EXPECT_EQ(Delete(s, 2, 0), s);
    // Insert(sub, text, at): an `at` of 1 or less puts sub in front, and 7 or more (past the six
    // characters) appends it.
    EXPECT_EQ(Insert(QStringLiteral("X"), s, 1), QStringLiteral("Xabcdef"));
    EXPECT_EQ(Insert(QStringLiteral("X"), s, 0), QStringLiteral("Xabcdef"));
    EXPECT_EQ(Insert(QStringLiteral("X"), s, 7), QStringLiteral("abcdefX"));
    EXPECT_EQ(Insert(QStringLiteral("X"), s, 99), QStringLiteral("abcdefX"));
    // A negative length gives empty text, and a length beyond the text gives all of it.
    EXPECT_EQ(LeftStr(s, -1), QString());
    EXPECT_EQ(LeftStr(s, 99), s);
    EXPECT_EQ(RightStr(s, 2), QStringLiteral("ef"));
    EXPECT_EQ(RightStr(s, 0), QString());
}

TEST(TextTest, AsciiAndLocaleCasingDiffer)
{
    const QString s = QStringLiteral("straße café ı i");
    // ASCII casing changes only a to z, so ß, é and the dotless ı pass through unchanged.
    EXPECT_EQ(UpperCaseAscii(s), QStringLiteral("STRAßE CAFé ı I"));
    QString inPlace = s;
    UpperCaseAsciiInPlace(inPlace);
    EXPECT_EQ(inPlace, QStringLiteral("STRAßE CAFé ı I"));
    EXPECT_EQ(s, QStringLiteral("straße café ı i"));  // the copy it shared with is left alone
    EXPECT_EQ(LowerCaseAscii(QStringLiteral("ÉCOLE ABC")), QStringLiteral("École abc"));
    // Locale upper-casing does change é to É, and i becomes a plain I.
    EXPECT_EQ(UpperCaseLocale(QStringLiteral("café i")), QStringLiteral("CAFÉ I"));  // no Turkish dotted I
    EXPECT_TRUE(SameTextAscii(QStringLiteral("Abc"), QStringLiteral("aBC")));
    EXPECT_FALSE(SameTextAscii(QStringLiteral("é"), QStringLiteral("É")));
    EXPECT_TRUE(SameText(QStringLiteral("é"), QStringLiteral("É")));
    EXPECT_TRUE(StartsText(QStringLiteral("DATE"), QStringLiteral("Date posted")));
    EXPECT_TRUE(EndsText(QStringLiteral("POSTED"), QStringLiteral("Date posted")));
    // ContainsText takes the text first and the sought part second, unlike StartsText and
    // EndsText. An empty sought part is never found.
    EXPECT_FALSE(ContainsText(QStringLiteral("abc"), QString()));
    EXPECT_TRUE(ContainsText(QStringLiteral("Transaction Date"), QStringLiteral("date")));
}

TEST(TextTest, ReplaceIsLeftToRightWithoutRescan)
{
    // Matches are taken left to right and the output is not searched again: "aaaa" has matches at
    // 1 and 3, giving "a"+"a"; "aaa" gives "b" then the leftover "a". The fourth argument true
    // makes matching ignore case.
    EXPECT_EQ(ReplaceAll(QStringLiteral("aaaa"), QStringLiteral("aa"), QStringLiteral("a")), QStringLiteral("aa"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")), QStringLiteral("ba"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("No no NO"), QStringLiteral("no"), QStringLiteral("#"), true),
              QStringLiteral("# # #"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("No no NO"), QStringLiteral("no"), QStringLiteral("#")),
              QStringLiteral("No # NO"));
    EXPECT_EQ(ReplaceFirst(QStringLiteral("abab"), QStringLiteral("B"), QStringLiteral("x"), true),
              QStringLiteral("axab"));
    // ReplaceUntilGone repeats whole passes: four blanks become two, then one. In the case below,
    // one pass gives "aab", and the result shows it stops there even though "a" is still present.
    EXPECT_EQ(ReplaceUntilGone(QStringLiteral("a    b"), QStringLiteral("  "), QStringLiteral(" ")),
              QStringLiteral("a b"));
    // A replacement holding the searched text must not loop forever.
    EXPECT_EQ(ReplaceUntilGone(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("aa")),
              QStringLiteral("aab"));
}

TEST(TextTest, DigitsAndPadding)
{
    // Only ASCII 0 to 9 count as digits, and an empty text is not all digits.
    EXPECT_TRUE(IsAllDigits(QStringLiteral("0123")));
    EXPECT_FALSE(IsAllDigits(QString()));
    EXPECT_FALSE(IsAllDigits(QStringLiteral("١٢")));  // Arabic-Indic digits are not 0-9
    EXPECT_FALSE(IsAllDigits(QStringLiteral("12 ")));
    // ZeroPad pads to the width but never cuts a longer number.
    EXPECT_EQ(ZeroPad(7, 3), QStringLiteral("007"));
    EXPECT_EQ(ZeroPad(12345, 3), QStringLiteral("12345"));
    // A count below 1 gives empty text.
    EXPECT_EQ(DupeString(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    EXPECT_EQ(DupeString(QStringLiteral("ab"), -1), QString());
}

// One expected split: the input as UTF-8 bytes and the items it must give.
struct SplitCase {
    const char *text;
    QStringList items;
};

TEST(TextTest, BlankControlsReplacesControlsAndLineSeparatorsOneForOne)
{
    // Each case gives the text blanked fully, and blanked with the tab-keeping flag set. Every
    // control or line separator becomes one blank, so the length never changes.
    const struct {
        QString text;
        QString blanked;
        QString keepingTab;
    } cases[] = {
        {"plain text", "plain text", "plain text"},
        {"", "", ""},
        {QString::fromUtf8("a\x01" "b\x1b" "c\x1f" "d"), "a b c d", "a b c d"},
        {"cr\rlf\nvt\vff\f", "cr lf vt ff ", "cr lf vt ff "},
        {"tab\there", "tab here", "tab\there"},
        {QString::fromUtf8("del\x7f" "x"), "del x", "del x"},
        // C1 controls stay: they are what the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D of a
        // Windows-1252 text decode to.
        {QString::fromUtf8("c1\u0090\u009d" "x"), QString::fromUtf8("c1\u0090\u009d" "x"),
         QString::fromUtf8("c1\u0090\u009d" "x")},
        {QString::fromUtf8("line\u2028para\u2029" "end"), "line para end", "line para end"},
        {QString(QChar(0)) + "nul", " nul", " nul"},
        // Printable characters around the control ranges stay.
        {QString::fromUtf8("~\u00a0\u00e9\u2027\u202a\u20ac"), QString::fromUtf8("~\u00a0\u00e9\u2027\u202a\u20ac"),
         QString::fromUtf8("~\u00a0\u00e9\u2027\u202a\u20ac")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rtl::BlankControls(c.text), c.blanked) << c.text.toStdString();
        EXPECT_EQ(rtl::BlankControls(c.text, true), c.keepingTab) << c.text.toStdString();
        // The prefix "keep\x01" is five characters long, so starting at 5 blanks only the appended
        // text. The \x01 at index 4 staying shows the start index is zero-based and nothing before
        // it is touched.
        QString inPlace = "keep\x01" + c.text;
        rtl::BlankControlsInPlace(inPlace, 5);
        EXPECT_EQ(inPlace, "keep\x01" + c.blanked) << c.text.toStdString();
    }
}

TEST(StringListTest, SplitDelimitedTextFollowsTheRunTimeRules)
{
    // Blanks around items are dropped and a blank ends an unquoted item. A doubled quote inside
    // quotes gives one quote, and an unclosed quote runs to the end. A trailing comma adds an
    // empty item, but a trailing comma followed only by a blank does not.
    const SplitCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b", ""}},
        {",", {"", ""}},
        {"a, ", {"a"}},                         // a blank after the last delimiter adds nothing
        {"  a ,  b", {"a", "b"}},
        {"a b,c", {"a", "b", "c"}},             // a blank ends an unquoted item
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},      // text after the closing quote is a new item
        {"\"unterminated, x", {"unterminated, x"}},
        {"\"\"", {""}},
        {"\"JAN\",\"FEB\"", {"JAN", "FEB"}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(SplitCommaText(QString::fromUtf8(c.text)), c.items) << c.text;
    // With a blank as the delimiter, each word is one item.
    EXPECT_EQ(SplitDelimitedText(QStringLiteral("12 Jan 15 Jan"), u' '),
              QStringList({"12", "Jan", "15", "Jan"}));
}

TEST(StringListTest, DelimitedTextRoundTripsAndQuotesWhenNeeded)
{
    // CommaText quotes an item when it is empty or holds a blank, a comma, a quote or a tab, and
    // doubles inner quotes. SetCommaText reads that back into an equal list.
    TStringList list({"plain", "", "a b", "x,y", "q\"q", "tab\t"});
    EXPECT_EQ(list.CommaText(), QStringLiteral("plain,\"\",\"a b\",\"x,y\",\"q\"\"q\",\"tab\t\""));
    TStringList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(back, list);
    back.SetCommaText(QString());
    EXPECT_TRUE(back.isEmpty());
}

TEST(StringListTest, IndexOfIgnoresCaseAndFirstMatchWins)
{
    // IndexOf ignores case, including Ü, and returns the first of "Date" and "DATE". IndexOfExact
    // compares case as written.
    TStringList list({"Date", "Amount", "DATE", "Überweisung"});
    EXPECT_EQ(list.IndexOf(QStringLiteral("date")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("ÜBERWEISUNG")), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("Memo")), -1);
    EXPECT_EQ(list.IndexOfExact(QStringLiteral("DATE")), 2);
    EXPECT_EQ(list.IndexOfExact(QStringLiteral("amount")), -1);
    // Text ends every item with a newline, and an empty list gives empty text.
    EXPECT_EQ(TStringList({"a", "b"}).Text(), QStringLiteral("a\nb\n"));
    EXPECT_EQ(TStringList().Text(), QString());
}

// IndexOf finds what QString::indexOf finds, in short and long texts, from every start.
TEST(TextSearch, IndexOfFindsWhatTheGeneralSearchFinds)
{
    // The 300-character text exercises longer searches, and the last text holds a surrogate pair.
    const QString texts[] = {QString(), QStringLiteral("a"), QStringLiteral("MERCHANT 12 PURCHASE #12"),
                             QStringLiteral("aaaa"), QStringLiteral("abcabcab"), QStringLiteral("CHECK CHEQUE CHQ"),
                             QStringLiteral("x") + QString(300, u'a') + QStringLiteral("CHQ"),
                             QStringLiteral("\u00C9t\u00E9 caf\u00E9 \U0001F600 fin")};
    const QString needles[] = {QString(), QStringLiteral("a"), QStringLiteral("aa"), QStringLiteral("CH"),
                               QStringLiteral("CHQ"), QStringLiteral("abcab"), QStringLiteral(" #12"),
                               QStringLiteral("caf\u00E9"), QStringLiteral("\U0001F600"), QStringLiteral("MERCHANT 12 PURCHASE #12!")};
    for (const QString &s : texts)
        for (const QString &needle : needles)
            for (qsizetype from : {qsizetype(-3), qsizetype(0), qsizetype(1), qsizetype(5), s.size(), s.size() + 2})
                EXPECT_EQ(rtl::IndexOf(s, needle, from), s.indexOf(needle, from))
                    << s.toStdString() << " / " << needle.toStdString() << " from " << from;
    EXPECT_TRUE(rtl::Contains(QStringLiteral("abc"), u"bc"));
    EXPECT_FALSE(rtl::Contains(QStringLiteral("abc"), u"cb"));
}

// ContainsChar answers as QStringView::contains for texts of every length up to a few blocks
// of eight, the character anywhere or nowhere, and a neighbouring character beside it.
TEST(TextSearch, ContainsCharFindsWhatTheGeneralSearchFinds)
{
    // The character just above '"' sits in the last slot, so a search that matches neighbouring
    // values would answer wrongly. An `at` of -1 leaves '"' out.
    const char16_t sought = u'"';
    for (qsizetype n = 0; n <= 40; ++n) {
        for (qsizetype at = -1; at < n; ++at) {
            QString s(n, u'a');
            if (n > 0)
                s[n - 1] = QChar(u'"' + 1);
            if (at >= 0)
                s[at] = QChar(sought);
            EXPECT_EQ(rtl::ContainsChar(s, sought), s.contains(QChar(sought))) << n << " " << at;
            // Slicing from n/2 shifts where the view begins, so the search meets every alignment
            // against blocks of eight.
            EXPECT_EQ(rtl::ContainsChar(QStringView(s).sliced(n / 2), sought), QStringView(s).sliced(n / 2).contains(QChar(sought)))
                << n << " " << at;
        }
    }
}
