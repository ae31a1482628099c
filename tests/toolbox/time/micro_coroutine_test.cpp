/*
 * Steps small logging coroutines through a MicroCoroutine frame by frame and compares the log with
 * the expected order and frame of the steps. Starting a routine runs none of it; steps happen when
 * the rig runs a frame, so a test starts routines, runs frames and then takes the log. A default
 * frame is 20 ms: a 0.1 s wait begun in frame 1 ends in frame 6. The wait pool is reached through
 * static calls and its counts are checked as absolute numbers, so they hold only if a test begins
 * with an empty pool.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/script_component.h"
#include "toolbox_rig.h"

using namespace Norq::Game;
using System::Collections::Iterator;
using ToolboxTests::Log;
using ToolboxTests::ToolboxRig;

namespace {

// Writes "name<i>@<frame>" at each step; ends after `steps` steps.
Iterator Steps(std::shared_ptr<Log> log, std::string name, int steps) {
    // Parameters are copied into the coroutine frame, so the by-value shared_ptr keeps the log
    // alive as long as the routine exists. After the last yield one more resume is needed to reach
    // the end: with 3 steps, the fourth pass finishes the routine.
    for (int i = 0; i < steps; ++i) {
        log->push_back(name + std::to_string(i) + "@" + std::to_string(MarletEngine::Time::FrameCount()));
        co_yield nullptr;
    }
}

// Yields `wait` once per step (a fresh pooled one when empty), `times` times.
Iterator Waits(std::shared_ptr<Log> log, std::string name, float seconds, int times,
               std::shared_ptr<IYieldInstruction> wait = nullptr) {
    // When `wait` is given, `seconds` is ignored, which is why callers that pass an instance put
    // 0.0f there. The end line is written by the resume after the last wait, so `times` waits give
    // `times` + 1 log lines.
    for (int i = 0; i < times; ++i) {
        log->push_back(name + std::to_string(i) + "@" + std::to_string(MarletEngine::Time::FrameCount()));
        if (wait) {
            co_yield wait;
        } else {
            co_yield NorqWaitForSeconds::Wait(seconds);
        }
    }
    log->push_back(name + " end@" + std::to_string(MarletEngine::Time::FrameCount()));
}

struct MicroRig : ToolboxRig {
    std::shared_ptr<Log> log = std::make_shared<Log>();
    Log Take() {
        Log out = std::move(*log);
        // A moved-from log has no guaranteed content; clearing it makes the next Take return only
        // what was written after this one.
        log->clear();
        return out;
    }
};

// b starts one frame after a and trails it by one pass: a0 in frame 1, a1 and b0 in frame 2, a2
// and b1 in frame 3. Both run off their end in frame 4.
TEST(MicroCoroutineTest, EachRoutineStepsOncePerPassFromTheNextPass) {
    MicroRig rig;
    rig.micro->StartMicroCoroutine(Steps(rig.log, "a", 3));
    EXPECT_TRUE(rig.log->empty());
    rig.Frame();
    rig.micro->StartMicroCoroutine(Steps(rig.log, "b", 2));
    rig.Frames(3);
    EXPECT_EQ(rig.Take(), (Log{"a0@1", "a1@2", "b0@2", "a2@3", "b1@3"}));
    rig.Frame();
    EXPECT_EQ(rig.micro->QueuedCount(), 0u);  // both ended
}

Iterator Starter(std::shared_ptr<Log> log, std::shared_ptr<MicroCoroutine> micro) {
    log->push_back("starter");
    micro->StartMicroCoroutine(Steps(log, "child", 2));
    co_yield nullptr;
}

// The child joins the running pass behind its starter, so both log in frame 1. In frame 2 the
// starter's resume only ends it, which leaves child1 as that frame's one line.
TEST(MicroCoroutineTest, ARoutineStartedByAStepTakesItsFirstStepInTheSamePass) {
    MicroRig rig;
    rig.micro->StartMicroCoroutine(Starter(rig.log, rig.micro));
    rig.Frames(2);
    EXPECT_EQ(rig.Take(), (Log{"starter", "child0@1", "child1@2"}));
}

// A 2 s wait takes 100 frames of 20 ms. Parked in frame 1, the routine steps again in frame 101,
// parks once more and ends in frame 201.
TEST(MicroCoroutineTest, AWaitParksTheRoutineUntilItsTimeAndTheInstanceIsPooledAgain) {
    MicroRig rig;
    rig.micro->StartMicroCoroutine(Waits(rig.log, "w", 2.0f, 2));
    rig.Frame();
    EXPECT_EQ(rig.micro->ParkedCount(), 1u);
    EXPECT_EQ(NorqWaitForSeconds::PoolCount(), 0u);
    rig.Frames(99);  // 1.98 s later
    EXPECT_EQ(rig.Take(), Log{"w0@1"});
    rig.Frame();  // the timer completes in this frame's Timer update, before the pass
    EXPECT_EQ(rig.Take(), Log{"w1@101"});
    // The instance came back before the step took one again: the same one is reused.
    EXPECT_EQ(NorqWaitForSeconds::PoolCount(), 0u);
    rig.Frames(100);
    EXPECT_EQ(rig.Take(), Log{"w end@201"});
    EXPECT_EQ(NorqWaitForSeconds::PoolCount(), 1u);
    auto reused = NorqWaitForSeconds::Wait(1.0f);
    EXPECT_EQ(NorqWaitForSeconds::PoolCount(), 0u);
    // The 2 s of the earlier use must not show through in a reused instance.
    EXPECT_EQ(reused->Seconds(), 1.0f);
    EXPECT_TRUE(reused->IsActive());
    reused->Dispose();
}

// Each 0 s wait still costs one pass, so three of them put the end in frame 4. Going straight on
// would log all four lines in frame 1, and a routine that keeps yielding finished waits would
// never let the pass end.
TEST(MicroCoroutineTest, AWaitThatIsAlreadyOverGoesOnInTheNextPassNotInAnEndlessLoop) {
    MicroRig rig;
    rig.micro->StartMicroCoroutine(Waits(rig.log, "z", 0.0f, 3));
    rig.Frames(4);
    EXPECT_EQ(rig.Take(), (Log{"z0@1", "z1@2", "z2@3", "z end@4"}));
}

TEST(MicroCoroutineTest, StopBetweenPassesDropsTheRoutineWithoutAnotherStep) {
    MicroRig rig;
    auto info = rig.micro->StartMicroCoroutine(Steps(rig.log, "a", 5));
    EXPECT_EQ(info.id, 1);
    // The handle is filled in at the start, before a step could have yielded anything, so it
    // carries no instruction.
    EXPECT_EQ(info.yieldInstruction, nullptr);
    rig.Frame();
    rig.micro->StopMicroCoroutine(info);
    rig.Frames(3);
    EXPECT_EQ(rig.Take(), Log{"a0@1"});
    EXPECT_EQ(rig.micro->StopMarkCount(), 0u);
    // A finished routine, or an empty handle, leaves no mark behind.
    rig.micro->StopMicroCoroutine(info);
    rig.micro->StopMicroCoroutine(CoroutineInfo{});
    EXPECT_EQ(rig.micro->StopMarkCount(), 0u);
}

// The routine is parked from frame 1 to frame 6, so in frame 4 the mark still has to be there.
// When the wait ends the mark is used up, p1 is not logged and the wait goes back to the pool.
TEST(MicroCoroutineTest, StopOfAParkedRoutineDropsItWhenItsWaitEnds) {
    MicroRig rig;
    auto info = rig.micro->StartMicroCoroutine(Waits(rig.log, "p", 0.1f, 3));
    rig.Frame();
    rig.micro->StopMicroCoroutine(info);
    rig.Frames(3);  // passes while it is parked keep the mark
    EXPECT_EQ(rig.micro->StopMarkCount(), 1u);
    rig.Frames(20);
    EXPECT_EQ(rig.Take(), Log{"p0@1"});
    EXPECT_EQ(rig.micro->StopMarkCount(), 0u);
    EXPECT_EQ(rig.micro->ParkedCount(), 0u);
    EXPECT_EQ(NorqWaitForSeconds::PoolCount(), 1u);
}

TEST(MicroCoroutineTest, AStopMarkGoesWithAParkedRoutineWhoseWaitIsDisposed) {
    MicroRig rig;
    auto wait = NorqWaitForSeconds::Wait(0.1f);
    // The test keeps its own reference to the wait, which lets it dispose the instance from
    // outside while the routine is parked on it.
    auto info = rig.micro->StartMicroCoroutine(Waits(rig.log, "p", 0.0f, 1, wait));
    rig.Frame();
    rig.micro->StopMicroCoroutine(info);
    EXPECT_EQ(rig.micro->StopMarkCount(), 1u);
    // Disposed while it waits: its timer does nothing, and the routine never comes up
    // again, so neither its place among the parked nor its mark may stay.
    wait->Dispose();
    rig.Frames(20);
    EXPECT_EQ(rig.Take(), Log{"p0@1"});
    EXPECT_EQ(rig.micro->ParkedCount(), 0u);
    EXPECT_EQ(rig.micro->StopMarkCount(), 0u);
}

Iterator Stopper(std::shared_ptr<Log> log, std::shared_ptr<MicroCoroutine> micro, std::shared_ptr<CoroutineInfo> victim) {
    // Reads the handle through the pointer at each step and never ends by itself, so the test has
    // to stop it.
    for (;;) {
        log->push_back("stop");
        micro->StopMicroCoroutine(*victim);
        co_yield nullptr;
    }
}

// v was started first, so it logs v0 in frame 1 before the stopper's turn, and is dropped in frame
// 2 before it can log v1. The later stops name a routine that is already gone and must do no harm
// to the pass.
TEST(MicroCoroutineTest, StopFromInsideAPassAfterTheRoutineSteppedDropsItInTheNextPass) {
    MicroRig rig;
    auto victim = std::make_shared<CoroutineInfo>();
    *victim = rig.micro->StartMicroCoroutine(Steps(rig.log, "v", 5));
    auto stopper = rig.micro->StartMicroCoroutine(Stopper(rig.log, rig.micro, victim));
    rig.Frames(3);
    EXPECT_EQ(rig.Take(), (Log{"v0@1", "stop", "stop", "stop"}));
    rig.micro->StopMicroCoroutine(stopper);
    rig.Frame();
    EXPECT_EQ(rig.micro->QueuedCount(), 0u);
}

Iterator Native(std::shared_ptr<Log> log) {
    for (int i = 0; i < 2; ++i) {
        log->push_back("native" + std::to_string(i) + "@" + std::to_string(MarletEngine::Time::FrameCount()));
        co_yield MarletEngine::WaitSeconds::New(10.0f);
    }
}

// Waiting for real would hold native1 back for 10 s, far beyond the three frames run here. Instead
// the routine goes on in the next pass, as after a null, and its two yields give two warnings.
TEST(MicroCoroutineTest, AnEngineWaitObjectIsWarnedAboutAndNotWaitedOn) {
    MicroRig rig;
    rig.micro->StartMicroCoroutine(Native(rig.log));
    rig.Frames(3);
    EXPECT_EQ(rig.Take(), (Log{"native0@1", "native1@2"}));
    const std::string warning =
        "MicroCoroutine is not supports yield return MarletEngine.YieldInstruction. return value = "
        "MarletEngine.WaitSeconds";
    int warnings = 0;
    // The whole text has to match, so a change to the wording of the warning makes this count 0.
    for (const auto& line : rig.capture.Sink().Lines())
        warnings += line.channel == Norq::Platform::LogChannel::Warning && line.text == warning;
    EXPECT_EQ(warnings, 2);
}

Iterator Failing(std::shared_ptr<Log> log) {
    log->push_back("f0");
    // The yield moves the throw to the second step, so the failure hits a routine that has already
    // run once.
    co_yield nullptr;
    throw std::runtime_error("step failed");
}

TEST(MicroCoroutineTest, AFailingStepDropsThatRoutineAndTheRestGoOn) {
    MicroRig rig;
    rig.micro->StartMicroCoroutine(Steps(rig.log, "a", 4));
    rig.micro->StartMicroCoroutine(Failing(rig.log));
    rig.micro->StartMicroCoroutine(Steps(rig.log, "c", 4));
    rig.Frames(4);
    // Frame 2: a steps, the failure leaves the pass; c steps in frame 3 with the
    // routines already stepped waiting until a pass completes.
    EXPECT_EQ(rig.Take(), (Log{"a0@1", "f0", "c0@1", "a1@2", "c1@3", "a2@4", "c2@4"}));
    // The exception does not reach the test: it is reported once, and frames 3 and 4 add no second
    // report because the routine is gone.
    EXPECT_EQ(rig.reports, std::vector<std::string>{"step failed"});
}

// The null routine stands first and breaks the pass of frame 1 before a is reached, so a0 comes in
// frame 2. One report in three frames shows that the null entry is not tried again.
TEST(MicroCoroutineTest, AnEmptyRoutineFailsItsPassAndIsDropped) {
    MicroRig rig;
    rig.micro->StartMicroCoroutine(nullptr);
    rig.micro->StartMicroCoroutine(Steps(rig.log, "a", 2));
    rig.Frames(3);
    EXPECT_EQ(rig.Take(), (Log{"a0@2", "a1@3"}));
    EXPECT_EQ(rig.reports.size(), 1u);
}

// No routine with id 7 was started, so only the instruction counts: it is disposed and pooled, and
// no mark is kept for the id.
TEST(MicroCoroutineTest, StopWithAHandleCarryingAnInstructionDisposesIt) {
    MicroRig rig;
    auto wait = NorqWaitForSeconds::Wait(1.0f);
    rig.micro->StopMicroCoroutine(CoroutineInfo{7, Steps(rig.log, "x", 1), wait});
    EXPECT_FALSE(wait->IsActive());
    EXPECT_EQ(NorqWaitForSeconds::PoolCount(), 1u);
    EXPECT_EQ(rig.micro->StopMarkCount(), 0u);
}

// The second runner sits on an object of its own, so destroying it leaves the rig's timer running
// past frame 6, where the 0.1 s wait is due. By frame 11 there must be neither a second d line nor
// a report.
TEST(MicroCoroutineTest, ADestroyedRunnerIsNotTouchedByAWaitThatEndsLater) {
    MicroRig rig;
    auto other = MarletEngine::SceneObject::Create("Other")->AddComponent<MicroCoroutine>();
    other->StartMicroCoroutine(Waits(rig.log, "d", 0.1f, 2));
    rig.Frame();
    MarletEngine::Object::DestroyImmediate(other->GetSceneObject());
    other.reset();
    rig.Frames(10);
    EXPECT_EQ(rig.Take(), Log{"d0@1"});
    EXPECT_TRUE(rig.reports.empty());
}

// A step that destroys the runner's own object ends the pass: nothing after it steps,
// whether the step handed back nothing or a wait.
Iterator DestroysItsObject(std::shared_ptr<MarletEngine::SceneObject> object, bool thenWait) {
    // This runs inside a step, so control returns to a runner whose object is already destroyed,
    // and that runner still has the yielded value to deal with.
    MarletEngine::Object::DestroyImmediate(object);
    if (thenWait) {
        co_yield NorqWaitForSeconds::Wait(1.0f);
    } else {
        co_yield nullptr;
    }
}

// A null and a wait take different ways through the runner, so both are tried. "after" is third in
// line: its missing line shows that the pass broke off, and the missing before1 that no later pass
// ran.
TEST(MicroCoroutineTest, AStepThatDestroysTheRunnersObjectEndsThePass) {
    for (const bool thenWait : {false, true}) {
        SCOPED_TRACE(thenWait ? "then a wait" : "then nothing");
        MicroRig rig;
        rig.micro->StartMicroCoroutine(Steps(rig.log, "before", 2));
        rig.micro->StartMicroCoroutine(DestroysItsObject(rig.toolbox, thenWait));
        rig.micro->StartMicroCoroutine(Steps(rig.log, "after", 2));
        rig.Frame();
        EXPECT_EQ(rig.Take(), Log{"before0@1"});
        rig.Frames(2);
        EXPECT_TRUE(rig.log->empty());
        EXPECT_TRUE(rig.reports.empty());
    }
}

// ---------------------------------------------------------------------------
// NorqWaitForSeconds

TEST(NorqWaitForSecondsTest, DisposingTwicePoolsTheInstanceOnce) {
    MicroRig rig;
    auto wait = NorqWaitForSeconds::Wait(5.0f);
    wait->Dispose();
    // A second push would make the count 2, and two later callers would be handed the same
    // instance.
    wait->Dispose();
    EXPECT_EQ(NorqWaitForSeconds::PoolCount(), 1u);
    EXPECT_FALSE(wait->IsActive());
    EXPECT_EQ(wait->Seconds(), 0.0f);
    // Handed out once, not twice.
    EXPECT_EQ(NorqWaitForSeconds::Wait(1.0f), wait);
    EXPECT_NE(NorqWaitForSeconds::Wait(1.0f), wait);
}

// a's 1 s timer starts in frame 1 and is due in frame 51. b takes the same instance and starts 3 s
// in frame 2, due in frame 152. If the old timer could still resume the instance, b would end
// around frame 51, inside the 61 frames run before the first check.
TEST(NorqWaitForSecondsTest, ReuseAfterDisposeIsNotResumedByTheOldTimer) {
    MicroRig rig;
    auto wait = NorqWaitForSeconds::Wait(1.0f);
    auto a = rig.micro->StartMicroCoroutine(Waits(rig.log, "a", 0.0f, 1, wait));
    rig.Frame();  // a parks on the 1 s wait
    // The handle from StartMicroCoroutine holds no instruction, so the wait is put in by hand;
    // without it the stop would not dispose the instance.
    rig.micro->StopMicroCoroutine(CoroutineInfo{a.id, a.value, wait});  // disposes it: back in the pool
    auto again = NorqWaitForSeconds::Wait(3.0f);
    ASSERT_EQ(again, wait);
    rig.micro->StartMicroCoroutine(Waits(rig.log, "b", 0.0f, 1, again));
    rig.Frames(60);  // a's timer ends after 1 s
    EXPECT_EQ(rig.Take(), (Log{"a0@1", "b0@2"}));
    EXPECT_TRUE(again->IsActive());
    rig.Frames(100);  // b's own 3 s
    EXPECT_EQ(rig.Take(), Log{"b end@152"});
    EXPECT_EQ(NorqWaitForSeconds::PoolCount(), 1u);
}

// Built directly instead of through Wait(), the instance is inactive until a routine yields it. c
// and s both park on it in frame 1 and both resume in frame 6, s before c; c then yields it a
// second time and ends in frame 11.
TEST(NorqWaitForSecondsTest, AConstructedInstanceResumesAndCanBeYieldedAgain) {
    MicroRig rig;
    auto wait = std::make_shared<NorqWaitForSeconds>(0.1f);
    EXPECT_FALSE(wait->IsActive());
    rig.micro->StartMicroCoroutine(Waits(rig.log, "c", 0.0f, 2, wait));
    rig.micro->StartMicroCoroutine(Waits(rig.log, "s", 0.0f, 1, wait));  // shared by two routines
    rig.Frames(13);
    EXPECT_EQ(rig.Take(), (Log{"c0@1", "s0@1", "s end@6", "c1@6", "c end@11"}));
    EXPECT_EQ(wait->Seconds(), 0.1f);  // still the caller's, not pooled
    EXPECT_EQ(NorqWaitForSeconds::PoolCount(), 0u);
}

TEST(NorqWaitForSecondsTest, WithoutATimerTheWaitIsReportedAndTheRoutineNeverGoesOn) {
    MicroRig rig;
    // Only the timer component goes; the runner keeps stepping. With nothing to end the wait, the
    // routine is reported once and let go, so it does not stay in the parked count.
    MarletEngine::Object::DestroyImmediate(rig.timer);
    rig.micro->StartMicroCoroutine(Waits(rig.log, "n", 1.0f, 1));
    rig.Frames(100);
    EXPECT_EQ(rig.Take(), Log{"n0@1"});
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_EQ(rig.micro->ParkedCount(), 0u);
}

}  // namespace
