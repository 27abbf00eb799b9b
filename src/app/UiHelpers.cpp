/*
 * Static helpers for the window: opening a local file through the application services' URL
 * opener, choosing a combo box item by case-insensitive text, and showing an information message.
 */
#include "app/UiHelpers.h"

#include <QComboBox>
#include <QUrl>

#include "app/AppServices.h"
#include "platform/Text.h"

void TFNCUI::OpenFile(const QString &FileName)
{
    AppServices().OpenUrl(QUrl::fromLocalFile(FileName).toString());
}

void TFNCUI::SetComboBox(QComboBox *ComboBox, const QString &value)
{
    if (!ComboBox || ComboBox->count() == 0)
        return;
    for (int i = 0; i < ComboBox->count(); ++i)
        if (rtl::SameText(ComboBox->itemText(i), value)) {
            ComboBox->setCurrentIndex(i);
            return;
        }
    ComboBox->setCurrentIndex(0);
}

void TFNCUI::ShowMessage(const QString &s)
{
    MesBox(s, MB_ICONINFORMATION_FLAG, QString());
}
