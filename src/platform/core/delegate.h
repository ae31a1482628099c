#pragma once
// Delegates as C# has them: values that combine, compare and are removed by
// equality. A Delegate holds an immutable invocation list; combining or removing
// makes a new list, so a copy taken earlier is a snapshot. An empty delegate is C#'s
// null: invoking it is a null-reference error.
//
// Identity of an entry: (target, member function) for Bind, the function for a free
// function, and a fresh identity for any other callable (a lambda); copies of a
// delegate share its identities. A Bind to a System::Object also names that object's
// life, so an entry whose object died never equals one bound to a new object at the
// same address. Callables themselves are never compared.
//
// Bind does not own its target. An entry bound to a System::Object is never called
// once that object is destroyed, also by an invocation that began earlier (a fellow
// entry destroyed it): the object's life token says so. Other targets must outlive
// the delegate. Removing a live entry while an invocation runs does not stop that
// invocation from calling it, as in C#.
//
// The token is a same-thread guard, read once before each call: it covers a target
// destroyed on the invoking thread (by a fellow entry, or before the call) once its
// destructor has finished. It does not cover a target destroyed on another thread while
// an entry runs or between the check and the call: whatever runs a bound entry on a
// worker must stop it before the target's destruction begins. It reads alive while the
// target's own destructor runs (it is cleared in ~Object, after the derived destructor
// and its members), so a member whose destructor raises a delegate bound to its owner
// calls the half-destroyed owner: unbind before destroying such members.
//
// An invocation copies each class-type argument once and passes every entry a const
// reference to that copy (Delegate<void(Tick)> hands its entries a const Tick&; a bound
// method taking a Tick by value gets its own copy), so an entry that destroys whatever
// owned the argument leaves no entry reading freed memory. An entry keeps
// a bound member, a function pointer or a small trivially copyable lambda inline, so a
// call is one indirect call; a one-entry delegate calls without copying its list.

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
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
    // The same object's life, not merely one at the same address.
    bool operator==(const LifeRef& o) const noexcept { return token_ == o.token_; }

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

// How a delegate's calls pass an argument: scalars and references as they are, any
// other type by const reference.
template <class T>
inline constexpr bool PassedAsIs = std::is_scalar_v<T> || std::is_reference_v<T>;
template <class T>
using DelegateParam = std::conditional_t<PassedAsIs<T>, T, const T&>;

// The value an invocation passes on: a class-type argument is copied once per call, a
// temporary that lives through the whole call, so an entry that destroys its owner (the
// raiser, say) leaves no entry reading it; scalars and references pass as they are.
template <class T>
decltype(auto) CallValue(DelegateParam<T> a) {
    if constexpr (PassedAsIs<T>) {
        return static_cast<DelegateParam<T>>(a);
    } else {
        return std::remove_cv_t<T>(a);
    }
}

// One callable, trivially copyable: `call` and the bytes it reads. A bound member
// (target and member pointer), a function pointer or a small trivially copyable
// callable live in the bytes themselves; any other callable lives in a block its
// entry holds, the bytes pointing to it.
template <class R, class... P>
struct Thunk {
    static constexpr size_t Capacity = 3 * sizeof(void*);
    R (*call)(const Thunk&, P...) = nullptr;
    alignas(void*) unsigned char data[Capacity];

    R operator()(P... args) const { return call(*this, args...); }

    // A callable that changes itself when called (a mutable lambda) lives in a block,
    // so every call sees the state the last one left.
    template <class F>
    static constexpr bool Inline = std::is_trivially_copyable_v<F> && sizeof(F) <= Capacity &&
                                   alignof(F) <= alignof(void*) && std::is_invocable_v<const F&, P...>;

    template <class F>
    F& Stored() const {
        if constexpr (Inline<F>) {
            return *std::launder(reinterpret_cast<F*>(const_cast<unsigned char*>(data)));
        } else {
            F* f;
            std::memcpy(&f, data, sizeof f);
            return *f;
        }
    }
    template <class F>
    static R Call(const Thunk& t, P... args) {
        if constexpr (std::is_void_v<R>) {
            t.template Stored<F>()(args...);
        } else {
            return t.template Stored<F>()(args...);
        }
    }
};
}  // namespace detail

template <class Sig>
class Delegate;

template <class T>
struct IsDelegate : std::false_type {};
template <class S>
struct IsDelegate<Delegate<S>> : std::true_type {};

template <class R, class... A>
class Delegate<R(A...)> {
    using Thunk = detail::Thunk<R, detail::DelegateParam<A>...>;

public:
    // One entry of an invocation list. Holders that keep listeners inline keep these.
    struct Entry {
        Thunk thunk;
        detail::LifeRef life;        // the target's, for Bind to a System::Object
        std::shared_ptr<void> held;  // a callable that does not fit in the thunk
        detail::DelegateIdentity id;
        const char* name = nullptr;

