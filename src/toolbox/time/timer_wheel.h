#pragma once
// Millisecond timers on a three-level hierarchical wheel (10 ms x 100, 1 s x 60,
// 1 min x 60). A timer's handle carries a promise that completes when the time has
// passed, or is cancelled when the timer is stopped. The wheel advances from the wall
// clock (TimeHelper::GetNewMs) once per Update, so timers keep real time when frames
// are slow or the application was paused.
//
// Only level 0 reads the clock; a coarser level moves one slot each time the finer one
// wraps, so the levels can never drift apart. A handle fires on the first 10 ms tick at
// or after its end time, never before it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolbox/task/value_task.h"

namespace Norq::Game {

// Copies share the promise.
class TimerWheelHandle {
public:
    // Empty: no promise (StopTimer ignores it).
    TimerWheelHandle() = default;
    // A pending timer of `time` ms, started now.
    explicit TimerWheelHandle(int64_t time);

    int64_t Timer() const { return _timer; }
    int64_t StartTime() const { return _startTime; }
    const std::shared_ptr<TaskCompletionSource<>>& CompleteTask() const { return _completeTask; }

    // Timer + StartTime, kept at the 64-bit limits instead of wrapping round.
    int64_t EndTime() const;
    // EndTime - GetNewMs, read at each call.
    int64_t RemainingTime() const;

    bool operator==(const TimerWheelHandle& other) const = default;
    int32_t GetHashCode() const;
    std::string ToString() const;

private:
    int64_t _timer = 0;
    int64_t _startTime = 0;
    std::shared_ptr<TaskCompletionSource<>> _completeTask;
};

class TimerWheel {
public:
    static constexpr int32_t Millisecond = 1000;
    static constexpr int32_t LevelCount = 3;

    // One level of the wheel.
    class Wheel {
    public:
        Wheel(int32_t slotLength, uint32_t tick);
        // Tick x (slots - point): the milliseconds, in whole ticks, until this level wraps.
        int64_t TimeRemaining() const { return int64_t{Tick} * (_slotLenght - _point); }

    private:
        friend class TimerWheel;
        std::vector<std::vector<TimerWheelHandle>> _slot;
        // Handles of passed slots still to be looked at (a continuation error cut the
        // walk short; the next update takes them up first).
        std::vector<TimerWheelHandle> _due;
        int32_t _slotLenght;
        uint32_t Tick;
        int32_t _point = 0;  // the next slot to pass
        size_t _count = 0;   // handles in the slots
        Wheel* lastWheel = nullptr;  // coarser
        Wheel* nextWheel = nullptr;  // finer
    };

    TimerWheel();
    TimerWheel(const TimerWheel&) = delete;
    TimerWheel& operator=(const TimerWheel&) = delete;
    // Cancels every pending handle it still holds (see CancelAll): nothing that awaits
    // one stays suspended for ever. A timer started by such a continuation is
    // cancelled at once; a continuation's error is reported as unhandled.
    ~TimerWheel();

    // Cancels every pending handle held now, each continuation running at once; the
    // wheel stays usable. An error of a continuation leaves after the last cancel.
    void CancelAll();
    // For good: cancels every held handle (CancelAll), and any timer started later is
    // cancelled at once.
    void Close();

    // Passes every 10 ms tick the clock has moved by since the last update; a
    // completing promise runs its continuation inside. An error from one propagates:
    // the time is already counted, and the next update goes on with the handles that
    // were not looked at. The wheel must outlive the call (Timer keeps it alive).
    void Update();
    // Completes the promise at once when the time is already up; nothing when the
    // promise has left Pending or the handle is empty.
    void AddTimer(const TimerWheelHandle& handle);
    // A new handle of `ms` milliseconds, added (one clock read for both).
    TimerWheelHandle StartTimer(int64_t ms);
    // Cancels the promise (its continuation runs at once); the handle is dropped when
    // its slot comes round. Nothing when it has left Pending already.
    void RemoveTimer(const TimerWheelHandle& handle);
    // The level for the handle's remaining time: 2 above 60000 ms, 1 above 1000 ms, else 0.
    int32_t GetIndex(const TimerWheelHandle& handle) const;

    // Observation for tests: a level's next slot, and the handles held (stopped ones
    // included until their slot comes round).
    int32_t Point(int32_t level) const { return _wheels[level]._point; }
    size_t Count() const;

private:
    void Add(TimerWheelHandle handle, int64_t now);
    void Place(TimerWheelHandle handle, int64_t remaining);
    void Pass();
    void SkipEmptyTicks();
    void Sweep(int64_t now);
    static int32_t LevelFor(int64_t remaining);
    // Wheel time until `level` next passes its current slot.
    int64_t UntilNextPass(int32_t level) const;
    // The instant up to which the wheel has passed its ticks.
    int64_t WheelTime() const { return _lastSystemTime - _timer; }

    std::array<Wheel, LevelCount> _wheels;
    int64_t _lastSystemTime;
    int64_t _timer = 0;  // clock time not yet passed as ticks
    bool closing_ = false;  // closed or being destroyed: nothing is placed any more
};

}  // namespace Norq::Game
