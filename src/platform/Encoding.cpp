#include "platform/Encoding.h"

#include <QSaveFile>

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

QString Decode1252(QByteArrayView bytes)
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

// Appends the Windows-1252 bytes of text: one byte a character, written straight into the
// array, which is cut to the bytes written at the end.
void AppendEncoded1252(QStringView text, QByteArray &bytes)
{
    const qsizetype start = bytes.size();
    bytes.resize(start + text.size());
    char *out = bytes.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            *out++ = '?';  // no character outside the BMP is in the code page
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        *out++ = u < 0x80 ? char(u) : Encode1252Char(c.isSurrogate() ? char32_t(0xFFFD) : char32_t(u));
    }
    bytes.truncate(out - bytes.constData());
}

QByteArray Encode1252(const QString &text)
{
    QByteArray bytes;
    AppendEncoded1252(text, bytes);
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

qsizetype TextBytesBeforeNul(const char *data, qsizetype size, int codePage)
{
    if (codePage == CP_UTF16LE || codePage == 1201) {
        for (qsizetype i = 0; i + 1 < size; i += 2) {
            if (data[i] == 0 && data[i + 1] == 0)
                return i;
        }
        return size;
    }
    const void *nul = size > 0 ? std::memchr(data, 0, size_t(size)) : nullptr;
    return nul ? static_cast<const char *>(nul) - data : size;
}

QString DecodeText(const QByteArray &bytes, int codePage)
{
    QByteArrayView body(bytes.constData(), TextBytesBeforeNul(bytes.constData(), bytes.size(), codePage));
    if (codePage == CP_UTF8) {
        if (body.startsWith("\xEF\xBB\xBF"))
            body = body.sliced(3);
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(body);
    }
    if (codePage == CP_UTF16LE) {
        if (body.startsWith("\xFF\xFE"))
            body = body.sliced(2);
        QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(body);
    }
    if (codePage != 1252) {
        const char *name = CodecName(codePage);
        if (name) {
            if (codePage == 1201 && body.startsWith("\xFE\xFF"))
                body = body.sliced(2);
            QStringDecoder decoder(name, QStringConverter::Flag::ConvertInitialBom);
            if (decoder.isValid())
                return decoder.decode(body);
        }
    }
    // Windows-1252, and the fallback for a code page this machine cannot decode.
    return Decode1252(body);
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

bool EncodesPieceByPiece(int codePage)
{
    return codePage == 1252 || codePage == CP_UTF8 || codePage == CP_UTF16LE;
}

void AppendEncodedText(QStringView text, int codePage, QByteArray &bytes)
{
    if (codePage == 1252)
        AppendEncoded1252(text, bytes);
    else if (codePage == CP_UTF8)
        bytes += text.toUtf8();
    else
        bytes += EncodeText(text.toString(), codePage);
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

namespace {

// Reads the bytes of a text file up to its first NUL, in pieces, never holding more than
// kTextFileMaxBytes plus one piece.
TextFileResult ReadTextBytes(const QString &path, int codePage, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TextFileResult::CannotRead;
    constexpr qint64 kPiece = 1 << 20;  // even, so a UTF-16 code unit never straddles two pieces
    if (file.size() > 0)
        bytes.reserve(qsizetype(std::min(file.size(), kTextFileMaxBytes) + kPiece));
    for (;;) {
        const qsizetype start = bytes.size();
        bytes.resize(start + kPiece);
        const qint64 got = file.read(bytes.data() + start, kPiece);
        if (got < 0 || file.error() != QFileDevice::NoError)
            return TextFileResult::CannotRead;
        bytes.resize(start + qsizetype(got));
        // A UTF-16 unit split by a short read is judged with the next piece.
        const qsizetype from = start - (start % 2);
        const qsizetype text = from + TextBytesBeforeNul(bytes.constData() + from, bytes.size() - from, codePage);
        if (text < bytes.size()) {
            bytes.truncate(text);
            break;
        }
        if (bytes.size() > kTextFileMaxBytes)
            return TextFileResult::TooLarge;
        if (got == 0)
            break;
    }
    if (bytes.size() > kTextFileMaxBytes)
        return TextFileResult::TooLarge;
    return TextFileResult::Ok;
}

} // namespace

TextFileResult ReadTextFile(const QString &path, int codePage, QStringList &lines)
{
    QByteArray bytes;
    const TextFileResult result = ReadTextBytes(path, codePage, bytes);
    if (result != TextFileResult::Ok)
        return result;
    QString text = DecodeText(bytes, codePage);
    bytes = QByteArray();
    lines = SplitLines(text);
    return TextFileResult::Ok;
}

bool ReadTextFileLines(const QString &path, int codePage, QStringList &lines)
{
    return ReadTextFile(path, codePage, lines) == TextFileResult::Ok;
}

QString TextFileResultReason(TextFileResult result)
{
    switch (result) {
    case TextFileResult::Ok:
        return QString();
    case TextFileResult::CannotRead:
        return QStringLiteral("the file cannot be read");
    case TextFileResult::TooLarge:
        return QStringLiteral("the file holds more than %1 MB of text").arg(kTextFileMaxBytes / (1024 * 1024));
    }
    return QString();
}

namespace {

std::atomic<bool> g_simulateFullDisk{false};

// Points the open temporary file at /dev/full, so every write to it fails with ENOSPC.
void RedirectToFullDevice(QSaveFile &file)
{
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        return;
    ::dup2(full, file.handle());
    ::close(full);
}

// Forces the written data to the disk; a device or file system that cannot sync is no error.
bool SyncToDisk(QSaveFile &file)
{
    const int fd = file.handle();
    if (fd < 0)
        return true;
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EINVAL || errno == EROFS || errno == ENOTSUP;
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    return WriteFileAtomically(path, QByteArrayList{bytes});
}

bool WriteFileAtomically(const QString &path, const QByteArrayList &parts)
{
    // Unbuffered: every write reaches the file at once and its error is seen here. A
    // buffered save file would keep a small text in memory until commit(), where some Qt
    // versions let a failed final flush through and rename an empty file over the target.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (g_simulateFullDisk.load())
        RedirectToFullDevice(file);
    bool written = true;
    for (const QByteArray &bytes : parts)
        written = written && file.write(bytes) == bytes.size();
    written = written && file.flush() && file.error() == QFileDevice::NoError && SyncToDisk(file);
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void SimulateFullDiskForTesting(bool on) { g_simulateFullDisk.store(on); }

} // namespace rtl
