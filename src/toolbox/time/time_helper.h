#pragma once
// The wall clock in the toolbox's units: absolute UTC milliseconds, and milliseconds or
// seconds since the toolbox epoch 2022-01-01 00:00:00 UTC. Everything reads
// System::DateTime's replaceable clock, so tests fix the time with ScopedClock.

#include <cstdint>

#include "platform/core/datetime.h"

namespace Norq::Game {

struct TimeHelper {
    static constexpr int32_t MillisecondsPerDay = 86400000;
    static constexpr int32_t MillisecondsPerMinute = 60000;
    static constexpr int32_t SecondsPerDay = 86400;
    static constexpr int64_t Dt2022Ticks = 637'765'920'000'000'000;

    // 2022-01-01 00:00:00, kind UTC.
    static System::DateTime Dt2022() { return System::DateTime(Dt2022Ticks, System::DateTimeKind::Utc); }
    // The UTC time when TimeHelper was first used.
    static System::DateTime Startup();

    // UTC milliseconds since 0001-01-01.
    static int64_t GetNewMs();
    // Local whole seconds since 0001-01-01.
    static int64_t GetLocalTime();
    // Milliseconds since Dt2022 (negative before it).
    static int64_t Now();
    // Whole seconds since Dt2022, kept to their low 32 bits.
    static int64_t NowSecond();

    // Ticks of Dt2022 plus `ms`.
    static int64_t ToCurrentUtc(int64_t ms);
    static System::TimeSpan ToCurrentDateTimeUtc(int64_t ms);
    // Dt2022 plus `ms` (kind unspecified); out of the calendar's range is an
    // argument-out-of-range error.
    static System::DateTime ToCurrentDateTimeUtc_DT(int64_t ms);
    static System::DateTime ToDateTime(int64_t timeMs);
    static System::DateTime ToDateTimeWithSeconds(int64_t time);

    // Forgets Startup, so the next use reads the clock again.
    static void ResetForTests();
};

}  // namespace Norq::Game
