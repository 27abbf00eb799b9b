/*
 * Supplies the fixed item lists and defaults for the conversion option boxes, and the catalogue of
 * outputs a conversion can write. Most lists are built once on first use and returned by
 * reference, so their item positions serve as indices; QIFTargets instead builds a fresh list on
 * each call. Output and OutputNames both read the one catalogue that Outputs builds, so their
 * orders match.
 */
#include "session/ConversionChoices.h"

#include "formats/QIFParser.h"
#include "formats/StatementFiles.h"
#include "model/DateHelper.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/Text.h"

const QStringList &TConversionChoices::InputDateOrders()
{
    static const QStringList items{QStringLiteral("M/D/Y"), QStringLiteral("D/M/Y"), QStringLiteral("Y/M/D")};
    return items;
}

// When the locale's format has no index, the helper's -1 is raised to 0, so "M/D/Y" is chosen.
int TConversionChoices::DefaultInputDateOrder()
{
    // The order of the user's locale: D/M/Y for a day-first locale, M/D/Y otherwise.
    return qMax(0, TDateHelper::GetDateFormatIndex(TDateHelper::LocaleDateFormat()));
}

QString TConversionChoices::DefaultOFXCurrency()
{
    const QString code = rtl::FormatSettings().CurrencyCode;
    // A locale code such as "eur" becomes "EUR"; an empty code or one that is not three letters
    // gives "USD".
    return IsCurrencyCode(code) ? rtl::UpperCaseAscii(code) : QStringLiteral("USD");
}

bool TConversionChoices::IsCurrencyCode(const QString &text)
{
    // Only ASCII letters count, so "usd" passes while "US1", "EU" or a code with accented letters
    // fails.
    if (text.size() != 3)
        return false;
    for (const QChar c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    return true;
}

const QStringList &TConversionChoices::InputEncodings()
{
    static const QStringList items{QStringLiteral("Western (ANSI)"), QStringLiteral("UTF8"),
                                   QStringLiteral("Unicode"),        QStringLiteral("Polish"),
                                   QStringLiteral("Hebrew"),         QStringLiteral("Japanese")};
    return items;
}

QStringList TConversionChoices::QIFTargets()
{
    QStringList targets;
    AddQIFTargets(&targets);
    return targets;
}

const QStringList &TConversionChoices::QIFDateFormats()
{
    static const QStringList items{QStringLiteral("MM/DD'YYYY"), QStringLiteral("MM/DD/YYYY"),
                                   QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY/MM/DD"),
                                   QStringLiteral("DD/MMM/YYYY"), QStringLiteral("YYYY-MM-DD")};
    return items;
}

const QStringList &TConversionChoices::AccountTypes()
{
    static const QStringList items{QStringLiteral("Bank"), QStringLiteral("CCard"), QStringLiteral("Cash"),
                                   QStringLiteral("Invst")};
    return items;
}

const std::vector<TOutputChoice> &TConversionChoices::Outputs()
{
    using TLayout = TParsedTransactionView::TCSVLayout;
    // The lambda runs once, on the first call, and every later call returns the same vector.
    static const std::vector<TOutputChoice> items = [] {
        std::vector<TOutputChoice> list{
            {QStringLiteral("qif"), TOutputKind::QIF, TLayout::QB, QStringLiteral(".QIF"),
             QStringLiteral("a QIF file shaped for the QIF target")},
            {QStringLiteral("ofx"), TOutputKind::OFX, TLayout::QB, QStringLiteral(".OFX"),
             QStringLiteral("an OFX statement document")},
            {QStringLiteral("qfx"), TOutputKind::QFX, TLayout::QB, QStringLiteral(".QFX"),
             QStringLiteral("a QFX statement document (Quicken's OFX)")},
        };
        // One CSV output per fixed layout, in the layouts' own order; the description names
        // the service, the date form and the header row.
        const struct {
            TLayout Layout;
            const char *Service;
            const char *Dates;
            rtl::TStringList (*Header)();
        } layouts[] = {
            {TLayout::QB, "QuickBooks", "MM/DD/YYYY", &TParsedTransactionView::QBHeader},
            {TLayout::Mint, "Mint", "M/DD/YYYY", &TParsedTransactionView::MintHeader},
            {TLayout::Xero, "Xero", "in the chosen date form", &TParsedTransactionView::XeroHeader},
            {TLayout::POSH, "POSH", "DD/MM/YYYY", &TParsedTransactionView::POSHHeader},
        };
        // Names that CSVLayoutByName cannot resolve are skipped, and a resolved layout with no
        // entry in the table above adds nothing. For the QB layout the description reads
        // "QuickBooks CSV, dates MM/DD/YYYY: ", followed by its header names joined with ", ".
        for (const QString &name : TParsedTransactionView::CSVLayoutNames()) {
            TLayout layout = TLayout::QB;
            if (!TParsedTransactionView::CSVLayoutByName(name, layout))
                continue;
            for (const auto &l : layouts)
                if (l.Layout == layout)
                    list.push_back({QStringLiteral("csv-") + name, TOutputKind::CSV, layout, QStringLiteral(".csv"),
                                    QLatin1String(l.Service) + QStringLiteral(" CSV, dates ") +
                                        QLatin1String(l.Dates) + QStringLiteral(": ") +
                                        l.Header().join(QStringLiteral(", "))});
        }
        return list;
    }();
    return items;
}

QStringList TConversionChoices::OutputNames()
{
    QStringList names;
    // The names follow the order of Outputs, so a name's index is its choice's index and
    // DefaultOutput names the QIF entry.
    for (const TOutputChoice &c : Outputs())
        names << c.Name;
    return names;
}

const TOutputChoice &TConversionChoices::Output(TOutputKind kind, TParsedTransactionView::TCSVLayout layout)
{
    const std::vector<TOutputChoice> &items = Outputs();
    // Layout is compared only for CSV; the other kinds match on kind alone.
    for (const TOutputChoice &c : items)
        if (c.Kind == kind && (kind != TOutputKind::CSV || c.Layout == layout))
            return c;
    // Reached only when no CSV choice has the asked layout, and then the QIF choice is returned.
    return items.at(DefaultOutput);
}

// The first item of whichever list is returned is the one DefaultOFXVersion selects.
QStringList TConversionChoices::OFXVersions(bool qfx) { return qfx ? QFXVersionItems() : OFXVersionItems(); }

QStringList TConversionChoices::OFXEncodings() { return OFXEncodingItems(); }

int TConversionChoices::IndexOf(const QStringList &items, const QString &text)
{
    return rtl::TStringList(items).IndexOf(text);
}
