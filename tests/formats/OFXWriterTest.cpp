// The OFX/QFX writer: header and frame, settings, lists, date-time texts, bank and investment
// records and the security list.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <memory>

#include "formats/OFXParser.h"
#include "formats/StatementFiles.h"
#include "formats/StatementTestSupport.h"
#include "model/ParsedTransaction.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"

using namespace stmttest;

namespace {

using OFXWriterTest = StatementTest;

// The clock of the tests (2024-06-15 10:30) in the common date-time form, zone UTC-5.
const QString kNowText = "20240615103000.000[-5]";

// Builds an account read from "statement.csv" whose raw type is the one the parser maps the
// numeric type to, so both type fields agree; the id defaults to "123".
std::unique_ptr<TParsedAccount> Account(quint8 type, const QString &id = "123")
{
    auto A = std::make_unique<TParsedAccount>("statement.csv");
    A->SetAccountID(id);
    A->SetAccountType(type);
    A->SetAccountRawType(TParsedAccount::GetAccountRawType(type));
    return A;
}

// Makes one transaction on the given account, dated 2018-03-05; the defaults give the debit of
// -12.34 to ACME for coffee that most tests use.
std::unique_ptr<TParsedTransaction> Payment(TParsedAccount *A, double amount = -12.34, const QString &payee = "ACME",
                                            const QString &memo = "coffee")
{
    auto T = std::make_unique<TParsedTransaction>(A);
    T->SetDate(Day(2018, 3, 5));
    T->SetAmount(amount);
    T->SetPayee(payee);
    T->SetMemo(memo);
    return T;
}

// Runs one writer call on a fresh list and returns what it appended, so each check sees only that
// call's lines.
QStringList Lines(const std::function<void(QStringList &)> &write)
{
    QStringList lines;
    write(lines);
    return lines;
}

QStringList Transaction(TParsedTransaction &T)
{
    // Every line the writer emits for one transaction, split parts included.
    return Lines([&T](QStringList &l) { TOFXParser::AddTransaction(l, T); });
}

// The value of the first line that starts with the tag, or "(none)".
QString ValueOf(const QStringList &lines, const QString &tag)
{
    for (const QString &line : lines)
        if (line.startsWith(tag))
            return line.mid(tag.size());
    // These tests never write this text as a tag value, so "(none)" in an expectation means the
    // tag was absent.
    return "(none)";
}

TEST_F(OFXWriterTest, HeaderAndSignOnWithDefaultSettings)
{
    // The bid argument appears nowhere in the output; DTSERVER carries the test clock's time, and
    // the blank line separates the SGML header from the <OFX> root.
    const QStringList lines = Lines([](QStringList &l) { TOFXParser::AddOFXHeader(l, "ignored-bid"); });
    EXPECT_EQ(lines, QStringList({"OFXHEADER:100", "DATA:OFXSGML", "VERSION:102", "SECURITY:NONE", "ENCODING:USASCII",
                                  "CHARSET:1252", "COMPRESSION:NONE", "OLDFILEUID:NONE", "NEWFILEUID:NONE", "",
                                  "<OFX>", "<SIGNONMSGSRSV1>", "<SONRS>", "<STATUS>", "<CODE>0", "<SEVERITY>INFO",
                                  "<MESSAGE>OK", "</STATUS>", "<DTSERVER>" + kNowText, "<LANGUAGE>ENG", "</SONRS>",
                                  "</SIGNONMSGSRSV1>"}));
    // The footer is only the closing root tag; the account parts are closed by their own footers.
    EXPECT_EQ(Lines([](QStringList &l) { TOFXParser::AddOFXFooter(l); }), QStringList({"</OFX>"}));
}

TEST_F(OFXWriterTest, EncodingDecidesTheCharsetLines)
{
    // Names are matched as written: "Unicode" is treated like "UTF8", but lowercase "utf8" falls
    // back to the Western lines.
    const std::pair<const char *, QStringList> cases[] = {
        {"Western", {"ENCODING:USASCII", "CHARSET:1252"}},   {"Japanese", {"ENCODING:USASCII", "CHARSET:932"}},
        {"Hebrew", {"ENCODING:USASCII", "CHARSET:1255"}},    {"UTF8", {"ENCODING:UTF-8", "CHARSET:CSUNICODE"}},
        {"Unicode", {"ENCODING:UTF-8", "CHARSET:CSUNICODE"}}, {"Polish", {"ENCODING:USASCII", "CHARSET:1250"}},
        {"utf8", {"ENCODING:USASCII", "CHARSET:1252"}},
    };
    for (const auto &[encoding, expected] : cases) {
        TOFXParser::SetEncoding(encoding);
        const QStringList lines = Lines([](QStringList &l) { TOFXParser::AddOFXHeader(l, ""); });
        EXPECT_EQ(lines.mid(4, 2), expected) << encoding;
    }
}

TEST_F(OFXWriterTest, CloseAllTagsClosesSingleValuesOnly)
{
    // With this on, tags that carry a single value get their closing tag on the same line, while
    // aggregate tags such as STATUS keep separate opening and closing lines.
    TOFXParser::SetCloseAllTags(true);
    const QStringList lines = Lines([](QStringList &l) { TOFXParser::AddOFXHeader(l, ""); });
    EXPECT_TRUE(lines.contains("<CODE>0</CODE>"));
    EXPECT_TRUE(lines.contains("<SEVERITY>INFO</SEVERITY>"));
    EXPECT_TRUE(lines.contains("<STATUS>"));
    EXPECT_TRUE(lines.contains("</STATUS>"));
}

TEST_F(OFXWriterTest, SingleTagLineTrimsSkipsBlanksAndEscapes)
{
    QStringList lines;
    // A value that is blank after trimming writes no line at all.
    TOFXParser::AddOFXTag(lines, "<NAME>", "   ", false);
    // Surrounding blanks are trimmed and &, < and > become entities.
    TOFXParser::AddOFXTag(lines, "<NAME>", "  A&B <C>  ", false);
    // The last argument adds the closing tag to the line.
    TOFXParser::AddOFXTag(lines, "<MEMO>", "x", true);
    // Control characters and line separators become blanks, so a value stays on its line.
    TOFXParser::AddOFXTag(lines, "<MEMO>", QString::fromUtf8("\x01" "a\x1b" "b\x7f" "c\u2028" "d\u2029" "e\tf\r\n"),
                          false);
    // The control-character value ends as "a b c d e f": the leading control character and the
    // trailing CR LF become blanks, which trimming then removes.
    EXPECT_EQ(lines, QStringList({"<NAME>A&amp;B &lt;C&gt;", "<MEMO>x</MEMO>", "<MEMO>a b c d e f"}));
    // Escaping is not idempotent: an existing "&amp;" is escaped a second time.
    EXPECT_EQ(EscapeOFXString("a&amp;b<>"), "a&amp;amp;b&lt;&gt;");
    // Only the ampersand entity is decoded, in any letter case and one level deep; "&lt;" is left
    // as it is.
    EXPECT_EQ(ConvertSpecialCharacters("A &AMP; B &amp;amp; &lt;"), "A & B &amp; &lt;");
}

TEST_F(OFXWriterTest, CheckingStatementFrameOfTheWorkedExample)
{
    auto A = Account(ACCOUNT_TYPE_CHEQUING);
    // The payment is never written here; the statement dates below all equal its date, 2018-03-05.
    auto T = Payment(A.get());
    QStringList lines;
    TOFXParser::AddAccountTypeHeader(lines, *A);
    TOFXParser::AddAccountHeader(lines, *A);
    TOFXParser::AddAccountFooter(lines, *A);
    TOFXParser::AddAccountTypeFooter(lines, *A);
    const QString d = "20180305000000.000[-5]";
    // Without settings the bank frame uses TRNUID 0, USD, the built-in bank ID and a zero ledger
    // balance, and the date range collapses to that one day.
    EXPECT_EQ(lines, QStringList({"<BANKMSGSRSV1>", "<STMTTRNRS>", "<TRNUID>0", "<STATUS>", "<CODE>0",
                                  "<SEVERITY>INFO", "<MESSAGE>OK", "</STATUS>", "<STMTRS>", "<CURDEF>USD",
                                  "<BANKACCTFROM>", "<BANKID>122000661", "<ACCTID>123", "<ACCTTYPE>CHECKING",
                                  "</BANKACCTFROM>", "<BANKTRANLIST>", "<DTSTART>" + d, "<DTEND>" + d,
                                  "</BANKTRANLIST>", "<LEDGERBAL>", "<BALAMT>0.00", "<DTASOF>" + d, "</LEDGERBAL>",
                                  "</STMTRS>", "</STMTTRNRS>", "</BANKMSGSRSV1>"}));
}

TEST_F(OFXWriterTest, CardAndInvestmentStatementFrames)
{
    auto card = Account(ACCOUNT_TYPE_CREDITCARD, "4111-1111");
    auto T = Payment(card.get());
    // A lowercase currency is written upper-case.
    card->SetCurrency("cad");
    const QStringList c = Lines([&](QStringList &l) {
        TOFXParser::AddAccountTypeHeader(l, *card);
        TOFXParser::AddAccountHeader(l, *card);
        TOFXParser::AddAccountFooter(l, *card);
    });
    // Card statements use the credit-card message set and an account aggregate without BANKID or
    // ACCTTYPE; the dash in the account id is dropped, giving "41111111".
    EXPECT_EQ(c.mid(0, 2), QStringList({"<CREDITCARDMSGSRSV1>", "<CCSTMTTRNRS>"}));
    EXPECT_EQ(c.mid(8, 6),
              QStringList({"<CCSTMTRS>", "<CURDEF>CAD", "<CCACCTFROM>", "<ACCTID>41111111", "</CCACCTFROM>",
                           "<BANKTRANLIST>"}));
    EXPECT_TRUE(c.contains("<LEDGERBAL>"));
    // Without the type footer the output ends at the transaction wrapper, so the card's ledger
    // balance comes from the account footer.
    EXPECT_EQ(c.last(), "</CCSTMTTRNRS>");

    auto broker = Account(ACCOUNT_TYPE_INVESTMENT, "B-7");
    auto U = Payment(broker.get());
    const QStringList i = Lines([&](QStringList &l) {
        TOFXParser::AddAccountTypeHeader(l, *broker);
        TOFXParser::AddAccountHeader(l, *broker);
        TOFXParser::AddAccountFooter(l, *broker);
        TOFXParser::AddAccountTypeFooter(l, *broker);
    });
    // Investment statements put DTASOF before CURDEF, use broker id 1 and INVTRANLIST, and write
    // no ledger balance.
    EXPECT_EQ(i.mid(8, 8), QStringList({"<INVSTMTRS>", "<DTASOF>20180305000000.000[-5]", "<CURDEF>USD",
                                        "<INVACCTFROM>", "<BROKERID>1", "<ACCTID>B7", "</INVACCTFROM>",
                                        "<INVTRANLIST>"}));
    EXPECT_FALSE(i.contains("<LEDGERBAL>"));
    EXPECT_EQ(i.first(), "<INVSTMTMSGSRSV1>");
    EXPECT_EQ(i.last(), "</INVSTMTMSGSRSV1>");
}

TEST_F(OFXWriterTest, AccountValuesOfTheStatement)
{
    auto A = Account(ACCOUNT_TYPE_UNKNOWN, "12-34");
    A->SetBankID("999");
    auto header = [&A] { return Lines([&A](QStringList &l) { TOFXParser::AddAccountHeader(l, *A); }); };

    // Type 0 is a bank statement of the default account type.
    EXPECT_EQ(ValueOf(header(), "<ACCTTYPE>"), "CHECKING");
    // Dashes are removed from the account id. The bank ID set on the account is ignored while
    // KeepAsInSource is off, and no BRANCHID line is written until a branch is set.
    EXPECT_EQ(ValueOf(header(), "<ACCTID>"), "1234");
    EXPECT_EQ(ValueOf(header(), "<BANKID>"), "122000661");
    EXPECT_EQ(ValueOf(header(), "<BRANCHID>"), "(none)");

    // Keeping source values lets the account's own bank ID through; branch and target account id
    // are trimmed, and the target id takes the place of the account id.
    TOFXParser::SetKeepAsInSource(true);
    TOFXParser::SetBranchID("  77 ");
    A->SetTargetAccountID(" 5-5 ");
    // For an account of unknown type, the default account type replaces CHECKING.
    TOFXParser::SetDefaultAccountType("SAVINGS");
    EXPECT_EQ(ValueOf(header(), "<BANKID>"), "999");
    EXPECT_EQ(ValueOf(header(), "<BRANCHID>"), "77");
    EXPECT_EQ(ValueOf(header(), "<ACCTID>"), "55");
    EXPECT_EQ(ValueOf(header(), "<ACCTTYPE>"), "SAVINGS");

    A->SetTargetAccountID("");
    A->SetAccountID("");
    // With both ids empty, the built-in account number is written until a default account id is
    // set, which is trimmed.
    EXPECT_EQ(ValueOf(header(), "<ACCTID>"), "10000001");
    TOFXParser::SetDefaultAccountID("  42 ");
    EXPECT_EQ(ValueOf(header(), "<ACCTID>"), "42");
    // A blank default bank ID is rejected and the built-in one stays.
    TOFXParser::SetDefaultBankID("   ");
    EXPECT_EQ(TOFXParser::GetDefaultBankID(), "122000661");

    // Known account types keep their own word whatever the default type is.
    A->SetAccountType(ACCOUNT_TYPE_CREDITLINE);
    EXPECT_EQ(ValueOf(header(), "<ACCTTYPE>"), "CREDITLINE");
    A->SetAccountType(ACCOUNT_TYPE_SAVING);
    EXPECT_EQ(ValueOf(header(), "<ACCTTYPE>"), "SAVINGS");
    // The user's account type decides the kind of statement.
    A->SetTargetAccountRawType("Visa");
    EXPECT_EQ(header().first(), "<CCSTMTTRNRS>");

    // The account currency is used until a forced currency overrides it; the forced one also
    // becomes the default currency.
    A->SetCurrency("eur");
    EXPECT_EQ(ValueOf(header(), "<CURDEF>"), "EUR");
    TOFXParser::SetForceCurrency(true, "gbp");
    EXPECT_EQ(ValueOf(header(), "<CURDEF>"), "GBP");
    EXPECT_EQ(ValueOf(header(), "<CURDEF>"), TOFXParser::GetDefaultCurrency().toUpper());
}

TEST_F(OFXWriterTest, DateTimeTextsByVersionAndZone)
{
    const rtl::TDateTime d = Day(2018, 3, 5);
    // Under the fixture's defaults the regular form is date, time with milliseconds and the zone
    // in whole hours; the short form drops the time.
    EXPECT_EQ(TOFXParser::OFXDateToStr(d, ""), "20180305000000.000[-5]");
    EXPECT_EQ(TOFXParser::OFXDateToStrShort(d), "20180305[-5]");
    // A zero date gives the test clock's time.
    EXPECT_EQ(TOFXParser::OFXDateToStr(0, ""), kNowText);

    // The offset in seconds is cut toward zero to whole hours and clamped to -12..12: 5.5 h gives
    // 5, -3.5 h gives -3, 13 h gives 12 and -14 h gives -12.
    const std::pair<int, const char *> zones[] = {
        {13 * 3600, "[12]"}, {5 * 3600 + 1800, "[5]"}, {-(3 * 3600 + 1800), "[-3]"}, {0, "[0]"}, {-14 * 3600, "[-12]"}};
    for (const auto &[offset, suffix] : zones) {
        const int o = offset;
        TOFXParser::SetZoneOffsetSource([o](rtl::TDateTime) { return o; });
        EXPECT_EQ(TOFXParser::OFXDateToStr(d, ""), QString("20180305000000.000") + suffix) << offset;
    }
    // The checks that follow run with a zone of -3 h.
    TOFXParser::SetZoneOffsetSource([](rtl::TDateTime) { return -3 * 3600; });

    QStringList versions;
    TOFXParser::FillOFXVersions(versions);
    // MS Money 99 writes no milliseconds and no zone.
    TOFXParser::SetOFXVersion(TOFXParser::OFXVersionMSMoney99);
    EXPECT_EQ(TOFXParser::OFXDateToStr(d, ""), "20180305000000");
    // PeachTree writes the date alone; here a zero date is not replaced by now but printed as the
    // day that a zero TDateTime stands for.
    TOFXParser::SetOFXVersion(TOFXParser::OFXVersionPeachTree);
    EXPECT_EQ(TOFXParser::OFXDateToStr(d, ""), "20180305");
    EXPECT_EQ(TOFXParser::OFXDateToStr(0, ""), "18991230");
    // Domínio writes seconds without milliseconds but with the zone; adding half a day gives
    // 12:00.
    TOFXParser::SetOFXVersion(TOFXParser::OFXVersionDominio);
    EXPECT_EQ(TOFXParser::OFXDateToStr(d + 0.5, ""), "20180305120000[-3]");
    // A date that cannot be written gives the current date and time.
    TOFXParser::SetOFXVersion(TOFXParser::OFXVersionRegular);
    // The fallback to now also takes its zone from the current offset source, hence [-3].
    EXPECT_EQ(TOFXParser::OFXDateToStr(1e12, ""), "20240615103000.000[-3]");
}

TEST_F(OFXWriterTest, DominioLeavesOutTheOkMessageAndSpeaksPortuguese)
{
    TOFXParser::SetOFXVersion(TOFXParser::OFXVersionDominio);
    const QStringList lines = Lines([](QStringList &l) { TOFXParser::AddOFXHeader(l, ""); });
    // Domínio drops the OK message from the sign-on status and switches the language to POR.
    EXPECT_FALSE(lines.contains("<MESSAGE>OK"));
    EXPECT_TRUE(lines.contains("<LANGUAGE>POR"));
}

TEST_F(OFXWriterTest, SelectionListsAndTheirIndexVariables)
{
    // Filling replaces the list's content rather than appending to it.
    QStringList list{"stale"};
    TOFXParser::FillOFXVersions(list);
    EXPECT_EQ(list, QStringList({"Regular OFX", "QB Online", "YNAB", "iBank", "Ariett", "MS Money 99",
                                 "GoDaddy Outright", "PeachTree", QString::fromUtf8("Dom\u00ednio Cont\u00e1bil"),
                                 "Xero", "Simply Accounting"}));
    // The version constants are indices into the list above; for example, PeachTree is the eighth
    // entry, index 7.
    EXPECT_EQ(TOFXParser::OFXVersionRegular, 0);
    EXPECT_EQ(TOFXParser::OFXVersionPeachTree, 7);
    EXPECT_EQ(TOFXParser::OFXVersionSimplyAccounting, 10);
    TOFXParser::FillQFXVersions(list);
    EXPECT_EQ(list, QStringList({"Quicken 2018", "Quicken 2017", "Quicken 2016", "Quicken 2015", "YNAB",
                                 "As regular QFX"}));
    EXPECT_EQ(TOFXParser::QFXVersionYNAB, 4);
    TOFXParser::FillOFXEncoding(list);
    // The encoding list has no "Unicode" entry, although SetEncoding accepts that name.
    EXPECT_EQ(list, QStringList({"Western", "UTF8", "Polish", "Hebrew", "Japanese"}));
    TOFXParser::FillCurrencies(list);
    // The list has 176 entries but only 169 distinct ones, so seven names occur more than once;
    // USD sits at both index 0 and index 158, and the two crypto currencies close the list.
    ASSERT_EQ(list.size(), 176);
    EXPECT_EQ(list.at(0), "USD");
    EXPECT_EQ(list.at(158), "USD");
    EXPECT_EQ(list.at(174), "BTC");
    EXPECT_EQ(list.at(175), "ETH");
    EXPECT_EQ(QSet<QString>(list.begin(), list.end()).size(), 169);
    EXPECT_TRUE(list.contains("JAD"));
}

TEST_F(OFXWriterTest, AccountTypeWordsAndAsciiReduction)
{
    const std::pair<const char *, const char *> types[] = {{"Checking", "CHECKING"}, {"Visa", "CREDITCARD"},
                                                           {"Invst", "INVESTMENT"}, {"CREDITLINE", "CREDITLINE"},
                                                           {"Savings", "SAVINGS"},  {"Oth A", "CHECKING"}};
    // Raw type names map to OFX words; a name the mapping does not know, such as "Oth A", falls
    // back to CHECKING.
    for (const auto &[raw, word] : types)
        EXPECT_EQ(TOFXParser::OFXAccountType(raw), QString(word)) << raw;

    const QString text = QString::fromUtf8("Caf\u00e9\tR\u00f8d \U0001F600");
    // Western reduces each non-ASCII character to '?', the emoji's surrogate pair to a single '?',
    // and the tab to a blank.
    EXPECT_EQ(TOFXParser::NormalizeASCII(text), "Caf? R?d ?");
    TOFXParser::SetEncoding("UTF8");
    // With UTF8 the text comes back unchanged, tab included.
    EXPECT_EQ(TOFXParser::NormalizeASCII(text), text);
}

TEST_F(OFXWriterTest, PaymentRecordInElementOrder)
{
    auto A = Account(ACCOUNT_TYPE_CHEQUING);
    auto T = Payment(A.get());
    const QStringList lines = Transaction(*T);
    // There are eight lines: open, type, date, amount, FITID, NAME, MEMO and close.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.mid(0, 4), QStringList({"<STMTTRN>", "<TRNTYPE>DEBIT", "<DTPOSTED>20180305000000.000[-5]",
                                            "<TRNAMT>-12.34"}));
    // Without a reference, the FITID is generated from "R", the clock's time to the millisecond
    // and a trailing counter.
    EXPECT_TRUE(QRegularExpression("^<FITID>R20240615103000000\\d+$").match(lines.at(4)).hasMatch()) << lines.at(4).toStdString();
    EXPECT_EQ(lines.mid(5), QStringList({"<NAME>ACME", "<MEMO>coffee", "</STMTTRN>"}));

    // With a check number and a bank reference: FITID, CHECKNUM, REFNUM, NAME, MEMO.
    T->SetCheckNum("<101>");
    // Reference becomes the FITID and Reference2 the REFNUM; the check number turns the type to
    // CHECK and is written without its angle brackets.
    T->SetReference("F1");
    T->SetReference2("B2");
    const QStringList check = Transaction(*T);
    EXPECT_EQ(check, QStringList({"<STMTTRN>", "<TRNTYPE>CHECK", "<DTPOSTED>20180305000000.000[-5]", "<TRNAMT>-12.34",
                                  "<FITID>F1", "<CHECKNUM>101", "<REFNUM>B2", "<NAME>ACME", "<MEMO>coffee",
                                  "</STMTTRN>"}));
    // The writer strips the brackets in the transaction itself, so its CheckNum now reads back as
    // 101.
    EXPECT_EQ(T->CheckNum(), "101");
}

