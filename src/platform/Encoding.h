#pragma once
// Text encodings of statement files and of the output, by Windows code page number.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rtl {

// Code page numbers used by the program.
enum : int {
    CP_UTF8 = 65001,
    CP_UTF16LE = 1200,
};

// True when the code page can be decoded/encoded on this machine.
bool IsCodePageAvailable(int codePage);

// Decodes bytes in a code page (1250..1258, 874, 932, 936, 949, 950, 1200, 65001).
// Skips only that encoding's own byte-order mark; the text ends at the first NUL character.
QString DecodeText(const QByteArray &bytes, int codePage);
// Encodes; a character the code page lacks is written as '?'. No byte-order mark.
QByteArray EncodeText(const QString &text, int codePage);

// Splits text into lines at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitLines(const QString &text);

// Reads a text file in a code page into lines. False when the file cannot be read.
bool ReadTextFileLines(const QString &path, int codePage, QStringList &lines);

// Writes the bytes as the whole new content of the file, through a temporary file that
// replaces it only once complete: on failure an existing file stays as it was.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace rtl
