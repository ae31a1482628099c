/*
 * Pins down what one engine frame does, with tests that mostly step a hand-driven virtual clock,
 * so order and timing come out as exact values. Callbacks enter through pumps, phase hooks, posts,
 * component methods, coroutines and delays, and they act when a frame is stepped, not when they
 * are registered. Hook handles and the driver work by scope: a registration lasts as long as its
 * handle, and the host's clocks are virtual while the driver lives. Each frame test therefore
 * creates its driver before touching time, and keeps its handles in locals.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/exceptions.h"
#include "platform/engine/application.h"
#include "platform/engine/async_void.h"
#include "platform/engine/delay.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/host.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/time.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "probe.h"

using namespace MarletEngine;
using EngineTests::Log;
using EngineTests::Probe;
using Norq::Platform::EngineHost;
using Norq::Platform::FramePhase;
using Norq::Platform::MainThread;
using Norq::Platform::UnhandledError;
using Norq::Platform::VirtualFrameDriver;
using System::TimeSpan;
using System::Threading::Tasks::Task;

namespace {

// Counts errors that reach the unhandled-error hook. The hook captures this object's address, so
// the counter must stay where it was built; the destructor resets the hook before that address
// goes stale.
struct ReportCounter {
    int count = 0;
    ReportCounter() {
        UnhandledError::SetHook([this](std::exception_ptr) { ++count; });
    }
    ~ReportCounter() { UnhandledError::ResetHook(); }
};

// An endless routine that logs once per resume, then yields until a later frame. The log is taken
// by value, so the suspended coroutine shares ownership of it. It ends only when its component
// goes.
System::Collections::Iterator Steps(std::shared_ptr<Log> log) {
    for (;;) {
        log->push_back("routine");
        co_yield nullptr;
    }
}

TEST(EngineFrame, PhasesRunInOrder) {
    VirtualFrameDriver driver;
    auto log = std::make_shared<Log>();
    auto o = SceneObject::Create("o");
    auto p = std::make_shared<Probe>();
    p->log = log;
    o->AddComponentInstance(p);
    p->StartRoutine(Steps(log));
    // Drops whatever adding the component and starting the routine logged, so the comparison below
    // covers a single frame.
    log->clear();

    // Registered before "first" on purpose: the expected log has pump 2 ahead of pump 1, so
    // registration order decides, not the name.
    auto second = EngineHost::AddFramePump("second", [&] { log->push_back("pump 2"); });
    auto first = EngineHost::AddFramePump("first", [&] { log->push_back("pump 1"); });
    auto latch = EngineHost::AddPhaseHook(FramePhase::InputLatch, [&] { log->push_back("input"); });
    auto pointer = EngineHost::AddPhaseHook(FramePhase::Pointer, [&] { log->push_back("pointer"); });
    auto tweens = EngineHost::AddPhaseHook(FramePhase::Tweens, [&] { log->push_back("tweens"); });
    auto layout = EngineHost::AddPhaseHook(FramePhase::Layout, [&] {
        log->push_back("layout");
        // Destroying during layout is deferred: OnDisable and OnDestroy come after "layout" in the
        // log. The hook stays registered, so the next frame calls Destroy on an object that is
        // already gone, and that must do no harm.
        Object::Destroy(o);
    });
    MainThread::Post([&] { log->push_back("posted"); });

    driver.Step(0.02f);
    EXPECT_EQ(*log, (Log{"input", "posted", "pump 2", "pump 1", "p.Start", "p.FixedUpdate", "pointer", "p.Update",
                         "routine", "tweens", "p.LateUpdate", "layout", "p.OnDisable", "p.OnDestroy"}));

    // Removed hooks stay out.
    log->clear();
    second.Remove();
    // Assigning an empty handle unregisters just as Remove() does; "input" and "pump 2" are both
    // missing from the second frame.
    latch = {};
    driver.Step(0.0f);
    EXPECT_EQ(*log, (Log{"pump 1", "pointer", "tweens", "layout"}));
}

TEST(EngineFrame, APumpMayRemoveItselfAndTheOthersWhileItRuns) {
    VirtualFrameDriver driver;
    // The hooks live in the state their own pumps hold; the first pump drops both
    // registrations, which frees the state it is running in but for the call's copy.
    struct Pumps {
        Norq::Platform::FrameHook self, next;
        Log log;
    };
    auto state = std::make_shared<Pumps>();
    std::weak_ptr<Pumps> weak = state;
    Log seen;
    // The strong capture closes a cycle: the state owns the hook, and the hook's pump owns the
    // state. Clearing the hook from inside the pump is what breaks it.
    state->self = EngineHost::AddFramePump("self", [state, &seen] {
        state->log.push_back("self");
        auto keep = state;  // read before the hooks go
        keep->self = {};
        keep->next = {};
        seen = keep->log;
    });
    // A weak capture, so this pump adds no owner and the expiry check below depends on the first
    // pump alone.
    state->next = EngineHost::AddFramePump("next", [weak] {
        if (auto s = weak.lock()) s->log.push_back("next");
    });
    state.reset();
    driver.Step();
    driver.Step();
    EXPECT_EQ(seen, Log{"self"});
    EXPECT_TRUE(weak.expired());
}

TEST(EngineFrame, AFailingPumpIsReportedAndTheFrameGoesOn) {
    VirtualFrameDriver driver;
    ReportCounter reports;
    int after = 0;
    // Registered ahead of "good", so the throw comes first and the later pump shows that the frame
    // carried on. The throwing post makes the second report.
    auto bad = EngineHost::AddFramePump("bad", [] { throw System::InvalidOperationException("pump"); });
    auto good = EngineHost::AddFramePump("good", [&] { ++after; });
    MainThread::Post([] { throw System::InvalidOperationException("post"); });
    driver.Step();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(reports.count, 2);
}

// Counts physics steps and what DeltaTime reads inside them.
struct Stepper : public ScriptComponent {
    int steps = 0;
    // The last step's reading: the fixed 0.02 even when the frame around it lasts 5 seconds.
    float seen = 0;
    void FixedUpdate() override {
        ++steps;
        seen = Time::DeltaTime();
        EXPECT_TRUE(Time::InFixedTimeStep());
    }
};

TEST(EngineFrame, PhysicsStepsFollowScaledTimeWithACap) {
    VirtualFrameDriver driver;
    auto s = SceneObject::Create("s")->AddComponent<Stepper>();
    struct Case {
        float frame;
        int steps;
    };
    // 0.05 runs two steps and keeps 0.01; 0.01 more makes a third.
    for (const Case c : {Case{0.05f, 2}, Case{0.01f, 1}, Case{0.005f, 0}, Case{5.0f, 16}}) {
        s->steps = 0;
        driver.Step(c.frame);
        EXPECT_EQ(s->steps, c.steps) << "frame of " << c.frame;
    }
    EXPECT_FLOAT_EQ(s->seen, 0.02f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 5.0f) << "outside the steps the frame's own time";

    // A scale of zero is a valid pause: scaled time stands still, unscaled time still advances by
    // 0.5, and no step runs, not even one left over from the long frame. Only negative scales are
    // rejected, whereas a fixed step must be above zero.
    Time::SetTimeScale(0);
    s->steps = 0;
    driver.Step(0.5f);
    EXPECT_EQ(s->steps, 0);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.5f);
    EXPECT_THROW(Time::SetTimeScale(-1), System::ArgumentOutOfRangeException);
    EXPECT_THROW(Time::SetFixedDeltaTime(0), System::ArgumentOutOfRangeException);
}

TEST(EngineFrame, OneVirtualInstantDrivesEveryClock) {
    const System::DateTime start(2024, 1, 1, 0, 0, 0, 0, System::DateTimeKind::Utc);
    // The second argument is the local offset from UTC: midnight UTC plus 8 hours makes Now() read
    // hour 8.
    VirtualFrameDriver driver(start, TimeSpan(8, 0, 0));
    auto kcp = driver.KcpClock();
    for (int i = 0; i < 50; ++i) driver.Step(0.02f);
    EXPECT_EQ(System::DateTime::UtcNow(), start + TimeSpan::FromSeconds(1));
    EXPECT_EQ(System::DateTime::Now().Hour(), 8);
    EXPECT_EQ(EngineHost::MonotonicMs(), 1000u);
    EXPECT_EQ(kcp(), 1000u);
    EXPECT_EQ(EngineHost::MonotonicClock()(), 1000u);
    // The float 0.02f is slightly under 0.02, so adding it up fifty times as a double gives about
    // 0.99999998 and would fail here. The clock has to advance by the rounded frame length.
    EXPECT_DOUBLE_EQ(Time::GameTimeAsDouble(), 1.0) << "fifty 20 ms frames are exactly one second";
    EXPECT_DOUBLE_EQ(Time::RealtimeSinceStartupAsDouble(), 1.0);
    EXPECT_EQ(Time::FrameCount(), 50);

    Time::SetTimeScale(2);
    driver.Step(0.5f);
    // Scaled time gains 0.5 x 2 on top of 1.0, while unscaled time gains just 0.5.
    EXPECT_DOUBLE_EQ(Time::GameTimeAsDouble(), 2.0);
    EXPECT_FLOAT_EQ(Time::UnscaledTime(), 1.5f);

    // A pause moves every clock but runs no frame; a wall-clock adjustment moves only it.
    driver.Advance(TimeSpan::FromSeconds(5));
    // 1.0 + 0.5 + 5 seconds, and the frame count stays at 50 + 1.
    EXPECT_EQ(kcp(), 6500u);
    EXPECT_EQ(Time::FrameCount(), 51);
    driver.ShiftWallClock(-TimeSpan::FromSeconds(60));
    EXPECT_EQ(System::DateTime::UtcNow(), start + TimeSpan::FromSeconds(6.5 - 60));
    EXPECT_EQ(kcp(), 6500u);
}

TEST(EngineFrame, DriversRestoreTheSystemClocks) {
    {
        VirtualFrameDriver driver;
        // One driver at a time: a second throws while the first lives, and the first must keep
        // working, as the step after it checks.
        EXPECT_THROW(VirtualFrameDriver second, System::InvalidOperationException);
        driver.Step(1.0f);
        EXPECT_EQ(System::DateTime::UtcNow().Year(), 2024);
    }
    EXPECT_GT(System::DateTime::UtcNow().Year(), 2024);
    // The virtual clock stood at exactly 1000 after its one-second step, so a larger value shows
    // that the host has left it.
    EXPECT_GT(EngineHost::MonotonicMs(), 1000u);
}

TEST(EngineFrame, RunUntilStopsWhenDoneOrAtTheLimit) {
    VirtualFrameDriver driver;
    EXPECT_TRUE(driver.RunUntil([] { return Time::FrameCount() == 7; }, 100));
    EXPECT_EQ(Time::FrameCount(), 7);
    // The limit counts frames of this call, not the total: 7 + 3 gives 10.
    EXPECT_FALSE(driver.RunUntil([] { return false; }, 3));
    EXPECT_EQ(Time::FrameCount(), 10);
}

TEST(EngineFrame, PostsFromSeveralThreadsRunOnTheMainThreadInOrder) {
    VirtualFrameDriver driver;
    constexpr int kThreads = 4, kEach = 500;
    // Neither this nor offMain needs a lock, because the workers only queue closures; the writes
    // happen inside Step, after the joins. Order is checked per posting thread, as the
    // interleaving between threads is unspecified.
    std::vector<std::vector<int>> seen(kThreads);
    int offMain = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                MainThread::Post([&, t, i] {
                    if (!MainThread::IsMainThread()) ++offMain;
                    seen[t].push_back(i);
                });
            }
        });
    }
    for (auto& th : threads) th.join();
    driver.Step();
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), static_cast<size_t>(kEach));
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    }
    EXPECT_EQ(offMain, 0);

    // A post made while the queue drains waits for the next frame.
    int nested = 0;
    MainThread::Post([&] { MainThread::Post([&] { ++nested; }); });
    driver.Step();
    EXPECT_EQ(nested, 0);
    driver.Step();
    EXPECT_EQ(nested, 1);
}

// The tasks are copied into the coroutine, but the pointers refer to the caller's locals, which
// must outlive its last resume.
Norq::Platform::AsyncVoid AwaitBoth(Task<int> value, Task<> failing, int* result, bool* onMain, bool* failed) {
    *result = co_await value;
    *onMain = MainThread::IsMainThread();
    try {
        co_await failing;
    } catch (const System::InvalidOperationException&) {
        *failed = true;
    }
}

TEST(EngineFrame, AwaitingAPlatformTaskResumesOnTheMainThread) {
    VirtualFrameDriver driver;
    System::Threading::Tasks::TaskCompletionSource<int> source;
    auto failing = Task<>::Run([] { throw System::InvalidOperationException("worker"); });
    int result = 0;
    bool onMain = false, failed = false;
    AwaitBoth(source.GetTask(), failing, &result, &onMain, &failed);
    std::thread([&] { source.SetResult(42); }).join();  // completes on another thread
    EXPECT_EQ(result, 0) << "the coroutine waits for the main thread";
    // Waiting here makes sure the task has failed before the step, so the second await need not
    // suspend for another frame.
    EXPECT_THROW(failing.Wait(), System::InvalidOperationException);
    driver.Step();
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(failed) << "an already failed task raises at once on the main thread";
}

TEST(EngineFrame, DelaysFollowTheHostClock) {
    VirtualFrameDriver driver;
    EXPECT_TRUE(Norq::Platform::Delay(0).IsCompleted());
    EXPECT_THROW(Norq::Platform::Delay(-1), System::ArgumentOutOfRangeException);
    auto late = Norq::Platform::Delay(100);
    auto early = Norq::Platform::Delay(30);
    std::vector<int> order;
    late.ContinueWith([&] { order.push_back(100); });
    early.ContinueWith([&] {
        EXPECT_TRUE(MainThread::IsMainThread());
        order.push_back(30);
    });
    // Two 10 ms frames reach 20 of the 30 ms; the third makes the early delay due.
    driver.StepFrames(2, 0.01f);
    EXPECT_FALSE(early.IsCompleted());
    driver.Step(0.01f);
    EXPECT_TRUE(early.IsCompleted());
    driver.Advance(TimeSpan::FromSeconds(1));  // due during a pause: the next frame
    EXPECT_FALSE(late.IsCompleted());
    driver.Step(0.0f);
    EXPECT_EQ(order, (std::vector<int>{30, 100}));
}

struct Quitter : public ScriptComponent {
    int frames = 0;
    void Update() override {
        // The third update quits, and the count staying at 3 shows that no further update follows.
        // The test's own shared pointer keeps the count readable after teardown.
        if (++frames == 3) Application::Quit(7);
    }
};

TEST(EngineFrame, RealtimeDriverRunsUntilQuitAndReturnsTheStatus) {
    std::shared_ptr<Quitter> q;
    Norq::Platform::RealtimeFrameDriver driver(1000);
    const int status = driver.Run([&] { q = SceneObject::Create("q")->AddComponent<Quitter>(); });
    EXPECT_EQ(status, 7);
    EXPECT_EQ(q->frames, 3);
    EXPECT_FALSE(Alive(q)) << "torn down after the quit";
    EXPECT_GT(Time::RealtimeSinceStartup(), 0.0f);
    EngineHost::Reset();
}

TEST(EngineApplication, OpenUrlIsRecordedAndSettingsAreTheHosts) {
    VirtualFrameDriver driver;
    Norq::Platform::ScopedLogCapture capture;
    Application::OpenUrl("https://example.invalid/download");
    EXPECT_EQ(Application::OpenedUrls(), std::vector<std::string>{"https://example.invalid/download"});
    EXPECT_EQ(capture.Sink().Lines().size(), 1u);
    EXPECT_EQ(Application::Culture(), "") << "invariant by default";
    ApplicationSettings s;
    s.companyName = "Marlet";
    s.screenWidth = 720;
    s.screenHeight = 1280;
    // Configured after the culture check, which needs the defaults. The safe area then covers the
    // full 720 x 1280 screen from the origin.
    Application::Configure(s);
    EXPECT_EQ(Application::CompanyName(), "Marlet");
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 720, 1280));
}

}  // namespace
