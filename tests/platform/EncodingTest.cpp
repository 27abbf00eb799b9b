#include <gtest/gtest.h>

#include "PlatformTestPrint.h"

#include <QFile>
#include <QTemporaryDir>

#include "platform/Encoding.h"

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
