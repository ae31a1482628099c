#pragma once
// The event bus: typed events between parts that do not know each other, above all
// between the shell and the hot-update module. One entry per event type, holding
// either the combined callbacks of that type or one handler object (AEventManager<T>).
//
//   struct GuidelineJump : public Norq::Game::IEvent { NORQ_OBJECT(GuidelineJump) public: int32_t guidelineID; };
//   EventManager::EventBus()->Subscribe<GuidelineJump>(System::Action<GuidelineJump>::Bind(this, &X::OnJump));
//   EventManager::EventBus()->Publish(GuidelineJump{...});
//
// Main thread only; delivery is synchronous and walks the callbacks the entry held
// when it began, so subscribing or unsubscribing from a callback affects later
// publications only.

#include <concepts>
#include <memory>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/boxing.h"
#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/core/type.h"
#include "platform/core/type_builder.h"

namespace Norq::Game {

// Marker of repeatable event payloads.
class IEvent : public virtual System::Object {
    NORQ_INTERFACE(IEvent)
};

// Marker of one-shot event payloads.
class IOnceEvent : public virtual System::Object {
    NORQ_INTERFACE(IOnceEvent)
};

class IEventManager : public virtual System::Object {
    NORQ_INTERFACE(IEventManager)
public:
    virtual const System::Type* GetEventType() const = 0;
};

// Base of handler objects for events of type T; the attribute scan creates the
// hot-update module's handlers and subscribes them with Subscribe(type, object).
template <class T>
class AEventManager : public IEventManager, public System::IDisposable {
    NORQ_GENERIC_OBJECT(AEventManager)
public:
    const System::Type* GetEventType() const final { return System::TypeOf<T>(); }
    virtual void Invoke(T messageData) = 0;
    void Dispose() override {}

    static void NorqBuild(System::TypeBuilder<AEventManager>& b) {
        b.template Interfaces<IEventManager, System::IDisposable>();
    }
};
const System::Type* AEventManagerDefinition();

// Marks the hot-update module's handler classes for the attribute scan.
class EventHandleAttribute : public System::Attribute {
    NORQ_OBJECT(EventHandleAttribute)
public:
    EventHandleAttribute() = default;
};

class EventManager : public virtual System::Object {
    NORQ_OBJECT(EventManager)
public:
    // One bus entry. `target` is the combined callbacks of the entry's type (a boxed
    // System::Action<T>), a handler object, or empty once the last callback left.
    struct Listener {
        bool isOnce = false;
        System::ObjectPtr target;

        // Callbacks get the value; any other target must be an AEventManager<T>
        // (invalid-cast error otherwise).
        template <class T>
        void Invoke(const T& messageData) const;
        // Disposes a handler object; callbacks need nothing.
        void Dispose() const;

    private:
        friend class EventManager;
        // The callbacks inside `target` when this bus made the box, so delivery needs no cast.
        const void* callbacks_ = nullptr;
        const std::type_info* callbacksType_ = nullptr;
    };

    EventManager();

    // The shared bus, created on first read.
    static const std::shared_ptr<EventManager>& EventBus();
    // Drops the shared bus (tests); the next read creates a fresh one.
    static void ResetEventBus();

    template <class T>
        requires std::derived_from<T, IEvent>
    void Subscribe(System::Action<T> message) {
        AddCallback<T>(std::move(message), false);
    }
    template <class T>
        requires std::derived_from<T, IOnceEvent>
    void SubscribeOnce(System::Action<T> message) {
        AddCallback<T>(std::move(message), true);
    }
    // Registers an object (a handler) for the type only when the type has no entry
    // yet: the first subscriber of a type wins.
    void Subscribe(const System::Type* type, System::ObjectPtr message);

    // Removes the last subscription of an equal callback.
    template <class T>
    void Unsubscribe(const System::Action<T>& message);
    // Disposes and removes the entry of T.
    template <class T>
    void UnsubscribeAll();

    template <class T>
        requires std::derived_from<T, IEvent>
    void Publish(const T& messageData) {
        Deliver(messageData);
    }
    // The same delivery: whether an entry is one-shot is its own flag.
    template <class T>
        requires std::derived_from<T, IOnceEvent>
    void PublishOnce(const T& messageData) {
        Deliver(messageData);
    }

