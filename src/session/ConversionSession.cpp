#include "session/ConversionSession.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "formats/OFXParser.h"
#include "formats/ParsedTransactionView.h"
#include "formats/QIFParser.h"
#include "formats/StatementFiles.h"
#include "model/DateHelper.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/ParserCommons.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Numbers.h"
#include "platform/Spreadsheet.h"
#include "platform/Text.h"
#include "session/FileNames.h"

namespace {

const QString kLoadMessage =
    QStringLiteral("Cannot open the file. If you have it opened in Excel, please close there and try again.");
const QString kSaveMessage = QStringLiteral("Cannot save to this file");
// Short reasons for a one-line report of a failure.
const QString kCannotRead = QStringLiteral("cannot read the file");
const QString kCannotWrite = QStringLiteral("cannot write the file");
const QString kNotRegularFile = QStringLiteral("not a regular file");
const QString kDoNotUse = QStringLiteral("Do not use");

// The layout field that a grid column's role is read from (none for a role without one).
QString TCSVConfig::*MappingField(int column)
{
    if (column < 0 || column > 254)
        return nullptr;
    for (const TLayoutField &field : LayoutFields())
        if (field.GridColumn && *field.GridColumn == quint8(column))
            return field.Member;
    return nullptr;
}

// An account of a kind that the mapping types ("Bank", "CCard", "Cash", "Invst") would lose:
// QIF's other assets and liabilities, a line of credit, savings (type codes 5 to 8), and the
// OFX bank account types without a code of their own (money market, certificate of deposit).
bool KeepsItsOwnKind(const TParsedAccount &A)
{
    switch (A.AccountType()) {
    case ACCOUNT_TYPE_ASSET:
    case ACCOUNT_TYPE_LIABILITY:
    case ACCOUNT_TYPE_CREDITLINE:
    case ACCOUNT_TYPE_SAVING:
        return true;
    default:
        break;
    }
    const QString raw = rtl::UpperCaseAscii(rtl::Trim(A.AccountRawType()));
    return raw == QLatin1String("MONEYMRKT") || raw == QLatin1String("CD");
}

} // namespace

// ---------------------------------------------------------------------------------------
// Start-up and shut-down of the modules

void ConversionStartup()
{
    TDateHelper::Initialize();
    ModelStartup();
    TQIFParser::Initialize();
    TParsedTransactionView::Initialize();
    TOFXParser::Initialize();
}

void ConversionShutdown()
{
    // The OFX writer's settings are left as they are: its shut-down blanks the default bank
    // and account identifiers, which a later start in the same process does not put back.
    TParsedTransactionView::Finalize();
    TQIFParser::Finalize();
    ModelShutdown();
    CSVParserFinalize();
    TDateHelper::Finalize();
}

// ---------------------------------------------------------------------------------------
// The lists

void TConversionSession::ClearTransactions()
{
    EmptyList();
    FChosenYear.reset();
}

void TConversionSession::EmptyList()
{
    if (FListEmptying)
        FListEmptying();
    transactions.Clear();
    mappedAccounts.clear();
    FUndatedRowsLeftOut = 0;
}

void TConversionSession::ForgetText()
{
    FText = QByteArray();
    FHoldsText = false;
    FTextCodePage = 0;
}

void TConversionSession::Release()
{
    ClearTransactions();
    ForgetText();
    lines.clear();
    FCSVHeader.clear();
    FLinesLabel.clear();
    FReadingCheck = TReadingCheck();
    FNegateAmounts = false;
    FProvenDateFormat.clear();
}

// ---------------------------------------------------------------------------------------
// Loading statement files

TStatementKind TConversionSession::StatementKind(const QString &fileName)
{
    const QString ext = rtl::UpperCaseAscii(ExtractFileExt(fileName));
    // A file named .xls* that is no workbook (a bank's CSV export under that name) is text.
    if (ext.contains(QStringLiteral(".XLS")))
        return rtl::HasWorkbookSignature(fileName) ? TStatementKind::Workbook : TStatementKind::Text;
    if (ext == QStringLiteral(".CSV") || ext == QStringLiteral(".TXT"))
        return TStatementKind::Text;
    return TStatementKind::None;
}

int TConversionSession::EncodingCodePage(const QString &itemText)
{
    if (itemText.isEmpty())
        return rtl::CP_UTF8;
    const QString s = rtl::UpperCaseAscii(itemText);
    if (s.contains(QStringLiteral("UTF8")))
        return rtl::CP_UTF8;
    if (s.contains(QStringLiteral("WEST")))
        return rtl::FormatSettings().AnsiCodePage;
    if (s.contains(QStringLiteral("UNICODE")))
        return rtl::CP_UTF16LE;
    if (s.contains(QStringLiteral("HEBREW")))
        return 1255;
    if (s.contains(QStringLiteral("JAPAN")))
        return 932;
    if (s.contains(QStringLiteral("POL")))
        return 1250;
    return rtl::CP_UTF8;
}

