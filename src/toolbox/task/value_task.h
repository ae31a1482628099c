#pragma once
// The toolbox's awaitable task and its promise, for one thread.
//
//   ValueTask<> / ValueTask<T>     complete at once (no promise, T inline) or on a promise
//   TaskCompletionSource<> / <T>   the promise: one continuation, run synchronously
//                                  inside the completing call; completing twice throws
//   MyAsyncTaskMethodBuilder<...>  the promise type of coroutines returning ValueTask:
//                                  the first step runs in the caller, a promise is
//                                  made only when the method suspends or fails
//   Void                           fire-and-forget methods; an escaping error is
//                                  logged under "Norq_Task"
//
// A coroutine:   ValueTask<int> Load(std::string key) { auto a = co_await Fetch(key); co_return a + 1; }
// By hand:       auto tcs = std::make_shared<TaskCompletionSource<int>>();
//                StartRequest([tcs](int v) { tcs->SetResult(v); });
//                return tcs->Task();
//
// Promises are owned by shared_ptr (Task() shares the promise). See ARCHITECTURE.md
// for the coroutine rules (parameters by value, one co_await per statement).

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "toolbox/task/awaiter.h"
#include "toolbox/task/frame_pool.h"

namespace Norq::Game {

template <class T = void>
class TaskCompletionSource;
template <class T = void>
class ValueTask;
template <class T = void>
class MyAsyncTaskMethodBuilder;

namespace detail {

using State = ::Norq::Game::AwaiterState;

[[noreturn]] void ThrowNotCompleted();
[[noreturn]] void ThrowAlreadyCompleted(const char* text);
[[noreturn]] void ThrowCanceled();
void WarnCanceled();
bool IsCancellation(const std::exception_ptr& error);
void CheckError(const std::exception_ptr& error);
// A callback continuation that fails after its method ended has nowhere to go.
void ReportContinuationError(std::exception_ptr error) noexcept;
// "(Pending)", "(Faulted)", "(Cancel)".
std::string StateText(State state);

// The error being handled when it is `error` itself (caught by a reference to a base
// kind), else empty.
std::exception_ptr CurrentIfSame(const std::exception& error) noexcept;
// An error passed as an object: inside its own handler the very object, so neither its
// kind nor its identity is lost to a copy of the static type; elsewhere a copy.
template <class E>
std::exception_ptr CaptureError(const E& error) {
    if (std::exception_ptr current = CurrentIfSame(error)) return current;
    return std::make_exception_ptr(error);
}

// State, kept error and the single continuation slot of both promise kinds (the typed
// promise's field names; the untyped one names them without the underscore).
class PromiseCore {
protected:
    // Registration: a final state runs the continuation at once; a pending promise
    // keeps it (one waiting party: a second one is refused).
    void Register(Continuation continuation);
    // Empties the slot, then runs what it held: the continuation may free the promise,
    // so nothing of it is touched afterwards.
    void RunContinuation() {
        Continuation run = std::move(_continuation);
        _continuation = nullptr;
        run();
    }
    Continuation TakeContinuation() {
        Continuation run = std::move(_continuation);
        _continuation = nullptr;
        return run;
    }

