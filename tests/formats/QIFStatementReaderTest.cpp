// The QIF statement reader: line splitting, headers and states, records, splits, categories,
// securities, memorised transactions, running balances and file loading.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "formats/QIFParser.h"
#include "formats/StatementTestSupport.h"
#include "model/ParsedTransaction.h"

using namespace stmttest;

namespace {

// Receives what the reader hands over and owns it.
struct TReceived {
    // Transactions handed to the view callback, in the order received.
    TParsedTransactionList Transactions;
    TParsedTransactionList Memorized;
    std::vector<std::unique_ptr<TParsedCategory>> Categories;
    // Each call to the load callback as (mode, progress), in call order.
    QList<std::pair<int, int>> LoadCalls;
    int StopAtCall = -1;  // the load callback answers false from this call on

    // Starts at -1 so a test can tell whether the reader wrote the count of records left out for
    // an unreadable date.
    int UndatedLeftOut = -1;

    // The folder part of the path is dropped in the account's file name ("statement.qif"), and
    // "EUR" becomes each account's currency. With withOptional false, empty category and memorized
    // callbacks are passed, so the reader must release those items itself.
    int Read(QStringList lines, const QString &dateFormat = "m/d/y", bool withOptional = true)
    {
        return TQIFParser::ParseStrings(lines, "/some/folder/statement.qif", Load(), View(),
                                        withOptional ? Category() : TImportCategoryItemCallback(),
                                        withOptional ? MemorizedCallback() : TImportMemorizedItemCallback(),
                                        TImportResetCallback(), dateFormat, "EUR", &UndatedLeftOut);
    }
    TLoadCallback Load()
    {
        // LoadCalls is appended first, so with StopAtCall 1 the first call answers true and the
        // second and later ones answer false.
        return [this](int mode, int progress) {
            LoadCalls.append({mode, progress});
            return !(StopAtCall >= 0 && LoadCalls.size() > StopAtCall);
        };
    }
    TImportItemCallback View()
    {
        return [this](TParsedTransaction *T) { Transactions.Add(T); };
    }
    TImportCategoryItemCallback Category()
    {
        return [this](TParsedCategory *C) { Categories.emplace_back(C); };
    }
    TImportMemorizedItemCallback MemorizedCallback()
    {
        return [this](TParsedTransaction *T) { Memorized.Add(T); };
    }
};

using QIFStatementReaderTest = StatementTest;

// The tag is the first character, or two for K and X lines ("KC", "XA"). A sub-key before ":" is
// split off for "!" and "M" lines only. Outer blanks and quotes are trimmed, and FullValue keeps
// the text after the tag as written. Every field is overwritten, even to empty.
TEST(QIFValueTest, SplitsALineIntoCodeSubKeyAndValue)
{
    struct Case {
        const char *line, *tag, *subTag, *value, *fullValue;
    };
    const Case cases[] = {
        {"!Type:Bank", "!", "Type", "Bank", "Type:Bank"},
        {"!Account", "!", "", "Account", "Account"},
        {"  !Option : AutoSwitch  ", "!", "Option", "AutoSwitch", "Option : AutoSwitch"},
        {"MInvoice: 42", "M", "Invoice", "42", "Invoice: 42"},
        {"PACME: Store", "P", "", "ACME: Store", "ACME: Store"},
        {"KC", "KC", "", "", ""},
        {"XAFlat 3", "XA", "", "Flat 3", "Flat 3"},
        {"\"D01/02/2018\"", "D", "", "01/02/2018", "01/02/2018"},
        {"\"", "\"", "", "", ""},
        {"   ", "", "", "", ""},
        {"^", "^", "", "", ""},
    };
    for (const Case &c : cases) {
        TagValue tv{"stale", "stale", "stale", "stale"};
        getQIFValue(c.line, tv);
        EXPECT_EQ(tv.Tag, QString(c.tag)) << c.line;
        EXPECT_EQ(tv.SubTag, QString(c.subTag)) << c.line;
        EXPECT_EQ(tv.Value, QString(c.value)) << c.line;
        EXPECT_EQ(tv.FullValue, QString(c.fullValue)) << c.line;
    }
}

// Row counts handed-over records from 1. Without an "!Account" block the account is named after
// the section type, and Bank maps to the chequing type. The load callback starts at (0, 0) and
// ends at (2, 1).
TEST_F(QIFStatementReaderTest, BankSectionGivesOneTransactionInAnAccountNamedByItsType)
{
    TReceived r;
    EXPECT_EQ(r.Read({"!Type:Bank", "D01/02/2018", "T-12.34", "PACME", "^"}), 1);
    ASSERT_EQ(r.Transactions.Count(), 1);
    const TParsedTransaction *T = r.Transactions[0];
    EXPECT_DOUBLE_EQ(T->Amount(), -12.34);
    EXPECT_DOUBLE_EQ(T->AmountOut(), 12.34);
    EXPECT_EQ(T->Payee(), "ACME");
    EXPECT_EQ(T->RawName(), "ACME");
    EXPECT_EQ(T->RawDate(), "01/02/2018");
    EXPECT_EQ(rtl::DateOf(T->Date()), Day(2018, 1, 2));
    EXPECT_EQ(T->Row(), 1);
    ASSERT_NE(T->Account(), nullptr);
    EXPECT_EQ(T->Account()->AccountName(), "Bank");
    EXPECT_EQ(T->Account()->AccountRawType(), "Bank");
    EXPECT_EQ(T->Account()->AccountType(), ACCOUNT_TYPE_CHEQUING);
    EXPECT_EQ(T->Account()->FileName(), "statement.qif");
    EXPECT_EQ(T->Account()->Currency(), "EUR");
    EXPECT_EQ(r.LoadCalls.first(), std::make_pair(0, 0));
    EXPECT_EQ(r.LoadCalls.last(), std::make_pair(2, 1));
}

// Records before any header share one account with an empty name and unknown type.
TEST_F(QIFStatementReaderTest, FileWithoutHeaderIsOneAccountWithoutNameOrType)
{
    TReceived r;
    EXPECT_EQ(r.Read({"D03/05/2018", "T10", "^", "D03/06/2018", "T-4", "^"}), 2);
    ASSERT_EQ(r.Transactions.Count(), 2);
    const TParsedAccount *A = r.Transactions[0]->Account();
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A, r.Transactions[1]->Account());
    EXPECT_EQ(A->AccountName(), "");
    EXPECT_EQ(A->AccountType(), ACCOUNT_TYPE_UNKNOWN);
}

