#include "platform/engine/unhandled_error.h"

#include <mutex>

#include "platform/core/exceptions.h"
#include "platform/log/engine_log.h"

namespace Norq::Platform {

namespace {
struct HookSlot {
    std::mutex mutex;
    std::function<void(std::exception_ptr)> hook;
};
HookSlot& Slot() {
    static HookSlot* slot = new HookSlot;
    return *slot;
}
}  // namespace

void UnhandledError::Report(std::exception_ptr error) noexcept {
    std::function<void(std::exception_ptr)> hook;
    {
        std::lock_guard lock(Slot().mutex);
        hook = Slot().hook;
    }
    try {
        if (hook) {
            hook(error);
        } else {
            EngineLog::LogError(System::ExceptionText(error));
        }
    } catch (...) {
        // A failing report has nowhere further to go.
    }
}

void UnhandledError::SetHook(std::function<void(std::exception_ptr)> hook) {
    std::lock_guard lock(Slot().mutex);
    Slot().hook = std::move(hook);
}
void UnhandledError::ResetHook() { SetHook(nullptr); }

}  // namespace Norq::Platform
