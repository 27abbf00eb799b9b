#pragma once
// The string list the program uses everywhere: ordered, duplicates allowed,
// case-insensitive IndexOf (first match wins), and the delimited ("comma") text forms.

#include <QString>
#include <QStringList>

namespace rtl {

class TStringList : public QStringList {
public:
    using QStringList::QStringList;
    TStringList() = default;
    TStringList(const QStringList &other) : QStringList(other) {}

    // First item equal to s ignoring case (locale-aware), -1 when none.
    int IndexOf(const QString &s) const;
    // Case-sensitive search.
    int IndexOfExact(const QString &s) const;

    // Items as delimited text: an item is quoted (inner quotes doubled) when it is empty
    // or contains the delimiter, a quote or a character <= U+0020.
    QString DelimitedText(QChar delimiter = u',', QChar quote = u'"') const;
    QString CommaText() const { return DelimitedText(u',', u'"'); }
    // Replaces the items by those parsed from delimited text (see SplitDelimitedText).
    void SetDelimitedText(const QString &text, QChar delimiter = u',', QChar quote = u'"');
    void SetCommaText(const QString &text) { SetDelimitedText(text, u',', u'"'); }

    // Items joined with the line break (LF after every item, as a text file is written).
    QString Text(const QString &lineBreak = QStringLiteral("\n")) const;
};

// Parses delimited text as the run-time library does:
// - quote char starts a quoted item; inside quotes a doubled quote is one quote;
//   text after the closing quote up to the next delimiter starts a new item;
// - a character <= U+0020 also ends an unquoted item, and leading blanks before an item are skipped;
// - "a,,b" has an empty item; a trailing delimiter adds an empty last item;
// - the empty text has no items at all.
QStringList SplitDelimitedText(const QString &text, QChar delimiter = u',', QChar quote = u'"');
inline QStringList SplitCommaText(const QString &text) { return SplitDelimitedText(text, u',', u'"'); }

} // namespace rtl