    State _state = State::Pending;
    std::exception_ptr _exception;
    Continuation _continuation;
};

template <class T>
int32_t DefaultHash(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return v ? 1 : 0;
    } else if constexpr ((std::is_integral_v<T> || std::is_enum_v<T>) && sizeof(T) <= 4) {
        // The value itself, as C# hashes an int (a negative one included).
        return static_cast<int32_t>(v);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        const auto u = static_cast<uint64_t>(static_cast<int64_t>(v));
        return static_cast<int32_t>(static_cast<uint32_t>(u) ^ static_cast<uint32_t>(u >> 32));
    } else if constexpr (requires { v->GetHashCode(); }) {
        return v ? v->GetHashCode() : 0;
    } else if constexpr (requires { std::hash<T>{}(v); }) {
        return static_cast<int32_t>(std::hash<T>{}(v));
    } else {
        return 0;
    }
}

template <class T>
std::string TextOf(const T& v) {
    using System::ToText;
    if constexpr (requires { ToText(v); }) {
        return ToText(v);
    } else if constexpr (requires { ToText(v.get()); }) {
        return ToText(v.get());
    } else if constexpr (requires { v.ToString(); }) {
        return v.ToString();
    } else {
        return {};
    }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Promises

template <>
class TaskCompletionSource<void> : public IAwaiter<>, private detail::PromiseCore {
    NORQ_OBJECT(TaskCompletionSource)
public:
    TaskCompletionSource();
    ~TaskCompletionSource() override;

    // A task on this promise (the promise must be owned by a shared_ptr).
    ValueTask<> Task();

    ::Norq::Game::AwaiterState AwaiterState() const override { return _state; }
    bool IsCompleted() const override { return _state != detail::State::Pending; }
    // Pending: not-supported; Faulted, or Cancel with an error: rethrows it; Cancel
    // without one: warns "Current Task is Canceled" and returns.
    void GetResult() override;

    void SetResult();
    bool TrySetResult();
    void SetException(std::exception_ptr error);
    bool TrySetException(std::exception_ptr error);
    template <class E>
        requires std::is_base_of_v<std::exception, E>
    void SetException(const E& error) { SetException(detail::CaptureError(error)); }
    template <class E>
        requires std::is_base_of_v<std::exception, E>
    bool TrySetException(const E& error) { return TrySetException(detail::CaptureError(error)); }
    bool TrySetCanceled();
    bool TrySetCanceled(std::exception_ptr cancellation);

    void OnCompleted(Continuation continuation) override { Register(std::move(continuation)); }
    void UnsafeOnCompleted(Continuation continuation) override { Register(std::move(continuation)); }

private:
    friend class MyAsyncTaskMethodBuilder<void>;
    // Completes without running the continuation; returns it (empty when already completed).
    Continuation CompleteDeferred(std::exception_ptr error);
};

template <class T>
class TaskCompletionSource : public IAwaiter<T>, private detail::PromiseCore {
public:
    TaskCompletionSource() = default;

    ValueTask<T> Task();

    ::Norq::Game::AwaiterState AwaiterState() const override { return _state; }
    bool IsCompleted() const override { return _state != detail::State::Pending; }
    // The value; Pending: not-supported; Cancel without an error: a new cancellation error.
    T GetResultValue() override {
        switch (_state) {
            case detail::State::Pending: detail::ThrowNotCompleted();
            case detail::State::Succeeded: return *_value;
            case detail::State::Cancel:
                if (!_exception) detail::ThrowCanceled();
                [[fallthrough]];
            default: std::rethrow_exception(_exception);
        }
    }
    void GetResult() override { (void)GetResultValue(); }

    void SetResult(T result) {
        if (!TrySetResult(std::move(result))) detail::ThrowAlreadyCompleted("Task Transition To Final Already Completed");
    }
    bool TrySetResult(T result) {
        if (_state != detail::State::Pending) return false;
        _value.emplace(std::move(result));
        _state = detail::State::Succeeded;
        RunContinuation();
        return true;
    }
    void SetException(std::exception_ptr error) {
        if (!TrySetException(std::move(error)))
            detail::ThrowAlreadyCompleted("Task Transition To Final Already Completed");
    }
    bool TrySetException(std::exception_ptr error) {
        detail::CheckError(error);
        return Complete(detail::State::Faulted, std::move(error));
    }
    template <class E>
        requires std::is_base_of_v<std::exception, E>
    void SetException(const E& error) { SetException(detail::CaptureError(error)); }
    template <class E>
        requires std::is_base_of_v<std::exception, E>
    bool TrySetException(const E& error) { return TrySetException(detail::CaptureError(error)); }
    bool TrySetCanceled() { return Complete(detail::State::Cancel, nullptr); }
    bool TrySetCanceled(std::exception_ptr cancellation) { return Complete(detail::State::Cancel, std::move(cancellation)); }

    void OnCompleted(Continuation continuation) override { this->Register(std::move(continuation)); }
    void UnsafeOnCompleted(Continuation continuation) override { this->Register(std::move(continuation)); }

    // Pending again, for a pool reusing a completed promise that no task refers to any
    // more (its owner holds the only reference).
    void Reset() {
        _value.reset();
        _exception = nullptr;
        _continuation = nullptr;
        _state = detail::State::Pending;
    }

private:
    friend class MyAsyncTaskMethodBuilder<T>;
    bool Complete(detail::State state, std::exception_ptr error) {
        if (_state != detail::State::Pending) return false;
        _exception = std::move(error);
        _state = state;
        RunContinuation();
        return true;
    }
    template <class U>
    Continuation CompleteDeferredValue(U&& value) {
        if (_state != detail::State::Pending) return {};
        _value.emplace(std::forward<U>(value));
        _state = detail::State::Succeeded;
        return TakeContinuation();
    }
    Continuation CompleteDeferredError(std::exception_ptr error) {
        if (_state != detail::State::Pending) return {};
        _state = detail::IsCancellation(error) ? detail::State::Cancel : detail::State::Faulted;
        _exception = std::move(error);
        return TakeContinuation();
    }

    std::optional<T> _value;
};

// ---------------------------------------------------------------------------
// Tasks

namespace detail {
// What both task kinds' awaiters share: a task without a source is complete.
template <class Task>
class TaskAwaiter {
public:
    explicit TaskAwaiter(Task task) : _valueTask(std::move(task)) {}

    ::Norq::Game::AwaiterState AwaiterState() const { return _valueTask.AwaiterState(); }
    bool IsCompleted() const { return _valueTask.IsCompleted(); }
    // The source is held by the call: a source may resume the awaiting method inside
    // its registration, and the method's end frees the frame holding this awaiter.
    void OnCompleted(Continuation continuation) const {
        if (auto source = _valueTask._awaiter) source->OnCompleted(std::move(continuation));
        else continuation();
    }
    void UnsafeOnCompleted(Continuation continuation) const {
        if (auto source = _valueTask._awaiter) source->UnsafeOnCompleted(std::move(continuation));
        else continuation();
    }

    bool await_ready() const { return IsCompleted(); }
    // Only locals are touched after the registration: the frame may be gone.
    bool await_suspend(std::coroutine_handle<> h) {
        SuspendScope scope(h);
        UnsafeOnCompleted(Continuation(h));
        return !scope.ResumedInline();
    }

protected:
    Task _valueTask;
};
}  // namespace detail

// A task without a result: complete (no source) or on a source.
template <>
class ValueTask<void> {
public:
    using promise_type = MyAsyncTaskMethodBuilder<void>;
    class Awaiter;

    ValueTask() = default;
    explicit ValueTask(std::shared_ptr<IAwaiter<>> awaiter) : _awaiter(std::move(awaiter)) {}
    static ValueTask CompletedTask() { return ValueTask(); }

    ::Norq::Game::AwaiterState AwaiterState() const {
        return _awaiter ? _awaiter->AwaiterState() : detail::State::Succeeded;
    }
    bool IsCompleted() const { return !_awaiter || _awaiter->IsCompleted(); }
    void GetResult() const {
        if (_awaiter) _awaiter->GetResult();
    }
    inline Awaiter GetAwaiter() const&;
    inline Awaiter GetAwaiter() &&;
    inline Awaiter operator co_await() const&;
    inline Awaiter operator co_await() &&;

    // The same source (two tasks without a source are equal).
    bool Equals(const ValueTask& other) const { return _awaiter == other._awaiter; }
    bool operator==(const ValueTask& other) const { return Equals(other); }
    int32_t GetHashCode() const { return _awaiter ? _awaiter->GetHashCode() : 0; }
    // "()" when complete with success, else "(Pending)", "(Faulted)", "(Cancel)".
    std::string ToString() const;

private:
    friend class detail::TaskAwaiter<ValueTask>;
    std::shared_ptr<IAwaiter<>> _awaiter;
};

class ValueTask<void>::Awaiter : public detail::TaskAwaiter<ValueTask<void>> {
public:
    using TaskAwaiter::TaskAwaiter;
    void GetResult() const { _valueTask.GetResult(); }
    void await_resume() const { GetResult(); }
};

inline ValueTask<>::Awaiter ValueTask<void>::GetAwaiter() const& { return Awaiter(*this); }
inline ValueTask<>::Awaiter ValueTask<void>::GetAwaiter() && { return Awaiter(std::move(*this)); }
inline ValueTask<>::Awaiter ValueTask<void>::operator co_await() const& { return Awaiter(*this); }
inline ValueTask<>::Awaiter ValueTask<void>::operator co_await() && { return Awaiter(std::move(*this)); }

// A task with a result: inline (no source) or on a source.
template <class T>
class ValueTask {
public:
    using promise_type = MyAsyncTaskMethodBuilder<T>;

    class Awaiter : public detail::TaskAwaiter<ValueTask> {
    public:
        using detail::TaskAwaiter<ValueTask>::TaskAwaiter;
        T GetResult() const { return this->_valueTask.Result(); }
        // The awaiter holds its own copy, so an inline result can be moved out.
        T await_resume() {
            if (!this->_valueTask._awaiter) return std::move(this->_valueTask._result);
            return this->_valueTask._awaiter->GetResultValue();
        }
    };

    ValueTask() = default;
    explicit ValueTask(T result) : _result(std::move(result)) {}
    explicit ValueTask(std::shared_ptr<IAwaiter<T>> result) : _awaiter(std::move(result)) {}

    ::Norq::Game::AwaiterState AwaiterState() const {
        return _awaiter ? _awaiter->AwaiterState() : detail::State::Succeeded;
    }
    bool IsCompleted() const { return !_awaiter || _awaiter->IsCompleted(); }
    T Result() const { return _awaiter ? _awaiter->GetResultValue() : _result; }
    ValueTask Task() const { return *this; }

    Awaiter GetAwaiter() const& { return Awaiter(*this); }
    Awaiter GetAwaiter() && { return Awaiter(std::move(*this)); }
    Awaiter operator co_await() const& { return Awaiter(*this); }
    Awaiter operator co_await() && { return Awaiter(std::move(*this)); }

    // Equal inline results and equal sources.
    bool Equals(const ValueTask& other) const {
        if (!(_result == other._result)) return false;
        if (_awaiter == other._awaiter) return true;
        return _awaiter && other._awaiter && _awaiter->Equals(other._awaiter.get());
    }
    bool operator==(const ValueTask& other) const { return Equals(other); }
    int32_t GetHashCode() const {
        const uint32_t h = static_cast<uint32_t>(detail::DefaultHash(_result)) * 397u;
        return static_cast<int32_t>(h ^ static_cast<uint32_t>(_awaiter ? _awaiter->GetHashCode() : 0));
    }
    // The result's text when complete with success, else "(Pending)", "(Faulted)", "(Cancel)".
    std::string ToString() const {
        if (!_awaiter) return detail::TextOf(_result);
        const auto state = _awaiter->AwaiterState();
        if (state == detail::State::Succeeded) return detail::TextOf(_awaiter->GetResultValue());
        return detail::StateText(state);
    }

private:
    friend class detail::TaskAwaiter<ValueTask>;
    T _result{};
    std::shared_ptr<IAwaiter<T>> _awaiter;
};

template <class T>
ValueTask<T> TaskCompletionSource<T>::Task() {
    return ValueTask<T>(std::shared_ptr<IAwaiter<T>>(System::SharedFrom(this)));
}

// ---------------------------------------------------------------------------
// Builders: the promise types of coroutines returning ValueTask.

namespace detail {

// What a coroutine's entry returns. g++ converts it to the task when the entry
// returns to its caller, that is after the first step, so the task is read then.
template <class TaskT, class Builder>
class TaskReturn {
public:
    explicit TaskReturn(Builder* builder) noexcept : builder_(builder) { builder->returnSlot_ = this; }
    TaskReturn(const TaskReturn&) = delete;
    TaskReturn& operator=(const TaskReturn&) = delete;
    ~TaskReturn() {
        if (builder_) builder_->returnSlot_ = nullptr;
    }
    // The method suspended during its first step (the builder is still alive), or it
    // ended and left its task here.
    operator TaskT() {
        if (Builder* b = std::exchange(builder_, nullptr)) {
            b->returnSlot_ = nullptr;
            return b->TaskAfterFirstSuspension();
        }
        return std::move(task_);
    }
    void Finish(TaskT task) {
        task_ = std::move(task);
        builder_ = nullptr;
    }

private:
    Builder* builder_;
    TaskT task_;
};

// Goes on to the awaiting party of a method that has ended (its frame is gone).
std::coroutine_handle<> AfterMethodEnded(std::coroutine_handle<> self, Continuation next) noexcept;

template <class Builder>
class FinalAwaiter {
public:
    FinalAwaiter() noexcept {}
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Builder> self) noexcept {
        // Ended within its first step: the task went to the caller, nobody waits.
        if (self.promise().FinishInFirstStep()) {
            self.destroy();
            return std::noop_coroutine();
        }
        Continuation next = self.promise().Finish();
        self.destroy();
        return AfterMethodEnded(self, std::move(next));
    }
    void await_resume() const noexcept {}
};

}  // namespace detail

template <>
class MyAsyncTaskMethodBuilder<void> : public detail::PooledFrame {
public:
    // The method's task: on the promise once the method suspended (or failed),
    // otherwise the complete task.
    ValueTask<> Task();

