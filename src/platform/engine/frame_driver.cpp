/*
 * Runs frames for the host in two ways. The virtual driver adds each step to a tick counter, hands
 * the new value to the host's virtual clock and then runs one frame, so code inside the frame
 * already reads the later instant. The real-time driver measures steady-clock time between frames
 * and sleeps until the next deadline. The virtual driver takes over process-wide clocks, so its
 * constructor and destructor must pair up, and a flag admits one instance at a time.
 */
#include "platform/engine/frame_driver.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/core/task.h"
#include "platform/engine/host.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/unhandled_error.h"

namespace Norq::Platform {

namespace {
// Claimed by exchange in the constructor and released as the destructor's last act, after both
// clocks have been given back.
std::atomic<bool> g_virtualDriver{false};
}

struct VirtualFrameDriver::State {
    std::atomic<int64_t> ticks{0};
    std::atomic<int64_t> wallShift{0};
    int64_t startUtcTicks = 0;
};

VirtualFrameDriver::VirtualFrameDriver(System::DateTime startUtc, System::TimeSpan localOffset)
    : state_(std::make_shared<State>()) {
    // Nothing global has been touched yet, so a refused second driver leaves the running one's
    // clocks and host as they were.
    if (g_virtualDriver.exchange(true)) {
        throw System::InvalidOperationException("A VirtualFrameDriver is already running.");
    }
    state_->startUtcTicks = startUtc.Ticks();
    // Reset runs destruction callbacks, so this thread becomes the main thread before it.
    EngineHost::ClaimMainThread();
    EngineHost::Reset();
    detail::SetVirtualClock(true, 0);
    // The clock function may outlive the driver on another thread: it holds the state.
    System::DateTime::SetClock(
        [s = state_] { return s->startUtcTicks + s->ticks.load() + s->wallShift.load(); }, localOffset);
}

VirtualFrameDriver::~VirtualFrameDriver() {
    // An exception leaving a destructor would end the process; caught here, it still lets the
    // clocks be restored below.
    try {
        EngineHost::Reset();
    } catch (...) {
        UnhandledError::Report(std::current_exception());
    }
    System::DateTime::ResetClock();
    detail::SetVirtualClock(false, 0);
    g_virtualDriver.store(false);
}

void VirtualFrameDriver::Step(float seconds) {
    if (EngineHost::HasQuit()) return;
    // Rounded to whole 100 ns ticks: 0.02f gives 200000. A negative length counts as zero.
    const int64_t dt = std::llround(static_cast<double>(std::max(seconds, 0.0f)) * 1e7);
    // fetch_add returns the value before the addition, hence the second dt.
    detail::SetVirtualTicks(state_->ticks.fetch_add(dt) + dt);
    EngineHost::RunFrame(seconds);
}

void VirtualFrameDriver::StepFrames(int32_t frames, float seconds) {
    for (int32_t i = 0; i < frames && !EngineHost::HasQuit(); ++i) Step(seconds);
}

bool VirtualFrameDriver::RunUntil(const std::function<bool()>& done, int32_t maxFrames, float seconds) {
    for (int32_t i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        if (EngineHost::HasQuit()) return false;
        Step(seconds);
    }
    // The last frame may have made it true. With maxFrames of 0 this is the only check.
    return done();
}

void VirtualFrameDriver::Advance(System::TimeSpan gap) {
    if (gap.Ticks() < 0) throw System::ArgumentOutOfRangeException("gap");
    detail::SetVirtualTicks(state_->ticks.fetch_add(gap.Ticks()) + gap.Ticks());
}

void VirtualFrameDriver::ShiftWallClock(System::TimeSpan by) { state_->wallShift.fetch_add(by.Ticks()); }

int64_t VirtualFrameDriver::Ticks() const { return state_->ticks.load(); }
System::DateTime VirtualFrameDriver::UtcNow() const { return System::DateTime::UtcNow(); }
// 10'000 ticks make a millisecond and the rest is cut off: 166667 ticks read as 16.
uint64_t VirtualFrameDriver::MonotonicMs() const { return static_cast<uint64_t>(state_->ticks.load() / 10'000); }
std::function<uint64_t()> VirtualFrameDriver::KcpClock() const {
    return [s = state_] { return static_cast<uint64_t>(s->ticks.load() / 10'000); };
}
bool VirtualFrameDriver::HasQuit() const { return EngineHost::HasQuit(); }

// Zero or a negative rate becomes 60, which also keeps the division in Run defined.
RealtimeFrameDriver::RealtimeFrameDriver(int32_t targetFrameRate) : rate_(targetFrameRate > 0 ? targetFrameRate : 60) {}

int RealtimeFrameDriver::Run(const std::function<void()>& start) {
    using Clock = std::chrono::steady_clock;
    EngineHost::ClaimMainThread();
    if (start) {
        try {
            start();
        } catch (...) {
            UnhandledError::Report(std::current_exception());
        }
    }
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate_));
    auto last = Clock::now();
    auto next = last;
    while (!EngineHost::HasQuit()) {
        const auto now = Clock::now();
        EngineHost::RunFrame(std::chrono::duration<float>(now - last).count());
        last = now;
        // Deadlines advance by a fixed period instead of from the wake-up time, so small
        // oversleeps do not add up.
        next += frame;
        if (next < Clock::now()) next = Clock::now();  // behind: no catch-up burst
        std::this_thread::sleep_until(next);
    }
    System::Threading::Tasks::detail::ShutdownWorkers();
    return EngineHost::ExitStatus();
}

}  // namespace Norq::Platform