TLoadResult TConversionSession::LoadStatement(const QString &aFileName, TStatementKind kind,
                                              const TInputOptions &options, const TLoadSteps &steps)
{
    TLoadResult result;
    const bool workbook = kind == TStatementKind::Workbook;
    bool cleared = false;
    try {
        // Read the file as lines: a text file in the chosen encoding, a workbook's active
        // sheet as delimited text with the list separator.
        QStringList read;
        // The bytes a later change of encoding decodes again, when they are kept.
        QByteArray text;
        bool kept = false;
        const int codePage = EncodingCodePage(options.Encoding);
        if (workbook) {
            QString text;
            QString error;
            if (!rtl::SpreadsheetToDelimitedText(aFileName, rtl::FormatSettings().ListSeparator, text, &error)) {
                result.Reason = error.isEmpty() ? kCannotRead : QStringLiteral("cannot read the workbook: ") + error;
                throw std::runtime_error("spreadsheet");
            }
            read = rtl::SplitLines(text);
        } else {
            rtl::TextFileResult r = rtl::TextFileResult::TooLarge;
            if (FKeepsText) {
                r = rtl::ReadTextFileBytes(aFileName, text);
                if (r == rtl::TextFileResult::Ok)
                    r = rtl::DecodeTextLines(text, codePage, read);
                kept = r == rtl::TextFileResult::Ok;
            }
            // Without kept bytes, or when the text that some encoding would read runs past
            // the limit: the lines alone, in the chosen encoding.
            if (r == rtl::TextFileResult::TooLarge) {
                text = QByteArray();
                r = rtl::ReadTextFile(aFileName, codePage, read);
            }
            if (r != rtl::TextFileResult::Ok) {
                // The window shows its one load message; the reason is for a one-line report.
                result.Message = kLoadMessage;
                result.Reason = r == rtl::TextFileResult::CannotRead ? kCannotRead : rtl::TextFileResultReason(r);
                return result;
            }
        }
        const QChar sep = PrepareLines(read);
        lines = read;
        read.clear();
        ForgetText();
        if (kept) {
            FText = std::move(text);
            FHoldsText = true;
            FTextCodePage = codePage;
        }
        FLinesLabel = ExtractFileName(aFileName);
        if (rtl::UpperCaseAscii(ExtractFileExt(aFileName)) == QStringLiteral(".TXT"))
            ApplyTxtGapRule(lines, sep);
        if (steps.LinesPrepared)
            steps.LinesPrepared(lines);
        conf = DetectCSVConfig(lines, TDateHelper::GetDateFormatByIndex(options.DateOrder));
        // The data rows check the detected reading before anything is read from them.
        FReadingCheck = CheckReading(lines, conf);
        FProvenDateFormat = FReadingCheck.Chosen.Config.CDateFormat != conf.CDateFormat
                                ? FReadingCheck.Chosen.Config.CDateFormat
                                : QString();
        FProvenForDateOrder = options.DateOrder;
        conf = FReadingCheck.Chosen.Config;
        FNegateAmounts = FReadingCheck.Chosen.NegateAmounts;
        // A workbook drops whatever the files before it added, just before its own scan.
        if (workbook) {
            EmptyList();
            cleared = true;
        }
        const TCSVRowCallback row = workbook ? TCSVRowCallback() : steps.Row;
        const QString label = ExtractFileName(aFileName);
        result.Added = steps.Scan ? steps.Scan(row, label) : ScanLoadedLines(row, label);
        FinishLoad(result.Added, options, steps);
    } catch (...) {
        if (!workbook)
            throw;
        // After the list was emptied, whatever a failed scan left behind goes too, so the
        // list, the grid and the panels agree.
        if (cleared)
            EmptyList();
        result.Added = 0;
        result.Message = kLoadMessage;
        if (result.Reason.isEmpty())
            result.Reason = QStringLiteral("the sheet could not be read as a statement");
    }
    return result;
}

void TConversionSession::FinishLoad(int n, const TInputOptions &options, const TLoadSteps &steps)
{
    if (n <= 0)
        return;
    FCSVHeader.insert(0, kDoNotUse);
    PostParse(options.PayeeFromMemo);
    if (steps.Loaded)
        steps.Loaded();
}

int TConversionSession::ScanLoadedLines(const TCSVRowCallback &rowCallback, const QString &label)
{
    const int before = transactions.Count();
    int undated = 0;
    const int n = ScanCSV(lines, conf, &FCSVHeader, &transactions, TCSVHeaderCallback(), rowCallback, label, &undated,
                          FScanReleasesLines);
    FUndatedRowsLeftOut += undated;
    ApplyReadingSign(before);
    return n;
}

QString TConversionSession::UndatedRowsMessage() const
{
    if (FUndatedRowsLeftOut <= 0)
        return QString();
    if (FUndatedRowsLeftOut == 1)
        return QStringLiteral("1 row without a readable date was left out");
    return QString::number(FUndatedRowsLeftOut) + QStringLiteral(" rows without a readable date were left out");
}

void TConversionSession::ApplyReadingSign(int from)
{
    if (!FNegateAmounts)
        return;
    for (int k = from; k < transactions.Count(); ++k) {
        TParsedTransaction *T = transactions.Items(k);
        const double in = T->AmountIn();
        const double out = T->AmountOut();
        T->SetAmountIn(out);
        T->SetAmountOut(in);
    }
}

