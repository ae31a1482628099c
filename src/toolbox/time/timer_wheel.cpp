#include "toolbox/time/timer_wheel.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "platform/core/format.h"
#include "platform/engine/unhandled_error.h"
#include "toolbox/time/time_helper.h"

namespace Norq::Game {

namespace {

int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

int64_t SaturatingSub(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return difference;
}

constexpr size_t kPrefetch = 16;

bool IsPending(const TimerWheelHandle& handle) {
    return handle.CompleteTask() && handle.CompleteTask()->AwaiterState() == AwaiterState::Pending;
}

}  // namespace

// ---------------------------------------------------------------------------
// TimerWheelHandle

TimerWheelHandle::TimerWheelHandle(int64_t time)
    : _timer(time), _startTime(TimeHelper::GetNewMs()), _completeTask(std::make_shared<TaskCompletionSource<>>()) {}

int64_t TimerWheelHandle::EndTime() const { return SaturatingAdd(_timer, _startTime); }

int64_t TimerWheelHandle::RemainingTime() const { return SaturatingSub(EndTime(), TimeHelper::GetNewMs()); }

int32_t TimerWheelHandle::GetHashCode() const {
    auto fold = [](int64_t v) { return static_cast<uint32_t>(v) ^ static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32); };
    uint32_t h = fold(_timer);
    h = h * 397u ^ fold(_startTime);
    h = h * 397u ^ static_cast<uint32_t>(_completeTask ? _completeTask->GetHashCode() : 0);
    return static_cast<int32_t>(h);
}

std::string TimerWheelHandle::ToString() const {
    const bool completed = _completeTask && _completeTask->AwaiterState() != AwaiterState::Pending;
    return System::Format("RemainingTime : {0} ,EndTime : {1} , Timer : {2} , StartTime : {3} , IsCompleteTask : {4}",
                          RemainingTime(), EndTime(), _timer, _startTime, completed);
}

// ---------------------------------------------------------------------------
// TimerWheel

TimerWheel::Wheel::Wheel(int32_t slotLength, uint32_t tick)
    : _slot(static_cast<size_t>(slotLength)), _slotLenght(slotLength), Tick(tick) {}

TimerWheel::TimerWheel()
    : _wheels{Wheel(100, 10), Wheel(60, 1000), Wheel(60, 60000)}, _lastSystemTime(TimeHelper::GetNewMs()) {
    // Chain: lastWheel is the coarser level, nextWheel the finer one.
    for (int32_t i = 0; i < LevelCount; ++i) {
        _wheels[i].lastWheel = i + 1 < LevelCount ? &_wheels[i + 1] : nullptr;
        _wheels[i].nextWheel = i > 0 ? &_wheels[i - 1] : nullptr;
    }
}

TimerWheel::~TimerWheel() {
    try {
        Close();
    } catch (...) {
        Norq::Platform::UnhandledError::Report(std::current_exception());
    }
}

void TimerWheel::Close() {
    closing_ = true;
    CancelAll();
}

