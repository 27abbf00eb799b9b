// The fixed CSV layouts (QB, Mint, Xero, POSH) and whole CSV documents in them (members of
// TParsedTransactionView).

#include "formats/ParsedTransactionView.h"

#include <cmath>

#include "model/DateHelper.h"
#include "platform/DateTime.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

const QString QBDatePattern = QStringLiteral("MM\"/\"DD\"/\"YYYY");
const QString MintDatePattern = QStringLiteral("m\"/\"dd\"/\"yyyy");
const QString POSHDatePattern = QStringLiteral("dd\"/\"mm\"/\"yyyy");
const QString POSHAmountPattern = QStringLiteral("0.00;-0.00");

const QString RecordEnd = QStringLiteral("\r\n");

// A text cell of a layout: its control characters and line separators blanked, so that the
// record stays one line and the file stays text to every reader, and a "'" put in front when
// it begins as a spreadsheet formula does ("=", "+", "-", "@", TAB or CR), so that a
// spreadsheet opening the file shows the text instead of running it. Dates and amounts are
// never text cells.
QString TextCell(const QString &s)
{
    const bool formula = !s.isEmpty()
                         && (s[0] == u'=' || s[0] == u'+' || s[0] == u'-' || s[0] == u'@' || s[0] == u'\t'
                             || s[0] == u'\r');
    QString cell = rtl::BlankControls(s);
    if (formula)
        cell.prepend(u'\'');
    return cell;
}

// An amount cell: "." as the decimal point and no grouping, whatever the locale, as the
// programs these layouts feed read it.
QString AmountCell(const QString &pattern, double value)
{
    return rtl::FormatFloat(pattern, value, u'.', QChar());
}

// The QB and POSH description: the notes (memo and second reference), with the mapped payee
// in the place of a memo that is empty, as it is for every transaction read from QIF or OFX.
QString NotesDescription(const TParsedTransaction &T)
{
    if (!rtl::Trim(T.Memo()).isEmpty())
        return T.Notes();
    return rtl::Trim(T.MappedPayee() + u' ' + T.Reference2());
}

// The Mint category: the mapped category without surrounding blanks.
QString MintCategory(const TParsedTransaction &T) { return rtl::Trim(T.MappedCategory()); }

// The Mint description: the mapped payee, else the memo, else the category (all trimmed).
QString MintDescription(const TParsedTransaction &T)
{
    QString description = rtl::Trim(T.MappedPayee());
    if (description.isEmpty())
        description = rtl::Trim(T.Memo());
    if (description.isEmpty())
        description = MintCategory(T);
    return description;
}

} // namespace

rtl::TStringList TParsedTransactionView::QBHeader()
{
    return {QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("Amount")};
}

rtl::TStringList TParsedTransactionView::QBRow(const TParsedTransaction &T)
{
    return {rtl::FormatDateTime(QBDatePattern, T.Date()), TextCell(NotesDescription(T)),
            AmountCell(FOutputAmountFormat, T.OutputAmount())};
}

rtl::TStringList TParsedTransactionView::MintHeader()
{
    return {QStringLiteral("Date"),         QStringLiteral("Description"),      QStringLiteral("Original Description"),
            QStringLiteral("Amount"),       QStringLiteral("Transaction Type"), QStringLiteral("Category"),
            QStringLiteral("Account Name"), QStringLiteral("Labels"),           QStringLiteral("Notes")};
}

rtl::TStringList TParsedTransactionView::MintRow(const TParsedTransaction &T)
{
    const double amount = T.OutputAmount();
    const QString description = TextCell(MintCleanup(MintDescription(T)));
    return {rtl::FormatDateTime(MintDatePattern, T.Date()),
            description,
            description,
            AmountCell(FOutputAmountFormat, std::fabs(amount)),
            amount > 0 ? QStringLiteral("credit") : QStringLiteral("debit"),
            TextCell(MintCleanup(MintCategory(T))),
            TextCell(MintCleanup(T.AccountName())),
            TextCell(MintCleanup(T.RawClass())),
            TextCell(MintCleanup(T.Notes()))};
}

rtl::TStringList TParsedTransactionView::XeroHeader()
{
    return {QStringLiteral("Date"),        QStringLiteral("Amount"),    QStringLiteral("Payee"),
            QStringLiteral("Description"), QStringLiteral("Reference"), QStringLiteral("Check Number")};
}

rtl::TStringList TParsedTransactionView::XeroRow(const TParsedTransaction &T)
{
    return XeroRow(T, FOutputDateFormat);
}

rtl::TStringList TParsedTransactionView::XeroRow(const TParsedTransaction &T, const QString &datePattern)
{
    return {rtl::FormatDateTime(datePattern, T.Date()),
            AmountCell(FOutputAmountFormat, T.OutputAmount()),
            TextCell(T.MappedPayee()),
            TextCell(T.Memo()),
            TextCell(T.Reference2()),
            TextCell(T.CheckNum())};
}

