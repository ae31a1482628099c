/*
 * Drives small coroutines that return ValueTask or Void and checks how their frames, results,
 * errors and continuations behave. Most tests follow one path: call the method, look at the task
 * it hands back, complete a TaskCompletionSource by hand, then look again, since the rest of the
 * method runs inside that completing call. The methods note their progress in a shared trace, and
 * the fixture captures the log for the cases that warn or report. The later tests repeat the same
 * steps a hundred thousand times to show that the stack does not grow with the number of awaits.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/task/value_task.h"

using namespace Norq::Game;
using Norq::Platform::ScopedLogCapture;

namespace {

using IntPromise = std::shared_ptr<TaskCompletionSource<int>>;
using Promise = std::shared_ptr<TaskCompletionSource<>>;

// Shared by the coroutines and the test bodies, so it shows how their steps interleave; the
// fixture empties it before each test.
std::vector<std::string> trace;

// The log capture is a member, so it is in place before SetUp and outlives TearDown, where the
// toolbox log is reset.
class BuilderTest : public ::testing::Test {
protected:
    void SetUp() override { trace.clear(); }
    void TearDown() override { NorqLog::Reset(); }
    ScopedLogCapture capture;
};

// A ValueTask on no promise: the method never suspended (or suspended and has not
// been given one) -- compared with the source-less task.
bool HasNoPromise(const ValueTask<>& t) { return t == ValueTask<>(); }

// Awaits a source-less task, the completed task and an inline value; none of them is pending, so
// the body runs to its end inside the call.
ValueTask<> AwaitsOnlyCompleted() {
    co_await ValueTask<>();
    co_await ValueTask<>::CompletedTask();
    int v = co_await ValueTask<int>(4);
    trace.push_back("got " + std::to_string(v));
}

ValueTask<int> ReturnsFive() { co_return 5; }

// The task is taken by value, so the coroutine frame holds its own copy while suspended. The two
// trace entries separate what runs in the caller from what runs on resumption.
ValueTask<int> AddsOne(ValueTask<int> inner) {
    trace.push_back("before");
    int v = co_await inner;
    trace.push_back("after " + std::to_string(v));
    co_return v + 1;
}

ValueTask<> ThrowsBeforeAwait(bool cancel) {
    if (cancel) throw System::OperationCanceledException("canceled early");
    throw System::InvalidOperationException("early");
    // Not reached, yet needed: this keyword is what makes the function a coroutine. Without it the
    // throw would leave the call itself instead of ending up in the returned task.
    co_return;
}

// Both paths throw, so no value is returned; the co_await already makes this a coroutine.
ValueTask<int> ThrowsAfterAwait(Promise p, bool cancel) {
    co_await p->Task();
    if (cancel) throw System::OperationCanceledException("canceled late");
    throw System::KeyNotFoundException("late");
}

ValueTask<> AwaitsThree(Promise a, Promise b, Promise c) {
    co_await a->Task();
    trace.push_back("a");
    co_await b->Task();
    trace.push_back("b");
    co_await c->Task();
    trace.push_back("c");
}

TEST_F(BuilderTest, MethodThatNeverSuspendsMakesNoPromise) {
    ValueTask<> t = AwaitsOnlyCompleted();
    EXPECT_TRUE(HasNoPromise(t));
    EXPECT_EQ(trace, std::vector<std::string>{"got 4"});

    ValueTask<int> five = ReturnsFive();
    EXPECT_EQ(five, ValueTask<int>(5)) << "inline result, no promise";
    EXPECT_EQ(five.Result(), 5);

    // The inner call has ended with 5 before AddsOne awaits it, so the outer method does not
    // suspend either and gives 5 + 1 = 6 inline.
    ValueTask<int> six = AddsOne(ReturnsFive());
    EXPECT_EQ(six, ValueTask<int>(6));
}

// A method called again takes the frame its last call gave back: no heap.
TEST_F(BuilderTest, FramesAreReusedOnTheirThread) {
    // Warms the thread's list: this call's frame is given back when the statement ends, so the 100
    // calls below can each take it again. Hence `made` stands still while `reused` grows by 100.
    EXPECT_EQ(ReturnsFive().Result(), 5);
    const auto before = detail::ThisThreadFrameCounts();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ReturnsFive().Result(), 5);
    const auto after = detail::ThisThreadFrameCounts();
    EXPECT_EQ(after.made, before.made);
    EXPECT_EQ(after.reused - before.reused, 100u);
}

// Methods made on one thread and ended on another, both ways and more than a list
// keeps: each frame is freed once, where it ended (the sanitizers check the rest,
// LeakSanitizer that an ended thread's list is freed with it).
TEST_F(BuilderTest, FramesEndedOnAnotherThread) {
    constexpr int kCount = 200;
    std::vector<IntPromise> promises;
    std::vector<ValueTask<int>> tasks;
    const auto suspendAll = [&] {
        for (int i = 0; i < kCount; ++i) {
            promises.push_back(std::make_shared<TaskCompletionSource<int>>());
            tasks.push_back(AddsOne(promises.back()->Task()));
        }
    };
    // SetResult resumes the waiting AddsOne on the calling thread, so the frame ends there,
    // whichever thread made it. Promise i carries i, and its task ends with i + 1.
    const auto completeAll = [&] {
        for (int i = 0; i < kCount; ++i) promises[static_cast<size_t>(i)]->SetResult(i);
    };
    for (const bool madeHere : {true, false}) {
        SCOPED_TRACE(madeHere ? "made here, ended there" : "made there, ended here");
        promises.clear();
        tasks.clear();
        if (madeHere) {
            suspendAll();
            // Joined at once, so the two halves do not overlap; the vectors and the trace are used
            // from both threads without a lock.
            std::thread(completeAll).join();
        } else {
            std::thread(suspendAll).join();
            completeAll();
        }
        for (int i = 0; i < kCount; ++i) EXPECT_EQ(tasks[static_cast<size_t>(i)].Result(), i + 1);
    }
}

// Pins when g++ forms the caller's task: after the first step, so a method that
// suspended returns the promise its later steps complete.
TEST_F(BuilderTest, CallersTaskIsFormedAfterTheFirstStep) {
    auto p = std::make_shared<TaskCompletionSource<int>>();
    ValueTask<int> t = AddsOne(p->Task());
    EXPECT_EQ(trace, std::vector<std::string>{"before"}) << "the first step ran in the caller";
    EXPECT_EQ(t.AwaiterState(), AwaiterState::Pending);
    // A task that differs from the source-less one carries a promise; had it been formed without
    // one, the caller could not see the 41 + 1 = 42 that arrives later.
    EXPECT_NE(t, ValueTask<int>());
    p->SetResult(41);
    EXPECT_EQ(t.AwaiterState(), AwaiterState::Succeeded);
    EXPECT_EQ(t.Result(), 42);
}

// The two marks around SetResult show that the resumed code runs to its end before the call
// returns, not in some later step.
TEST_F(BuilderTest, CodeAfterAwaitRunsInsideSetResult) {
    auto p = std::make_shared<TaskCompletionSource<int>>();
    ValueTask<int> t = AddsOne(p->Task());
    trace.push_back("SetResult in");
    p->SetResult(1);
    trace.push_back("SetResult out");
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "SetResult in", "after 1", "SetResult out"}));
    EXPECT_EQ(t.Result(), 2);
}

// An error thrown in the first step does not leave the call: it is kept in the returned task and
// thrown by GetResult. The kind of error picks the state, OperationCanceledException giving Cancel
// and the other one Faulted.
TEST_F(BuilderTest, ErrorBeforeFirstAwaitFaultsOrCancels) {
    ValueTask<> faulted = ThrowsBeforeAwait(false);
    EXPECT_EQ(faulted.AwaiterState(), AwaiterState::Faulted);
    EXPECT_THROW(faulted.GetResult(), System::InvalidOperationException);

    ValueTask<> canceled = ThrowsBeforeAwait(true);
    EXPECT_EQ(canceled.AwaiterState(), AwaiterState::Cancel);
    EXPECT_THROW(canceled.GetResult(), System::OperationCanceledException);
    EXPECT_TRUE(capture.Sink().Lines().empty()) << "a kept cancellation error is rethrown, not warned";
}

// The same choice of state holds once the method has suspended: the error is thrown inside
// p->SetResult(), which returns normally, and comes out only when the result is read.
TEST_F(BuilderTest, ErrorAfterAwaitFaultsOrCancels) {
    for (bool cancel : {false, true}) {
        auto p = std::make_shared<TaskCompletionSource<>>();
        ValueTask<int> t = ThrowsAfterAwait(p, cancel);
        EXPECT_EQ(t.AwaiterState(), AwaiterState::Pending);
        p->SetResult();
        EXPECT_EQ(t.AwaiterState(), cancel ? AwaiterState::Cancel : AwaiterState::Faulted);
        if (cancel) {
            EXPECT_THROW((void)t.Result(), System::OperationCanceledException);
        } else {
            EXPECT_THROW((void)t.Result(), System::KeyNotFoundException);
        }
    }
}

TEST_F(BuilderTest, ThreeAwaitsOnePromiseOneCompletion) {
    auto a = std::make_shared<TaskCompletionSource<>>();
    auto b = std::make_shared<TaskCompletionSource<>>();
    auto c = std::make_shared<TaskCompletionSource<>>();
    ValueTask<> t = AwaitsThree(a, b, c);
    int completions = 0;
    // Registered on the method's own task, not on a, b or c. The first two completions only move
    // the method to its next await, so the count stays 0 until the third ends it.
    t.GetAwaiter().UnsafeOnCompleted([&] { ++completions; });
    a->SetResult();
    b->SetResult();
    EXPECT_EQ(t.AwaiterState(), AwaiterState::Pending);
    EXPECT_EQ(completions, 0);
    c->SetResult();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(t.AwaiterState(), AwaiterState::Succeeded);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "c"}));
}

// The first await may suspend; by the second the task is complete, so the value is simply read
// again. With 21 the sum traced is 42.
ValueTask<> AwaitsTwice(ValueTask<int> shared) {
    int a = co_await shared;
    int b = co_await shared;
    trace.push_back(std::to_string(a + b));
}

ValueTask<> AwaitsCanceledUntyped(Promise p) {
    co_await p->Task();
    trace.push_back("went on");
}

TEST_F(BuilderTest, CompletedTaskAwaitedAgainAndCanceledUntypedGoesOn) {
    auto p = std::make_shared<TaskCompletionSource<int>>();
    ValueTask<> t = AwaitsTwice(p->Task());
    p->SetResult(21);
    EXPECT_EQ(trace, std::vector<std::string>{"42"});
    t.GetResult();

    auto c = std::make_shared<TaskCompletionSource<>>();
    ValueTask<> goesOn = AwaitsCanceledUntyped(c);
    // Canceled without an error object, an untyped task has nothing to rethrow: reading its result
    // logs one warning and returns, so the method goes on past the await and ends as Succeeded.
    c->TrySetCanceled();
    EXPECT_EQ(goesOn.AwaiterState(), AwaiterState::Succeeded);
    EXPECT_EQ(trace.back(), "went on");
    ASSERT_EQ(capture.Sink().Lines().size(), 1u);
    EXPECT_TRUE(capture.Sink().Contains("Current Task is Canceled"));
}

ValueTask<> Waits(ValueTask<> t) {
    co_await t;
}

// A pending promise takes one continuation. The second registration throws inside the second
// method, so the error faults that method's task rather than reaching the caller, and the first
// waiter is still resumed.
TEST_F(BuilderTest, SecondMethodAwaitingOnePendingTaskFaults) {
    auto p = std::make_shared<TaskCompletionSource<>>();
    ValueTask<> first = Waits(p->Task());
    ValueTask<> second = Waits(p->Task());
    EXPECT_EQ(second.AwaiterState(), AwaiterState::Faulted);
    EXPECT_THROW(second.GetResult(), System::InvalidOperationException);
    p->SetResult();
    EXPECT_EQ(first.AwaiterState(), AwaiterState::Succeeded);
}

// --- fire-and-forget

Void FireAndForget(Promise p) {
    trace.push_back("started");
    co_await p->Task();
    trace.push_back("resumed");
    // No task carries this error to a caller, so it goes to the log; the completing SetResult does
    // not throw.
    throw System::InvalidOperationException("lost");
}

// Goes on as soon as FireAndForget first suspends, which is why "caller went on" is traced before
// "resumed".
ValueTask<> AwaitsVoid(Promise p) {
    co_await FireAndForget(p);
    trace.push_back("caller went on");
}

TEST_F(BuilderTest, VoidMethodLogsItsErrorOnceAndIsNeverWaitedFor) {
    auto p = std::make_shared<TaskCompletionSource<>>();
    ValueTask<> caller = AwaitsVoid(p);
    EXPECT_TRUE(HasNoPromise(caller)) << "awaiting a Void never suspends";
    EXPECT_EQ(trace, (std::vector<std::string>{"started", "caller went on"}));
    EXPECT_NO_THROW(p->SetResult());
    EXPECT_EQ(trace.back(), "resumed");
    auto lines = capture.Sink().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, Norq::Platform::LogChannel::Error);
    EXPECT_NE(lines[0].text.find("[Error Norq_Task]"), std::string::npos);
    EXPECT_NE(lines[0].text.find("System.InvalidOperationException: lost"), std::string::npos);
}

// --- stack depth

constexpr int kDepth = 100'000;

ValueTask<int> CompletesAtOnce(int i) { co_return i; }

// Two kinds of await that do not suspend: a method that ended with an inline result, then a
// promise that was completed beforehand. The first loop adds 0 to n - 1, the second adds 1 n
// times.
ValueTask<int64_t> SumsCompleted(int n) {
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        int v = co_await CompletesAtOnce(i);
        sum += v;
    }
    auto done = std::make_shared<TaskCompletionSource<int>>();
    done->SetResult(1);
    for (int i = 0; i < n; ++i) {
        int v = co_await done->Task();
        sum += v;
    }
    co_return sum;
}

TEST_F(BuilderTest, LongChainOfCompletedAwaits) {
    ValueTask<int64_t> t = SumsCompleted(kDepth);
    // Widened before multiplying, since 100000 * 99999 does not fit in 32 bits. The expected sum
    // is 4999950000 + 100000 = 5000050000.
    EXPECT_EQ(t.Result(), int64_t{kDepth} * (kDepth - 1) / 2 + kDepth);
}

// The vector is held by a shared pointer copied into the frame, so the range loop's references
// stay valid across suspensions.
ValueTask<int> AwaitsEach(std::shared_ptr<std::vector<IntPromise>> promises) {
    int sum = 0;
    for (auto& p : *promises) {
        int v = co_await p->Task();
        sum += v;
    }
    co_return sum;
}

TEST_F(BuilderTest, LongChainOfPromisesCompletedOneAfterAnother) {
    auto promises = std::make_shared<std::vector<IntPromise>>();
    for (int i = 0; i < kDepth; ++i) promises->push_back(std::make_shared<TaskCompletionSource<int>>());
    ValueTask<int> t = AwaitsEach(promises);
    // Each SetResult resumes the loop, which suspends on the next promise and returns here before
    // that one is completed.
    for (auto& p : *promises) p->SetResult(1);
    EXPECT_EQ(t.Result(), kDepth);
}

// Adds one without tracing. With the root completed by 0, the first relay gives 1 and the last of
// the 100000 gives 100000.
ValueTask<int> Relay(ValueTask<int> inner) {
    int v = co_await inner;
    co_return v + 1;
}

// Each method awaits the one before; one SetResult ends them all, one after another,
// without one stack level per method.
TEST_F(BuilderTest, LongCascadeOfMethodsEndingInsideOneCompletion) {
    auto root = std::make_shared<TaskCompletionSource<int>>();
    std::vector<ValueTask<int>> chain;
    chain.reserve(kDepth);
    chain.push_back(Relay(root->Task()));
    for (int i = 1; i < kDepth; ++i) chain.push_back(Relay(chain.back()));
    root->SetResult(0);
    EXPECT_EQ(chain.back().Result(), kDepth);
    EXPECT_EQ(chain.front().Result(), 1);
}

// An awaiter source that completes inside the registration itself.
class CompletesOnRegistration : public IAwaiter<> {
public:
    // The property's name hides the enumeration's inside the class.
    Norq::Game::AwaiterState AwaiterState() const override {
        return done_ ? Norq::Game::AwaiterState::Succeeded : Norq::Game::AwaiterState::Pending;
    }
    bool IsCompleted() const override { return done_; }
    void GetResult() override {}
    void OnCompleted(Continuation c) override { UnsafeOnCompleted(std::move(c)); }
    void UnsafeOnCompleted(Continuation c) override {
        // Set before the continuation runs, so that a method resumed from it finds the source
        // complete.
        done_ = true;
        c();
    }

private:
    bool done_ = false;
};

// If each inline completion resumed the method from within its own registration, every round would
// add stack levels. The result must also come back inline, as though no await had suspended.
ValueTask<int> AwaitsInlineCompletions(int n) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        co_await ValueTask<>(std::make_shared<CompletesOnRegistration>());
        ++count;
    }
    co_return count;
}

TEST_F(BuilderTest, SourcesCompletingInsideRegistrationDoNotNest) {
    ValueTask<int> t = AwaitsInlineCompletions(kDepth);
    EXPECT_EQ(t, ValueTask<int>(kDepth)) << "never really suspended";
}

// A foreign source that resumes the awaiting method from inside the registration, as
// a scheduler running it at once would, and then goes on in its own code. The method
// ends meanwhile and frees its frame, which held the only reference to the source.
class ResumesInsideRegistration : public IAwaiter<> {
public:
    Norq::Game::AwaiterState AwaiterState() const override {
        return done_ ? Norq::Game::AwaiterState::Succeeded : Norq::Game::AwaiterState::Pending;
    }
    bool IsCompleted() const override { return done_; }
    void GetResult() override {}
    void OnCompleted(Continuation c) override { UnsafeOnCompleted(std::move(c)); }
    void UnsafeOnCompleted(Continuation c) override {
        done_ = true;
        // Resumes the coroutine handle directly instead of calling the continuation, so the method
        // runs to its end before this line returns.
        c.Coroutine().resume();
        // Touches the source after the method's frame is gone, so something other than that frame
        // must keep the source alive until the registration returns.
        ++registrations_;
    }

private:
    bool done_ = false;
    int registrations_ = 0;
};

ValueTask<int> AwaitsAForeignSource() {
    co_await ValueTask<>(std::make_shared<ResumesInsideRegistration>());
    co_return 7;
}

TEST_F(BuilderTest, SourceResumingTheMethodInsideItsRegistrationOutlivesTheFrame) {
    ValueTask<int> t = AwaitsAForeignSource();
    EXPECT_EQ(t.Result(), 7);
}

// A callback continuation on a method's task runs when the method ends.
TEST_F(BuilderTest, CallbackContinuationOnMethodTask) {
    auto p = std::make_shared<TaskCompletionSource<int>>();
    ValueTask<int> t = AddsOne(p->Task());
    int seen = 0;
    // Reads the task from within its own continuation, so the result has to be stored before
    // continuations run: 9 + 1 = 10.
    t.GetAwaiter().OnCompleted([&] { seen = t.Result(); });
    p->SetResult(9);
    EXPECT_EQ(seen, 10);
}

// As on a promise completed by hand, the error of a callback continuation passes out
// of the call that completed the task, here through the two methods that end in it.
TEST_F(BuilderTest, CallbackErrorOnMethodTaskPassesOutOfTheCompletingCall) {
    int reported = 0;
    // The hook holds a reference to the local counter, so it is reset before the test ends. The
    // counter staying 0 shows that the error went to the SetResult caller alone.
    Norq::Platform::UnhandledError::SetHook([&](std::exception_ptr) { ++reported; });
    auto p = std::make_shared<TaskCompletionSource<int>>();
    ValueTask<int> t = AddsOne(AddsOne(p->Task()));
    t.GetAwaiter().OnCompleted([] { throw System::FormatException("in continuation"); });
    EXPECT_THROW(p->SetResult(1), System::FormatException);
    // The throwing callback does not disturb the result, which was already set: 1 + 1 + 1 = 3.
    EXPECT_EQ(t.Result(), 3);
    EXPECT_EQ(reported, 0);
    Norq::Platform::UnhandledError::ResetHook();
}

}  // namespace