TEST_F(OFXWriterTest, TransactionTypes)
{
    auto A = Account(ACCOUNT_TYPE_CHEQUING);
    auto card = Account(ACCOUNT_TYPE_CREDITCARD, "9");
    struct Case {
        TParsedAccount *account;
        double amount;
        const char *check;
        bool numericOnly;
        bool xero;
        const char *type;
        const char *checkLine;
    };
    // Traced cases: a zero amount is a DEBIT. A positive amount stays a CREDIT even with a check
    // number, which is still written. With numeric-only checks, "A12" and "0" give a DEBIT and no
    // CHECKNUM. A 16-digit number is cut to its first 12 characters. Card accounts write neither
    // CHECK nor CHECKNUM. Xero keeps CHECKNUM but writes DEBIT.
    const Case cases[] = {
        {A.get(), 0.01, "", false, false, "CREDIT", "(none)"},
        {A.get(), 0, "", false, false, "DEBIT", "(none)"},
        {A.get(), 0, "7", false, false, "CHECK", "7"},
        {A.get(), -5, "A12", false, false, "CHECK", "A12"},
        {A.get(), -5, "A12", true, false, "DEBIT", "(none)"},
        {A.get(), -5, "0", true, false, "DEBIT", "(none)"},
        {A.get(), -5, "12", true, false, "CHECK", "12"},
        {A.get(), -5, "1234567890123456", false, false, "CHECK", "123456789012"},
        {A.get(), 5, "12", false, false, "CREDIT", "12"},
        {card.get(), -5, "12", false, false, "DEBIT", "(none)"},
        {A.get(), -5, "12", false, true, "DEBIT", "12"},
    };
    for (const Case &c : cases) {
        // Both settings persist, so each case sets them again.
        TOFXParser::SetNonNumericChecks(!c.numericOnly);
        TOFXParser::SetOFXVersion(c.xero ? TOFXParser::OFXVersionXero : TOFXParser::OFXVersionRegular);
        auto T = Payment(c.account, c.amount);
        T->SetCheckNum(c.check);
        const QStringList lines = Transaction(*T);
        EXPECT_EQ(ValueOf(lines, "<TRNTYPE>"), QString(c.type)) << c.amount << " " << c.check;
        EXPECT_EQ(ValueOf(lines, "<CHECKNUM>"), QString(c.checkLine)) << c.amount << " " << c.check;
    }
}