TEST_F(QIFStatementReaderTest, RecordFieldsReachTheTransaction)
{
    TReceived r;
    // Several A lines are joined with a space into Address, and XA lines likewise into Address2.
    // The colon in the memo stays in the text.
    r.Read({"!Type:CCard", "D12/31/2019", "N1001", "U-5.00", "T-7.50", "U-9.00", "A1 Main St", "ASpringfield",
            "XAFlat 3", "XAFloor 2", "LFood", "CX", "FR", "MInvoice: 42", "PJoe", "^"});
    ASSERT_EQ(r.Transactions.Count(), 1);
    const TParsedTransaction *T = r.Transactions[0];
    EXPECT_EQ(T->CheckNum(), "1001");
    // "U" counts only while no amount is known.
    EXPECT_DOUBLE_EQ(T->Amount(), -7.5);
    EXPECT_EQ(T->Address(), "1 Main St Springfield");
    EXPECT_EQ(T->Address2(), "Flat 3 Floor 2");
    EXPECT_EQ(T->RawCategory(), "Food");
    EXPECT_EQ(T->Cleared(), "X");
    EXPECT_EQ(T->Reimbursed(), "R");
    EXPECT_EQ(T->Memo(), "Invoice: 42");
    EXPECT_EQ(T->RawMemo(), "Invoice: 42");
    EXPECT_EQ(T->Account()->AccountType(), ACCOUNT_TYPE_CREDITCARD);
}

