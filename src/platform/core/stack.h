#pragma once
// Whether the current thread still has enough execution stack for deep recursion.

#include <cstddef>

namespace System::Runtime::CompilerServices {

struct RuntimeHelpers {
    // False when less than a safety margin of the thread's stack is left.
    static bool TryEnsureSufficientExecutionStack();
    // Raises InsufficientExecutionStackException when the margin is not left.
    static void EnsureSufficientExecutionStack();
    // Bytes of stack left below the caller's frame on this thread.
    static size_t RemainingStack();
};

}  // namespace System::Runtime::CompilerServices