    detail::TaskReturn<ValueTask<>, MyAsyncTaskMethodBuilder> get_return_object() noexcept {
        return detail::TaskReturn<ValueTask<>, MyAsyncTaskMethodBuilder>(this);
    }
    std::suspend_never initial_suspend() const noexcept { return {}; }
    detail::FinalAwaiter<MyAsyncTaskMethodBuilder> final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error_ = std::current_exception(); }

private:
    friend class detail::TaskReturn<ValueTask<>, MyAsyncTaskMethodBuilder>;
    friend class detail::FinalAwaiter<MyAsyncTaskMethodBuilder>;
    ValueTask<> TaskAfterFirstSuspension();
    // Ended within the first step: leaves the task in the caller's slot and is true.
    bool FinishInFirstStep() noexcept {
        if (!returnSlot_) return false;
        auto* slot = std::exchange(returnSlot_, nullptr);
        if (error_) {
            FinishFaultedInFirstStep(*slot);
        } else {
            slot->Finish(ValueTask<>());
        }
        return true;
    }
    void FinishFaultedInFirstStep(detail::TaskReturn<ValueTask<>, MyAsyncTaskMethodBuilder>& slot) noexcept;
    // Completes the method's task; returns the awaiting party to go on with.
    Continuation Finish() noexcept;