// A "^" at the start of a line is split off as its own line, and "^^" gives two, so a record may
// start on the same line. The caller's list is changed in place to hold the split lines.
TEST_F(QIFStatementReaderTest, CaretGluedToTheNextRecordEndsOneAndStartsTheOther)
{
    TReceived r;
    QStringList lines{"!Type:Bank", "D01/02/2018", "T-1", "^D01/03/2018", "T-2", "^^D01/04/2018", "T-3", "^"};
    EXPECT_EQ(TQIFParser::ParseStrings(lines, "s.qif", r.Load(), r.View(), {}, {}, {}, "m/d/y", ""), 3);
    ASSERT_EQ(r.Transactions.Count(), 3);
    EXPECT_EQ(rtl::DateOf(r.Transactions[1]->Date()), Day(2018, 1, 3));
    EXPECT_DOUBLE_EQ(r.Transactions[1]->Amount(), -2);
    EXPECT_EQ(rtl::DateOf(r.Transactions[2]->Date()), Day(2018, 1, 4));
    EXPECT_DOUBLE_EQ(r.Transactions[2]->Amount(), -3);
    // The list holds the split lines, every one of them read.
    EXPECT_EQ(lines, QStringList({"!Type:Bank", "D01/02/2018", "T-1", "^", "D01/03/2018", "T-2", "^", "^",
                                  "D01/04/2018", "T-3", "^"}));
}

// An empty line followed by a C line ends the record without a "^". The C line then belongs to the
// next record.
TEST_F(QIFStatementReaderTest, EmptyLineBeforeAClearedLineSeparatesTwoRecords)
{
    TReceived r;
    EXPECT_EQ(r.Read({"!Type:Bank", "D01/02/2018", "T-1", "PA", "", "C*", "D01/03/2018", "T-2", "PB", "^"}), 2);
    ASSERT_EQ(r.Transactions.Count(), 2);
    EXPECT_EQ(r.Transactions[0]->Payee(), "A");
    EXPECT_EQ(r.Transactions[1]->Payee(), "B");
    EXPECT_EQ(r.Transactions[1]->Cleared(), "*");
    // An empty line before any other field is just skipped.
    TReceived other;
    EXPECT_EQ(other.Read({"!Type:Bank", "D01/02/2018", "", "T-1", "^"}), 1);
}

TEST_F(QIFStatementReaderTest, SplitLinesGiveSplitPartsAndZeroSplitsAreDropped)
{
    TReceived r;
    // S starts a part, E gives its memo and "$" its amount. Each part takes the parent's payee,
    // date and account. The last record has no "^" and is still handed over at the end of input.
    r.Read({"!Type:Bank", "D01/02/2018", "T-50", "PShop", "SFood", "Elunch", "$-30", "SFuel", "$-20", "^",
            "D01/03/2018", "T-5", "SA", "$0", "SB", "$0", "^", "D01/04/2018", "T-8", "SC", "$0"});
    ASSERT_EQ(r.Transactions.Count(), 3);
    TParsedTransaction *T = r.Transactions[0];
    EXPECT_TRUE(T->SplitParent());
    ASSERT_EQ(T->Split().Count(), 2);
    const TParsedTransaction *first = T->Split()[0];
    EXPECT_TRUE(first->SplitPart());
    EXPECT_EQ(first->RawCategory(), "Food");
    EXPECT_EQ(first->Memo(), "lunch");
    EXPECT_DOUBLE_EQ(first->SplitAmount(), -30);
    EXPECT_EQ(first->Payee(), "Shop");
    EXPECT_EQ(rtl::DateOf(first->Date()), Day(2018, 1, 2));
    EXPECT_EQ(first->Account(), T->Account());
    EXPECT_EQ(T->Split()[1]->RawCategory(), "Fuel");
    EXPECT_DOUBLE_EQ(T->Split()[1]->SplitAmount(), -20);
    // All parts without an amount: no split, also for the last record without "^".
    for (int i : {1, 2}) {
        EXPECT_FALSE(r.Transactions[i]->SplitParent()) << i;
        EXPECT_EQ(r.Transactions[i]->Split().Count(), 0) << i;
    }
    // A "$" line without a part gives the amount, or the amount transferred.
    TReceived amounts;
    amounts.Read({"!Type:Bank", "D01/02/2018", "$-9", "^", "D01/02/2018", "T-4", "$-9", "^"});
    ASSERT_EQ(amounts.Transactions.Count(), 2);
    EXPECT_DOUBLE_EQ(amounts.Transactions[0]->Amount(), -9);
    EXPECT_DOUBLE_EQ(amounts.Transactions[1]->Amount(), -4);
    EXPECT_DOUBLE_EQ(amounts.Transactions[1]->AmountTransferred(), -9);
}

