/*
 * Runs tweens on a fixed frame and checks the progress they report, the frame of their stop
 * callback and what becomes of their records. A tween moves only when a frame runs; Play, Pause,
 * Stop and ResetTime take the tag from StartTimer and change what later updates do with it.
 * Progress is elapsed time over duration, so 0.5 s gives 0.25, 0.5, 0.75 and 1. Tweens are walked
 * from the last started to the first, which decides who is still unvisited when a callback throws
 * or destroys the component.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "toolbox_rig.h"

using namespace Norq::Game;
using ToolboxTests::Log;
using ToolboxTests::ToolboxRig;

namespace {

// Frames of 0.125 s, exact in binary, so progress values compare exactly.
constexpr float kFrame = 0.125f;

struct TweenRig : ToolboxRig {
    std::vector<float> progress;
    Log log;
    System::Action<float> Record() {
        // The callbacks hold `this`, so they write into this very rig and may run only while it is
        // alive and has not been moved.
        return [this](float t) { progress.push_back(t); };
    }
    System::Action<> Note(std::string what) {
        return [this, what] { log.push_back(what + "@" + std::to_string(FrameCount())); };
    }
    // These hide the base functions of the same name, so a bare Frame() in a test is 0.125 s and
    // not the base default.
    void Frame() { ToolboxRig::Frame(kFrame); }
    void Frames(int n) { ToolboxRig::Frames(n, kFrame); }
};

// 0.5 s is four frames. The stop callback comes in the same frame as progress 1, and the fifth
// frame adds nothing. The tween is gone by then, so Play refuses the tag.
TEST(TimeTweenTest, OneCycleReportsRisingProgressEndingAtOneThenStops) {
    TweenRig rig;
    auto tag = rig.tween->StartTimer(0.5f, rig.Record(), 1, rig.Note("stop"));
    EXPECT_EQ(tag.id, 1);
    rig.Frames(5);
    EXPECT_EQ(rig.progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(rig.log, Log{"stop@4"});
    EXPECT_FALSE(rig.tween->Play(tag));
    EXPECT_EQ(rig.tween->Count(), 0u);
}

// A count of 0 runs one cycle, just like 1. A cycle of 0.25 s takes two frames, so 3 cycles stop
// in frame 6; the three extra frames would expose a cycle too many.
TEST(TimeTweenTest, CycleCounts) {
    struct Case {
        int32_t cycleIndex;
        int cycles;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        TweenRig rig;
        rig.tween->StartTimer(0.25f, rig.Record(), c.cycleIndex, rig.Note("stop"));
        rig.Frames(2 * c.cycles + 3);
        std::vector<float> expected;
        for (int i = 0; i < c.cycles; ++i) expected.insert(expected.end(), {0.5f, 1.0f});
        EXPECT_EQ(rig.progress, expected) << c.cycleIndex;
        EXPECT_EQ(rig.log, Log{"stop@" + std::to_string(2 * c.cycles)}) << c.cycleIndex;
    }
}

TEST(TimeTweenTest, NegativeCyclesRepeatFromZeroUntilStop) {
    TweenRig rig;
    auto tag = rig.tween->StartTimer(0.25f, rig.Record(), -1, rig.Note("stop"));
    rig.Frames(6);
    EXPECT_EQ(rig.progress, (std::vector<float>{0.5f, 1.0f, 0.5f, 1.0f, 0.5f, 1.0f}));
    // Stop does not run the callback itself: it comes in the next update, frame 7, where a
    // progress call would otherwise have been.
    EXPECT_TRUE(rig.tween->Stop(tag));
    rig.Frame();
    EXPECT_EQ(rig.progress.size(), 6u);  // no progress call after Stop
    EXPECT_EQ(rig.log, Log{"stop@7"});
}

TEST(TimeTweenTest, PausedTweensHoldUntilPlay) {
    TweenRig rig;
    // The `false` picks the overload that starts the tween paused; it needs Play before it moves.
    auto idle = rig.tween->StartTimer(0.5f, rig.Record(), false, 1, rig.Note("idle stop"));
    rig.Frames(3);
    EXPECT_TRUE(rig.progress.empty());
    EXPECT_TRUE(rig.tween->Play(idle));
    rig.Frames(2);
    EXPECT_EQ(rig.progress, (std::vector<float>{0.25f, 0.5f}));
    // Stopped while paused: nothing until it plays again, then it ends without progress.
    EXPECT_TRUE(rig.tween->Pause(idle));
    EXPECT_TRUE(rig.tween->Stop(idle));
    rig.Frames(3);
    EXPECT_TRUE(rig.log.empty());
    // Three frames idle, two playing and three paused have passed, so the stop callback comes in
    // the ninth.
    rig.tween->Play(idle);
    rig.Frame();
    EXPECT_EQ(rig.log, Log{"idle stop@9"});
    EXPECT_EQ(rig.progress.size(), 2u);
}

TEST(TimeTweenTest, ResetTimeFromTheCallbackRestartsTheCycle) {
    TweenRig rig;
    TimeTweenTag tag;
    int calls = 0;
    // `tag` is declared beforehand so that the lambda can refer to it. The callback first runs in
    // a frame, when the assignment is long done.
    tag = rig.tween->StartTimer(
        0.25f,
        [&](float t) {
            rig.progress.push_back(t);
            // Only the second call resets. Doing so at every 1 would keep this single cycle going
            // for ever.
            if (++calls == 2) rig.tween->ResetTime(tag);  // at 1: read again, the cycle goes on
        },
        1, rig.Note("stop"));
    rig.Frames(4);
    EXPECT_EQ(rig.progress, (std::vector<float>{0.5f, 1.0f, 0.5f, 1.0f}));
    EXPECT_EQ(rig.log, Log{"stop@4"});
}

TEST(TimeTweenTest, TagsOfNoTween) {
    TweenRig rig;
    EXPECT_EQ(TimeTweenTag::Null.id, INT32_MIN);
    // One is the reserved null id and the other was never handed out here; both are answered with
    // false, not with an exception.
    for (TimeTweenTag tag : {TimeTweenTag::Null, TimeTweenTag{42}}) {
        EXPECT_FALSE(rig.tween->Play(tag));
        EXPECT_FALSE(rig.tween->Pause(tag));
        EXPECT_FALSE(rig.tween->ResetTime(tag));
        EXPECT_FALSE(rig.tween->Stop(tag));
    }
}

// The outer tween ends in frame 1, and its stop callback adds the inner one while the update is
// still running. The inner tween's first value is 0.125 / 0.5 = 0.25, in frame 2.
TEST(TimeTweenTest, ATweenStartedByACallbackFirstMovesNextFrame) {
    TweenRig rig;
    std::vector<float> later;
    rig.tween->StartTimer(0.125f, rig.Record(), 1, [&] {
        rig.tween->StartTimer(0.5f, [&](float t) { later.push_back(t); }, 1, nullptr);
    });
    rig.Frame();
    EXPECT_TRUE(later.empty());
    rig.Frame();
    EXPECT_EQ(later, std::vector<float>{0.25f});
}

TEST(TimeTweenTest, AFailingStopCallbackDoesNotRunTheTweenAgain) {
    TweenRig rig;
    rig.tween->StartTimer(0.25f, rig.Record(), 1, [] { throw std::runtime_error("stop failed"); });
    rig.Frames(6);
    EXPECT_EQ(rig.progress, (std::vector<float>{0.5f, 1.0f}));
    // The throw comes in frame 2; the four frames after it bring no second report, so the tween
    // does not stay behind to be stopped again.
    EXPECT_EQ(rig.reports, std::vector<std::string>{"stop failed"});
    EXPECT_EQ(rig.tween->Count(), 0u);
}

TEST(TimeTweenTest, AFailingCallbackLeavesTheUnvisitedTweensToTheNextFrame) {
    TweenRig rig;
    std::vector<float> first;
    bool failed = false;
    // Walked last to first: the failing one is visited before the first one.
    rig.tween->StartTimer(1.0f, [&](float t) { first.push_back(t); }, 1, nullptr);
    rig.tween->StartTimer(1.0f, [&](float) {
        // std::exchange returns the old value, so only the first call throws and frame 2 runs
        // through.
        if (!std::exchange(failed, true)) throw std::runtime_error("progress failed");
    }, 1, nullptr);
    // Frame 1 breaks off before the first tween's turn, and frame 2 moves it by one frame, 0.125 /
    // 1. The lost frame is not made up, or the value would be 0.25.
    rig.Frames(2);
    // Not visited in the failed frame: it moves from the next frame on.
    EXPECT_EQ(first, std::vector<float>{0.125f});
    EXPECT_EQ(rig.reports, std::vector<std::string>{"progress failed"});
}

TEST(TimeTweenTest, RecordsComeFromAndReturnToThePool) {
    TweenRig rig;
    rig.tween->StartTimer(0.125f, rig.Record(), 1, nullptr);
    rig.Frame();
    EXPECT_EQ(rig.pools->GetLength<TimeTweenInfo>(), 1);
    // Taken out only to be looked at. It has to be pushed back, or the next StartTimer would find
    // the pool empty.
    auto pooled = rig.pools->PopObject<TimeTweenInfo>();
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(pooled->id, 0);  // cleared on the way in
    EXPECT_FALSE(pooled->Callback);
    rig.pools->PushObject(pooled);
    auto tag = rig.tween->StartTimer(1.0f, rig.Record(), 1, nullptr);
    // Ids go on counting when a record is reused, so the old tag 1 does not name the new tween.
    EXPECT_EQ(tag.id, 2);
    EXPECT_EQ(rig.pools->PopObject<TimeTweenInfo>(), nullptr);  // the pooled record was taken
    // Destroying the component disposes the record pool and forgets its tweens.
    MarletEngine::Object::DestroyImmediate(rig.tween);
    EXPECT_EQ(rig.tween->Count(), 0u);
    EXPECT_EQ(rig.pools->GetLength<TimeTweenInfo>(), 0);
}

TEST(TimeTweenTest, ACallbackMayDestroyTheComponent) {
    TweenRig rig;
    int others = 0;
    rig.tween->StartTimer(1.0f, [&](float) { ++others; }, 1, nullptr);
    // Started second, this tween is visited first. `others` stays 0 because the walk ends with the
    // component, although the other tween was still due in this frame.
    rig.tween->StartTimer(1.0f, [&](float) { MarletEngine::Object::DestroyImmediate(rig.toolbox); }, 1, nullptr);
    rig.Frame();
    EXPECT_EQ(others, 0);
    EXPECT_TRUE(rig.reports.empty());
}

}  // namespace
