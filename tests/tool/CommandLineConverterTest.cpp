// moxwell-convert from the outside: a statement converted end to end; failures that write
// nothing and say why in one line; the usage; QIF, OFX and QFX statements read; OFX, QFX and
// CSV written; bad input.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Encoding.h"
#include "session/ConversionChoices.h"
#include "support/BankStatementRecords.h"
#include "support/TestEnv.h"

using moxtest::kBankRecords;

namespace {

QString DataPath(const QString &name) { return moxtest::DataPath(name.contains(u'/') ? name : QStringLiteral("app/") + name); }

struct TToolRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

TToolRun RunTool(const QStringList &arguments, const QString &workingFolder = QString())
{
    TToolRun run;
    QProcess p;
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    // The tool's default date order follows the locale: month first under en_US.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MOXWELL_BIN_DIR "/moxwell-convert"), arguments);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "moxwell-convert did not finish: " << arguments.join(u' ').toStdString();
        return run;
    }
    run.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.Out = p.readAllStandardOutput();
    run.Err = p.readAllStandardError();
    return run;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    return path;
}

// Exit status 1, nothing on stdout, and one line on stderr that names the reason.
void ExpectOneLineFailure(const TToolRun &run, const QByteArray &reason, const std::string &what)
{
    EXPECT_EQ(run.ExitCode, 1) << what << "\n" << run.Err.constData();
    EXPECT_TRUE(run.Out.isEmpty()) << what << "\n" << run.Out.constData();
    EXPECT_TRUE(run.Err.startsWith("moxwell-convert: ")) << what << "\n" << run.Err.constData();
    EXPECT_EQ(run.Err.count('\n'), 1) << what << "\n" << run.Err.constData();
    EXPECT_TRUE(run.Err.endsWith('\n'));
    EXPECT_TRUE(run.Err.contains(reason)) << what << "\n" << run.Err.constData();
}

} // namespace