// N is the action in an Invst section and the check number elsewhere. The "!Account" block itself
// is not a transaction.
TEST_F(QIFStatementReaderTest, NumberLineIsAnActionInInvestmentAccountsAndACheckElsewhere)
{
    TReceived r;
    r.Read({"!Type:Invst", "D01/02/2018", "NBuy", "YACME Corp", "I100", "Q10", "O5", "T1005", "^", "!Account",
            "NChecking", "TBank", "^", "!Type:Bank", "D01/02/2018", "NBuy", "T-1", "^"});
    ASSERT_EQ(r.Transactions.Count(), 2);
    const TParsedTransaction *buy = r.Transactions[0];
    EXPECT_EQ(buy->InvestmentAction(), "Buy");
    EXPECT_EQ(buy->RawInvestmentAction(), "Buy");
    EXPECT_EQ(buy->CheckNum(), "");
    EXPECT_EQ(buy->SecurityName(), "ACME Corp");
    EXPECT_DOUBLE_EQ(buy->Price(), 100);
    EXPECT_DOUBLE_EQ(buy->Quantity(), 10);
    EXPECT_DOUBLE_EQ(buy->Commission(), 5);
    EXPECT_EQ(r.Transactions[1]->CheckNum(), "Buy");
    EXPECT_EQ(r.Transactions[1]->InvestmentAction(), "");
}

// The record with an unreadable date is not handed over, not counted in the result, and does not
// take a row. The spaced "D 1/ 2'18" reads as 2 January 2018 under m/d/y.
TEST_F(QIFStatementReaderTest, DateThatIsNoDateLeavesTheRecordOutAndCounted)
{
    TReceived r;
    EXPECT_EQ(r.Read({"!Type:Bank", "Dsoon", "T-1", "^", "D 1/ 2'18", "T-2", "^"}), 1);
    EXPECT_EQ(r.UndatedLeftOut, 1);
    ASSERT_EQ(r.Transactions.Count(), 1);
    // Quicken's spaced form reads once the spaces are gone.
    EXPECT_EQ(rtl::DateOf(r.Transactions[0]->Date()), Day(2018, 1, 2));
    EXPECT_DOUBLE_EQ(r.Transactions[0]->Amount(), -2);
    EXPECT_EQ(r.Transactions[0]->Row(), 1);
}

// With "d/m/y" first, "03/05/2018" reads as 3 May. The order also becomes the preferred format in
// TDateHelper.
TEST_F(QIFStatementReaderTest, DateOrderTriedFirstComesFromTheCaller)
{
    TReceived r;
    r.Read({"!Type:Bank", "D03/05/2018", "T-1", "^"}, "d/m/y");
    ASSERT_EQ(r.Transactions.Count(), 1);
    EXPECT_EQ(rtl::DateOf(r.Transactions[0]->Date()), Day(2018, 5, 3));
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "d/m/y");
}

// Balances run per account: 100 then 100 - 30 = 70 in First, and -5 then -5 - 7 = -12 in Second.
// Each account's Balance ends at its last running value.
TEST_F(QIFStatementReaderTest, EachAccountKeepsItsOwnRunningBalance)
{
    TReceived r;
    r.Read({"!Account", "NFirst", "TBank", "^", "!Type:Bank", "D01/02/2018", "T100", "^", "D01/03/2018", "T-30",
            "^", "!Account", "NSecond", "TCCard", "^", "!Type:CCard", "D01/04/2018", "T-5", "^", "D01/05/2018",
            "T-7", "^"});
    ASSERT_EQ(r.Transactions.Count(), 4);
    const double expected[] = {100, 70, -5, -12};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(r.Transactions[i]->Balance(), expected[i]) << i;
    const TParsedAccount *first = r.Transactions[0]->Account();
    const TParsedAccount *second = r.Transactions[2]->Account();
    ASSERT_NE(first, second);
    EXPECT_EQ(first->AccountName(), "First");
    EXPECT_EQ(second->AccountName(), "Second");
    EXPECT_DOUBLE_EQ(first->Balance(), 70);
    EXPECT_DOUBLE_EQ(second->Balance(), -12);
}

