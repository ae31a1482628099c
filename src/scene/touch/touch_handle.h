#pragma once
// Touch aggregation: TouchHandle relays the touches of every touchable scene object
// (SceneObjectTouchEvent) into five events of its own; TargetObject makes its object
// touchable and carries a layer and an id for game code.
//
// The five events and EventObjects live in a block that the listeners on the
// touchable objects own: an object subscribed before the handle was destroyed goes on
// relaying into them until that object is destroyed, and nothing dangles.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/engine/script_component.h"
#include "toolbox/touch/scene_object_touch_event.h"

namespace Norq::Game {

class TouchHandle final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(TouchHandle)
public:
    using ObjectEvent = SceneObjectTouchEvent::ObjectEvent;
    using TouchEventPtr = std::shared_ptr<SceneObjectTouchEvent>;

    TouchHandle();
    ~TouchHandle() override;

    const std::shared_ptr<ObjectEvent>& OnTouchDown() const;
    const std::shared_ptr<ObjectEvent>& OnTouchUp() const;
    const std::shared_ptr<ObjectEvent>& OnTouchClick() const;
    const std::shared_ptr<ObjectEvent>& OnTouchDrag() const;
    const std::shared_ptr<ObjectEvent>& OnLongTouch() const;

    // Called once, when the component is destroyed.
    System::Action<> OnSlefDestroy;
    // The touchable objects subscribed to and not yet seen destroyed, in subscription order.
    std::vector<TouchEventPtr>& EventObjects();
    const std::vector<TouchEventPtr>& EventObjects() const;
    void SetEventObjects(std::vector<TouchEventPtr> list) { EventObjects() = std::move(list); }
    const std::vector<TouchEventPtr>& GetEventObjects() const { return EventObjects(); }
    // Editor field (scene data may name it "_layerMask"); read by game code only.
    int32_t LayerMask = -1;

    struct Relay;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void SubscribeTouchEvent(const TouchEventPtr& touchEvent);
    void UnsubscribeTouchEvent(const TouchEventPtr& touchEvent);

    std::shared_ptr<Relay> relay_;
    System::Action<const TouchEventPtr&> announce_;  // our entry in EventPool::OnTouchEvent
};

class TargetObject final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(TargetObject)
public:
    TargetObject();
    ~TargetObject() override;

    int32_t Layer = 0;
    int64_t ID = 0;

protected:
    // Adds a new touch event to its object, always (even beside one already there).
    void Awake() override;
};

}  // namespace Norq::Game