bool TConversionSession::IsReaderStatement(const QString &fileName)
{
    return StatementFileKind(fileName) != TStatementFileKind::None;
}

TLoadResult TConversionSession::ReadStatementFile(const QString &aFileName, const TInputOptions &options,
                                                  const TLoadSteps &steps)
{
    TLoadResult result;
    const int before = transactions.Count();
    // The QIF reader makes its date order the preferred one; the statements loaded after
    // it are read with the orders that were in force before.
    const QString preferred = TDateHelper::PreferredDateFormat();
    const QString confirmed = TDateHelper::ConfirmedDateFormat();
    const TStatementReadResult read = ::ReadStatementFile(
        aFileName, transactions, TDateHelper::GetDateFormatByIndex(options.DateOrder), QString());
    TDateHelper::SetPreferredDateFormat(preferred);
    TDateHelper::SetConfirmedDateFormat(confirmed);
    if (read.Status == TStatementReadStatus::Read || read.Status == TStatementReadStatus::NoTransactions)
        FUndatedRowsLeftOut += read.UndatedLeftOut;
    switch (read.Status) {
    case TStatementReadStatus::Read:
    case TStatementReadStatus::NoTransactions:
        break;
    case TStatementReadStatus::CannotRead:
        result.Reason = kCannotRead;
        break;
    case TStatementReadStatus::Incomplete:
        result.Reason = QStringLiteral("the OFX document is cut off (it ends before its closing </OFX>)");
        break;
    case TStatementReadStatus::NotText:
        result.Reason = QStringLiteral("not a text file (it holds binary data)");
        break;
    case TStatementReadStatus::TooLarge:
        result.Reason = rtl::TextFileResultReason(rtl::TextFileResult::TooLarge);
        break;
    }
    if (!result.Reason.isEmpty()) {
        result.Message = kLoadMessage;
        return result;
    }
    // The statement readers keep no lines: nothing is left for a re-scan to read.
    lines.clear();
    ForgetText();
    FCSVHeader.clear();
    conf = TCSVConfig();
    FReadingCheck = TReadingCheck();
    FNegateAmounts = false;
    FProvenDateFormat.clear();
    FLinesLabel.clear();
    result.Added = transactions.Count() - before;
    if (result.Added > 0 && steps.Loaded)
        steps.Loaded();
    return result;
}

QString TConversionSession::NoTransactionsFound(const QStringList &names)
{
    return QStringLiteral("No transactions found in ") + names.join(QStringLiteral(", "));
}

void TConversionSession::PostParse(bool payeeFromMemo)
{
    // Memos repeat: each is cleaned once for this pass.
    TPayeeCleaner cleaner;
    for (TParsedTransaction *T : transactions) {
        // Setting the memo stores its text cleaned (CleanupText) and marks the row as having a
        // memo and as touched: nothing is left to do where the raw memo is the memo itself
        // (the one text), which cleaning leaves as it is, and both marks are set.
        const QString raw = T->RawMemo();
        const QString memo = T->Memo();
        const bool same = raw.isSharedWith(memo) && raw.constData() == memo.constData() && raw.size() == memo.size();
        if (!(same && T->HasMemo() && T->isTouched() && CleanupText(raw).isSharedWith(raw)))
            T->SetMemo(raw);
        if (!T->RawName().isEmpty())
            T->SetPayee(T->RawName());
        else if (payeeFromMemo)
            T->SetPayee(cleaner.Cleanup(T->Memo()));
    }
}

// ---------------------------------------------------------------------------------------
// Corrections after a load

int TConversionSession::Rescan(const TInputOptions &options)
{
    SetNoBodyDetection(options.ProcessAsIs);
    EmptyList();
    // A date order the rows proved holds until the user picks another order; from then on
    // the user's order is read.
    if (FProvenDateFormat.isEmpty() || options.DateOrder != FProvenForDateOrder) {
        FProvenDateFormat.clear();
        conf.CDateFormat = TDateHelper::GetDateFormatByIndex(options.DateOrder);
    } else {
        conf.CDateFormat = FProvenDateFormat;
    }
    int undated = 0;
    const int n = ScanCSV(lines, conf, &FCSVHeader, &transactions, TCSVHeaderCallback(), TCSVRowCallback(),
                          FLinesLabel, &undated);
    FUndatedRowsLeftOut = undated;
    ApplyReadingSign(0);
    if (n > 0) {
        PostParse(options.PayeeFromMemo);
        // The dates were read again from their text: the year the user chose goes back in.
        if (FChosenYear)
            AdjustYear(*FChosenYear);
    }
    return n;
}

bool TConversionSession::CanRedecode(const TInputOptions &options) const
{
    return FHoldsText && EncodingCodePage(options.Encoding) != FTextCodePage;
}

