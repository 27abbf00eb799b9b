#include <gtest/gtest.h>

#include "PlatformTestPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

#include "platform/Encoding.h"
#include "platform/IniFile.h"
#include "platform/Spreadsheet.h"
#include "support/TestEnv.h"

using namespace rtl;

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += char(v);
    return b;
}

QByteArray Utf16Le(const QString &s)
{
    QByteArray b;
    for (QChar c : s) {
        b += char(c.unicode() & 0xFF);
        b += char(c.unicode() >> 8);
    }
    return b;
}

struct Sample {
    int codePage;
    QString text;
    QByteArray bytes;
    QByteArray bom;
};

QList<Sample> Samples()
{
    const QString unicode = QStringLiteral("Zürich € 漢字 😀");
    return {
        {1252, QStringLiteral("Café €5 – “ok” ÿ"),
         Bytes({'C', 'a', 'f', 0xE9, ' ', 0x80, '5', ' ', 0x96, ' ', 0x93, 'o', 'k', 0x94, ' ', 0xFF}), {}},
        {CP_UTF8, unicode, unicode.toUtf8(), Bytes({0xEF, 0xBB, 0xBF})},
        {CP_UTF16LE, unicode, Utf16Le(unicode), Bytes({0xFF, 0xFE})},
        {1250, QStringLiteral("Łódź Żółć š"),
         Bytes({0xA3, 0xF3, 'd', 0x9F, ' ', 0xAF, 0xF3, 0xB3, 0xE6, ' ', 0x9A}), {}},
        {1255, QStringLiteral("שלום ₪"), Bytes({0xF9, 0xEC, 0xE5, 0xED, ' ', 0xA4}), {}},
        {932, QStringLiteral("日本円 ｶﾅ"), Bytes({0x93, 0xFA, 0x96, 0x7B, 0x89, 0x7E, ' ', 0xB6, 0xC5}), {}},
    };
}

} // namespace

TEST(EncodingTest, DecodesAndEncodesEachInputEncoding)
{
    for (const Sample &s : Samples()) {
        ASSERT_TRUE(IsCodePageAvailable(s.codePage)) << s.codePage;
        EXPECT_EQ(DecodeText(s.bytes, s.codePage), s.text) << s.codePage;
        EXPECT_EQ(EncodeText(s.text, s.codePage), s.bytes) << s.codePage;
        if (!s.bom.isEmpty()) {
            // Its own byte-order mark is skipped, once.
            EXPECT_EQ(DecodeText(s.bom + s.bytes, s.codePage), s.text) << s.codePage;
            EXPECT_EQ(DecodeText(s.bom + s.bom + s.bytes, s.codePage), QChar(0xFEFF) + s.text) << s.codePage;
        }
    }
}

TEST(EncodingTest, OnlyTheEncodingsOwnByteOrderMarkIsSkipped)
{
    const QByteArray utf8Bom = Bytes({0xEF, 0xBB, 0xBF});
    EXPECT_EQ(DecodeText(utf8Bom + "ab", 1252), QStringLiteral("ï»¿ab"));
    EXPECT_EQ(DecodeText(utf8Bom + Bytes({0xE9}), 1250), QStringLiteral("ď»żé"));
    EXPECT_EQ(DecodeText(Bytes({0xFF, 0xFE}) + "ab", 1252), QStringLiteral("ÿþab"));
}

TEST(EncodingTest, TextEndsAtTheFirstNul)
{
    EXPECT_EQ(DecodeText(QByteArray("ab\0cd", 5), 1252), QStringLiteral("ab"));
    EXPECT_EQ(DecodeText(QByteArray("ab\0cd", 5), CP_UTF8), QStringLiteral("ab"));
    EXPECT_EQ(DecodeText(QByteArray("ab\0cd", 5), 932), QStringLiteral("ab"));
    EXPECT_EQ(DecodeText(Utf16Le(QStringLiteral("ab")) + QByteArray(2, '\0') + Utf16Le(QStringLiteral("c")), CP_UTF16LE),
              QStringLiteral("ab"));
    EXPECT_EQ(DecodeText(QByteArray(), CP_UTF16LE), QString());
}

