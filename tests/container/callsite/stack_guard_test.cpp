#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "container/callsite/stack_guard.h"
#include "fixtures.h"
#include "platform/core/exceptions.h"

namespace {

using namespace Norq;
using namespace Norq::Tests;
using System::TypeOf;

// The stack query answers "enough" `budget` times on each thread, then "short".
std::atomic<int> budget{0};
std::atomic<int> queries{0};

// Questions asked on this thread in the current round. The pool's workers outlive a
// test, so each thread's count restarts with each round (a test, or part of one).
std::atomic<int> questionRound{0};
int AskHere() {
    thread_local int countedRound = -1;
    thread_local int asked = 0;
    if (countedRound != questionRound) {
        countedRound = questionRound;
        asked = 0;
    }
    return ++asked;
}

class StackGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ++questionRound;
        queries = 0;
    }
    void TearDown() override { StackGuard::ResetStackQuery(); }
    static void ShortAfter(int perThread) {
        budget = perThread;
        StackGuard::SetStackQuery([] {
            ++queries;
            return AskHere() <= budget;
        });
    }
};

// Recurses `depth` times through the guard; records the deepest hop count.
struct Recursion {
    StackGuard guard;
    int deepest = 0;
    int Run(int depth) {
        if (!guard.TryEnterOnCurrentStack()) {
            return guard.RunOnEmptyStack([this](int d, int) { return Run(d); }, depth, 0);
        }
        deepest = std::max(deepest, guard.ExecutionStackCount());
        return depth == 0 ? 0 : 1 + Run(depth - 1);
    }
};

TEST_F(StackGuardTest, AStackThatIsNeverShortStaysOnTheCallingThread) {
    StackGuard::SetStackQuery([] {
        ++queries;
        return true;
    });
    Recursion r;
    EXPECT_EQ(r.Run(200), 200);
    EXPECT_EQ(r.deepest, 0);
    EXPECT_EQ(queries, 201);
}

TEST_F(StackGuardTest, HopsUntilSixteenAreOpenThenFails) {
    ShortAfter(3);
    Recursion finite;
    EXPECT_EQ(finite.Run(20), 20);  // 21 frames over 3 per thread: 6 hops
    EXPECT_EQ(finite.deepest, 6);
    EXPECT_EQ(finite.guard.ExecutionStackCount(), 0);

    ++questionRound;
    Recursion endless;
    EXPECT_THROW(endless.Run(1000000), System::InsufficientExecutionStackException);
    EXPECT_EQ(endless.deepest, StackGuard::MaxExecutionStackCount);
    EXPECT_EQ(endless.guard.ExecutionStackCount(), 0);  // restored on the way out of the error
}

TEST_F(StackGuardTest, AnErrorOnTheWorkerIsRaisedAgainUnchanged) {
    ShortAfter(0);
    StackGuard guard;
    ASSERT_FALSE(guard.TryEnterOnCurrentStack());
    auto caller = std::this_thread::get_id();
    std::thread::id worker;
    try {
        guard.RunOnEmptyStack(
            [&](int, int) -> int {
                worker = std::this_thread::get_id();
                throw System::InvalidOperationException("from the worker");
            },
            1, 2);
        ADD_FAILURE();
    } catch (const System::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "from the worker");
    }
    EXPECT_NE(worker, caller);
    EXPECT_EQ(guard.ExecutionStackCount(), 0);
}

// An error that notes the thread on which its last holder let it go.
class NotedError : public System::InvalidOperationException {
public:
    explicit NotedError(std::shared_ptr<std::atomic<std::thread::id>> releasedOn)
        : InvalidOperationException("noted"), releasedOn_(std::move(releasedOn)) {}
    ~NotedError() override { releasedOn_->store(std::this_thread::get_id()); }

private:
    std::shared_ptr<std::atomic<std::thread::id>> releasedOn_;
};