TEST_F(OFXWriterTest, PayeeAndMemoPreparation)
{
    auto A = Account(ACCOUNT_TYPE_CHEQUING);
    auto T = Payment(A.get(), -1, "A&B <Corner> Shop of the very long name", "Line<BR>two & <b>three</b>");
    QStringList lines = Transaction(*T);
    // Ampersands become blanks, angle brackets are removed and the name is cut to 32 characters:
    // "A B Corner Shop of the very long".
    EXPECT_EQ(ValueOf(lines, "<NAME>"), "A B Corner Shop of the very long");
    // The <BR> tag disappears entirely, while "<b>" only loses its brackets; "&" becomes a blank,
    // which leaves three blanks after "Linetwo".
    EXPECT_EQ(ValueOf(lines, "<MEMO>"), "Linetwo   bthree/b");

    // YNAB keeps the full name, whether it is chosen as the OFX version or as the QFX version.
    TOFXParser::SetOFXVersion(TOFXParser::OFXVersionYNAB);
    lines = Transaction(*T);
    EXPECT_EQ(ValueOf(lines, "<NAME>"), "A B Corner Shop of the very long name");
    TOFXParser::SetOFXVersion(TOFXParser::OFXVersionRegular);
    TOFXParser::SetQFXVersion(TOFXParser::QFXVersionYNAB);
    EXPECT_EQ(ValueOf(Transaction(*T), "<NAME>"), "A B Corner Shop of the very long name");
    TOFXParser::SetQFXVersion(-3);

    // Adding the description joins payee and memo with one blank.
    TOFXParser::SetAddDescriptionToPayee(true);
    T->SetPayee("Shop");
    T->SetMemo("ref 9");
    EXPECT_EQ(ValueOf(Transaction(*T), "<NAME>"), "Shop ref 9");
    TOFXParser::SetAddDescriptionToPayee(false);

    // A limit of 5 leaves "ref 9", exactly 5 characters, whole and cuts "abcdefgh" to "abcde".
    TOFXParser::SetLimitMemo(true, 5);
    EXPECT_EQ(ValueOf(Transaction(*T), "<MEMO>"), "ref 9");
    T->SetMemo("abcdefgh");
    EXPECT_EQ(ValueOf(Transaction(*T), "<MEMO>"), "abcde");

    // Western reduces to ASCII; UTF-8 keeps the letters.
    T->SetPayee(QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(ValueOf(Transaction(*T), "<NAME>"), "Caf?");
    TOFXParser::SetEncoding("UTF8");
    EXPECT_EQ(ValueOf(Transaction(*T), "<NAME>"), QString::fromUtf8("Caf\u00e9"));

    // Domínio: generated check numbers, and no payee when the memo begins with it.
    TOFXParser::SetOFXVersion(TOFXParser::OFXVersionDominio);
    T->SetRow(7);
    T->SetPayee("Shop");
    T->SetMemo("Shop 12");
    lines = Transaction(*T);
    // The generated check number is the posting date followed by the row: 20180305 and 7 give
    // 201803057.
    EXPECT_EQ(ValueOf(lines, "<CHECKNUM>"), "201803057");
    EXPECT_EQ(ValueOf(lines, "<NAME>"), "(none)");
}

TEST_F(OFXWriterTest, TransactionIdentifiers)
{
    auto A = Account(ACCOUNT_TYPE_CHEQUING);
    auto T = Payment(A.get());
    auto U = Payment(A.get());
    // Two generated identifiers in the same millisecond differ through the counter.
    const QString first = ValueOf(Transaction(*T), "<FITID>");
    const QString second = ValueOf(Transaction(*U), "<FITID>");
    EXPECT_NE(first, second);
    // The first generated id starts with "R" and the clock's time to the millisecond.
    EXPECT_TRUE(first.startsWith("R20240615103000000"));

    T->SetReference("bank&1");
    // An existing reference is used as the FITID, escaped.
    EXPECT_EQ(ValueOf(Transaction(*T), "<FITID>"), "bank&amp;1");
    // Generating unique references ignores the transaction's own reference.
    TOFXParser::SetGenerateUniqueReference(true);
    EXPECT_TRUE(ValueOf(Transaction(*T), "<FITID>").startsWith("R2024"));
    // Deterministic references depend on the transaction's content, not on the clock or counter: T
    // and U hold the same data and get the same id, and changing U's payee changes it.
    TOFXParser::SetDeterministicReference(true);
    const QString hashed = ValueOf(Transaction(*T), "<FITID>");
    EXPECT_EQ(hashed, ValueOf(Transaction(*T), "<FITID>"));
    EXPECT_EQ(hashed, ValueOf(Transaction(*U), "<FITID>"));
    EXPECT_TRUE(QRegularExpression("^R\\d+$").match(hashed).hasMatch());
    U->SetPayee("Other");
    EXPECT_NE(hashed, ValueOf(Transaction(*U), "<FITID>"));
}

TEST_F(OFXWriterTest, SplitParentWritesItsPartsWithAmounts)
{
    auto A = Account(ACCOUNT_TYPE_CHEQUING);
    // The part amounts -30 and -20 add up to the parent's -50; the zero part is skipped on output.
    auto T = Payment(A.get(), -50, "Shop", "weekly");
    T->SetRawMemo("weekly");
    qiftest::AddPart(*T, "", "Food", -30);
    qiftest::AddPart(*T, "", "Fuel", -20);
    // Only the second part has a memo of its own.
    T->Split()[1]->SetRawMemo("own memo");
    qiftest::AddPart(*T, "", "Nothing", 0);
    QStringList lines = Transaction(*T);
    EXPECT_EQ(lines.count("<STMTTRN>"), 2);
    EXPECT_EQ(lines.filter("<TRNAMT>"), QStringList({"<TRNAMT>-30.00", "<TRNAMT>-20.00"}));
    // Each part's NAME is its category, "- " and the parent payee. Its MEMO is the category, " - "
    // and the parent memo, unless the part has a memo of its own. All parts share the parent's
    // date.
    EXPECT_EQ(lines.filter("<NAME>"), QStringList({"<NAME>Food- Shop", "<NAME>Fuel- Shop"}));
    EXPECT_EQ(lines.filter("<MEMO>"), QStringList({"<MEMO>Food - weekly", "<MEMO>own memo"}));
    EXPECT_EQ(lines.filter("<DTPOSTED>"), QStringList(2, "<DTPOSTED>20180305000000.000[-5]"));
    // Writing stores the built name on the part as its mapped payee.
    EXPECT_EQ(T->Split()[0]->MappedPayee(), "Food- Shop");

    // With split parts not written separately, the parent is written once with its full amount.
    TOFXParser::MakeSplitTransactionsSeparate(false);
    lines = Transaction(*T);
    EXPECT_EQ(lines.count("<STMTTRN>"), 1);
    EXPECT_EQ(ValueOf(lines, "<TRNAMT>"), "-50.00");
}

TEST_F(OFXWriterTest, InvestmentCashTransactionsEachInTheirOwnWrapper)
{
    auto A = Account(ACCOUNT_TYPE_INVESTMENT);
    auto zero = Payment(A.get(), 0);
    // A zero amount produces no lines at all.
    EXPECT_TRUE(Lines([&](QStringList &l) { TOFXParser::AddInvestmentBankTransaction(l, *zero); }).isEmpty());

    auto T = Payment(A.get(), 25, "Dividend", "");
    QStringList lines = Lines([&](QStringList &l) { TOFXParser::AddInvestmentBankTransaction(l, *T); });
    EXPECT_EQ(lines.first(), "<INVBANKTRAN>");
    // The fund subaccount follows the inner STMTTRN and carries its closing tag on the same line.
    EXPECT_EQ(lines.mid(lines.size() - 3),
              QStringList({"</STMTTRN>", "<SUBACCTFUND>CASH</SUBACCTFUND>", "</INVBANKTRAN>"}));

    qiftest::AddPart(*T, "", "Div", 20);
    qiftest::AddPart(*T, "", "Int", 5);
    lines = Lines([&](QStringList &l) { TOFXParser::AddInvestmentBankTransaction(l, *T); });
    // With parts, each part gets a wrapper of its own.
    EXPECT_EQ(lines.count("<INVBANKTRAN>"), 2);
    EXPECT_EQ(lines.count("</INVBANKTRAN>"), 2);
    EXPECT_EQ(lines.count("<STMTTRN>"), 2);
    // Each wrapper holds exactly one statement transaction.
    int depth = 0, inWrapper = 0;
    for (const QString &line : lines) {
        // depth shows that a wrapper is open and not nested; inWrapper counts the STMTTRN lines
        // since the last opening.
        if (line == "<INVBANKTRAN>") {
            ++depth;
            inWrapper = 0;
        } else if (line == "<STMTTRN>") {
            ++inWrapper;
            EXPECT_EQ(depth, 1);
            EXPECT_EQ(inWrapper, 1);
        } else if (line == "</INVBANKTRAN>") {
            --depth;
        }
    }
}

TEST_F(OFXWriterTest, BuysAndSells)
{
    auto A = Account(ACCOUNT_TYPE_INVESTMENT);
    // The amount of -1005 is 10 units at 100 plus a commission of 5.
    auto T = Payment(A.get(), -1005, "Broker", "");
    T->SetInvestmentAction("Buy Shares");
    T->SetSecurityID("1");
    T->SetSecurityType("INTERNAL");
    T->SetQuantity(10);
    T->SetPrice(100);
    T->SetCommission(5);
    T->SetReference("F&1");
    T->SetReference2("REF");
    const QStringList buy = Lines([&](QStringList &l) { TOFXParser::AddInvestmentTransaction(l, *T); });
    const QString d = "20180305000000.000[-5]";
    // A buy becomes BUYMF/INVBUY: the FITID is escaped, trade and settle dates are the posting
    // date, units and price have four decimals, commission and total two, and both subaccounts are
    // CASH.
    EXPECT_EQ(buy, QStringList({"<BUYMF>", "<INVBUY>", "<INVTRAN>", "<FITID>F&amp;1", "<DTTRADE>" + d,
                                "<DTSETTLE>" + d, "</INVTRAN>", "<SECID>", "<UNIQUEID>1", "<UNIQUEIDTYPE>INTERNAL",
                                "</SECID>", "<UNITS>10.0000", "<UNITPRICE>100.0000", "<COMMISSION>5.00",
                                "<TOTAL>-1005.00", "<SUBACCTSEC>CASH", "<SUBACCTFUND>CASH", "</INVBUY>",
                                "<BUYTYPE>BUY</BUYTYPE>", "</BUYMF>"}));

    // A sell uses SELLMF/INVSELL and writes the units as a negative number.
    T->SetInvestmentAction("Sell");
    T->SetAmount(440);
    T->SetQuantity(4);
    T->SetCommission(0);
    T->SetReference("");
    const QStringList sell = Lines([&](QStringList &l) { TOFXParser::AddInvestmentTransaction(l, *T); });
    EXPECT_EQ(sell.mid(0, 3), QStringList({"<SELLMF>", "<INVSELL>", "<INVTRAN>"}));
    // The generated FITID of an investment record starts from the transaction's date, 2018-03-05,
    // rather than from the clock.
    EXPECT_TRUE(QRegularExpression("^<FITID>R20180305000000\\d+$").match(sell.at(3)).hasMatch());
    EXPECT_EQ(ValueOf(sell, "<UNITS>"), "-4.0000");
    EXPECT_EQ(ValueOf(sell, "<TOTAL>"), "440.00");
    EXPECT_EQ(ValueOf(sell, "<COMMISSION>"), "0.00");
    EXPECT_EQ(sell.mid(sell.size() - 3), QStringList({"</INVSELL>", "<SELLTYPE>SELL</SELLTYPE>", "</SELLMF>"}));

    // Without a buy or sell action the sign of the quantity decides; no quantity, no record.
    T->SetInvestmentAction("ReinvDiv");
    T->SetQuantity(-2);
    // A negative quantity, here -2, makes the record a sell.
    EXPECT_EQ(Lines([&](QStringList &l) { TOFXParser::AddInvestmentTransaction(l, *T); }).first(), "<SELLMF>");
    T->SetQuantity(0);
    EXPECT_TRUE(Lines([&](QStringList &l) { TOFXParser::AddInvestmentTransaction(l, *T); }).isEmpty());
    // The action is trimmed and upper-cased; " buyx " maps to BUY and "Div" to DIV.
    EXPECT_EQ(TOFXParser::GetInvestmentAction(" buyx "), "BUY");
    EXPECT_EQ(TOFXParser::GetInvestmentAction("Div"), "DIV");
}

TEST_F(OFXWriterTest, SecurityListEscapesEveryValue)
{
    TSecurity plain;
    plain.ID = "123456789";
    plain.TypeID = "CUSIP";
    plain.Name = "A&B Fund";
    TSecurity marked;
    marked.ID = "1<2";
    marked.TypeID = "INTERNAL";
    marked.Name = "X";
    marked.Ticker = "T&T";
    const QStringList lines =
        Lines([&](QStringList &l) { TOFXParser::OFXSecurities(l, {&plain, &marked}); });
    // Each security gets an MFINFO with MFTYPE OTHER. TICKER is written only for the security that
    // has one, and every value is escaped.
    EXPECT_EQ(lines, QStringList({"<SECLISTMSGSRSV1>", "<SECLIST>", "<MFINFO>", "<SECINFO>", "<SECID>",
                                  "<UNIQUEID>123456789", "<UNIQUEIDTYPE>CUSIP", "</SECID>", "<SECNAME>A&amp;B Fund",
                                  "</SECINFO>", "<MFTYPE>OTHER", "</MFINFO>", "<MFINFO>", "<SECINFO>", "<SECID>",
                                  "<UNIQUEID>1&lt;2", "<UNIQUEIDTYPE>INTERNAL", "</SECID>", "<SECNAME>X",
                                  "<TICKER>T&amp;T", "</SECINFO>", "<MFTYPE>OTHER", "</MFINFO>", "</SECLIST>",
                                  "</SECLISTMSGSRSV1>"}));
}

// OFX numbers are written with "." and without grouping under any locale; values of the
// security list lose their control characters too.
TEST_F(OFXWriterTest, NumbersUnderADecimalCommaLocaleKeepThePoint)
{
    // A copy of the US settings with a comma decimal separator and a point thousands separator,
    // made current for the lifetime of scoped.
    rtl::TFormatSettings german = rtl::TFormatSettings::EnglishUS();
    german.DecimalSeparator = u',';
    german.ThousandSeparator = u'.';
    rtl::ScopedFormatSettings scoped(german);

    auto A = Account(ACCOUNT_TYPE_CHEQUING);
    auto T = Payment(A.get(), -1234.5);
    // Amounts keep two decimals and the point under these settings, with no grouping.
    EXPECT_EQ(ValueOf(Transaction(*T), "<TRNAMT>"), "-1234.50");
    A->SetBalance(98765.25);
    EXPECT_EQ(ValueOf(Lines([&](QStringList &l) { TOFXParser::AddAccountFooter(l, *A); }), "<BALAMT>"), "98765.25");

    auto I = Account(ACCOUNT_TYPE_INVESTMENT);
    auto trade = Payment(I.get(), -12345.5, "Broker", "");
    trade->SetInvestmentAction("Buy");
    trade->SetQuantity(1234.5);
    trade->SetPrice(10.0001);
    trade->SetCommission(1.5);
    const QStringList buy = Lines([&](QStringList &l) { TOFXParser::AddInvestmentTransaction(l, *trade); });
    // Units and price keep four decimals, commission and total two.
    EXPECT_EQ(ValueOf(buy, "<UNITS>"), "1234.5000");
    EXPECT_EQ(ValueOf(buy, "<UNITPRICE>"), "10.0001");
    EXPECT_EQ(ValueOf(buy, "<COMMISSION>"), "1.50");
    EXPECT_EQ(ValueOf(buy, "<TOTAL>"), "-12345.50");

    TSecurity hostile;
    hostile.ID = QString::fromUtf8("12\x01" "3");
    hostile.TypeID = "CUSIP";
    hostile.Name = QString::fromUtf8("A\u2028B\x0b" "C");
    hostile.Ticker = "T\rX";
    const QStringList list = Lines([&](QStringList &l) { TOFXParser::OFXSecurities(l, {&hostile}); });
    // The control character, U+2028, the vertical tab and the CR each become a blank.
    EXPECT_TRUE(list.contains("<UNIQUEID>12 3"));
    EXPECT_TRUE(list.contains("<SECNAME>A B C"));
    EXPECT_TRUE(list.contains("<TICKER>T X"));
}

TEST_F(OFXWriterTest, SecurityRegisteredByIdentifierKeepsIt)
{
    // Registers exactly one security; it is stored under the identifier given.
    RegisterSecurityLookup("123456789", "CUSIP", "ACME Corp", "ACM");
    ASSERT_EQ(Securities().Count(), 1);
    EXPECT_EQ(Securities().Item(0)->ID, "123456789");
    const QStringList lines =
        Lines([&](QStringList &l) { TOFXParser::OFXSecurities(l, {Securities().Item(0)}); });
    EXPECT_TRUE(lines.contains("<UNIQUEID>123456789"));
}

TEST_F(OFXWriterTest, RowCounterCountsUp)
{
    // Each call returns one more than the previous call.
    const int a = RowCounter();
    EXPECT_EQ(RowCounter(), a + 1);
}

// A document of many records, written in UTF-8 or Western (encoded batch by batch as it is
// written), holds from its root on the same text as the Central European document, which is
// encoded in one piece.
TEST_F(OFXWriterTest, DocumentEncodedInBatchesHoldsTheTextOfOneEncodedWhole)
{
    const struct {
        const char *encoding;
        int codePage;
        QString payee;  // each encoding's own letters
    } cases[] = {{"UTF8", rtl::CP_UTF8, QStringLiteral("Sklep \u0142\u00F3d\u017A")}, {"Western", 1252, "Shop"}};
    for (const auto &c : cases) {
        QString bodies[2];
        // Pass 0 writes in the case's encoding and pass 1 in Polish, decoded with code page 1250.
        for (int k = 0; k < 2; ++k) {
            TParsedTransactionList list;
            TParsedAccount *A = Account(ACCOUNT_TYPE_CHEQUING).release();  // the account list keeps it
            // 900 payments with amounts -1.25, -2.25, and so on, spread over seven payee names.
            for (int i = 0; i < 900; ++i)
                list.Add(Payment(A, -1.25 - i, c.payee + QString::number(i % 7), "memo " + QString::number(i)));
            QByteArray bytes;
            ASSERT_TRUE(WriteOFXDocument(list, false, "Regular OFX", k == 0 ? c.encoding : "Polish", bytes, QString(), true));
            const QString text = rtl::DecodeText(bytes, k == 0 ? c.codePage : 1250);
            // The texts are compared from <OFX> on, because the ENCODING and CHARSET lines of the
            // header differ.
            bodies[k] = text.mid(text.indexOf("<OFX>"));
            list.Clear();
            // Restarting the model between the writes lets the second document start from the same
            // model state as the first.
            ModelShutdown();
            ModelStartup();
        }
        // More than 899 opening tags means all 900 records are present.
        EXPECT_GT(bodies[0].count("<STMTTRN>"), 899) << c.encoding;
        EXPECT_EQ(bodies[0], bodies[1]) << c.encoding;
    }
}

} // namespace