TEST(EncodingTest, MissingCharactersEncodeAsQuestionMarks)
{
    struct Case {
        int codePage;
        QString text;
        QByteArray expected;
    };
    const Case cases[] = {
        {1252, QStringLiteral("a€Ł漢😀z"), Bytes({'a', 0x80, '?', '?', '?', 'z'})},
        {1250, QStringLiteral("aŁ漢😀ß"), Bytes({'a', 0xA3, '?', '?', 0xDF})},
        {1255, QStringLiteral("ש€Жé"), Bytes({0xF9, 0x80, '?', '?'})},
        {932, QStringLiteral("a漢Ł😀"), Bytes({'a', 0x8A, 0xBF, '?', '?'})},
        {1252, QString(QChar(0xD800)) + u'x', Bytes({'?', 'x'})},  // a lone surrogate
        {1250, QString(QChar(0xDC00)) + u'x', Bytes({'?', 'x'})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EncodeText(c.text, c.codePage), c.expected) << c.codePage;
    // A long text with one missing character keeps everything else.
    const QString longText = QString(5000, u'ž') + QStringLiteral("€") + QString(5000, u'Ł');
    const QByteArray encoded = EncodeText(longText, 1250);
    EXPECT_EQ(encoded, QByteArray(5000, char(0x9E)) + QByteArray(1, char(0x80)) + QByteArray(5000, char(0xA3)));
    EXPECT_EQ(EncodeText(QStringLiteral("ž€"), 1252), Bytes({0x9E, 0x80}));
    EXPECT_EQ(EncodeText(QStringLiteral("Ж"), 1252), QByteArray("?"));
}

// Whether a code page holds a text is whether EncodeText writes it without a '?' of its own.
TEST(EncodingTest, CanEncodeTextTellsWhetherACharacterBecomesAQuestionMark)
{
    struct Case {
        int codePage;
        QString text;
        bool held;
    };
    const Case cases[] = {
        {1252, QStringLiteral("plain ASCII? yes"), true},
        {1252, QStringLiteral("Café Zürich € – “x”"), true},
        {1252, QStringLiteral("Магазин"), false},
        {1252, QStringLiteral("Łódź"), false},
        {1252, QStringLiteral("a😀"), false},
        {1252, QString(QChar(0xD800)) + u'x', false},  // a lone surrogate
        {1250, QStringLiteral("Łódź?"), true},
        {1250, QStringLiteral("Café"), true},
        {1250, QStringLiteral("Ø"), false},
        {1251, QStringLiteral("Магазин Пятёрочка"), true},
        {1251, QStringLiteral("Магазин ü"), false},
        {932, QStringLiteral("東京 ?"), true},
        {932, QStringLiteral("東京 Ł"), false},
        {CP_UTF8, QStringLiteral("Магазин 東京 😀"), true},
        {CP_UTF8, QString(QChar(0xDC00)), false},
        {CP_UTF16LE, QStringLiteral("Ŀ?"), true},  // U+013F writes the byte of '?'
        {12345, QStringLiteral("€"), true},          // written as Windows-1252
        {12345, QStringLiteral("Ж"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CanEncodeText(c.text, c.codePage), c.held) << c.codePage << " " << c.text.toStdString();
        if (c.codePage != CP_UTF16LE && c.codePage != CP_UTF8) {
            EXPECT_EQ(EncodeText(c.text, c.codePage).count('?') == c.text.count(u'?'), c.held) << c.codePage;
        }
    }
    EXPECT_EQ(CodePageName(1252), QStringLiteral("Windows-1252"));
    EXPECT_EQ(CodePageName(932), QStringLiteral("Windows-932"));
    EXPECT_EQ(CodePageName(CP_UTF8), QStringLiteral("UTF-8"));
}

// A text encoded piece by piece, in the code pages that allow it, gives the bytes of the
// whole text; AppendEncodedText gives EncodeText's bytes in every code page.
TEST(EncodingTest, PiecesEncodeAsTheWholeText)
{
    const QString text = QStringLiteral("D01/02'2023\nPCaf\u00E9 M\u00FCller \u20AC \u0141\u00F3d\u017A \u6F22\n")
        + QString(QChar(0xD83D)) + QChar(0xDE00) + QStringLiteral("\n") + QString(QChar(0xDC00)) + QStringLiteral("x\n")
        + QString(QChar(0xD800)) + QStringLiteral("\nMemo \u2026 \u0416 \u05E9\n^\n");
    // Pieces end after each line feed.
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == u'\n') {
            pieces << text.mid(start, i + 1 - start);
            start = i + 1;
        }
    ASSERT_EQ(pieces.join(QString()), text);
    for (int codePage : {1252, int(CP_UTF8), int(CP_UTF16LE), 1250, 1251, 1255, 932, 12345}) {
        QByteArray appended = "head";
        AppendEncodedText(text, codePage, appended);
        EXPECT_EQ(appended, QByteArray("head") + EncodeText(text, codePage)) << codePage;
        if (!EncodesPieceByPiece(codePage))
            continue;
        QByteArray bytes;
        for (const QString &piece : pieces)
            AppendEncodedText(piece, codePage, bytes);
        EXPECT_EQ(bytes, EncodeText(text, codePage)) << codePage;
    }
    EXPECT_TRUE(EncodesPieceByPiece(1252));
    EXPECT_FALSE(EncodesPieceByPiece(1250));
    EXPECT_FALSE(EncodesPieceByPiece(932));
}

TEST(EncodingTest, UnknownCodePageFallsBackToWindows1252)
{
    EXPECT_FALSE(IsCodePageAvailable(12345));
    EXPECT_EQ(DecodeText(Bytes({0x80, 'a'}), 12345), QStringLiteral("€a"));
    EXPECT_EQ(EncodeText(QStringLiteral("€a"), 12345), Bytes({0x80, 'a'}));
}

TEST(EncodingTest, SplitLinesAtEveryKindOfBreak)
{
    struct Case {
        const char *text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},
        {"\n", {""}},
        {"a\n\n", {"a", ""}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n\r\n", {"", ""}},
        {" a \t", {" a \t"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(EncodingTest, ReadTextFileLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("statement.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes({0xFF, 0xFE}) + Utf16Le(QStringLiteral("Date;Betrag\r\n01.02.2024;12,50\r\n")));
    }
    QStringList lines{QStringLiteral("old")};
    ASSERT_TRUE(ReadTextFileLines(path, CP_UTF16LE, lines));
    EXPECT_EQ(lines, QStringList({"Date;Betrag", "01.02.2024;12,50"}));
    EXPECT_FALSE(ReadTextFileLines(dir.filePath(QStringLiteral("missing.csv")), 1252, lines));
}

// A byte-order mark decides how a file is read, whatever encoding was chosen for it.
TEST(EncodingTest, AByteOrderMarkDecidesTheEncodingOfAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("statement.csv"));
    const QString text = QStringLiteral("Date;Payee\n01.02.2024;Caf\u00E9 M\u00FCller");
    QByteArray be;
    for (QChar c : text)
        be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
    struct Case {
        QByteArray bytes;
        int chosen;
    };
    const Case cases[] = {
        {Bytes({0xEF, 0xBB, 0xBF}) + text.toUtf8(), 1252},
        {Bytes({0xEF, 0xBB, 0xBF}) + text.toUtf8(), 1250},
        {Bytes({0xEF, 0xBB, 0xBF}) + text.toUtf8(), CP_UTF16LE},
        {Bytes({0xFF, 0xFE}) + Utf16Le(text), 1252},
        {Bytes({0xFF, 0xFE}) + Utf16Le(text), CP_UTF8},
        {Bytes({0xFE, 0xFF}) + be, 1252},
        {Bytes({0xFE, 0xFF}) + be, CP_UTF8},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(QFile::remove(path) || !QFile::exists(path));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        QStringList lines;
        ASSERT_EQ(ReadTextFile(path, c.chosen, lines), TextFileResult::Ok);
        EXPECT_EQ(lines, QStringList({QStringLiteral("Date;Payee"), QStringLiteral("01.02.2024;Caf\u00E9 M\u00FCller")}))
            << c.chosen << " " << c.bytes.left(3).toHex().constData();
    }
    // Without a mark the chosen encoding holds.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QStringList lines;
    ASSERT_EQ(ReadTextFile(path, 1252, lines), TextFileResult::Ok);
    EXPECT_EQ(lines.value(1), QStringLiteral("01.02.2024;Caf\u00C3\u00A9 M\u00C3\u00BCller"));
}

TEST(EncodingTest, TextEndsAtTheFirstNulOfItsEncoding)
{
    struct Case {
        QByteArray bytes;
        int codePage;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("ab\0cd", 5), 1252, QStringLiteral("ab")},
        {QByteArray("\0abc", 4), CP_UTF8, QString()},
        {QByteArray("\xEF\xBB\xBF" "ab\0\xFF", 6), CP_UTF8, QStringLiteral("ab")},
        // Shift-JIS: a NUL byte is a NUL character, never the second byte of a pair.
        {Bytes({0x93, 0xFA, 0x00, 0x96, 0x7B}), 932, QStringLiteral("日")},
        // UTF-16: only two zero bytes at an even offset are a NUL; "A" U+4200 holds two zero
        // bytes at an odd offset.
        {Bytes({0x41, 0x00, 0x00, 0x42, 0x43, 0x00}), CP_UTF16LE, QStringLiteral("A\u4200C")},
        {Bytes({0xFF, 0xFE, 0x41, 0x00, 0x00, 0x00, 0x43, 0x00}), CP_UTF16LE, QStringLiteral("A")},
        {Bytes({0x41, 0x00, 0x00}), CP_UTF16LE, QStringLiteral("A")},  // a last odd byte is dropped
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DecodeText(c.bytes, c.codePage), c.text) << c.codePage << " " << c.bytes.toHex().constData();
        EXPECT_EQ(DecodeText(c.bytes + QByteArray(4, '\0') + "tail", c.codePage), c.text) << c.codePage;
    }
    EXPECT_EQ(TextBytesBeforeNul("ab", 2, 1252), 2);
    EXPECT_EQ(TextBytesBeforeNul("a\0\0\0", 4, CP_UTF16LE), 2);
    EXPECT_EQ(TextBytesBeforeNul(nullptr, 0, CP_UTF8), 0);
}

namespace {

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

namespace {

// Lines read from a file must be the lines of its whole decoded text, empty lines
// included (which are empty, not null, texts).
void ExpectLinesOfDecodedText(const QString &path, const QByteArray &bytes, int codePage)
{
    QStringList lines{QStringLiteral("old")};
    ASSERT_EQ(ReadTextFile(path, codePage, lines), TextFileResult::Ok);
    // A UTF-8 byte-order mark makes the file UTF-8 whatever encoding was chosen.
    const QStringList expected = SplitLines(DecodeText(bytes, bytes.startsWith("\xEF\xBB\xBF") ? int(CP_UTF8) : codePage));
    ASSERT_EQ(lines.size(), expected.size()) << codePage << " " << bytes.left(200).toHex().constData();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], expected[i]) << codePage << " line " << i;
        ASSERT_EQ(lines[i].isNull(), expected[i].isNull()) << codePage << " line " << i;
    }
}

} // namespace

