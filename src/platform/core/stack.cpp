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

// The lowest address of this thread's stack, looked up on first use; UINTPTR_MAX when
// the platform does not tell. Plain and in static TLS, so a read from this shared
// library is one load, not a call (it runs once per level of every deep walk).
[[gnu::tls_model("initial-exec")]] thread_local uintptr_t stackLow = 0;

[[gnu::noinline, gnu::cold]] uintptr_t LookUpStackLow() {
    uintptr_t low = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0) low = reinterpret_cast<uintptr_t>(addr);
        pthread_attr_destroy(&attr);
    }
    return low != 0 ? low : UINTPTR_MAX;
}
}  // namespace

size_t RuntimeHelpers::RemainingStack() {
    uintptr_t low = stackLow;
    if (low == 0) [[unlikely]] low = stackLow = LookUpStackLow();
    auto sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (sp < low) return SIZE_MAX;
    return sp - low;
}

bool RuntimeHelpers::TryEnsureSufficientExecutionStack() { return RemainingStack() > kMargin; }

void RuntimeHelpers::EnsureSufficientExecutionStack() {
    if (!TryEnsureSufficientExecutionStack()) throw InsufficientExecutionStackException();
}

}  // namespace System::Runtime::CompilerServices
