#pragma once
// A first-in-first-out asynchronous lock for one thread: await Wait(), work (which
// may await), then Dispose() the token. The lock passes straight from the releasing
// party to the oldest waiter, which resumes inside that Dispose() call. A holder that
// releases while it runs inside such a hand-over passes the lock on when its code has
// returned to that hand-over (so 100,000 sections releasing at once do not nest).
//
//   auto token = co_await manager->Wait();
//   ...
//   token->Dispose();
//
// As C#'s `using` does, an error ends the hold: a token destroyed undisposed releases,
// and the scoped form releases at the end of its block even while copies of the token
// live on (a kept ValueTask of Wait() holds one):
//
//   AsyncLock::Scope hold(co_await manager->Wait());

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
    bool handingOver_ = false;  // a Next() is resuming a holder
    int32_t handOvers_ = 0;     // releases that loop still has to pass on
};

class AsyncLock : public System::IDisposable {
    NORQ_OBJECT(AsyncLock)
public:
    class Scope;

    explicit AsyncLock(std::shared_ptr<AsyncManager> asyncManager);
    // Releases the lock when it was not disposed.
    ~AsyncLock() override;
    // Releases the lock once; a second call does nothing.
    void Dispose() override;

private:
    std::shared_ptr<AsyncManager> _asyncManager;
};

// Holds a token for a block and disposes it when the block ends, by error or not.
class AsyncLock::Scope {
public:
    explicit Scope(std::shared_ptr<AsyncLock> token) : token_(std::move(token)) {}
    Scope(Scope&& other) noexcept = default;
    Scope& operator=(Scope&&) = delete;
    ~Scope();

    const std::shared_ptr<AsyncLock>& Token() const { return token_; }

private:
    std::shared_ptr<AsyncLock> token_;
};

}  // namespace Norq::Game
