#include "platform/core/stack.h"

#include <pthread.h>

#include <cstdint>

#include "platform/core/exceptions.h"

namespace System::Runtime::CompilerServices {

namespace {
// Sanitizers make frames several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMargin = 256 * 1024;
#else
constexpr size_t kMargin = 64 * 1024;
#endif

struct StackBounds {
    uintptr_t low = 0;
    StackBounds() {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) low = reinterpret_cast<uintptr_t>(addr);
            pthread_attr_destroy(&attr);
        }
    }
};
}  // namespace

size_t RuntimeHelpers::RemainingStack() {
    thread_local StackBounds bounds;
    char here;
    auto sp = reinterpret_cast<uintptr_t>(&here);
    if (bounds.low == 0 || sp < bounds.low) return SIZE_MAX;
    return sp - bounds.low;
}

bool RuntimeHelpers::TryEnsureSufficientExecutionStack() { return RemainingStack() > kMargin; }

void RuntimeHelpers::EnsureSufficientExecutionStack() {
    if (!TryEnsureSufficientExecutionStack()) throw InsufficientExecutionStackException();
}

}  // namespace System::Runtime::CompilerServices
