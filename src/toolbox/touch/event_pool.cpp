#include "toolbox/touch/event_pool.h"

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
    Pool().touchEvents.push_back(touchEvent);
}

std::vector<EventPool::TouchEventPtr>& EventPool::GetTouchEvents() { return Pool().touchEvents; }

void EventPool::Clear() { Pool().touchEvents.clear(); }

}  // namespace Norq::Game
