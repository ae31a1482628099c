/*
 * Follows tweens from creation to their end by stepping the tween phase by hand, with no host or
 * scene. Tweens live in a static registry, and a new one does not move in the first step after it
 * was made, which is why the tests begin with a Frame that changes nothing. Frame uses its first
 * argument for both the scaled and the unscaled clock unless a second is given. Setters and
 * callbacks write to locals of the test, so TearDown clears the registry and the error hook
 * between tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/unhandled_error.h"
#include "platform/tween/tween.h"

using namespace Norq::Platform::Tweening;
using Norq::Platform::UnhandledError;

namespace {

class TweenTest : public ::testing::Test {
protected:
    void TearDown() override {
        Tweens::Reset();
        UnhandledError::ResetHook();
    }
    // A frame of the host's tween phase.
    static void Frame(float dt = 0.25f, float unscaled = -1.0f) { Tweens::Step(dt, unscaled < 0 ? dt : unscaled); }
};

TEST_F(TweenTest, FloatRunsFromStartToEndAlongItsEaseAndCompletesOnce) {
    std::vector<std::string> log;
    // Four characters are enough here: "0.750000" becomes "0.75".
    auto tween = Tweens::Float(1.0f, 0.0f, 1.0f, [&](float v) { log.push_back(std::to_string(v).substr(0, 4)); });
    tween->SetEase(Ease::Linear)->OnUpdate([&] { log.push_back("u"); })->OnComplete([&] { log.push_back("done"); });
    Frame();  // the frame it was made in
    EXPECT_TRUE(log.empty());
    // Four frames of 0.25 finish the tween and two more show that nothing is called after the end.
    // In each frame the setter runs before the update callback, and completion comes last.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"0.75", "u", "0.50", "u", "0.25", "u", "0.00", "u", "done"}));
    EXPECT_FALSE(tween->IsActive());
    EXPECT_TRUE(tween->IsComplete());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, DefaultEaseAndOvershootingStepsEndExactlyOnTheEndValue) {
    std::vector<float> values;
    Tweens::Float(0.0f, 10.0f, 1.0f, [&](float v) { values.push_back(v); });
    Frame();
    Frame(0.5f);
    Frame(0.7f);  // past the end: held at the end value
    ASSERT_EQ(values.size(), 2u);
    // Half of the duration has passed, so the value is the default curve at 0.5 scaled to the
    // range of 10.
    EXPECT_FLOAT_EQ(values[0], 10.0f * Evaluate(DefaultEase, 0.5f));
    EXPECT_EQ(values[1], 10.0f);
}

TEST_F(TweenTest, ZeroOrInvalidDurationCompletesOnItsFirstFrame) {
    for (float d : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        float value = -1.0f;
        bool done = false;
        Tweens::Float(2.0f, 3.0f, d, [&](float v) { value = v; })->OnComplete([&] { done = true; });
        Frame();
        // No time passes in this step, so completion cannot depend on elapsed time. The tween also
        // has to end here, because its callbacks refer to locals of this loop pass.
        Frame(0.0f);
        EXPECT_EQ(value, 3.0f) << d;
        EXPECT_TRUE(done) << d;
    }
}

TEST_F(TweenTest, ToReadsTheStartValueWhenMade) {
    float position = 4.0f;
    Tweens::To([&] { return position; }, [&](float v) { position = v; }, 8.0f, 1.0f)->SetEase(Ease::Linear);
    // Halfway from 4 to 8 is 6; a start read at the first step would give 54.
    position = 100.0f;  // ignored: the start was read already
    Frame();
    Frame(0.5f);
    EXPECT_FLOAT_EQ(position, 6.0f);
}

TEST_F(TweenTest, KillStopsWhereItIsAndKillCompletingJumpsToTheEnd) {
    float a = 0.0f, b = 0.0f;
    int completions = 0;
    auto ta = Tweens::Float(0.0f, 1.0f, 1.0f, [&](float v) { a = v; });
    auto tb = Tweens::Float(0.0f, 1.0f, 1.0f, [&](float v) { b = v; });
    ta->SetEase(Ease::Linear)->OnComplete([&] { ++completions; });
    tb->OnComplete([&] { ++completions; });
    Frame();
    Frame();
    // Leaves a at 0.25 and calls no completion.
    ta->Kill();
    // Writes the end value and calls the completion at once, before any further frame.
    tb->Kill(true);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(completions, 1);
    Frame();
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FALSE(ta->IsActive());
    EXPECT_FALSE(ta->IsComplete());
    // Killing an ended tween changes nothing, even when asked to complete: a second completion
    // would raise the count to 2.
    ta->Kill(true);  // ended already
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, IndependentUpdateRunsOnUnscaledTime) {
    float scaled = 0.0f, unscaled = 0.0f;
    Tweens::Float(0.0f, 1.0f, 1.0f, [&](float v) { scaled = v; })->SetEase(Ease::Linear);
    Tweens::Float(0.0f, 1.0f, 1.0f, [&](float v) { unscaled = v; })->SetEase(Ease::Linear)->SetUpdate(true);
    Frame();
    // The two clocks part here: the tween on scaled time stands still while the independent one
    // covers half its second.
    Frame(0.0f, 0.5f);  // time scale 0
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_EQ(unscaled, 0.5f);
}

TEST_F(TweenTest, CallbacksMayKillStartAndDropTweensDuringTheFrame) {
    std::vector<std::string> log;
    TweenPtr second;
    // Made before second and therefore walked first; it ends in the second Frame, and its callback
    // kills second before that one's setter has run.
    auto first = Tweens::Float(0.0f, 1.0f, 0.25f, [](float) {});
    second = Tweens::Float(0.0f, 1.0f, 1.0f, [&](float) { log.push_back("second"); });
    first->OnComplete([&] {
        log.push_back("first done");
        second->Kill();
        second.reset();  // the last outside reference goes while the walk holds it
        // Made by a callback: first moves next frame.
        Tweens::Float(0.0f, 1.0f, 1.0f, [&](float) { log.push_back("third"); });
    });
    Frame();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"first done"}));
    // Third was made during the previous frame, so this is the first one that moves it.
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"first done", "third"}));
}

TEST_F(TweenTest, AnErrorEndsOnlyThatTweenAndIsReported) {
    std::vector<std::string> reported;
    UnhandledError::SetHook([&](std::exception_ptr e) {
        try {
            // An exception_ptr has to be rethrown before its message can be read.
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            reported.push_back(x.what());
        }
    });
    int good = 0, bad = 0;
    Tweens::Float(0.0f, 1.0f, 1.0f, [&](float) {
        ++bad;
        throw std::runtime_error("setter");
    });
    Tweens::Float(0.0f, 1.0f, 1.0f, [&](float) { ++good; });
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(bad, 1);
    // Two of the three frames move it, the first being the one it was made in. At half its
    // duration it is the one tween still active.
    EXPECT_EQ(good, 2);
    EXPECT_EQ(reported, std::vector<std::string>{"setter"});
    EXPECT_EQ(Tweens::ActiveCount(), 1);
}

TEST_F(TweenTest, EndedTweensLetGoOfTheirSetterAndCallbacks) {
    // An owner that keeps its tween while the tween's callbacks keep the owner.
    struct Owner {
        TweenPtr tween;
    };
    for (bool complete : {false, true}) {
        auto owner = std::make_shared<Owner>();
        // Watches the owner without keeping it alive.
        std::weak_ptr<Owner> watch = owner;
        // Closes a cycle: the owner holds the tween and the tween's setter holds the owner. Unless
        // the tween drops its callables when it ends, neither is ever freed.
        owner->tween = Tweens::Float(0.0f, 1.0f, 1.0f, [owner](float) {});
        owner->tween->OnUpdate([owner] {})->OnComplete([owner] {});
        owner->tween->Kill(complete);
        owner.reset();
        // Stepped before the check, so the registry has had a frame to deal with the ended tween.
        Frame();
        EXPECT_TRUE(watch.expired()) << complete;
    }
}

}  // namespace
