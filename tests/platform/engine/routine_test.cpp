/*
 * Runs routines, coroutines that a component steps once a frame, and compares the exact order of
 * the lines they log. A Rig supplies the frame driver, an object with a Probe on it and a count of
 * unhandled errors. StartRoutine runs the first step at once, and the driver's frames run the
 * later ones. What a routine yields decides when it goes on: nullptr in the next frame, a wait
 * after its time, another enumerator or a handle once that has ended. The last test steps
 * enumerators by hand, without a driver.
 */
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/scenes.h"
#include "platform/engine/time.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "probe.h"

using namespace MarletEngine;
using EngineTests::Log;
using EngineTests::Probe;
using Norq::Platform::UnhandledError;
using Norq::Platform::VirtualFrameDriver;
using System::Collections::IEnumeratorPtr;
using System::Collections::Iterator;

namespace {

// Members are built in the order they stand in: the driver before the object, the object before
// the probe whose initializer uses it.
struct Rig {
    VirtualFrameDriver driver;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<SceneObject> object = SceneObject::Create("o");
    std::shared_ptr<Probe> probe = [this] {
        auto p = std::make_shared<Probe>();
        p->log = std::make_shared<Log>();  // callbacks apart from the routines' lines
        object->AddComponentInstance(p);
        return p;
    }();
    int reports = 0;
    Rig() {
        // The hook captures this, so the destructor has to reset it before the Rig is gone.
        UnhandledError::SetHook([this](std::exception_ptr) { ++reports; });
    }
    ~Rig() { UnhandledError::ResetHook(); }
    void Frame(float dt = 0.02f) { driver.Step(dt); }
    void Frames(int n, float dt = 0.02f) { driver.StepFrames(n, dt); }
};

// Parameters are taken by value because the coroutine keeps them in its frame; references to the
// caller's temporaries would dangle from the second step on. With steps = 2 it needs three steps:
// "0", "1" and then " end".
Iterator Counter(std::shared_ptr<Log> log, std::string name, int steps) {
    for (int i = 0; i < steps; ++i) {
        log->push_back(name + std::to_string(i));
        co_yield nullptr;
    }
    log->push_back(name + " end");
}

// Yields the same wait object each time round, so the wait must start over whenever it is yielded.
Iterator Waiter(std::shared_ptr<Log> log, std::shared_ptr<WaitSeconds> wait, int times) {
    for (int i = 0; i < times; ++i) {
        co_yield wait;
        log->push_back("waited at frame " + std::to_string(Time::FrameCount()));
    }
}

TEST(EngineRoutines, FirstStepAtOnceThenOnePerFrame) {
    Rig r;
    auto h = r.probe->StartRoutine(Counter(r.log, "c", 2));
    // No frame has run yet: this line was logged inside StartRoutine.
    EXPECT_EQ(*r.log, Log{"c0"});
    r.Frame();
    EXPECT_EQ(*r.log, (Log{"c0", "c1"}));
    EXPECT_FALSE(h->IsDone());
    r.Frame();
    EXPECT_EQ(r.log->back(), "c end");
    EXPECT_TRUE(h->IsDone());
    EXPECT_EQ(r.probe->RunningRoutines(), 0);
    r.Frame();
    // Still three lines: an ended routine is not stepped again.
    EXPECT_EQ(r.log->size(), 3u);
}

TEST(EngineRoutines, WaitSecondsCountsScaledTimeAndCanBeReused) {
    Rig r;
    auto wait = WaitSeconds::New(1.0f);
    r.probe->StartRoutine(Waiter(r.log, wait, 2));
    // 49 frames of 0.02 s make 0.98 s, just short of the wait.
    r.Frames(49);
    EXPECT_TRUE(r.log->empty());
    r.Frame();  // 50 frames of 20 ms: exactly one second
    EXPECT_EQ(*r.log, Log{"waited at frame 50"});
    Time::SetTimeScale(0.5f);  // the second wait takes twice the frames
    // At half scale a frame counts 0.01 s, so one second takes 100 frames and ends at frame 50 +
    // 100 = 150.
    r.Frames(100);
    EXPECT_EQ(*r.log, (Log{"waited at frame 50", "waited at frame 150"}));
}

Iterator Parent(std::shared_ptr<Log> log) {
    log->push_back("parent before");
    // The yielded enumerator takes its first step within the same call, which is why "child0" is
    // logged before any frame.
    co_yield Counter(log, "child", 2);
    log->push_back("parent after at frame " + std::to_string(Time::FrameCount()));
}

TEST(EngineRoutines, NestedRoutineResumesItsParentWhenItEnds) {
    Rig r;
    r.probe->StartRoutine(Parent(r.log));
    EXPECT_EQ(*r.log, (Log{"parent before", "child0"}));
    // Frame 1 logs "child1". In frame 2 the child ends and the parent goes on in that same frame,
    // not one later.
    r.Frames(2);
    EXPECT_EQ(*r.log, (Log{"parent before", "child0", "child1", "child end", "parent after at frame 2"}));
}

Iterator WaitFor(std::shared_ptr<Log> log, std::shared_ptr<Routine> other) {
    co_yield other;
    log->push_back("other done");
}

TEST(EngineRoutines, YieldingAHandleWaitsForThatRoutine) {
    Rig r;
    auto other = r.probe->StartRoutine(Counter(r.log, "o", 3));
    r.probe->StartRoutine(WaitFor(r.log, other));
    // The third frame logs "o end", and the waiter resumes in it.
    r.Frames(3);
    EXPECT_EQ(*r.log, (Log{"o0", "o1", "o2", "o end", "other done"}));

    // Stopping the awaited routine lets the waiter go on instead of hanging.
    r.log->clear();
    auto stopped = r.probe->StartRoutine(Counter(r.log, "s", 10));
    r.probe->StartRoutine(WaitFor(r.log, stopped));
    r.probe->StopRoutine(stopped);
    r.Frame();
    EXPECT_EQ(*r.log, (Log{"s0", "other done"}));
}

TEST(EngineRoutines, StopsByHandleEnumeratorAllAndDeactivation) {
    Rig r;
    auto a = r.probe->StartRoutine(Counter(r.log, "a", 100));
    // Kept as an enumerator because a routine can also be stopped by the enumerator it was started
    // with, without its handle.
    IEnumeratorPtr bEnum = Counter(r.log, "b", 100);
    r.probe->StartRoutine(bEnum);
    r.probe->StartRoutine(Counter(r.log, "c", 100));
    r.probe->StopRoutine(a);
    r.probe->StopRoutine(bEnum);
    r.log->clear();
    r.Frame();
    EXPECT_EQ(*r.log, Log{"c1"});
    EXPECT_TRUE(a->IsDone());

    r.object->SetActive(false);  // deactivation stops them
    EXPECT_EQ(r.probe->RunningRoutines(), 0);
    // Activating the object again does not bring the stopped routines back.
    r.object->SetActive(true);
    r.log->clear();
    r.Frame();
    EXPECT_TRUE(r.log->empty());

    r.probe->StartRoutine(Counter(r.log, "d", 100));
    r.probe->SetEnabled(false);  // disabling does not
    r.Frame();
    EXPECT_EQ(r.log->back(), "d1");
    r.probe->StopAllRoutines();
    r.Frame();
    EXPECT_EQ(r.log->back(), "d1");
}

Iterator Stamped(std::shared_ptr<Log> log, std::string name, int steps) {
    for (int i = 0; i < steps; ++i) {
        log->push_back(name + "@" + std::to_string(Time::FrameCount()));
        co_yield nullptr;
    }
}

Iterator AfterOther(std::shared_ptr<Log> log, std::shared_ptr<Routine> other) {
    co_yield other;
    for (int i = 0; i < 2; ++i) {
        log->push_back("after@" + std::to_string(Time::FrameCount()));
        co_yield nullptr;
    }
}

TEST(EngineRoutines, OneStepAFrameWhereverTheyStart) {
    Rig r;
    // Started in the start phase and in a frame callback: the first step at once, the
    // next in the following frame.
    r.probe->hook = [&r](const std::string& what) {
        if (what == "Start") r.probe->StartRoutine(Stamped(r.log, "start", 3));
        // Update comes every frame; without the frame check each one would start another routine.
        if (what == "Update" && Time::FrameCount() == 1) r.probe->StartRoutine(Stamped(r.log, "update", 3));
    };
    // Resumed in the walk by the end of the routine it waits on (which comes first).
    auto shortOne = r.probe->StartRoutine(Stamped(r.log, "short", 1));
    r.probe->StartRoutine(AfterOther(r.log, shortOne));
    // Frame 1 logs in the order of its phases: Start, Update, then the routines, where "short"
    // ends and frees its waiter. From frame 2 the routines go in the order they were started, so
    // "after" leads. Frame 4 only ends them and logs nothing.
    r.Frames(4);
    EXPECT_EQ(*r.log, (Log{"short@0", "start@1", "update@1", "after@1", "after@2", "start@2", "update@2", "start@3",
                           "update@3"}));
}

// Takes the address of the handle, as the handle exists only once StartRoutine has returned. The
// first co_yield makes sure it is filled in before it is read.
Iterator StopsItself(std::shared_ptr<Log> log, ScriptComponent* owner, std::shared_ptr<Routine>* self) {
    log->push_back("step");
    co_yield nullptr;
    // Stopping does not cut off the running step: it goes on to the next co_yield, and the step
    // after that does not come.
    owner->StopRoutine(*self);
    log->push_back("stopped myself");
    co_yield nullptr;
    log->push_back("never");
}

Iterator Fails(std::shared_ptr<Log> log) {
    log->push_back("before");
    co_yield nullptr;
    throw System::InvalidOperationException("routine");
}

TEST(EngineRoutines, StopFromInsideAndErrors) {
    Rig r;
    std::shared_ptr<Routine> self;
    self = r.probe->StartRoutine(StopsItself(r.log, r.probe.get(), &self));
    auto failing = r.probe->StartRoutine(Fails(r.log));
    auto other = r.probe->StartRoutine(Counter(r.log, "x", 5));
    // In frame 1 one routine stops itself and one throws, yet x1 still follows in the same frame.
    // The exception ends its own routine and is reported once.
    r.Frames(3);
    EXPECT_EQ(*r.log, (Log{"step", "before", "x0", "stopped myself", "x1", "x2", "x3"}));
    EXPECT_TRUE(self->IsDone());
    EXPECT_TRUE(failing->IsDone());
    EXPECT_EQ(r.reports, 1);
}

TEST(EngineRoutines, CannotStartOnAnInactiveObject) {
    Rig r;
    Norq::Platform::ScopedLogCapture capture;
    r.object->SetActive(false);
    // Refused with a null handle and one log line; the empty log shows that the body never began.
    EXPECT_EQ(r.probe->StartRoutine(Counter(r.log, "n", 1)), nullptr);
    EXPECT_EQ(r.probe->StartRoutine(nullptr), nullptr);
    EXPECT_TRUE(r.log->empty());
    EXPECT_EQ(capture.Sink().Lines().size(), 2u);
}

TEST(EngineRoutines, DestroyingTheComponentInsideItsRoutine) {
    Rig r;
    // Lets the routine own the object and give it up in the middle of its step.
    struct Holder {
        std::shared_ptr<SceneObject> object;
    };
    auto holder = std::make_shared<Holder>(Holder{r.object});
    // Captures nothing and gets its state as parameters, which live in the coroutine frame;
    // captures would stay in the lambda object.
    auto body = [](std::shared_ptr<Holder> h, std::shared_ptr<Log> log) -> Iterator {
        co_yield nullptr;
        Object::DestroyImmediate(h->object);
        // Drops the holder's reference while the step still runs. The step must finish, and
        // "never" must not be reached.
        h->object.reset();
        log->push_back("after destroy");
        co_yield nullptr;
        log->push_back("never");
    };
    r.probe->StartRoutine(body(holder, r.log));
    r.object.reset();
    r.probe.reset();  // only the scene (and the running step) keep them
    r.Frames(3);
    EXPECT_EQ(*r.log, Log{"after destroy"});
}

// Counts its frame callbacks and routine steps; every one destroyed makes another.
class Respawner : public ScriptComponent {
public:
    // Handed on from each component to its successor, so one counter sees all generations.
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    static std::shared_ptr<Respawner> Spawn(std::shared_ptr<int> calls) {
        auto r = std::make_shared<Respawner>();
        r->calls = std::move(calls);
        SceneObject::Create("Respawner")->AddComponentInstance(r);
        return r;
    }

protected:
    // Static, with the counter by value, so the routine does not reach into its component.
    static Iterator Count(std::shared_ptr<int> calls) {
        for (;;) {
            ++*calls;
            co_yield nullptr;
        }
    }
    void Awake() override { StartRoutine(Count(calls)); }
    void Update() override { ++*calls; }
    // Each destruction creates a successor in the active scene, so the unload cannot go on until
    // nothing is left and has to stop by itself.
    void OnDestroy() override { Spawn(calls); }
};

TEST(EngineRoutines, WhatDestructionRoundsLeaveOfAnUnloadRunsNoMore) {
    Rig r;
    Scene doomed = Scenes::CreateScene("Doomed");
    Scenes::SetActiveScene(doomed);  // the new ones land there while it unloads
    auto calls = std::make_shared<int>(0);
    Respawner::Spawn(calls);
    r.Frame();
    // Shows that the counter works; without it the zero at the end would prove nothing.
    ASSERT_GT(*calls, 0);
    EXPECT_TRUE(Scenes::UnloadScene(doomed));
    *calls = 0;
    // Objects left over from the unload may get neither Update nor a routine step.
    r.Frames(3);
    EXPECT_EQ(*calls, 0);
}

TEST(Enumerators, IteratorMethodsStepAndEnd) {
    // One step: the first MoveNext stops at the yield, the second runs to the end, and the third
    // must stay false and not resume a finished coroutine.
    IEnumeratorPtr e = Counter(std::make_shared<Log>(), "e", 1);
    EXPECT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Current(), nullptr);
    EXPECT_FALSE(e->MoveNext());
    EXPECT_FALSE(e->MoveNext());
    EXPECT_THROW(e->Reset(), System::NotSupportedException);

    auto wait = WaitSeconds::New(2);
    IEnumeratorPtr w = Waiter(std::make_shared<Log>(), wait, 1);
    EXPECT_TRUE(w->MoveNext());
    EXPECT_EQ(w->Current(), wait);

    IEnumeratorPtr f = Fails(std::make_shared<Log>());
    EXPECT_TRUE(f->MoveNext());
    EXPECT_THROW(f->MoveNext(), System::InvalidOperationException);
    // An exception ends the enumerator: the next call returns false and does not throw again.
    EXPECT_FALSE(f->MoveNext());
}

}  // namespace