// The worker hands its error over to the waiting thread and keeps nothing of it: when
// the catch that read it ends, the error is gone, let go on that thread. A worker
// still holding it would let it go a moment later, racing the reader; four callers
// side by side, many rounds each, make that moment likely to show.
TEST_F(StackGuardTest, AnErrorOnTheWorkerIsLetGoWhereItIsCaught) {
    ShortAfter(0);
    std::atomic<int> strays{0};
    auto rounds = [&] {
        StackGuard guard;
        const auto caller = std::this_thread::get_id();
        for (int round = 0; round < 250; ++round) {
            auto releasedOn = std::make_shared<std::atomic<std::thread::id>>();
            try {
                guard.RunOnEmptyStack([&](int, int) -> int { throw NotedError(releasedOn); }, 0, 0);
            } catch (const NotedError& e) {
                if (e.Message() != "noted") ++strays;
            }
            if (releasedOn->load() != caller) ++strays;
        }
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) callers.emplace_back(rounds);
    for (auto& t : callers) t.join();
    EXPECT_EQ(strays.load(), 0) << "errors let go on a worker after their catch had ended";
}

TEST_F(StackGuardTest, CallSiteCreationContinuesTheChainAcrossHops) {
    ShortAfter(2);
    // A chain of services: each needs the previous one through a constructor.
    auto factory = BuildFactory({ServiceDescriptor::Singleton<IA, A>(), ServiceDescriptor::Singleton<IB, B>(),
                                 ServiceDescriptor::Singleton<TwoCtors, TwoCtors>(),
                                 ServiceDescriptor::Singleton<Defaults, Defaults>()});
    auto site = CallSiteOf(*factory, TypeOf<TwoCtors>());
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(static_cast<ConstructorCallSite&>(*site).ParameterCallSites().size(), 2u);
    EXPECT_NE(CallSiteOf(*factory, TypeOf<Defaults>()), nullptr);
    EXPECT_GT(queries, 2);
}

TEST_F(StackGuardTest, ACycleMetAfterAHopFailsInsteadOfWaitingForTheCallersLock) {
    ShortAfter(1);  // every nested creation hops, while the caller holds its type lock
    auto factory = BuildFactory({ServiceDescriptor::Singleton<Cycle::A, Cycle::A>(),
                                 ServiceDescriptor::Singleton<Cycle::IB, Cycle::B>()});
    try {
        CallSiteOf(*factory, TypeOf<Cycle::A>());
        ADD_FAILURE();
    } catch (const System::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(),
                  "CircularDependencyException\nNorq.Tests.Cycle.A -> Norq.Tests.Cycle.IB(Norq.Tests.Cycle.B) -> "
                  "Norq.Tests.Cycle.A");
    }
}

// Two threads resolve the two ends of a cycle at once. The stack query, asked at each
// creation step, lines them up: each waits (briefly) at its nested step until the
// other has got as far, so each would hold the lock of its own outer type. Both end in
// the circular-dependency error; a worker that never ends is reported, not waited for.
TEST_F(StackGuardTest, ThreadsResolvingBothEndsOfACycleAtOnceBothFail) {
    auto factory = BuildFactory({ServiceDescriptor::Singleton<Cycle::A, Cycle::A>(),
                                 ServiceDescriptor::Singleton<Cycle::IB, Cycle::B>()});
    std::atomic<int> atNestedStep{0};
    StackGuard::SetStackQuery([&] {
        if (AskHere() == 2) {
            ++atNestedStep;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            while (atNestedStep < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        }
        return true;
    });
    auto resolve = [&](const System::Type* type) {
        auto errors = std::make_shared<std::promise<std::string>>();
        auto message = errors->get_future();
        std::thread([&factory, type, errors] {
            try {
                CallSiteOf(*factory, type);
                errors->set_value("no error");
            } catch (const System::InvalidOperationException& e) {
                errors->set_value(e.Message().substr(0, e.Message().find('\n')));
            }
        }).detach();
        return message;
    };
    auto a = resolve(TypeOf<Cycle::A>());
    auto b = resolve(TypeOf<Cycle::IB>());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    ASSERT_EQ(a.wait_until(deadline), std::future_status::ready) << "deadlocked";
    ASSERT_EQ(b.wait_until(deadline), std::future_status::ready) << "deadlocked";
    EXPECT_EQ(a.get(), "CircularDependencyException");
    EXPECT_EQ(b.get(), "CircularDependencyException");
}

}  // namespace
