#include "platform/sdks/simulated_sdk_thread.h"

namespace Norq::Platform {

SimulatedSdkThread::SimulatedSdkThread() : thread_([this] { Run(); }) {}

SimulatedSdkThread::~SimulatedSdkThread() { Stop(); }

void SimulatedSdkThread::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void SimulatedSdkThread::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) break;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        try {
            job();
        } catch (const JavaException& e) {
            // The SDK's own Java failed (it could not make a bean): kept, as from the listener.
            Keep(e);
        }
        job = nullptr;  // what it captured goes outside the lock
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
    auto dropped = std::move(jobs_);
    lock.unlock();
}

void SimulatedSdkThread::WaitIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_ || (jobs_.empty() && !busy_); });
}

void SimulatedSdkThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SimulatedSdkThread::CallListener(const std::weak_ptr<HeadlessJavaRuntime>& runtime,
                                      const std::shared_ptr<JavaProxy>& listener, std::string_view method,
                                      std::vector<HeadlessValue> args) {
    auto java = runtime.lock();
    if (!java || !listener) return;
    try {
        java->CallProxy(listener, method, std::move(args));
    } catch (const JavaException& e) {
        Keep(e);
    }
}

void SimulatedSdkThread::Keep(const JavaException& e) {
    std::lock_guard lock(mutex_);
    errors_.push_back(e.Message());
}

std::vector<std::string> SimulatedSdkThread::ListenerErrors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

}  // namespace Norq::Platform
