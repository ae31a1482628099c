#include "platform/core/datetime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include "platform/core/exceptions.h"

namespace System {

namespace {

constexpr int64_t kDaysTo1970 = 719'162;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int32_t year, month, day;
};
Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    return {static_cast<int32_t>(yoe + era * 400 + (m <= 2)), static_cast<int32_t>(m), static_cast<int32_t>(d)};
}

Civil CivilOf(int64_t ticks) { return CivilFromDays(ticks / TimeSpan::TicksPerDay - kDaysTo1970); }

int64_t SystemUtcTicks() {
    using namespace std::chrono;
    auto since = duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(system_clock::now().time_since_epoch());
    return DateTime::UnixEpochTicks + since.count();
}

// The offset of the system time zone at a UTC instant.
int64_t SystemOffsetTicks(int64_t utcTicks) {
    std::time_t t = static_cast<std::time_t>((utcTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int64_t>(local.tm_gmtoff) * TimeSpan::TicksPerSecond;
}

struct ClockSlot {
    std::mutex mutex;
    std::function<int64_t()> utcTicks;
    std::optional<TimeSpan> offset;
    // False while the system clock and time zone are in use (the common path, no lock).
    std::atomic<bool> replaced{false};
};
ClockSlot& Clock() {
    static ClockSlot* slot = new ClockSlot;
    return *slot;
}

// The system offset, looked up again only when the instant leaves the quarter hour
// it was last looked up for (zone changes fall on quarter hours).
int64_t CachedSystemOffset(int64_t utcTicks) {
    constexpr int64_t kQuarter = 15 * TimeSpan::TicksPerMinute;
    thread_local int64_t quarter = -1;
    thread_local int64_t offset = 0;
    const int64_t q = utcTicks / kQuarter;
    if (q != quarter) {
        offset = SystemOffsetTicks(utcTicks);
        quarter = q;
    }
    return offset;
}

void ReadClock(int64_t& utc, int64_t& offset) {
    if (!Clock().replaced.load(std::memory_order_acquire)) {
        utc = SystemUtcTicks();
        offset = CachedSystemOffset(utc);
        return;
    }
    std::function<int64_t()> source;
    std::optional<TimeSpan> fixedOffset;
    {
        std::lock_guard lock(Clock().mutex);
        source = Clock().utcTicks;
        fixedOffset = Clock().offset;
    }
    utc = source ? source() : SystemUtcTicks();
    offset = fixedOffset ? fixedOffset->Ticks() : SystemOffsetTicks(utc);
}

int64_t OffsetAt(int64_t utcTicks) {
    if (!Clock().replaced.load(std::memory_order_acquire)) return SystemOffsetTicks(utcTicks);
    std::optional<TimeSpan> fixedOffset;
    {
        std::lock_guard lock(Clock().mutex);
        fixedOffset = Clock().offset;
    }
    return fixedOffset ? fixedOffset->Ticks() : SystemOffsetTicks(utcTicks);
}

int64_t RoundedTicks(double value, int64_t scale) {
    double ms = value * (static_cast<double>(scale) / TimeSpan::TicksPerMillisecond);
    ms = ms >= 0 ? std::floor(ms + 0.5) : std::ceil(ms - 0.5);
    return static_cast<int64_t>(ms) * TimeSpan::TicksPerMillisecond;
}

void Pad(std::string& out, int64_t v, int width) {
    char digits[24];
    int n = 0;
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) out += '-';
    for (int k = n; k < width; ++k) out += '0';
    while (n > 0) out += digits[--n];
}

}  // namespace

TimeSpan::TimeSpan(int32_t hours, int32_t minutes, int32_t seconds)
    : ticks_((int64_t{hours} * 3600 + int64_t{minutes} * 60 + seconds) * TicksPerSecond) {}
TimeSpan::TimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds)
    : ticks_(((int64_t{days} * 86400 + int64_t{hours} * 3600 + int64_t{minutes} * 60 + seconds) * 1000 + milliseconds) *
             TicksPerMillisecond) {}

TimeSpan TimeSpan::FromMilliseconds(double value) { return TimeSpan(RoundedTicks(value, TicksPerMillisecond)); }
TimeSpan TimeSpan::FromSeconds(double value) { return TimeSpan(RoundedTicks(value, TicksPerSecond)); }
TimeSpan TimeSpan::FromMinutes(double value) { return TimeSpan(RoundedTicks(value, TicksPerMinute)); }
TimeSpan TimeSpan::FromHours(double value) { return TimeSpan(RoundedTicks(value, TicksPerHour)); }
TimeSpan TimeSpan::FromDays(double value) { return TimeSpan(RoundedTicks(value, TicksPerDay)); }

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {
    if (ticks < 0 || ticks > MaxTicks) throw ArgumentOutOfRangeException("ticks");
}

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                   int32_t millisecond, DateTimeKind kind)
    : kind_(kind) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw ArgumentOutOfRangeException("", "Year, Month, and Day parameters describe an un-representable DateTime.");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw ArgumentOutOfRangeException("", "Hour, Minute, and Second parameters describe an un-representable DateTime.");
    if (millisecond < 0 || millisecond > 999) throw ArgumentOutOfRangeException("millisecond");
    const int64_t days = DaysFromCivil(year, month, day) + kDaysTo1970;
    ticks_ = days * TimeSpan::TicksPerDay + (int64_t{hour} * 3600 + minute * 60 + second) * TimeSpan::TicksPerSecond +
             int64_t{millisecond} * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::UtcNow() {
    int64_t utc, offset;
    ReadClock(utc, offset);
    return DateTime(utc, DateTimeKind::Utc);
}
DateTime DateTime::Now() {
    int64_t utc, offset;
    ReadClock(utc, offset);
    return DateTime(utc + offset, DateTimeKind::Local);
}
DateTime DateTime::Today() { return Now().Date(); }

