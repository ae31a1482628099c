/*
 * Checks dates, time spans, text formats and the replaceable clock, all of which count in ticks.
 * Expected values sit at the edges: the first and last representable tick, leap days, midnight and
 * rounding ties or near-ties. The clock test swaps the global clock inside a scope, so everything
 * that depends on a fixed time must stay within that scope.
 */
#include <gtest/gtest.h>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"

using System::DateTime;
using System::DateTimeKind;
using System::TimeSpan;

namespace {

TEST(DateTime, CalendarFromTicks) {
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
    // A millisecond has 10000 ticks, so adding 9999 to the last millisecond reaches the very last
    // tick.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).AddTicks(9999).Ticks(), DateTime::MaxTicks);
    DateTime d(2024, 2, 29, 23, 59, 58, 7);
    EXPECT_EQ(d.Year(), 2024);
    EXPECT_EQ(d.Month(), 2);
    EXPECT_EQ(d.Day(), 29);
    EXPECT_EQ(d.Hour(), 23);
    EXPECT_EQ(d.Minute(), 59);
    EXPECT_EQ(d.Second(), 58);
    EXPECT_EQ(d.Millisecond(), 7);
    // January's 31 days plus 29 make day 60.
    EXPECT_EQ(d.DayOfYear(), 60);
    EXPECT_EQ(d.DayOfWeek(), System::DayOfWeek::Thursday);
    // Two seconds carry through minute, hour, day and month at once: 23:59:58 on the leap day
    // becomes midnight on March 1.
    EXPECT_EQ(d.AddSeconds(2).ToString("yyyy-MM-dd HH:mm:ss"), "2024-03-01 00:00:00");
    EXPECT_EQ(DateTime(2022, 1, 1).DayOfWeek(), System::DayOfWeek::Saturday);
    EXPECT_EQ(DateTime(1, 1, 1).DayOfWeek(), System::DayOfWeek::Monday);
}

TEST(DateTime, InvalidDatesAreRejected) {
    EXPECT_THROW(DateTime(2023, 2, 29), System::ArgumentOutOfRangeException);
    // 1900 divides by 100 but not by 400, so it has no leap day; 2000 divides by 400 and has one.
    EXPECT_THROW(DateTime(1900, 2, 29), System::ArgumentOutOfRangeException);
    EXPECT_NO_THROW(DateTime(2000, 2, 29));
    EXPECT_THROW(DateTime(2024, 13, 1), System::ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(2024, 1, 1, 24), System::ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(int64_t{-1}), System::ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(DateTime::MaxTicks).AddTicks(1), System::ArgumentOutOfRangeException);
}

TEST(DateTime, CustomFormats) {
    // 123 ms plus 4567 ticks make the fraction .1234567, so each digit of the fraction formats can
    // be told apart; ffff cuts it to 1234.
    DateTime d = DateTime(2024, 3, 5, 14, 7, 9, 123).AddTicks(4567);
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"yyyy -MM -dd HH:mm:ss:ffff", "2024 -03 -05 14:07:09:1234"},
        {"yy/M/d h:m:s tt", "24/3/5 2:7:9 PM"},
        {"fffffff FFFFFFF", "1234567 1234567"},
        {"'y'yyyy\\M", "y2024M"},
        {"%d", "5"},
    };
    for (const auto& c : cases) EXPECT_EQ(d.ToString(c.format), c.text) << c.format;
    // F drops trailing zeros, so 100 ms shows as .1 and not .100.
    EXPECT_EQ(DateTime(2024, 3, 5, 0, 0, 0, 100).ToString("HH:mm:ss.FFF"), "00:00:00.1");
    EXPECT_THROW(d.ToString("'open"), System::FormatException);
}

TEST(DateTime, InjectedClockAndLocalOffset) {
    DateTime local(2024, 3, 5, 14, 7, 9);
    {
        // The clock is given local time and its offset: 14:07:09 at +8 hours is 06:07:09 UTC.
        System::ScopedClock clock(local, TimeSpan(8, 0, 0));
        EXPECT_EQ(DateTime::Now(), local);
        EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
        EXPECT_EQ(DateTime::UtcNow(), DateTime(2024, 3, 5, 6, 7, 9));
        EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Utc);
        EXPECT_EQ(DateTime::Now().ToUniversalTime(), DateTime::UtcNow());
        EXPECT_EQ(DateTime::UtcNow().ToLocalTime(), local);
        clock.Advance(TimeSpan::FromMilliseconds(1500));
        EXPECT_EQ(DateTime::Now() - local, TimeSpan::FromSeconds(1.5));
        EXPECT_EQ(DateTime::Today(), DateTime(2024, 3, 5));
    }
    // The system clock is back.
    EXPECT_GT(DateTime::UtcNow().Year(), 2020);
}

TEST(TimeSpan, PartsAndRounding) {
    TimeSpan t(1, 2, 3, 4, 5);
    EXPECT_EQ(t.Days(), 1);
    EXPECT_EQ(t.Hours(), 2);
    EXPECT_EQ(t.Minutes(), 3);
    EXPECT_EQ(t.Seconds(), 4);
    EXPECT_EQ(t.Milliseconds(), 5);
    EXPECT_DOUBLE_EQ(TimeSpan(0, 0, 90).TotalMinutes(), 1.5);
    // The factory rounds to whole milliseconds, away from zero here: 0.6 ms becomes 1 and -1.6 ms
    // becomes -2.
    EXPECT_EQ(TimeSpan::FromMilliseconds(0.6).Ticks(), TimeSpan::TicksPerMillisecond);
    EXPECT_EQ(TimeSpan::FromSeconds(-0.0016).Ticks(), -2 * TimeSpan::TicksPerMillisecond);
    // The parts of a negative span carry its sign.
    EXPECT_EQ((-TimeSpan(0, 0, 1)).Seconds(), -1);
    EXPECT_LT(TimeSpan(1), TimeSpan(2));
}

}  // namespace
