#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/time/time_helper.h"
#include "toolbox/time/timer_wheel.h"

using namespace Norq::Game;
using System::DateTime;
using System::DateTimeKind;
using System::ScopedClock;
using System::TimeSpan;

namespace {

// A wheel on a fixed wall clock that the test moves; times are ms since the wheel was made.
class WheelRig {
public:
    WheelRig() : clock(DateTime(2024, 5, 6, 7, 8, 9, 0, DateTimeKind::Utc)), origin(TimeHelper::GetNewMs()) {
        wheel = std::make_unique<TimerWheel>();
    }

    int64_t Elapsed() const { return TimeHelper::GetNewMs() - origin; }

    // Starts a timer whose completion time (or stop) is recorded.
    TimerWheelHandle Start(int64_t ms) {
        TimerWheelHandle handle(ms);
        auto slot = std::make_shared<std::optional<int64_t>>();
        handle.CompleteTask()->OnCompleted([this, slot] { *slot = Elapsed(); });
        fired.push_back(slot);
        wheel->AddTimer(handle);
        return handle;
    }
    std::optional<int64_t> FiredAt(size_t index) const { return *fired[index]; }

    void Step(int64_t ms) {
        clock.Advance(TimeSpan(ms * TimeSpan::TicksPerMillisecond));
        wheel->Update();
    }
    // Steps of `step` ms up to `until` ms since the start.
    void RunTo(int64_t until, int64_t step) {
        while (Elapsed() < until) Step(std::min(step, until - Elapsed()));
    }

