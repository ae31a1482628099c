/*
 * Drives completion of the task types: a source moves once from Pending to a final state, then
 * releases the one continuation registered on it. Continuations that are coroutines run through a
 * per-thread resume loop, and a method ending under that loop hands its awaiting party back to it
 * instead of resuming it on top of itself. The builders create a completion source only when a
 * method suspends, fails or is finished through Finish. The loop and the suspend scopes live in
 * thread-locals, so each thread sees just its own.
 */
#include "platform/core/type_builder.h"
#include "platform/engine/unhandled_error.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/task/value_task.h"

NORQ_TYPE(Norq::Game::IAwaiterBase) {}
NORQ_TYPE(Norq::Game::TaskCompletionSource<void>) {
    b.Named("Norq.Game", "TaskCompletionSource").Ctor<>({});
}

namespace Norq::Game {

std::string ToText(AwaiterState state) {
    switch (state) {
        case AwaiterState::Pending: return "Pending";
        case AwaiterState::Succeeded: return "Succeeded";
        case AwaiterState::Faulted: return "Faulted";
        case AwaiterState::Cancel: return "Cancel";
    }
    // Reached for a value outside the enum, such as 7, which is passed on as its number.
    return System::ToText(static_cast<int32_t>(state));
}

// ---------------------------------------------------------------------------
// Resuming coroutines

namespace {

// One resume loop on the stack: `running` is the coroutine it resumed last; a
// method ending directly under it leaves its awaiting party in `next`.
struct ResumeLoop {
    std::coroutine_handle<> running;
    Continuation next;
};
// Innermost loop and innermost registering coroutine of this thread; both are null when there is
// none.
thread_local ResumeLoop* tCurrentLoop = nullptr;
thread_local detail::SuspendScope* tSuspendScope = nullptr;

}  // namespace

namespace detail {

// If A awaits B and B awaits C, resuming C leaves B in `next`, the loop resumes B, which leaves A,
// and then A runs. Each resume has returned before the following one starts, so the depth stays at
// one.
void ResumeCoroutine(std::coroutine_handle<> h) {
    ResumeLoop loop{h, nullptr};
    // Puts the outer loop back even when a continuation throws; otherwise tCurrentLoop would point
    // at a dead stack object.
    struct Restore {
        ResumeLoop* outer;
        ~Restore() { tCurrentLoop = outer; }
    } restore{std::exchange(tCurrentLoop, &loop)};
    while (loop.running) {
        loop.running.resume();
        // Emptied on each round, so a coroutine that merely suspends again leaves nothing here and
        // the loop ends.
        Continuation next = std::exchange(loop.next, nullptr);
        loop.running = next.Coroutine();
        // A callback runs here, out of the ended method's frame, so its error passes
        // out of the call that completed the awaited task.
        if (!loop.running) next();
    }
}

// On false `next` is untouched and the caller must still run it. The comparison with `running`
// rejects a method that was started inside the resumed one and so does not sit directly under the
// loop.
bool TryHandOff(std::coroutine_handle<> self, Continuation& next) {
    ResumeLoop* loop = tCurrentLoop;
    if (!loop || loop->running != self) return false;
    loop->next = std::move(next);
    return true;
}

SuspendScope::SuspendScope(std::coroutine_handle<> h) : coroutine_(h), outer_(tSuspendScope) { tSuspendScope = this; }
SuspendScope::~SuspendScope() { tSuspendScope = outer_; }

// Returns the coroutine to continue with once `self` has ended. The no-op handle means that there
// is nobody to resume, that the loop has taken `next`, or that a callback has already run here.
std::coroutine_handle<> AfterMethodEnded(std::coroutine_handle<> self, Continuation next) noexcept {
    if (!next || TryHandOff(self, next)) return std::noop_coroutine();
    if (std::coroutine_handle<> c = next.Coroutine()) return c;
    // Resumed by a foreign awaiter, not by a completion of ours: no caller to reach.
    try {
        next();
    } catch (...) {
        ReportContinuationError(std::current_exception());
    }
    return std::noop_coroutine();
}

void ReportContinuationError(std::exception_ptr error) noexcept { Platform::UnhandledError::Report(std::move(error)); }

}  // namespace detail

// The whole chain of scopes is searched, since the coroutine that is registering may not be the
// innermost one. Resuming it here would re-enter a coroutine that is still in the middle of
// suspending.
void Continuation::operator()() const {
    if (coroutine_) {
        // Completed while its coroutine is still registering: it goes on without suspending.
        for (detail::SuspendScope* s = tSuspendScope; s; s = s->outer_) {
            if (s->coroutine_ == coroutine_) {
                s->resumedInline_ = true;
                return;
            }
        }
        detail::ResumeCoroutine(coroutine_);
    } else if (callback_) {
        callback_();
    }
}

// ---------------------------------------------------------------------------
// Promises

namespace detail {

std::string StateText(State state) {
    std::string text = "(";
    text += ToText(state);
    text += ')';
    return text;
}

void ThrowNotCompleted() {
    throw System::NotSupportedException(
        "does not allow call GetResult directly when task not completed. Please use 'await'.");
}
void ThrowAlreadyCompleted(const char* text) { throw System::InvalidOperationException(text); }
void ThrowCanceled() { throw System::OperationCanceledException(); }
void WarnCanceled() { NorqLog::Warning(LogTag::Task, "Current Task is Canceled"); }

// Rethrows to test the dynamic type, so classes derived from OperationCanceledException count as
// well; a null pointer does not.
bool IsCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const System::OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Yields the exception being handled if `error` is that very object, compared by address. This
// keeps its full dynamic type, which a copy made through the base reference would lose; otherwise
// the result is null.
std::exception_ptr CurrentIfSame(const std::exception& error) noexcept {
    std::exception_ptr current = std::current_exception();
    if (!current) return nullptr;
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& handled) {
        if (&handled == &error) return current;
    } catch (...) {
    }
    return nullptr;
}

void CheckError(const std::exception_ptr& error) {
    // A fault without an error would have nothing to rethrow.
    if (!error) throw System::ArgumentNullException("exception");
}

void PromiseCore::Register(Continuation continuation) {
    // Already final: the continuation runs at once on the caller's stack and is not stored.
    if (_state != State::Pending) {
        continuation();
        return;
    }
    // One slot: a second registration, empty or not, would silently replace the
    // first waiting party, which would then never resume.
    if (_continuation) {
        throw System::InvalidOperationException(
            "The task is already awaited: a task can be awaited by one party at a time.");
    }
    _continuation = std::move(continuation);
}

}  // namespace detail