int TConversionSession::Redecode(const TInputOptions &options)
{
    const int codePage = EncodingCodePage(options.Encoding);
    QStringList read;
    if (!FHoldsText || rtl::DecodeTextLines(FText, codePage, read) != rtl::TextFileResult::Ok)
        return Rescan(options);
    // The lines prepared as a load prepares them.
    const QChar sep = PrepareLines(read);
    if (rtl::UpperCaseAscii(ExtractFileExt(FLinesLabel)) == QStringLiteral(".TXT"))
        ApplyTxtGapRule(read, sep);
    // A text of the same shape (as many lines, as many columns in the header line) keeps
    // the layout: its separator, start line and header flag, and its columns under the
    // names the new text gives the header at their positions. A text of another shape (a
    // UTF-16 file first read in an 8-bit code page) has its layout found afresh.
    rtl::TStringList before, after;
    GetHeader(lines, before, conf);
    GetHeader(read, after, conf);
    const bool sameShape = read.size() == lines.size() && before.size() == after.size();
    lines = std::move(read);
    FTextCodePage = codePage;
    SetNoBodyDetection(options.ProcessAsIs);
    const QString dateOrder = TDateHelper::GetDateFormatByIndex(options.DateOrder);
    if (sameShape)
        RenameConfigColumns(conf, before, after);
    else
        conf = DetectCSVConfig(lines, dateOrder);
    const TCSVConfig held = conf;
    int n = Rescan(options);
    if (n <= 0 && sameShape) {
        // The held layout reads nothing from the new text: the layout is found afresh. When
        // that reads nothing either, the held layout stays, for a return to the encoding
        // it came with.
        conf = DetectCSVConfig(lines, dateOrder);
        n = Rescan(options);
        if (n <= 0) {
            conf = held;
            n = Rescan(options);
        }
    }
    if (n > 0)
        FCSVHeader.insert(0, kDoNotUse);
    return n;
}

QString TConversionSession::MappedColumn(int column) const
{
    const auto field = MappingField(column);
    return field ? conf.*field : QString();
}

void TConversionSession::SetMappedColumn(int column, const QString &header)
{
    const auto field = MappingField(column);
    if (!field)
        return;
    conf.*field = header;
    // A payee column chosen by hand is the payee of every row.
    if (field == &TCSVConfig::NameField)
        conf.PayerField.clear();
    // The user's amount columns are read as he maps them, with the signs they write.
    if (field == &TCSVConfig::AmountField || field == &TCSVConfig::AmountInField
        || field == &TCSVConfig::AmountOutField || field == &TCSVConfig::ColumnTypeField)
        FNegateAmounts = false;
}

bool TConversionSession::AdjustYear(int newyear)
{
    if (transactions.IsEmpty())
        return false;
    for (TParsedTransaction *T : transactions) {
        const rtl::TDate old = T->Date();
        if (old == 0)
            continue;  // a transaction without a date keeps having none
        int y = 0, m = 0, d = 0;
        rtl::DecodeDate(old, y, m, d);
        // 29 February in a year without one becomes 28 February.
        const int last = rtl::DaysInAMonth(newyear, m);
        if (d > last)
            d = last;
        rtl::TDateTime value = 0;
        if (!rtl::TryEncodeDate(newyear, m, d, value))
            continue;
        T->SetDate(value + rtl::TimeOf(old));
    }
    TDateHelper::SetDefaultYear(newyear);
    FChosenYear = newyear;
    return true;
}

void TConversionSession::ChangeAmountSign()
{
    for (TParsedTransaction *T : transactions) {
        const double in = T->AmountIn();
        const double out = T->AmountOut();
        T->SetAmountIn(out);
        T->SetAmountOut(in);
        if (const TParsedTransactionList *parts = T->SplitList())
            for (TParsedTransaction *S : *parts)
                S->SetSplitAmount(-S->SplitAmount());
    }
}

void TConversionSession::PopulateMoreTransactionDetails()
{
    for (TParsedTransaction *T : transactions)
        if ((!T->SecurityName().isEmpty() || !T->SecurityID().isEmpty()) && T->Ticker().isEmpty())
            T->PopulateSecurityByName();
}

// ---------------------------------------------------------------------------------------
// Account mapping

std::vector<TAccountRow> TConversionSession::UpdateAccountMapping(const TAccountRowDefaults &defaults)
{
    rtl::TStringList labels;
    std::vector<TParsedAccount *> accounts;
    TParsedAccount *lastOwn = nullptr;
    TParsedAccount *lastTarget = nullptr;
    for (TParsedTransaction *T : transactions) {
        TParsedAccount *A = T->Account();
        if (!A)
            continue;
        if (A != lastOwn) {
            const int idx = labels.IndexOf(A->AccountLabel());
            if (idx < 0) {
                labels.append(A->AccountLabel());
                accounts.push_back(A);
                lastTarget = A;
            } else {
                lastTarget = accounts[idx];
            }
            lastOwn = A;
        }
        if (lastTarget != A)
            T->SwitchAccount(lastTarget);
    }
    std::vector<TAccountRow> rows;
    for (TParsedAccount *A : accounts)
        if (std::optional<TAccountRow> row = AddAccountMapping(A, defaults))
            rows.push_back(*row);
    return rows;
}

