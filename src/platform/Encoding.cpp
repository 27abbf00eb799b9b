#include "platform/Encoding.h"

#include <QSaveFile>

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace rtl {

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to the
// C1 control of the same number, as Windows does.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString Decode1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes.at(i));
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

char Encode1252Char(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

QByteArray Encode1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes += '?';  // no character outside the BMP is in the code page
            ++i;
            continue;
        }
        bytes += Encode1252Char(c.isSurrogate() ? char32_t(0xFFFD) : char32_t(c.unicode()));
    }
    return bytes;
}

// The converter name of a code page, empty for one handled here or unknown.
const char *CodecName(int codePage)
{
    switch (codePage) {
    case 874: return "windows-874";
    case 932: return "windows-932";
    case 936: return "windows-936";
    case 949: return "windows-949";
    case 950: return "windows-950";
    case 1201: return "UTF-16BE";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 28591: return "ISO-8859-1";
    default: return nullptr;
    }
}

bool IsBuiltIn(int codePage)
{
    return codePage == 1252 || codePage == CP_UTF8 || codePage == CP_UTF16LE;
}

QString CutAtNul(QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

// Encodes through a named converter; every character that does not survive the round
// trip (missing from the code page, or only mapped to a look-alike) becomes '?'.
QByteArray EncodeNamed(const QString &text, const char *name)
{
    {
        QStringEncoder encoder(name, QStringConverter::Flag::Stateless);
        QByteArray bytes = encoder.encode(text);
        if (!encoder.hasError()) {
            QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
            const QString back = decoder.decode(bytes);
            if (!decoder.hasError() && back == text)
                return bytes;
        }
    }
    QHash<char32_t, QByteArray> cache;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        QString unit;
        char32_t codePoint;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            unit = text.mid(i, 2);
            codePoint = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        } else if (c.isSurrogate()) {
            bytes += '?';
            continue;
        } else {
            unit = QString(c);
            codePoint = c.unicode();
        }
        auto found = cache.constFind(codePoint);
        if (found == cache.constEnd()) {
            QStringEncoder encoder(name, QStringConverter::Flag::Stateless);
            QByteArray one = encoder.encode(unit);
            bool ok = !encoder.hasError() && !one.isEmpty();
            if (ok) {
                QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
                const QString back = decoder.decode(one);
                ok = !decoder.hasError() && back == unit;
            }
            found = cache.insert(codePoint, ok ? one : QByteArray("?"));
        }
        bytes += found.value();
    }
    return bytes;
}

} // namespace

bool IsCodePageAvailable(int codePage)
{
    if (IsBuiltIn(codePage))
        return true;
    const char *name = CodecName(codePage);
    return name && QStringDecoder(name).isValid() && QStringEncoder(name).isValid();
}

QString DecodeText(const QByteArray &bytes, int codePage)
{
    if (codePage == CP_UTF8) {
        QByteArray body = bytes;
        if (body.startsWith("\xEF\xBB\xBF"))
            body.remove(0, 3);
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return CutAtNul(decoder.decode(body));
    }
    if (codePage == CP_UTF16LE) {
        QByteArray body = bytes;
        if (body.startsWith("\xFF\xFE"))
            body.remove(0, 2);
        QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom);
        return CutAtNul(decoder.decode(body));
    }
    if (codePage != 1252) {
        const char *name = CodecName(codePage);
        if (name) {
            QByteArray body = bytes;
            if (codePage == 1201 && body.startsWith("\xFE\xFF"))
                body.remove(0, 2);
            QStringDecoder decoder(name, QStringConverter::Flag::ConvertInitialBom);
            if (decoder.isValid())
                return CutAtNul(decoder.decode(body));
        }
    }
    // Windows-1252, and the fallback for a code page this machine cannot decode.
    return CutAtNul(Decode1252(bytes));
}

QByteArray EncodeText(const QString &text, int codePage)
{
    if (codePage == CP_UTF8)
        return text.toUtf8();
    if (codePage == CP_UTF16LE) {
        QByteArray bytes;
        bytes.resize(text.size() * 2);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text.at(i).unicode();
            bytes[2 * i] = char(u & 0xFF);
            bytes[2 * i + 1] = char(u >> 8);
        }
        return bytes;
    }
    if (codePage != 1252) {
        const char *name = CodecName(codePage);
        if (name && QStringEncoder(name).isValid())
            return EncodeNamed(text, name);
    }
    return Encode1252(text);
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            ++i;
            start = i;
            continue;
        }
        ++i;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool ReadTextFileLines(const QString &path, int codePage, QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    lines = SplitLines(DecodeText(bytes, codePage));
    return true;
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace rtl
