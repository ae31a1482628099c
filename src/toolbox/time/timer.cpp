#include "toolbox/time/timer.h"

#include <cmath>
#include <limits>

#include "platform/core/type_builder.h"

namespace Norq::Game {

namespace {
std::weak_ptr<Timer>& InstanceSlot() {
    static std::weak_ptr<Timer> instance;
    return instance;
}
}  // namespace

Timer::Timer() = default;
Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::Instance() {
    auto timer = InstanceSlot().lock();
    return MarletEngine::Alive(timer) ? timer : nullptr;
}

void Timer::ResetForTests() { InstanceSlot().reset(); }

void Timer::Awake() { InstanceSlot() = System::SharedFrom(this); }

// The wheel lives in the component, which the host keeps alive through this callback
// even when a completion destroys it.
void Timer::Update() { _wheel.Update(); }

// Closed, not only emptied: its wheel never runs again, so a timer started afterwards
// (a cancel continuation's retry, a caller still holding the component) would never end.
void Timer::OnDestroy() { _wheel.Close(); }

TimerWheelHandle Timer::StartTimer(int64_t timer) { return _wheel.StartTimer(timer); }

TimerWheelHandle Timer::StartTimer(float timer) { return StartTimer(SecondsToMilliseconds(timer)); }

void Timer::StopTimer(const TimerWheelHandle& timerTaskInfo) {
    if (!timerTaskInfo.CompleteTask()) return;
    _wheel.RemoveTimer(timerTaskInfo);
}

int64_t Timer::SecondsToMilliseconds(float seconds) {
    const float ms = seconds * 1000.0f;
    if (std::isnan(ms)) return 0;
    // 2^63 as a float: the first value that no longer fits.
    constexpr float kLimit = 9223372036854775808.0f;
    if (ms >= kLimit) return std::numeric_limits<int64_t>::max();
    if (ms <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(ms);
}

}  // namespace Norq::Game

NORQ_TYPE(Norq::Game::Timer) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
