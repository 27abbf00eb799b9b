// moxwell-convert: the conversion road without a window, for scripts and checks.
//
//   moxwell-convert [--dates M/D/Y|D/M/Y|Y/M/D] [--encoding ITEM] [--target ITEM]
//                   [--qif-dates ITEM] [--payee-from-memo on|off] [--process-as-is]
//                   [--layout] -o OUT FILE...
//
// Takes the choices the window's boxes would hold (their defaults unless an option names
// another item), loads FILE... as one batch chosen together, converts with OUT as the file
// chosen in the save dialog and prints the path written. It reads and writes no settings:
// every account row gets the defaults of a first run. Every message the window would show
// is printed on stderr; the one question (overwriting a file that OUT did not name) is
// answered No. Exit status: 1 when a message was shown, 2 for a usage error, 0 otherwise.

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

#include "import/CSVParser.h"
#include "platform/FormatSettings.h"
#include "session/ConversionChoices.h"
#include "session/ConversionSession.h"

namespace {

void Usage(const char *error)
{
    if (error)
        std::fprintf(stderr, "moxwell-convert: %s\n", error);
    std::fprintf(stderr,
                 "usage: moxwell-convert [--dates M/D/Y|D/M/Y|Y/M/D] [--encoding ITEM] [--target ITEM]\n"
                 "                       [--qif-dates ITEM] [--payee-from-memo on|off] [--process-as-is]\n"
                 "                       [--layout] -o OUT FILE...\n");
}

void PrintLayout(const TCSVConfig &c)
{
    const QString sep = c.CFieldSeparator == u'\t' ? QStringLiteral("\\t") : QString(c.CFieldSeparator);
    std::printf("separator=%s\n", sep.toUtf8().constData());
    std::printf("startline=%d\n", c.StartLine);
    std::printf("hasheader=%d\n", c.CHasHeader ? 1 : 0);
    std::printf("dateformat=%s\n", c.CDateFormat.toUtf8().constData());
    const struct {
        const char *name;
        QString TCSVConfig::*field;
    } roles[] = {
        {"DateField", &TCSVConfig::DateField},
        {"MemoField", &TCSVConfig::MemoField},
        {"CheckField", &TCSVConfig::CheckField},
        {"AmountField", &TCSVConfig::AmountField},
        {"AmountInField", &TCSVConfig::AmountInField},
        {"AmountOutField", &TCSVConfig::AmountOutField},
        {"ReferenceField", &TCSVConfig::ReferenceField},
        {"Reference2Field", &TCSVConfig::Reference2Field},
        {"AccountField", &TCSVConfig::AccountField},
        {"AccountIDField", &TCSVConfig::AccountIDField},
        {"AccountTypeField", &TCSVConfig::AccountTypeField},
        {"AddressField", &TCSVConfig::AddressField},
        {"CategoryField", &TCSVConfig::CategoryField},
        {"TagField", &TCSVConfig::TagField},
        {"ClassField", &TCSVConfig::ClassField},
        {"IIFTypeField", &TCSVConfig::IIFTypeField},
        {"Memo2Field", &TCSVConfig::Memo2Field},
        {"ClearedField", &TCSVConfig::ClearedField},
        {"ReimbursedField", &TCSVConfig::ReimbursedField},
        {"InvestmentActionField", &TCSVConfig::InvestmentActionField},
        {"SecurityNameField", &TCSVConfig::SecurityNameField},
        {"PriceField", &TCSVConfig::PriceField},
        {"QuantityField", &TCSVConfig::QuantityField},
        {"CommissionField", &TCSVConfig::CommissionField},
        {"AmountTransferredField", &TCSVConfig::AmountTransferredField},
        {"CurrencyField", &TCSVConfig::CurrencyField},
        {"BankIDField", &TCSVConfig::BankIDField},
        {"ColumnTypeField", &TCSVConfig::ColumnTypeField},
        {"Split1Field", &TCSVConfig::Split1Field},
        {"Split2Field", &TCSVConfig::Split2Field},
        {"Split3Field", &TCSVConfig::Split3Field},
        {"Split4Field", &TCSVConfig::Split4Field},
        {"Split5Field", &TCSVConfig::Split5Field},
        {"Split6Field", &TCSVConfig::Split6Field},
        {"Split7Field", &TCSVConfig::Split7Field},
        {"Split8Field", &TCSVConfig::Split8Field},
        {"BalanceField", &TCSVConfig::BalanceField},
        {"NameField", &TCSVConfig::NameField},
        {"NameTypeField", &TCSVConfig::NameTypeField},
        {"EntryField", &TCSVConfig::EntryField},
        {"AdjustmentField", &TCSVConfig::AdjustmentField},
        {"BillableField", &TCSVConfig::BillableField},
        {"DescriptionField", &TCSVConfig::DescriptionField},
        {"NotesField", &TCSVConfig::NotesField},
        {"ParentAccountNameField", &TCSVConfig::ParentAccountNameField},
        {"ParentAccountIDField", &TCSVConfig::ParentAccountIDField},
        {"ParentAccountTypeField", &TCSVConfig::ParentAccountTypeField},
        {"ParentClassField", &TCSVConfig::ParentClassField},
        {"InvItemFIeld", &TCSVConfig::InvItemFIeld},
        {"TickerField", &TCSVConfig::TickerField},
    };
    for (const auto &r : roles)
        if (!(c.*(r.field)).isEmpty())
            std::printf("%s=%s\n", r.name, (c.*(r.field)).toUtf8().constData());
}

struct Options {
    QString dates, encoding, target, qifDates, payeeFromMemo, output;
    bool processAsIs = false;
    bool layout = false;
    QStringList files;
};

bool ParseArguments(const QStringList &args, Options &o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        auto value = [&](QString &target) {
            if (i + 1 >= args.size())
                return false;
            target = args.at(++i);
            return true;
        };
        if (a == QStringLiteral("--dates")) {
            if (!value(o.dates))
                return false;
        } else if (a == QStringLiteral("--encoding")) {
            if (!value(o.encoding))
                return false;
        } else if (a == QStringLiteral("--target")) {
            if (!value(o.target))
                return false;
        } else if (a == QStringLiteral("--qif-dates")) {
            if (!value(o.qifDates))
                return false;
        } else if (a == QStringLiteral("--payee-from-memo")) {
            if (!value(o.payeeFromMemo) ||
                (o.payeeFromMemo != QStringLiteral("on") && o.payeeFromMemo != QStringLiteral("off")))
                return false;
        } else if (a == QStringLiteral("--process-as-is")) {
            o.processAsIs = true;
        } else if (a == QStringLiteral("--layout")) {
            o.layout = true;
        } else if (a == QStringLiteral("-o")) {
            if (!value(o.output))
                return false;
        } else if (a.startsWith(u'-') && a.size() > 1) {
            return false;
        } else {
            o.files << a;
        }
    }
    return !o.output.isEmpty() && !o.files.isEmpty();
}

