/*
 * Checks the promise behind ValueTask directly, without coroutines: completing it, reading it,
 * registering continuations and comparing tasks. A TaskCompletionSource moves once from Pending to
 * Succeeded, Faulted or Cancel; its final state is set first, and then the registered continuation
 * runs inside the completing call. The untyped and typed forms are tested side by side because
 * they differ in their error texts and in how they treat a cancellation without an error.
 */
#include <gtest/gtest.h>

#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/task/value_task.h"

using namespace Norq::Game;
using Norq::Platform::ScopedLogCapture;

namespace {

// Captures the log, so that tests can count warnings or show that there were none.
class PromiseTest : public ::testing::Test {
protected:
    void TearDown() override { NorqLog::Reset(); }
    ScopedLogCapture capture;
};

// Returns the thrown object itself, so callers can compare identity as well as kind; null means
// that nothing was thrown.
std::exception_ptr ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

std::string MessageOf(const std::function<void()>& f) { return System::ExceptionMessage(ErrorOf(f)); }

TEST_F(PromiseTest, TaskWithoutSourceIsComplete) {
    for (ValueTask<> t : {ValueTask<>(), ValueTask<>::CompletedTask()}) {
        EXPECT_EQ(t.AwaiterState(), AwaiterState::Succeeded);
        EXPECT_TRUE(t.IsCompleted());
        EXPECT_NO_THROW(t.GetResult());
        int ran = 0;
        t.GetAwaiter().UnsafeOnCompleted([&] { ++ran; });
        t.GetAwaiter().OnCompleted([&] { ++ran; });
        // With no source there is nothing to wait for, so both forms of registration run their
        // callback at once.
        EXPECT_EQ(ran, 2);
        EXPECT_EQ(t.ToString(), "()");
        EXPECT_EQ(t.GetHashCode(), 0);
    }
    ValueTask<int> five(5);
    EXPECT_TRUE(five.IsCompleted());
    EXPECT_EQ(five.Result(), 5);
    EXPECT_EQ(five.GetAwaiter().GetResult(), 5);
    EXPECT_EQ(five.ToString(), "5");
    EXPECT_EQ(five, ValueTask<int>(5));
    EXPECT_NE(five, ValueTask<int>(6));
    // An inline value hashes as the value's own hash times 397, here 1985.
    EXPECT_EQ(five.GetHashCode(), 5 * 397);
    // The default hash of an int is the int itself; of a 64-bit value its two halves xor-ed.
    EXPECT_EQ(ValueTask<int>(-5).GetHashCode(), -5 * 397);
    // The upper half is 1 and the lower half 3, so the xor gives 2 and the task's hash is 794.
    EXPECT_EQ(ValueTask<int64_t>(int64_t{1} << 32 | 3).GetHashCode(), 2 * 397);
}

TEST_F(PromiseTest, ContinuationRunsInsideSetResultAndSeesTheValue) {
    auto tcs = std::make_shared<TaskCompletionSource<std::string>>();
    auto task = tcs->Task();
    std::vector<std::string> seen;
    // Raised only around the SetResult call, so the callback can tell that it runs within it and
    // not later.
    bool insideSetResult = false;
    task.GetAwaiter().UnsafeOnCompleted([&] {
        EXPECT_TRUE(insideSetResult);
        EXPECT_EQ(tcs->AwaiterState(), AwaiterState::Succeeded);
        seen.push_back(task.Result());
    });
    EXPECT_EQ(task.AwaiterState(), AwaiterState::Pending);
    EXPECT_EQ(task.ToString(), "(Pending)");
    insideSetResult = true;
    tcs->SetResult("值");
    insideSetResult = false;
    EXPECT_EQ(seen, std::vector<std::string>{"值"});
    // Awaited again: the same value, and a late registration runs at once.
    EXPECT_EQ(task.Result(), "值");
    EXPECT_EQ(task.Result(), "值");
    task.GetAwaiter().OnCompleted([&] { seen.push_back("late"); });
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(task.ToString(), "值");

    auto untyped = std::make_shared<TaskCompletionSource<>>();
    int ran = 0;
    untyped->Task().GetAwaiter().OnCompleted([&] {
        EXPECT_TRUE(untyped->IsCompleted());
        ++ran;
    });
    untyped->SetResult();
    EXPECT_EQ(ran, 1);
    // The promise is already complete: this attempt is refused and must not run the continuation
    // again.
    untyped->TrySetResult();
    EXPECT_EQ(ran, 1) << "a continuation runs once";
}

TEST_F(PromiseTest, CompletingTwice) {
    auto untyped = std::make_shared<TaskCompletionSource<>>();
    auto typed = std::make_shared<TaskCompletionSource<int>>();
    untyped->SetResult();
    typed->SetResult(1);
    int ran = 0;
    untyped->Task().GetAwaiter().OnCompleted([&] { ++ran; });
    typed->Task().GetAwaiter().OnCompleted([&] { ++ran; });
    // Both registrations came after completion and ran at once, so the counter is cleared here.
    // The final check for 0 then shows that refused completions run nothing.
    ran = 0;

    // The untyped and the typed promise word the same refusal differently. The Set calls throw it,
    // while the TrySet calls below return false and leave state and value as they were.
    const std::string untypedText = "TaskT_TransitionToFinal_AlreadyCompleted";
    const std::string typedText = "Task Transition To Final Already Completed";
    auto error = std::make_exception_ptr(System::Exception("x"));
    EXPECT_EQ(MessageOf([&] { untyped->SetResult(); }), untypedText);
    EXPECT_EQ(MessageOf([&] { untyped->SetException(error); }), untypedText);
    EXPECT_EQ(MessageOf([&] { typed->SetResult(2); }), typedText);
    EXPECT_EQ(MessageOf([&] { typed->SetException(error); }), typedText);
    EXPECT_THROW(typed->SetResult(2), System::InvalidOperationException);

    EXPECT_FALSE(untyped->TrySetResult());
    EXPECT_FALSE(untyped->TrySetException(error));
    EXPECT_FALSE(untyped->TrySetCanceled());
    EXPECT_FALSE(typed->TrySetResult(3));
    EXPECT_FALSE(typed->TrySetCanceled(error));
    EXPECT_EQ(typed->Task().Result(), 1);
    EXPECT_EQ(untyped->AwaiterState(), AwaiterState::Succeeded);
    EXPECT_EQ(ran, 0);
}

// An untyped result has no value to hand out, so reading it after a bare cancellation only warns,
// once per read. The typed form has no value to return and throws OperationCanceledException
// instead.
TEST_F(PromiseTest, CancelWithoutError) {
    auto untyped = std::make_shared<TaskCompletionSource<>>();
    EXPECT_TRUE(untyped->TrySetCanceled());
    EXPECT_EQ(untyped->Task().ToString(), "(Cancel)");
    EXPECT_NO_THROW(untyped->Task().GetResult());
    EXPECT_NO_THROW(untyped->Task().GetResult());
    auto lines = capture.Sink().Lines();
    ASSERT_EQ(lines.size(), 2u) << "warned on every GetResult";
    EXPECT_EQ(lines[0].channel, Norq::Platform::LogChannel::Warning);
    EXPECT_NE(lines[0].text.find("[Warning Norq_Task]"), std::string::npos);
    EXPECT_NE(lines[0].text.find(">Current Task is Canceled</color>"), std::string::npos);

    auto typed = std::make_shared<TaskCompletionSource<int>>();
    EXPECT_TRUE(typed->TrySetCanceled());
    EXPECT_EQ(MessageOf([&] { (void)typed->Task().Result(); }), "The operation was canceled.");
    EXPECT_THROW((void)typed->Task().Result(), System::OperationCanceledException);
}

TEST_F(PromiseTest, KeptErrorIsRethrownAsTheSameObject) {
    auto cancel = std::make_exception_ptr(System::OperationCanceledException("stop"));
    auto fault = std::make_exception_ptr(System::InvalidCastException("bad"));
    // One row per way of ending with an error: how to complete the promise, how to read it, and
    // the object and state expected afterwards.
    struct Case {
        std::function<void(std::exception_ptr)> complete;
        std::function<void()> get;
        std::exception_ptr error;
        AwaiterState state;
    };
    auto u1 = std::make_shared<TaskCompletionSource<>>();
    auto u2 = std::make_shared<TaskCompletionSource<>>();
    auto t1 = std::make_shared<TaskCompletionSource<int>>();
    auto t2 = std::make_shared<TaskCompletionSource<int>>();
    Case cases[] = {
        {[&](auto e) { u1->TrySetCanceled(e); }, [&] { u1->Task().GetResult(); }, cancel, AwaiterState::Cancel},
        {[&](auto e) { u2->TrySetException(e); }, [&] { u2->Task().GetResult(); }, fault, AwaiterState::Faulted},
        {[&](auto e) { t1->TrySetCanceled(e); }, [&] { (void)t1->Task().Result(); }, cancel, AwaiterState::Cancel},
        {[&](auto e) { t2->SetException(e); }, [&] { (void)t2->Task().Result(); }, fault, AwaiterState::Faulted},
    };
    for (auto& c : cases) {
        c.complete(c.error);
        auto first = ErrorOf(c.get);
        auto second = ErrorOf(c.get);
        ASSERT_TRUE(first);
        // Comparing exception pointers compares the objects they point to, so a copy with the same
        // message would fail here. The second read shows that the error is not used up by the
        // first.
        EXPECT_EQ(first, c.error);
        EXPECT_EQ(second, c.error);
    }
    EXPECT_EQ(u1->AwaiterState(), AwaiterState::Cancel);
    EXPECT_EQ(u2->Task().ToString(), "(Faulted)");
    EXPECT_EQ(t1->Task().ToString(), "(Cancel)");
    // A cancellation that kept its error is rethrown, so unlike the bare one it leaves no warning.
    EXPECT_TRUE(capture.Sink().Lines().empty());
    // A fault needs an error.
    auto t3 = std::make_shared<TaskCompletionSource<int>>();
    // The null error is refused before the state changes: the promise stays pending and can still
    // be completed below.
    EXPECT_THROW(t3->TrySetException(std::exception_ptr()), System::ArgumentNullException);
    EXPECT_FALSE(t3->IsCompleted());
    // An error object can be passed as it is.
    t3->SetException(System::IOException("disk"));
    EXPECT_THROW((void)t3->Task().Result(), System::IOException);

    // Caught by a reference to its base kind and passed on: still that very error.
    auto t4 = std::make_shared<TaskCompletionSource<int>>();
    auto u3 = std::make_shared<TaskCompletionSource<>>();
    // Remembers the address of the error for comparison after its handler has ended; by then the
    // two promises keep the object alive.
    const System::Exception* caught = nullptr;
    try {
        throw System::EndOfStreamException("eof");
    } catch (const System::Exception& e) {
        caught = &e;
        // Passed by its base type, yet it must not be cut down to a plain Exception: the reads
        // below have to catch it as EndOfStreamException at the same address.
        t4->SetException(e);
        EXPECT_TRUE(u3->TrySetException(e));
    }
    for (auto get : std::vector<std::function<void()>>{[&] { (void)t4->Task().Result(); }, [&] { u3->GetResult(); }}) {
        try {
            get();
            ADD_FAILURE() << "no error";
        } catch (const System::EndOfStreamException& e) {
            EXPECT_EQ(&e, caught);
        } catch (...) {
            ADD_FAILURE() << "another kind";
        }
    }
}

// Reading a pending promise neither blocks nor gives a default value; it throws the same text
// through the task, the awaiter and both the typed and untyped forms.
TEST_F(PromiseTest, GetResultOfPendingPromise) {
    const std::string text = "does not allow call GetResult directly when task not completed. Please use 'await'.";
    auto untyped = std::make_shared<TaskCompletionSource<>>();
    auto typed = std::make_shared<TaskCompletionSource<int>>();
    EXPECT_EQ(MessageOf([&] { untyped->Task().GetResult(); }), text);
    EXPECT_EQ(MessageOf([&] { (void)typed->Task().Result(); }), text);
    EXPECT_EQ(MessageOf([&] { (void)typed->Task().GetAwaiter().GetResult(); }), text);
    EXPECT_THROW(untyped->GetResult(), System::NotSupportedException);
}

TEST_F(PromiseTest, SecondWaiterOnPendingPromiseIsRefused) {
    auto tcs = std::make_shared<TaskCompletionSource<int>>();
    int first = 0;
    tcs->Task().GetAwaiter().UnsafeOnCompleted([&] { ++first; });
    EXPECT_THROW(tcs->Task().GetAwaiter().OnCompleted([] {}), System::InvalidOperationException);
    // Even an empty continuation is refused while one is registered. Neither refusal replaces the
    // first waiter, which SetResult then runs once.
    EXPECT_THROW(tcs->Task().GetAwaiter().UnsafeOnCompleted(Continuation()), System::InvalidOperationException);
    tcs->SetResult(1);
    EXPECT_EQ(first, 1) << "the first waiter still resumes";
}

TEST_F(PromiseTest, ContinuationErrorPassesOutOfTheCompletingCall) {
    auto tcs = std::make_shared<TaskCompletionSource<>>();
    tcs->Task().GetAwaiter().OnCompleted([] { throw System::FormatException("in continuation"); });
    EXPECT_THROW(tcs->SetResult(), System::FormatException);
    // The state was final before the callback threw, so the error undoes nothing: the promise
    // stays Succeeded and a further attempt to complete it is refused.
    EXPECT_EQ(tcs->AwaiterState(), AwaiterState::Succeeded);
    EXPECT_FALSE(tcs->TrySetResult());
}

// Tasks with a source are equal when they share it, and their hash is the source's own. Two
// pending promises therefore differ although nothing else sets them apart, and a task with a
// source differs from one without.
TEST_F(PromiseTest, EqualityFollowsTheSource) {
    auto a = std::make_shared<TaskCompletionSource<>>();
    auto b = std::make_shared<TaskCompletionSource<>>();
    EXPECT_EQ(a->Task(), a->Task());
    EXPECT_EQ(a->Task().GetHashCode(), a->Task().GetHashCode());
    EXPECT_EQ(a->Task().GetHashCode(), a->GetHashCode());
    EXPECT_NE(a->Task(), b->Task());
    EXPECT_NE(a->Task(), ValueTask<>());
    EXPECT_EQ(ValueTask<>(), ValueTask<>::CompletedTask());

    auto c = std::make_shared<TaskCompletionSource<int>>();
    EXPECT_EQ(c->Task(), c->Task());
    EXPECT_NE(c->Task(), ValueTask<int>());
    EXPECT_EQ(c->Task().GetHashCode(), c->GetHashCode());
    // Taking the task of a task leads back to the same source, so the two compare equal.
    EXPECT_EQ(c->Task().Task(), c->Task());
    c->SetResult(3);
    EXPECT_EQ(c->Task().ToString(), "3");
    EXPECT_TRUE(a->TrySetResult());
    EXPECT_TRUE(b->TrySetResult());
}

}  // namespace
