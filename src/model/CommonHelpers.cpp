/*
 * Small shared helpers: no-break spaces to blanks, a 32-bit FNV-1a hash of the UTF-8 bytes as
 * decimal text, a maximum, a conditional pick and a join with an optional per-item hook.
 */
#include "model/CommonHelpers.h"

#include <QByteArray>

QString FixSpace(const QString &s)
{
    QString result = s;
    result.replace(QChar(0x00A0), QChar(u' '));
    return result;
}

QString FNV1aHash(const QString &s)
{
    const QByteArray bytes = s.toUtf8();
    quint32 h = 0x811C9DC5u;
    // Bytes are taken unsigned and XORed in before the multiply, the FNV-1a order.
    for (const char c : bytes) {
        h ^= quint32(quint8(c));
        h *= 0x01000193u;  // wraps modulo 2^32
    }
    return QString::number(h);
}

int mymaxint(int a, int b)
{
    return b > a ? b : a;
}

QString iif(bool condition, const QString &a, const QString &b)
{
    return condition ? a : b;
}

QString join(const QString &separator, const QStringList &list, TPrepareFunction prepare)
{
    QString result;
    bool first = true;
    for (const QString &item : list) {
        const QString text = prepare ? prepare(item) : item;
        // The separator goes only between items: an empty list gives an empty text.
        if (first) {
            result = text;
            first = false;
        } else {
            result += separator + text;
        }
    }
    return result;
}
