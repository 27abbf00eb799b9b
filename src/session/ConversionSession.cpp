#include "session/ConversionSession.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <stdexcept>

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
const QString kDoNotUse = QStringLiteral("Do not use");

// The layout field that a grid column's role is read from (none for a role without one).
QString TCSVConfig::*MappingField(int column)
{
    if (column < 0 || column > 254)
        return nullptr;
    const quint8 t = quint8(column);
    const struct {
        quint8 index;
        QString TCSVConfig::*field;
    } roles[] = {
        {DateColumnIndex, &TCSVConfig::DateField},
        {AmountColumnIndex, &TCSVConfig::AmountField},
        {DepositColumnIndex, &TCSVConfig::AmountInField},
        {WithdrawalColumnIndex, &TCSVConfig::AmountOutField},
        {PayeeColumnIndex, &TCSVConfig::NameField},
        {CategoryColumnIndex, &TCSVConfig::CategoryField},
        {TagsColumnIndex, &TCSVConfig::TagField},
        {MemoColumnIndex, &TCSVConfig::MemoField},
        {CheckNumColumnIndex, &TCSVConfig::CheckField},
        {AddressColumnIndex, &TCSVConfig::AddressField},
        {ClearedColumnIndex, &TCSVConfig::ClearedField},
        {ReimburseColumnIndex, &TCSVConfig::ReimbursedField},
        {InvestmentActionColumnIndex, &TCSVConfig::InvestmentActionField},
        {SecurityNameColumnIndex, &TCSVConfig::SecurityNameField},
        {PriceColumnIndex, &TCSVConfig::PriceField},
        {QuantityColumnIndex, &TCSVConfig::QuantityField},
        {CommissionColumnIndex, &TCSVConfig::CommissionField},
        {DebitCreditColumnIndex, &TCSVConfig::ColumnTypeField},
        {AccountNameColumnIndex, &TCSVConfig::AccountField},
        {AccountTypeColumnIndex, &TCSVConfig::AccountTypeField},
        {Split1ColumnIndex, &TCSVConfig::Split1Field},
        {Split2ColumnIndex, &TCSVConfig::Split2Field},
        {Split3ColumnIndex, &TCSVConfig::Split3Field},
        {Split4ColumnIndex, &TCSVConfig::Split4Field},
    };
    for (const auto &r : roles)
        if (r.index == t)
            return r.field;
    return nullptr;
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
}

void TConversionSession::Release()
{
    ClearTransactions();
    lines.clear();
    FCSVHeader.clear();
    FLinesLabel.clear();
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
        if (workbook) {
            QString text;
            QString error;
            if (!rtl::SpreadsheetToDelimitedText(aFileName, rtl::FormatSettings().ListSeparator, text, &error)) {
                result.Reason = error.isEmpty() ? kCannotRead : QStringLiteral("cannot read the workbook: ") + error;
                throw std::runtime_error("spreadsheet");
            }
            read = rtl::SplitLines(text);
        } else if (const rtl::TextFileResult r = rtl::ReadTextFile(aFileName, EncodingCodePage(options.Encoding), read);
                   r != rtl::TextFileResult::Ok) {
            // The window shows its one load message; the reason is for a one-line report.
            result.Message = kLoadMessage;
            result.Reason = r == rtl::TextFileResult::TooLarge ? rtl::TextFileResultReason(r) : kCannotRead;
            return result;
        }
        const QChar sep = PrepareLines(read);
        lines = read;
        read.clear();
        FLinesLabel = ExtractFileName(aFileName);
        if (rtl::UpperCaseAscii(ExtractFileExt(aFileName)) == QStringLiteral(".TXT"))
            ApplyTxtGapRule(lines, sep);
        if (steps.LinesPrepared)
            steps.LinesPrepared(lines);
        conf = DetectCSVConfig(lines, TDateHelper::GetDateFormatByIndex(options.DateOrder));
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
    return ScanCSV(lines, conf, &FCSVHeader, &transactions, TCSVHeaderCallback(), rowCallback, label);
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
    }
    if (!result.Reason.isEmpty()) {
        result.Message = kLoadMessage;
        return result;
    }
    // The statement readers keep no lines: nothing is left for a re-scan to read.
    lines.clear();
    FCSVHeader.clear();
    conf = TCSVConfig();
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
    for (TParsedTransaction *T : transactions) {
        T->SetMemo(T->RawMemo());
        if (!T->RawName().isEmpty())
            T->SetPayee(T->RawName());
        else if (payeeFromMemo)
            T->SetPayee(CleanupPayee(T->Memo()));
    }
}

