#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/stack.h"
#include "platform/core/task.h"

using namespace System;
using namespace System::Threading::Tasks;

namespace {

TEST(PlatformTask, RunOnAWorkerAndWait) {
    auto caller = std::this_thread::get_id();
    auto t = Task<std::thread::id>::Run([] { return std::this_thread::get_id(); });
    EXPECT_NE(t.Result(), caller);
    EXPECT_TRUE(t.IsCompleted());

    auto failing = Task<>::Run([] { throw InvalidOperationException("worker"); });
    EXPECT_THROW(failing.Wait(), InvalidOperationException);
    EXPECT_TRUE(failing.IsFaulted());
}

TEST(PlatformTask, ContinuationsRunOnCompletion) {
    TaskCompletionSource<int> source;
    std::atomic<int> seen{0};
    source.GetTask().ContinueWith([&] { seen = source.GetTask().Result(); });
    EXPECT_EQ(seen, 0);
    source.SetResult(5);
    EXPECT_EQ(seen, 5);
    source.SetResult(6);  // a second completion changes nothing
    EXPECT_EQ(source.GetTask().Result(), 5);
    bool late = false;
    source.GetTask().ContinueWith([&] { late = true; });
    EXPECT_TRUE(late);
    EXPECT_TRUE(Task<>::CompletedTask().IsCompleted());
}

// What a job holds goes outside the pool's lock: the last reference to a service,
// let go on the worker, may start work of its own as it goes.
TEST(PlatformTask, WhatAJobHoldsMayStartWorkAsItGoes) {
    auto started = std::make_shared<std::promise<void>>();
    auto done = started->get_future();
    {
        std::shared_ptr<void> goesWithTheJob(nullptr, [started](void*) { Task<>::Run([started] { started->set_value(); }); });
        Task<>::Run([held = std::move(goesWithTheJob)] {});
    }
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the job's last reference waited for the pool's lock, held by its own worker";
        std::fflush(stdout);
        std::_Exit(1);  // that worker holds the lock for ever: the pool cannot shut down
    }
}

TEST(PlatformTask, WorkersAreBoundedAndNestedWaitsDoNotStarveThem) {
    std::vector<Task<int>> tasks;
    for (int i = 0; i < 200; ++i) tasks.push_back(Task<int>::Run([i] { return i; }));
    int sum = 0;
    for (auto& t : tasks) sum += t.Result();
    EXPECT_EQ(sum, 199 * 200 / 2);
    EXPECT_LE(detail::WorkerThreads(), detail::WorkerLimit());

    // Each level waits on the next from a worker: deeper than the bound, as the
    // container's hops may go, without a deadlock.
    const int depth = static_cast<int>(detail::WorkerLimit()) + 8;
    std::function<int(int)> nest = [&](int d) -> int {
        if (d == 0) return 0;
        return Task<int>::Run([&, d] { return nest(d - 1) + 1; }).Result();
    };
    EXPECT_EQ(Task<int>::Run([&] { return nest(depth); }).Result(), depth);
}

TEST(PlatformTask, ShutdownRunsQueuedWorkThatBusyWorkersGoOnToWaitFor) {
    // Every worker is busy, each with a job of its own queued behind them; the
    // shutdown starts, and only then do they wait for those jobs.
    const size_t n = detail::WorkerLimit();
    std::latch busy(static_cast<std::ptrdiff_t>(n));
    std::atomic<bool> release{false};
    std::vector<Task<int>> outer;
    for (size_t i = 0; i < n; ++i) {
        outer.push_back(Task<int>::Run([&] {
            auto own = Task<int>::Run([] { return 1; });
            busy.count_down();
            release.wait(false);
            return own.Result();
        }));
    }
    busy.wait();
    std::thread stopper([] { detail::ShutdownWorkers(); });
    // The shutdown has begun once new work runs on the caller.
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> ranHere{false};
    while (!ranHere) {
        detail::StartWorker([&] {
            if (std::this_thread::get_id() == caller) ranHere = true;
        });
        std::this_thread::yield();
    }
    release = true;
    release.notify_all();
    stopper.join();  // hung: the waiting workers could start no worker for the queue
    int sum = 0;
    for (auto& t : outer) sum += t.Result();
    EXPECT_EQ(sum, static_cast<int>(n));
    EXPECT_EQ(detail::WorkerThreads(), 0u);
}

TEST(PlatformTask, AfterShutdownWorkRunsOnTheCaller) {
    detail::ShutdownWorkers();
    auto caller = std::this_thread::get_id();
    EXPECT_EQ(Task<std::thread::id>::Run([] { return std::this_thread::get_id(); }).Result(), caller);
}

TEST(StackQuery, FreshThreadsHaveRoom) {
    using Runtime::CompilerServices::RuntimeHelpers;
    EXPECT_TRUE(RuntimeHelpers::TryEnsureSufficientExecutionStack());
    EXPECT_NO_THROW(RuntimeHelpers::EnsureSufficientExecutionStack());
    size_t here = RuntimeHelpers::RemainingStack();
    size_t deeper = [] {
        volatile char pad[4096];
        pad[0] = 1;
        return RuntimeHelpers::RemainingStack() + pad[0] * 0;
    }();
    EXPECT_LT(deeper, here);
}

}  // namespace