// Accounts listed between "!Option:AutoSwitch" and "!Clear:AutoSwitch", and a block without
// records ("Empty"), create no parsed account.
TEST_F(QIFStatementReaderTest, AccountListAndAccountsWithoutTransactionsLeaveNoAccount)
{
    TReceived r;
    r.Read({"!Option:AutoSwitch", "!Account", "NChecking", "TBank", "^", "NSavings", "TBank", "^",
            "!Clear:AutoSwitch", "!Account", "NEmpty", "TBank", "^", "!Account", "NChecking", "TBank", "^",
            "!Type:Bank", "D01/02/2018", "T-1", "^"});
    ASSERT_EQ(r.Transactions.Count(), 1);
    EXPECT_EQ(r.Transactions[0]->Account()->AccountName(), "Checking");
    ASSERT_EQ(ParsedAccounts().size(), 1u);
    EXPECT_EQ(ParsedAccounts().front(), r.Transactions[0]->Account());
}

// Bank records right after the list fall into an account named after their type. Because they are
// not in an investment account, N stays a check number.
TEST_F(QIFStatementReaderTest, RecordsAfterAnAccountListAreNotFiledUnderItsLastAccount)
{
    TReceived r;
    r.Read({"!Option:AutoSwitch", "!Account", "NBroker", "TInvst", "^", "!Clear:AutoSwitch", "!Type:Bank",
            "D01/02/2018", "N101", "T-1", "^", "!Account", "NBroker", "TInvst", "^", "!Type:Invst", "D01/03/2018",
            "NBuy", "YACME", "Q1", "T-10", "^"});
    ASSERT_EQ(r.Transactions.Count(), 2);
    const TParsedTransaction *check = r.Transactions[0];
    EXPECT_EQ(check->CheckNum(), "101");
    EXPECT_EQ(check->Account()->AccountName(), "Bank");
    EXPECT_EQ(check->Account()->AccountType(), ACCOUNT_TYPE_CHEQUING);
    EXPECT_EQ(r.Transactions[1]->Account()->AccountName(), "Broker");
    EXPECT_EQ(r.Transactions[1]->InvestmentAction(), "Buy");
    EXPECT_EQ(ParsedAccounts().size(), 2u);
}

// These four kinds give the investment type and keep the block's name and raw kind, and N is read
// as an action. An unknown kind keeps the name, and the type then comes from the "!Type:Oth A"
// header as asset.
TEST_F(QIFStatementReaderTest, InvestmentAccountKindsOfAnAccountBlockKeepTheAccountsName)
{
    for (const char *kind : {"Port", "Mutual", "401(k)/403(b)", "Invst"}) {
        TReceived r;
        r.Read({"!Account", "NBrokerage", QString("T") + kind, "^", "!Type:Invst", "D01/02/2018", "NBuy",
                "YACME", "Q1", "T-10", "^"});
        ASSERT_EQ(r.Transactions.Count(), 1) << kind;
        const TParsedAccount *A = r.Transactions[0]->Account();
        EXPECT_EQ(A->AccountName(), "Brokerage") << kind;
        EXPECT_EQ(A->AccountRawType(), kind) << kind;
        EXPECT_EQ(A->AccountType(), ACCOUNT_TYPE_INVESTMENT) << kind;
        EXPECT_EQ(r.Transactions[0]->InvestmentAction(), "Buy") << kind;
    }
    // A kind the reader does not know leaves the type to the section header, and the name.
    TReceived r;
    r.Read({"!Account", "NHouse", "TProperty", "^", "!Type:Oth A", "D01/02/2018", "T1", "^"});
    ASSERT_EQ(r.Transactions.Count(), 1);
    EXPECT_EQ(r.Transactions[0]->Account()->AccountName(), "House");
    EXPECT_EQ(r.Transactions[0]->Account()->AccountType(), ACCOUNT_TYPE_ASSET);
}