int32_t DateTime::Year() const { return CivilOf(ticks_).year; }
int32_t DateTime::Month() const { return CivilOf(ticks_).month; }
int32_t DateTime::Day() const { return CivilOf(ticks_).day; }
int32_t DateTime::DayOfYear() const {
    const int32_t y = Year();
    return static_cast<int32_t>(ticks_ / TimeSpan::TicksPerDay - (DaysFromCivil(y, 1, 1) + kDaysTo1970)) + 1;
}
System::DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<System::DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
}
DateTime DateTime::Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }

DateTime DateTime::AddTicks(int64_t ticks) const { return DateTime(ticks_ + ticks, kind_); }
DateTime DateTime::AddMilliseconds(double v) const { return AddTicks(RoundedTicks(v, TimeSpan::TicksPerMillisecond)); }
DateTime DateTime::AddSeconds(double v) const { return AddTicks(RoundedTicks(v, TimeSpan::TicksPerSecond)); }
DateTime DateTime::AddMinutes(double v) const { return AddTicks(RoundedTicks(v, TimeSpan::TicksPerMinute)); }
DateTime DateTime::AddHours(double v) const { return AddTicks(RoundedTicks(v, TimeSpan::TicksPerHour)); }
DateTime DateTime::AddDays(double v) const { return AddTicks(RoundedTicks(v, TimeSpan::TicksPerDay)); }

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    // Local to UTC: the offset at the approximate instant is good away from a switch.
    const int64_t guess = ticks_ - OffsetAt(ticks_);
    return DateTime(ticks_ - OffsetAt(guess), DateTimeKind::Utc);
}
DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    return DateTime(ticks_ + OffsetAt(ticks_), DateTimeKind::Local);
}

bool DateTime::IsLeapYear(int32_t year) {
    if (year < 1 || year > 9999) throw ArgumentOutOfRangeException("year");
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}
int32_t DateTime::DaysInMonth(int32_t year, int32_t month) {
    if (month < 1 || month > 12) throw ArgumentOutOfRangeException("month");
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string DateTime::ToString(std::string_view f) const {
    const Civil c = CivilOf(ticks_);
    std::string out;
    out.reserve(f.size() + 16);
    size_t i = 0;
    while (i < f.size()) {
        const char ch = f[i];
        size_t n = 1;
        while (i + n < f.size() && f[i + n] == ch) ++n;
        switch (ch) {
            case 'y':
                if (n <= 2) Pad(out, c.year % 100, static_cast<int>(n));
                else Pad(out, c.year, static_cast<int>(n));
                break;
            case 'M': Pad(out, c.month, n >= 2 ? 2 : 1); break;
            case 'd': Pad(out, c.day, n >= 2 ? 2 : 1); break;
            case 'H': Pad(out, Hour(), n >= 2 ? 2 : 1); break;
            case 'h': Pad(out, Hour() % 12 == 0 ? 12 : Hour() % 12, n >= 2 ? 2 : 1); break;
            case 'm': Pad(out, Minute(), n >= 2 ? 2 : 1); break;
            case 's': Pad(out, Second(), n >= 2 ? 2 : 1); break;
            case 'f':
            case 'F': {
                if (n > 7) throw FormatException("Input string was not in a correct format.");
                int64_t frac = ticks_ % TimeSpan::TicksPerSecond;
                for (size_t k = n; k < 7; ++k) frac /= 10;
                std::string digits;
                Pad(digits, frac, static_cast<int>(n));
                if (ch == 'F') {
                    while (!digits.empty() && digits.back() == '0') digits.pop_back();
                }
                out += digits;
                break;
            }
            case 't': {
                const char* mark = Hour() < 12 ? "AM" : "PM";
                out += n >= 2 ? std::string(mark) : std::string(1, mark[0]);
                break;
            }
            case '\'':
            case '"': {
                size_t end = f.find(ch, i + 1);
                if (end == std::string_view::npos) throw FormatException("Cannot find a matching quote character for the character '" + std::string(1, ch) + "'.");
                out.append(f.substr(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
            case '\\':
                if (i + 1 < f.size()) out += f[i + 1];
                i += 2;
                continue;
            case '%':
                i += 1;
                continue;
            default:
                out.append(n, ch);
                break;
        }
        i += n;
    }
    return out;
}

void DateTime::SetClock(std::function<int64_t()> utcTicks, std::optional<TimeSpan> localOffset) {
    std::lock_guard lock(Clock().mutex);
    Clock().replaced.store(utcTicks || localOffset, std::memory_order_release);
    Clock().utcTicks = std::move(utcTicks);
    Clock().offset = localOffset;
}
void DateTime::ResetClock() { SetClock(nullptr, std::nullopt); }

struct ScopedClock::State {
    std::mutex mutex;
    int64_t utc = 0;
};

ScopedClock::ScopedClock(DateTime localNow, TimeSpan localOffset) : state_(std::make_shared<State>()) {
    state_->utc = localNow.Ticks() - localOffset.Ticks();
    auto state = state_;
    DateTime::SetClock(
        [state] {
            std::lock_guard lock(state->mutex);
            return state->utc;
        },
        localOffset);
    offset_ = localOffset.Ticks();
}
ScopedClock::~ScopedClock() { DateTime::ResetClock(); }
void ScopedClock::Set(DateTime localNow) {
    std::lock_guard lock(state_->mutex);
    state_->utc = localNow.Ticks() - offset_;
}
void ScopedClock::Advance(TimeSpan by) {
    std::lock_guard lock(state_->mutex);
    state_->utc += by.Ticks();
}

}  // namespace System
