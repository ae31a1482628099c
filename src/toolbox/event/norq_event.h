#pragma once
// Event holders: an ordered listener list owned by the object that raises it.
// NorqEvent<> calls listeners without an argument, NorqEvent<T> with one value.
// Listeners may change the holder while it calls them: removals and clears asked for
// during a call take effect when the outermost call is over, so a listener that
// removes itself or invokes the holder again never corrupts the walk. A listener may
// also destroy the holder's owner: the call then ends at once. A listener of one entry
// is kept inline, its callable called directly.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/core/boxing.h"
#include "platform/core/delegate.h"
#include "platform/core/liveness.h"
#include "platform/core/type.h"
#include "platform/core/type_builder.h"

namespace Norq::Game {

namespace detail {
template <class T>
struct NorqDelegateOf {
    using Type = System::Action<T>;
};
template <>
struct NorqDelegateOf<void> {
    using Type = System::Action<>;
};
}  // namespace detail

// NorqDelegate<> takes nothing, NorqDelegate<T> one T; neither returns anything.
template <class T = void>
using NorqDelegate = typename detail::NorqDelegateOf<T>::Type;

// The untyped face of a holder: a listener is passed as a boxed delegate
// (System::Box(NorqDelegate<T>(...))); one of another type is an invalid-cast error.
class IEventBase : public virtual System::Object {
    NORQ_INTERFACE(IEventBase)
public:
    virtual void AddListener(const System::ObjectPtr& listener) = 0;
    virtual void RemoveListener(const System::ObjectPtr& listener) = 0;
    virtual void RemoveAllListener() = 0;
};

namespace detail {

// The list and its call, shared by NorqEvent<> and NorqEvent<T>.
template <class... A>
class NorqEventCore : public IEventBase {
public:
    using Listener = System::Action<A...>;

    // One listener. A listener of one entry (the usual case) is kept inline, not as a
    // delegate with a list of its own.
    struct NorqEventInfoBase {
        bool IsOnes = false;
        bool IsRemove = false;

        NorqEventInfoBase(const Listener& listener, bool isOnes) : IsOnes(isOnes) {
            if (const auto* only = listener.OnlyEntry()) {
                entry_ = *only;
                inline_ = true;
            } else {
                several_ = listener;  // several entries, or none
            }
        }
        // The listener as given (empty when none was).
        Listener Delegate() const { return inline_ ? Listener::FromEntry(entry_) : several_; }
        // Same entries in the same order as `listener`.
        bool Is(const Listener& listener) const {
            if (!inline_) return several_ == listener;
            const auto* only = listener.OnlyEntry();
            return only && only->SameAs(entry_);
        }
        // Calls the listener when set; a once entry comes back marked.
        NorqEventInfoBase Invoke(System::detail::DelegateParam<A>... data) const {
            Call(System::detail::CallValue<A>(data)...);
            NorqEventInfoBase updated = *this;
            if (IsOnes) updated.IsRemove = true;
            return updated;
        }
        explicit operator bool() const { return IsRemove; }

    private:
        friend class NorqEventCore;
        // From copies of what the call needs: the listener may add listeners (the list
        // may move) or destroy the holder.
        void Call(System::detail::DelegateParam<A>... data) const {
            if (inline_) {
                entry_.Call(data...);
            } else if (several_) {
                const Listener listener = several_;
                listener(data...);
            }
        }

        typename Listener::Entry entry_;
        Listener several_;
        bool inline_ = false;
    };

    // Entries, marked ones included while a call runs.
    int32_t Count() const { return static_cast<int32_t>(_events.size()); }

    void AddListener(const Listener& listener) { _events.emplace_back(listener, false); }
    void AddListenerOnes(const Listener& listener) { _events.emplace_back(listener, true); }

    // The first entry of an equal listener (same function, same bound object): removed
    // at once, or marked while a call runs (an entry marked already stays the match).
    void RemoveListener(const Listener& listener) {
        for (size_t i = 0; i < _events.size(); ++i) {
            if (!_events[i].Is(listener)) continue;
            if (invokeDepth_ > 0) {
                _events[i].IsRemove = true;
            } else {
                _events.erase(_events.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }

    void RemoveAllListener() override {
        if (invokeDepth_ > 0) {
            _isClear = true;
        } else {
            _events.clear();
        }
    }

    void AddListener(const System::ObjectPtr& listener) override { AddListener(Cast(listener)); }
    void RemoveListener(const System::ObjectPtr& listener) override { RemoveListener(Cast(listener)); }

    // Calls every unmarked entry in order; entries added meanwhile are called too (the
    // bound is read at every step). A listener's error leaves the call, which still
    // ends properly; a listener that destroys the holder ends it at once. An entry
    // bound to a destroyed object is skipped. A value is copied once for the call: a
    // listener may destroy whatever owned it.
    void Invoke(System::detail::DelegateParam<A>... data) { Run(System::detail::CallValue<A>(data)...); }

protected:
    NorqEventCore() = default;

private:
    void Run(System::detail::DelegateParam<A>... data) {
        ++invokeDepth_;
        CallEnd end{this, System::Liveness::Watch(liveness_)};
        for (size_t i = 0; i < _events.size(); ++i) {
            const NorqEventInfoBase& e = _events[i];
            if (e.IsRemove) continue;
            // Indices stay put until the outermost call ends; the entry may move.
            const bool once = e.IsOnes;
            e.Call(data...);
            if (end.watch.Destroyed()) return;
            if (once) _events[i].IsRemove = true;
        }
    }

    struct CallEnd {
        NorqEventCore* self;
        System::Liveness::Watch watch;
        ~CallEnd() {
            if (!watch.Destroyed()) self->EndInvoke();
        }
    };

    void EndInvoke() noexcept {
        if (--invokeDepth_ > 0) return;
        std::erase_if(_events, [](const NorqEventInfoBase& e) { return e.IsRemove; });
        if (_isClear) {
            _isClear = false;
            _events.clear();
        }
    }

    static Listener Cast(const System::ObjectPtr& listener) {
        return listener ? System::Unbox<Listener>(listener) : Listener();
    }

    std::vector<NorqEventInfoBase> _events;
    int32_t invokeDepth_ = 0;  // nested calls of this holder (stands for _isInvoke)
    bool _isClear = false;
    System::Liveness liveness_;
};

}  // namespace detail

template <class T = void>
class NorqEvent;

// Listeners with one value.
template <class T>
class NorqEvent : public detail::NorqEventCore<T> {
    NORQ_GENERIC_OBJECT(NorqEvent)
public:
    NorqEvent() = default;
    static void NorqBuild(System::TypeBuilder<NorqEvent>& b) { b.template Interfaces<IEventBase>().template Ctor<>(); }
};
const System::Type* NorqEventDefinition();

// Listeners without an argument.
template <>
class NorqEvent<void> : public detail::NorqEventCore<> {
    NORQ_OBJECT(NorqEvent)
public:
    NorqEvent() = default;
};

}  // namespace Norq::Game

NORQ_GENERIC_TYPE(Norq::Game::NorqEvent, Norq::Game::NorqEventDefinition)
