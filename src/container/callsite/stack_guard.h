#pragma once
// Deep recursion (call-site creation, walks over call sites) continues on a fresh
// worker thread, blocking the caller, when the current thread's stack runs short;
// at most 16 such hops are open through one guard.

#include <atomic>
#include <functional>
#include <type_traits>

#include "platform/core/task.h"

namespace Norq {

class StackGuard {
public:
    static constexpr int MaxExecutionStackCount = 16;

    // Whether enough stack is left here. False asks the caller to continue through
    // RunOnEmptyStack; with 16 hops open and the stack still short, the
    // insufficient-execution-stack error.
    bool TryEnterOnCurrentStack();

    // Runs action(a, b) on a worker thread and waits for it; its result, or its
    // error raised again unchanged.
    template <class F, class A1, class A2>
    auto RunOnEmptyStack(F&& action, A1&& a, A2&& b) -> std::invoke_result_t<F&, A1&, A2&> {
        using R = std::invoke_result_t<F&, A1&, A2&>;
        ++_executionStackCount;
        struct Leave {
            std::atomic<int>& count;
            ~Leave() { --count; }
        } leave{_executionStackCount};
        auto task = System::Threading::Tasks::Task<R>::Run([&]() -> R { return action(a, b); });
        if constexpr (std::is_void_v<R>) {
            task.Wait();
        } else {
            return task.Result();
        }
    }

    // Hops currently open through this guard.
    int ExecutionStackCount() const { return _executionStackCount.load(); }

    // The question "is enough stack left on this thread?", for every guard. By default
    // the platform's answer from the thread's real stack bounds. Set it before
    // resolving starts; an empty query restores the default.
    using StackQuery = std::function<bool()>;
    static void SetStackQuery(StackQuery query);
    static void ResetStackQuery() { SetStackQuery(nullptr); }

private:
    std::atomic<int> _executionStackCount{0};
};

}  // namespace Norq
