#include "container/binding/binding_manager.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/log/engine_log.h"

namespace Norq {

namespace {

using System::ObjectPtr;
using System::Type;
using Callback = BindingManager::Callback;
using ObjectList = BindingManager::ObjectList;
using Platform::EngineLog;

struct ListenerHash {
    size_t operator()(const ObjectPtr& key) const { return static_cast<uint32_t>(key->GetHashCode()); }
};
struct ListenerEqual {
    bool operator()(const ObjectPtr& a, const ObjectPtr& b) const { return a == b || a->Equals(b.get()); }
};

// Observed type -> value, in registration order (a listener observes few types).
template <class V>
class TypeMap {
public:
    V* Find(const Type* type) {
        for (auto& [t, v] : items_) {
            if (t == type) return &v;
        }
        return nullptr;
    }
    V& GetOrAdd(const Type* type) {
        if (V* v = Find(type)) return *v;
        return items_.emplace_back(type, V()).second;
    }
    std::vector<std::pair<const Type*, V>>& Items() { return items_; }

private:
    std::vector<std::pair<const Type*, V>> items_;
};

template <class V>
using ListenerMap = std::unordered_map<ObjectPtr, V, ListenerHash, ListenerEqual>;

struct ActionPair {
    Callback onBinding;
    Callback onUnbinding;
};

struct State {
    ListenerMap<TypeMap<std::vector<Callback>>> bindingMap;
    ListenerMap<TypeMap<std::vector<Callback>>> unbindingMap;
    ListenerMap<TypeMap<std::shared_ptr<ObjectList>>> boundObjects;
    ListenerMap<ActionPair> bindingActionMap;
};

State& S() {
    static State state;
    return state;
}

template <class M>
auto* FindIn(M& map, const ObjectPtr& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Listeners are map keys: an empty one is the maps' argument-null error.
void RequireListener(const ObjectPtr& listener) {
    if (!listener) throw System::ArgumentNullException("key");
}

[[noreturn]] void ThrowMissingKey(const Type* type) {
    throw System::KeyNotFoundException("The given key '" + type->FullName() + "' was not present in the dictionary.");
}

bool ListContains(const ObjectList& list, const ObjectPtr& obj) {
    return std::any_of(list.begin(), list.end(), [&](const ObjectPtr& o) { return System::ObjectEquals(o.get(), obj.get()); });
}

// Removes the first equal element; false when there is none.
bool ListRemove(ObjectList& list, const ObjectPtr& obj) {
    auto it = std::find_if(list.begin(), list.end(), [&](const ObjectPtr& o) { return System::ObjectEquals(o.get(), obj.get()); });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

void RunAll(const std::vector<Callback>& callbacks, const ObjectPtr& obj) {
    for (const Callback& callback : callbacks) callback(obj);
}

std::string StackTraceOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const System::Exception& e) {
        return e.StackTrace();
    } catch (...) {
        return std::string();
    }
}

void BindingUnguarded(const ObjectPtr& listener, const ObjectPtr& observation) {
    if (!listener || !observation) {
        throw System::Exception(
            System::Format("Cannot Binding null object listenerObject == null : {0} , observationObject == null : {1}",
                           listener == nullptr, observation == nullptr));
    }
    State& s = S();
    const Type* type = observation->GetType();

    auto* bound = FindIn(s.boundObjects, listener);
    if (bound) {
        auto* list = bound->Find(type);
        if (list && *list && !(*list)->empty() && ListContains(**list, observation)) {
            EngineLog::LogError("重複的對象綁定");
            BindingManager::Unbinding(listener, observation);
            return;
        }
    }

    // A listener with binding callbacks but none for this class is an error; find it
    // before recording anything, so the failed binding leaves no trace.
    auto* callbacksByType = FindIn(s.bindingMap, listener);
    if (callbacksByType && !callbacksByType->Find(type)) ThrowMissingKey(type);

    auto& list = s.boundObjects[listener].GetOrAdd(type);
    if (!list) list = std::make_shared<ObjectList>();
    std::shared_ptr<ObjectList> recorded = list;
    recorded->push_back(observation);

    if (!callbacksByType) {
        EngineLog::LogError("[BindingManager] 绑定目标中 没有找到 当前监听者目标 " + listener->GetType()->Name());
        return;
    }
    try {
        std::vector<Callback> callbacks = *callbacksByType->Find(type);
        RunAll(callbacks, observation);
        if (auto* actions = FindIn(s.bindingActionMap, listener); actions && actions->onBinding) {
            Callback onBinding = actions->onBinding;
            onBinding(observation);
        }
    } catch (...) {
        // The caller is told the binding failed: take back the record, so a retry
        // binds again instead of unbinding a "duplicate".
        auto it = std::find(recorded->rbegin(), recorded->rend(), observation);
        if (it != recorded->rend()) recorded->erase(std::next(it).base());
        throw;
    }
}

}  // namespace

void BindingManager::InitBindingEvent(const ObjectPtr& listener, Callback onBinding, Callback onUnbinding) {
    RequireListener(listener);
    S().bindingActionMap.try_emplace(listener, ActionPair{std::move(onBinding), std::move(onUnbinding)});
}

void BindingManager::InitBinding(const ObjectPtr& listener, const Type* observationType, Callback bindingListening,
                                 Callback unbindingListening) {
    RequireListener(listener);
    if (!observationType) throw System::ArgumentNullException("key");
    State& s = S();
    s.bindingMap[listener].GetOrAdd(observationType).push_back(std::move(bindingListening));
    s.unbindingMap[listener].GetOrAdd(observationType).push_back(std::move(unbindingListening));
}

void BindingManager::Binding(const ObjectPtr& listenerObject, const ObjectPtr& observationObject) {
    try {
        BindingUnguarded(listenerObject, observationObject);
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        throw System::Exception("Binding Error : " + System::ExceptionMessage(error) + " , " + StackTraceOf(error));
    }
}

void BindingManager::Unbinding(const ObjectPtr& listenerObject, const ObjectPtr& observationObject) {
    RequireListener(listenerObject);
    if (!observationObject) throw System::NullReferenceException();
    State& s = S();
    const Type* type = observationObject->GetType();
    auto* unbindingByType = FindIn(s.unbindingMap, listenerObject);
    if (!unbindingByType) return;
    auto* unbinding = unbindingByType->Find(type);
    if (!unbinding) return;

    auto* bound = FindIn(s.boundObjects, listenerObject);
    auto* list = bound ? bound->Find(type) : nullptr;
    if (!list) ThrowMissingKey(type);
    // A pair no longer bound is not unbound again: an unbinding callback that unbinds
    // its own pair once more (its list removing the element) would recurse for ever.
    if (!*list || !ListRemove(**list, observationObject)) return;

    std::vector<Callback> callbacks = *unbinding;
    RunAll(callbacks, observationObject);
    if (auto* actions = FindIn(s.bindingActionMap, listenerObject); actions && actions->onUnbinding) {
        Callback onUnbinding = actions->onUnbinding;
        onUnbinding(observationObject);
    }
}

void BindingManager::UnbindingListenerAll(const ObjectPtr& listenerObject) {
    RequireListener(listenerObject);
    State& s = S();
    auto* unbindingByType = FindIn(s.unbindingMap, listenerObject);
    if (!unbindingByType) return;
    // Callbacks may register, bind or unbind for this listener: walk copies.
    auto types = unbindingByType->Items();
    for (auto& [type, callbacks] : types) {
        std::shared_ptr<ObjectList> live = GetObservation(listenerObject, type);
        if (!live || live->empty()) continue;
        const ObjectList objects = *live;
        for (const Callback& callback : callbacks) {
            for (const ObjectPtr& obj : objects) callback(obj);
        }
        if (auto* actions = FindIn(s.bindingActionMap, listenerObject); actions && actions->onUnbinding) {
            Callback onUnbinding = actions->onUnbinding;
            for (const ObjectPtr& obj : objects) onUnbinding(obj);
        }
        // Objects bound by a callback during the walk stay bound.
        for (const ObjectPtr& obj : objects) ListRemove(*live, obj);
    }
}

void BindingManager::DestroyListener(const ObjectPtr& listenerObject) {
    UnbindingListenerAll(listenerObject);
    State& s = S();
    s.bindingActionMap.erase(listenerObject);
    // A listener registered only in part has only some of these entries.
    s.bindingMap.erase(listenerObject);
    s.unbindingMap.erase(listenerObject);
    if (auto it = s.boundObjects.find(listenerObject); it != s.boundObjects.end()) {
        auto entry = std::move(it->second);
        s.boundObjects.erase(it);
        // Lists handed out by GetObservation are emptied too.
        for (auto& [type, list] : entry.Items()) {
            if (list) list->clear();
        }
    }
}

std::shared_ptr<ObjectList> BindingManager::GetObservation(const ObjectPtr& observationObject,
                                                           const Type* observationObjectType) {
    RequireListener(observationObject);
    auto* bound = FindIn(S().boundObjects, observationObject);
    if (!bound) {
        EngineLog::LogWarning("Observation Object is null");
        return nullptr;
    }
    if (auto* list = bound->Find(observationObjectType); list && *list) return *list;
    EngineLog::LogError("无法获取监听数据 , 尝试获取类型 " +
                        (observationObjectType ? observationObjectType->FullName() : std::string()) + " , 缓存类型 : ");
    return nullptr;
}

std::vector<std::shared_ptr<ObjectList>> BindingManager::GetObservations(const ObjectPtr& listenerObject) {
    RequireListener(listenerObject);
    std::vector<std::shared_ptr<ObjectList>> out;
    auto* bound = FindIn(S().boundObjects, listenerObject);
    if (!bound) return out;
    for (auto& [type, list] : bound->Items()) out.push_back(list);
    return out;
}

void BindingManager::ResetBindings() {
    State fresh;
    std::swap(S(), fresh);  // callbacks' owners die after the maps are consistent again
}

}  // namespace Norq