TEST_F(QIFStatementReaderTest, CategoryListHandsOverEveryCategoryWithItsRow)
{
    TReceived r;
    // N, D, E or I, B, R and T lines fill name, description, type, budget, tax schedule and tax
    // flag. The input yields a third, nameless category with row 3. Categories are not counted in
    // the result, so it is 0.
    EXPECT_EQ(r.Read({"!Type:Cat", "NFood", "DMeals", "E", "B120.50", "RSched", "T", "^", "NSalary", "I", "^"}), 0);
    ASSERT_EQ(r.Categories.size(), 3u);
    EXPECT_EQ(r.Categories[0]->Name(), "Food");
    EXPECT_EQ(r.Categories[0]->Row(), 1);
    EXPECT_EQ(r.Categories[0]->Description(), "Meals");
    EXPECT_EQ(r.Categories[0]->CategoryType(), "E");
    EXPECT_DOUBLE_EQ(r.Categories[0]->Budget(), 120.5);
    EXPECT_EQ(r.Categories[0]->TaxSchedule(), "Sched");
    EXPECT_TRUE(r.Categories[0]->Tax());
    EXPECT_EQ(r.Categories[1]->Name(), "Salary");
    EXPECT_EQ(r.Categories[1]->CategoryType(), "I");
    EXPECT_EQ(r.Categories[2]->Name(), "");
    EXPECT_EQ(r.Categories[2]->Row(), 3);
    // Without a category callback the categories are released (the sanitizer sees leaks).
    TReceived none;
    EXPECT_EQ(none.Read({"!Type:Cat", "NFood", "^", "NRent", "^"}, "m/d/y", false), 0);
}

TEST_F(QIFStatementReaderTest, SecurityListRegistersEachRecordOnItsOwn)
{
    TReceived r;
    // N, S and T lines give name, ticker and type. A record without an S line is not registered,
    // and the next record's type is not carried over from an earlier one.
    r.Read({"!Type:Security", "NACME Corp", "SACM", "TStock", "^", "NBeta Fund", "TMutual Fund", "^", "NGamma",
            "SGAM", "^"});
    ASSERT_TRUE(SecuritiesExist());
    const TSecurityRegistry &registry = Securities();
    // The second record has no ticker of its own: it is not registered with the first one's.
    ASSERT_EQ(registry.Count(), 2);
    EXPECT_EQ(registry.Item(0)->Name, "ACME Corp");
    EXPECT_EQ(registry.Item(0)->Ticker, "ACM");
    EXPECT_EQ(registry.Item(0)->TypeID, "Stock");
    EXPECT_EQ(registry.Item(1)->Name, "Gamma");
    EXPECT_EQ(registry.Item(1)->Ticker, "GAM");
    EXPECT_EQ(registry.Item(1)->TypeID, "");
}

TEST_F(QIFStatementReaderTest, LastRecordTakesItsSecurityFromTheRegistry)
{
    TReceived r;
    // The last record lacks "^" but is still completed. Its security name is matched to the
    // registry ignoring letter case, so it gets ticker "ACM" and ID "1".
    r.Read({"!Type:Security", "NACME Corp", "SACM", "^", "!Type:Invst", "D01/02/2018", "NBuy", "Yacme corp",
            "Q1", "T-10"});
    ASSERT_EQ(r.Transactions.Count(), 1);
    EXPECT_EQ(r.Transactions[0]->Ticker(), "ACM");
    EXPECT_EQ(r.Transactions[0]->SecurityID(), "1");
}

TEST_F(QIFStatementReaderTest, MemorizedTransactionsGoToTheirOwnCallback)
{
    TReceived r;
    // The K line gives the memorized kind: "KC" the check constant, "KE" the electronic payee
    // text. The result counts memorized records with ordinary ones: 2 + 1 = 3.
    EXPECT_EQ(r.Read({"!Type:Memorized", "KC", "T-10", "PRent", "^", "KE", "PPower", "^", "!Type:Bank",
                      "D01/02/2018", "T-1", "^"}),
              3);
    ASSERT_EQ(r.Memorized.Count(), 2);
    EXPECT_EQ(r.Memorized[0]->TransType(), TQIFParser::QIFMemorizedCheck);
    EXPECT_EQ(r.Memorized[1]->TransType(), "Electronic payee transaction");
    EXPECT_EQ(r.Memorized[0]->Account()->FileName(), "Memorized(Internal)");
    ASSERT_EQ(r.Transactions.Count(), 1);
    // Without that callback they are released and still counted.
    TReceived none;
    EXPECT_EQ(none.Read({"!Type:Memorized", "KC", "T-10", "PRent", "^"}, "m/d/y", false), 1);
    EXPECT_EQ(none.Transactions.Count(), 0);
}

