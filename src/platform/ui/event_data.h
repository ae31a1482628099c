#pragma once
// What the event system hands its handlers: raycast results, the pointer record of a
// pointer (one per touch finger or mouse button), axis moves.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"

namespace MarletEngine::UI {
class Graphic;
}

namespace MarletEngine::EventSystems {

class EventSystem;

// One graphic under a screen point.
struct RaycastResult {
    std::shared_ptr<SceneObject> gameObject;
    std::shared_ptr<UI::Graphic> graphic;
    // The camera that sees the hit's canvas (empty for a screen overlay).
    std::shared_ptr<Camera> eventCamera;
    float distance = 0;
    // Place in the list of results; drawing order inside its canvas; its canvas's
    // sorting order.
    int32_t index = 0;
    int32_t depth = 0;
    int32_t sortingOrder = 0;
    Vector3 worldPosition;
    Vector2 screenPosition;
    bool isValid() const { return gameObject != nullptr; }
    void Clear() { *this = RaycastResult(); }
};

class BaseEventData : public virtual System::Object {
    NORQ_OBJECT(BaseEventData)
public:
    explicit BaseEventData(EventSystem* eventSystem = nullptr) : eventSystem_(eventSystem) {}
    ~BaseEventData() override;
    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }
    EventSystem* eventSystem() const { return eventSystem_; }
    std::shared_ptr<SceneObject> selectedObject() const;

private:
    EventSystem* eventSystem_;
    bool used_ = false;
};

class PointerEventData : public BaseEventData {
    NORQ_OBJECT(PointerEventData)
public:
    enum class InputButton : int32_t { Left = 0, Right = 1, Middle = 2 };

    explicit PointerEventData(EventSystem* eventSystem = nullptr) : BaseEventData(eventSystem) {}
    ~PointerEventData() override;

    // Touches: the finger id; mouse: -1 left, -2 right, -3 middle.
    int32_t pointerId = 0;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    InputButton button = InputButton::Left;
    // Under the pointer now, and under it when pressed.
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    // The object the pointer entered, the handler that took the press (empty once a drag
    // takes over), the object pressed, the handler that takes the drag; objects entered.
    std::shared_ptr<SceneObject> pointerEnter;
    std::shared_ptr<SceneObject> pointerPress;
    std::shared_ptr<SceneObject> rawPointerPress;
    std::shared_ptr<SceneObject> pointerDrag;
    std::shared_ptr<SceneObject> lastPress;
    std::vector<std::shared_ptr<SceneObject>> hovered;
    bool eligibleForClick = false;
    int32_t clickCount = 0;
    float clickTime = 0;
    bool useDragThreshold = true;
    bool dragging = false;

    bool IsPointerMoving() const { return delta.SqrMagnitude() > 0.0f; }
    bool IsScrolling() const { return scrollDelta.SqrMagnitude() > 0.0f; }
    // The camera of the canvas under the pointer / under the press.
    std::shared_ptr<Camera> enterEventCamera() const { return pointerCurrentRaycast.eventCamera; }
    std::shared_ptr<Camera> pressEventCamera() const { return pointerPressRaycast.eventCamera; }
};

enum class MoveDirection : int32_t { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

class AxisEventData : public BaseEventData {
    NORQ_OBJECT(AxisEventData)
public:
    explicit AxisEventData(EventSystem* eventSystem = nullptr) : BaseEventData(eventSystem) {}
    ~AxisEventData() override;
    Vector2 moveVector;
    MoveDirection moveDir = MoveDirection::None;
};

}  // namespace MarletEngine::EventSystems
