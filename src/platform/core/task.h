#pragma once
// The platform's own task kind (C#'s System.Threading.Tasks.Task): work on a worker
// thread with a blocking wait, and a completion that continuations can follow.
// Thread-safe. The toolbox's ValueTask is a different, single-threaded kind.
//
// Threads: Run, Wait, Result, ContinueWith and a completion source's setters may be
// called from any thread. Run's work runs on a pool worker; a continuation runs on the
// thread that completes the task, or at once in ContinueWith's caller when the task has
// already completed. To come back to the main thread, await the task there (MainThread)
// or post (MainThread::Post). StartWorker may be called from any thread; ShutdownWorkers
// from the main thread once nothing posts work any more.

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/core/object.h"

namespace System::Threading::Tasks {

namespace detail {
template <class T>
struct TaskState {
    std::mutex mutex;
    std::condition_variable done;
    bool completed = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::vector<std::function<void()>> continuations;

    template <class F>
    void Complete(F&& store) {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard lock(mutex);
            if (completed) return;
            store();
            completed = true;
            run.swap(continuations);
        }
        done.notify_all();
        for (auto& c : run) c();
    }
};
// Runs `work` on the worker pool: a bounded set of threads (sized from the hardware)
// that start idle, so each job begins on a full stack. A worker that blocks waiting on
// a task does not count against the bound, so nested waits (the container's hops)
// cannot starve the pool. Joined at shutdown; after it, work runs on the caller.
void StartWorker(std::function<void()> work);
// Joins the pool once the queued work has run (the main job calls it before it
// returns; a static destructor does it otherwise). Idempotent.
void ShutdownWorkers();
// The pool's thread bound and its live threads (tests).
size_t WorkerLimit();
size_t WorkerThreads();
// Marks the current thread as waiting (a pool worker waiting lets the pool grow).
class BlockingRegion {
public:
    BlockingRegion();
    ~BlockingRegion();
    BlockingRegion(const BlockingRegion&) = delete;
    BlockingRegion& operator=(const BlockingRegion&) = delete;

private:
    bool worker_;
};
}  // namespace detail

template <class T = void>
class Task {
public:
    Task() = default;  // an empty handle; use CompletedTask() for a finished one

    static Task CompletedTask() requires std::is_void_v<T> {
        Task t(std::make_shared<detail::TaskState<T>>());
        t.state_->Complete([] {});
        return t;
    }
    template <class U = T>
        requires(!std::is_void_v<U>)
    static Task FromResult(U value) {
        Task t(std::make_shared<detail::TaskState<T>>());
        t.state_->Complete([&] { t.state_->value = std::move(value); });
        return t;
    }
    static Task FromException(std::exception_ptr error) {
        Task t(std::make_shared<detail::TaskState<T>>());
        t.state_->Complete([&] { t.state_->error = error; });
        return t;
    }
    // Runs `work` on a worker thread; the task completes with its result or error.
    template <class F>
    static Task Run(F work) {
        auto state = std::make_shared<detail::TaskState<T>>();
        detail::StartWorker([state, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    work();
                    state->Complete([] {});
                } else {
                    T result = work();
                    state->Complete([&] { state->value = std::move(result); });
                }
            } catch (...) {
                auto e = std::current_exception();
                state->Complete([&] { state->error = e; });
            }
        });
        return Task(std::move(state));
    }

    bool IsValid() const { return state_ != nullptr; }
    bool IsCompleted() const {
        std::lock_guard lock(state_->mutex);
        return state_->completed;
    }
    bool IsFaulted() const {
        std::lock_guard lock(state_->mutex);
        return state_->completed && state_->error;
    }
    std::exception_ptr Exception() const {
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }
    // Blocks until the task ends; raises its error again.
    void Wait() const {
        std::unique_lock lock(state_->mutex);
        if (!state_->completed) {
            lock.unlock();
            detail::BlockingRegion waiting;
            lock.lock();
            state_->done.wait(lock, [&] { return state_->completed; });
        }
        if (state_->error) std::rethrow_exception(state_->error);
    }
    // Blocks, then the result (or the error).
    decltype(auto) Result() const {
        Wait();
        if constexpr (!std::is_void_v<T>) return *state_->value;
    }
    // Runs `c` on the completing thread, or at once when already complete.
    void ContinueWith(std::function<void()> c) const {
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->completed) {
                state_->continuations.push_back(std::move(c));
                return;
            }
        }
        c();
    }

private:
    template <class>
    friend class TaskCompletionSource;
    explicit Task(std::shared_ptr<detail::TaskState<T>> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::TaskState<T>> state_;
};

// Completes a platform Task by hand.
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}
    Task<T> GetTask() const { return Task<T>(state_); }
    void SetResult() requires std::is_void_v<T> { state_->Complete([] {}); }
    template <class U = T>
        requires(!std::is_void_v<U>)
    void SetResult(U value) {
        state_->Complete([&] { state_->value = std::move(value); });
    }
    void SetException(std::exception_ptr e) {
        state_->Complete([&] { state_->error = e; });
    }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

}  // namespace System::Threading::Tasks

namespace System {
class IAsyncDisposable : public virtual Object {
    NORQ_INTERFACE(IAsyncDisposable)
public:
    virtual Threading::Tasks::Task<> DisposeAsync() = 0;
};
}  // namespace System
