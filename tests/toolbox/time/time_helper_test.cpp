/*
 * Checks TimeHelper's clock readings and its conversions between offsets from 1 January 2022 UTC
 * and calendar dates. ScopedClock sets the clock for the length of a scope, so the expected values
 * can be exact. Ticks of 100 ns (10,000 to a millisecond), milliseconds and seconds all occur,
 * counted either from 2022 or from year 1. The startup time is static state that outlives a test,
 * so the test that uses it resets it before and after.
 */
#include <gtest/gtest.h>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "toolbox/time/time_helper.h"

using Norq::Game::TimeHelper;
using System::DateTime;
using System::DateTimeKind;
using System::ScopedClock;
using System::TimeSpan;

namespace {

DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return DateTime(y, mo, d, h, mi, s, ms, DateTimeKind::Utc);
}

TEST(TimeHelperTest, EpochIsUtcStartOf2022) {
    EXPECT_EQ(TimeHelper::Dt2022(), Utc(2022, 1, 1));
    // DateTime equality does not look at Kind (a later test finds an Unspecified date equal to a
    // Utc one), so Kind needs its own check.
    EXPECT_EQ(TimeHelper::Dt2022().Kind(), DateTimeKind::Utc);
}

TEST(TimeHelperTest, ClockReadsInEachUnit) {
    struct Case {
        DateTime utc;
        int64_t now;
        int64_t nowSecond;
    } cases[] = {
        {Utc(2022, 1, 1, 0, 0, 1), 1000, 1},
        {Utc(2022, 1, 1).AddTicks(9999), 0, 0},                      // under a millisecond
        {Utc(2022, 1, 1, 0, 0, 2, 999).AddTicks(9999), 2999, 2},     // truncated, not rounded
        {Utc(2021, 12, 31, 23, 59, 59, 500), -500, 0},               // toward zero before the epoch
        {Utc(2021, 12, 31, 23, 59, 58), -2000, 0xFFFFFFFEll},        // low 32 bits, zero-extended
        {Utc(2022, 1, 1).AddSeconds(4294967295.0), 4294967295000ll, 4294967295ll},
        {Utc(2022, 1, 1).AddSeconds(4294967296.0 + 7), 4294967303000ll, 7},  // wraps after 2^32 s
    };
    for (const auto& c : cases) {
        ScopedClock clock(c.utc);
        EXPECT_EQ(TimeHelper::Now(), c.now) << c.utc.Ticks();
        EXPECT_EQ(TimeHelper::NowSecond(), c.nowSecond) << c.utc.Ticks();
        // This reading counts from year 1, not from 2022, so it stays positive in the cases before
        // the epoch.
        EXPECT_EQ(TimeHelper::GetNewMs(), c.utc.Ticks() / 10000);
    }
}

TEST(TimeHelperTest, LocalTimeFollowsTheZoneOffset) {
    // 14:07:09.999 at an offset of 8 hours is 06:07:09.999 UTC. GetLocalTime gives whole seconds
    // of the local time and drops the 999 ms; GetNewMs stays on UTC.
    ScopedClock clock(DateTime(2024, 3, 5, 14, 7, 9, 999), TimeSpan(8, 0, 0));
    EXPECT_EQ(TimeHelper::GetLocalTime(), DateTime(2024, 3, 5, 14, 7, 9).Ticks() / TimeSpan::TicksPerSecond);
    EXPECT_EQ(TimeHelper::GetNewMs(), DateTime(2024, 3, 5, 6, 7, 9, 999).Ticks() / 10000);
}

TEST(TimeHelperTest, ConversionsFromTheEpoch) {
    const int64_t base = TimeHelper::Dt2022Ticks;
    EXPECT_EQ(TimeHelper::ToCurrentUtc(0), base);
    // Milliseconds go in and ticks come out: -1500 * 10,000 = -15,000,000.
    EXPECT_EQ(TimeHelper::ToCurrentUtc(-1500), base - 15'000'000);
    EXPECT_EQ(TimeHelper::ToCurrentDateTimeUtc(1).Ticks(), base + 10000);
    for (auto make : {&TimeHelper::ToCurrentDateTimeUtc_DT, &TimeHelper::ToDateTime}) {
        DateTime d = make(86'400'000 + 1);
        EXPECT_EQ(d, Utc(2022, 1, 2, 0, 0, 0, 1));
        EXPECT_EQ(d.Kind(), DateTimeKind::Unspecified);
    }
    EXPECT_EQ(TimeHelper::ToDateTimeWithSeconds(3600), Utc(2022, 1, 1, 1));
    EXPECT_EQ(TimeHelper::ToDateTimeWithSeconds(-1), Utc(2021, 12, 31, 23, 59, 59));
}

TEST(TimeHelperTest, OutOfCalendarIsAnErrorNotAWrappedDate) {
    // Multiplied by 10,000 ticks this no longer fits in 64 bits, and a wrapped product could land
    // on a valid date.
    EXPECT_THROW(TimeHelper::ToDateTime(INT64_MAX / 10), System::ArgumentOutOfRangeException);
    EXPECT_THROW(TimeHelper::ToDateTimeWithSeconds(-TimeHelper::Dt2022Ticks), System::ArgumentOutOfRangeException);
}

TEST(TimeHelperTest, StartupIsTheClockAtFirstUse) {
    TimeHelper::ResetForTests();
    ScopedClock clock(Utc(2023, 6, 1, 12));
    // This first use fixes the startup at 12:00. Without it, Startup() below would itself be the
    // first use, at 13:00.
    TimeHelper::Now();
    clock.Advance(TimeSpan(1, 0, 0));
    EXPECT_EQ(TimeHelper::Startup(), Utc(2023, 6, 1, 12));
    EXPECT_EQ(TimeHelper::Startup().Kind(), DateTimeKind::Utc);
    // Otherwise the 2023 time would stay on as the startup for later tests in the same process.
    TimeHelper::ResetForTests();
}

}  // namespace