// The file is cut into lines as it is read and decoded line by line: the lines are those of
// the whole decoded text, for random texts of line breaks, high bytes and whole, broken and
// overlong UTF-8 sequences, and for a text whose breaks, characters and a long line run over
// the pieces the file is read in.
TEST(EncodingTest, ReadsTheLinesOfTheWholeDecodedText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lines.csv"));
    const QByteArray tokens[] = {"a", "1,2", " ", "\r", "\n", "\r\n", "\x80", "\x9F", "\xE9", "\xFF", "\xC3\xA9",
                                 "\xE2\x82\xAC", "\xE2\x82", "\xF0\x9F\x98\x80", "\xC0\x8A", "\xEF\xBB\xBF", "\xBF",
                                 "abcdefghijk"};
    quint32 seed = 12345;
    auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes;
        const quint32 count = next(24);
        for (quint32 k = 0; k < count; ++k)
            bytes += tokens[next(std::size(tokens))];
        ASSERT_TRUE(WriteFile(path, bytes));
        for (int codePage : {1252, int(CP_UTF8)})
            ExpectLinesOfDecodedText(path, bytes, codePage);
    }

    const qsizetype piece = 1 << 20;
    QByteArray bytes;
    while (bytes.size() < 3 * piece + piece / 2) {
        bytes += "01/02/2024,Caf\xC3\xA9 \xE2\x82\xAC,-3.50";
        bytes += tokens[next(6) + 3];
    }
    bytes[piece - 1] = '\r';
    bytes[piece] = '\n';
    bytes.replace(2 * piece - 1, 3, "\xE2\x82\xAC");
    bytes.replace(3 * piece - piece / 4, piece / 2, QByteArray(piece / 2, 'x'));
    ASSERT_TRUE(WriteFile(path, bytes));
    for (int codePage : {1252, int(CP_UTF8)})
        ExpectLinesOfDecodedText(path, bytes, codePage);
    bytes.truncate(piece);  // a text ending in a CR at the end of a piece
    ASSERT_TRUE(WriteFile(path, bytes));
    for (int codePage : {1252, int(CP_UTF8)})
        ExpectLinesOfDecodedText(path, bytes, codePage);

    // A line longer than two pieces between short ones, starting within a piece: its bytes
    // outgrow the room kept for a piece and an unfinished line, and the short lines after it
    // come from the same buffer again.
    bytes = QByteArray(piece / 3, 'a');
    bytes += '\n';
    bytes += QByteArray(2 * piece + piece / 2, 'b');
    for (int k = 0; bytes.size() < 6 * piece; ++k)
        bytes += "\r\n01/02/2024,Caf\xC3\xA9," + QByteArray::number(k);
    ASSERT_TRUE(WriteFile(path, bytes));
    for (int codePage : {1252, int(CP_UTF8)})
        ExpectLinesOfDecodedText(path, bytes, codePage);
}

