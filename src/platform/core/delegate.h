#pragma once
// Delegates as C# has them: values that combine, compare and are removed by
// equality. A Delegate holds an immutable invocation list; combining or removing
// makes a new list, so a copy taken earlier is a snapshot. An empty delegate is C#'s
// null: invoking it is a null-reference error.
//
// Identity of an entry: (target, member function) for Bind, the function for a free
// function, and a fresh identity for any other callable (a lambda); copies of a
// delegate share its identities. Never compare std::function.
//
// Bind does not own its target. An entry bound to a System::Object is never called
// once that object is destroyed, also by an invocation that began earlier (a fellow
// entry destroyed it): the object's life token says so. Other targets must outlive
// the delegate. Removing a live entry while an invocation runs does not stop that
// invocation from calling it, as in C#.

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <typeinfo>
#include <optional>
#include <vector>

#include "platform/core/object.h"

namespace System {

namespace detail {
struct DelegateIdentity {
    const void* target = nullptr;
    const std::type_info* methodType = nullptr;
    std::array<unsigned char, 16> method{};
    bool operator==(const DelegateIdentity& o) const;
};
uint64_t NextCallableId();
[[noreturn]] void ThrowNullDelegate();

template <class P>
DelegateIdentity IdentityOf(const void* target, P method) {
    static_assert(sizeof(P) <= 16, "member pointer too large");
    DelegateIdentity id;
    id.target = target;
    id.methodType = &typeid(P);
    std::memcpy(id.method.data(), &method, sizeof(P));
    return id;
}

// A counted reference to an object's life token; empty for targets that have none.
class LifeRef {
public:
    LifeRef() noexcept = default;
    explicit LifeRef(const Object* target) : token_(target ? target->DelegateLifeToken() : nullptr) {
        if (token_) token_->Retain();
    }
    LifeRef(const LifeRef& o) noexcept : token_(o.token_) {
        if (token_) token_->Retain();
    }
    LifeRef(LifeRef&& o) noexcept : token_(std::exchange(o.token_, nullptr)) {}
    LifeRef& operator=(LifeRef o) noexcept {
        std::swap(token_, o.token_);
        return *this;
    }
    ~LifeRef() {
        if (token_) token_->Release();
    }
    // False only for a target that has died.
    bool Alive() const noexcept { return !token_ || token_->Alive(); }

private:
    Object::LifeToken* token_ = nullptr;
};

template <class C>
const void* TargetAddress(C* target) {
    if constexpr (std::is_polymorphic_v<C>) {
        return dynamic_cast<const void*>(target);  // the complete object, whatever base was named
    } else {
        return static_cast<const void*>(target);
    }
}
}  // namespace detail

template <class Sig>
class Delegate;

template <class T>
struct IsDelegate : std::false_type {};
template <class S>
struct IsDelegate<Delegate<S>> : std::true_type {};

template <class R, class... A>
class Delegate<R(A...)> {
public:
    using Function = std::function<R(A...)>;
    struct Entry {
        Function fn;
        detail::DelegateIdentity id;
        const char* name = nullptr;
        detail::LifeRef life;  // the target's, for Bind to a System::Object
    };

    Delegate() = default;
    Delegate(std::nullptr_t) {}

    // A free function: equal to every other delegate of the same function.
    Delegate(R (*fn)(A...)) {
        if (fn) list_ = Single(Function(fn), detail::IdentityOf(nullptr, fn), nullptr);
    }

    // Any other callable: a new identity.
    template <class F>
        requires(!IsDelegate<std::decay_t<F>>::value && !std::is_pointer_v<std::decay_t<F>> &&
                 !std::is_same_v<std::decay_t<F>, std::nullptr_t> && std::is_invocable_r_v<R, F&, A...>)
    Delegate(F&& f) {
        detail::DelegateIdentity id;
        id.methodType = &typeid(void);
        uint64_t n = detail::NextCallableId();
        std::memcpy(id.method.data(), &n, sizeof n);
        list_ = Single(Function(std::forward<F>(f)), id, nullptr);
    }

    // A member function of a target the delegate does not own: equal to every other
    // delegate of the same object and member. `name` is the method's text (optional).
    template <class C, class M>
    static Delegate Bind(C* target, M C::*method, const char* name = nullptr) {
        using P = M C::*;
        P m = method;
        Delegate d;
        d.list_ = Single(Function([target, m](A... args) -> R { return (target->*m)(args...); }),
                         detail::IdentityOf(detail::TargetAddress(target), m), name);
        if constexpr (std::is_base_of_v<Object, C>) {
            const_cast<Entry&>((*d.list_)[0]).life = detail::LifeRef(target);
        }
        return d;
    }
    template <class C, class M>
    static Delegate Bind(const std::shared_ptr<C>& target, M C::*method, const char* name = nullptr) {
        return Bind(target.get(), method, name);
    }

