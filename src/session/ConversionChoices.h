#pragma once
// The items of the boxes that steer a conversion, in box order, with their defaults. The
// window fills its boxes from these lists and moxwell-convert checks its arguments against
// them, so both offer the same items under the same texts.

#include <QString>
#include <QStringList>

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

    // The index of the first item equal to `text` without regard to letter case (as a
    // combo box finds an item by its text); -1 when there is none.
    static int IndexOf(const QStringList &items, const QString &text);
};
