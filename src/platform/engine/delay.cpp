/*
 * Keeps pending delays ordered by due time and completes those that have fallen due whenever
 * RunDueDelays is called. Both sides share one mutex-guarded map, which ResetDelays empties
 * without setting any result.
 */
#include "platform/engine/delay.h"

#include <map>
#include <mutex>

#include "platform/core/exceptions.h"
#include "platform/engine/host.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/unhandled_error.h"

namespace Norq::Platform {

namespace {
struct Delays {
    std::mutex mutex;
    std::multimap<uint64_t, System::Threading::Tasks::TaskCompletionSource<>> due;
};
Delays& D() {
    static Delays* d = new Delays;
    return *d;
}
}  // namespace

System::Threading::Tasks::Task<> Delay(int32_t milliseconds) {
    if (milliseconds < 0) throw System::ArgumentOutOfRangeException("millisecondsDelay");
    if (milliseconds == 0) return System::Threading::Tasks::Task<>::CompletedTask();
    System::Threading::Tasks::TaskCompletionSource<> tcs;
    const uint64_t at = EngineHost::MonotonicMs() + static_cast<uint64_t>(milliseconds);
    std::lock_guard lock(D().mutex);
    D().due.emplace(at, tcs);
    return tcs.GetTask();
}

namespace detail {

void RunDueDelays() {
    const uint64_t now = EngineHost::MonotonicMs();
    // Sources are copied out under the lock and completed after it is released, because a
    // continuation may call Delay, which takes the same non-recursive mutex.
    std::vector<System::Threading::Tasks::TaskCompletionSource<>> ready;
    {
        std::lock_guard lock(D().mutex);
        // The present instant is included: at now = 1000, entries due at 900 and 1000 leave and
        // 1001 stays.
        auto end = D().due.upper_bound(now);
        for (auto it = D().due.begin(); it != end; ++it) ready.push_back(it->second);
        D().due.erase(D().due.begin(), end);
    }
    // Continuations run here, on the main thread.
    for (auto& t : ready) {
        // An error from one completion must not keep the remaining delays from completing.
        try {
            t.SetResult();
        } catch (...) {
            UnhandledError::Report(std::current_exception());
        }
    }
}

void ResetDelays() {
    std::lock_guard lock(D().mutex);
    D().due.clear();
}

}  // namespace detail
}  // namespace Norq::Platform
