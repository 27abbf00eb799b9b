/*
 * Holds the process-wide date and number patterns in three sets: view, output and active. It also
 * holds the title list, which is built lazily. Initialize resets the view and output sets to the
 * defaults and copies the view set into the active one. SetFormats switches the active set between
 * the other two. Header builds the title list once from GridColumns(), numbering each column's
 * index variable as it goes. ReleaseHeader frees the list again.
 */
#include "formats/ParsedTransactionView.h"

#include <memory>

#include "model/ParsedTransactionColumnNames.h"

namespace {

// The slashes are quoted, so they are written as literal characters.
const QString DefaultDateFormat = QStringLiteral("MM\"/\"DD\"/\"YYYY");
// The part before ";" formats positive values and the part after formats negative ones. The ","
// turns on thousands grouping, which the output patterns leave out.
const QString DefaultViewAmountFormat = QStringLiteral(",0.00;-,0.00");
const QString DefaultViewShareFormat = QStringLiteral(",0.000000;-,0.000000");
const QString DefaultOutputAmountFormat = QStringLiteral("0.00;-0.00");
const QString DefaultOutputShareFormat = QStringLiteral("0.000000;-0.000000");

// Null until the first Header() call, and null again after ReleaseHeader().
std::unique_ptr<rtl::TStringList> HeaderList;

// Appends a title and stores its position in the column's index variable.
void AddColumn(const QString &title, quint8 &indexVariable)
{
    HeaderList->append(title);
    // The index is the title's position after appending, so the third column added gets 2. A
    // quint8 holds positions up to 255.
    indexVariable = static_cast<quint8>(HeaderList->size() - 1);
}

} // namespace

// These statics start equal to the defaults, so the getters already return usable patterns before
// Initialize() runs.
QString TParsedTransactionView::FViewDateFormat = DefaultDateFormat;
QString TParsedTransactionView::FViewAmountFormat = DefaultViewAmountFormat;
QString TParsedTransactionView::FViewPriceFormat = DefaultViewShareFormat;
QString TParsedTransactionView::FViewQuantityFormat = DefaultViewShareFormat;
QString TParsedTransactionView::FOutputDateFormat = DefaultDateFormat;
QString TParsedTransactionView::FOutputAmountFormat = DefaultOutputAmountFormat;
QString TParsedTransactionView::FOutputPriceFormat = DefaultOutputShareFormat;
QString TParsedTransactionView::FOutputQuantityFormat = DefaultOutputShareFormat;
QString TParsedTransactionView::FActiveDateFormat = DefaultDateFormat;
QString TParsedTransactionView::FActiveAmountFormat = DefaultViewAmountFormat;
QString TParsedTransactionView::FActivePriceFormat = DefaultViewShareFormat;
QString TParsedTransactionView::FActiveQuantityFormat = DefaultViewShareFormat;

void TParsedTransactionView::Initialize()
{
    SetViewDateFormat(DefaultDateFormat);
    SetViewAmountFormat(DefaultViewAmountFormat);
    SetViewPriceFormat(DefaultViewShareFormat);
    SetViewQuantityFormat(DefaultViewShareFormat);
    SetOutputDateFormat(DefaultDateFormat);
    SetOutputAmountFormat(DefaultOutputAmountFormat);
    SetOutputPriceFormat(DefaultOutputShareFormat);
    SetOutputQuantityFormat(DefaultOutputShareFormat);
    // This must come after the setters so that the active set copies the view patterns just set.
    SetFormats(false);
}

void TParsedTransactionView::Finalize()
{
    // Only the pattern texts are cleared; the title list stays until ReleaseHeader().
    FViewDateFormat.clear();
    FViewAmountFormat.clear();
    FViewPriceFormat.clear();
    FViewQuantityFormat.clear();
    FOutputDateFormat.clear();
    FOutputAmountFormat.clear();
    FOutputPriceFormat.clear();
    FOutputQuantityFormat.clear();
    FActiveDateFormat.clear();
    FActiveAmountFormat.clear();
    FActivePriceFormat.clear();
    FActiveQuantityFormat.clear();
}

const rtl::TStringList *TParsedTransactionView::Header()
{
    // The list is built only while none exists. After ReleaseHeader(), the next call rebuilds it
    // and numbers every index variable again.
    if (!HeaderList) {
        HeaderList = std::make_unique<rtl::TStringList>();
        for (const TGridColumn &column : GridColumns())
            AddColumn(*column.Caption, *column.Index);
    }
    return HeaderList.get();
}

void TParsedTransactionView::ReleaseHeader()
{
    HeaderList.reset();
}

int TParsedTransactionView::ColumnCount()
{
    // Asked before the list exists there are no columns yet (rather than a null dereference).
    return HeaderList ? static_cast<int>(HeaderList->size()) : 0;
}

// The patterns are copied, so a later Set...Format call does not reach the active set until
// SetFormats runs again.
void TParsedTransactionView::SetFormats(bool output)
{
    if (output) {
        FActiveDateFormat = FOutputDateFormat;
        FActiveAmountFormat = FOutputAmountFormat;
        FActivePriceFormat = FOutputPriceFormat;
        FActiveQuantityFormat = FOutputQuantityFormat;
    } else {
        FActiveDateFormat = FViewDateFormat;
        FActiveAmountFormat = FViewAmountFormat;
        FActivePriceFormat = FViewPriceFormat;
        FActiveQuantityFormat = FViewQuantityFormat;
    }
}

void TParsedTransactionView::SetViewDateFormat(const QString &s) { FViewDateFormat = s; }
void TParsedTransactionView::SetViewAmountFormat(const QString &s) { FViewAmountFormat = s; }
void TParsedTransactionView::SetViewPriceFormat(const QString &s) { FViewPriceFormat = s; }
void TParsedTransactionView::SetViewQuantityFormat(const QString &s) { FViewQuantityFormat = s; }
void TParsedTransactionView::SetOutputDateFormat(const QString &s) { FOutputDateFormat = s; }
void TParsedTransactionView::SetOutputAmountFormat(const QString &s) { FOutputAmountFormat = s; }
void TParsedTransactionView::SetOutputPriceFormat(const QString &s) { FOutputPriceFormat = s; }
void TParsedTransactionView::SetOutputQuantityFormat(const QString &s) { FOutputQuantityFormat = s; }
