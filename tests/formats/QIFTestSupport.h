#pragma once
// Shared set-up of the QIF writer tests: the writer's settings at their start values, the
// target list built, and small builders for accounts and transactions.

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

#include "formats/QIFParser.h"
#include "model/ParsedTransaction.h"
#include "platform/DateTime.h"
#include "support/ProcessState.h"

namespace qiftest {

// Target positions, as the target box lists them.
enum Target : quint8 {
    Quicken2018Win = 0,
    Quicken2017Win = 1,
    Quicken2015Win = 2,
    Quicken2014 = 3,
    Banktivity = 4,
    MSMoney = 5,
    NetSuite = 6,
    MYOB = 7,
    Reckon = 8,
    YNAB = 9,
    QuickenMac2007 = 10,
    QuickenUK = 11,
    AccountEdge = 12,
    MSMoneyNonUS = 13,
    Quicken4 = 14,
    QuickenFrench2015 = 15,
    QuickenFrenchOld = 16,
};

// Puts every writer setting back to its start value.
inline void ResetWriterSettings() { moxtest::ResetQIFWriterSettings(); }

class QIFWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TQIFParser::Initialize();
        ResetWriterSettings();
    }
    void TearDown() override { ResetWriterSettings(); }

    // The record as the conversion asks for it: no decimal comma, 2 and 6 decimals,
    // cleared mark always on.
    static QStringList Record(TParsedTransaction &T, quint8 target)
    {
        QStringList lines;
        TQIFParser::TransactionToQIF(T, lines, false, 2, 6, true, target);
        return lines;
    }
};

inline std::unique_ptr<TParsedAccount> MakeAccount(const QString &name, const QString &rawType)
{
    auto account = std::make_unique<TParsedAccount>(QStringLiteral("statement.csv"));
    account->SetAccountName(name);
    account->SetAccountRawType(rawType);
    account->SetAccountType(TParsedAccount::GetAccountType(rawType));
    return account;
}

// The transaction of the worked example: 5 March 2018, -12.34, payee ACME, memo coffee,
// category Food, no check number, no tag, no security, no splits.
inline std::unique_ptr<TParsedTransaction> MakeBasic()
{
    auto T = std::make_unique<TParsedTransaction>();
    T->SetDate(rtl::EncodeDate(2018, 3, 5));
    T->SetAmount(-12.34);
    T->SetPayee(QStringLiteral("ACME"));
    T->SetMemo(QStringLiteral("coffee"));
    T->SetRawCategory(QStringLiteral("Food"));
    return T;
}

// A part of a split transaction.
inline void AddPart(TParsedTransaction &T, const QString &memo, const QString &category, double amount)
{
    auto part = std::make_unique<TParsedTransaction>();
    part->SetMemo(memo);
    part->SetRawCategory(category);
    part->SetSplitAmount(amount);
    T.AddSplitTransaction(std::move(part));
}

} // namespace qiftest
