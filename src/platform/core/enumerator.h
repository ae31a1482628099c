#pragma once
// C#'s non-generic enumerator (System.Collections.IEnumerator) and iterator methods.
//
// A routine is an enumerator: MoveNext() runs it to its next yield and returns false
// once it has finished; Current() is what that step handed back (empty for nothing).
// An iterator method is a C++20 coroutine returning System::Collections::Iterator,
// which converts to the shared enumerator that the routine runners take:
//
//   System::Collections::Iterator Blink(std::shared_ptr<Lamp> lamp) {
//       for (;;) {
//           lamp->Toggle();
//           co_yield MarletEngine::WaitSeconds::New(0.5f);   // or co_yield nullptr
//       }
//   }
//   component->StartRoutine(Blink(lamp));
//
// The coroutine rules of ARCHITECTURE.md hold (parameters by value). A step's error
// leaves MoveNext(), and the iterator has then finished. Stepping allocates nothing.

#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/core/object.h"

namespace System::Collections {

class IEnumerator : public virtual Object {
    NORQ_INTERFACE(IEnumerator)
public:
    virtual bool MoveNext() = 0;
    virtual ObjectPtr Current() const = 0;
    // Iterator methods cannot restart: not-supported, as in C#.
    virtual void Reset() = 0;
};

using IEnumeratorPtr = std::shared_ptr<IEnumerator>;

namespace detail {
[[noreturn]] void ThrowResetNotSupported();

// The enumerator object behind an iterator method: owns the coroutine frame.
class IteratorEnumerator;
}  // namespace detail

class Iterator {
public:
    class promise_type {
    public:
        Iterator get_return_object();
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_always final_suspend() const noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error_ = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t) noexcept {
            current_.reset();
            return {};
        }
        template <class T>
            requires std::is_convertible_v<const std::shared_ptr<T>&, ObjectPtr>
        std::suspend_always yield_value(const std::shared_ptr<T>& value) noexcept {
            current_ = value;
            return {};
        }
        template <class T>
            requires std::is_convertible_v<std::shared_ptr<T>&&, ObjectPtr>
        std::suspend_always yield_value(std::shared_ptr<T>&& value) noexcept {
            current_ = std::move(value);
            return {};
        }
        // A nested iterator method: `co_yield Inner();` (the runner steps it first).
        std::suspend_always yield_value(Iterator&& nested) noexcept;

    private:
        friend class detail::IteratorEnumerator;
        ObjectPtr current_;
        std::exception_ptr error_;
    };

    Iterator(Iterator&& other) noexcept : enumerator_(std::move(other.enumerator_)) {}
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;

    // The enumerator (shared: runners keep it while it runs).
    operator IEnumeratorPtr() && { return std::move(enumerator_); }
    IEnumeratorPtr Enumerator() && { return std::move(enumerator_); }

private:
    explicit Iterator(IEnumeratorPtr e) : enumerator_(std::move(e)) {}
    IEnumeratorPtr enumerator_;
};

namespace detail {
class IteratorEnumerator final : public IEnumerator {
public:
    explicit IteratorEnumerator(std::coroutine_handle<Iterator::promise_type> h) : handle_(h) {}
    ~IteratorEnumerator() override {
        if (handle_) handle_.destroy();
    }
    IteratorEnumerator(const IteratorEnumerator&) = delete;
    IteratorEnumerator& operator=(const IteratorEnumerator&) = delete;

    bool MoveNext() override {
        if (!handle_ || handle_.done()) return false;
        // The step may drop the last outside reference to this enumerator.
        auto keep = shared_from_this();
        handle_.resume();
        auto& p = handle_.promise();
        if (p.error_) {
            p.current_.reset();
            std::rethrow_exception(std::exchange(p.error_, nullptr));
        }
        if (handle_.done()) {
            p.current_.reset();
            return false;
        }
        return true;
    }
    ObjectPtr Current() const override { return handle_ ? handle_.promise().current_ : nullptr; }
    void Reset() override { ThrowResetNotSupported(); }

private:
    std::coroutine_handle<Iterator::promise_type> handle_;
};
}  // namespace detail

inline std::suspend_always Iterator::promise_type::yield_value(Iterator&& nested) noexcept {
    current_ = std::move(nested.enumerator_);
    return {};
}

inline Iterator Iterator::promise_type::get_return_object() {
    return Iterator(std::make_shared<detail::IteratorEnumerator>(
        std::coroutine_handle<promise_type>::from_promise(*this)));
}

}  // namespace System::Collections
