#include "toolbox/time/time_helper.h"

#include <atomic>

#include "platform/core/exceptions.h"

namespace Norq::Game {

namespace {

// -1 until the first use reads the clock.
std::atomic<int64_t>& StartupTicks() {
    static std::atomic<int64_t> ticks{-1};
    return ticks;
}

int64_t UtcTicks() { return System::DateTime::UtcNow().Ticks(); }

// Touches Startup, as any use of the class would initialise it.
int64_t UtcTicksInitialised() {
    int64_t now = UtcTicks();
    int64_t expected = -1;
    if (StartupTicks().load(std::memory_order_relaxed) == -1)
        StartupTicks().compare_exchange_strong(expected, now, std::memory_order_relaxed);
    return now;
}

// C#'s unchecked long arithmetic: wraps instead of being undefined.
int64_t WrapMulAdd(int64_t base, int64_t value, int64_t scale) {
    return static_cast<int64_t>(static_cast<uint64_t>(base) + static_cast<uint64_t>(value) * static_cast<uint64_t>(scale));
}

// Dt2022 plus value * scale ticks; a sum beyond 64 bits is as far out of the calendar
// as one beyond its last day, not a wrapped date.
System::DateTime EpochPlus(int64_t value, int64_t scale) {
    int64_t offset = 0, ticks = 0;
    if (__builtin_mul_overflow(value, scale, &offset) || __builtin_add_overflow(TimeHelper::Dt2022Ticks, offset, &ticks))
        throw System::ArgumentOutOfRangeException("ticks");
    return System::DateTime(ticks);
}

}  // namespace

System::DateTime TimeHelper::Startup() {
    UtcTicksInitialised();
    return System::DateTime(StartupTicks().load(std::memory_order_relaxed), System::DateTimeKind::Utc);
}

int64_t TimeHelper::GetNewMs() { return UtcTicksInitialised() / System::TimeSpan::TicksPerMillisecond; }

int64_t TimeHelper::GetLocalTime() {
    UtcTicksInitialised();
    return System::DateTime::Now().Ticks() / System::TimeSpan::TicksPerSecond;
}

int64_t TimeHelper::Now() { return (UtcTicksInitialised() - Dt2022Ticks) / System::TimeSpan::TicksPerMillisecond; }

int64_t TimeHelper::NowSecond() {
    const int64_t seconds = (UtcTicksInitialised() - Dt2022Ticks) / System::TimeSpan::TicksPerSecond;
    return static_cast<int64_t>(static_cast<uint32_t>(seconds));
}

int64_t TimeHelper::ToCurrentUtc(int64_t ms) { return WrapMulAdd(Dt2022Ticks, ms, System::TimeSpan::TicksPerMillisecond); }

System::TimeSpan TimeHelper::ToCurrentDateTimeUtc(int64_t ms) { return System::TimeSpan(ToCurrentUtc(ms)); }

System::DateTime TimeHelper::ToCurrentDateTimeUtc_DT(int64_t ms) {
    return EpochPlus(ms, System::TimeSpan::TicksPerMillisecond);
}

System::DateTime TimeHelper::ToDateTime(int64_t timeMs) { return EpochPlus(timeMs, System::TimeSpan::TicksPerMillisecond); }

System::DateTime TimeHelper::ToDateTimeWithSeconds(int64_t time) { return EpochPlus(time, System::TimeSpan::TicksPerSecond); }

void TimeHelper::ResetForTests() { StartupTicks().store(-1, std::memory_order_relaxed); }

}  // namespace Norq::Game
