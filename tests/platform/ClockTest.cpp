/*
 * Checks that the clock sources drive Now, Today, CurrentYear and TickCount: a fixed time set for
 * the tests, a scoped override that brings back the prior source, and empty sources that fall back
 * to the machine clock.
 */
#include <gtest/gtest.h>

#include "PlatformTestPrint.h"

#include <QDateTime>

#include "platform/Clock.h"
#include "support/TestEnv.h"

using namespace rtl;

TEST(ClockTest, FixedClockDrivesTodayAndYear)
{
    EXPECT_EQ(Now(), moxtest::FixedNow());
    EXPECT_EQ(Today(), EncodeDate(2024, 6, 15));
    EXPECT_EQ(CurrentYear(), 2024);
    {
        // 31 Dec 1999 plus 0.75 is 18:00 that day, so the time part leaves Today and the year on
        // 1999.
        ScopedFixedClock clock(EncodeDate(1999, 12, 31) + 0.75);
        EXPECT_EQ(CurrentYear(), 1999);
        EXPECT_EQ(Today(), EncodeDate(1999, 12, 31));
    }
    EXPECT_EQ(Now(), moxtest::FixedNow());  // the previous source is back
}

TEST(ClockTest, EmptySourcesRestoreTheMachineClock)
{
    SetNowSource({});
    const QDateTime before = QDateTime::currentDateTime();
    const TDateTime now = Now();
    const QDateTime after = QDateTime::currentDateTime();
    // The fixed source goes back so the later checks and tests see it again.
    SetNowSource([] { return moxtest::FixedNow(); });
    auto asDays = [](const QDateTime &t) {
        // Turns a machine reading into the same day count; 18:00 adds 64800000 / 86400000 = 0.75.
        return FromQDate(t.date()) + t.time().msecsSinceStartOfDay() / 86400000.0;
    };
    EXPECT_GE(now, asDays(before));
    EXPECT_LE(now, asDays(after));

    SetTickSource({});
    const quint64 first = TickCount();
    const quint64 second = TickCount();
    SetTickSource([] { return quint64(0); });
    EXPECT_LE(first, second);
    EXPECT_EQ(TickCount(), 0u);
}
