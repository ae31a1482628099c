#pragma once
// Deep recursion (call-site creation, walks over call sites) continues on a fresh
// worker thread, blocking the caller, when the current thread's stack runs short;
// at most 16 such hops are open through one guard.

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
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
        static_assert(!std::is_reference_v<R>, "a hop hands back a value");
        ++_executionStackCount;
        struct Leave {
            std::atomic<int>& count;
            ~Leave() { --count; }
        } leave{_executionStackCount};
        const void* resolution = CurrentResolution();
        // The worker hands its result or error over to this thread and keeps nothing
        // of it: the error is released here, by its last holder, never later on the
        // worker while this thread may still be reading it.
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
        std::exception_ptr error;
        System::Threading::Tasks::Task<>::Run([&] {
            ContinuedResolution continued(resolution);
            try {
                if constexpr (std::is_void_v<R>) {
                    action(a, b);
                } else {
                    result.emplace(action(a, b));
                }
            } catch (...) {
                error = std::current_exception();
            }
        }).Wait();
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>) return std::move(*result);
    }

    // Hops currently open through this guard.
    int ExecutionStackCount() const { return _executionStackCount.load(); }

    // The resolution running on this thread: the thread's own, or on the worker of a
    // hop the one that hopped (its thread waits meanwhile). ResolutionLock is held by it.
    static const void* CurrentResolution();

    // The question "is enough stack left on this thread?", for every guard. By default
    // the platform's answer from the thread's real stack bounds. Set it before
    // resolving starts; an empty query restores the default.
    using StackQuery = std::function<bool()>;
    static void SetStackQuery(StackQuery query);
    static void ResetStackQuery() { SetStackQuery(nullptr); }

private:
    // Makes the worker of a hop run as the resolution that hopped.
    struct ContinuedResolution {
        explicit ContinuedResolution(const void* resolution);
        ~ContinuedResolution();
        const void* previous;
    };

    std::atomic<int> _executionStackCount{0};
};

// A recursive lock held by a resolution rather than by a thread. After a hop the worker
// may take again what the thread waiting for it holds, as that thread itself could
// (a factory on the worker resolving from the scope whose cache lock is held); any other
// thread waits. The outermost lock and its unlock run in one frame, so on one thread.
class ResolutionLock {
public:
    void lock() {
        const void* resolution = StackGuard::CurrentResolution();
        if (owner_.load(std::memory_order_relaxed) == resolution) {
            ++depth_;
            return;
        }
        mutex_.lock();
        owner_.store(resolution, std::memory_order_relaxed);
        depth_ = 1;
    }
    void unlock() {
        if (--depth_ != 0) return;
        owner_.store(nullptr, std::memory_order_relaxed);
        mutex_.unlock();
    }

private:
    std::mutex mutex_;
    std::atomic<const void*> owner_{nullptr};
    int depth_ = 0;
};

}  // namespace Norq
