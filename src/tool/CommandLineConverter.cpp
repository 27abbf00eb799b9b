// moxwell-convert: the conversion road without a window, for scripts and checks.
//
//   moxwell-convert [OPTION...] -o OUT [--] FILE...   (--help lists the options and items)
//
// Takes the choices the window's boxes would hold (their defaults unless an option names
// another item), loads FILE... as one batch chosen together, converts with OUT as the file
// chosen in the save dialog and prints the path written. Besides the window's statements it
// reads .qif, .ofx and .qfx files with the statement readers, and besides QIF it writes OFX,
// QFX and the fixed CSV layouts (--to). It reads and writes no settings: every account row
// gets the defaults of a first run. The one question (overwriting a file that OUT did not
// name) is answered No.
//
// It never reports a failure as success: an input that is missing or cannot be read, a batch
// without any transaction, or an output that cannot be written gives one line on stderr
// saying why, exit status 1, and no file (an existing one stays as it was). Usage errors give
// status 2; --help prints the usage on stdout with status 0.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "import/CSVParser.h"
#include "import/ReadingCheck.h"
#include "platform/FormatSettings.h"
#include "platform/HeapPages.h"
#include "session/ConversionChoices.h"
#include "session/ConversionSession.h"

namespace {

void PrintLayout(const TCSVConfig &c)
{
    const QString sep = c.CFieldSeparator == u'\t' ? QStringLiteral("\\t") : QString(c.CFieldSeparator);
    std::printf("separator=%s\n", sep.toUtf8().constData());
    std::printf("startline=%d\n", c.StartLine);
    std::printf("hasheader=%d\n", c.CHasHeader ? 1 : 0);
    std::printf("dateformat=%s\n", c.CDateFormat.toUtf8().constData());
    for (const TLayoutField &field : LayoutFields())
        if (!(c.*field.Member).isEmpty())
            std::printf("%s=%s\n", field.Name, (c.*field.Member).toUtf8().constData());
}

struct Options {
    QString dates, encoding, target, qifDates, payeeFromMemo, output, to, ofxVersion, ofxEncoding, ofxCurrency;
    bool ofxStableIDs = false;
    bool processAsIs = false;
    bool layout = false;
    bool help = false;
    QStringList files;
    QByteArrayList rawFiles;  // each of `files` as the system gave it
};

// The usage with every item each option accepts, from the same tables the window's boxes use.
QString UsageText()
{
    const QString indent = QStringLiteral("        ");
    auto itemLines = [&indent](const QStringList &items) {
        QString text;
        for (const QString &item : items)
            text += indent + item + u'\n';
        return text;
    };
    auto quoted = [](const QString &item) { return item.contains(u' ') ? u'"' + item + u'"' : item; };
    // An output's description, wrapped at blanks below its first word.
    QString outputs;
    for (const TOutputChoice &c : TConversionChoices::Outputs()) {
        QString line = indent + c.Name.leftJustified(10);
        const qsizetype margin = line.size();
        bool first = true;
        for (const QString &word : c.Description.split(u' ')) {
            if (!first && line.size() + 1 + word.size() > 92) {
                outputs += line + u'\n';
                line = QString(margin, u' ') + word;
            } else {
                if (!first)
                    line += u' ';
                line += word;
            }
            first = false;
        }
        outputs += line + u'\n';
    }
    const QStringList ofxVersions = TConversionChoices::OFXVersions(false);
    const QStringList qfxVersions = TConversionChoices::OFXVersions(true);
    const QStringList encodings = TConversionChoices::OFXEncodings();
    const QStringList targets = TConversionChoices::QIFTargets();
    const QStringList qifDates = TConversionChoices::QIFDateFormats();
    const QStringList orders = TConversionChoices::InputDateOrders();
    const QStringList inputEncodings = TConversionChoices::InputEncodings();

    QString t;
    t += QStringLiteral("usage: moxwell-convert [OPTION...] -o OUT [--] FILE...\n\n");
    t += QStringLiteral("Loads FILE... as one batch and converts every transaction into one file named after OUT.\n"
                        "FILE: .csv and .txt statements, .xls, .xlsx and .xlsm workbooks, and .qif, .ofx and\n"
                        ".qfx statements; other files are skipped.\n\n");
    t += QStringLiteral("  -o OUT                    the file to write; its extension becomes the output's\n"
                        "                            (.QIF, .OFX, .QFX or .csv); another existing file of that\n"
                        "                            name is not replaced\n");
    t += QStringLiteral("  --to OUTPUT               what to write (default %1):\n").arg(TConversionChoices::OutputNames().at(TConversionChoices::DefaultOutput));
    t += outputs;
    t += QStringLiteral("  --target ITEM             the QIF target (default %1):\n")
             .arg(quoted(targets.value(TConversionChoices::DefaultQIFTarget)));
    t += itemLines(targets);
    t += QStringLiteral("  --qif-dates ITEM          the QIF date form where the target imposes none, and the date\n"
                        "                            form of csv-xero (default %1; csv-xero: MM/DD/YYYY):\n")
             .arg(qifDates.at(TConversionChoices::DefaultQIFDateFormat));
    t += indent + qifDates.join(QStringLiteral(", ")) + u'\n';
    t += QStringLiteral("  --ofx-version ITEM        the version of an OFX document (--to ofx, default %1):\n")
             .arg(quoted(ofxVersions.at(TConversionChoices::DefaultOFXVersion)));
    t += itemLines(ofxVersions);
    t += QStringLiteral("                            or of a QFX document (--to qfx, default %1):\n")
             .arg(quoted(qfxVersions.at(TConversionChoices::DefaultOFXVersion)));
    t += itemLines(qfxVersions);
    t += QStringLiteral("  --ofx-encoding ITEM       the encoding of an OFX or QFX document (default %1):\n")
             .arg(encodings.at(TConversionChoices::DefaultOFXEncoding));
    t += indent + encodings.join(QStringLiteral(", ")) + u'\n';
    t += QStringLiteral("  --ofx-currency CODE       the currency of an OFX or QFX statement that names none of its\n"
                        "                            own, three letters (default: the locale's, here %1)\n")
             .arg(TConversionChoices::DefaultOFXCurrency());
    t += QStringLiteral("  --ofx-stable-ids          give each OFX or QFX transaction without an identifier of its\n"
                        "                            own the same identifier in every run (from its date, amount\n"
                        "                            and payee), so that importing an overlapping statement again\n"
                        "                            adds no duplicates; without it every run makes new ones\n");
    t += QStringLiteral("  --dates ORDER             the date order of the input (default: the locale's, here %1): %2\n")
             .arg(orders.at(TConversionChoices::DefaultInputDateOrder()), orders.join(QStringLiteral(", ")));
    t += QStringLiteral("  --encoding ITEM           the encoding of .csv and .txt files (default %1):\n")
             .arg(quoted(inputEncodings.at(TConversionChoices::DefaultInputEncoding)));
    t += indent + inputEncodings.join(QStringLiteral(", ")) + u'\n';
    t += QStringLiteral("  --payee-from-memo on|off  take a missing payee from the memo (default on); .csv, .txt\n"
                        "                            and workbook statements only: it has no effect on .qif, .ofx\n"
                        "                            and .qfx statements, whose payees are read as written\n"
                        "  --process-as-is           take the lines as they are: no search for where the table\n"
                        "                            starts or for its header line\n"
                        "  --layout                  print the layout found in the last statement loaded\n"
                        "  -h, --help                print this help and exit\n"
                        "  --                        ends the options: every later argument is a FILE, also\n"
                        "                            one that begins with -\n\n");
    t += QStringLiteral("Items are compared without regard to letter case. The path written is printed on stdout.\n"
                        "QIF and OFX records whose date cannot be read are left out, never written with a\n"
                        "made-up date; their number is told in one line on stderr.\n"
                        "Exit status: 0 the file was written; 1 nothing was written (an input is missing or cannot\n"
                        "be read, no transaction was found, or the output cannot be written or would replace\n"
                        "another file), with one line on stderr saying why; 2 a usage error.\n");
    return t;
}

void Print(std::FILE *stream, const QString &text) { std::fputs(text.toLocal8Bit().constData(), stream); }

void UsageError(const QString &error)
{
    Print(stderr, QStringLiteral("moxwell-convert: ") + error + u'\n');
    Print(stderr, QStringLiteral("usage: moxwell-convert [OPTION...] -o OUT [--] FILE...  (moxwell-convert --help lists "
                                 "the options and their items)\n"));
}

// False, with the reason in `error`, for arguments that do not make a call. `raw` holds each
// argument as the system gave it.
bool ParseArguments(const QStringList &args, const QByteArrayList &raw, Options &o, QString &error)
{
    struct TValueOption {
        const char *name;
        QString Options::*field;
    };
    static const TValueOption valueOptions[] = {
        {"--dates", &Options::dates},         {"--encoding", &Options::encoding},
        {"--target", &Options::target},       {"--qif-dates", &Options::qifDates},
        {"--payee-from-memo", &Options::payeeFromMemo},
        {"--to", &Options::to},               {"--ofx-version", &Options::ofxVersion},
        {"--ofx-encoding", &Options::ofxEncoding},
        {"--ofx-currency", &Options::ofxCurrency},
        {"-o", &Options::output},
    };
    bool optionsEnded = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (optionsEnded) {
            o.files << a;
            o.rawFiles << raw.value(i);
            continue;
        }
        if (a == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            o.help = true;
            return true;
        }
        const TValueOption *valueOption = nullptr;
        for (const TValueOption &v : valueOptions)
            if (a == QLatin1String(v.name))
                valueOption = &v;
        if (valueOption) {
            if (i + 1 >= args.size()) {
                error = a + QStringLiteral(" needs a value");
                return false;
            }
            o.*(valueOption->field) = args.at(++i);
        } else if (a == QStringLiteral("--process-as-is")) {
            o.processAsIs = true;
        } else if (a == QStringLiteral("--layout")) {
            o.layout = true;
        } else if (a == QStringLiteral("--ofx-stable-ids")) {
            o.ofxStableIDs = true;
        } else if (a.startsWith(u'-') && a.size() > 1) {
            error = QStringLiteral("unknown option ") + a;
            return false;
        } else {
            o.files << a;
            o.rawFiles << raw.value(i);
        }
    }
    if (!o.payeeFromMemo.isEmpty() && o.payeeFromMemo != QStringLiteral("on") && o.payeeFromMemo != QStringLiteral("off")) {
        error = QStringLiteral("--payee-from-memo takes on or off");
        return false;
    }
    if (!o.ofxCurrency.isEmpty() && !TConversionChoices::IsCurrencyCode(o.ofxCurrency)) {
        error = QStringLiteral("--ofx-currency takes a currency code of three letters (EUR, USD, ...)");
        return false;
    }
    if (o.output.isEmpty()) {
        error = QStringLiteral("no output file (-o OUT)");
        return false;
    }
    if (o.files.isEmpty()) {
        error = QStringLiteral("no input file");
        return false;
    }
    return true;
}