    std::shared_ptr<TaskCompletionSource<>> _tcs;
    bool _moveNext = false;  // the invocation has suspended (its frame is its runner)
    std::exception_ptr error_;
    detail::TaskReturn<ValueTask<>, MyAsyncTaskMethodBuilder>* returnSlot_ = nullptr;
};

template <class T>
class MyAsyncTaskMethodBuilder : public detail::PooledFrame {
public:
    ValueTask<T> Task() {
        if (!_tcs && _moveNext) _tcs = std::make_shared<TaskCompletionSource<T>>();
        if (_tcs) return _tcs->Task();
        return _result ? ValueTask<T>(*_result) : ValueTask<T>();
    }

    detail::TaskReturn<ValueTask<T>, MyAsyncTaskMethodBuilder> get_return_object() noexcept {
        return detail::TaskReturn<ValueTask<T>, MyAsyncTaskMethodBuilder>(this);
    }
    std::suspend_never initial_suspend() const noexcept { return {}; }
    detail::FinalAwaiter<MyAsyncTaskMethodBuilder> final_suspend() noexcept { return {}; }
    template <class U = T>
        requires std::is_convertible_v<U&&, T>
    void return_value(U&& value) {
        _result.emplace(std::forward<U>(value));
    }
    void unhandled_exception() noexcept { error_ = std::current_exception(); }

private:
    friend class detail::TaskReturn<ValueTask<T>, MyAsyncTaskMethodBuilder>;
    friend class detail::FinalAwaiter<MyAsyncTaskMethodBuilder>;
    ValueTask<T> TaskAfterFirstSuspension() {
        _moveNext = true;
        return Task();
    }
    // Ended within the first step: the result inline, a promise only for an error.
    bool FinishInFirstStep() noexcept {
        if (!returnSlot_) return false;
        auto* slot = std::exchange(returnSlot_, nullptr);
        if (error_) {
            _tcs = std::make_shared<TaskCompletionSource<T>>();
            (void)_tcs->CompleteDeferredError(error_);
            slot->Finish(_tcs->Task());
        } else {
            slot->Finish(ValueTask<T>(std::move(*_result)));
        }
        return true;
    }
    Continuation Finish() noexcept {
        if (!_tcs) _tcs = std::make_shared<TaskCompletionSource<T>>();
        if (error_) return _tcs->CompleteDeferredError(error_);
        return _tcs->CompleteDeferredValue(std::move(*_result));
    }

