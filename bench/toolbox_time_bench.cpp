// The timer wheel against a binary-heap timer queue (std::priority_queue, lazy cancel),
// both with one promise per timer and on the same wall clock: 10^6 timers of 10 ms to
// 2 h started, 90% stopped, then run to expiry at 60 frames a second. And an update in
// which no tick passes, with one timer pending and with 10^6.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <queue>
#include <random>
#include <vector>

#include "platform/core/datetime.h"
#include "toolbox/time/time_helper.h"
#include "toolbox/time/timer_wheel.h"

namespace {

using namespace Norq::Game;

constexpr int64_t kTwoHours = 2 * 3600 * 1000;
constexpr int64_t kFrameMs = 16;

const std::vector<int64_t>& Durations(size_t n) {
    static std::vector<int64_t> durations = [n] {
        std::mt19937_64 random(42);
        std::uniform_int_distribution<int64_t> pick(10, kTwoHours);
        std::vector<int64_t> v(n);
        for (auto& d : v) d = pick(random);
        return v;
    }();
    return durations;
}

// A wall clock the benchmark moves. Cheaper to read than ScopedClock's (no lock of its
// own), nearer to the system clock a running game reads.
std::atomic<int64_t> gUtcTicks{0};
class BenchClock {
public:
    BenchClock() {
        gUtcTicks = System::DateTime(2024, 1, 1, 0, 0, 0, 0, System::DateTimeKind::Utc).Ticks();
        System::DateTime::SetClock([] { return gUtcTicks.load(std::memory_order_relaxed); }, System::TimeSpan());
    }
    ~BenchClock() { System::DateTime::ResetClock(); }
    static void Advance(int64_t ms) { gUtcTicks.fetch_add(ms * System::TimeSpan::TicksPerMillisecond); }
};

// A min-heap on the end time; a stopped timer stays in until it reaches the top.
class HeapTimerQueue {
public:
    TimerWheelHandle StartTimer(int64_t ms) {
        TimerWheelHandle handle(ms);
        AddTimer(handle);
        return handle;
    }
    void AddTimer(const TimerWheelHandle& handle) { _queue.push(Entry{handle.EndTime(), handle}); }
    void RemoveTimer(const TimerWheelHandle& handle) {
        if (handle.CompleteTask()->AwaiterState() == AwaiterState::Pending) handle.CompleteTask()->TrySetCanceled();
    }
    void Update() {
        const int64_t now = TimeHelper::GetNewMs();
        while (!_queue.empty() && _queue.top().end <= now) {
            TimerWheelHandle handle = _queue.Take();
            if (handle.CompleteTask()->AwaiterState() == AwaiterState::Pending) handle.CompleteTask()->SetResult();
        }
    }
    bool Empty() const { return _queue.empty(); }

private:
    struct Entry {
        int64_t end;
        TimerWheelHandle handle;
        bool operator<(const Entry& other) const { return end > other.end; }
    };
    // Moves the top out instead of copying it.
    struct Queue : std::priority_queue<Entry> {
        TimerWheelHandle Take() {
            std::pop_heap(c.begin(), c.end(), comp);
            TimerWheelHandle handle = std::move(c.back().handle);
            c.pop_back();
            return handle;
        }
    };
    Queue _queue;
};

// The structures live across iterations, as a game's do: each iteration starts on an
// empty one whose storage has been used before.
template <class Timers>
void StartStopRun(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const auto& durations = Durations(n);
    BenchClock clock;
    Timers timers;
    std::vector<TimerWheelHandle> handles;
    handles.reserve(n);
    int64_t fired = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) handles.push_back(timers.StartTimer(durations[i]));
        for (size_t i = 0; i < n; ++i)
            if (i % 10 != 0) timers.RemoveTimer(handles[i]);
        for (int64_t t = 0; t <= kTwoHours + kFrameMs; t += kFrameMs) {
            BenchClock::Advance(kFrameMs);
            timers.Update();
        }
        for (size_t i = 0; i < n; i += 10) fired += handles[i].CompleteTask()->AwaiterState() == AwaiterState::Succeeded;
        handles.clear();
    }
    state.counters["fired"] = benchmark::Counter(static_cast<double>(fired), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

// What both pay without any timer structure: the promises, the handles and the clock.
struct NoTimers {
    TimerWheelHandle StartTimer(int64_t ms) { return TimerWheelHandle(ms); }
    void RemoveTimer(const TimerWheelHandle& handle) { handle.CompleteTask()->TrySetCanceled(); }
    void Update() { benchmark::DoNotOptimize(TimeHelper::GetNewMs()); }
};
void BM_SharedCostOnly(benchmark::State& state) { StartStopRun<NoTimers>(state); }
BENCHMARK(BM_SharedCostOnly)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_WheelStartStopRun(benchmark::State& state) { StartStopRun<TimerWheel>(state); }
void BM_HeapStartStopRun(benchmark::State& state) { StartStopRun<HeapTimerQueue>(state); }
BENCHMARK(BM_WheelStartStopRun)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeapStartStopRun)->Arg(1000000)->Unit(benchmark::kMillisecond);

// An update in which no tick passes: the clock read and one comparison, whatever is pending.
void BM_WheelIdleUpdate(benchmark::State& state) {
    BenchClock clock;
    TimerWheel wheel;
    std::vector<TimerWheelHandle> handles;
    for (int64_t i = 0; i < state.range(0); ++i) handles.push_back(wheel.StartTimer(Durations(1000000)[static_cast<size_t>(i)]));
    for (auto _ : state) wheel.Update();
}
BENCHMARK(BM_WheelIdleUpdate)->Arg(1)->Arg(1000000);

}  // namespace
