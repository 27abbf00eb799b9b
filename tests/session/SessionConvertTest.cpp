// Account rows and the conversion to QIF, on the session alone: the rules of an account
// row's type and name, the bytes of the QIF file for each kind of target, securities,
// accounts grouped in one block, the code page, and the names proposed for the file.
#include <map>
#include <vector>

#include "SessionFixture.h"
#include "platform/FormatSettings.h"
#include "support/BankStatementRecords.h"

using moxtest::kBankRecords;
using moxtest::SessionTest;

TEST_F(SessionTest, AccountRowTypeAndNameRules)
{
    // What a user gave rows 2, 4 and 5 in an earlier run; "Bank" and no name elsewhere.
    const std::map<int, QString> types = {{2, QStringLiteral("Cash")}, {4, QStringLiteral("cash")},
                                          {5, QStringLiteral("Bogus")}};
    const std::map<int, QString> names = {{4, QStringLiteral("Joint")}};
    TAccountRowDefaults kept;
    kept.TypeText = [&](int n) { return types.count(n) ? types.at(n) : QStringLiteral("Bank"); };
    kept.Name = [&](int n) { return names.count(n) ? names.at(n) : QString(); };
    const struct {
        quint8 typeCode;
        QString name;  // the account's own name
        QString type, box, targetName;
    } rows[] = {
        {2, QString(), QStringLiteral("CCard"), QStringLiteral("CreditCard"), QStringLiteral("CreditCard")},
        {2, QString(), QStringLiteral("CCard"), QStringLiteral("CreditCard1"), QStringLiteral("CreditCard1")},
        {4, QString(), QStringLiteral("Invst"), QStringLiteral("Investments2"), QStringLiteral("Investments2")},
        {3, QString(), QStringLiteral("Cash"), QStringLiteral("Cash3"), QStringLiteral("Cash3")},
        {0, QString(), QStringLiteral("Cash"), QStringLiteral("Joint"), QString()},
        {1, QString(), QStringLiteral("Bank"), QStringLiteral("Checking5"), QStringLiteral("Checking5")},
        {1, QStringLiteral("Mine"), QStringLiteral("Bank"), QStringLiteral("Mine"), QString()},
    };
    std::vector<TParsedAccount *> accounts;
    for (const auto &r : rows) {
        auto *A = new TParsedAccount();  // the process-wide account list frees it at shut-down
        A->SetAccountType(r.typeCode);
        A->SetAccountName(r.name);
        accounts.push_back(A);
        const std::optional<TAccountRow> row = session->AddAccountMapping(A, kept);
        ASSERT_TRUE(row.has_value());
        const int n = int(accounts.size()) - 1;
        EXPECT_EQ(row->Number, n);
        EXPECT_EQ(TConversionChoices::AccountTypes().value(row->TypeIndex), r.type) << n;
        EXPECT_EQ(A->TargetAccountRawType(), r.type) << n;
        EXPECT_EQ(row->Name, r.box) << n;
        EXPECT_EQ(A->AccountName(), r.box) << n;
        EXPECT_EQ(A->TargetAccountName(), r.targetName) << n;
    }
    EXPECT_FALSE(session->AddAccountMapping(accounts.front(), kept).has_value());  // an account gets one row only
    EXPECT_EQ(session->MappedAccounts(), accounts);
}

TEST_F(SessionTest, ConvertWritesTheExactFileForTargetsWithAndWithoutAccountBlocks)
{
    Load(AppData(QStringLiteral("bank.csv")));
    EXPECT_EQ(Convert(Target(QStringLiteral("Quicken 2017 Win"))),
              QByteArray("!Option:AutoSwitch\n!ACCOUNT\nNChecking\nTBank\n^\n!Clear:AutoSwitch\n"
                         "!ACCOUNT\nNChecking\nTBank\n^\n") +
                  kBankRecords);
    EXPECT_EQ(Convert(Target(QStringLiteral("Quicken 2015-16 Win"))), kBankRecords);

    // Without an imposed format the "QIF Dates:" text applies; an imposed one wins over it.
    for (const auto &[target, date] : {std::pair{"YNAB", "D2024-01-15\n"}, std::pair{"Reckon", "D15/01/2024\n"}})
        EXPECT_TRUE(Convert(Target(QString::fromLatin1(target), QStringLiteral("YYYY-MM-DD"))).contains(date))
            << target;
    EXPECT_EQ(rtl::FormatSettings().DateSeparator, u'/');
}

