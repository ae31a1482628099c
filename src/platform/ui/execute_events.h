#pragma once
// Sending a message to an object or to the nearest handler above it.

#include <memory>

#include "platform/engine/host_internal.h"
#include "platform/ui/event_interfaces.h"
#include "platform/ui/ui_cast.h"

namespace MarletEngine::EventSystems {

struct ExecuteEvents {
    // Calls `f(handler)` on each enabled component of `target` implementing I (errors are
    // reported, the others still run). Whether any was called.
    template <class I, class F>
    static bool Execute(const std::shared_ptr<SceneObject>& target, F&& f) {
        if (!Alive(target) || !CanHandle<I>(*target)) return false;
        return target->Dispatch<I>(std::forward<F>(f));
    }

    // Whether `object` has an enabled component implementing I.
    template <class I>
    static bool CanHandle(const SceneObject& object) {
        if (!object.ActiveInHierarchy() || object.IsDestroyed()) return false;
        for (const auto& c : object.Components()) {
            if (c->Enabled() && !c->IsDestroyed() && Norq::Platform::detail::UiCast<I>(c.get())) return true;
        }
        return false;
    }

    // The object, `root` or its nearest ancestor, that handles I; empty when none.
    template <class I>
    static std::shared_ptr<SceneObject> GetEventHandler(const std::shared_ptr<SceneObject>& root) {
        if (!Alive(root)) return nullptr;
        for (SceneObject* o = root.get(); o; o = Norq::Platform::detail::HostAccess::ParentOf(*o)) {
            if (CanHandle<I>(*o)) return System::SharedFrom(o);
        }
        return nullptr;
    }

    // Sends I to the nearest handler of `root` or its ancestors; that handler's object.
    template <class I, class F>
    static std::shared_ptr<SceneObject> ExecuteHierarchy(const std::shared_ptr<SceneObject>& root, F&& f) {
        auto handler = GetEventHandler<I>(root);
        if (handler) Execute<I>(handler, std::forward<F>(f));
        return handler;
    }
};

}  // namespace MarletEngine::EventSystems
