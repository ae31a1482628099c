#pragma once
// Small press reporters placed on scene objects and UI elements. They listen to the
// collider press path (press begins, each held frame, press ends) and to the event
// system's messages to a UI element, and call whichever public callbacks are set.
// Positions are screen pixels; times are the scaled game clock.

#include <cstdint>
#include <memory>

#include "container/marks/inject.h"
#include "platform/core/delegate.h"
#include "platform/core/enumerator.h"
#include "platform/engine/script_component.h"
#include "platform/input/collider.h"
#include "platform/ui/event_interfaces.h"
#include "toolbox/event/norq_event.h"
#include "toolbox/time/micro_coroutine.h"

namespace MarletEngine::UI {
class Button;
}

namespace Main::MainProject::Handle {

using SceneObjectAction = System::Action<std::shared_ptr<MarletEngine::SceneObject>>;

// Press and release of a UI button; down, held and up of a collider, the up only within
// 3 pixels of where the press began.
class ButtonHandle : public MarletEngine::ScriptComponent,
                     public MarletEngine::IColliderPressHandler,
                     public MarletEngine::EventSystems::IPointerDownHandler,
                     public MarletEngine::EventSystems::IPointerUpHandler {
    NORQ_OBJECT(ButtonHandle)
public:
    ButtonHandle();
    ~ButtonHandle() override;

    System::Action<std::shared_ptr<MarletEngine::UI::Button>> OnButtonDown;
    System::Action<std::shared_ptr<MarletEngine::UI::Button>> OnButtonUp;
    SceneObjectAction OnClickDown;
    SceneObjectAction OnClick;
    SceneObjectAction OnClickUp;
    // Gates the three collider callbacks (editor data).
    bool IsCanClick = true;
    MarletEngine::Vector3 _pressPosition;

    void OnPointerDown(MarletEngine::EventSystems::PointerEventData& eventData) override;
    void OnPointerUp(MarletEngine::EventSystems::PointerEventData& eventData) override;

protected:
    void OnMouseDown() override;
    void OnMouseDrag() override;
    void OnMouseUp() override;
};

// Down, held and up of a collider, unconditionally.
class DragClickHandle : public MarletEngine::ScriptComponent, public MarletEngine::IColliderPressHandler {
    NORQ_OBJECT(DragClickHandle)
public:
    DragClickHandle();
    ~DragClickHandle() override;

    SceneObjectAction OnClickDown;
    SceneObjectAction OnClick;
    SceneObjectAction OnClickUp;

protected:
    void OnMouseDown() override;
    void OnMouseDrag() override;
    void OnMouseUp() override;
};

// Drags of a collider, and of a UI element once armed: 0.2 s after a press (or a
// release) the first touch still within 50 pixels of the press point arms the drag.
class DragHandle : public MarletEngine::ScriptComponent,
                   public MarletEngine::IColliderPressHandler,
                   public MarletEngine::EventSystems::IBeginDragHandler,
                   public MarletEngine::EventSystems::IEndDragHandler,
                   public MarletEngine::EventSystems::IDragHandler,
                   public MarletEngine::EventSystems::IPointerDownHandler,
                   public MarletEngine::EventSystems::IPointerUpHandler {
    NORQ_OBJECT(DragHandle)
public:
    DragHandle();
    ~DragHandle() override;

    SceneObjectAction OnDragBeginFun;
    SceneObjectAction OnDragFun;
    SceneObjectAction OnDragEndedFun;
    bool isDrag = false;
    // Time the running hold check has counted since the last press or release.
    float _holdTime = 0;
    MarletEngine::Vector2 _pressPosition;

    void OnBeginDrag(MarletEngine::EventSystems::PointerEventData& eventData) override;
    void OnDrag(MarletEngine::EventSystems::PointerEventData& eventData) override;
    void OnEndDrag(MarletEngine::EventSystems::PointerEventData& eventData) override;
    void OnPointerDown(MarletEngine::EventSystems::PointerEventData& eventData) override;
    void OnPointerUp(MarletEngine::EventSystems::PointerEventData& eventData) override;

protected:
    void Awake() override;
    void OnMouseDown() override;
    void OnMouseDrag() override;
    void OnMouseUp() override;

private:
    // Starts a hold check in place of the running one.
    void StartHoldCheck();
    static System::Collections::Iterator HoldToDragRoutine(std::weak_ptr<DragHandle> self, uint32_t check);

    Norq::InjectProvider _serviceProviderField_DragHandle;
    std::shared_ptr<Norq::Game::MicroCoroutine> _microCoroutine;
    Norq::Game::CoroutineInfo holdCheck_;
    uint32_t holdCheckId_ = 0;  // the running check's number; older ones end at their next step
};

// Press, release and long touch of a UI element, and the release of the primary button
// after a press wherever it happens.
class UITouchEvent : public MarletEngine::ScriptComponent,
                     public MarletEngine::EventSystems::IPointerDownHandler,
                     public MarletEngine::EventSystems::IPointerUpHandler {
    NORQ_OBJECT(UITouchEvent)
public:
    using ObjectEvent = Norq::Game::NorqEvent<std::shared_ptr<MarletEngine::SceneObject>>;

    UITouchEvent();
    ~UITouchEvent() override;

    const std::shared_ptr<ObjectEvent>& TouchDownEvent() const { return touchDownEvent_; }
    const std::shared_ptr<ObjectEvent>& TouchUpEvent() const { return touchUpEvent_; }
    const std::shared_ptr<ObjectEvent>& PointerUpEvent() const { return pointerUpEvent_; }
    const std::shared_ptr<ObjectEvent>& TouchLongTouchEvent() const { return touchLongTouchEvent_; }

    // Seconds before the long touch (editor data).
    float longTouchTime = 0.5f;
    bool _isPressed = false;

    void OnPointerDown(MarletEngine::EventSystems::PointerEventData& eventData) override;
    void OnPointerUp(MarletEngine::EventSystems::PointerEventData& eventData) override;

protected:
    void Update() override;

private:
    System::Collections::Iterator LongTouchRoutine();

    std::shared_ptr<ObjectEvent> touchDownEvent_;
    std::shared_ptr<ObjectEvent> touchUpEvent_;
    std::shared_ptr<ObjectEvent> pointerUpEvent_;
    std::shared_ptr<ObjectEvent> touchLongTouchEvent_;
    std::shared_ptr<MarletEngine::Routine> _longTouchRoutine;
};

}  // namespace Main::MainProject::Handle
