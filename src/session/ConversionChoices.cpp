#include "session/ConversionChoices.h"

#include "formats/QIFParser.h"
#include "model/DateHelper.h"

const QStringList &TConversionChoices::InputDateOrders()
{
    static const QStringList items{QStringLiteral("M/D/Y"), QStringLiteral("D/M/Y"), QStringLiteral("Y/M/D")};
    return items;
}

int TConversionChoices::DefaultInputDateOrder()
{
    // The order of the user's locale: D/M/Y for a day-first locale, M/D/Y otherwise.
    return qMax(0, TDateHelper::GetDateFormatIndex(TDateHelper::LocaleDateFormat()));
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

int TConversionChoices::IndexOf(const QStringList &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