std::optional<TAccountRow> TConversionSession::AddAccountMapping(TParsedAccount *A,
                                                                 const TAccountRowDefaults &defaults)
{
    if (!A || std::find(mappedAccounts.begin(), mappedAccounts.end(), A) != mappedAccounts.end())
        return std::nullopt;
    mappedAccounts.push_back(A);
    TAccountRow row;
    row.Number = int(mappedAccounts.size()) - 1;
    row.Account = A;
    row.Label = A->AccountLabel();
    const int n = row.Number;
    const QStringList &types = TConversionChoices::AccountTypes();

    // A kind that the four mapping types cannot name (savings, money market, a line of
    // credit, QIF's other assets and liabilities) is the account's own: the row shows "Bank"
    // and leaves the type to the account until the user picks one.
    const bool ownKind = KeepsItsOwnKind(*A);
    switch (A->AccountType()) {
    case ACCOUNT_TYPE_CREDITCARD:
        row.TypeIndex = 1;
        break;
    case ACCOUNT_TYPE_CASH:
        row.TypeIndex = 2;
        break;
    case ACCOUNT_TYPE_INVESTMENT:
        row.TypeIndex = 3;
        break;
    default: {
        if (ownKind) {
            row.TypeIndex = 0;
            break;
        }
        const QString stored = defaults.TypeText ? defaults.TypeText(n) : QStringLiteral("Bank");
        int idx = 0;
        for (int i = 0; i < types.size(); ++i)
            if (rtl::SameText(types.at(i), stored)) {
                idx = i;
                break;
            }
        row.TypeIndex = idx;
    }
    }
    if (!ownKind)
        A->SetTargetAccountRawType(types.at(row.TypeIndex));

    if (A->AccountName().isEmpty())
        A->SetAccountName(defaults.Name ? defaults.Name(n) : QString());
    if (A->AccountName().isEmpty()) {
        QString name;
        switch (A->AccountType()) {
        case ACCOUNT_TYPE_CREDITCARD:
            name = QStringLiteral("CreditCard");
            break;
        case ACCOUNT_TYPE_CASH:
            name = QStringLiteral("Cash");
            break;
        case ACCOUNT_TYPE_INVESTMENT:
            name = QStringLiteral("Investments");
            break;
        default:
            name = QStringLiteral("Checking");
        }
        if (n > 0)
            name += QString::number(n);
        row.Name = name;
        A->SetAccountName(name);
        A->SetTargetAccountName(name);
    } else {
        row.Name = A->AccountName();
    }
    return row;
}

// ---------------------------------------------------------------------------------------
// The grid's cell texts

TCellFormats TCellFormats::Display(const QString &showDatesItem)
{
    return {TDateHelper::NormalizeDateFormat(showDatesItem), QStringLiteral(",0.00;-,0.00"),
            QStringLiteral(",0.000000;-,0.000000")};
}

TCellFormats TCellFormats::Export(const QString &dateFormat)
{
    return {dateFormat, QStringLiteral("0.00;-0.00"), QStringLiteral("0.000000;-0.000000")};
}

QString TConversionSession::CellText(int column, int row, const TCellFormats &formats) const
{
    TParsedTransaction *T = transactions.Items(row);
    return T ? GetTransactionValue(column, T, formats) : QString();
}

QString TConversionSession::GetTransactionValue(int N, TParsedTransaction *T, const TCellFormats &formats)
{
    if (!T)
        return QString();
    // The grid shows the statement as read: the payee and category text as the statement
    // gives them, and the four split parts that the column mapping maps.
    TCellTextOptions asRead;
    asRead.MappedPayee = false;
    asRead.MappedCategory = false;
    asRead.SplitParts = 4;
    return GridCellText(*T, N, {formats.Date, formats.Money, formats.Share, formats.Share}, asRead);
}

// ---------------------------------------------------------------------------------------
// Conversion to QIF

QString TConversionSession::ProposedQIFName(const QString &fileNameBoxText)
{
    const QString base = ChangeFileExt(ExtractFileName(fileNameBoxText), QString());
    const QString suffix =
        rtl::UpperCaseAscii(ExtractFileExt(fileNameBoxText)) == QStringLiteral(".QIF") ? QStringLiteral("-new") : QString();
    return ChangeFileExt(base + suffix, QStringLiteral(".QIF"));
}

QString TConversionSession::QIFFileName(const QString &chosen) { return ChangeFileExt(chosen, QStringLiteral(".QIF")); }

QString TConversionSession::OutputFileName(const QString &chosen, const TOutputOptions &output)
{
    return ChangeFileExt(chosen, output.Choice().Extension);
}

QString TConversionSession::OverwriteQuestion(const QString &chosen, const QString &out)
{
    // A dialog asked about the chosen name only; a different existing file needs its own
    // consent.
    if (out != chosen && QFileInfo::exists(out))
        return QStringLiteral("File ") + out + QStringLiteral(" exists. Overwrite?");
    return QString();
}

QString TConversionSession::NothingToConvertMessage()
{
    return QStringLiteral("There are no transactions to convert. Load a statement with transactions first.");
}

TParsedTransactionRefList TConversionSession::PrepareTransactionList() const { return transactions.ToRefList(); }