    std::optional<T> _result;
    std::shared_ptr<TaskCompletionSource<T>> _tcs;
    bool _moveNext = false;
    std::exception_ptr error_;
    detail::TaskReturn<ValueTask<T>, MyAsyncTaskMethodBuilder>* returnSlot_ = nullptr;
};

// ---------------------------------------------------------------------------
// Fire-and-forget

class AsyncTVoidMethodBuilder;

// The result of a fire-and-forget method: always complete, so awaiting it goes on at
// once while the method may still be suspended.
class Void {
public:
    using promise_type = AsyncTVoidMethodBuilder;

    class Awaiter {
    public:
        Awaiter() noexcept {}
        ::Norq::Game::AwaiterState AwaiterState() const { return detail::State::Succeeded; }
        bool IsCompleted() const { return true; }
        void GetResult() const {}
        void OnCompleted(Continuation) const {}
        void UnsafeOnCompleted(Continuation) const {}
        bool await_ready() const noexcept { return true; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    Void() noexcept {}
    Awaiter GetAwaiter() const { return Awaiter(); }
    Awaiter operator co_await() const { return Awaiter(); }
};

class AsyncTVoidMethodBuilder {
public:
    Void Task() const { return Void(); }
    Void get_return_object() const noexcept { return Void(); }
    std::suspend_never initial_suspend() const noexcept { return {}; }
    std::suspend_never final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    // Logged under "Norq_Task"; it goes no further.
    void unhandled_exception() const noexcept;
};

}  // namespace Norq::Game
