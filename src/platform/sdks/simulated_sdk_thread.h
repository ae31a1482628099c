#pragma once
// The thread a simulated SDK answers from, as a device SDK does: jobs run one at a
// time in the order they were posted, and a result reaches the registered listener
// proxy through the runtime. An error coming back from the proxy is kept and the
// thread goes on, as a Java SDK logs and carries on.
//
// Threads: Post and ListenerErrors from any thread, a job included; WaitIdle and Stop
// from any thread but the SDK thread (not from a job). Jobs, and the listener proxies
// they reach, run on the SDK thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/java/headless_java_runtime.h"

namespace Norq::Platform {

class SimulatedSdkThread {
public:
    SimulatedSdkThread();
    ~SimulatedSdkThread();
    SimulatedSdkThread(const SimulatedSdkThread&) = delete;
    SimulatedSdkThread& operator=(const SimulatedSdkThread&) = delete;

    // Runs after every job posted before; dropped once the thread is stopping.
    void Post(std::function<void()> job);
    // Until every job posted so far has run, or the thread stopped. Not from a job.
    void WaitIdle();
    // Joins the thread; jobs not yet run are dropped. Idempotent; not from a job.
    void Stop();

    // Java calling `method` of `listener` (nothing when either is gone); a Java error
    // that comes back is kept in ListenerErrors, as is one a job raises itself.
    void CallListener(const std::weak_ptr<HeadlessJavaRuntime>& runtime, const std::shared_ptr<JavaProxy>& listener,
                      std::string_view method, std::vector<HeadlessValue> args);
    std::vector<std::string> ListenerErrors() const;

private:
    void Run();
    void Keep(const JavaException& e);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::vector<std::string> errors_;
    std::thread thread_;  // last: it starts once everything above is ready
};

}  // namespace Norq::Platform