    ScopedClock clock;
    int64_t origin;
    std::unique_ptr<TimerWheel> wheel;
    std::vector<std::shared_ptr<std::optional<int64_t>>> fired;
};

// The first 10 ms tick at or after `end`.
int64_t TickAtOrAfter(int64_t end) { return (end + 9) / 10 * 10; }

TEST(TimerWheelTest, EveryTimerFiresOnTheFirstTickAtOrAfterItsEnd) {
    // Start phases put the levels at the positions that matter: level 0 at slot 30, 60
    // or mid-tick, level 1 at slot 30, just before a level-0 or level-1 wrap.
    const int64_t phases[] = {0, 5, 300, 600, 995, 30000, 59990, 3599990};
    const int64_t durations[] = {1,     5,     9,     10,    11,    999,     1000,    1001,    1500,
                                 59999, 60000, 60001, 61000, 90000, 3599999, 3600000, 3600001, 7200000};
    for (int64_t phase : phases) {
        for (int64_t duration : durations) {
            // Frame-like steps for the short ones, long catch-up steps for the rest.
            for (int64_t step : {int64_t{16}, int64_t{997}}) {
                if (step == 16 && duration > 61000) continue;
                SCOPED_TRACE("phase " + std::to_string(phase) + " duration " + std::to_string(duration) + " step " +
                             std::to_string(step));
                WheelRig rig;
                rig.RunTo(phase, 997);
                rig.Start(duration);
                const int64_t end = phase + duration;
                rig.RunTo(std::max(phase, end - 30), step);
                ASSERT_FALSE(rig.FiredAt(0)) << "fired early at " << *rig.FiredAt(0);
                rig.RunTo(end + 20, 1);
                ASSERT_EQ(rig.FiredAt(0), TickAtOrAfter(end));
                EXPECT_EQ(rig.wheel->Count(), 0u);
            }
        }
    }
}

TEST(TimerWheelTest, PlacementCasesOfTheLevels) {
    struct Case {
        const char* what;
        int64_t phase, duration;
    } cases[] = {
        {"5 ms: the current slot, next tick", 0, 5},
        {"exactly 1000 ms is not taken for 10 ms", 0, 1000},
        {"1500 ms with level 0 at slot 30", 300, 1500},
        {"1500 ms with level 0 at slot 60", 600, 1500},
        {"90000 ms with level 1 at slot 30", 30000, 90000},
        {"61 s", 0, 61000},
        {"over an hour waits in the last slot of level 2", 0, 7200000},
        {"ten hours", 1234, 36000000},
        {"level 2 reaching level 1 with under a second left", 59500, 60700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WheelRig rig;
        rig.RunTo(c.phase, 1000);
        rig.Start(c.duration);
        const int64_t end = c.phase + c.duration;
        // Frame by frame near the end: not a millisecond early, and on its tick.
        rig.RunTo(end - 40, 500);
        rig.RunTo(end + 20, 1);
        EXPECT_EQ(rig.FiredAt(0), TickAtOrAfter(end));
    }
}

TEST(TimerWheelTest, DueOrNegativeCompletesInsideAddTimer) {
    WheelRig rig;
    rig.Step(3);  // mid-tick: the wheel stands behind the clock
    for (int64_t ms : {int64_t{0}, int64_t{-5}, INT64_MIN}) {
        TimerWheelHandle handle(ms);
        rig.wheel->AddTimer(handle);
        EXPECT_EQ(handle.CompleteTask()->AwaiterState(), AwaiterState::Succeeded) << ms;
    }
    EXPECT_EQ(rig.wheel->Count(), 0u);
}

TEST(TimerWheelTest, AGapCompletesEveryDueTimerInOneUpdateInEndOrder) {
    WheelRig rig;
    const int64_t durations[] = {4999, 100, 2500, 5000, 62000, 5001, 7000};
    std::vector<int64_t> order;
    for (int64_t d : durations) {
        TimerWheelHandle handle(d);
        handle.CompleteTask()->OnCompleted([&order, d] { order.push_back(d); });
        rig.wheel->AddTimer(handle);
    }
    rig.Step(5000);
    EXPECT_EQ(order, (std::vector<int64_t>{100, 2500, 4999, 5000}));
    rig.Step(9);
    EXPECT_EQ(order.size(), 4u);
    rig.Step(1);
    EXPECT_EQ(order.back(), 5001);
    rig.RunTo(62000, 7);
    EXPECT_EQ(order, (std::vector<int64_t>{100, 2500, 4999, 5000, 5001, 7000, 62000}));
}

TEST(TimerWheelTest, ClockSteppingBackWaitsUntilTheTimeIsMadeUp) {
    WheelRig rig;
    rig.Start(3000);
    rig.RunTo(1000, 10);
    rig.Step(-2000);  // the wall clock now reads -1000
    rig.Start(500);   // ends at wall -500
    // Nothing passes while the clock is behind where the wheel stands.
    while (rig.Elapsed() < 1000) {
        rig.Step(10);
        ASSERT_FALSE(rig.FiredAt(0));
        ASSERT_FALSE(rig.FiredAt(1));
    }
    // Then the wheel goes on: the 500 ms timer counts from where the wheel stood.
    rig.RunTo(1600, 10);
    EXPECT_EQ(rig.FiredAt(1), 1500);
    EXPECT_FALSE(rig.FiredAt(0));
    rig.RunTo(3000, 10);
    EXPECT_EQ(rig.FiredAt(0), 3000);
}

TEST(TimerWheelTest, ClockJumpingForwardCatchesUpAtOnce) {
    WheelRig rig;
    rig.Start(30000);
    rig.Start(3 * 3600000);
    rig.Start(int64_t{400} * 24 * 3600000);  // beyond the wheel's span many times over
    rig.Step(2 * 3600000);
    EXPECT_EQ(rig.FiredAt(0), 2 * 3600000);
    EXPECT_FALSE(rig.FiredAt(1));
    rig.RunTo(3 * 3600000 + 10, 5);
    EXPECT_EQ(rig.FiredAt(1), 3 * 3600000);
    // A year in one step: every tick of it is passed, without a pass per empty tick.
    rig.Step(int64_t{365} * 24 * 3600000);
    EXPECT_FALSE(rig.FiredAt(2));
    rig.Step(int64_t{400} * 24 * 3600000);
    EXPECT_TRUE(rig.FiredAt(2));
    EXPECT_EQ(rig.wheel->Count(), 0u);
}

class TimerWheelStopTest : public ::testing::Test {
protected:
    void TearDown() override { NorqLog::Reset(); }
    Norq::Platform::ScopedLogCapture capture;
    WheelRig rig;
};

Void AwaitTimer(TimerWheelHandle handle, std::vector<std::string>* log) {
    co_await handle.CompleteTask()->Task();
    log->push_back(ToText(handle.CompleteTask()->AwaiterState()));
}

TEST_F(TimerWheelStopTest, StopResumesTheAwaiterAtOnceAndTheTimerNeverFires) {
    // Stopped while on level 0, on level 1, on level 2, and on level 2 with a remaining
    // time that picks another level at the stop.
    struct Case {
        int64_t duration, stopAt;
    } cases[] = {{500, 100}, {30000, 100}, {600000, 100}, {90000, 70000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        WheelRig local;
        TimerWheelHandle handle(c.duration);
        local.wheel->AddTimer(handle);
        std::vector<std::string> log;
        AwaitTimer(handle, &log);
        local.RunTo(c.stopAt, 100);
        EXPECT_TRUE(log.empty());
        local.wheel->RemoveTimer(handle);
        EXPECT_EQ(log, std::vector<std::string>{ToText(AwaiterState::Cancel)});
        // Harmless a second time, and it is dropped when its slot comes round.
        local.wheel->RemoveTimer(handle);
        local.RunTo(c.duration + 3600000, 1000);
        EXPECT_EQ(handle.CompleteTask()->AwaiterState(), AwaiterState::Cancel);
        EXPECT_EQ(local.wheel->Count(), 0u);
    }
    EXPECT_TRUE(capture.Sink().Contains("Current Task is Canceled"));
}

// A destroyed wheel never completes what it held: it cancels every pending handle on
// every level, so the awaiting methods end (and their frames are freed).
TEST_F(TimerWheelStopTest, DestroyingTheWheelCancelsEveryHandleItHolds) {
    std::vector<std::string> log;
    std::vector<TimerWheelHandle> handles;
    for (int64_t ms : {50, 500, 30000, 600000, 3000000}) {
        handles.emplace_back(ms);
        rig.wheel->AddTimer(handles.back());
        AwaitTimer(handles.back(), &log);
    }
    auto done = rig.Start(10);
    rig.RunTo(10, 10);
    ASSERT_EQ(rig.FiredAt(0), 10);
    rig.wheel.reset();
    EXPECT_EQ(log, std::vector<std::string>(5, ToText(AwaiterState::Cancel)));
    for (const auto& h : handles) EXPECT_EQ(h.CompleteTask()->AwaiterState(), AwaiterState::Cancel);
    EXPECT_EQ(done.CompleteTask()->AwaiterState(), AwaiterState::Succeeded);
}

TEST_F(TimerWheelStopTest, StopAfterCompletionOrOfAnEmptyHandleDoesNothing) {
    auto handle = rig.Start(20);
    rig.RunTo(20, 10);
    ASSERT_EQ(rig.FiredAt(0), 20);
    rig.wheel->RemoveTimer(handle);
    EXPECT_EQ(handle.CompleteTask()->AwaiterState(), AwaiterState::Succeeded);
    rig.wheel->RemoveTimer(TimerWheelHandle());
    rig.wheel->AddTimer(TimerWheelHandle());
    EXPECT_EQ(rig.wheel->Count(), 0u);
}

TEST_F(TimerWheelStopTest, StoppedTimersLeaveNothingBehind) {
    std::vector<TimerWheelHandle> handles;
    for (int64_t i = 0; i < 5000; ++i) handles.push_back(rig.Start(10 + i * 997 % 7200000));
    for (const auto& h : handles) rig.wheel->RemoveTimer(h);
    rig.RunTo(7200000 + 3600000, 60000);
    EXPECT_EQ(rig.wheel->Count(), 0u);
}

TEST(TimerWheelTest, ContinuationErrorLeavesTheRestForTheNextUpdateWithoutCountingTimeTwice) {
    WheelRig rig;
    TimerWheelHandle bad(100);
    bad.CompleteTask()->OnCompleted([] { throw std::runtime_error("boom"); });
    rig.Start(100);
    rig.Start(105);
    rig.wheel->AddTimer(bad);  // same slot as the first, pushed last: looked at first
    rig.Start(110);
    rig.RunTo(99, 33);
    EXPECT_THROW(rig.Step(1), std::runtime_error);
    EXPECT_FALSE(rig.FiredAt(0));
    // The next update takes up the rest of the slot; the tick is not passed again.
    rig.Step(1);
    EXPECT_EQ(rig.FiredAt(0), 101);
    EXPECT_FALSE(rig.FiredAt(1));
    // Counting the failed update's time again would pass the next tick early.
    rig.RunTo(109, 1);
    EXPECT_FALSE(rig.FiredAt(1));
    EXPECT_FALSE(rig.FiredAt(2));
    rig.Step(1);
    EXPECT_EQ(rig.FiredAt(1), 110);
    EXPECT_EQ(rig.FiredAt(2), 110);
}

TEST(TimerWheelTest, TimerStartedByACompletionCountsFromThatTick) {
    WheelRig rig;
    std::vector<std::pair<int64_t, int64_t>> chained;  // (duration, fired at)
    for (int64_t next : {int64_t{5}, int64_t{1000}, int64_t{990}, int64_t{61000}}) {
        TimerWheelHandle first(1000);
        first.CompleteTask()->OnCompleted([&rig, &chained, next] {
            TimerWheelHandle second(next);
            second.CompleteTask()->OnCompleted([&rig, &chained, next] { chained.emplace_back(next, rig.Elapsed()); });
            rig.wheel->AddTimer(second);
        });
        rig.wheel->AddTimer(first);
    }
    rig.RunTo(63000, 1);
    // Neither at once, nor a whole wheel round later.
    EXPECT_EQ(chained, (std::vector<std::pair<int64_t, int64_t>>{{5, 1010}, {990, 1990}, {1000, 2000}, {61000, 62000}}));
}

TEST(TimerWheelTest, GetIndexByRemainingTime) {
    WheelRig rig;
    struct Case {
        int64_t ms;
        int32_t level;
    } cases[] = {{-1, 0}, {0, 0}, {1000, 0}, {1001, 1}, {60000, 1}, {60001, 2}, {INT64_MAX, 2}};
    for (const auto& c : cases) EXPECT_EQ(rig.wheel->GetIndex(TimerWheelHandle(c.ms)), c.level) << c.ms;
}

TEST(TimerWheelHandleTest, FieldsTextAndEquality) {
    ScopedClock clock(DateTime(2022, 1, 1, 0, 0, 1, 0, DateTimeKind::Utc));
    const int64_t start = TimeHelper::GetNewMs();
    TimerWheelHandle handle(1500);
    EXPECT_EQ(handle.Timer(), 1500);
    EXPECT_EQ(handle.StartTime(), start);
    EXPECT_EQ(handle.EndTime(), start + 1500);
    clock.Advance(TimeSpan(0, 0, 0, 0, 500));
    EXPECT_EQ(handle.RemainingTime(), 1000);
    EXPECT_EQ(handle.ToString(), "RemainingTime : 1000 ,EndTime : " + std::to_string(start + 1500) +
                                     " , Timer : 1500 , StartTime : " + std::to_string(start) +
                                     " , IsCompleteTask : False");
    TimerWheelHandle copy = handle;
    EXPECT_EQ(copy, handle);
    EXPECT_EQ(copy.GetHashCode(), handle.GetHashCode());
    EXPECT_NE(TimerWheelHandle(1500), handle);  // another promise
    copy.CompleteTask()->SetResult();
    EXPECT_NE(handle.ToString().find("IsCompleteTask : True"), std::string::npos);
    // An end beyond 64 bits stays at the limit instead of wrapping into the past.
    EXPECT_EQ(TimerWheelHandle(INT64_MAX).EndTime(), INT64_MAX);
    EXPECT_GT(TimerWheelHandle(INT64_MAX).RemainingTime(), 0);
}

}  // namespace