// ---------------------------------------------------------------------------------------
// Corrections after a load

int TConversionSession::Rescan(const TInputOptions &options)
{
    SetNoBodyDetection(options.ProcessAsIs);
    EmptyList();
    conf.CDateFormat = TDateHelper::GetDateFormatByIndex(options.DateOrder);
    const int n =
        ScanCSV(lines, conf, &FCSVHeader, &transactions, TCSVHeaderCallback(), TCSVRowCallback(), FLinesLabel);
    if (n > 0) {
        PostParse(options.PayeeFromMemo);
        // The dates were read again from their text: the year the user chose goes back in.
        if (FChosenYear)
            AdjustYear(*FChosenYear);
    }
    return n;
}

QString TConversionSession::MappedColumn(int column) const
{
    const auto field = MappingField(column);
    return field ? conf.*field : QString();
}

void TConversionSession::SetMappedColumn(int column, const QString &header)
{
    if (const auto field = MappingField(column))
        conf.*field = header;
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
    if (!T || N < 0 || N > 254)
        return QString();
    const QString &dateFormat = formats.Date;
    const QString &money = formats.Money;
    const QString &share = formats.Share;
    const quint8 n = quint8(N);
    if (n == RowColumnIndex)
        return QString::number(T->Row());
    if (n == DateColumnIndex)
        return rtl::FormatDateTime(dateFormat, T->Date());
    if (n == AmountColumnIndex)
        return rtl::FormatFloat(money, T->Amount());
    if (n == DepositColumnIndex)
        return T->AmountIn() == 0 ? QString() : rtl::FormatFloat(money, T->AmountIn());
    if (n == WithdrawalColumnIndex)
        return T->AmountOut() == 0 ? QString() : rtl::FormatFloat(money, T->AmountOut());
    if (n == PayeeColumnIndex)
        return T->Payee();
    if (n == CategoryColumnIndex)
        return T->RawJustCategory();
    if (n == TagsColumnIndex)
        return T->RawTag();
    if (n == MemoColumnIndex)
        return T->Memo();
    if (n == CheckNumColumnIndex)
        return T->CheckNum();
    if (n == AddressColumnIndex)
        return T->Address();
    if (n == ClearedColumnIndex)
        return T->Cleared();
    if (n == ReimburseColumnIndex)
        return T->Reimbursed();
    if (n == InvestmentActionColumnIndex)
        return T->InvestmentAction();
    if (n == SecurityIDColumnIndex)
        return T->SecurityID();
    if (n == SecurityNameColumnIndex)
        return T->SecurityName();
    if (n == TickerColumnIndex)
        return T->Ticker();
    if (n == PriceColumnIndex)
        return rtl::FormatFloat(share, T->Price());
    if (n == QuantityColumnIndex)
        return rtl::FormatFloat(share, T->Quantity());
    if (n == CommissionColumnIndex)
        return rtl::FormatFloat(money, T->Commission());
    if (n == DebitCreditColumnIndex)
        return T->TransType();
    if (n == AccountNameColumnIndex)
        return T->AccountName();
    if (n == AccountTypeColumnIndex)
        return T->AccountRawType();
    const quint8 splits[4] = {Split1ColumnIndex, Split2ColumnIndex, Split3ColumnIndex, Split4ColumnIndex};
    const quint8 splitCategories[4] = {SplitCategory1ColumnIndex, SplitCategory2ColumnIndex,
                                       SplitCategory3ColumnIndex, SplitCategory4ColumnIndex};
    for (int k = 0; k < 4; ++k) {
        if (n == splits[k])
            return rtl::FormatFloat(money, T->GetSplitAmounts(k));
        if (n == splitCategories[k])
            return T->GetSplitCategory(k);
    }
    return QString();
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
    for (size_t i = 0; sameOrder && i < list.size(); ++i)
        sameOrder = list[i] == transactions[int(i)];
    transactions.SortByAccount();
    if (sameOrder)
        list = transactions.ToRefList();
    else
        SortParsedTransactionsByAccount(list);
}