// A NUL ends the text: a file that is all NULs, or whose text is followed by a huge NUL
// tail, is read only up to it (the tail is sparse here, so the test costs no disk).
TEST(EncodingTest, ReadingStopsAtTheFirstNul)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("padded.csv"));
    for (int codePage : {1252, int(CP_UTF8), int(CP_UTF16LE), 932}) {
        const QByteArray text = codePage == CP_UTF16LE ? Utf16Le(QStringLiteral("a;b\r\n1;2")) : QByteArray("a;b\r\n1;2");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(text), text.size());
            ASSERT_TRUE(f.resize(text.size() + 3LL * kTextFileMaxBytes));  // NULs beyond the limit
        }
        QStringList lines;
        ASSERT_EQ(ReadTextFile(path, codePage, lines), TextFileResult::Ok) << codePage;
        EXPECT_EQ(lines, QStringList({"a;b", "1;2"})) << codePage;
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(2LL * 1024 * 1024 * 1024));  // 2 GB of NULs
    }
    QStringList lines{QStringLiteral("old")};
    ASSERT_EQ(ReadTextFile(path, CP_UTF8, lines), TextFileResult::Ok);
    EXPECT_TRUE(lines.isEmpty());
}

// The bytes kept for decoding again hold the text of every code page; decoded in one, they
// give the lines that reading the file in it gives.
TEST(EncodingTest, KeptBytesDecodeToTheLinesOfTheFileInEveryCodePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kept.csv"));
    const QByteArray contents[] = {
        QByteArray("\xEF\xBB\xBF" "Date;Caf\xC3\xA9\r\n1;\xE2\x82\xAC\n\n2;x"),
        QByteArray("a;b\r\n1;2\0\0\0tail\nmore", 21),
        Bytes({0xFF, 0xFE, 0x41, 0x00, 0x0A, 0x00, 0x00, 0x42, 0x43, 0x00}),  // zero bytes at an odd offset
        Bytes({0x93, 0xFA, 0x0D, 0x0A, 0xA3, 0xF3, 0x00, 0x96, 0x7B}),
        QByteArray(),
    };
    for (const QByteArray &content : contents) {
        ASSERT_TRUE(WriteFile(path, content));
        QByteArray kept("old");
        ASSERT_EQ(ReadTextFileBytes(path, kept), TextFileResult::Ok);
        EXPECT_TRUE(content.startsWith(kept));
        for (int codePage : {1252, int(CP_UTF8), int(CP_UTF16LE), 1250, 932}) {
            QStringList fromFile, fromBytes{QStringLiteral("old")};
            ASSERT_EQ(ReadTextFile(path, codePage, fromFile), TextFileResult::Ok);
            ASSERT_EQ(DecodeTextLines(kept, codePage, fromBytes), TextFileResult::Ok);
            EXPECT_EQ(fromBytes, fromFile) << codePage << " " << content.toHex().constData();
        }
    }
    QByteArray none("old");
    EXPECT_EQ(ReadTextFileBytes(dir.filePath(QStringLiteral("missing.csv")), none), TextFileResult::CannotRead);
    EXPECT_TRUE(none.isEmpty());
}