    // Entries in the bus (tests and tools).
    size_t Count() const { return _delegateMap.size(); }
    bool Contains(const System::Type* type) const { return _delegateMap.count(type) != 0; }

private:
    template <class T>
    static Listener CallbacksEntry(bool isOnce, System::Action<T> callbacks);
    template <class T>
    static const System::Action<T>* CallbacksOf(const Listener& listener);
    template <class T>
    void AddCallback(System::Action<T> message, bool isOnce);
    template <class T>
    void Deliver(const T& messageData);

    std::unordered_map<const System::Type*, Listener> _delegateMap;
};

// ---- templates ----

template <class T>
const System::Action<T>* EventManager::CallbacksOf(const Listener& listener) {
    if (!listener.target) return nullptr;
    if (listener.callbacksType_ && *listener.callbacksType_ == typeid(System::Action<T>)) {
        return static_cast<const System::Action<T>*>(listener.callbacks_);
    }
    auto* box = dynamic_cast<const System::Boxed<System::Action<T>>*>(listener.target.get());
    return box ? &box->Value : nullptr;
}

template <class T>
void EventManager::Listener::Invoke(const T& messageData) const {
    if (!target) return;
    if (const auto* callbacks = CallbacksOf<T>(*this)) {
        if (*callbacks) (*callbacks)(messageData);
        return;
    }
    auto* handler = dynamic_cast<AEventManager<T>*>(target.get());
    if (!handler) throw System::InvalidCastException();
    handler->Invoke(messageData);
}

template <class T>
EventManager::Listener EventManager::CallbacksEntry(bool isOnce, System::Action<T> callbacks) {
    Listener entry;
    entry.isOnce = isOnce;
    if (!callbacks) return entry;
    // A new box per change: a delivery in progress keeps the box it started with.
    auto box = std::make_shared<System::Boxed<System::Action<T>>>(std::move(callbacks));
    entry.callbacks_ = &box->Value;
    entry.callbacksType_ = &typeid(System::Action<T>);
    entry.target = std::move(box);
    return entry;
}

template <class T>
void EventManager::AddCallback(System::Action<T> message, bool isOnce) {
    const System::Type* type = System::TypeOf<T>();
    auto it = _delegateMap.find(type);
    if (it == _delegateMap.end()) {
        _delegateMap.emplace(type, CallbacksEntry<T>(isOnce, std::move(message)));
        return;
    }
    Listener& entry = it->second;
    const System::Action<T>* current = CallbacksOf<T>(entry);
    if (entry.target && !current) throw System::InvalidCastException();
    System::Action<T> combined = current ? *current + message : message;
    entry = CallbacksEntry<T>(entry.isOnce, std::move(combined));
}

template <class T>
void EventManager::Unsubscribe(const System::Action<T>& message) {
    auto it = _delegateMap.find(System::TypeOf<T>());
    if (it == _delegateMap.end()) return;
    Listener& entry = it->second;
    if (!entry.target) return;
    const System::Action<T>* current = CallbacksOf<T>(entry);
    if (!current) throw System::InvalidCastException();
    System::Action<T> rest = *current - message;
    if (rest == *current) return;
    entry = CallbacksEntry<T>(entry.isOnce, std::move(rest));
}

template <class T>
void EventManager::UnsubscribeAll() {
    const System::Type* type = System::TypeOf<T>();
    auto it = _delegateMap.find(type);
    if (it == _delegateMap.end()) return;
    Listener entry = it->second;  // Dispose may reach the bus
    entry.Dispose();
    _delegateMap.erase(type);
}

template <class T>
void EventManager::Deliver(const T& messageData) {
    auto it = _delegateMap.find(System::TypeOf<T>());
    if (it == _delegateMap.end()) return;
    Listener entry = it->second;  // the snapshot this delivery walks
    if (entry.isOnce) _delegateMap.erase(it);
    entry.Invoke(messageData);
}

}  // namespace Norq::Game

NORQ_GENERIC_TYPE(Norq::Game::AEventManager, Norq::Game::AEventManagerDefinition)
