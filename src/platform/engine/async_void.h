#pragma once
// The platform's own fire-and-forget kind (C#'s `async void`), for entry points that
// the engine or the start-up drives: the first step runs in the caller, and an error
// that leaves the method goes to the host's unhandled-error report, never to the caller.
//
//   Norq::Platform::AsyncVoid StartInit() { co_await Something(); ... }

#include <coroutine>

#include "platform/engine/unhandled_error.h"

namespace Norq::Platform {

class AsyncVoid {
public:
    class promise_type {
    public:
        AsyncVoid get_return_object() const noexcept { return AsyncVoid(); }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { UnhandledError::Report(std::current_exception()); }
    };
    AsyncVoid() noexcept {}
};

}  // namespace Norq::Platform
