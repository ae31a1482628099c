/*
 * Turns the engine's collider and pointer callbacks into callbacks and events that other code can
 * subscribe to. ButtonHandle and DragClickHandle forward presses, the first with a click switch
 * and a movement limit. DragHandle gates its drag callbacks on isDrag, which is armed by a
 * collider press or by holding a touch still, the latter timed by a routine on a shared runner.
 * UITouchEvent reports press, release and long touch, timing the last with a routine of its own.
 * An unset callback is skipped.
 */
#include "input/input_handles.h"

#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/ui/selectable.h"

NORQ_TYPE(Main::MainProject::Handle::ButtonHandle) {
    b.Base<MarletEngine::ScriptComponent>()
        .Interfaces<MarletEngine::IColliderPressHandler, MarletEngine::EventSystems::IPointerDownHandler,
                    MarletEngine::EventSystems::IPointerUpHandler>()
        .Ctor<>();
}
NORQ_FIELDS(Main::MainProject::Handle::ButtonHandle) {
    f.Field("IsCanClick", &Main::MainProject::Handle::ButtonHandle::IsCanClick);
}
NORQ_TYPE(Main::MainProject::Handle::DragClickHandle) {
    b.Base<MarletEngine::ScriptComponent>().Interfaces<MarletEngine::IColliderPressHandler>().Ctor<>();
}
NORQ_TYPE(Main::MainProject::Handle::DragHandle) {
    b.Base<MarletEngine::ScriptComponent>()
        .Interfaces<MarletEngine::IColliderPressHandler, MarletEngine::EventSystems::IBeginDragHandler,
                    MarletEngine::EventSystems::IEndDragHandler, MarletEngine::EventSystems::IDragHandler,
                    MarletEngine::EventSystems::IPointerDownHandler, MarletEngine::EventSystems::IPointerUpHandler>()
        .Ctor<>();
}
NORQ_TYPE(Main::MainProject::Handle::UITouchEvent) {
    b.Base<MarletEngine::ScriptComponent>()
        .Interfaces<MarletEngine::EventSystems::IPointerDownHandler, MarletEngine::EventSystems::IPointerUpHandler>()
        .Ctor<>();
}
NORQ_FIELDS(Main::MainProject::Handle::UITouchEvent) {
    f.Field("longTouchTime", &Main::MainProject::Handle::UITouchEvent::longTouchTime);
}

