/*
 * Decides whether the current thread may recurse further, and tracks which resolution a thread
 * works for, so that ResolutionLock recognises its owner after a hop.
 */
#include "container/callsite/stack_guard.h"

#include "platform/core/exceptions.h"
#include "platform/core/stack.h"

namespace Norq {

namespace {
StackGuard::StackQuery& Query() {
    // Allocated once and never freed, so threads still running at exit can read it.
    static StackGuard::StackQuery* query = new StackGuard::StackQuery;
    return *query;
}

thread_local const void* continuedResolution = nullptr;
// Only its address is used, which differs between live threads.
thread_local const char ownResolution = 0;
}  // namespace

const void* StackGuard::CurrentResolution() {
    return continuedResolution != nullptr ? continuedResolution : &ownResolution;
}

StackGuard::ContinuedResolution::ContinuedResolution(const void* resolution) : previous(continuedResolution) {
    continuedResolution = resolution;
}

StackGuard::ContinuedResolution::~ContinuedResolution() { continuedResolution = previous; }

void StackGuard::SetStackQuery(StackQuery query) { Query() = std::move(query); }

bool StackGuard::TryEnterOnCurrentStack() {
    const auto& query = Query();
    bool enough = query ? query() : System::Runtime::CompilerServices::RuntimeHelpers::TryEnsureSufficientExecutionStack();
    if (enough) return true;
    // With 15 hops open the caller may open the sixteenth; with 16 open it throws.
    if (_executionStackCount.load() < MaxExecutionStackCount) return false;
    throw System::InsufficientExecutionStackException();
}

}  // namespace Norq
