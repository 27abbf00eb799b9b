#include <gtest/gtest.h>

#include <climits>

#include "model/Log.h"
#include "model/CommonHelpers.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"

TEST(CommonHelpers, FixSpaceReplacesOnlyTheNoBreakSpace)
{
    EXPECT_EQ(FixSpace(QStringLiteral("12\u00A0345")), "12 345");
    EXPECT_EQ(FixSpace(QStringLiteral("\u00A0a\u00A0\u00A0b\u00A0")), " a  b ");
    EXPECT_EQ(FixSpace(QStringLiteral("  keep\tthis  ")), QStringLiteral("  keep\tthis  "));
    EXPECT_EQ(FixSpace(""), "");
    // Korean text survives: U+C2A0 is a Hangul syllable, not a space.
    const QString korean = QStringLiteral("\uC2A0\uC2A4\uD0C0\uBC85\uC2A0 \uCEE4\uD53C");
    EXPECT_EQ(FixSpace(korean), korean);
    EXPECT_EQ(FixSpace(QStringLiteral("\uC2A0\u00A0\uC2A0")), QStringLiteral("\uC2A0 \uC2A0"));
}

TEST(CommonHelpers, FNV1aHashOfUtf8Bytes)
{
    EXPECT_EQ(FNV1aHash(""), "2166136261");
    // Published FNV-1a 32-bit test vectors.
    EXPECT_EQ(FNV1aHash("a"), QString::number(0xE40C292Cu));
    EXPECT_EQ(FNV1aHash("foobar"), QString::number(0xBF9CF968u));
    // An accented letter hashes its two UTF-8 bytes (0xC3 0xA9), not its UTF-16 unit.
    quint32 h = 0x811C9DC5u;
    for (quint8 b : {quint8(0xC3), quint8(0xA9)}) {
        h ^= b;
        h *= 0x01000193u;
    }
    EXPECT_EQ(FNV1aHash(QStringLiteral("\u00E9")), QString::number(h));
    // Top bit set: a positive ten-digit number.
    EXPECT_FALSE(FNV1aHash("").startsWith('-'));
    EXPECT_EQ(FNV1aHash("a").size(), 10);
}

TEST(CommonHelpers, MaxIntAndIif)
{
    EXPECT_EQ(mymaxint(4, 4), 4);
    EXPECT_EQ(mymaxint(-5, 3), 3);
    EXPECT_EQ(mymaxint(3, -5), 3);
    EXPECT_EQ(mymaxint(INT_MIN, INT_MAX), INT_MAX);
    EXPECT_EQ(iif(true, "a", "b"), "a");
    EXPECT_EQ(iif(false, "a", "b"), "b");
}

namespace {
QString Upper(const QString &s) { return s.toUpper(); }
}

TEST(CommonHelpers, JoinKeepsEmptyItems)
{
    const QStringList items = {"a", "", "b"};
    EXPECT_EQ(join(", ", items), "a, , b");
    EXPECT_EQ(join(", ", items, &Upper), "A, , B");
    EXPECT_EQ(join(", ", {}), "");
    EXPECT_EQ(join(", ", {"only"}), "only");
    EXPECT_EQ(join("", {"", ""}), "");
    EXPECT_EQ(join(";", {"", ""}), ";");
}

TEST(Log, WritesOnlyIntoAnAttachedList)
{
    ASSERT_EQ(LogTarget(), nullptr);
    log("nothing happens");  // no target: no effect, no crash

    QStringList lines;
    SetLogTarget(&lines);
    log("12/03/2024;3/12/2024");
    log("");
    SetLogTarget(nullptr);
    log("after");

    ASSERT_EQ(lines.size(), 2);
    // The fixed test clock says 10:30:00; the en_US long time format is h:nn:ss AMPM.
    EXPECT_EQ(lines[0], "10:30:00 AM:12/03/2024;3/12/2024");
    EXPECT_EQ(lines[1], "10:30:00 AM:");
}