// One line on stderr: what failed and why.
void Fail(const QString &what)
{
    Print(stderr, QStringLiteral("moxwell-convert: ") + what + u'\n');
}

// The name under which the input the system named `raw` is opened. A name whose bytes are not
// valid UTF-8 has no text form that names the same file (the text holds U+FFFD where such a
// byte stood), so it is reached through a link in a temporary folder that `links` keeps for
// the run; the link has the name's text form as its own name, so the statement's kind (its
// extension) and its name read as before. `number` keeps the links of two inputs apart.
QString ReachableName(const QString &decoded, const QByteArray &raw, int number, std::unique_ptr<QTemporaryDir> &links)
{
    if (raw.isEmpty() || QFile::encodeName(decoded) == raw)
        return decoded;
    if (!links)
        links = std::make_unique<QTemporaryDir>();
    if (!links->isValid())
        return decoded;
    QByteArray target = raw;
    if (!raw.startsWith('/')) {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return decoded;
        target = QByteArray(cwd) + '/' + raw;
    }
    const QString folder = links->filePath(QString::number(number));
    const QString name = QFileInfo(decoded).fileName();
    if (name.isEmpty() || !QDir().mkpath(folder))
        return decoded;
    const QString link = folder + u'/' + name;
    if (::symlink(target.constData(), QFile::encodeName(link).constData()) != 0)
        return decoded;
    return link;
}

