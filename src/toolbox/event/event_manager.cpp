/*
 * Registers the event types for reflection and implements the bus's non-template part: a lazily
 * created shared instance and handler registration by runtime type.
 */
#include "toolbox/event/event_manager.h"

namespace Norq::Game {

NORQ_TYPE(Norq::Game::IEvent) {}
NORQ_TYPE(Norq::Game::IOnceEvent) {}
NORQ_TYPE(Norq::Game::IEventManager) {}
NORQ_GENERIC_DEFINITION(AEventManagerDefinition, "Norq::Game::AEventManager") {
    b.GenericParam("T").Abstract();
}
NORQ_TYPE(Norq::Game::EventHandleAttribute) {
    b.Base<System::Attribute>().Ctor<>();
}
NORQ_TYPE(Norq::Game::EventManager) {
    b.Ctor<>();
}

namespace {
std::shared_ptr<EventManager>& SharedBus() {
    static std::shared_ptr<EventManager> bus;
    return bus;
}
}  // namespace

// An empty target casts to null, so disposing it does nothing.
void EventManager::Listener::Dispose() const {
    if (auto* disposable = dynamic_cast<System::IDisposable*>(target.get())) disposable->Dispose();
}

EventManager::EventManager() = default;

// The reference is to the shared slot itself, which ResetEventBus empties; copy the pointer to
// keep a bus alive.
const std::shared_ptr<EventManager>& EventManager::EventBus() {
    auto& bus = SharedBus();
    if (!bus) bus = std::make_shared<EventManager>();
    return bus;
}

void EventManager::ResetEventBus() { SharedBus().reset(); }

void EventManager::Subscribe(const System::Type* type, System::ObjectPtr message) {
    if (!type) throw System::ArgumentNullException("key");
    // An entry whose last callback was unsubscribed still counts, so the handler is dropped until
    // UnsubscribeAll erases it.
    if (_delegateMap.count(type)) return;
    Listener entry;
    entry.target = std::move(message);
    _delegateMap.emplace(type, std::move(entry));
}

}  // namespace Norq::Game
