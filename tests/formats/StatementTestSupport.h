#pragma once
// Shared set-up of the statement reader and OFX writer tests: a clean model, the date helper
// and the writers' settings at their start values, a fixed time zone; the QIF file assembled
// the way the conversion does it; and external readers run with a fixed environment.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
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

// The whole QIF file of the transactions for one target, assembled as the conversion does it:
// the list sorted by account; per account run its header lines and then one record per
// transaction (date separator "/" around each record); the account blocks between
// "!Option:AutoSwitch" and "!Clear:AutoSwitch" at the top, followed by one security block per
// security with a name and a ticker; every line ended by a line feed.
inline QString AssembleQIF(TParsedTransactionList &transactions, quint8 target, const QString &userDateFormat)
{
    QString dateFormat = TQIFParser::OutputDateFormatForTarget(target);
    if (dateFormat.isEmpty())
        dateFormat = userDateFormat;
    TQIFParser::SetDateFormat(dateFormat);
    TQIFParser::SetLimitCategory(true);
    transactions.Sort(ParsedTransactionByAccount());

    int accountCount = 0;
    const TParsedAccount *previous = nullptr;
    for (int i = 0; i < transactions.Count(); ++i) {
        if (i == 0 || transactions[i]->Account() != previous)
            ++accountCount;
        previous = transactions[i]->Account();
    }

    QStringList body, accountLines, securityLines, buffer;
    QSet<QString> securities;
    previous = nullptr;
    for (int i = 0; i < transactions.Count(); ++i) {
        TParsedTransaction *T = transactions[i];
        if (i == 0 || T->Account() != previous)
            body += TQIFParser::QIFAccountInfo(T->Account(), buffer, accountLines, target, accountCount);
        previous = T->Account();
        {
            rtl::ScopedDateSeparator slash(u'/');
            body += TQIFParser::TransactionToQIF(*T, buffer, false, 2, 6, true, target);
        }
        const QString key = T->SecurityName().toUpper();
        if (!T->SecurityName().isEmpty() && !T->Ticker().isEmpty() && !securities.contains(key)) {
            securities.insert(key);
            securityLines << "!Type:Security" << "N" + T->SecurityName() << "S" + T->Ticker() << "^";
        }
    }
    QStringList head;
    if (!accountLines.isEmpty())
        head << "!Option:AutoSwitch" << accountLines << "!Clear:AutoSwitch";
    head += securityLines;
    QString text;
    for (const QString &line : head + body)
        text += line + u'\n';
    return text;
}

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
