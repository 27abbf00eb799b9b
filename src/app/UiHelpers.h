#pragma once
// Small user-interface helpers of the window.

#include <QString>

class QComboBox;

class TFNCUI {
public:
    TFNCUI() = delete;
    // Opens a file with its default application (the desktop's opener, never a shell).
    static void OpenFile(const QString &FileName);
    // Selects the item equal to value ignoring letter case; else item 0; an empty box is left.
    static void SetComboBox(QComboBox *ComboBox, const QString &value);
    // A modal message box with an OK button.
    static void ShowMessage(const QString &s);
};
