#pragma once
// The awaiter contracts shared by tasks, promises and the timer wheel, and the
// continuation that an awaiter runs when its operation completes.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/object.h"

namespace Norq::Game {

enum class AwaiterState : int32_t { Pending = 0, Succeeded = 1, Faulted = 2, Cancel = 3 };
std::string ToText(AwaiterState state);

// A callback without arguments, or a suspended coroutine to resume. A coroutine is
// resumed through a loop on the stack of the first resumer, so a chain of methods
// finishing one after another does not grow the stack.
class Continuation {
public:
    Continuation() = default;
    Continuation(std::nullptr_t) {}
    Continuation(std::coroutine_handle<> coroutine) : coroutine_(coroutine) {}
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Continuation> && !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                 !std::is_convertible_v<std::decay_t<F>, std::coroutine_handle<>> && std::is_invocable_v<F&>)
    Continuation(F&& f) : callback_(std::forward<F>(f)) {}

    explicit operator bool() const { return coroutine_ || callback_; }
    // Runs it; an empty continuation does nothing.
    void operator()() const;
    std::coroutine_handle<> Coroutine() const { return coroutine_; }

private:
    std::coroutine_handle<> coroutine_;
    std::function<void()> callback_;
};

namespace detail {
// Resumes `h` and, in the same loop, every coroutine handed over to it by a method
// that finished inside it (see TryHandOff).
void ResumeCoroutine(std::coroutine_handle<> h);
// Called by a finishing method `self` whose awaiting party is `next`: true when `self`
// runs directly under a resume loop, which then takes `next` and runs it after `self`
// is gone (instead of nesting one resume per finished method).
bool TryHandOff(std::coroutine_handle<> self, Continuation& next);

// Marks a coroutine as registering its continuation: a source that completes inside
// the registration only flags it, and the awaiter goes on without suspending.
class SuspendScope {
public:
    explicit SuspendScope(std::coroutine_handle<> h);
    ~SuspendScope();
    SuspendScope(const SuspendScope&) = delete;
    SuspendScope& operator=(const SuspendScope&) = delete;
    bool ResumedInline() const { return resumedInline_; }

private:
    friend class ::Norq::Game::Continuation;
    std::coroutine_handle<> coroutine_;
    SuspendScope* outer_;
    bool resumedInline_ = false;
};
}  // namespace detail

class IAwaiterBase : public virtual System::Object {
    NORQ_INTERFACE(IAwaiterBase)
public:
    virtual ::Norq::Game::AwaiterState AwaiterState() const = 0;
    virtual bool IsCompleted() const = 0;
    virtual void GetResult() = 0;
};

// IAwaiter<> registers continuations; IAwaiter<T> also gives a typed result (C++
// cannot overload on the result alone, so the typed one is GetResultValue).
template <class T = void>
class IAwaiter;

template <>
class IAwaiter<void> : public IAwaiterBase {
public:
    virtual void OnCompleted(Continuation continuation) = 0;
    virtual void UnsafeOnCompleted(Continuation continuation) = 0;
};

template <class T>
class IAwaiter : public IAwaiter<void> {
public:
    virtual T GetResultValue() = 0;
};

template <class TAwaiter>
class IAwaitable {
public:
    virtual ~IAwaitable() = default;
    virtual TAwaiter GetAwaiter() = 0;
};

}  // namespace Norq::Game
