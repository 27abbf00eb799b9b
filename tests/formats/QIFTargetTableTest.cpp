// One small set of transactions (bank with a check number, a transfer and a split, credit
// card, cash, investment buy and sell) written for each of the 17 targets: date lines,
// cleared lines, account blocks and check-number cuts, compared line for line.

#include <gtest/gtest.h>

#include <vector>

#include "formats/QIFParser.h"
#include "formats/QIFTestSupport.h"
#include "model/ParsedTransaction.h"

using namespace qiftest;

namespace {

enum class DateKind { MdyQuote, Dmy4, Dmy2, Mdy2, Users };
enum class Block { Always, Never, OnlyWithSeveralAccounts, OnlyInvestment };

struct TargetRow {
    quint8 target;
    const char *name;
    DateKind date;
    bool clearedLine;
    Block block;
    bool checkCut;
};

// Rows are in target-position order, so Targets[i].target is i; row.name must equal the entry
// AddQIFTargets lists at that position, which the test checks for each row.
const TargetRow Targets[] = {
    {Quicken2018Win, "Quicken 2018+ Win", DateKind::MdyQuote, true, Block::OnlyWithSeveralAccounts, false},
    {Quicken2017Win, "Quicken 2017 Win", DateKind::MdyQuote, true, Block::Always, false},
    {Quicken2015Win, "Quicken 2015-16 Win", DateKind::MdyQuote, true, Block::OnlyInvestment, false},
    {Quicken2014, "Quicken 2014 or earlier", DateKind::MdyQuote, true, Block::Always, false},
    {Banktivity, "Banktivity", DateKind::Users, true, Block::Always, false},
    {MSMoney, "MS Money or other", DateKind::Users, true, Block::Never, false},
    {NetSuite, "NetSuite", DateKind::Dmy4, false, Block::Never, false},
    {MYOB, "MYOB", DateKind::Dmy2, false, Block::Never, false},
    {Reckon, "Reckon", DateKind::Dmy4, true, Block::Never, false},
    {YNAB, "YNAB", DateKind::Users, true, Block::Never, false},
    {QuickenMac2007, "Quicken 2007 for Mac", DateKind::MdyQuote, true, Block::Always, false},
    {QuickenUK, "Quicken UK", DateKind::Dmy4, true, Block::Never, false},
    {AccountEdge, "AccountEdge", DateKind::Dmy4, false, Block::Never, false},
    {MSMoneyNonUS, "old MS Money non US", DateKind::Dmy4, false, Block::Never, false},
    {Quicken4, "Quicken 4", DateKind::Mdy2, true, Block::Never, true},
    {QuickenFrench2015, "Quicken French 2015-16", DateKind::MdyQuote, true, Block::OnlyInvestment, false},
    {QuickenFrenchOld, "Quicken French before 2015-16", DateKind::MdyQuote, true, Block::Always, false},
};

// Day of March 2018 as the target writes it (the user's format is YYYY-MM-DD here).
QString DateLine(DateKind kind, int day)
{
    // Pads the day to two digits, so day 5 becomes "05" and MdyQuote gives "D03/05'2018", Dmy2
    // gives "D05/03/18".
    const QString dd = QString::number(day).rightJustified(2, u'0');
    switch (kind) {
    case DateKind::MdyQuote:
        return "D03/" + dd + "'2018";
    case DateKind::Dmy4:
        return "D" + dd + "/03/2018";
    case DateKind::Dmy2:
        return "D" + dd + "/03/18";
    case DateKind::Mdy2:
        return "D03/" + dd + "/18";
    case DateKind::Users:
        return "D2018-03-" + dd;
    }
    // Each enumerator returns inside the switch, so this empty result is reached only for a value
    // outside DateKind.
    return QString();
}

class QIFTargetTableTest : public QIFWriterTest {
protected:
    void SetUp() override
    {
        QIFWriterTest::SetUp();
        // Users rows expect dates in this format, as "D2018-03-05".
        TQIFParser::SetDateFormat("YYYY-MM-DD");
        TQIFParser::SetLimitCategory(true);

        // The accounts are owned here and each transaction keeps a pointer to its account, so the
        // accounts must outlive the transactions list.
        checking = MakeAccount("Checking", "Bank");
        visa = MakeAccount("Visa", "Credit Card");
        wallet = MakeAccount("Wallet", "Cash");
        broker = MakeAccount("Broker", "Investment");

        // Transactions are added account by account, so Write opens exactly one section per
        // account; interleaving accounts would open a new section at each change.
        auto bank = Add(*checking, 5, -12.34, "ACME");
        bank->SetMemo("coffee");
        bank->SetRawCategory("Food");
        // Nine digits, so the Quicken4 row can check that only the last four, "3456", are written.
        bank->SetCheckNum("000123456");

        // The raw category is "Transfer", yet the expected record carries "LSavings", the account
        // named in the payee text.
        auto transfer = Add(*checking, 6, -100, "Transfer to Savings");
        transfer->SetRawCategory("Transfer");

        // The parts add up to the total: -30 + -20 = -50.
        auto split = Add(*checking, 7, -50, "Market");
        AddPart(*split, "lunch", "Food", -30);
        AddPart(*split, "", "Fuel", -20);

        Add(*visa, 8, -45.5, "Shop")->SetRawCategory("Shopping");
        Add(*wallet, 9, -8, "Cafe");

        // Quantity 10 at price 100 plus commission 5 gives 1005, the amount without its sign as
        // the expected "T1005.00" line shows.
        auto buy = Add(*broker, 12, -1005, "Broker");
        buy->SetSecurityName("ACME Corp");
        buy->SetInvestmentAction("Buy");
        buy->SetQuantity(10);
        buy->SetPrice(100);
        buy->SetCommission(5);

        // 4 at 110 gives 440, and with no commission no "O" line is expected.
        auto sell = Add(*broker, 13, 440, "Broker");
        sell->SetSecurityName("ACME Corp");
        sell->SetInvestmentAction("Sell");
        sell->SetQuantity(4);
        sell->SetPrice(110);
    }

