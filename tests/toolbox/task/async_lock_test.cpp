#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/exceptions.h"
#include "toolbox/task/async_lock.h"

using namespace Norq::Game;

namespace {

std::vector<std::string> trace;

ValueTask<> Section(std::shared_ptr<AsyncManager> m, std::string name, std::shared_ptr<TaskCompletionSource<>> work) {
    auto token = co_await m->Wait();
    trace.push_back(name + " in");
    co_await work->Task();
    trace.push_back(name + " out");
    token->Dispose();
}

TEST(AsyncLock, FreeLockIsTakenAtOnceWithoutPromise) {
    auto m = std::make_shared<AsyncManager>();
    auto first = m->Wait();
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_EQ(first, ValueTask<std::shared_ptr<AsyncLock>>(first.Result())) << "inline token";
    ASSERT_NE(first.Result(), nullptr);
    first.Result()->Dispose();
    auto again = m->Wait();
    EXPECT_TRUE(again.IsCompleted());
    again.Result()->Dispose();
}

TEST(AsyncLock, HandedOverInsideDisposeInOrder) {
    auto m = std::make_shared<AsyncManager>();
    auto t1 = m->Wait();
    auto t2 = m->Wait();
    auto t3 = m->Wait();
    EXPECT_TRUE(t1.IsCompleted());
    EXPECT_FALSE(t2.IsCompleted());
    EXPECT_FALSE(t3.IsCompleted());
    bool handedOver = false;
    t2.GetAwaiter().OnCompleted([&] { handedOver = true; });
    t1.Result()->Dispose();
    EXPECT_TRUE(handedOver) << "inside Dispose";
    EXPECT_TRUE(t2.IsCompleted());
    EXPECT_FALSE(t3.IsCompleted());
    // A second Dispose of the same token does not release again.
    t1.Result()->Dispose();
    EXPECT_FALSE(t3.IsCompleted());
    t2.Result()->Dispose();
    EXPECT_TRUE(t3.IsCompleted());
    EXPECT_NE(t2.Result(), t3.Result());
    t3.Result()->Dispose();
    EXPECT_TRUE(m->Wait().IsCompleted()) << "free again";
}

TEST(AsyncLock, SectionsRunOneAtATimeFirstInFirstOut) {
    trace.clear();
    auto m = std::make_shared<AsyncManager>();
    std::vector<std::shared_ptr<TaskCompletionSource<>>> work;
    std::vector<ValueTask<>> sections;
    for (int i = 0; i < 4; ++i) {
        work.push_back(std::make_shared<TaskCompletionSource<>>());
        sections.push_back(Section(m, std::string("s").append(std::to_string(i)), work.back()));
    }
    EXPECT_EQ(trace, std::vector<std::string>{"s0 in"});
    // Finish them out of order: the lock still goes s0, s1, s2, s3.
    work[2]->SetResult();
    work[0]->SetResult();
    EXPECT_EQ(trace, (std::vector<std::string>{"s0 in", "s0 out", "s1 in"}));
    work[1]->SetResult();
    EXPECT_EQ(trace, (std::vector<std::string>{"s0 in", "s0 out", "s1 in", "s1 out", "s2 in", "s2 out", "s3 in"}));
    work[3]->SetResult();
    EXPECT_EQ(trace.back(), "s3 out");
    for (auto& s : sections) EXPECT_EQ(s.AwaiterState(), AwaiterState::Succeeded);
}

[[gnu::noinline]] uintptr_t StackPosition() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

ValueTask<> ShortSection(std::shared_ptr<AsyncManager> m, int index, std::vector<int>* order,
                         std::vector<uintptr_t>* stack) {
    auto token = co_await m->Wait();
    order->push_back(index);
    stack->push_back(StackPosition());
    token->Dispose();
}

// Each release hands the lock to a section that releases at once: the hand-overs follow
// one another instead of nesting, so a long queue cannot overflow the stack.
TEST(AsyncLock, AQueueOfShortSectionsRunsInOrderAtConstantStackDepth) {
    constexpr int kSections = 100000;
    auto m = std::make_shared<AsyncManager>();
    auto held = m->Wait();
    std::vector<int> order;
    std::vector<uintptr_t> stack;
    std::vector<ValueTask<>> sections;
    sections.reserve(kSections);
    for (int i = 0; i < kSections; ++i) sections.push_back(ShortSection(m, i, &order, &stack));
    held.Result()->Dispose();
    ASSERT_EQ(order.size(), static_cast<size_t>(kSections));
    for (int i = 0; i < kSections; ++i) ASSERT_EQ(order[static_cast<size_t>(i)], i);
    const auto [low, high] = std::minmax_element(stack.begin(), stack.end());
    EXPECT_EQ(*low, *high) << "every section resumes at the same depth";
    for (const auto& s : sections) ASSERT_EQ(s.AwaiterState(), AwaiterState::Succeeded);
    EXPECT_TRUE(m->Wait().IsCompleted()) << "free again";
}

// A callback continuation that releases and then raises: the holder queued behind it
// still gets the lock before the error leaves the first release.
TEST(AsyncLock, AnErrorOfAHandOverStrandsNobodyQueuedBehind) {
    auto m = std::make_shared<AsyncManager>();
    auto t1 = m->Wait();
    auto t2 = m->Wait();
    auto t3 = m->Wait();
    t2.GetAwaiter().OnCompleted([&] {
        t2.Result()->Dispose();
        throw System::InvalidOperationException("continuation failed");
    });
    EXPECT_THROW(t1.Result()->Dispose(), System::InvalidOperationException);
    ASSERT_TRUE(t3.IsCompleted());
    t3.Result()->Dispose();
    EXPECT_TRUE(m->Wait().IsCompleted());
}

// As C#'s `using`, an error ends the section's hold: the token releases when it is
// destroyed undisposed, and the scoped form releases even while copies of the token
// live on (the task that delivered it keeps one).
ValueTask<> FailingSection(std::shared_ptr<AsyncManager> m, std::shared_ptr<TaskCompletionSource<>> work) {
    auto token = co_await m->Wait();
    co_await work->Task();
    throw System::InvalidOperationException("section failed");
}

ValueTask<> ScopedSection(ValueTask<std::shared_ptr<AsyncLock>> wait, std::shared_ptr<TaskCompletionSource<>> work) {
    AsyncLock::Scope hold(co_await wait);
    co_await work->Task();
    throw System::InvalidOperationException("section failed");
}

TEST(AsyncLock, SectionThatRaisesReleasesTheLock) {
    for (const bool scoped : {false, true}) {
        SCOPED_TRACE(scoped ? "scoped" : "token");
        auto m = std::make_shared<AsyncManager>();
        auto held = m->Wait();  // the section queues behind this holder
        auto work = std::make_shared<TaskCompletionSource<>>();
        std::optional<ValueTask<std::shared_ptr<AsyncLock>>> kept;  // the caller keeps the section's task
        ValueTask<> section;
        if (scoped) {
            kept = m->Wait();
            section = ScopedSection(*kept, work);
        } else {
            section = FailingSection(m, work);
        }
        auto next = m->Wait();
        held.Result()->Dispose();
        work->SetResult();
        EXPECT_EQ(section.AwaiterState(), AwaiterState::Faulted);
        ASSERT_TRUE(next.IsCompleted()) << "the next holder waits for ever";
        next.Result()->Dispose();
        EXPECT_TRUE(m->Wait().IsCompleted());
    }
}

TEST(AsyncLock, NotReentrantAndDisposeOfManagerChangesNothing) {
    auto m = std::make_shared<AsyncManager>();
    auto held = m->Wait();
    auto again = m->Wait();
    EXPECT_FALSE(again.IsCompleted()) << "the holder's own Wait queues";
    m->Dispose();
    EXPECT_FALSE(again.IsCompleted());
    held.Result()->Dispose();
    EXPECT_TRUE(again.IsCompleted());
    again.Result()->Dispose();
}

}  // namespace
