#pragma once
// Small helpers shared across the program.

#include <QString>
#include <QStringList>

// Per-item hook of join: a plain function taking one text and returning a text.
using TPrepareFunction = QString (*)(const QString &s);

// Every no-break space (U+00A0) becomes a blank; nothing else changes (no trimming).
QString FixSpace(const QString &s);

// Decimal text of the 32-bit FNV-1a hash of the text's UTF-8 bytes (never negative;
// the empty text gives "2166136261").
QString FNV1aHash(const QString &s);

// b when b > a, else a.
int mymaxint(int a, int b);

// a when the condition holds, else b.
QString iif(bool condition, const QString &a, const QString &b);

// The items in list order, each passed through prepare when it is given, joined by separator.
QString join(const QString &separator, const QStringList &list, TPrepareFunction prepare = nullptr);
