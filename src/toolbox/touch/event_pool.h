#pragma once
// The list of live scene-object touch events: every touchable component lists itself
// when it wakes and leaves at its destruction, and each new one is announced, so an
// aggregating listener can follow every touchable object of a scene. A scene empties
// the list before it loads.

#include <memory>
#include <vector>

#include "platform/core/delegate.h"

namespace Norq::Game {

class SceneObjectTouchEvent;

class EventPool {
public:
    using TouchEventPtr = std::shared_ptr<SceneObjectTouchEvent>;

    // Announced with each component added, before it is listed; empty while nobody
    // listens. Listeners join and leave with += and -=.
    static System::Action<const TouchEventPtr&>& OnTouchEvent();

    // Announces the component, then appends it (no duplicate check). One the
    // announcement destroyed is not listed.
    static void Add(const TouchEventPtr& touchEvent);
    // Takes the first entry of the component out; nothing when it is not listed.
    static void Remove(const SceneObjectTouchEvent* touchEvent);
    // The live list itself, in the order the components woke.
    static std::vector<TouchEventPtr>& GetTouchEvents();
    // Empties the list; no component is touched and no listener removed.
    static void Clear();
};

}  // namespace Norq::Game