TEST(EncodingTest, TextBeyondTheLimitIsTooLarge)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("huge.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray row = QByteArray("01/02/2024,Coffee,-3.50\n").repeated(1 << 14);
        qint64 written = 0;
        while (written <= kTextFileMaxBytes) {
            ASSERT_EQ(f.write(row), row.size());
            written += row.size();
        }
        f.write(QByteArray(16, '\0'));
    }
    QStringList lines{QStringLiteral("kept")};
    EXPECT_EQ(ReadTextFile(path, CP_UTF8, lines), TextFileResult::TooLarge);
    EXPECT_FALSE(ReadTextFileLines(path, CP_UTF8, lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(TextFileResultReason(TextFileResult::TooLarge), QStringLiteral("the file holds more than 256 MB of text"));

    EXPECT_EQ(ReadTextFile(dir.filePath(QStringLiteral("missing.csv")), CP_UTF8, lines), TextFileResult::CannotRead);
    EXPECT_EQ(ReadTextFile(dir.path(), CP_UTF8, lines), TextFileResult::CannotRead);  // a folder
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(TextFileResultReason(TextFileResult::CannotRead), QStringLiteral("the file cannot be read"));
}

// The line count is bounded as the bytes are: a file of nothing but line breaks holds a line
// per byte or two, each an entry of the list. Up to the limit it is read; one line more and it
// is refused, in every way of reading (cut while decoding, or decoded whole and then cut).
TEST(EncodingTest, MoreLinesThanTheLimitAreTooMany)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *what;
        QByteArray breaks;  // one line break
        qsizetype lines;
        int codePage;
        TextFileResult result;
    } cases[] = {
        {"LF up to the limit", "\n", kTextFileMaxLines, CP_UTF8, TextFileResult::Ok},
        {"LF one more", "\n", kTextFileMaxLines + 1, CP_UTF8, TextFileResult::TooManyLines},
        {"CR LF one more, Windows-1252", "\r\n", kTextFileMaxLines + 1, 1252, TextFileResult::TooManyLines},
        {"CR one more, decoded whole", "\r", kTextFileMaxLines + 1, 1250, TextFileResult::TooManyLines},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("breaks.csv"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(f.write(c.breaks.repeated(c.lines)) == c.breaks.size() * c.lines);
        }
        QStringList lines{QStringLiteral("kept")};
        EXPECT_EQ(ReadTextFile(path, c.codePage, lines), c.result) << c.what;
        if (c.result == TextFileResult::Ok) {
            EXPECT_EQ(lines.size(), c.lines) << c.what;
            EXPECT_TRUE(lines.first().isEmpty() && lines.last().isEmpty()) << c.what;
        } else {
            EXPECT_EQ(lines, QStringList{QStringLiteral("kept")}) << c.what;
        }
    }
    EXPECT_EQ(TextFileResultReason(TextFileResult::TooManyLines), QStringLiteral("the file holds more than 16777216 lines"));
}

