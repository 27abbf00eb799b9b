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

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rtl {

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to the
// C1 control of the same number, as Windows does. A constant expression: the table of all
// 256 bytes below is built from it at compile time.
constexpr char16_t kCp1252High[32] = {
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

bool CanEncodeText(QStringView text, int codePage)
{
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return true;
    if (codePage == CP_UTF8 || codePage == CP_UTF16LE || codePage == 1201)
        return text.isValidUtf16();  // only a lone surrogate has no UTF encoding
    if (codePage == 1252 || !CodecName(codePage) || !QStringEncoder(CodecName(codePage)).isValid()) {
        // EncodeText writes Windows-1252 here, one byte a character.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.unicode() >= 0x80 && (c.isSurrogate() || Encode1252Char(c.unicode()) == '?'))
                return false;
        }
        return true;
    }
    // A character the code page lacks is written as '?'; no code page used here writes the
    // byte of '?' as a part of another character (their trail bytes start at 0x40), so the
    // marks in the bytes tell the characters lost.
    const QString s = text.toString();
    return EncodeText(s, codePage).count('?') == s.count(u'?');
}

QString CodePageName(int codePage)
{
    switch (codePage) {
    case CP_UTF8: return QStringLiteral("UTF-8");
    case CP_UTF16LE: return QStringLiteral("UTF-16LE");
    case 1201: return QStringLiteral("UTF-16BE");
    case 28591: return QStringLiteral("ISO-8859-1");
    default: return QStringLiteral("Windows-%1").arg(codePage);
    }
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

// The number of lines SplitLines cuts from the text, without cutting them.
qsizetype CountLines(const QString &text)
{
    qsizetype count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            ++count;
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
        }
    }
    const bool endsWithBreak = n > 0 && (text.at(n - 1) == u'\r' || text.at(n - 1) == u'\n');
    return count + (n > 0 && !endsWithBreak ? 1 : 0);
}

// What a line without characters is made of: the empty text that a part cut out of a text
// is (QString(&kNoChar, 0) is empty, not null), so that lines split from the bytes are
// the lines SplitLines cuts from the decoded text, down to that.
const QChar kNoChar;

// Windows-1252 bytes as UTF-16 code units.
struct T1252Units {
    char16_t unit[256];
    constexpr T1252Units() : unit()
    {
        for (int b = 0; b < 256; ++b)
            unit[b] = (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : char16_t(b);
    }
};
constexpr T1252Units k1252Units;

// True when the eight bytes of `word` hold a CR or an LF byte.
inline bool HasLineBreakByte(quint64 word)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighs = 0x8080808080808080ULL;
    const quint64 lf = word ^ (kOnes * '\n');
    const quint64 cr = word ^ (kOnes * '\r');
    // (x - 0x01..01) & ~x & 0x80..80 is non-zero exactly when some byte of x is zero.
    return (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs;
}

// Cuts text bytes in Windows-1252 or UTF-8 into lines and decodes each line on its own,
// as SplitLines(DecodeText(bytes)) would give them, without ever holding the decoded text
// whole. The bytes may come in pieces: a piece's last line that has no line break yet is
// left for the next piece.
//
// A line break is a CR or LF byte in both code pages (no other character holds one), and
// decodes to itself. A UTF-8 line that is not plain ASCII goes through one decoder together
// with its line break, in the order of the text: the decoder keeps no state across an ASCII
// byte, so each line decodes as it does inside the whole text, and the last line (without
// a break) ends the text as the whole text ends it.
class TLineSplitter {
public:
    TLineSplitter(int codePage, QStringList &lines)
        : utf8_(codePage == CP_UTF8),
          decoder_(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom),
          lines_(lines)
    {
    }