TEST_F(SessionTest, ConvertWritesOneSecurityBlockPerNameAndKeepsTheDateSeparator)
{
    rtl::TFormatSettings dashed = rtl::TFormatSettings::EnglishUS();
    dashed.DateSeparator = u'-';
    rtl::ScopedFormatSettings scoped(dashed);
    Load(AppData(QStringLiteral("invest.csv")));
    ASSERT_EQ(session->Transactions().Count(), 3);
    const QByteArray out = Convert();
    EXPECT_TRUE(out.startsWith("!Type:Security\nNAcme Corp\nSACME\n^\n!Type:Bank\n")) << out.constData();
    EXPECT_EQ(out.count("!Type:Security"), 1);
    EXPECT_TRUE(out.contains("D04/01'2024\n"));
    EXPECT_EQ(rtl::FormatSettings().DateSeparator, u'-');
}

TEST_F(SessionTest, ConvertGroupsAccountsUnderOneAutoSwitchBlockAndReordersTheList)
{
    Load(AppData(QStringLiteral("accounts.csv")));  // Visa BOOKS, Checking DEPOSIT, VISA FUEL; Visa is a card
    ASSERT_EQ(session->MappedAccounts().size(), 2u);
    const QByteArray out = Convert(Target(QStringLiteral("Quicken 2017 Win")));
    const QByteArray expected = "!Option:AutoSwitch\n"
                                "!ACCOUNT\nNChecking\nTBank\n^\n"
                                "!ACCOUNT\nNVisa\nTCCard\n^\n"
                                "!Clear:AutoSwitch\n"
                                "!ACCOUNT\nNChecking\nTBank\n^\n!Type:Bank\n"
                                "D03/02'2024\nT100.00\nC*\nMDEPOSIT\nPDEPOSIT\n^\n"
                                "!ACCOUNT\nNVisa\nTCCard\n^\n!Type:CCard\n"
                                "D03/01'2024\nT-20.00\nC*\nMBOOKS\nPBOOKS\n^\n"
                                "D03/03'2024\nT-30.00\nC*\nMFUEL\nPFUEL\n^\n";
    EXPECT_EQ(out, expected) << out.constData();
    // The session's own list, and with it the grid, now has the saved order.
    EXPECT_EQ(Cells(QStringLiteral("Name (Payee/r)")), (QStringList{"DEPOSIT", "BOOKS", "FUEL"}));
}

TEST_F(SessionTest, ConvertEncodesInTheAnsiCodePageOfTheLocale)
{
    TInputOptions polish;
    polish.Encoding = QStringLiteral("Polish");
    Load(AppData(QStringLiteral("polish.csv")), polish);  // payee and memo: Łódź Sklep
    ASSERT_EQ(session->Transactions().Count(), 1);
    const struct {
        int codePage;
        QByteArray payee;  // a character the code page lacks is written as '?'
    } cases[] = {
        {1252, "P?\xF3" "d? Sklep\n"},
        {1250, "P\xA3\xF3" "d\x9F Sklep\n"},
        {1251, "P??d? Sklep\n"},
    };
    for (const auto &c : cases) {
        rtl::TFormatSettings settings = rtl::TFormatSettings::EnglishUS();
        settings.AnsiCodePage = c.codePage;
        rtl::ScopedFormatSettings scoped(settings);
        const QByteArray out = Convert();
        EXPECT_TRUE(out.contains(c.payee)) << c.codePage << ": " << out.toHex().constData();
        EXPECT_FALSE(out.startsWith("\xEF\xBB\xBF")) << c.codePage;
    }
}

TEST_F(SessionTest, ProposedNames)
{
    const struct {
        QString box, proposed;
    } cases[] = {
        {QStringLiteral("/data/bank.csv"), QStringLiteral("bank.QIF")},
        {QStringLiteral("/data/bank.qif"), QStringLiteral("bank-new.QIF")},
        {QStringLiteral("/data/bank.2018.csv"), QStringLiteral("bank.QIF")},
        {QStringLiteral("/data/noext"), QStringLiteral("noext.QIF")},
        {QString(), QStringLiteral(".QIF")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TConversionSession::ProposedQIFName(c.box), c.proposed) << c.box.toStdString();
}