        // False once its target has been destroyed.
        bool Live() const noexcept { return life.Alive(); }
        // Same callable of the same target: a dead entry never matches a new object
        // that took its target's address.
        bool SameAs(const Entry& o) const noexcept { return id == o.id && life == o.life; }
        // Calls it (when live) from copies of what the call needs, so the call may
        // destroy the entry, its list or its holder. Void: nothing for a dead entry.
        R Call(detail::DelegateParam<A>... args) const {
            if (!life.Alive()) {
                if constexpr (std::is_void_v<R>) {
                    return;
                } else {
                    detail::ThrowNullDelegate();
                }
            }
            const Thunk thunk_ = thunk;
            if (held) {
                const std::shared_ptr<void> keep = held;
                return thunk_(args...);
            }
            return thunk_(args...);
        }
    };

    Delegate() = default;
    Delegate(std::nullptr_t) {}

    // A free function: equal to every other delegate of the same function.
    Delegate(R (*fn)(A...)) {
        if (fn) list_ = Single(Make(fn, detail::IdentityOf(nullptr, fn), nullptr));
    }

    // Any other callable: a new identity.
    template <class F>
        requires(!IsDelegate<std::decay_t<F>>::value && !std::is_pointer_v<std::decay_t<F>> &&
                 !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                 std::is_invocable_r_v<R, std::decay_t<F>&, detail::DelegateParam<A>...>)
    Delegate(F&& f) {
        detail::DelegateIdentity id;
        id.methodType = &typeid(void);
        uint64_t n = detail::NextCallableId();
        std::memcpy(id.method.data(), &n, sizeof n);
        list_ = Single(Make(std::forward<F>(f), id, nullptr));
    }

    // A member function of a target the delegate does not own: equal to every other
    // delegate of the same object and member. `name` is the method's text (optional).
    template <class C, class M>
    static Delegate Bind(C* target, M C::*method, const char* name = nullptr) {
        struct Bound {
            C* target;
            M C::*method;
            R operator()(detail::DelegateParam<A>... args) const { return (target->*method)(args...); }
        };
        Entry e = Make(Bound{target, method}, detail::IdentityOf(detail::TargetAddress(target), method), name);
        if constexpr (std::is_base_of_v<Object, C>) e.life = detail::LifeRef(target);
        Delegate d;
        d.list_ = Single(std::move(e));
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
    R operator()(detail::DelegateParam<A>... args) const { return Run(detail::CallValue<A>(args)...); }
    R Invoke(detail::DelegateParam<A>... args) const { return (*this)(args...); }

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
            for (size_t k = 0; k < y.size() && match; ++k) match = x[start + k].SameAs(y[k]);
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
            if (!(*a.list_)[i].SameAs((*b.list_)[i])) return false;
        }
        return true;
    }
    friend bool operator==(const Delegate& a, std::nullptr_t) { return !a.list_; }

    // The only entry of a one-entry delegate (empty otherwise), and a delegate of one
    // entry: for holders that keep their listeners' entries inline.
    const Entry* OnlyEntry() const { return list_ && list_->size() == 1 ? &list_->front() : nullptr; }
    static Delegate FromEntry(const Entry& e) { return Delegate(Single(Entry(e))); }

    std::vector<Delegate> GetInvocationList() const {
        std::vector<Delegate> out;
        if (!list_) return out;
        for (const auto& e : *list_) out.push_back(FromEntry(e));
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

    // The call itself, on the invocation's own copies of the arguments.
    R Run(detail::DelegateParam<A>... args) const {
        const std::vector<Entry>* list = list_.get();
        if (!list) detail::ThrowNullDelegate();
        // One entry: nothing to walk after the call, so no snapshot of the list.
        if (list->size() == 1) return list->front().Call(args...);
        const auto snapshot = list_;  // the callees may change or drop this delegate
        if constexpr (std::is_void_v<R>) {
            for (const Entry& e : *snapshot) {
                if (e.Live()) e.thunk(args...);
            }
        } else {
            std::optional<R> result;
            for (const Entry& e : *snapshot) {
                if (e.Live()) result.emplace(e.thunk(args...));
            }
            if (!result) detail::ThrowNullDelegate();
            return std::move(*result);
        }
    }

    template <class F>
    static Entry Make(F&& f, const detail::DelegateIdentity& id, const char* name) {
        using D = std::decay_t<F>;
        Entry e;
        e.id = id;
        e.name = name;
        e.thunk.call = &Thunk::template Call<D>;
        if constexpr (Thunk::template Inline<D>) {
            ::new (static_cast<void*>(e.thunk.data)) D(std::forward<F>(f));
        } else {
            auto held = std::make_shared<D>(std::forward<F>(f));
            D* raw = held.get();
            std::memcpy(e.thunk.data, &raw, sizeof raw);
            e.held = std::move(held);
        }
        return e;
    }
    static std::shared_ptr<const std::vector<Entry>> Single(Entry e) {
        std::vector<Entry> one;
        one.push_back(std::move(e));
        return std::make_shared<const std::vector<Entry>>(std::move(one));
    }

    std::shared_ptr<const std::vector<Entry>> list_;
};

template <class... A>
using Action = Delegate<void(A...)>;
template <class R, class... A>
using Func = Delegate<R(A...)>;

}  // namespace System
