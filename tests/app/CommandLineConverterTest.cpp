// moxwell-convert from the outside: a statement converted end to end, and its exit status
// for a message and for a usage error.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BankStatementRecords.h"
#include "support/TestEnv.h"

using moxtest::kBankRecords;

namespace {
QString DataPath(const QString &name) { return moxtest::DataPath(QStringLiteral("app/") + name); }
} // namespace

TEST(ConvertTool, ConvertsAStatementEndToEnd)
{
    QTemporaryDir dir;
    const QString tool = QStringLiteral(MOXWELL_BIN_DIR "/moxwell-convert");
    QProcess p;
    // The tool's date order follows the locale: month first under en_US.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(tool, {QStringLiteral("--target"), QStringLiteral("Quicken 2015-16 Win"), QStringLiteral("--layout"),
                   QStringLiteral("-o"), dir.filePath(QStringLiteral("out.txt")), DataPath(QStringLiteral("bank.csv"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_TRUE(out.contains("separator=,\nstartline=1\nhasheader=1\ndateformat=m/d/y\n")) << out.constData();
    EXPECT_TRUE(out.contains("DateField=Date\n"));
    EXPECT_TRUE(out.endsWith(dir.filePath(QStringLiteral("out.QIF")).toUtf8() + '\n')) << out.constData();
    QFile f(dir.filePath(QStringLiteral("out.QIF")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kBankRecords);

    // A message box gives status 1 and goes to stderr; a usage error gives 2.
    p.start(tool, {QStringLiteral("-o"), dir.filePath(QStringLiteral("x.QIF")), DataPath(QStringLiteral("missing.csv"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("Cannot open the file."));
    p.start(tool, {QStringLiteral("--target"), QStringLiteral("Nope"), QStringLiteral("-o"), QStringLiteral("x"),
                   DataPath(QStringLiteral("bank.csv"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    p.start(tool, {DataPath(QStringLiteral("bank.csv"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
}
