#include "platform/core/task.h"

#include <algorithm>
#include <deque>

#include "platform/core/type_builder.h"

namespace System::Threading::Tasks::detail {

namespace {

thread_local bool t_poolWorker = false;

class WorkerPool {
public:
    WorkerPool() : limit_(std::max<size_t>(2, std::thread::hardware_concurrency())) {}

    void Submit(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                queue_.push_back(std::move(work));
                if (idle_ > 0) {
                    wake_.notify_one();
                } else {
                    MaybeSpawnLocked();
                }
                return;
            }
        }
        work();  // after shutdown, on the caller
    }

    void EnterBlocking() {
        std::lock_guard lock(mutex_);
        ++blocked_;
        // Queued work may be what this worker waits for; also during shutdown, which
        // waits for the queue (and joins this thread too).
        if (!queue_.empty() && idle_ == 0) MaybeSpawnLocked(/*duringShutdown=*/true);
    }
    void LeaveBlocking() {
        std::lock_guard lock(mutex_);
        --blocked_;
    }

    void Shutdown() {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        wake_.notify_all();
        // Rounds: a worker waiting on queued work may start one more worker meanwhile.
        for (;;) {
            std::vector<std::thread> threads;
            {
                std::lock_guard lock(mutex_);
                threads.swap(threads_);
            }
            if (threads.empty()) return;
            for (auto& t : threads) {
                if (t.get_id() == std::this_thread::get_id()) t.detach();
                else t.join();
            }
        }
    }

    size_t Limit() const { return limit_; }
    size_t Threads() {
        std::lock_guard lock(mutex_);
        return threads_.size();
    }

private:
    // At most `limit_` running workers; waiting ones do not count (up to a hard cap).
    void MaybeSpawnLocked(bool duringShutdown = false) {
        if (stopping_ && !duringShutdown) return;
        if (threads_.size() >= limit_ + blocked_ || threads_.size() >= limit_ + kMaxBlocked) return;
        threads_.emplace_back([this] { Loop(); });
    }

    void Loop() {
        t_poolWorker = true;
        std::unique_lock lock(mutex_);
        for (;;) {
            while (queue_.empty() && !stopping_) {
                ++idle_;
                wake_.wait(lock);
                --idle_;
            }
            if (queue_.empty()) return;  // stopping, and the queue has run
            auto work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            try {
                work();
            } catch (...) {
                // Task::Run keeps its errors in the task; raw work has nowhere to report.
            }
            // What the job holds goes outside the lock: its destructors may start work.
            work = nullptr;
            lock.lock();
        }
    }

    static constexpr size_t kMaxBlocked = 64;
    const size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    size_t blocked_ = 0;
    bool stopping_ = false;
};

WorkerPool& Pool() {
    static WorkerPool* pool = new WorkerPool;
    // Joins the workers when the process ends, if the main job has not already.
    static struct Joiner {
        ~Joiner() { Pool().Shutdown(); }
    } joiner;
    return *pool;
}

}  // namespace

void StartWorker(std::function<void()> work) { Pool().Submit(std::move(work)); }
void ShutdownWorkers() { Pool().Shutdown(); }
size_t WorkerLimit() { return Pool().Limit(); }
size_t WorkerThreads() { return Pool().Threads(); }

BlockingRegion::BlockingRegion() : worker_(t_poolWorker) {
    if (worker_) Pool().EnterBlocking();
}
BlockingRegion::~BlockingRegion() {
    if (worker_) Pool().LeaveBlocking();
}

}  // namespace System::Threading::Tasks::detail

NORQ_TYPE(System::IAsyncDisposable) {}
