// The QIF writer's target list, the date formats the targets impose, the account type words
// and the account header lines of a section.

#include <gtest/gtest.h>

#include "formats/QIFParser.h"
#include "formats/QIFTestSupport.h"
#include "model/ParsedTransaction.h"

using namespace qiftest;

namespace {

// Positions match the Target enum in the support header, from 0 to 16.
const QStringList TargetNames = {
    "Quicken 2018+ Win", "Quicken 2017 Win",  "Quicken 2015-16 Win",    "Quicken 2014 or earlier",
    "Banktivity",        "MS Money or other", "NetSuite",               "MYOB",
    "Reckon",            "YNAB",              "Quicken 2007 for Mac",   "Quicken UK",
    "AccountEdge",       "old MS Money non US", "Quicken 4",            "Quicken French 2015-16",
    "Quicken French before 2015-16"};

// The parser's index variables, read after AddQIFTargets has run, each one holding its target's
// position in the list.
QList<quint8> IndexVariables()
{
    return {TQIFParser::QIFTargetQuicken2018Win,   TQIFParser::QIFTargetQuicken2017Win,
            TQIFParser::QIFTargetQuicken2015Win,   TQIFParser::QIFTargetQuicken2014,
            TQIFParser::QIFTargetBanktivity,       TQIFParser::QIFTargetMSMoney,
            TQIFParser::QIFTargetNetSuite,         TQIFParser::QIFTargetMYOB,
            TQIFParser::QIFTargetReckon,           TQIFParser::QIFTargetYNAB,
            TQIFParser::QIFTargetQuickenMac2007,   TQIFParser::QIFTargetQuickenUK,
            TQIFParser::QIFTargetAccountEdge,      TQIFParser::QIFTargetMSMoneyNonUS,
            TQIFParser::QIFTargetQuicken4,         TQIFParser::QIFTargetQuickenFrench2015,
            TQIFParser::QIFTargetQuickenFrenchOld};
}

using QIFTargetsTest = QIFWriterTest;

TEST_F(QIFTargetsTest, TargetListHoldsTheSeventeenProgramsInOrderAndNumbersTheirVariables)
{
    // The stale items must vanish: AddQIFTargets replaces the list's contents, it does not append
    // to them.
    QStringList items{"stale item", "another"};
    AddQIFTargets(&items);
    EXPECT_EQ(items, TargetNames);

    QList<quint8> expected;
    for (quint8 i = 0; i < 17; ++i)
        expected.append(i);
    EXPECT_EQ(IndexVariables(), expected);

    // Later calls only copy the list out; nothing is renumbered or appended.
    AddQIFTargets(nullptr);
    QStringList again;
    AddQIFTargets(&again);
    EXPECT_EQ(again, TargetNames);
    EXPECT_EQ(IndexVariables(), expected);
}

TEST_F(QIFTargetsTest, DateFormatImposedByEachTarget)
{
    const QString mdy = "MM/DD'YYYY";
    const QString dmy = "DD/MM/YYYY";
    // An empty entry means the target takes the user's own date format; these are Banktivity, MS
    // Money and YNAB, the Users rows of the table test.
    const QStringList expected = {mdy, mdy, mdy, mdy, "", "", dmy, "DD/MM/YY", dmy,
                                  "", mdy, dmy, dmy, dmy, "MM/DD/YY", mdy, mdy};
    for (quint8 target = 0; target < 17; ++target)
        EXPECT_EQ(TQIFParser::OutputDateFormatForTarget(target), expected[target]) << TargetNames[target].toStdString();
    // An index that names no target imposes nothing.
    EXPECT_EQ(TQIFParser::OutputDateFormatForTarget(17), QString());
    EXPECT_EQ(TQIFParser::OutputDateFormatForTarget(255), QString());
}

TEST_F(QIFTargetsTest, AccountTypeWords)
{
    // Any word that matches no rule falls back to "Bank", including "", "Loan" and "Brokerage";
    // "Investment Cash" maps to "Cash", not "Invst"; " oth l " is trimmed and recased to "Oth L".
    const std::pair<const char *, const char *> cases[] = {
        {"Bank", "Bank"},         {"Checking", "Bank"},     {"Savings", "Bank"},
        {"CCard", "CCard"},       {"Credit Card", "CCard"}, {"MasterCard", "CCard"},
        {"Cash", "Cash"},         {"Investment Cash", "Cash"}, {"Invst", "Invst"},
        {"Investments", "Invst"}, {"CREDITLINE", "Bank"},   {"Brokerage", "Bank"},
        {"Loan", "Bank"},         {"", "Bank"},
        // QIF's own words for other assets and liabilities stay, though they name no type code.
        {"Oth A", "Oth A"},       {" oth l ", "Oth L"},     {"Other Assets", "Bank"},
    };
    for (const auto &[raw, word] : cases)
        EXPECT_EQ(TQIFParser::QIFAccountType(raw), QString(word)) << raw;
}

TEST_F(QIFTargetsTest, AccountHeaderLinesOfTheWorkedCases)
{
    auto checking = MakeAccount("Checking", "Bank");
    QStringList qif{"left over"};
    QStringList accounts;

    // Quicken 2017 opens every section with a block, even in a file of one account.
    TQIFParser::QIFAccountInfo(checking.get(), qif, accounts, Quicken2017Win, 1);
    EXPECT_EQ(accounts, QStringList({"!ACCOUNT", "NChecking", "TBank", "^"}));
    // The leftover line is gone: QIFAccountInfo replaces the section list, while the block is
    // added to the account list.
    EXPECT_EQ(qif, QStringList({"!ACCOUNT", "NChecking", "TBank", "^", "!Type:Bank"}));

    accounts.clear();
    // Quicken 2015-16 writes no block for a bank account, so only the type line remains.
    TQIFParser::QIFAccountInfo(checking.get(), qif, accounts, Quicken2015Win, 1);
    EXPECT_EQ(qif, QStringList({"!Type:Bank"}));
    EXPECT_TRUE(accounts.isEmpty());

    auto broker = MakeAccount("Broker", "Investments");
    // "Investments" maps to "Invst", and for this target that alone is enough to bring the block
    // back.
    TQIFParser::QIFAccountInfo(broker.get(), qif, accounts, Quicken2015Win, 1);
    EXPECT_EQ(accounts, QStringList({"!ACCOUNT", "NBroker", "TInvst", "^"}));
    EXPECT_EQ(qif, QStringList({"!ACCOUNT", "NBroker", "TInvst", "^", "!Type:Invst"}));
}

TEST_F(QIFTargetsTest, AccountLinesGatherEveryBlockAndTheUsersMappingWins)
{
    auto first = MakeAccount("Checking", "Bank");
    auto second = MakeAccount("Visa 1234", "Visa");
    // The target name and type replace the account's own "Visa 1234" and "Visa" in the block.
    second->SetTargetAccountName("Family Card");
    second->SetTargetAccountRawType("CCard");
    auto unnamed = MakeAccount("", "");

    QStringList qif;
    QStringList accounts;
    TQIFParser::QIFAccountInfo(first.get(), qif, accounts, Quicken2014, 3);
    TQIFParser::QIFAccountInfo(second.get(), qif, accounts, Quicken2014, 3);
    EXPECT_EQ(qif, QStringList({"!ACCOUNT", "NFamily Card", "TCCard", "^", "!Type:CCard"}));
    // An account with no name still gets an "N" line, with "Bank" as the fallback type.
    TQIFParser::QIFAccountInfo(unnamed.get(), qif, accounts, Quicken2014, 3);
    EXPECT_EQ(qif, QStringList({"!ACCOUNT", "N", "TBank", "^", "!Type:Bank"}));
    // Transactions without an account form a section without name and type.
    TQIFParser::QIFAccountInfo(nullptr, qif, accounts, Quicken2014, 3);
    EXPECT_EQ(qif, QStringList({"!ACCOUNT", "N", "TBank", "^", "!Type:Bank"}));
    // Four calls, each adding a block of four lines: 4 × 4 = 16.
    EXPECT_EQ(accounts.size(), 16);
    // Only the first three blocks are compared by content; the null-account block was already
    // checked through qif.
    accounts = accounts.mid(0, 12);
    EXPECT_EQ(accounts, QStringList({"!ACCOUNT", "NChecking", "TBank", "^",        //
                                     "!ACCOUNT", "NFamily Card", "TCCard", "^",   //
                                     "!ACCOUNT", "N", "TBank", "^"}));
}

// Which targets open a section with an "!ACCOUNT" block, for a bank account in a file of one
// section, the same in a file of two sections, and an investment account.
TEST_F(QIFTargetsTest, AccountBlockRulePerTarget)
{
    struct Row {
        quint8 target;
        bool bankAlone;
        bool bankOfTwo;
        bool investment;
    };
    const Row rows[] = {
        {Quicken2018Win, false, true, false},  {Quicken2017Win, true, true, true},
        {Quicken2015Win, false, false, true},  {Quicken2014, true, true, true},
        {Banktivity, true, true, true},        {MSMoney, false, false, false},
        {NetSuite, false, false, false},       {MYOB, false, false, false},
        {Reckon, false, false, false},         {YNAB, false, false, false},
        {QuickenMac2007, true, true, true},    {QuickenUK, false, false, false},
        {AccountEdge, false, false, false},    {MSMoneyNonUS, false, false, false},
        {Quicken4, false, false, false},       {QuickenFrench2015, false, false, true},
        {QuickenFrenchOld, true, true, true},  {17, false, false, false},
        {255, false, false, false},
    };
    auto bank = MakeAccount("Checking", "Bank");
    auto broker = MakeAccount("Broker", "Investment");
    // The helper also checks that a block in the section list is the very lines added to the
    // account list, followed by the type line.
    auto hasBlock = [](const TParsedAccount &account, quint8 target, int count) {
        QStringList qif;
        QStringList accounts;
        TQIFParser::QIFAccountInfo(&account, qif, accounts, target, count);
        // The type line is built from the account's final raw type, so any target type overrides
        // are included.
        const QString type = "!Type:" + TQIFParser::QIFAccountType(account.FinalAccountRawType());
        if (accounts.isEmpty()) {
            EXPECT_EQ(qif, QStringList({type}));
            return false;
        }
        EXPECT_EQ(qif, accounts + QStringList({type}));
        return true;
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.target));
        // A count of 2 stands for a file of two sections; only Quicken 2018+ changes its answer
        // between 1 and 2.
        EXPECT_EQ(hasBlock(*bank, row.target, 1), row.bankAlone);
        EXPECT_EQ(hasBlock(*bank, row.target, 2), row.bankOfTwo);
        EXPECT_EQ(hasBlock(*broker, row.target, 1), row.investment);
    }
}

TEST_F(QIFTargetsTest, AccountListGoesInFrontOfTheExistingLines)
{
    auto checking = MakeAccount("Checking", "Bank");
    auto card = MakeAccount("Card", "Credit Card");
    // The entry with a null account writes nothing, so "nothing" does not appear in the result.
    const QList<TQIFParser::TAccountEntry> list = {
        {"Checking", checking.get()}, {"nothing", nullptr}, {"Card", card.get()}};
    QStringList lines{"!Type:Bank", "^"};
    TQIFParser::QIFAccountListInfo(list, lines);
    // The account entries go between "!OPTION:AUTOSWITCH" and "!CLEAR:AUTOSWITCH", and a second
    // "!OPTION:AUTOSWITCH" comes before the lines that were already there.
    EXPECT_EQ(lines, QStringList({"!OPTION:AUTOSWITCH", "NChecking", "TBank", "^", "NCard", "TCCard", "^",
                                  "!CLEAR:AUTOSWITCH", "!OPTION:AUTOSWITCH", "!Type:Bank", "^"}));
}

} // namespace
