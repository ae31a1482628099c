#pragma once
// Observer links: a process-wide registry of links between listener objects (view
// models) and the data objects they observe. A listener registers, per observed
// type, what to run when an object of that type is bound to it or unbound from it;
// Binding and Unbinding then record or drop the link and run those callbacks.
//
// Listeners are keys under their own equality (Equals/GetHashCode). The observed type
// of an object is its exact run-time class (GetType()), so observed classes must be
// registered. Main thread only; callbacks run inside the calling operation and may
// bind, unbind or register again: every walk goes over a copy.

#include <memory>
#include <utility>
#include <vector>

#include "platform/core/boxing.h"
#include "platform/core/delegate.h"
#include "platform/core/type.h"

namespace Norq {

class BindingManager {
public:
    using Callback = System::Action<System::ObjectPtr>;
    using ObjectList = std::vector<System::ObjectPtr>;

    // The listener-level pair, run after the per-type callbacks; the first pair of a
    // listener wins.
    static void InitBindingEvent(const System::ObjectPtr& listener, Callback onBinding, Callback onUnbinding);
    // Appends the pair of callbacks for objects of `observationType` (again on every call).
    static void InitBinding(const System::ObjectPtr& listener, const System::Type* observationType,
                            Callback bindingListening, Callback unbindingListening);

    // Links the pair and runs the binding callbacks. A pair already linked is unbound
    // instead. Every error comes out as one general error "Binding Error : ...", and
    // then nothing stays recorded of this binding.
    static void Binding(const System::ObjectPtr& listenerObject, const System::ObjectPtr& observationObject);
    // Unlinks the pair and runs the unbinding callbacks; nothing when the listener has
    // no unbinding callbacks for the object's class, or the pair is not bound (any more).
    static void Unbinding(const System::ObjectPtr& listenerObject, const System::ObjectPtr& observationObject);
    // Unbinds every object bound to the listener, type by type in registration order.
    static void UnbindingListenerAll(const System::ObjectPtr& listenerObject);
    // UnbindingListenerAll, then forgets everything of the listener.
    static void DestroyListener(const System::ObjectPtr& listenerObject);

    // The live list of the listener's bound objects of that type, or empty (logged).
    static std::shared_ptr<ObjectList> GetObservation(const System::ObjectPtr& observationObject,
                                                      const System::Type* observationObjectType);
    // The first bound object of class T (invalid-cast error for an object of another class).
    template <class T>
    static std::shared_ptr<T> GetObservation(const System::ObjectPtr& listenerObject) {
        auto list = GetObservation(listenerObject, System::TypeOf<T>());
        if (!list || list->empty()) return nullptr;
        return System::Unbox<std::shared_ptr<T>>(list->front());
    }
    // The listener's lists of bound objects, one per observed type; none when the
    // listener has never bound anything.
    static std::vector<std::shared_ptr<ObjectList>> GetObservations(const System::ObjectPtr& listenerObject);

    // Forgets every listener (tests).
    static void ResetBindings();
};

}  // namespace Norq