TEST(ConvertTool, ConvertsAStatementEndToEnd)
{
    QTemporaryDir dir;
    const TToolRun run = RunTool({"--target", "Quicken 2015-16 Win", "--layout", "-o", dir.filePath("out.txt"),
                                  DataPath("bank.csv")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.constData();
    EXPECT_TRUE(run.Out.contains("separator=,\nstartline=1\nhasheader=1\ndateformat=m/d/y\n")) << run.Out.constData();
    EXPECT_TRUE(run.Out.contains("DateField=Date\n"));
    EXPECT_TRUE(run.Out.endsWith(dir.filePath("out.QIF").toUtf8() + '\n')) << run.Out.constData();
    EXPECT_EQ(ReadFile(dir.filePath("out.QIF")), kBankRecords);
}

// Rows without a readable date are left out and told in one warning line; the file with the
// other rows is written. A byte-order mark decides the encoding whatever --encoding says.
TEST(ConvertTool, RowsWithoutADateAreLeftOutWithOneWarning)
{
    QTemporaryDir dir;
    const QString in = WriteFile(dir.filePath("pending.csv"),
                                 "\xEF\xBB\xBF" "Date,Payee,Amount\n01/02/2024,Caf\xC3\xA9,-5.00\nPending,Shop,-2.50\n"
                                 ",Bakery,-1.00\n");
    const TToolRun run = RunTool({"--encoding", "Western (ANSI)", "-o", dir.filePath("out"), in});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();
    EXPECT_EQ(run.Err, QByteArray("moxwell-convert: 2 rows without a readable date were left out\n"));
    const QByteArray qif = ReadFile(dir.filePath("out.QIF"));
    EXPECT_TRUE(qif.contains("D01/02'2024\n")) << qif.constData();
    EXPECT_EQ(qif.count("\n^"), 1) << qif.constData();
    EXPECT_FALSE(qif.contains("1899")) << qif.constData();
    EXPECT_TRUE(qif.contains("PCaf\xE9\n")) << qif.constData();  // read as UTF-8, written in the ANSI code page
}

TEST(ConvertTool, LayoutNamesThePayerColumn)
{
    // Money in takes its payee from the payer column, every other row from the recipient.
    QTemporaryDir dir;
    const QString input = WriteFile(dir.filePath("wise.csv"), "Date,Amount,Payer Name,Payee Name\n"
                                                              "03/01/2024,125.00,Friend,\n"
                                                              "03/02/2024,-11.35,,TransferWise\n");
    const TToolRun run = RunTool({"--layout", "-o", dir.filePath("out"), input});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();
    EXPECT_TRUE(run.Out.contains("NameField=Payee Name\nPayerField=Payer Name\n")) << run.Out.constData();
    const QByteArray qif = ReadFile(dir.filePath("out.QIF"));
    EXPECT_TRUE(qif.contains("\nPFriend\n")) << qif.constData();
    EXPECT_TRUE(qif.contains("\nPTransferWise\n")) << qif.constData();
}

// Characters the output cannot hold are written as "?" (the output keeps its encoding), and
// one line on stderr says how many fields lost some and how to keep them.
TEST(ConvertTool, CharactersTheOutputCannotHoldAreReportedInOneWarningLine)
{
    QTemporaryDir dir;
    const struct {
        QStringList options;
        const char *file;
        QByteArray warning;  // empty: none
    } cases[] = {
        {{}, "out.QIF",
         "moxwell-convert: warning: 3 fields (payee, memo, category or account name) hold characters that "
         "Windows-1252 cannot hold; they are written as \"?\" (a QIF file is written in the code page of the "
         "locale's language); --to ofx --ofx-encoding UTF8 or a csv output keeps them\n"},
        {{"--to", "ofx"}, "out.OFX",
         "moxwell-convert: warning: 4 fields (payee, memo, category or account name) hold characters that ASCII "
         "cannot hold; they are written as \"?\"; --ofx-encoding UTF8 keeps them\n"},
        {{"--to", "qfx", "--ofx-encoding", "Polish"}, "out.QFX", "2 fields"},
        {{"--to", "ofx", "--ofx-encoding", "UTF8"}, "out.OFX", ""},
        {{"--to", "csv-mint"}, "out.csv", ""},
    };
    for (const auto &c : cases) {
        // Each run in a folder of its own: an existing output of another name is never replaced.
        const QString folder = dir.filePath(QString::number(&c - cases));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + u'/' + QLatin1String(c.file);
        const TToolRun run =
            RunTool(c.options + QStringList{"--encoding", "UTF8", "-o", folder + "/out", DataPath("cyrillic.csv")});
        const std::string what = c.options.join(u' ').toStdString();
        EXPECT_EQ(run.ExitCode, 0) << what << run.Err.constData();
        EXPECT_EQ(run.Out, file.toUtf8() + '\n') << what;
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(run.Err.isEmpty()) << what << run.Err.constData();
            continue;
        }
        EXPECT_EQ(run.Err.count('\n'), 1) << what << run.Err.constData();
        EXPECT_TRUE(run.Err.startsWith("moxwell-convert: warning: ")) << what;
        EXPECT_TRUE(run.Err.contains(c.warning)) << what << run.Err.constData();
        EXPECT_TRUE(ReadFile(file).contains('?')) << what;
    }
}

TEST(ConvertTool, FailuresWriteNothingAndSayWhyInOneLine)
{
    QTemporaryDir dir;
    std::mt19937 random(7);
    QByteArray junk(64 * 1024, Qt::Uninitialized);
    for (char &c : junk)
        c = char(random() & 0xFF);
    QDir().mkpath(dir.filePath("folder.csv"));  // a name that cannot be read as a file
    const struct {
        const char *what;
        QStringList inputs;
        QByteArray reason;
    } cases[] = {
        {"missing input", {DataPath("missing.csv")}, "missing.csv: no such file"},
        {"missing among good ones", {DataPath("bank.csv"), DataPath("missing.qif")}, "missing.qif: no such file"},
        {"unreadable input", {dir.filePath("folder.csv")}, "folder.csv: cannot read the file"},
        {"broken workbook", {DataPath("bank.csv"), DataPath("broken.xlsx")}, "broken.xlsx: cannot read the workbook: "},
        {"no transaction", {DataPath("empty.csv")}, "No transactions found in " + DataPath("empty.csv").toUtf8()},
        {"none in the batch", {DataPath("empty.csv"), DataPath("notes.pdf")},
         "No transactions found in " + DataPath("empty.csv").toUtf8() + "; skipped, not a statement file"},
        {"not a statement file", {DataPath("notes.pdf"), DataPath("noext")}, "noext: not a statement file"},
        {"cut-off OFX", {DataPath("formats/truncated.ofx")}, "truncated.ofx: the OFX document is cut off"},
        {"binary OFX", {WriteFile(dir.filePath("junk.ofx"), junk)}, "junk.ofx: not a text file"},
        {"binary QIF", {WriteFile(dir.filePath("junk.QIF"), junk)}, "junk.QIF: not a text file"},
        {"OFX without transactions", {WriteFile(dir.filePath("none.ofx"), "OFXHEADER:100\n\n<OFX></OFX>\n")},
         "No transactions found in"},
    };
    // The output named exactly (no question) exists already and must stay as it is.
    const QString out = WriteFile(dir.filePath("out.QIF"), "old bytes");
    for (const auto &c : cases) {
        const TToolRun run = RunTool(QStringList{"-o", out} + c.inputs);
        ExpectOneLineFailure(run, c.reason, c.what);
        EXPECT_EQ(ReadFile(out), "old bytes") << c.what;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              (QStringList{"junk.ofx", "junk.QIF", "none.ofx", "out.QIF"}));

    // An output that cannot be written, and one that would replace another file.
    ExpectOneLineFailure(RunTool({"-o", dir.filePath("nofolder/x.QIF"), DataPath("bank.csv")}),
                         "x.QIF: cannot write the file", "unwritable");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nofolder")));
    ExpectOneLineFailure(RunTool({"-o", dir.filePath("out.txt"), DataPath("bank.csv")}),
                         "File " + out.toUtf8() + " exists. Overwrite? No: nothing written", "forced extension");
    EXPECT_EQ(ReadFile(out), "old bytes");
}

TEST(ConvertTool, HelpListsEveryItemAndUsageErrorsExitWithTwo)
{
    const TToolRun help = RunTool({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Err.isEmpty());
    const QString text = QString::fromLocal8Bit(help.Out);
    EXPECT_TRUE(text.startsWith("usage: moxwell-convert [OPTION...] -o OUT [--] FILE...\n")) << help.Out.constData();
    QStringList items = TConversionChoices::InputDateOrders() + TConversionChoices::InputEncodings() +
                        TConversionChoices::QIFTargets() + TConversionChoices::QIFDateFormats() +
                        TConversionChoices::OutputNames() + TConversionChoices::OFXVersions(false) +
                        TConversionChoices::OFXVersions(true) + TConversionChoices::OFXEncodings();
    items << "--dates" << "--encoding" << "--target" << "--qif-dates" << "--to" << "--ofx-version"
          << "--ofx-encoding" << "--ofx-currency CODE" << "--ofx-stable-ids" << "--payee-from-memo"
          << "--process-as-is" << "--layout" << "-o OUT" << "--help"
          // What the payee option does not do, and the locale's currency (en_US here).
          << "it has no effect on .qif, .ofx\n" << "(default: the locale's, here USD)";
    for (const QString &item : items)
        EXPECT_TRUE(text.contains(item)) << item.toStdString();
    EXPECT_EQ(RunTool({"-h"}).Out, help.Out);

    const struct {
        QStringList arguments;
        QByteArray message;
    } errors[] = {
        {{"--target", "Nope", "-o", "x", DataPath("bank.csv")}, "--target: unknown item \"Nope\"; items: Quicken 2018+ Win,"},
        {{"--to", "pdf", "-o", "x", DataPath("bank.csv")}, "--to: unknown item \"pdf\"; items: qif, ofx, qfx, csv-qb,"},
        {{"--to", "qfx", "--ofx-version", "Regular OFX", "-o", "x", DataPath("bank.csv")},
         "items: Quicken 2018, Quicken 2017,"},
        {{"--to", "ofx", "--ofx-encoding", "Klingon", "-o", "x", DataPath("bank.csv")},
         "items: Western, UTF8, Polish, Hebrew, Japanese"},
        {{"--ofx-version", "Xero", "-o", "x", DataPath("bank.csv")}, "--ofx-version goes with --to ofx or --to qfx only"},
        {{"--payee-from-memo", "maybe", "-o", "x", DataPath("bank.csv")}, "--payee-from-memo takes on or off"},
        {{"--to", "ofx", "--ofx-currency", "EURO", "-o", "x", DataPath("bank.csv")},
         "--ofx-currency takes a currency code of three letters"},
        {{"--ofx-currency", "EUR", "-o", "x", DataPath("bank.csv")}, "--ofx-currency goes with --to ofx or --to qfx only"},
        {{"--ofx-stable-ids", "-o", "x", DataPath("bank.csv")}, "--ofx-stable-ids goes with --to ofx or --to qfx only"},
        {{"--bogus", "-o", "x", DataPath("bank.csv")}, "unknown option --bogus"},
        {{"-o", "x"}, "no input file"},
        {{DataPath("bank.csv")}, "no output file"},
        {{"-o"}, "-o needs a value"},
    };
    for (const auto &e : errors) {
        const TToolRun run = RunTool(e.arguments);
        EXPECT_EQ(run.ExitCode, 2) << e.arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.Err.contains(e.message)) << run.Err.constData();
        EXPECT_TRUE(run.Out.isEmpty());
    }
}

// The user guide's section on the tool names every option and every item that --help
// lists: option lines start with "  -", item lines are indented by eight blanks (an item's
// description follows two blanks; a list of items is separated by ", "), and a list may
// close an option's own line after "): ".
TEST(ConvertTool, GuideNamesEveryOptionAndItemOfTheHelp)
{
    const TToolRun help = RunTool({"--help"});
    ASSERT_EQ(help.ExitCode, 0);
    // The guide's text as a reader sees it: no tags, its few entities, runs of blanks as one.
    QString guide = QString::fromUtf8(ReadFile(QStringLiteral(MOXWELL_TEST_DATA "/../../data/guide.html")));
    guide.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    guide.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    guide.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    guide.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    ASSERT_TRUE(guide.contains(QStringLiteral("moxwell-convert")));

    QStringList names;
    const QRegularExpression optionName(QStringLiteral("(?:^|[\\s,])(--?[a-z][a-z-]*)"));
    const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    for (const QString &line : QString::fromUtf8(help.Out).split(u'\n')) {
        if (line.startsWith(QStringLiteral("  -"))) {
            const QString option = line.mid(2).section(gap, 0, 0);
            for (auto m = optionName.globalMatch(option); m.hasNext();)
                names << m.next().captured(1);
            if (const qsizetype tail = line.lastIndexOf(QStringLiteral("): ")); tail > 0)
                names += line.mid(tail + 3).split(QStringLiteral(", "));
        } else if (line.startsWith(QString(8, u' ')) && !line.at(8).isSpace()) {
            names += line.mid(8).section(gap, 0, 0).split(QStringLiteral(", "));
        }
    }
    ASSERT_GT(names.size(), 50);
    for (const char *name : {"-o", "--to", "csv-xero", "Quicken UK", "Domínio Contábil", "Y/M/D", "Unicode"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;
    for (const QString &name : names)
        EXPECT_TRUE(guide.contains(name)) << "the guide lacks " << name.toStdString();
}

TEST(ConvertTool, WritesOFXAndQFXDocumentsThatReadBack)
{
    QTemporaryDir dir;
    const struct {
        QStringList options;
        const char *file;  // written for -o statement.txt
        QByteArray mark;   // a line the document holds
    } cases[] = {
        {{"--to", "ofx"}, "statement.OFX", "CHARSET:1252\n"},
        {{"--to", "OFX", "--ofx-version", "ynab", "--ofx-encoding", "utf8"}, "statement.OFX", "ENCODING:UTF-8\n"},
        {{"--to", "qfx"}, "statement.QFX", "CHARSET:1252\n"},
        {{"--to", "qfx", "--ofx-version", "As regular QFX", "--ofx-encoding", "Polish"}, "statement.QFX", "CHARSET:1250\n"},
    };
    for (const auto &c : cases) {
        const std::string what = c.options.join(u' ').toStdString();
        const QString written = dir.filePath(QString::fromLatin1(c.file));
        QFile::remove(written);
        const TToolRun run = RunTool(c.options + QStringList{"-o", dir.filePath("statement.txt"), DataPath("bank.csv")});
        ASSERT_EQ(run.ExitCode, 0) << what << "\n" << run.Err.constData();
        EXPECT_EQ(run.Out, written.toUtf8() + '\n') << what;
        QByteArray document = ReadFile(written);
        EXPECT_TRUE(document.startsWith("OFXHEADER:100\r\n")) << what;
        EXPECT_TRUE(document.replace("\r\n", "\n").contains(c.mark)) << what;

        // Our own reader gives the statement back: the tool reads the document it wrote.
        const TToolRun back = RunTool({"-o", dir.filePath("back.QIF"), written});
        ASSERT_EQ(back.ExitCode, 0) << what << "\n" << back.Err.constData();
        const QByteArray qif = ReadFile(dir.filePath("back.QIF"));
        EXPECT_TRUE(qif.startsWith("!Type:Bank\nD01/15'2024\nT-4.50\n")) << what << "\n" << qif.constData();
        EXPECT_TRUE(qif.contains("D01/16'2024\nT1234.50\n")) << what;
        EXPECT_TRUE(qif.contains("PPAYROLL ACME\n")) << what;
        QFile::remove(dir.filePath("back.QIF"));
    }

    // The forced extension asks about another existing file, answered No.
    const QString existing = WriteFile(dir.filePath("statement.QFX"), "old");
    ExpectOneLineFailure(RunTool({"--to", "qfx", "-o", dir.filePath("statement.txt"), DataPath("bank.csv")}),
                         "File " + existing.toUtf8() + " exists. Overwrite? No", "existing QFX");
    EXPECT_EQ(ReadFile(existing), "old");
}

// The OFX options of the tool, and the records left out for their dates: the count is told in
// one line on stderr, and the document is still written.
TEST(ConvertTool, OFXCurrencyStableIdentifiersAndUndatedRecords)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("undated.OFX");
    auto run = [&] {
        QFile::remove(out);
        const TToolRun r = RunTool({"--to", "ofx", "--ofx-currency", "eur", "--ofx-stable-ids", "-o", out,
                                    DataPath("formats/qif_undated_records.qif")});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.constData();
        EXPECT_EQ(r.Err, "moxwell-convert: 3 rows without a readable date were left out\n");
        QByteArray document = ReadFile(out);
        return document.replace("\r\n", "\n");
    };
    const QByteArray first = run();
    EXPECT_TRUE(first.contains("\n<CURDEF>EUR\n")) << first.constData();
    EXPECT_EQ(first.count("<STMTTRN>"), 1);
    const QByteArray fitid = first.mid(first.indexOf("<FITID>"), 20);
    EXPECT_TRUE(fitid.startsWith("<FITID>R")) << fitid.constData();
    EXPECT_TRUE(run().contains(fitid));

    // Nothing left out: nothing said.
    const TToolRun clean = RunTool({"-o", dir.filePath("clean"), DataPath("formats/unknown_headers.qif")});
    EXPECT_EQ(clean.ExitCode, 0);
    EXPECT_TRUE(clean.Err.isEmpty()) << clean.Err.constData();
}

TEST(ConvertTool, WritesEachCSVLayout)
{
    QTemporaryDir dir;
    // A memo holding the separator and quotes stays one cell; the payee taken from it loses
    // the comma (payee clean-up), the memo keeps it.
    const QString input = WriteFile(dir.filePath("quoted.csv"), "Date,Description,Amount\n"
                                                                "01/15/2024,\"Smith, Jones & \"\"Co\"\"\",-4.50\n"
                                                                "01/16/2024,PAYROLL,1234.50\n");
    const QByteArray memo = "\"Smith, Jones & \"\"Co\"\"\"";
    const QByteArray payee = "\"Smith Jones & \"\"Co\"\"\"";
    const struct {
        QStringList options;
        QByteArray csv;
    } cases[] = {
        {{"--to", "csv-qb"},
         "Date,Description,Amount\r\n"
         "01/15/2024," + memo + ",-4.50\r\n"
         "01/16/2024,PAYROLL,1234.50\r\n"},
        {{"--to", "csv-mint"},
         "Date,Description,Original Description,Amount,Transaction Type,Category,Account Name,Labels,Notes\r\n"
         "1/15/2024," + payee + "," + payee + ",4.50,debit,,Checking,," + memo + "\r\n"
         "1/16/2024,PAYROLL,PAYROLL,1234.50,credit,,Checking,,PAYROLL\r\n"},
        {{"--to", "csv-xero"},
         "Date,Amount,Payee,Description,Reference,Check Number\r\n"
         "01/15/2024,-4.50," + payee + "," + memo + ",,\r\n"
         "01/16/2024,1234.50,PAYROLL,PAYROLL,,\r\n"},
        // Xero's date follows the QIF date form when one is given; POSH keeps its own.
        {{"--to", "csv-xero", "--qif-dates", "DD/MMM/YYYY"},
         "Date,Amount,Payee,Description,Reference,Check Number\r\n"
         "15/Jan/2024,-4.50," + payee + "," + memo + ",,\r\n"
         "16/Jan/2024,1234.50,PAYROLL,PAYROLL,,\r\n"},
        {{"--to", "csv-posh", "--qif-dates", "YYYY-MM-DD"},
         "tran_date,tran_amount,description\r\n"
         "15/01/2024,-4.50," + memo + "\r\n"
         "16/01/2024,1234.50,PAYROLL\r\n"},
    };
    for (const auto &c : cases) {
        const std::string what = c.options.join(u' ').toStdString();
        const TToolRun run = RunTool(c.options + QStringList{"-o", dir.filePath("rows.QIF"), input});
        ASSERT_EQ(run.ExitCode, 0) << what << "\n" << run.Err.constData();
        EXPECT_EQ(run.Out, dir.filePath("rows.csv").toUtf8() + '\n') << what;
        EXPECT_EQ(ReadFile(dir.filePath("rows.csv")), c.csv) << what;
        QFile::remove(dir.filePath("rows.csv"));
    }
}

TEST(ConvertTool, ReadsQIFAndOFXStatementsIntoTheSameConvertStep)
{
    QTemporaryDir dir;
    // A QIF statement with unknown headers and stray "^" lines keeps its two records; an OFX
    // document whose transactions are never closed (extension in capitals) keeps both.
    const QString ofx = dir.filePath("UNCLOSED.OFX");
    ASSERT_TRUE(QFile::copy(DataPath("formats/unclosed_stmttrn.ofx"), ofx));
    TToolRun run = RunTool({"-o", dir.filePath("read.QIF"), DataPath("formats/unknown_headers.qif"), ofx});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.constData();
    const QByteArray records = "D03/05'2018\nT-12.34\nC*\nPACME\n^\n"
                               "D03/06'2018\nT-5.00\nLFood\nC*\nPCorner Shop\n^\n";
    const QByteArray ofxRecords = "D03/05'2018\nT-12.34\nC*\nPACME\n^\n"
                                  "D03/06'2018\nT40.00\nC*\nPRefund\n^\n";
    // Two accounts, sorted by account: the QIF reader's "Bank" before the OFX statement's
    // account, which the account rows name "Checking".
    const QByteArray qif = ReadFile(dir.filePath("read.QIF"));
    EXPECT_EQ(qif, "!Type:Bank\n" + records + "!Type:Bank\n" + ofxRecords) << qif.constData();

    // With account blocks, in whatever order the files come.
    run = RunTool({"--target", "Quicken 2017 Win", "-o", dir.filePath("blocks.QIF"), ofx,
                   DataPath("formats/unknown_headers.qif")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.constData();
    const QByteArray blocks = ReadFile(dir.filePath("blocks.QIF"));
    EXPECT_EQ(blocks, "!Option:AutoSwitch\n!ACCOUNT\nNBank\nTBank\n^\n!ACCOUNT\nNChecking\nTBank\n^\n!Clear:AutoSwitch\n"
                      "!ACCOUNT\nNBank\nTBank\n^\n!Type:Bank\n" + records +
                      "!ACCOUNT\nNChecking\nTBank\n^\n!Type:Bank\n" + ofxRecords) << blocks.constData();

    // A scanned statement and a read one in one batch, written as one CSV file.
    run = RunTool({"--to", "csv-qb", "-o", dir.filePath("mixed"), DataPath("bank.csv"), ofx});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.constData();
    EXPECT_EQ(ReadFile(dir.filePath("mixed.csv")).count("\r\n"), 5);
}

TEST(ConvertTool, TenMegabyteOneLineInputsNeitherHangNorCrash)
{
    QTemporaryDir dir;
    // One line of more than 10 MB: a thousand transactions with memos of 10 kB.
    const QByteArray memo(10 * 1024, 'm');
    QByteArray line = "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>77</BANKACCTFROM><BANKTRANLIST>";
    for (int i = 0; i < 1000; ++i)
        line += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20180305<TRNAMT>-1.25<FITID>X" + QByteArray::number(i) +
                "<NAME>Shop " + QByteArray::number(i) + "<MEMO>" + memo + "</STMTTRN>";
    ASSERT_GT(line.size(), 10 * 1000 * 1000);
    const QString complete =
        WriteFile(dir.filePath("long.ofx"), line + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>");
    TToolRun run = RunTool({"-o", dir.filePath("long.QIF"), complete});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.constData();
    const QByteArray qif = ReadFile(dir.filePath("long.QIF"));
    EXPECT_EQ(qif.count("\n^\n"), 1000);
    EXPECT_TRUE(qif.contains("PShop 999\n"));

    // The same line cut off before its end, and one line of text without any tag.
    ExpectOneLineFailure(RunTool({"-o", dir.filePath("cut.QIF"), WriteFile(dir.filePath("cut.ofx"), line)}),
                         "cut.ofx: the OFX document is cut off", "cut off");
    ExpectOneLineFailure(RunTool({"-o", dir.filePath("text.QIF"),
                                  WriteFile(dir.filePath("text.ofx"), QByteArray(10 * 1024 * 1024, 'x'))}),
                         "No transactions found in", "text without tags");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("cut.QIF")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("text.QIF")));
}

TEST(ConvertTool, TextStatementBeyondTheSizeLimitIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    // The same bytes under each name a text or statement reader takes (renamed, not copied).
    QString path = dir.filePath("huge.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write("Date,Description,Amount\n") > 0);
        const QByteArray rows = QByteArray("01/02/2024,Shop,-1.00\n").repeated(48 * 1024);
        while (f.size() <= rtl::kTextFileMaxBytes)
            ASSERT_EQ(f.write(rows), rows.size());
    }
    const QString out = WriteFile(dir.filePath("out.QIF"), "old bytes");
    for (const QString name : {"huge.csv", "huge.qif", "huge.OFX", "huge.qfx"}) {
        if (dir.filePath(name) != path) {
            ASSERT_TRUE(QFile::rename(path, dir.filePath(name)));
            path = dir.filePath(name);
        }
        ExpectOneLineFailure(RunTool({"-o", out, path}),
                             name.toUtf8() + ": " + rtl::TextFileResultReason(rtl::TextFileResult::TooLarge).toUtf8(),
                             name.toStdString());
        EXPECT_EQ(ReadFile(out), "old bytes") << name.toStdString();
    }
}

// Only a regular file, or a link to one, is written over: an existing FIFO, device or folder in
// the output's place is refused and left as it was.
TEST(ConvertTool, OutputThatIsNotARegularFileIsRefused)
{
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.QIF")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir.filePath("device.QIF")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.QIF")));
    for (const char *name : {"fifo.QIF", "device.QIF", "folder.QIF"}) {
        const QString out = dir.filePath(QLatin1String(name));
        const QFileInfo before(out);
        ExpectOneLineFailure(RunTool({"-o", out, DataPath("bank.csv")}), QByteArray(name) + ": not a regular file", name);
        const QFileInfo after(out);
        EXPECT_EQ(after.isSymLink(), before.isSymLink()) << name;
        EXPECT_EQ(after.isDir(), before.isDir()) << name;
        EXPECT_FALSE(after.isFile()) << name;
    }
    // A link to a regular file is written through.
    const QString target = WriteFile(dir.filePath("target.QIF"), "old bytes");
    ASSERT_TRUE(QFile::link(target, dir.filePath("link.QIF")));
    const TToolRun run = RunTool({"-o", dir.filePath("link.QIF"), DataPath("bank.csv")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();
    EXPECT_EQ(ReadFile(dir.filePath("link.QIF")), kBankRecords);
}

// "--" ends the options, and a file name is used as the bytes the system gave, also when they
// are not valid UTF-8.
TEST(ConvertTool, FileNamesAreTakenAsTheSystemGivesThem)
{
    QTemporaryDir dir;
    const QByteArray statement = ReadFile(DataPath("bank.csv"));
    const QString dashed = WriteFile(dir.filePath("-x.csv"), statement);
    // Latin-1 bytes of "Relevé-é.csv": not UTF-8.
    const QByteArray rawName = QFile::encodeName(dir.path()) + "/Relev\xE9-\xE9.csv";
    {
        const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, statement.constData(), size_t(statement.size())), ssize_t(statement.size()));
        ::close(fd);
    }
    EXPECT_EQ(RunTool({"-o", dir.filePath("a.QIF"), "-x.csv"}, dir.path()).ExitCode, 2);  // an unknown option
    TToolRun run = RunTool({"-o", dir.filePath("a.QIF"), "--", "-x.csv"}, dir.path());
    EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();
    EXPECT_EQ(ReadFile(dir.filePath("a.QIF")), kBankRecords);
    run = RunTool({"-o", dir.filePath("b.QIF"), "--", dashed, "--"}, dir.path());
    ExpectOneLineFailure(run, "--: no such file", "a second -- is a file name");

    // The shell's pattern hands the name over as its bytes are, as a relative and as a full name.
    for (const char *pattern : {"Relev*.csv", "\"$PWD\"/Relev*.csv"}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        const QString out = dir.filePath("raw.QIF");
        QFile::remove(out);
        p.start(QStringLiteral("/bin/sh"), {"-c", QStringLiteral("exec \"$0\" -o \"$1\" ") + QLatin1String(pattern),
                                            QStringLiteral(MOXWELL_BIN_DIR "/moxwell-convert"), out});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << pattern << "\n" << p.readAllStandardError().constData();
        EXPECT_EQ(ReadFile(out), kBankRecords) << pattern;
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"*.QIF"}, QDir::Files), (QStringList{"a.QIF", "raw.QIF"}));
}
