#pragma once
// The Timer component: owns the timer wheel and advances it from the wall clock every
// frame. StartTimer hands back a handle whose promise completes when the time has
// passed (await handle.CompleteTask()->Task()); StopTimer cancels it instead, and so
// does destroying the component (a timer started on a destroyed Timer is cancelled at
// once).
// Main thread only.

#include <cstdint>
#include <memory>

#include "platform/engine/script_component.h"
#include "toolbox/time/timer_wheel.h"

namespace Norq::Game {

class Timer : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(Timer)
public:
    Timer();
    ~Timer() override;

    // The last Timer that woke; empty once it is destroyed.
    static std::shared_ptr<Timer> Instance();

    // `timer` milliseconds; due at once (0 or less) completes before it returns.
    TimerWheelHandle StartTimer(int64_t timer);
    TimerWheelHandle StartTimer(int32_t timer) { return StartTimer(static_cast<int64_t>(timer)); }
    // `timer` seconds, times 1000 in single precision and truncated.
    TimerWheelHandle StartTimer(float timer);
    // Nothing for an empty handle.
    void StopTimer(const TimerWheelHandle& timerTaskInfo);

    // Seconds to whole milliseconds as the toolbox converts them: the single-precision
    // product truncated; NaN is 0 and values beyond 64 bits stop at its limits.
    static int64_t SecondsToMilliseconds(float seconds);

    // Tests: forgets Instance.
    static void ResetForTests();

protected:
    void Awake() override;
    void Update() override;
    // Its wheel never runs again: every timer it holds is cancelled, and so is any
    // timer started on it afterwards.
    void OnDestroy() override;

private:
    TimerWheel _wheel;
};

}  // namespace Norq::Game