void TimerWheel::CancelAll() {
    // Taken out first: the continuations may start, stop or complete timers meanwhile.
    std::vector<TimerWheelHandle> held;
    held.reserve(Count());
    for (Wheel& wheel : _wheels) {
        for (auto& h : wheel._due) held.push_back(std::move(h));
        wheel._due.clear();
        // From the current slot round, so the earlier ends go first.
        for (int32_t k = 0; k < wheel._slotLenght; ++k) {
            auto& slot = wheel._slot[static_cast<size_t>((wheel._point + k) % wheel._slotLenght)];
            for (auto& h : slot) held.push_back(std::move(h));
            slot.clear();
        }
        wheel._count = 0;
    }
    std::exception_ptr error;
    for (const TimerWheelHandle& handle : held) {
        if (!IsPending(handle)) continue;
        try {
            handle.CompleteTask()->TrySetCanceled();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
}

int32_t TimerWheel::LevelFor(int64_t remaining) {
    if (remaining > 60000) return 2;
    if (remaining > 1000) return 1;
    return 0;
}

int32_t TimerWheel::GetIndex(const TimerWheelHandle& handle) const { return LevelFor(handle.RemainingTime()); }

int64_t TimerWheel::UntilNextPass(int32_t level) const {
    // Level 0 passes a slot every tick; a coarser level passes its current slot when
    // the finer level passes its last one.
    if (level == 0) return _wheels[0].Tick;
    const Wheel& finer = _wheels[level - 1];
    return UntilNextPass(level - 1) + int64_t{finer.Tick} * (finer._slotLenght - 1 - finer._point);
}

void TimerWheel::AddTimer(const TimerWheelHandle& handle) { Add(handle, TimeHelper::GetNewMs()); }

TimerWheelHandle TimerWheel::StartTimer(int64_t ms) {
    TimerWheelHandle handle(ms);
    Add(handle, handle.StartTime());
    return handle;
}

void TimerWheel::Add(TimerWheelHandle handle, int64_t now) {
    if (!IsPending(handle)) return;
    if (closing_) {
        handle.CompleteTask()->TrySetCanceled();
        return;
    }
    const int64_t end = handle.EndTime();
    if (SaturatingSub(end, now) <= 0) {
        handle.CompleteTask()->SetResult();
        return;
    }
    // Measured from where the wheel stands (behind the clock by the part of a tick not
    // yet passed), so the handle is never passed before its end. After the clock
    // stepped back the wheel stands ahead of it and waits; measured from the clock then.
    Place(std::move(handle), SaturatingSub(end, std::min(WheelTime(), now)));
}

void TimerWheel::Place(TimerWheelHandle handle, int64_t remaining) {
    const int32_t level = LevelFor(remaining);
    Wheel& wheel = _wheels[level];
    // The slot passed last before the end (level 0: the first one passed at or after
    // it). Never counted round the wheel: a handle beyond a level's reach waits in its
    // last slot and is placed again from there. (Constant divisors: this is the hot path.)
    uint64_t offset = 0;
    switch (level) {
        case 0: offset = static_cast<uint64_t>(remaining - 1) / 10; break;
        case 1: offset = static_cast<uint64_t>(remaining - UntilNextPass(1)) / 1000; break;
        default: offset = static_cast<uint64_t>(remaining - UntilNextPass(2)) / 60000; break;
    }
    const auto last = static_cast<uint64_t>(wheel._slotLenght - 1);
    int32_t slot = wheel._point + static_cast<int32_t>(offset < last ? offset : last);
    if (slot >= wheel._slotLenght) slot -= wheel._slotLenght;
    wheel._slot[static_cast<size_t>(slot)].push_back(std::move(handle));
    ++wheel._count;
}

void TimerWheel::RemoveTimer(const TimerWheelHandle& handle) {
    if (!IsPending(handle)) return;
    // The Cancel state is the stop mark: the slot walk drops every handle that has left
    // Pending, so nothing else needs remembering.
    handle.CompleteTask()->TrySetCanceled();
}

void TimerWheel::Pass() {
    // Moves the slots passed by one tick to the due lists: level 0's current slot, and
    // each coarser level's when the finer level wraps.
    for (int32_t level = 0; level < LevelCount; ++level) {
        Wheel& wheel = _wheels[level];
        std::vector<TimerWheelHandle>& slot = wheel._slot[static_cast<size_t>(wheel._point)];
        if (!slot.empty()) {
            wheel._count -= slot.size();
            if (wheel._due.empty()) {
                wheel._due.swap(slot);
            } else {
                wheel._due.insert(wheel._due.begin(), std::make_move_iterator(slot.begin()),
                                  std::make_move_iterator(slot.end()));
                slot.clear();
            }
        }
        if (++wheel._point < wheel._slotLenght) break;
        wheel._point = 0;
    }
}

void TimerWheel::SkipEmptyTicks() {
    // A long gap (or a clock jumping forward) must not cost a pass per tick: while the
    // finer levels hold nothing, the ticks up to the next busy level's pass are skipped
    // in one step.
    int32_t busy = 0;
    while (busy < LevelCount && _wheels[busy]._count == 0) ++busy;
    if (busy == 0) return;
    const int64_t tick = _wheels[0].Tick;
    int64_t ticks = _timer / tick;
    if (busy < LevelCount) ticks = std::min(ticks, UntilNextPass(busy) / tick - 1);
    if (ticks <= 0) return;
    _timer -= ticks * tick;
    for (int32_t level = 0; level < busy && ticks > 0; ++level) {
        Wheel& wheel = _wheels[level];
        const int64_t total = wheel._point + ticks;
        wheel._point = static_cast<int32_t>(total % wheel._slotLenght);
        ticks = total / wheel._slotLenght;
    }
}

void TimerWheel::Sweep(int64_t now) {
    // Finest level first; within a slot the last pushed first. Each handle is taken
    // off its list before anything runs, so an error leaves the rest for the next update.
    for (int32_t level = 0; level < LevelCount;) {
        std::vector<TimerWheelHandle>& due = _wheels[level]._due;
        if (due.empty()) {
            ++level;
            continue;
        }
        // Most handles are only looked at and dropped: fetch the promises ahead.
        if (due.size() > kPrefetch) __builtin_prefetch(due[due.size() - 1 - kPrefetch].CompleteTask().get(), 1);
        TimerWheelHandle handle = std::move(due.back());
        due.pop_back();
        if (!IsPending(handle)) continue;
        const int64_t remaining = SaturatingSub(handle.EndTime(), std::min(WheelTime(), now));
        if (level > 0 && remaining > 0) {
            Place(std::move(handle), remaining);
        } else {
            handle.CompleteTask()->SetResult();
        }
        level = 0;  // a continuation may have started an update of its own
    }
}

void TimerWheel::Update() {
    const int64_t now = TimeHelper::GetNewMs();
    // Counted before anything runs, so an error from a continuation cannot make the
    // next update count this time again.
    _timer = SaturatingAdd(_timer, SaturatingSub(now, _lastSystemTime));
    _lastSystemTime = now;
    Sweep(now);
    const int64_t tick = _wheels[0].Tick;
    while (_timer >= tick) {
        SkipEmptyTicks();
        if (_timer < tick) break;
        _timer -= tick;
        Pass();
        Sweep(now);
    }
}

size_t TimerWheel::Count() const {
    size_t count = 0;
    for (const Wheel& wheel : _wheels) {
        count += wheel._due.size();
        for (const auto& slot : wheel._slot) count += slot.size();
    }
    return count;
}

}  // namespace Norq::Game
