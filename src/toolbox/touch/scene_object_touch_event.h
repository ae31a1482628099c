#pragma once
// Makes a scene object touchable: the press callbacks on its 2D box collider become
// six events (press, held press, release, click, long touch, destruction). Every live
// component is listed in EventPool from its wake to its destruction.
//
// Times are the scaled game clock: a release counts as a click when it comes strictly
// less than `time()` after the press and no UI lies over the pointer; the long touch
// comes once per press, on the first held frame more than `longTouchTime()` after it.

#include <memory>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/script_component.h"
#include "platform/input/collider.h"
#include "platform/ui/event_data.h"
#include "toolbox/event/norq_event.h"

namespace Norq::Game {

class SceneObjectTouchEvent : public MarletEngine::ScriptComponent, public MarletEngine::IColliderPressHandler {
    NORQ_OBJECT(SceneObjectTouchEvent)
public:
    using SceneObjectPtr = std::shared_ptr<MarletEngine::SceneObject>;
    using ObjectEvent = NorqEvent<SceneObjectPtr>;
    using DestroyEvent = NorqEvent<std::shared_ptr<SceneObjectTouchEvent>>;

    SceneObjectTouchEvent();
    ~SceneObjectTouchEvent() override;

    // The holders; empty once the component is destroyed.
    const std::shared_ptr<ObjectEvent>& OnTouchDownEvent() const { return onTouchDownEvent_; }
    const std::shared_ptr<ObjectEvent>& OnMouseDragEvent() const { return onMouseDragEvent_; }
    const std::shared_ptr<ObjectEvent>& OnMouseUpEvent() const { return onMouseUpEvent_; }
    const std::shared_ptr<ObjectEvent>& OnMouseUpAsButtonEvent() const { return onMouseUpAsButtonEvent_; }
    const std::shared_ptr<ObjectEvent>& OnLongTouch() const { return onLongTouch_; }
    const std::shared_ptr<DestroyEvent>& OnSceneObjectDestroy() const { return onSceneObjectDestroy_; }

    // Click window and long-touch time, seconds.
    float time() const { return time_; }
    float longTouchTime() const { return longTouchTime_; }

    // Game time at which the current press began; whether its long touch was raised.
    float timer = 0;
    bool isLongTouch = false;
    // Scratch list of the UI-block test.
    std::vector<MarletEngine::EventSystems::RaycastResult> results;

    // Whether UI blocks `sceneObject` at a screen point: the nearest UI hit blocks,
    // unless it and `sceneObject` both carry the tag "Mask". Needs a current event
    // system (null-reference error otherwise).
    bool IsPointerOverSceneObject(MarletEngine::Vector2 screenPosition, const SceneObjectPtr& sceneObject);

    std::string DumpState() const override;

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnMouseDown() override;
    void OnMouseDrag() override;
    void OnMouseUp() override;
    void OnMouseUpAsButton() override;

private:
    std::shared_ptr<ObjectEvent> onTouchDownEvent_;
    std::shared_ptr<ObjectEvent> onMouseDragEvent_;
    std::shared_ptr<ObjectEvent> onMouseUpEvent_;
    std::shared_ptr<ObjectEvent> onMouseUpAsButtonEvent_;
    std::shared_ptr<ObjectEvent> onLongTouch_;
    std::shared_ptr<DestroyEvent> onSceneObjectDestroy_;
    float time_ = 0.15f;
    float longTouchTime_ = 0.5f;
};

}  // namespace Norq::Game