void TConversionSession::SortForOutput(TParsedTransactionRefList &list)
{
    // The list handed in is most often the session's own list in its own order: then its
    // sorted order is the session's, and one sort serves both.
    bool sameOrder = list.size() == size_t(transactions.Count());
    if (sameOrder) {
        size_t i = 0;
        for (const TParsedTransaction *T : transactions)
            if (list[i++] != T) {
                sameOrder = false;
                break;
            }
    }
    transactions.SortByAccount();
    if (sameOrder) {
        // The same transactions in the session's new order, written over the old in place.
        size_t i = 0;
        for (TParsedTransaction *T : transactions)
            list[i++] = T;
    } else {
        SortParsedTransactionsByAccount(list);
    }
}

TSaveResult TConversionSession::SaveBytes(const QString &aFileName, const QByteArrayList &parts)
{
    return SaveStream(aFileName, [&parts](const rtl::TWriteBytes &write) {
        for (const QByteArray &bytes : parts)
            if (!write(bytes))
                return false;
        return true;
    });
}

TSaveResult TConversionSession::SaveStream(const QString &aFileName,
                                           const std::function<bool(const rtl::TWriteBytes &write)> &produce)
{
    TSaveResult result;
    // A save puts a new file in the place of the old one: an existing FIFO, device or folder
    // would be replaced by a regular file (or fail half-way), so only a regular file, or a
    // link to one, is written over.
    if (const QFileInfo existing(aFileName); existing.exists() && !existing.isFile()) {
        result.Message = kSaveMessage;
        result.Reason = kNotRegularFile;
        return result;
    }
    if (!rtl::WriteFileAtomically(aFileName, produce)) {
        result.Message = kSaveMessage;
        result.Reason = kCannotWrite;
        return result;
    }
    result.Saved = true;
    return result;
}

TSaveResult TConversionSession::SaveOutputFile(const QString &aFileName, TParsedTransactionRefList &list,
                                               const TQIFOptions &qif, const TOutputOptions &output)
{
    if (output.Kind == TOutputKind::QIF)
        return SaveQIFFile(aFileName, list, qif);

    SortForOutput(list);
    QByteArray bytes;
    if (output.Kind == TOutputKind::CSV) {
        bytes = TParsedTransactionView::CSVDocument(list, output.CSVLayout, output.CSVDateFormat);
    } else {
        // The document holds every loaded transaction, as `list` does.
        const bool qfx = output.Kind == TOutputKind::QFX;
        const QString version = output.OFXVersion.isEmpty()
                                    ? TConversionChoices::OFXVersions(qfx).at(TConversionChoices::DefaultOFXVersion)
                                    : output.OFXVersion;
        const QString encoding = output.OFXEncoding.isEmpty()
                                     ? TConversionChoices::OFXEncodings().at(TConversionChoices::DefaultOFXEncoding)
                                     : output.OFXEncoding;
        const QString currency = output.OFXCurrency.isEmpty() ? TConversionChoices::DefaultOFXCurrency()
                                                              : rtl::UpperCaseAscii(output.OFXCurrency);
        if (!TConversionChoices::IsCurrencyCode(currency)
            || !WriteOFXDocument(transactions, qfx, version, encoding, bytes, currency, output.OFXStableIDs)) {
            TSaveResult result;
            result.Message = kSaveMessage;
            result.Reason = QStringLiteral("unknown OFX version, encoding or currency");
            return result;
        }
    }
    return SaveBytes(aFileName, {bytes});
}

namespace {

// A list in the output's order visits the transactions out of the order of their memory: a
// pass over it asks for each transaction's memory some places ahead, and for its texts
// (which the transaction itself points to) half as far ahead, so that they arrive before
// they are read.
constexpr size_t kAskAhead = 16;
void AskAhead(const TParsedTransactionRefList &list, size_t i)
{
#if defined(__GNUC__)
    if (i + kAskAhead < list.size()) {
        const char *T = reinterpret_cast<const char *>(list[i + kAskAhead]);
        for (size_t line = 0; line < sizeof(TParsedTransaction); line += 64)
            __builtin_prefetch(T + line);
    }
    if (i + kAskAhead / 2 < list.size()) {
        const TParsedTransaction *T = list[i + kAskAhead / 2];
        __builtin_prefetch(T->MemoText().constData());
        __builtin_prefetch(T->MappedPayeeText().constData());
        __builtin_prefetch(T->RawJustCategoryText().constData());
    }
#else
    Q_UNUSED(list);
    Q_UNUSED(i);
#endif
}

// Whether a text holds a character that the output's character set cannot hold. Every code
// page here holds ASCII, which is most texts: they are told by one quick pass. Windows-1252
// holds each character or not whatever stands around it, the characters from U+00A0 to
// U+00FF among them; what it says of any other character is kept by the character's low
// byte, the last character asked of each.
class TLostCharacters {
public:
    TLostCharacters(int codePage, bool asciiOnly) : FCodePage(codePage), FAsciiOnly(asciiOnly) {}