namespace Main::MainProject::Handle {

using MarletEngine::Input;
using MarletEngine::Vector2;
using MarletEngine::Vector3;

namespace {
// Calls a set callback with a copy of it, so the callee may replace or clear it.
template <class F, class V>
void Call(const F& callback, const V& value) {
    if (const F copy = callback) copy(value);
}
template <class H, class V>
void Raise(const std::shared_ptr<H>& holder, const V& value) {
    // The local copy keeps the event object alive through Invoke, even if a listener replaces the
    // member that `holder` refers to.
    if (auto keep = holder) keep->Invoke(value);
}
// The primary pointer: the first touch, or the mouse when no finger is down.
Vector2 FirstTouchPosition() {
    if (Input::touchCount() > 0) return Input::GetTouch(0).position;
    const Vector3 m = Input::mousePosition();
    return {m.x, m.y};
}
}  // namespace

// --- ButtonHandle ----------------------------------------------------------

ButtonHandle::ButtonHandle() = default;
ButtonHandle::~ButtonHandle() = default;

// The pointer pair reports the Button component and ignores IsCanClick, which gates just the
// collider callbacks below.
void ButtonHandle::OnPointerDown(MarletEngine::EventSystems::PointerEventData&) {
    Call(OnButtonDown, GetComponent<MarletEngine::UI::Button>());
}

void ButtonHandle::OnPointerUp(MarletEngine::EventSystems::PointerEventData&) {
    Call(OnButtonUp, GetComponent<MarletEngine::UI::Button>());
}

void ButtonHandle::OnMouseDown() {
    const Vector2 p = FirstTouchPosition();
    // Recorded even while clicking is off, so if IsCanClick turns on during the press, OnMouseUp
    // still measures from this press.
    _pressPosition = Vector3(p.x, p.y, 0);
    if (IsCanClick) Call(OnClickDown, GetSceneObject());
}

void ButtonHandle::OnMouseDrag() {
    if (IsCanClick) Call(OnClick, GetSceneObject());
}

void ButtonHandle::OnMouseUp() {
    const Vector2 p = FirstTouchPosition();
    // A release more than 3 screen units from the press is not a click, so OnClickDown may have no
    // matching OnClickUp. From (100, 100), a release at (102, 102) is 2.83 away and passes; (103,
    // 101) is 3.16 away and does not.
    if (Vector3::Distance(Vector3(p.x, p.y, 0), _pressPosition) > 3) return;
    if (!IsCanClick) return;
    Call(OnClickUp, GetSceneObject());
}

// --- DragClickHandle -------------------------------------------------------

DragClickHandle::DragClickHandle() = default;
DragClickHandle::~DragClickHandle() = default;
// These three forward without a switch or a movement limit.
void DragClickHandle::OnMouseDown() { Call(OnClickDown, GetSceneObject()); }
void DragClickHandle::OnMouseDrag() { Call(OnClick, GetSceneObject()); }
void DragClickHandle::OnMouseUp() { Call(OnClickUp, GetSceneObject()); }

// --- DragHandle ------------------------------------------------------------

DragHandle::DragHandle() = default;
DragHandle::~DragHandle() = default;

void DragHandle::Awake() {
    _serviceProviderField_DragHandle = Norq::InjectProvider::FromBaseProvider();
    // StartHoldCheck needs this runner and throws without it, so Awake must come before the first
    // pointer event.
    _microCoroutine = _serviceProviderField_DragHandle.Resolve<Norq::Game::MicroCoroutine>();
}

void DragHandle::OnMouseDown() {
    // A collider press arms the drag at once, with no hold needed.
    isDrag = true;
    Call(OnDragBeginFun, GetSceneObject());
}

void DragHandle::OnMouseDrag() {
    if (isDrag) Call(OnDragFun, GetSceneObject());
}

void DragHandle::OnMouseUp() {
    // Raised whether or not the drag was armed, and before the flag is cleared.
    Call(OnDragEndedFun, GetSceneObject());
    isDrag = false;
}

void DragHandle::OnBeginDrag(MarletEngine::EventSystems::PointerEventData&) {
    if (isDrag) Call(OnDragBeginFun, GetSceneObject());
}

void DragHandle::OnDrag(MarletEngine::EventSystems::PointerEventData& eventData) {
    // Pointer drags pass the object under the pointer, whereas the collider callbacks pass this
    // handle's own object.
    if (isDrag) Call(OnDragFun, eventData.pointerCurrentRaycast.gameObject);
}

void DragHandle::OnEndDrag(MarletEngine::EventSystems::PointerEventData& eventData) {
    if (isDrag) Call(OnDragEndedFun, eventData.pointerCurrentRaycast.gameObject);
    isDrag = false;
}

void DragHandle::OnPointerDown(MarletEngine::EventSystems::PointerEventData& eventData) {
    _pressPosition = eventData.position;
    StartHoldCheck();
}

void DragHandle::OnPointerUp(MarletEngine::EventSystems::PointerEventData& eventData) {
    StartHoldCheck();
    // OnEndDrag and this method both end a drag; whichever runs first clears isDrag, so the other
    // does not raise the callback again.
    if (isDrag) Call(OnDragEndedFun, eventData.pointerCurrentRaycast.gameObject);
    isDrag = false;
}

void DragHandle::StartHoldCheck() {
    if (!_microCoroutine) throw System::NullReferenceException("The drag handle has not woken.");
    // One check at a time: two on one _holdTime would count the frame twice and could
    // arm the drag more than once in a frame.
    if (holdCheck_.value) _microCoroutine->StopMicroCoroutine(holdCheck_);
    // The new number also retires an older routine that is still stepped: it sees the mismatch and
    // ends without touching _holdTime.
    ++holdCheckId_;
    _holdTime = 0;
    // The runner is a service outside this component, so the routine gets a weak reference and
    // cannot keep the handle alive.
    holdCheck_ = _microCoroutine->StartMicroCoroutine(
        HoldToDragRoutine(std::static_pointer_cast<DragHandle>(System::SharedFrom(this)), holdCheckId_));
}

System::Collections::Iterator DragHandle::HoldToDragRoutine(std::weak_ptr<DragHandle> self, uint32_t check) {
    for (;;) {
        auto handle = self.lock();
        if (!MarletEngine::Alive(handle) || handle->holdCheckId_ != check) co_return;
        // Adds up frame time until it exceeds 0.2 s. With frames of 0.06 s the steps give 0.06,
        // 0.12, 0.18 and 0.24, so the fourth one leaves the loop.
        handle->_holdTime += MarletEngine::Time::DeltaTime();
        if (handle->_holdTime > 0.2f) break;
        // The strong reference is dropped before suspending; otherwise the waiting routine would
        // hold the handle from one frame to the next.
        handle.reset();
        co_yield nullptr;
    }
    auto handle = self.lock();
    // Forgotten before the callback, so a later StartHoldCheck does not try to stop a routine that
    // has finished.
    handle->holdCheck_ = {};
    // Without a finger down there is nothing to arm, so holding a mouse button does not start a
    // drag this way.
    if (Input::touchCount() == 0) co_return;
    // The finger must still be less than 50 from the press. From (200, 300), a touch at (230, 330)
    // is 42.4 away and arms the drag; (230, 340) is exactly 50 away and does not.
    if (Vector2::Distance(Input::GetTouch(0).position, handle->_pressPosition) < 50) {
        handle->isDrag = true;
        Call(handle->OnDragBeginFun, handle->GetSceneObject());
    }
}

// --- UITouchEvent ----------------------------------------------------------

UITouchEvent::UITouchEvent()
    : touchDownEvent_(std::make_shared<ObjectEvent>()),
      touchUpEvent_(std::make_shared<ObjectEvent>()),
      pointerUpEvent_(std::make_shared<ObjectEvent>()),
      touchLongTouchEvent_(std::make_shared<ObjectEvent>()) {}
UITouchEvent::~UITouchEvent() = default;

void UITouchEvent::OnPointerDown(MarletEngine::EventSystems::PointerEventData&) {
    _isPressed = true;
    // Keeps the component in memory while listeners run, so the IsDestroyed test afterwards reads
    // a valid object.
    const auto self = System::SharedFrom(this);
    Raise(touchDownEvent_, GetSceneObject());
    // A listener that destroyed the element leaves no wait to start.
    if (IsDestroyed()) return;
    // A second press would otherwise leave the first wait running, unstoppable.
    if (auto running = std::move(_longTouchRoutine)) StopRoutine(running);
    _longTouchRoutine = StartRoutine(LongTouchRoutine());
}

void UITouchEvent::OnPointerUp(MarletEngine::EventSystems::PointerEventData&) {
    Raise(pointerUpEvent_, GetSceneObject());
    // Ends the wait, so a release before longTouchTime raises no long touch. Moving the handle out
    // leaves the member empty, and a second release stops nothing.
    if (auto running = std::move(_longTouchRoutine)) StopRoutine(running);
}

System::Collections::Iterator UITouchEvent::LongTouchRoutine() {
    // Runs on this component, which stops it before it goes.
    co_yield MarletEngine::WaitSeconds::New(longTouchTime);
    // Cleared before the listeners run, so a press or release they cause does not stop the routine
    // that is calling them.
    _longTouchRoutine.reset();
    Raise(touchLongTouchEvent_, GetSceneObject());
}

void UITouchEvent::Update() {
    // Watches the button itself, so a press that began on this element is reported as released
    // wherever the pointer is by then. _isPressed keeps presses begun elsewhere out.
    if (_isPressed && Input::GetMouseButtonUp(0)) {
        Raise(touchUpEvent_, GetSceneObject());
        _isPressed = false;
    }
}

}  // namespace Main::MainProject::Handle
