#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "toolbox_rig.h"

using namespace Norq::Game;
using ToolboxTests::ToolboxRig;

namespace {

Void AwaitInto(TimerWheelHandle handle, std::optional<int32_t>* frame) {
    co_await handle.CompleteTask()->Task();
    *frame = MarletEngine::Time::FrameCount();
}

TEST(TimerComponentTest, InstanceIsTheLastTimerThatWokeWhileItLives) {
    ToolboxRig rig;
    EXPECT_EQ(Timer::Instance(), rig.timer);
    auto other = MarletEngine::SceneObject::Create("Other")->AddComponent<Timer>();
    EXPECT_EQ(Timer::Instance(), other);
    MarletEngine::Object::DestroyImmediate(other->GetSceneObject());
    EXPECT_EQ(Timer::Instance(), nullptr);
}

TEST(TimerComponentTest, TimersCompleteInTheFrameThatReachesThemOnTheWallClock) {
    ToolboxRig rig;
    std::optional<int32_t> ms1000, half, zero;
    AwaitInto(rig.timer->StartTimer(int64_t{1000}), &ms1000);
    AwaitInto(rig.timer->StartTimer(0.5f), &half);
    AwaitInto(rig.timer->StartTimer(0), &zero);
    EXPECT_EQ(zero, 0);  // before StartTimer returned: no frame has run
    rig.Frames(24);
    EXPECT_FALSE(half);
    rig.Frame();
    EXPECT_EQ(half, 25);  // 25 frames of 20 ms
    rig.Frames(25);
    EXPECT_EQ(ms1000, 50);
}

TEST(TimerComponentTest, AWheelKeepsWallTimeWhenFramesAreSlowOrTheAppWasPaused) {
    ToolboxRig rig;
    std::optional<int32_t> done;
    AwaitInto(rig.timer->StartTimer(int64_t{3000}), &done);
    rig.driver.Advance(System::TimeSpan(0, 0, 5));  // paused: no frame for 5 s
    rig.Frame();
    EXPECT_EQ(done, 1);
}

TEST(TimerComponentTest, StopResumesTheAwaiterWithTheCancelWarning) {
    ToolboxRig rig;
    std::optional<int32_t> resumed;
    auto handle = rig.timer->StartTimer(int64_t{1000});
    AwaitInto(handle, &resumed);
    rig.Frame();
    rig.timer->StopTimer(handle);
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(rig.Warned("Current Task is Canceled"));
    rig.timer->StopTimer(TimerWheelHandle());  // an empty handle: nothing
    rig.Frames(60);
    EXPECT_EQ(handle.CompleteTask()->AwaiterState(), AwaiterState::Cancel);
}

TEST(TimerComponentTest, ACompletionMayDestroyTheTimerThatRunsIt) {
    ToolboxRig rig;
    int ran = 0;
    auto first = rig.timer->StartTimer(int64_t{20});
    auto second = rig.timer->StartTimer(int64_t{20});
    first.CompleteTask()->OnCompleted([&] {
        ++ran;
        MarletEngine::Object::DestroyImmediate(rig.toolbox);
    });
    second.CompleteTask()->OnCompleted([&] { ++ran; });
    rig.Frame();
    EXPECT_EQ(ran, 2);  // the wheel finishes its slot on the component the host keeps alive
    EXPECT_TRUE(rig.reports.empty());
    EXPECT_EQ(Timer::Instance(), nullptr);
}

System::Collections::Iterator ParkedOnAWait(std::vector<std::string>* log) {
    log->push_back("parked");
    co_yield NorqWaitForSeconds::Wait(10.0f);
    log->push_back("resumed");
}

// Its wheel never runs again: destroying the toolbox object cancels every timer the
// Timer holds, so awaiting code goes on (after the cancel warning) and nothing is left
// suspended for ever, a routine parked on a wait included.
TEST(TimerComponentTest, DestroyingTheTimerCancelsEveryHandleItHolds) {
    ToolboxRig rig;
    std::optional<int32_t> soon, later, hours;
    AwaitInto(rig.timer->StartTimer(int64_t{100}), &soon);
    AwaitInto(rig.timer->StartTimer(int64_t{5000}), &later);
    AwaitInto(rig.timer->StartTimer(int64_t{3000000}), &hours);
    std::vector<std::string> log;
    rig.micro->StartMicroCoroutine(ParkedOnAWait(&log));
    rig.Frame();
    ASSERT_EQ(log, std::vector<std::string>{"parked"});
    ASSERT_EQ(rig.micro->ParkedCount(), 1u);
    MarletEngine::Object::DestroyImmediate(rig.toolbox);
    EXPECT_EQ(soon, 1);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(hours, 1);
    EXPECT_TRUE(rig.Warned("Current Task is Canceled"));
    EXPECT_EQ(rig.micro->ParkedCount(), 0u) << "the wait let go of its routine";
    EXPECT_EQ(NorqWaitForSeconds::PoolCount(), 1u) << "the wait went back to the pool";
    rig.Frames(3);
    EXPECT_EQ(log, std::vector<std::string>{"parked"}) << "the destroyed runner steps nothing";
    EXPECT_TRUE(rig.reports.empty());
}

Void RetryOnCancel(std::shared_ptr<Timer> timer, int* step) {
    co_await timer->StartTimer(int64_t{100}).CompleteTask()->Task();
    *step = 1;
    co_await timer->StartTimer(int64_t{100}).CompleteTask()->Task();
    *step = 2;
}

// A destroyed Timer's wheel never runs again, so a timer started on it afterwards (from
// a cancel continuation, or by a caller still holding the component) is cancelled at
// once instead of staying pending for ever.
TEST(TimerComponentTest, ATimerStartedOnADestroyedTimerIsCancelledAtOnce) {
    ToolboxRig rig;
    int step = 0;
    RetryOnCancel(rig.timer, &step);
    MarletEngine::Object::DestroyImmediate(rig.toolbox);
    EXPECT_EQ(step, 2) << "the retry's timer was cancelled too";
    const auto late = rig.timer->StartTimer(int64_t{10});
    EXPECT_EQ(late.CompleteTask()->AwaiterState(), AwaiterState::Cancel);
}

TEST(TimerComponentTest, SecondsToMillisecondsTruncatesTheSinglePrecisionProduct) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float seconds;
        int64_t ms;
    } cases[] = {
        {0.5f, 500},
        {0.0015f, 1},        // 1.5 ms truncated
        {2.3f, 2300},        // 2.3f * 1000 rounds to exactly 2300 in single precision
        {0.0001f, 0},
        {-1.25f, -1250},
        {-0.0005f, 0},       // toward zero
        {1e30f, std::numeric_limits<int64_t>::max()},
        {inf, std::numeric_limits<int64_t>::max()},
        {-inf, std::numeric_limits<int64_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Timer::SecondsToMilliseconds(c.seconds), c.ms) << c.seconds;
}

}  // namespace