int Run(const Options &o, TConversionSession &session)
{
    // Each option selects an item as the window's box would; an unknown item is reported with
    // the items there are.
    QString usageError;
    auto choose = [&usageError](const QStringList &items, const QString &value, const char *option) {
        if (value.isEmpty())
            return -1;
        const int i = TConversionChoices::IndexOf(items, value);
        if (i < 0 && usageError.isEmpty())
            usageError = QStringLiteral("%1: unknown item \"%2\"; items: %3")
                             .arg(QLatin1String(option), value, items.join(QStringLiteral(", ")));
        return i;
    };
    const int dates = choose(TConversionChoices::InputDateOrders(), o.dates, "--dates");
    const int encoding = choose(TConversionChoices::InputEncodings(), o.encoding, "--encoding");
    const int target = choose(TConversionChoices::QIFTargets(), o.target, "--target");
    const int qifDates = choose(TConversionChoices::QIFDateFormats(), o.qifDates, "--qif-dates");
    const int to = choose(TConversionChoices::OutputNames(), o.to, "--to");
    const TOutputChoice &outputChoice = TConversionChoices::Outputs().at(
        size_t(to >= 0 ? to : TConversionChoices::DefaultOutput));
    const bool ofx = outputChoice.Kind == TOutputKind::OFX || outputChoice.Kind == TOutputKind::QFX;
    if (usageError.isEmpty() && !ofx) {
        const char *ofxOption = !o.ofxVersion.isEmpty()    ? "--ofx-version"
                                : !o.ofxEncoding.isEmpty() ? "--ofx-encoding"
                                : !o.ofxCurrency.isEmpty() ? "--ofx-currency"
                                : o.ofxStableIDs           ? "--ofx-stable-ids"
                                                           : nullptr;
        if (ofxOption)
            usageError = QLatin1String(ofxOption) + QStringLiteral(" goes with --to ofx or --to qfx only");
    }
    const int ofxVersion =
        choose(TConversionChoices::OFXVersions(outputChoice.Kind == TOutputKind::QFX), o.ofxVersion,
               outputChoice.Kind == TOutputKind::QFX ? "--ofx-version (QFX)" : "--ofx-version");
    const int ofxEncoding = choose(TConversionChoices::OFXEncodings(), o.ofxEncoding, "--ofx-encoding");
    if (!usageError.isEmpty()) {
        UsageError(usageError);
        return 2;
    }

    TInputOptions input;
    if (dates >= 0)
        input.DateOrder = dates;
    if (encoding >= 0)
        input.Encoding = TConversionChoices::InputEncodings().at(encoding);
    if (!o.payeeFromMemo.isEmpty())
        input.PayeeFromMemo = o.payeeFromMemo == QStringLiteral("on");
    TQIFOptions qif;
    if (target >= 0)
        qif.Target = target;
    if (qifDates >= 0)
        qif.DateFormat = TConversionChoices::QIFDateFormats().at(qifDates);
    TOutputOptions output;
    output.Kind = outputChoice.Kind;
    output.CSVLayout = outputChoice.Layout;
    if (ofxVersion >= 0)
        output.OFXVersion = TConversionChoices::OFXVersions(output.Kind == TOutputKind::QFX).at(ofxVersion);
    if (ofxEncoding >= 0)
        output.OFXEncoding = TConversionChoices::OFXEncodings().at(ofxEncoding);
    output.OFXCurrency = o.ofxCurrency.toUpper();
    output.OFXStableIDs = o.ofxStableIDs;
    // Xero's dates follow --qif-dates when it is given.
    if (qifDates >= 0)
        output.CSVDateFormat = qif.DateFormat;

    // "Process as is" switched on re-scans what is held (nothing yet), as its box does.
    if (o.processAsIs) {
        input.ProcessAsIs = true;
        session.Rescan(input);
    }

    // The batch, as the open dialog hands it over. The first input that cannot be used stops
    // the run: nothing is written.
    TLoadSteps steps;
    steps.Loaded = [&session] { session.UpdateAccountMapping(TAccountRowDefaults()); };
    session.ClearTransactions();
    QStringList read, skipped;
    std::unique_ptr<QTemporaryDir> links;
    for (int i = 0; i < o.files.size(); ++i) {
        const QString &f = o.files.at(i);
        const QFileInfo info(ReachableName(f, o.rawFiles.value(i), i, links));
        if (!info.exists()) {
            Fail(f + QStringLiteral(": no such file"));
            return 1;
        }
        const QString file = info.absoluteFilePath();
        TLoadResult result;
        if (TConversionSession::IsReaderStatement(file)) {
            result = session.ReadStatementFile(file, input, steps);
        } else if (const TStatementKind kind = TConversionSession::StatementKind(file); kind != TStatementKind::None) {
            result = session.LoadStatement(file, kind, input, steps);
        } else {
            skipped << f;
            continue;
        }
        read << f;
        if (!result.Reason.isEmpty() || !result.Message.isEmpty()) {
            Fail(f + QStringLiteral(": ") + (result.Reason.isEmpty() ? result.Message : result.Reason));
            return 1;
        }
    }
    if (o.layout) {
        PrintLayout(session.Conf());
        // What the rows showed about the reading, and what replaced the detected one.
        if (!session.Lines().isEmpty())
            for (const QString &line : ReadingCheckReport(session.ReadingCheckResult()))
                std::printf("%s\n", line.toUtf8().constData());
    }
    // A warning, not a failure: the rows that have a date are still written.
    if (const QString undated = session.UndatedRowsMessage(); !undated.isEmpty())
        Print(stderr, QStringLiteral("moxwell-convert: ") + undated + u'\n');
    if (session.Transactions().IsEmpty()) {
        const QString notStatements = QStringLiteral("not a statement file (.csv, .txt, .xls, .xlsx, .xlsm, .qif, .ofx or .qfx)");
        if (read.isEmpty())
            Fail(skipped.join(QStringLiteral(", ")) + QStringLiteral(": ") + notStatements);
        else if (skipped.isEmpty())
            Fail(TConversionSession::NoTransactionsFound(read));
        else
            Fail(TConversionSession::NoTransactionsFound(read) + QStringLiteral("; skipped, ") + notStatements +
                 QStringLiteral(": ") + skipped.join(QStringLiteral(", ")));
        return 1;
    }

    // Nothing scans the lines again: their memory serves the conversion.
    session.ReleaseLines();

    // "Convert", with OUT chosen in the save dialog.
    TParsedTransactionRefList list = session.PrepareTransactionList();
    const QString chosen = QFileInfo(o.output).absoluteFilePath();
    const QString out = TConversionSession::OutputFileName(chosen, output);
    if (const QString question = TConversionSession::OverwriteQuestion(chosen, out); !question.isEmpty()) {
        Fail(question + QStringLiteral(" No: nothing written"));
        return 1;
    }
    const TSaveResult saved = session.SaveOutputFile(out, list, qif, output);
    if (!saved.Saved) {
        Fail(out + QStringLiteral(": ") + (saved.Reason.isEmpty() ? saved.Message : saved.Reason));
        return 1;
    }
    // Characters the output cannot hold are written as "?": said in one line, with the way
    // to keep them.
    if (const QString lost =
            TConversionSession::CharacterLossText(TConversionSession::CharacterLoss(list, qif, output));
        !lost.isEmpty()) {
        const QString wayOut =
            output.Kind == TOutputKind::QIF
                ? QStringLiteral(" (a QIF file is written in the code page of the locale's language); "
                                 "--to ofx --ofx-encoding UTF8 or a csv output keeps them")
                : QStringLiteral("; --ofx-encoding UTF8 keeps them");
        Print(stderr, QStringLiteral("moxwell-convert: warning: ") + lost + wayOut + u'\n');
    }
    std::printf("%s\n", out.toLocal8Bit().constData());
    return 0;
}

} // namespace