namespace {

// Every save of the scope writes into a device that is always full.
struct FullDisk {
    FullDisk() { SimulateFullDiskForTesting(true); }
    ~FullDisk() { SimulateFullDiskForTesting(false); }
};

// The folder holds exactly the named files (no temporary file left behind).
QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A save that cannot be written reports failure and leaves the old file byte for byte, for a
// small text (which a buffered save would hold back until the commit) and a large one.
TEST(EncodingTest, FailedSaveKeepsTheOldFile)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this machine";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.QIF"));
    const QByteArray old = "!Type:Bank\nD01/02'2024\nT-3.50\n^\n";
    ASSERT_TRUE(WriteFile(path, old));
    for (const qsizetype size : {qsizetype(1), qsizetype(100), qsizetype(16 * 1024), qsizetype(3 * 1024 * 1024)}) {
        FullDisk full;
        EXPECT_FALSE(WriteFileAtomically(path, QByteArray(size, 'x'))) << size;
        EXPECT_EQ(ReadFile(path), old) << size;
        EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("out.QIF")}) << size;
    }
    {
        FullDisk full;
        EXPECT_FALSE(WriteFileAtomically(dir.filePath(QStringLiteral("new.QIF")), "^\n"));
    }
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("out.QIF")});

    // The seam is off again: the same save succeeds.
    ASSERT_TRUE(WriteFileAtomically(path, "new\n"));
    EXPECT_EQ(ReadFile(path), QByteArray("new\n"));
}