rtl::TStringList TParsedTransactionView::POSHHeader()
{
    return {QStringLiteral("tran_date"), QStringLiteral("tran_amount"), QStringLiteral("description")};
}

rtl::TStringList TParsedTransactionView::POSHRow(const TParsedTransaction &T)
{
    return {rtl::FormatDateTime(POSHDatePattern, T.Date()), AmountCell(POSHAmountPattern, T.OutputAmount()),
            TextCell(NotesDescription(T))};
}

QString TParsedTransactionView::MintCleanup(const QString &s)
{
    // Each replacement works on the result of the one before, every occurrence.
    static const struct {
        QString From;
        QString To;
    } Exact[] = {
        {QStringLiteral("á"), QStringLiteral("a")}, {QStringLiteral("â"), QStringLiteral("a")},
        {QStringLiteral("é"), QStringLiteral("e")}, {QStringLiteral("í"), QStringLiteral("i")},
        {QStringLiteral("ó"), QStringLiteral("o")}, {QStringLiteral("ú"), QStringLiteral("u")},
        {QStringLiteral("ü"), QStringLiteral("u")}, {QStringLiteral("ñ"), QStringLiteral("n")},
        {QStringLiteral("Á"), QStringLiteral("A")}, {QStringLiteral("Â"), QStringLiteral("A")},
        {QStringLiteral("É"), QStringLiteral("E")}, {QStringLiteral("Í"), QStringLiteral("I")},
        {QStringLiteral("Ó"), QStringLiteral("O")}, {QStringLiteral("Ú"), QStringLiteral("U")},
        {QStringLiteral("Ý"), QStringLiteral("Y")}, {QStringLiteral("Ñ"), QStringLiteral("N")},
    };
    QString result = rtl::ReplaceAll(s, QStringLiteral("€"), QStringLiteral("E"), true);
    for (const auto &r : Exact)
        result = rtl::ReplaceAll(result, r.From, r.To);
    return result;
}

QStringList TParsedTransactionView::CSVLayoutNames()
{
    return {QStringLiteral("qb"), QStringLiteral("mint"), QStringLiteral("xero"), QStringLiteral("posh")};
}

bool TParsedTransactionView::CSVLayoutByName(const QString &name, TCSVLayout &layout)
{
    static const TCSVLayout Layouts[] = {TCSVLayout::QB, TCSVLayout::Mint, TCSVLayout::Xero, TCSVLayout::POSH};
    const QStringList names = CSVLayoutNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (rtl::SameText(name, names.at(i))) {
            layout = Layouts[i];
            return true;
        }
    return false;
}

QString TParsedTransactionView::CSVRecord(const QStringList &cells)
{
    QString record;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            record += u',';
        const QString &cell = cells.at(i);
        const bool quoted = cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\r') || cell.contains(u'\n');
        if (!quoted) {
            record += cell;
            continue;
        }
        record += u'"';
        record += rtl::ReplaceAll(cell, QStringLiteral("\""), QStringLiteral("\"\""));
        record += u'"';
    }
    return record;
}

QByteArray TParsedTransactionView::CSVDocument(const TParsedTransactionRefList &transactions, TCSVLayout layout,
                                               const QString &outputDateFormat)
{
    const QString xeroDatePattern =
        outputDateFormat.isEmpty() ? FOutputDateFormat : TDateHelper::NormalizeDateFormat(outputDateFormat);
    auto header = [layout]() -> rtl::TStringList {
        switch (layout) {
        case TCSVLayout::QB: return QBHeader();
        case TCSVLayout::Mint: return MintHeader();
        case TCSVLayout::Xero: return XeroHeader();
        case TCSVLayout::POSH: return POSHHeader();
        }
        return {};
    };
    auto row = [layout, &xeroDatePattern](const TParsedTransaction &T) -> rtl::TStringList {
        switch (layout) {
        case TCSVLayout::QB: return QBRow(T);
        case TCSVLayout::Mint: return MintRow(T);
        case TCSVLayout::Xero: return XeroRow(T, xeroDatePattern);
        case TCSVLayout::POSH: return POSHRow(T);
        }
        return {};
    };

    QString text = CSVRecord(header()) + RecordEnd;
    for (const TParsedTransaction *T : transactions)
        if (T)
            text += CSVRecord(row(*T)) + RecordEnd;
    return text.toUtf8();
}

QByteArray TParsedTransactionView::CSVDocument(const TParsedTransactionList &transactions, TCSVLayout layout,
                                               const QString &outputDateFormat)
{
    return CSVDocument(transactions.ToRefList(), layout, outputDateFormat);
}
