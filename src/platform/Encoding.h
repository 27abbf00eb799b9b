#pragma once
// Text encodings of statement files and of the output, by Windows code page number.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <functional>

namespace rtl {

// Code page numbers used by the program.
enum : int {
    CP_UTF8 = 65001,
    CP_UTF16LE = 1200,
};

// True when the code page can be decoded/encoded on this machine.
bool IsCodePageAvailable(int codePage);

// Decodes bytes in a code page (1250..1258, 874, 932, 936, 949, 950, 1200, 65001).
// Skips only that encoding's own byte-order mark; the text ends at the first NUL character,
// and the bytes from there on are never decoded.
QString DecodeText(const QByteArray &bytes, int codePage);
// The number of bytes before the first NUL character of text in a code page: the first zero
// byte in single- and double-byte code pages and UTF-8 (no other character holds one), two
// zero bytes at an even offset in UTF-16. The whole size when there is none.
qsizetype TextBytesBeforeNul(const char *data, qsizetype size, int codePage);
// Encodes; a character the code page lacks is written as '?'. No byte-order mark.
QByteArray EncodeText(const QString &text, int codePage);

// True when EncodeText writes every character of the text as itself in the code page, so
// that none becomes '?'. A text of plain ASCII is held by every code page.
bool CanEncodeText(QStringView text, int codePage);
// The name a user knows a code page by: "Windows-1252", "UTF-8", "UTF-16LE".
QString CodePageName(int codePage);

// True for the code pages whose characters are encoded one by one (Windows-1252, UTF-8,
// UTF-16LE): the encoding of a text is then the encodings of its pieces one after the other,
// as long as no piece ends between the two halves of a surrogate pair. A long text in such a
// code page can be encoded as it is made, without ever being held whole.
bool EncodesPieceByPiece(int codePage);
// Appends EncodeText(text, codePage) to bytes.
void AppendEncodedText(QStringView text, int codePage, QByteArray &bytes);

// Splits text into lines at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitLines(const QString &text);

// The most bytes of text a statement file may hold before its first NUL: 256 MiB. A real
// statement of a million rows of about 100 bytes is 100 MB (200 MB in UTF-16); a larger
// text file is refused rather than read, decoded and split into lines, which needs several
// times its size in memory.
constexpr qint64 kTextFileMaxBytes = 256LL * 1024 * 1024;
// The most lines a statement file may hold: 16 Mi, as many rows of 16 bytes (shorter than
// any real statement row) as the byte limit allows. Each line held costs an entry of the list
// and its text, however short: 256 MiB of bare line breaks would be 268 million empty lines
// and several GB, while this many lines stay within a few hundred MB.
constexpr qsizetype kTextFileMaxLines = 16 * 1024 * 1024;

// Why reading a text file gave no lines.
enum class TextFileResult {
    Ok,
    CannotRead,  // missing, not permitted, a folder, or a read error
    TooLarge,    // more than kTextFileMaxBytes of text before the first NUL (or the end)
    TooManyLines,  // more than kTextFileMaxLines lines
};

// Reads a text file in a code page into lines (DecodeText, then SplitLines). The file is read
// in pieces and reading stops at the first NUL, which ends the text, so a huge file padded
// with NULs costs no more than its text; a file with more than kTextFileMaxBytes of text is
// refused after reading just past the limit, and so is a file of more than kTextFileMaxLines
// lines, once a piece has taken it past that count. On any result but Ok, `lines` is left as
// it was. A byte-order mark at the start of the file (UTF-8, UTF-16 LE or BE) decides the
// code page instead of `codePage`, and is not part of the text.
TextFileResult ReadTextFile(const QString &path, int codePage, QStringList &lines);

// The bytes of a text file that any code page can read its text from: up to the first NUL
// as UTF-16 counts it (two zero bytes at an even offset), past which no code page's text
// runs. TooLarge when more than kTextFileMaxBytes lie before it; on any result but Ok,
// `bytes` is left empty.
TextFileResult ReadTextFileBytes(const QString &path, QByteArray &bytes);
// The lines of text bytes in a code page, as ReadTextFile gives them for a file of these
// bytes: the text ends at the code page's first NUL; TooLarge when more than
// kTextFileMaxBytes lie before it. On any result but Ok, `lines` is left as it was.
TextFileResult DecodeTextLines(const QByteArray &bytes, int codePage, QStringList &lines);

// ReadTextFile reduced to success: false when the file cannot be read or is too large.
bool ReadTextFileLines(const QString &path, int codePage, QStringList &lines);

// A one-line English reason for a failed read ("the file cannot be read", "the file holds
// more than 256 MB of text", "the file holds more than 16777216 lines"); empty for Ok.
QString TextFileResultReason(TextFileResult result);

// Writes the bytes as the whole new content of the file, through a temporary file that
// replaces it only once complete and flushed to the disk. False when any write, the flush or
// the sync fails (a full disk, a quota, an I/O error, a folder that cannot be written): the
// temporary file is then removed and an existing file stays byte for byte as it was.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes);
// The same for a content given in parts, written one after the other.
bool WriteFileAtomically(const QString &path, const QByteArrayList &parts);

// Hands one piece of a file's content to the file; false once a write has failed.
using TWriteBytes = std::function<bool(QByteArrayView bytes)>;
// The same for a content made while it is written: `produce` hands it to `write` piece by
// piece, so it is never held whole, and returns false to give the save up. The temporary file
// replaces the target only when `produce` returned true and every write succeeded; otherwise
// it is removed and an existing file stays byte for byte as it was.
bool WriteFileAtomically(const QString &path, const std::function<bool(const TWriteBytes &write)> &produce);

// Test seam: while on, every WriteFileAtomically writes its temporary file into /dev/full,
// which refuses each byte as a full disk does, so the whole save runs against a real
// write error. Off by default; for tests only.
void SimulateFullDiskForTesting(bool on);

} // namespace rtl