    // Takes every line of data[0, size) that ends in a line break (with `last`, the rest as
    // the last line too) and returns the number of bytes taken. A CR at the end of a piece
    // waits for the next byte, which may be the LF of the same break.
    qsizetype Feed(const char *data, qsizetype size, bool last)
    {
        const char *p = data;
        const char *end = data + size;
        while (p < end) {
            // The bytes before scanned_ are known to hold no line break.
            const char *q = p + scanned_;
            bool found = false;
#ifdef __SSE2__
            // Sixteen bytes at a time while as many are left: the first line break among
            // them, and whether a byte before it is beyond ASCII.
            const __m128i lf = _mm_set1_epi8('\n');
            const __m128i cr = _mm_set1_epi8('\r');
            while (end - q >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
                const quint32 breaks = quint32(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
                const quint32 high = quint32(_mm_movemask_epi8(v));
                if (breaks != 0) {
                    const int at = qCountTrailingZeroBits(breaks);
                    if (high & ((1u << at) - 1))
                        high_ |= 0x80;
                    q += at;
                    found = true;
                    break;
                }
                if (high != 0)
                    high_ |= 0x80;
                q += 16;
            }
#endif
            const char *wordsEnd = end - 8;
            while (!found && q <= wordsEnd) {
                quint64 word;
                std::memcpy(&word, q, 8);
                if (HasLineBreakByte(word))
                    break;
                high_ |= word;
                q += 8;
            }
            while (!found && q < end && *q != '\n' && *q != '\r') {
                high_ |= uchar(*q);
                ++q;
            }
            if (q == end || (*q == '\r' && q + 1 == end && !last)) {
                if (!last) {
                    scanned_ = q - p;
                    break;
                }
                Take(p, end - p, end - p);
                p = end;
                break;
            }
            const qsizetype breakSize = (*q == '\r' && q + 1 < end && q[1] == '\n') ? 2 : 1;
            Take(p, q - p, q - p + breakSize);
            p = q + breakSize;
        }
        return p - data;
    }

private:
    // One line: `size` bytes of text, `withBreak` with its line break (as many as `size`
    // for the last line of a text that ends without one).
    void Take(const char *p, qsizetype size, qsizetype withBreak)
    {
        const bool ascii = (high_ & 0x8080808080808080ULL) == 0;
        scanned_ = 0;
        high_ = 0;
        if (size == 0) {
            lines_.append(QString(&kNoChar, 0));
            return;
        }
        if (ascii) {
            lines_.append(QString::fromLatin1(p, size));
            return;
        }
        if (!utf8_) {
            QString line(size, Qt::Uninitialized);
            char16_t *out = reinterpret_cast<char16_t *>(line.data());
            qsizetype i = 0;
#ifdef __SSE2__
            // Sixteen bytes of ASCII at a time are widened as they are (each is its own unit);
            // sixteen holding a byte beyond it go through the table.
            const __m128i zero = _mm_setzero_si128();
            for (; i + 16 <= size; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                if (_mm_movemask_epi8(v) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(v, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(v, zero));
                } else {
                    for (qsizetype k = i; k < i + 16; ++k)
                        out[k] = k1252Units.unit[uchar(p[k])];
                }
            }
#endif
            for (; i < size; ++i)
                out[i] = k1252Units.unit[uchar(p[i])];
            lines_.append(std::move(line));
            return;
        }
        QString line = decoder_.decode(QByteArrayView(p, withBreak));
        line.chop(withBreak - size);
        // A last line of nothing but an unfinished character decodes to nothing, and the
        // decoded text then ends with the line break before it.
        if (line.isEmpty())
            return;
        lines_.append(std::move(line));
    }

    const bool utf8_;
    QStringDecoder decoder_;
    QStringList &lines_;
    qsizetype scanned_ = 0;  // bytes of the pending line known to hold no line break
    quint64 high_ = 0;       // the bytes of the pending line so far, or-ed together
};

bool SplitsWhileDecoding(int codePage) { return codePage == 1252 || codePage == CP_UTF8; }

} // namespace

namespace {

// Appends up to `piece` bytes of the file to `bytes`: the number read (0 at the end), or -1
// when the file cannot be read.
qint64 AppendPiece(QFile &file, qint64 piece, QByteArray &bytes)
{
    const qsizetype start = bytes.size();
    bytes.resize(start + qsizetype(piece));
    const qint64 got = file.read(bytes.data() + start, piece);
    if (got < 0 || file.error() != QFileDevice::NoError)
        return -1;
    bytes.resize(start + qsizetype(got));
    return got;
}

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
        const qint64 got = AppendPiece(file, kPiece, bytes);
        if (got < 0)
            return TextFileResult::CannotRead;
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

namespace {

// The file's text read and cut into lines piece by piece, for the code pages the line
// splitter decodes: only the line being read is held as bytes. The limit is kept as when
// reading the bytes whole.
TextFileResult ReadTextLines(QFile &file, int codePage, QStringList &lines)
{
    constexpr qint64 kPiece = 1 << 20;
    // One buffer for the whole file: room for a piece and the unfinished line before it, as
    // long as that line is no longer than a piece.
    QByteArray bytes;
    bytes.reserve(2 * kPiece);
    qsizetype from = 0;   // the first byte not yet taken into a line
    qint64 text = 0;      // the text bytes read
    bool bomSeen = codePage != CP_UTF8;
    bool estimated = false;
    TLineSplitter splitter(codePage, lines);
    for (;;) {
        // The bytes taken go once they are half the buffer: each byte is moved at most
        // about once, however long a line runs. The rest moves to the buffer's start, where
        // the next piece follows it in the same memory.
        if (from > 0 && from >= bytes.size() / 2) {
            const qsizetype rest = bytes.size() - from;
            std::memmove(bytes.data(), bytes.constData() + from, size_t(rest));
            bytes.truncate(rest);
            from = 0;
        }
        const qsizetype start = bytes.size();
        const qint64 got = AppendPiece(file, kPiece, bytes);
        if (got < 0)
            return TextFileResult::CannotRead;
        const qsizetype before = TextBytesBeforeNul(bytes.constData() + start, bytes.size() - start, codePage);
        const bool last = got == 0 || before < got;
        bytes.truncate(start + before);
        text += before;
        if (text > kTextFileMaxBytes)
            return TextFileResult::TooLarge;
        if (!bomSeen) {
            if (bytes.size() - from < 3 && !last)
                continue;
            if (QByteArrayView(bytes).sliced(from).startsWith("\xEF\xBB\xBF"))
                from += 3;
            bomSeen = true;
        }
        from += splitter.Feed(bytes.constData() + from, bytes.size() - from, last);
        if (!estimated && !last && from > 0 && !lines.isEmpty()) {
            // The lines of the first piece tell about how many the file holds: the list takes
            // its room once, rather than moving to larger memory time and again as it grows.
            estimated = true;
            const qint64 expected = qint64(lines.size()) * (file.size() / from + 1);
            lines.reserve(qsizetype(std::min<qint64>(expected + 16, kTextFileMaxLines + 1)));
        }
        if (lines.size() > kTextFileMaxLines)
            return TextFileResult::TooManyLines;
        if (last)
            return TextFileResult::Ok;
    }
}

} // namespace

namespace {

// The code page that a byte-order mark at the start of the file names (UTF-8, UTF-16 LE or
// BE), or `codePage` when the file has none. A mark says how the file was written, whatever
// encoding was chosen for it.
int CodePageOfMarkBytes(QByteArrayView head, int codePage)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return CP_UTF8;
    if (head.startsWith("\xFF\xFE"))
        return CP_UTF16LE;
    if (head.startsWith("\xFE\xFF"))
        return 1201;
    return codePage;
}

int CodePageOfMark(const QString &path, int codePage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return codePage;
    return CodePageOfMarkBytes(file.read(3), codePage);
}

} // namespace

TextFileResult ReadTextFile(const QString &path, int codePage, QStringList &lines)
{
    codePage = CodePageOfMark(path, codePage);
    if (SplitsWhileDecoding(codePage)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return TextFileResult::CannotRead;
        // A file larger than the limit may still hold little text before a NUL; its bytes are
        // read first, so that a refused file never costs more than the limit in memory.
        if (file.size() <= kTextFileMaxBytes) {
            QStringList read;
            const TextFileResult result = ReadTextLines(file, codePage, read);
            if (result == TextFileResult::Ok)
                lines = std::move(read);
            return result;
        }
    }
    QByteArray bytes;
    const TextFileResult result = ReadTextBytes(path, codePage, bytes);
    if (result != TextFileResult::Ok)
        return result;
    if (SplitsWhileDecoding(codePage))
        return DecodeTextLines(bytes, codePage, lines);
    // The bytes go as soon as they are decoded, before the text is split.
    QString text = DecodeText(bytes, codePage);
    bytes = QByteArray();
    if (CountLines(text) > kTextFileMaxLines)
        return TextFileResult::TooManyLines;
    lines = SplitLines(text);
    return TextFileResult::Ok;
}

TextFileResult ReadTextFileBytes(const QString &path, QByteArray &bytes)
{
    QByteArray read;
    const TextFileResult result = ReadTextBytes(path, CP_UTF16LE, read);
    bytes = result == TextFileResult::Ok ? std::move(read) : QByteArray();
    return result;
}

TextFileResult DecodeTextLines(const QByteArray &bytes, int codePage, QStringList &lines)
{
    codePage = CodePageOfMarkBytes(bytes, codePage);
    const qsizetype text = TextBytesBeforeNul(bytes.constData(), bytes.size(), codePage);
    if (text > kTextFileMaxBytes)
        return TextFileResult::TooLarge;
    if (SplitsWhileDecoding(codePage)) {
        QByteArrayView body(bytes.constData(), text);
        if (codePage == CP_UTF8 && body.startsWith("\xEF\xBB\xBF"))
            body = body.sliced(3);
        QStringList read;
        TLineSplitter splitter(codePage, read);
        // In pieces, so that a file of too many lines is refused before it holds them all.
        constexpr qsizetype kPiece = 1 << 20;
        qsizetype from = 0;  // the first byte not yet taken into a line
        qsizetype end = 0;   // the end of the bytes handed over so far
        while (end < body.size()) {
            end = std::min(end + kPiece, body.size());
            from += splitter.Feed(body.data() + from, end - from, end == body.size());
            if (read.size() > kTextFileMaxLines)
                return TextFileResult::TooManyLines;
        }
        lines = std::move(read);
        return TextFileResult::Ok;
    }
    const QString decoded = DecodeText(bytes, codePage);
    if (CountLines(decoded) > kTextFileMaxLines)
        return TextFileResult::TooManyLines;
    lines = SplitLines(decoded);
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
    case TextFileResult::TooManyLines:
        return QStringLiteral("the file holds more than %1 lines").arg(kTextFileMaxLines);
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
    return WriteFileAtomically(path, [&parts](const TWriteBytes &write) {
        for (const QByteArray &bytes : parts)
            if (!write(bytes))
                return false;
        return true;
    });
}

bool WriteFileAtomically(const QString &path, const std::function<bool(const TWriteBytes &write)> &produce)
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
    const TWriteBytes write = [&file, &written](QByteArrayView bytes) {
        written = written && file.write(bytes.data(), bytes.size()) == bytes.size();
        return written;
    };
    const bool produced = produce(write);
    written = written && produced && file.flush() && file.error() == QFileDevice::NoError && SyncToDisk(file);
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void SimulateFullDiskForTesting(bool on) { g_simulateFullDisk.store(on); }

} // namespace rtl