TSaveResult TConversionSession::SaveBytes(const QString &aFileName, const QByteArrayList &parts)
{
    TSaveResult result;
    if (!rtl::WriteFileAtomically(aFileName, parts)) {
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
        if (!WriteOFXDocument(transactions, qfx, version, encoding, bytes)) {
            TSaveResult result;
            result.Message = kSaveMessage;
            result.Reason = QStringLiteral("unknown OFX version or encoding");
            return result;
        }
    }
    return SaveBytes(aFileName, {bytes});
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
    QByteArrayList parts;
    if (rtl::EncodesPieceByPiece(codePage)) {
        // The records are encoded as they are written: the file's text is never held whole.
        QByteArray body;
        const QString head = WriteQIFRecords(list, target, [&body, codePage](QStringView piece) {
            rtl::AppendEncodedText(piece, codePage, body);
        });
        parts << rtl::EncodeText(head, codePage) << body;
    } else {
        parts << rtl::EncodeText(BuildQIFText(list, target), codePage);
    }
    return SaveBytes(aFileName, parts);
}

QString TConversionSession::BuildQIFText(const TParsedTransactionRefList &list, quint8 target)
{
    QString records;
    const QString head = WriteQIFRecords(list, target, [&records](QStringView piece) { records += piece; });
    return head + records;
}

QString TConversionSession::WriteQIFRecords(const TParsedTransactionRefList &list, quint8 target,
                                            const std::function<void(QStringView piece)> &records)
{
    // The records are written into a buffer that is handed on whenever it has grown past a
    // limit, always after a line feed; the head (account list and securities) is known only
    // after the last record and is returned.
    constexpr qsizetype kPieceSize = 1 << 16;
    QString text;
    text.reserve(kPieceSize + 4096);
    QStringList buffer;
    QStringList accountLines;
    QStringList securityLines;
    QSet<QString> securityNames;
    auto appendLines = [&text](const QStringList &lines) {
        for (const QString &s : lines) {
            text += s;
            text += u'\n';
        }
    };

    // Account pass: the number of account runs.
    int accountCount = 0;
    {
        const TParsedAccount *previous = nullptr;
        for (size_t i = 0; i < list.size(); ++i) {
            const TParsedAccount *A = list[i]->Account();
            if (i == 0 || A != previous)
                ++accountCount;
            previous = A;
        }
    }

    // Record pass. The records' dates are written with "/" as the date separator.
    TQIFRecordWriter writer(false, 2, 6, true, target);
    rtl::ScopedDateSeparator slash(u'/');
    const TParsedAccount *previous = nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        TParsedTransaction *T = list[i];
        const TParsedAccount *A = T->Account();
        if (i == 0 || A != previous) {
            TQIFParser::QIFAccountInfo(A, buffer, accountLines, target, accountCount);
            appendLines(buffer);
        }
        previous = A;
        writer.AppendRecord(*T, text);
        if (!T->SecurityName().isEmpty() && !T->Ticker().isEmpty()) {
            const QString key = rtl::UpperCaseLocale(T->SecurityName());
            if (!securityNames.contains(key)) {
                securityNames.insert(key);
                securityLines << QStringLiteral("!Type:Security") << u'N' + T->SecurityName()
                              << u'S' + T->Ticker() << QStringLiteral("^");
            }
        }
        if (text.size() >= kPieceSize) {
            records(text);
            text.resize(0);
        }
    }
    if (!text.isEmpty())
        records(text);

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
