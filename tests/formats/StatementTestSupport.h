#pragma once
// Shared set-up of the statement reader and OFX writer tests (and of the session's QIF round
// trip): a clean model, the date helper and the writers' settings at their start values, a
// fixed time zone; sample statements; and external readers run with a fixed environment.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "formats/OFXParser.h"
#include "formats/QIFParser.h"
#include "formats/QIFTestSupport.h"
#include "model/DateHelper.h"
#include "model/ModelStateFixture.h"
#include "model/ParsedTransaction.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/PlatformTestPrint.h"
#include "support/TestEnv.h"

namespace stmttest {

// Every OFX writer setting back to its start value; the version lists numbered.
inline void ResetOFXWriter()
{
    QStringList items;
    TOFXParser::FillOFXVersions(items);
    TOFXParser::FillQFXVersions(items);
    TOFXParser::SetOFXVersion(TOFXParser::OFXVersionRegular);
    TOFXParser::SetQFXVersion(-3);
    TOFXParser::SetEncoding(QStringLiteral("Western"));
    TOFXParser::SetCloseAllTags(false);
    TOFXParser::SetDefaultAccountID(QString());
    TOFXParser::SetDefaultBankID(QString());
    TOFXParser::SetForceCurrency(false, QStringLiteral("USD"));
    TOFXParser::SetDefaultAccountType(QStringLiteral("CHECKING"));
    TOFXParser::SetBranchID(QString());
    TOFXParser::SetKeepAsInSource(false);
    TOFXParser::SetLimitMemo(true, 255);
    TOFXParser::SetAddDescriptionToPayee(false);
    TOFXParser::SetNonNumericChecks(true);
    TOFXParser::SetGenerateUniqueReference(false);
    TOFXParser::SetDeterministicReference(false);
    TOFXParser::MakeSplitTransactionsSeparate(true);
}

// A clean model (no account, no security), the date helper and the writers at their start
// values, and the local time zone fixed at UTC-5.
class StatementTest : public moxtest::ModelStateTest {
protected:
    void SetUp() override
    {
        moxtest::ModelStateTest::SetUp();
        TDateHelper::Initialize();
        TQIFParser::Initialize();
        qiftest::ResetWriterSettings();
        ResetOFXWriter();
        TOFXParser::SetZoneOffsetSource([](rtl::TDateTime) { return -5 * 3600; });
    }
    void TearDown() override
    {
        TOFXParser::SetZoneOffsetSource({});
        ResetOFXWriter();
        qiftest::ResetWriterSettings();
        TDateHelper::Initialize();
    }
};

inline rtl::TDateTime Day(int y, int m, int d) { return rtl::EncodeDate(y, m, d); }

// ---------------------------------------------------------------------------------------
// Sample statements: a checking account, a credit card and an investment account, with a
// split, a check, a transfer, "&" and "<" in payees, buys and sells of two securities and
// cash movements of the investment account (one of them split). Dates carry 13:00 as the
// import's do. The accounts live in the process-wide list (the model's shut-down frees them).

inline TParsedAccount *SampleAccount(const QString &name, const QString &id, const QString &rawType)
{
    auto *A = new TParsedAccount(QStringLiteral("sample.csv"));
    A->SetAccountName(name);
    A->SetAccountID(id);
    A->SetAccountRawType(rawType);
    A->SetAccountType(TParsedAccount::GetAccountType(rawType));
    return A;
}

inline TParsedTransaction *SampleAdd(TParsedTransactionList &list, TParsedAccount *A, int day, double amount,
                                     const QString &payee, const QString &memo = QString(),
                                     const QString &category = QString())
{
    auto *T = new TParsedTransaction(A);
    T->SetDate(rtl::EncodeDate(2018, 3, day) + 13.0 / 24);
    T->SetAmount(amount);
    T->SetPayee(payee);
    if (!memo.isEmpty()) {
        T->SetRawMemo(memo);
        T->SetMemo(memo);
    }
    if (!category.isEmpty())
        T->SetRawCategory(category);
    list.Add(T);
    return T;
}

inline void SamplePart(TParsedTransaction &T, const QString &memo, const QString &category, double amount)
{
    auto *part = new TParsedTransaction();
    part->SetRawMemo(memo);
    part->SetMemo(memo);
    part->SetRawCategory(category);
    part->SetSplitAmount(amount);
    T.AddSplitTransaction(part);
}

inline void BuildSampleStatements(TParsedTransactionList &list)
{
    TParsedAccount *checking = SampleAccount("Checking", "1234-5678", "Checking");
    TParsedAccount *visa = SampleAccount("Visa", "4111", "Visa");
    TParsedAccount *broker = SampleAccount("Zeta Broker", "B-77", "Investments");
    checking->SetBalance(1520.5);
    visa->SetBalance(-120.25);

    SampleAdd(list, checking, 1, 2500, "Employer Inc", "March salary", "Salary")->SetReference("S-100");
    TParsedTransaction *check = SampleAdd(list, checking, 2, -800, "Landlord", "rent", "Housing");
    check->SetCheckNum("1043");
    SampleAdd(list, checking, 3, -100, "Transfer to Savings", "", "Transfer")->SetReference2("XFER-7");
    TParsedTransaction *split = SampleAdd(list, checking, 4, -50, "Smith & Sons <Hardware>", "weekly shop", "");
    SamplePart(*split, "paint", "Home", -30);
    SamplePart(*split, "nails", "Tools", -20);
    SampleAdd(list, checking, 5, -4.75, "Cafe A&B", "coffee", "Food");

    SampleAdd(list, visa, 2, -45.5, "Book <Store>", "novel", "Books")->SetReference("V1");
    SampleAdd(list, visa, 6, 200, "Payment - Thank you", "", "")->SetCheckNum("77");

    TParsedTransaction *buy = SampleAdd(list, broker, 7, -1005, "Broker", "buy acme", "");
    buy->SetInvestmentAction("Buy");
    buy->SetSecurityName("ACME Corp");
    buy->SetTicker("ACM");
    buy->SetQuantity(10);
    buy->SetPrice(100);
    buy->SetCommission(5);
    buy->RegisterSecurityByName();
    TParsedTransaction *sell = SampleAdd(list, broker, 8, 440, "Broker", "sell fund", "");
    sell->SetInvestmentAction("Sell");
    sell->SetSecurityName("Beta & Gamma Fund");
    sell->SetTicker("BGF");
    sell->SetQuantity(4);
    sell->SetPrice(110);
    sell->RegisterSecurityByName();
    SampleAdd(list, broker, 9, 12.5, "Dividend ACME", "cash dividend", "Dividends");
    TParsedTransaction *cash = SampleAdd(list, broker, 10, -30, "Fees & interest", "monthly", "");
    SamplePart(*cash, "fee", "Fees", -35);
    SamplePart(*cash, "interest", "Interest", 5);
}

// The sample statements in a fresh model, and a temporary folder to write files into.
class SampleStatementTest : public StatementTest {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
    }