// Prints what a message box would show and counts it.
struct TMessages {
    int Count = 0;
    void Show(const QString &text)
    {
        ++Count;
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
};

int Run(const Options &o)
{
    // Each option selects an item as the window's box would; an unknown item is reported.
    int rc = 0;
    auto choose = [&rc](const QStringList &items, const QString &value, const char *option) {
        if (value.isEmpty())
            return -1;
        const int i = TConversionChoices::IndexOf(items, value);
        if (i < 0) {
            std::fprintf(stderr, "moxwell-convert: %s: unknown item \"%s\"; items: %s\n", option,
                         value.toLocal8Bit().constData(), items.join(QStringLiteral(", ")).toLocal8Bit().constData());
            rc = 2;
        }
        return i;
    };
    const int dates = choose(TConversionChoices::InputDateOrders(), o.dates, "--dates");
    const int encoding = choose(TConversionChoices::InputEncodings(), o.encoding, "--encoding");
    const int target = choose(TConversionChoices::QIFTargets(), o.target, "--target");
    const int qifDates = choose(TConversionChoices::QIFDateFormats(), o.qifDates, "--qif-dates");
    if (rc != 0)
        return rc;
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

    TMessages messages;
    TConversionSession session;
    // "Process as is" switched on re-scans what is held (nothing yet), as its box does.
    if (o.processAsIs) {
        input.ProcessAsIs = true;
        session.Rescan(QString(), input);
    }

    // The batch, as the open dialog hands it over.
    TLoadSteps steps;
    steps.Loaded = [&session] { session.UpdateAccountMapping(TAccountRowDefaults()); };
    session.ClearTransactions();
    for (const QString &f : o.files) {
        const QString file = QFileInfo(f).absoluteFilePath();
        const TStatementKind kind = TConversionSession::StatementKind(file);
        if (kind == TStatementKind::None)
            continue;
        const TLoadResult result = session.LoadStatement(file, kind, input, steps);
        if (!result.Message.isEmpty())
            messages.Show(result.Message);
    }
    if (o.layout)
        PrintLayout(session.Conf());

    // "Convert", with OUT chosen in the save dialog.
    TParsedTransactionRefList list = session.PrepareTransactionList();
    const QString chosen = QFileInfo(o.output).absoluteFilePath();
    const QString out = TConversionSession::QIFFileName(chosen);
    if (const QString question = TConversionSession::OverwriteQuestion(chosen, out); !question.isEmpty()) {
        messages.Show(question);
    } else {
        const TSaveResult saved = session.SaveQIFFile(out, list, qif);
        if (saved.Saved)
            std::printf("%s\n", out.toLocal8Bit().constData());
        else
            messages.Show(saved.Message);
    }
    return messages.Count > 0 ? 1 : 0;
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
    qInstallMessageHandler(QuietMessages);
    rtl::InitFormatSettingsFromSystem();
    ConversionStartup();
    int rc = 0;
    {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("moxwell-convert"));
        Options o;
        if (!ParseArguments(QCoreApplication::arguments(), o)) {
            Usage("missing or invalid arguments");
            rc = 2;
        } else {
            rc = Run(o);
        }
    }
    ConversionShutdown();
    std::fflush(stdout);
    return rc;
}
