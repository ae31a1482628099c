#include "ui/guide/event_trigger_listener.h"

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Game::EventTriggerListener) { b.Base<MarletEngine::EventSystems::EventTrigger>().Ctor<>(); }

namespace Norq::Game {

EventTriggerListener::EventTriggerListener() = default;
EventTriggerListener::~EventTriggerListener() = default;

std::shared_ptr<EventTriggerListener> EventTriggerListener::GetListener(
    const std::shared_ptr<MarletEngine::SceneObject>& go) {
    if (!go) throw System::NullReferenceException();
    if (auto listener = go->GetComponent<EventTriggerListener>()) return listener;
    return go->AddComponent<EventTriggerListener>();
}

void EventTriggerListener::Raise(size_t slot) {
    // The copies keep the list and the object for the call: a callback may replace the
    // event or destroy the element.
    const UIDelegate callback = events_[slot];
    if (!callback) return;
    const auto go = GetSceneObject();
    callback(go);
}

}  // namespace Norq::Game
