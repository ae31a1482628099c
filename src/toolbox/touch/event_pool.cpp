#include "toolbox/touch/event_pool.h"

#include <algorithm>

#include "toolbox/touch/scene_object_touch_event.h"

namespace Norq::Game {

namespace {
struct PoolState {
    System::Action<const EventPool::TouchEventPtr&> onTouchEvent;
    std::vector<EventPool::TouchEventPtr> touchEvents;
};
// Never destroyed: a component destroyed at exit may still look for its entry.
PoolState& Pool() {
    static auto* state = new PoolState;
    return *state;
}
}  // namespace

System::Action<const EventPool::TouchEventPtr&>& EventPool::OnTouchEvent() { return Pool().onTouchEvent; }

void EventPool::Add(const TouchEventPtr& touchEvent) {
    // A listener may change the list or the listeners: it runs on a copy of the chain.
    if (auto announce = Pool().onTouchEvent) announce(touchEvent);
    // A listener that destroyed the component has already had it removed: listing it
    // now would leave a dead entry with no holders.
    if (touchEvent && touchEvent->IsDestroyed()) return;
    Pool().touchEvents.push_back(touchEvent);
}

void EventPool::Remove(const SceneObjectTouchEvent* touchEvent) {
    auto& list = Pool().touchEvents;
    auto it = std::find_if(list.begin(), list.end(), [&](const TouchEventPtr& e) { return e.get() == touchEvent; });
    if (it != list.end()) list.erase(it);
}

std::vector<EventPool::TouchEventPtr>& EventPool::GetTouchEvents() { return Pool().touchEvents; }

void EventPool::Clear() { Pool().touchEvents.clear(); }

}  // namespace Norq::Game