// A content made while it is written: its pieces in order make the file; a producer that
// gives up, or a write that fails part of the way, leaves the old file and no temporary one.
TEST(EncodingTest, StreamedSaveReplacesTheFileOnlyWhenComplete)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.QIF"));
    const QByteArray old = "!Type:Bank\n^\n";
    ASSERT_TRUE(WriteFile(path, old));
    const QByteArray piece = QByteArray("D01/02'2024\nT-3.50\n^\n").repeated(4000);
    auto produce = [&piece](int pieces, bool complete) {
        return [&piece, pieces, complete](const TWriteBytes &write) {
            for (int i = 0; i < pieces; ++i)
                if (!write(piece))
                    return false;
            return complete;
        };
    };
    EXPECT_FALSE(WriteFileAtomically(path, produce(3, false)));
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("out.QIF")});
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        FullDisk full;
        EXPECT_FALSE(WriteFileAtomically(path, produce(3, true)));
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("out.QIF")});
    }
    EXPECT_TRUE(WriteFileAtomically(path, produce(3, true)));
    EXPECT_EQ(ReadFile(path), piece.repeated(3));
}

// The platform's savers built on it report the failure too: the settings file and a
// workbook's sheet saved as text.
TEST(EncodingTest, FailedSaveIsReportedByItsUsers)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this machine";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    const QString iif = dir.filePath(QStringLiteral("sheet.IIF"));
    ASSERT_TRUE(WriteFile(ini, "[main]\nkey=old\n"));
    ASSERT_TRUE(WriteFile(iif, "old sheet"));
    FullDisk full;
    TMemIniFile settings(ini);
    settings.WriteString(QStringLiteral("main"), QStringLiteral("key"), QStringLiteral("new"));
    EXPECT_FALSE(settings.UpdateFile());
    EXPECT_EQ(ReadFile(ini), QByteArray("[main]\nkey=old\n"));
    QString error;
    EXPECT_FALSE(SaveActiveSheetAsText(moxtest::DataPath(QStringLiteral("sheets/statement.xlsx")), iif, u'\t', 1252,
                                       &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadFile(iif), QByteArray("old sheet"));
}

// The same on a real file system that is full: a small tmpfs mounted for the test (root
// only; skipped where mounting is not permitted).
TEST(EncodingTest, SaveOnAFullFileSystemKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QByteArray native = QFile::encodeName(mountPoint);
    if (::mount("tmpfs", native.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{native};

    const QString path = mountPoint + QStringLiteral("/out.QIF");
    const QByteArray old = QByteArray("!Type:Bank\n^\n").repeated(100);
    ASSERT_TRUE(WriteFileAtomically(path, old));
    {
        // Fill every free block.
        QFile filler(mountPoint + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    for (const qsizetype size : {qsizetype(10), qsizetype(8 * 1024), qsizetype(200 * 1024)}) {
        EXPECT_FALSE(WriteFileAtomically(path, QByteArray(size, 'x'))) << size;
        EXPECT_EQ(ReadFile(path), old) << size;
        EXPECT_EQ(FilesIn(mountPoint), QStringList({QStringLiteral("filler"), QStringLiteral("out.QIF")})) << size;
    }
    // Room again: the save goes through.
    ASSERT_TRUE(QFile::remove(mountPoint + QStringLiteral("/filler")));
    EXPECT_TRUE(WriteFileAtomically(path, "new\n"));
    EXPECT_EQ(ReadFile(path), QByteArray("new\n"));
}
