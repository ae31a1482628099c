#pragma once
// Work for the main thread, from any thread, and awaiting platform tasks from code
// that runs on the main thread.
//
//   MainThread::Post([=] { ... });            // runs at the start of the next frame
//
//   Norq::Game::ValueTask<> Load() {          // a toolbox coroutine on the main thread
//       auto table = co_await Task<Table>::Run(BuildTable);   // built on a worker
//       Use(table);                                           // back on the main thread
//   }
//
// Awaiting a platform Task suspends until it completes and then resumes the
// coroutine on the main thread, at the start of a frame (at once, when the task is
// already complete and the awaiting code runs on the main thread). Its error is
// raised at the await. EngineHost::Reset drops what is queued: a coroutine waiting
// there is never resumed, so tests run the frames that finish their work.

#include <coroutine>
#include <functional>
#include <utility>

#include "platform/core/task.h"

namespace Norq::Platform {

struct MainThread {
    // Thread-safe. Posts made while the queue drains run in the next frame.
    static void Post(std::function<void()> work);
    static bool IsMainThread();
    // Runs what is queued now (the host does this at frame start).
    static void Drain();
    static void Reset();
};

template <class T>
class MainThreadTaskAwaiter {
public:
    explicit MainThreadTaskAwaiter(System::Threading::Tasks::Task<T> task) : task_(std::move(task)) {}
    bool await_ready() const { return task_.IsCompleted() && MainThread::IsMainThread(); }
    void await_suspend(std::coroutine_handle<> h) const {
        task_.ContinueWith([h] { MainThread::Post([h] { h.resume(); }); });
    }
    decltype(auto) await_resume() const {
        if constexpr (std::is_void_v<T>) {
            task_.Wait();
        } else {
            return T(task_.Result());
        }
    }

private:
    System::Threading::Tasks::Task<T> task_;
};

// Awaits `task` and goes on on the main thread.
template <class T>
MainThreadTaskAwaiter<T> ResumeOnMainThread(System::Threading::Tasks::Task<T> task) {
    return MainThreadTaskAwaiter<T>(std::move(task));
}

}  // namespace Norq::Platform

namespace System::Threading::Tasks {
template <class T>
Norq::Platform::MainThreadTaskAwaiter<T> operator co_await(Task<T> task) {
    return Norq::Platform::MainThreadTaskAwaiter<T>(std::move(task));
}
}  // namespace System::Threading::Tasks