    bool Lost(QStringView text)
    {
        const char16_t *chars = text.utf16();
        const qsizetype n = text.size();
        // The ASCII characters are passed over eight at a time where the processor allows
        // it, else four at a time.
        auto skipAscii = [chars, n](qsizetype i) {
#ifdef __SSE2__
            const __m128i high = _mm_set1_epi16(short(0xFF80));
            for (; i + 8 <= n; i += 8) {
                const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
                const int ascii =
                    _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, high), _mm_setzero_si128()));
                if (ascii != 0xFFFF)
                    return i + qsizetype(qCountTrailingZeroBits(quint32(~ascii))) / 2;
            }
#endif
            for (; i + 4 <= n; i += 4) {
                quint64 four;
                std::memcpy(&four, chars + i, sizeof four);
                if (four & 0xFF80FF80FF80FF80ULL)
                    break;
            }
            while (i < n && chars[i] < 0x80)
                ++i;
            return i;
        };
        qsizetype i = skipAscii(0);
        if (i == n)
            return false;
        if (FAsciiOnly)
            return true;
        if (FCodePage != 1252)
            return !rtl::CanEncodeText(text, FCodePage);
        for (; i < n; i = skipAscii(i + 1)) {
            const char16_t c = chars[i];
            if (c >= 0xA0 && c <= 0xFF)
                continue;
            if (c >= 0xD800 && c <= 0xDFFF)
                return !rtl::CanEncodeText(text, FCodePage);
            TKnown &known = FKnown[c & 0xFF];
            if (known.character != c) {
                known.character = c;
                known.lost = !rtl::CanEncodeText(QStringView(&c, 1), FCodePage);
            }
            if (known.lost)
                return true;
        }
        return false;
    }

private:
    struct TKnown {
        char16_t character = 0;
        bool lost = false;
    };
    const int FCodePage;
    const bool FAsciiOnly;
    TKnown FKnown[256];
};

} // namespace

TCharacterLoss TConversionSession::CharacterLoss(const TParsedTransactionRefList &list, const TQIFOptions &qif,
                                                 const TOutputOptions &output)
{
    TCharacterLoss loss;
    int codePage = rtl::CP_UTF8;
    bool asciiOnly = false;
    bool categoriesAndAccounts = false;
    switch (output.Kind) {
    case TOutputKind::QIF:
        codePage = rtl::FormatSettings().AnsiCodePage;
        categoriesAndAccounts = true;
        break;
    case TOutputKind::OFX:
    case TOutputKind::QFX: {
        const QString encoding = output.OFXEncoding.isEmpty()
                                     ? TConversionChoices::OFXEncodings().at(TConversionChoices::DefaultOFXEncoding)
                                     : output.OFXEncoding;
        codePage = OFXEncodingCodePage(encoding);
        // The Western document writes its payees and memos in ASCII.
        asciiOnly = rtl::SameText(encoding, TConversionChoices::OFXEncodings().at(0));
        break;
    }
    case TOutputKind::CSV:
        break;
    }
    if (codePage == 0 || (codePage == rtl::CP_UTF8 && !asciiOnly))
        return loss;
    loss.CharacterSet = asciiOnly ? QStringLiteral("ASCII") : rtl::CodePageName(codePage);
    TLostCharacters lostCharacters(codePage, asciiOnly);
    auto lost = [&lostCharacters](QStringView text) { return lostCharacters.Lost(text); };
    // The account sections of the QIF file: one per run of one account in the list's order.
    int accountCount = 0;
    for (size_t i = 0; i < list.size(); ++i)
        accountCount += int(i == 0 || list[i]->Account() != list[i - 1]->Account());
    const quint8 target = quint8(qif.Target < 0 ? 0 : qif.Target);
    QSet<const TParsedAccount *> accounts;
    const TParsedAccount *lastAccount = nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        AskAhead(list, i);
        const TParsedTransaction *T = list[i];
        loss.Fields += int(lost(T->MappedPayeeText())) + int(lost(T->MemoText()));
        if (!categoriesAndAccounts)
            continue;
        loss.Fields += int(lost(T->RawJustCategoryText()));
        const TParsedAccount *A = T->Account();
        // Transactions of one account mostly stand together.
        if (A && A != lastAccount && !accounts.contains(A)) {
            accounts.insert(A);
            if (TQIFParser::WantsAccountBlock(A, target, accountCount))
                loss.Fields += int(lost(A->FinalAccountName()));
        }
        lastAccount = A;
    }
    return loss;
}

QString TConversionSession::CharacterLossText(const TCharacterLoss &loss)
{
    if (loss.Fields <= 0)
        return QString();
    return (loss.Fields == 1 ? QStringLiteral("1 field (payee, memo, category or account name) holds characters")
                             : QStringLiteral("%1 fields (payee, memo, category or account name) hold characters")
                                   .arg(loss.Fields)) +
           QStringLiteral(" that %1 cannot hold; they are written as \"?\"").arg(loss.CharacterSet);
}

