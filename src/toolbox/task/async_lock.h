#pragma once
// A first-in-first-out asynchronous lock for one thread: await Wait(), work (which
// may await), then Dispose() the token. The lock passes straight from the releasing
// party to the oldest waiter, which resumes inside that Dispose() call.
//
//   auto token = co_await manager->Wait();
//   ...
//   token->Dispose();

#include <cstdint>
#include <deque>
#include <memory>

#include "platform/core/system.h"
#include "toolbox/task/value_task.h"

namespace Norq::Game {

class AsyncLock;

// Owned by a shared_ptr: the tokens keep their manager alive.
class AsyncManager : public System::IDisposable {
    NORQ_OBJECT(AsyncManager)
public:
    AsyncManager();
    ~AsyncManager() override;

    // Complete at once when the lock is free, else queued behind the earlier callers.
    // Not re-entrant: the holder's own Wait() queues like any other.
    ValueTask<std::shared_ptr<AsyncLock>> Wait();
    // Does nothing: waiting parties keep waiting.
    void Dispose() override;

    // Passes the lock on (called by AsyncLock::Dispose).
    void Next();

private:
    std::deque<std::shared_ptr<TaskCompletionSource<std::shared_ptr<AsyncLock>>>> _taskQueue;
    int32_t _taskNumber = 0;
};

class AsyncLock : public System::IDisposable {
    NORQ_OBJECT(AsyncLock)
public:
    explicit AsyncLock(std::shared_ptr<AsyncManager> asyncManager);
    ~AsyncLock() override;
    // Releases the lock once; a second call does nothing.
    void Dispose() override;

private:
    std::shared_ptr<AsyncManager> _asyncManager;
};

}  // namespace Norq::Game
