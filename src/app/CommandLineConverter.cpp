// moxwell-convert: the main window's road without a screen, for scripts and checks.
//
//   moxwell-convert [--dates M/D/Y|D/M/Y|Y/M/D] [--encoding ITEM] [--target ITEM]
//                   [--qif-dates ITEM] [--payee-from-memo on|off] [--process-as-is]
//                   [--layout] -o OUT FILE...
//
// Creates the window on the offscreen platform with a temporary settings folder, sets the
// named controls as a user would, loads FILE... as one confirmed open-dialog batch through
// the window's own handler, runs "Convert" with OUT answered in the save dialog and prints
// the path written. Every message box is printed on stderr. Exit status: 1 when a message
// box was shown, 2 for a usage error, 0 otherwise.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "app/MainWindow.h"
#include "app/AppServices.h"
#include "import/CSVParser.h"
#include "platform/FormatSettings.h"

namespace {

class TConvertServices : public TQtAppServices {
public:
    QStringList Files;
    QString Output;
    QString Config;
    int Messages = 0;

    bool ExecuteOpenDialog(TFileDialogState &dialog, QWidget *) override
    {
        if (Files.isEmpty())
            return false;
        dialog.Files = Files;
        dialog.FileName = Files.first();
        Files.clear();
        return true;
    }
    bool ExecuteSaveDialog(TFileDialogState &dialog, QWidget *) override
    {
        if (Output.isEmpty())
            return false;
        dialog.FileName = Output;
        dialog.Files = QStringList{Output};
        return true;
    }
    int MessageBox(const QString &text, bool yesNo, const QString &, QWidget *) override
    {
        ++Messages;
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        // A question is answered No: the tool never replaces a file nobody named.
        return yesNo ? mrNo : mrOk;
    }
    void ProcessMessages() override {}
    QString AppSupportFolder() override { return Config; }
    QString DownloadsFolder() override { return Config; }
    bool OpenUrl(const QString &) override { return false; }
};

void Usage(const char *error)
{
    if (error)
        std::fprintf(stderr, "moxwell-convert: %s\n", error);
    std::fprintf(stderr,
                 "usage: moxwell-convert [--dates M/D/Y|D/M/Y|Y/M/D] [--encoding ITEM] [--target ITEM]\n"
                 "                       [--qif-dates ITEM] [--payee-from-memo on|off] [--process-as-is]\n"
                 "                       [--layout] -o OUT FILE...\n");
}

bool SelectItem(QComboBox *box, const QString &text)
{
    const int i = box->findText(text, Qt::MatchFixedString);
    if (i < 0)
        return false;
    box->setCurrentIndex(i);
    return true;
}

QString ItemList(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items.join(QStringLiteral(", "));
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

int Run(QApplication &, const Options &o)
{
    QTemporaryDir config;
    if (!config.isValid()) {
        std::fprintf(stderr, "moxwell-convert: cannot create a temporary settings folder\n");
        return 2;
    }
    TConvertServices services;
    services.Config = config.path();
    SetAppServices(&services);
    int rc = 0;
    {
        auto fm = std::make_unique<TfmMain>();
        struct {
            QComboBox *box;
            const QString &value;
            const char *option;
        } choices[] = {
            {fm->InputDateFormat, o.dates, "--dates"},
            {fm->cbEncoding, o.encoding, "--encoding"},
            {fm->cbQIFTarget, o.target, "--target"},
            {fm->cbQIFOutputDateFormat, o.qifDates, "--qif-dates"},
        };
        for (const auto &c : choices)
            if (!c.value.isEmpty() && !SelectItem(c.box, c.value)) {
                std::fprintf(stderr, "moxwell-convert: %s: unknown item \"%s\"; items: %s\n", c.option,
                             c.value.toLocal8Bit().constData(), ItemList(c.box).toLocal8Bit().constData());
                rc = 2;
            }
        if (rc == 0) {
            if (!o.payeeFromMemo.isEmpty())
                fm->DuplicatePayeeMemo->setChecked(o.payeeFromMemo == QStringLiteral("on"));
            if (o.processAsIs && !fm->ckProcessAsIs->isChecked())
                fm->ckProcessAsIs->click();
            QStringList files;
            for (const QString &f : o.files)
                files << QFileInfo(f).absoluteFilePath();
            services.Files = files;
            services.Output = QFileInfo(o.output).absoluteFilePath();
            // The first idle moment opens the file dialog: the batch is loaded through it.
            fm->AppIdle();
            if (o.layout)
                PrintLayout(fm->Conf());
            fm->btSaveClick(fm->btSave);
            if (!fm->LastSavedFile().isEmpty())
                std::printf("%s\n", fm->LastSavedFile().toLocal8Bit().constData());
            rc = services.Messages > 0 ? 1 : 0;
        }
        fm.reset();
    }
    SetAppServices(nullptr);
    return rc;
}

} // namespace

// stderr carries the window's messages; Qt's own notices (such as the offscreen platform's
// remarks on the runtime folder) are left out, its critical errors are kept.
void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    rtl::InitFormatSettingsFromSystem();
    AppStartup();
    int rc = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("moxwell-convert"));
        Options o;
        if (!ParseArguments(QApplication::arguments(), o)) {
            Usage("missing or invalid arguments");
            rc = 2;
        } else {
            rc = Run(app, o);
        }
    }
    AppShutdown();
    std::fflush(stdout);
    return rc;
}