// stderr carries the conversion's messages; Qt's own notices are left out, its critical
// errors are kept.
void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}

int main(int argc, char **argv)
{
    rtl::UseLargePagesForTheHeap();
    qInstallMessageHandler(QuietMessages);
    rtl::InitFormatSettingsFromSystem();
    ConversionStartup();
    int rc = 0;
    {
        // The arguments as the system gave them: a file name is a string of bytes, which
        // the text form of an argument does not always carry whole.
        QByteArrayList raw;
        QStringList args;
        for (int i = 0; i < argc; ++i) {
            raw << QByteArray(argv[i]);
            args << QFile::decodeName(raw.last());
        }
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("moxwell-convert"));
        Options o;
        QString error;
        if (!ParseArguments(args, raw, o, error)) {
            UsageError(error);
            rc = 2;
        } else if (o.help) {
            Print(stdout, UsageText());
        } else {
            auto session = std::make_unique<TConversionSession>();
            rc = Run(o, *session);
#ifndef __SANITIZE_ADDRESS__
            // The conversion is done and its file saved. What it built goes back to the
            // system with the process at once; taking a large statement apart object by
            // object would cost a tenth of the run. (Under the sanitizers it is taken apart,
            // so that the leak check sees it.)
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(rc);
#endif
        }
    }
    ConversionShutdown();
    std::fflush(stdout);
    return rc;
}
