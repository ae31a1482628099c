#include "toolbox/task/async_lock.h"

#include <exception>

#include "platform/core/type_builder.h"
#include "platform/engine/unhandled_error.h"

NORQ_TYPE(Norq::Game::AsyncManager) {
    b.Interfaces<System::IDisposable>().Ctor<>({});
}
NORQ_TYPE(Norq::Game::AsyncLock) {
    b.Interfaces<System::IDisposable>().Ctor<std::shared_ptr<Norq::Game::AsyncManager>>({System::Param("asyncManager")});
}

namespace Norq::Game {

AsyncManager::AsyncManager() = default;
AsyncManager::~AsyncManager() = default;

ValueTask<std::shared_ptr<AsyncLock>> AsyncManager::Wait() {
    if (_taskNumber++ == 0) {
        return ValueTask<std::shared_ptr<AsyncLock>>(std::make_shared<AsyncLock>(System::SharedFrom(this)));
    }
    auto tcs = std::make_shared<TaskCompletionSource<std::shared_ptr<AsyncLock>>>();
    _taskQueue.push_back(tcs);
    return tcs->Task();
}

void AsyncManager::Dispose() {}

void AsyncManager::Next() {
    --_taskNumber;
    if (_taskQueue.empty()) return;
    ++handOvers_;
    // Released by a holder that resumed inside an earlier hand-over: that hand-over's
    // loop passes the lock on once this call has returned, so a chain of holders that
    // release at once runs one after the other instead of nesting.
    if (handingOver_) return;
    auto self = System::SharedFrom(this);
    handingOver_ = true;
    std::exception_ptr error;
    while (handOvers_ > 0 && !_taskQueue.empty()) {
        --handOvers_;
        auto next = std::move(_taskQueue.front());
        _taskQueue.pop_front();
        // The next holder resumes here. An error of a callback continuation must not
        // strand the holders queued behind it: it leaves after the last hand-over.
        try {
            next->SetResult(std::make_shared<AsyncLock>(self));
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    handOvers_ = 0;
    handingOver_ = false;
    if (error) std::rethrow_exception(error);
}

AsyncLock::AsyncLock(std::shared_ptr<AsyncManager> asyncManager) : _asyncManager(std::move(asyncManager)) {}

namespace {
// The next holder runs inside the release; an error of its (callback) continuation has
// no caller to reach from a destructor.
void ReleaseFromDestructor(AsyncLock& token) noexcept {
    try {
        token.Dispose();
    } catch (...) {
        Platform::UnhandledError::Report(std::current_exception());
    }
}
}  // namespace

AsyncLock::~AsyncLock() {
    if (_asyncManager) ReleaseFromDestructor(*this);
}

void AsyncLock::Dispose() {
    // Detach first: the next holder runs inside Next() and may drop this token.
    if (auto manager = std::move(_asyncManager)) manager->Next();
}

AsyncLock::Scope::~Scope() {
    if (token_) ReleaseFromDestructor(*token_);
}

}  // namespace Norq::Game