TSaveResult TConversionSession::SaveQIFFile(const QString &aFileName, TParsedTransactionRefList &list,
                                            const TQIFOptions &options)
{
    const int index = options.Target;
    const quint8 target = quint8(index < 0 ? 0 : index);
    QString dateFormat = TQIFParser::OutputDateFormatForTarget(target);
    if (dateFormat.isEmpty())
        dateFormat = options.DateFormat;
    TQIFParser::SetDateFormat(dateFormat);
    TQIFParser::SetLimitCategory(true);

    SortForOutput(list);

    const int codePage = rtl::FormatSettings().AnsiCodePage;
    if (rtl::EncodesPieceByPiece(codePage)) {
        // The head is worked out first, from the list alone; the records follow it into the
        // file as they are made, so the file's bytes are never held whole.
        const QByteArray head = rtl::EncodeText(QIFHeadText(list, target), codePage);
        return SaveStream(aFileName, [&](const rtl::TWriteBytes &write) {
            return write(head) && WriteQIFBody(list, target, codePage, write);
        });
    }
    return SaveBytes(aFileName, {rtl::EncodeText(BuildQIFText(list, target), codePage)});
}

QString TConversionSession::BuildQIFText(const TParsedTransactionRefList &list, quint8 target)
{
    QString records;
    const QString head = WriteQIFRecords(list, target, [&records](QStringView piece) { records += piece; });
    return head + records;
}

namespace {

// The number of account sections of the QIF file: one per run of one account in the list's
// order.
int QIFAccountRuns(const TParsedTransactionRefList &list)
{
    int count = 0;
    for (size_t i = 0; i < list.size(); ++i)
        count += int(i == 0 || list[i]->Account() != list[i - 1]->Account());
    return count;
}

} // namespace

QString TConversionSession::QIFHeadText(const TParsedTransactionRefList &list, quint8 target)
{
    const int accountCount = QIFAccountRuns(list);
    QStringList buffer;
    QStringList accountLines;
    QStringList securityLines;
    QSet<QString> securityNames;
    for (size_t i = 0; i < list.size(); ++i) {
        const TParsedTransaction *T = list[i];
        if (i == 0 || T->Account() != list[i - 1]->Account())
            TQIFParser::QIFAccountInfo(T->Account(), buffer, accountLines, target, accountCount);
        if (!T->SecurityName().isEmpty() && !T->Ticker().isEmpty()) {
            const QString key = rtl::UpperCaseLocale(T->SecurityName());
            if (!securityNames.contains(key)) {
                securityNames.insert(key);
                securityLines << QStringLiteral("!Type:Security") << u'N' + rtl::BlankControls(T->SecurityName())
                              << u'S' + rtl::BlankControls(T->Ticker()) << QStringLiteral("^");
            }
        }
    }
    QStringList head;
    if (!accountLines.isEmpty()) {
        head << QStringLiteral("!Option:AutoSwitch");
        head += accountLines;
        head << QStringLiteral("!Clear:AutoSwitch");
    }
    head += securityLines;
    QString headText;
    for (const QString &s : head) {
        headText += s;
        headText += u'\n';
    }
    return headText;
}

namespace {

// The record loop of both QIF roads: each account's header lines before its first record, then
// the records, the dates written with "/" as the date separator. The text grows in a buffer that
// is handed on whenever it has grown past a limit, always after a line feed.
// `appendLine(piece, line)` adds one header line and its line feed to the buffer; `hand(piece)`
// hands the buffer on and returns false to stop (the loop then returns false).
template <typename Piece, typename AppendLine, typename Hand>
bool WriteQIFPieces(const TParsedTransactionRefList &list, quint8 target, TQIFRecordWriter &writer,
                    AppendLine appendLine, Hand hand)
{
    constexpr qsizetype kPieceSize = 1 << 16;
    Piece piece;
    piece.reserve(kPieceSize + 4096);
    QStringList buffer;
    QStringList accountLines;
    const int accountCount = QIFAccountRuns(list);
    rtl::ScopedDateSeparator slash(u'/');
    for (size_t i = 0; i < list.size(); ++i) {
        AskAhead(list, i);
        TParsedTransaction *T = list[i];
        if (i == 0 || T->Account() != list[i - 1]->Account()) {
            TQIFParser::QIFAccountInfo(T->Account(), buffer, accountLines, target, accountCount);
            for (const QString &s : buffer)
                appendLine(piece, s);
        }
        writer.AppendRecord(*T, piece);
        if (piece.size() >= kPieceSize) {
            if (!hand(piece))
                return false;
            piece.resize(0);
        }
    }
    return piece.isEmpty() || hand(piece);
}

} // namespace

QString TConversionSession::WriteQIFRecords(const TParsedTransactionRefList &list, quint8 target,
                                            const std::function<void(QStringView piece)> &records)
{
    TQIFRecordWriter writer(false, 2, 6, true, target);
    WriteQIFPieces<QString>(
        list, target, writer,
        [](QString &text, const QString &line) {
            text += line;
            text += u'\n';
        },
        [&records](const QString &text) {
            records(text);
            return true;
        });
    const rtl::ScopedDateSeparator slash(u'/');
    return QIFHeadText(list, target);
}

bool TConversionSession::WriteQIFBody(const TParsedTransactionRefList &list, quint8 target, int codePage,
                                      const rtl::TWriteBytes &write)
{
    TQIFRecordWriter writer(false, 2, 6, true, target, codePage);
    return WriteQIFPieces<QByteArray>(
        list, target, writer,
        [codePage](QByteArray &bytes, const QString &line) { rtl::AppendEncodedText(QString(line + u'\n'), codePage, bytes); },
        [&write](const QByteArray &bytes) { return write(bytes); });
}
