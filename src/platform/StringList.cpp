/*
 * Implements the list's searches and its delimited-text form. DelimitedText writes items, quoting
 * them where the splitter would otherwise break them. SetDelimitedText replaces the whole list
 * with what SplitDelimitedText returns.
 */
#include "platform/StringList.h"

namespace rtl {

int TStringList::IndexOf(const QString &s) const
{
    // A linear scan from the front, so the first match ignoring case wins; an empty list gives -1.
    for (qsizetype i = 0; i < size(); ++i) {
        if (at(i).compare(s, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int TStringList::IndexOfExact(const QString &s) const
{
    return int(indexOf(s));
}

QString TStringList::DelimitedText(QChar delimiter, QChar quote) const
{
    QString result;
    for (qsizetype i = 0; i < size(); ++i) {
        const QString &item = at(i);
        // An empty item is quoted so that it still shows as an item. Characters up to U+0020 force
        // quotes because the splitter ends an unquoted item at them.
        bool needsQuotes = item.isEmpty();
        for (QChar c : item) {
            if (c.unicode() <= 0x20 || c == delimiter || c == quote) {
                needsQuotes = true;
                break;
            }
        }
        if (i > 0)
            result += delimiter;
        if (needsQuotes) {
            result += quote;
            for (QChar c : item) {
                result += c;
                // A quote inside an item is written twice, the form the splitter reads back as one
                // quote.
                if (c == quote)
                    result += quote;
            }
            result += quote;
        } else {
            result += item;
        }
    }
    return result;
}

void TStringList::SetDelimitedText(const QString &text, QChar delimiter, QChar quote)
{
    QStringList items = SplitDelimitedText(text, delimiter, quote);
    QStringList::operator=(items);
}

QString TStringList::Text(const QString &lineBreak) const
{
    QString result;
    for (const QString &item : *this) {
        result += item;
        result += lineBreak;
    }
    return result;
}

QStringList SplitDelimitedText(const QString &text, QChar delimiter, QChar quote)
{
    QStringList items;
    // The text ends at its end or at a NUL character.
    qsizetype n = text.indexOf(QChar(0));
    if (n < 0)
        n = text.size();
    // at gives 0 past the end. isBlank excludes 0, so the blank-skipping loops stop there.
    auto at = [&](qsizetype i) -> char16_t { return i < n ? text.at(i).unicode() : 0; };
    auto isBlank = [](char16_t c) { return c >= 1 && c <= 0x20; };

    qsizetype p = 0;
    while (isBlank(at(p)))
        ++p;
    while (p < n) {
        QString item;
        if (text.at(p) == quote) {
            ++p;
            // A quote that is never closed makes everything up to the end part of the item.
            while (p < n) {
                if (text.at(p) == quote) {
                    if (at(p + 1) == quote.unicode()) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;  // past the closing quote
                    break;
                }
                item += text.at(p);
                ++p;
            }
        } else {
            const qsizetype start = p;
            // An unquoted item runs to the delimiter or to the first character up to U+0020.
            while (p < n && at(p) > 0x20 && text.at(p) != delimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        items << item;
        while (isBlank(at(p)))
            ++p;
        // When the character after an item is not the delimiter, the next pass starts a new item
        // there: "\"a\"b" gives a and b. A delimiter that is the last character adds the empty
        // item, so "a,b," gives three items.
        if (p < n && text.at(p) == delimiter) {
            if (p + 1 >= n)
                items << QString();  // a trailing delimiter adds an empty last item
            do {
                ++p;
            } while (isBlank(at(p)));
        }
    }
    return items;
}

} // namespace rtl