TEST_F(QIFStatementReaderTest, LoadCallbackThatAnswersFalseEndsTheReading)
{
    TReceived r;
    // The load calls are (0, 0), then (1, 0), which answers false. The reader still makes the
    // final mode 2 call, but hands over no records and leaves no account.
    r.StopAtCall = 1;  // the first call with loadmode 1
    EXPECT_EQ(r.Read({"!Type:Bank", "D01/02/2018", "T-1", "^"}), 0);
    EXPECT_EQ(r.Transactions.Count(), 0);
    EXPECT_EQ(r.LoadCalls, (QList<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_TRUE(ParsedAccounts().empty());
}

TEST_F(QIFStatementReaderTest, UnknownHeadersAndStrayCaretsChangeNothing)
{
    TReceived r;
    // Stray carets, unknown headers, an unknown "ZZZ" line and a "!Type:Class" list are passed
    // over. Records in the Bank sections still come through.
    EXPECT_EQ(r.Read({"^", "^", "!Weird:Header", "!Type:Bank", "^", "!Nonsense", "D01/02/2018", "T-1", "PA", "^",
                      "^", "ZZZ", "^", "!Type:Class", "NHome", "^", "!Type:Bank", "D01/03/2018", "T-2", "^"}),
              2);
    ASSERT_EQ(r.Transactions.Count(), 2);
    EXPECT_EQ(r.Transactions[0]->Payee(), "A");
    EXPECT_DOUBLE_EQ(r.Transactions[1]->Amount(), -2);
}

TEST_F(QIFStatementReaderTest, ParseFileTellsAFailureFromAFileWithoutTransactions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TReceived r;
    // r is shared across every parse call, so its transaction list grows from one file to the
    // next.
    auto parse = [&r](const QString &path) {
        return TQIFParser::ParseFile(path, r.Load(), r.View(), {}, {}, {}, "m/d/y", "");
    };
    // A file that cannot be opened gives -1, while an empty file gives 0 with no records.
    EXPECT_EQ(parse(dir.filePath("missing.qif")), -1);
    EXPECT_EQ(parse(dir.path()), -1);  // a folder cannot be read as a file

    QFile empty(dir.filePath("empty.qif"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(parse(empty.fileName()), 0);

    // Not valid UTF-8: read in the locale's ANSI code page (1252 here).
    QFile ansi(dir.filePath("ansi.qif"));
    ASSERT_TRUE(ansi.open(QIODevice::WriteOnly));
    ansi.write("!Type:Bank\nD01/02/2018\nT-1\nPCaf\xE9\n^\n");
    ansi.close();
    // Byte E9 in code page 1252 is "é", so the payee reads "Café".
    EXPECT_EQ(parse(ansi.fileName()), 1);
    ASSERT_EQ(r.Transactions.Count(), 1);
    EXPECT_EQ(r.Transactions[0]->Payee(), QString::fromUtf8("Caf\u00e9"));

    // A UTF-16 file announces itself by its byte-order mark.
    QFile utf16(dir.filePath("utf16.qif"));
    ASSERT_TRUE(utf16.open(QIODevice::WriteOnly));
    utf16.write(QByteArray("\xFF\xFE") + rtl::EncodeText(QString::fromUtf8("!Type:Bank\nD01/02/2018\nT-2\nP\u0141\u00f3d\u017a\n^\n"),
                                                      rtl::CP_UTF16LE));
    utf16.close();
    EXPECT_EQ(parse(utf16.fileName()), 1);
    ASSERT_EQ(r.Transactions.Count(), 2);
    EXPECT_EQ(r.Transactions[1]->Payee(), QString::fromUtf8("\u0141\u00f3d\u017a"));
}

} // namespace