    // The fixture's vector owns the transaction; the returned raw pointer stays valid as long as
    // the vector holds it.
    TParsedTransaction *Add(TParsedAccount &account, int day, double amount, const char *payee)
    {
        auto T = std::make_unique<TParsedTransaction>(&account);
        T->SetDate(rtl::EncodeDate(2018, 3, day));
        T->SetAmount(amount);
        T->SetPayee(payee);
        transactions.push_back(std::move(T));
        return transactions.back().get();
    }

    // The sections of the file as the conversion asks for them, account after account.
    QStringList Write(quint8 target, QStringList &accountLines)
    {
        QStringList out;
        QStringList buffer;
        const TParsedAccount *previous = nullptr;
        for (const auto &T : transactions) {
            // A new account starts a new section, whose header lines come from QIFAccountInfo with
            // a count of 4, the number of accounts, which is what lets the several-accounts rule
            // apply.
            if (T->Account() != previous) {
                previous = T->Account();
                out += TQIFParser::QIFAccountInfo(previous, buffer, accountLines, target, 4);
            }
            // The arguments mirror Record in the support header; out gathers what each call
            // returns, in transaction order.
            out += TQIFParser::TransactionToQIF(*T, buffer, false, 2, 6, true, target);
        }
        return out;
    }

    std::unique_ptr<TParsedAccount> checking, visa, wallet, broker;
    std::vector<std::unique_ptr<TParsedTransaction>> transactions;
};

QStringList ExpectedFile(const TargetRow &row, QStringList &expectedAccountLines)
{
    // Targets without a cleared line get an empty string here, which is stripped from the finished
    // list at the end.
    const QString c = row.clearedLine ? "C*" : "";
    auto section = [&](const QString &name, const QString &type) {
        QStringList lines;
        // Quicken 2018+ always passes this test because the file has four accounts; the
        // OnlyInvestment targets block only the "Invst" section.
        const bool block = row.block == Block::Always || row.block == Block::OnlyWithSeveralAccounts
                           || (row.block == Block::OnlyInvestment && type == "Invst");
        if (block) {
            const QStringList b{"!ACCOUNT", "N" + name, "T" + type, "^"};
            // Block lines are kept in the account-lines list as well as in the file, since the
            // writer gathers them into its own list too.
            expectedAccountLines += b;
            lines += b;
        }
        lines << "!Type:" + type;
        return lines;
    };
    auto d = [&](int day) { return DateLine(row.date, day); };
    QStringList file;
    file += section("Checking", "Bank");
    // Quicken 4 keeps only the last four digits of "000123456".
    file << d(5) << (row.checkCut ? "N3456" : "N000123456") << "T-12.34" << "LFood" << c << "Mcoffee" << "PACME"
         << "^";
    file << d(6) << "T-100.00" << "LSavings" << c << "PTransfer to Savings" << "^";
    // A split record has no "L" line; each part gives "S" and "$" lines, and an "E" line only when
    // its memo is not empty.
    file << d(7) << "T-50.00" << c << "PMarket" << "Elunch" << "SFood" << "$-30.00" << "SFuel" << "$-20.00" << "^";
    file += section("Visa", "CCard");
    file << d(8) << "T-45.50" << "LShopping" << c << "PShop" << "^";
    file += section("Wallet", "Cash");
    file << d(9) << "T-8.00" << c << "PCafe" << "^";
    file += section("Broker", "Invst");
    // Action words come out upper case, and price and quantity use six decimals against two for
    // the amount.
    file << d(12) << "T1005.00" << c << "YACME Corp" << "NBUY" << "I100.000000" << "Q10.000000" << "O5.000000"
         << "PBroker" << "^";
    file << d(13) << "T440.00" << c << "YACME Corp" << "NSELL" << "I110.000000" << "Q4.000000" << "PBroker" << "^";
    file.removeAll(QString());  // the targets without a cleared line
    return file;
}

TEST_F(QIFTargetTableTest, EveryTargetWritesItsOwnShape)
{
    QStringList names;
    AddQIFTargets(&names);
    // Guards the at() calls below against a shorter list.
    ASSERT_EQ(names.size(), 17);
    for (const TargetRow &row : Targets) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(names.at(row.target), QString(row.name));
        QStringList accountLines;
        QStringList expectedAccountLines;
        const QStringList file = Write(row.target, accountLines);
        EXPECT_EQ(file, ExpectedFile(row, expectedAccountLines));
        EXPECT_EQ(accountLines, expectedAccountLines);
    }
}

} // namespace