TaskCompletionSource<void>::TaskCompletionSource() = default;
TaskCompletionSource<void>::~TaskCompletionSource() = default;

ValueTask<> TaskCompletionSource<void>::Task() {
    return ValueTask<>(std::shared_ptr<IAwaiter<>>(System::SharedFrom(this)));
}

void TaskCompletionSource<void>::GetResult() {
    switch (_state) {
        case detail::State::Pending: detail::ThrowNotCompleted();
        case detail::State::Succeeded: return;
        case detail::State::Cancel:
            // Cancelled without an exception: the awaiting code gets a warning in the log and goes
            // on as if the task had succeeded. With an exception stored, that one is rethrown
            // below.
            if (!_exception) {
                detail::WarnCanceled();
                return;
            }
            [[fallthrough]];
        default: std::rethrow_exception(_exception);
    }
}

bool TaskCompletionSource<void>::TrySetResult() {
    if (_state != detail::State::Pending) return false;
    // The state is final before the continuation runs, because the continuation may call
    // GetResult, which throws while Pending, or try to complete the source again, which must then
    // return false.
    _state = detail::State::Succeeded;
    RunContinuation();
    return true;
}
void TaskCompletionSource<void>::SetResult() {
    if (!TrySetResult()) detail::ThrowAlreadyCompleted("TaskT_TransitionToFinal_AlreadyCompleted");
}
bool TaskCompletionSource<void>::TrySetException(std::exception_ptr error) {
    // Checked before the state, so a null error throws even on a source that has already
    // completed.
    detail::CheckError(error);
    if (_state != detail::State::Pending) return false;
    _exception = std::move(error);
    _state = detail::State::Faulted;
    RunContinuation();
    return true;
}
void TaskCompletionSource<void>::SetException(std::exception_ptr error) {
    if (!TrySetException(std::move(error))) detail::ThrowAlreadyCompleted("TaskT_TransitionToFinal_AlreadyCompleted");
}
bool TaskCompletionSource<void>::TrySetCanceled() { return TrySetCanceled(nullptr); }
bool TaskCompletionSource<void>::TrySetCanceled(std::exception_ptr cancellation) {
    if (_state != detail::State::Pending) return false;
    _exception = std::move(cancellation);
    _state = detail::State::Cancel;
    RunContinuation();
    return true;
}

// Completes like the TrySet methods but returns the waiting party instead of running it, so the
// caller decides when it resumes. A cancellation error gives Cancel and is kept, so GetResult
// rethrows it. On a completed source nothing changes and the result is empty.
Continuation TaskCompletionSource<void>::CompleteDeferred(std::exception_ptr error) {
    if (_state != detail::State::Pending) return {};
    if (error) {
        _state = detail::IsCancellation(error) ? detail::State::Cancel : detail::State::Faulted;
        _exception = std::move(error);
    } else {
        _state = detail::State::Succeeded;
    }
    return TakeContinuation();
}

// ---------------------------------------------------------------------------
// Tasks and builders

std::string ValueTask<void>::ToString() const {
    // A succeeded task prints "()", a waiting one "(Pending)".
    const auto state = AwaiterState();
    if (state == detail::State::Succeeded) return "()";
    return detail::StateText(state);
}

ValueTask<> MyAsyncTaskMethodBuilder<void>::Task() {
    // Without a suspension or an existing source, no source is allocated and a default ValueTask
    // is returned.
    if (!_tcs && _moveNext) _tcs = std::make_shared<TaskCompletionSource<>>();
    return _tcs ? _tcs->Task() : ValueTask<>();
}

ValueTask<> MyAsyncTaskMethodBuilder<void>::TaskAfterFirstSuspension() {
    // Must be set before Task(), which would otherwise create no source, leaving the caller with
    // nothing to wait on.
    _moveNext = true;
    return Task();
}

// The continuation returned by CompleteDeferred can be dropped: the source is brand new, so nobody
// has registered on it yet.
void MyAsyncTaskMethodBuilder<void>::FinishFaultedInFirstStep(
    detail::TaskReturn<ValueTask<>, MyAsyncTaskMethodBuilder>& slot) noexcept {
    _tcs = std::make_shared<TaskCompletionSource<>>();
    (void)_tcs->CompleteDeferred(error_);
    slot.Finish(Task());
}

// A null `error_` completes the source as succeeded, any other value as faulted or cancelled; the
// caller has to run the returned continuation.
Continuation MyAsyncTaskMethodBuilder<void>::Finish() noexcept {
    if (!_tcs) _tcs = std::make_shared<TaskCompletionSource<>>();
    return _tcs->CompleteDeferred(error_);
}

// Such a method has no task to carry its error, so the error is logged and ends here.
void AsyncTVoidMethodBuilder::unhandled_exception() const noexcept {
    try {
        NorqLog::Error(LogTag::Task, std::current_exception());
    } catch (...) {
        // A failing log hook: the error still goes no further.
    }
}

}  // namespace Norq::Game
