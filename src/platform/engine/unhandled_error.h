#pragma once
// The host's report of unhandled errors: where an error goes that escaped a
// fire-and-forget entry point of the platform's own kind (AsyncVoid) or any other
// callback with no caller left to catch it. By default the error's full text goes to
// the engine log's error channel; the host (or a test) may install its own hook.

#include <exception>
#include <functional>

namespace Norq::Platform {

struct UnhandledError {
    static void Report(std::exception_ptr error) noexcept;
    // nullptr restores the default (the engine log).
    static void SetHook(std::function<void(std::exception_ptr)> hook);
    static void ResetHook();
};

}  // namespace Norq::Platform
