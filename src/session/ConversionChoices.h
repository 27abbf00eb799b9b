#pragma once
// The items of the boxes that steer a conversion, in box order, with their defaults. The
// window fills its boxes from these lists and moxwell-convert checks its arguments against
// them, so both offer the same items under the same texts.

#include <QString>
#include <QStringList>

#include <vector>

#include "formats/ParsedTransactionView.h"

// The kind of file "Convert" writes.
enum class TOutputKind { QIF, OFX, QFX, CSV };

// One output a conversion can write.
struct TOutputChoice {
    QString Name;         // how a user names it: "qif", "ofx", "qfx", "csv-qb", ...
    TOutputKind Kind = TOutputKind::QIF;
    TParsedTransactionView::TCSVLayout Layout = TParsedTransactionView::TCSVLayout::QB;  // CSV only
    QString Extension;    // the extension the written file gets: ".QIF", ".OFX", ".QFX", ".csv"
    QString Description;  // one line: what the file holds
};

struct TConversionChoices {
    TConversionChoices() = delete;

    // "Input Dates:": "M/D/Y", "D/M/Y", "Y/M/D"; an item's index is the date helper's index
    // of that order (TDateHelper::GetDateFormatByIndex).
    static const QStringList &InputDateOrders();
    // The order selected when nothing else is chosen: that of the user's locale.
    static int DefaultInputDateOrder();

    // "Input Encoding:": "Western (ANSI)", "UTF8", "Unicode", "Polish", "Hebrew", "Japanese".
    static const QStringList &InputEncodings();
    static constexpr int DefaultInputEncoding = 0;

    // "QIF target:": the QIF writer's target list; an item's index is the QIF target.
    static QStringList QIFTargets();
    static constexpr int DefaultQIFTarget = 2;  // "Quicken 2015-16 Win"

    // "QIF Dates:": the QIF date forms, used as they stand when a target imposes none.
    static const QStringList &QIFDateFormats();
    static constexpr int DefaultQIFDateFormat = 0;

    // The QIF account types of the account-mapping rows: "Bank", "CCard", "Cash", "Invst".
    static const QStringList &AccountTypes();

    // The outputs, QIF first (the default): QIF, OFX, QFX, then one CSV output per fixed
    // layout ("csv-" and the layout's name).
    static const std::vector<TOutputChoice> &Outputs();
    static QStringList OutputNames();
    static constexpr int DefaultOutput = 0;
    // The output of this kind (for CSV: of this layout).
    static const TOutputChoice &Output(TOutputKind kind,
                                       TParsedTransactionView::TCSVLayout layout = TParsedTransactionView::TCSVLayout::QB);

    // The versions an OFX document (qfx false) or a QFX document (qfx true) can be written
    // for, and the encodings of both; the first item of each is the default.
    static QStringList OFXVersions(bool qfx);
    static QStringList OFXEncodings();
    static constexpr int DefaultOFXVersion = 0;
    static constexpr int DefaultOFXEncoding = 0;
    // The currency of an OFX or QFX statement that names none of its own, when nothing else
    // is chosen: that of the user's locale ("EUR" under de_DE), as the date order follows it.
    static QString DefaultOFXCurrency();
    // A currency code as OFX writes it: three letters A to Z (in any letter case here).
    static bool IsCurrencyCode(const QString &text);

    // The index of the first item equal to `text` without regard to letter case (as a
    // combo box finds an item by its text); -1 when there is none.
    static int IndexOf(const QStringList &items, const QString &text);
};