    // A callable with a name for its text (e.g. a factory in a registration).
    template <class F>
    static Delegate Named(F&& f, const char* name) {
        Delegate d(std::forward<F>(f));
        auto copy = *d.list_;
        copy[0].name = name;
        d.list_ = std::make_shared<const std::vector<Entry>>(std::move(copy));
        return d;
    }

    explicit operator bool() const { return list_ != nullptr; }
    bool IsEmpty() const { return list_ == nullptr; }
    size_t Count() const { return list_ ? list_->size() : 0; }

    // Calls every entry of the current list in order (skipping those bound to a
    // destroyed object); returns the last result. A Func none of whose entries can be
    // called raises the null-reference error of an empty delegate.
    R operator()(A... args) const {
        auto snapshot = list_;
        if (!snapshot) detail::ThrowNullDelegate();
        const auto& entries = *snapshot;
        if constexpr (std::is_void_v<R>) {
            for (const Entry& e : entries) {
                if (e.life.Alive()) e.fn(args...);
            }
        } else {
            std::optional<R> result;
            for (const Entry& e : entries) {
                if (e.life.Alive()) result.emplace(e.fn(args...));
            }
            if (!result) detail::ThrowNullDelegate();
            return std::move(*result);
        }
    }
    R Invoke(A... args) const { return (*this)(args...); }

    // C#'s Delegate.Combine: b's entries after a's.
    friend Delegate operator+(const Delegate& a, const Delegate& b) {
        if (!a.list_) return b;
        if (!b.list_) return a;
        std::vector<Entry> all(*a.list_);
        all.insert(all.end(), b.list_->begin(), b.list_->end());
        return Delegate(std::make_shared<const std::vector<Entry>>(std::move(all)));
    }
    // C#'s Delegate.Remove: drops the LAST occurrence of b's list in a; a unchanged
    // when it has none; empty when nothing is left.
    friend Delegate operator-(const Delegate& a, const Delegate& b) {
        if (!a.list_ || !b.list_) return a;
        const auto& x = *a.list_;
        const auto& y = *b.list_;
        if (y.size() > x.size()) return a;
        for (size_t start = x.size() - y.size() + 1; start-- > 0;) {
            bool match = true;
            for (size_t k = 0; k < y.size() && match; ++k) match = x[start + k].id == y[k].id;
            if (!match) continue;
            if (x.size() == y.size()) return Delegate();
            std::vector<Entry> rest;
            rest.reserve(x.size() - y.size());
            rest.insert(rest.end(), x.begin(), x.begin() + static_cast<std::ptrdiff_t>(start));
            rest.insert(rest.end(), x.begin() + static_cast<std::ptrdiff_t>(start + y.size()), x.end());
            return Delegate(std::make_shared<const std::vector<Entry>>(std::move(rest)));
        }
        return a;
    }
    Delegate& operator+=(const Delegate& b) { return *this = *this + b; }
    Delegate& operator-=(const Delegate& b) { return *this = *this - b; }

    // Equal invocation lists, entry by entry.
    friend bool operator==(const Delegate& a, const Delegate& b) {
        if (a.list_ == b.list_) return true;
        if (!a.list_ || !b.list_ || a.list_->size() != b.list_->size()) return false;
        for (size_t i = 0; i < a.list_->size(); ++i) {
            if (!((*a.list_)[i].id == (*b.list_)[i].id)) return false;
        }
        return true;
    }
    friend bool operator==(const Delegate& a, std::nullptr_t) { return !a.list_; }

    std::vector<Delegate> GetInvocationList() const {
        std::vector<Delegate> out;
        if (!list_) return out;
        for (const auto& e : *list_) {
            out.push_back(Delegate(std::make_shared<const std::vector<Entry>>(std::vector<Entry>{e})));
        }
        return out;
    }
    // Target of the last entry (nullptr for free functions and lambdas).
    const void* Target() const { return list_ ? list_->back().id.target : nullptr; }
    // Text naming the last entry's method: its given name, else "lambda" or "method".
    std::string MethodName() const {
        if (!list_) return std::string();
        const auto& e = list_->back();
        if (e.name) return e.name;
        return *e.id.methodType == typeid(void) ? "lambda" : "method";
    }

private:
    explicit Delegate(std::shared_ptr<const std::vector<Entry>> list) : list_(std::move(list)) {}
    static std::shared_ptr<const std::vector<Entry>> Single(Function fn, const detail::DelegateIdentity& id,
                                                            const char* name) {
        return std::make_shared<const std::vector<Entry>>(std::vector<Entry>{Entry{std::move(fn), id, name, {}}});
    }

    std::shared_ptr<const std::vector<Entry>> list_;
};

template <class... A>
using Action = Delegate<void(A...)>;
template <class R, class... A>
using Func = Delegate<R(A...)>;

}  // namespace System