    QString Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(FDir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A fresh model with the sample statements.
    void Fresh(TParsedTransactionList &list)
    {
        list.Clear();
        ModelShutdown();
        ModelStartup();
        BuildSampleStatements(list);
    }

    QTemporaryDir FDir;
};

// ---------------------------------------------------------------------------------------
// External readers

struct TRun {
    int ExitCode = -1;
    bool Started = false;
    QString Out;
    QString Err;
};

// A fixed environment: the system's program folders only, the C.UTF-8 locale, UTC, a home
// of the test's own.
inline QProcessEnvironment FixedProcessEnvironment(const QString &home)
{
    QProcessEnvironment env;
    env.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("LANG", "C.UTF-8");
    env.insert("TZ", "UTC");
    env.insert("HOME", home);
    env.insert("PYTHONDONTWRITEBYTECODE", "1");
    return env;
}

// The program as found on the fixed PATH; empty when it is not installed.
inline QString FindOnFixedPath(const QString &program)
{
    return QStandardPaths::findExecutable(program, {"/usr/local/bin", "/usr/bin", "/bin"});
}

// Runs a program found on the fixed PATH; fails the test when it is missing (the project's
// install script installs every reader the tests use).
inline TRun RunTool(const QString &program, const QStringList &arguments, const QString &home)
{
    TRun run;
    const QString path = FindOnFixedPath(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is not installed (scripts/install-deps.sh installs it)";
        return run;
    }
    QProcess process;
    process.setProcessEnvironment(FixedProcessEnvironment(home));
    process.setWorkingDirectory(home);
    process.start(path, arguments);
    run.Started = process.waitForStarted(30000);
    if (!run.Started) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return run;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace stmttest
