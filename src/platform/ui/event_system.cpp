/*
 * Turns touches, mouse and keys into messages for UI objects. Once per pointer stage the current
 * system's Process runs: first the selected object gets its update, move, submit and cancel
 * messages, then either the touches or the mouse buttons are handled. Each pointer has a record in
 * pointers_ that lives across frames; a raycast fills in what lies under it, then press, hover and
 * drag handling compare that with what the record remembers. Handlers may disable or destroy the
 * system at any point, so GoOn is asked after handlers have run and the work stops as soon as it
 * fails.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/engine/field_table.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/input/input_internal.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/execute_events.h"
#include "platform/ui/ui_internal.h"

namespace MarletEngine::EventSystems {

namespace {

// Order matters here: the first entry that is alive and active is the current system. The list is
// never deleted, so it outlasts other statics.
std::vector<std::weak_ptr<EventSystem>>& Systems() {
    static auto* list = new std::vector<std::weak_ptr<EventSystem>>;
    return *list;
}
void ResetSystems() { Systems().clear(); }
[[maybe_unused]] const bool registered = (Norq::Platform::detail::AddResetHook(&ResetSystems), true);

void UiPointerStage() {
    if (auto system = EventSystem::current()) system->Process();
}
// Installed during static start-up; until some system is enabled the stage finds no current one
// and does nothing.
[[maybe_unused]] const bool stageInstalled = (Norq::Platform::detail::SetUiPointerStage(&UiPointerStage), true);

// The common ancestor of two objects (either included), or empty.
std::shared_ptr<SceneObject> CommonRoot(const std::shared_ptr<SceneObject>& a, const std::shared_ptr<SceneObject>& b) {
    // Takes each ancestor of `a` from the bottom up and looks for it in the chain of `b`, so the
    // first match is the nearest common ancestor. Objects in separate trees share none and give an
    // empty result.
    if (!a || !b) return nullptr;
    for (SceneObject* x = a.get(); x; x = Norq::Platform::detail::HostAccess::ParentOf(*x)) {
        for (SceneObject* y = b.get(); y; y = Norq::Platform::detail::HostAccess::ParentOf(*y)) {
            if (x == y) return System::SharedFrom(x);
        }
    }
    return nullptr;
}

std::shared_ptr<SceneObject> ParentObject(const SceneObject& o) {
    SceneObject* p = Norq::Platform::detail::HostAccess::ParentOf(o);
    return p ? System::SharedFrom(p) : nullptr;
}

// Relies on mouse buttons 0, 1 and 2 matching the enum's Left, Right and Middle values.
PointerEventData::InputButton ButtonOf(int32_t mouseButton) {
    return static_cast<PointerEventData::InputButton>(mouseButton);
}

}  // namespace

BaseEventData::~BaseEventData() = default;
// The record holds its system by raw pointer, so it must not be asked for the selection after that
// system is gone.
std::shared_ptr<SceneObject> BaseEventData::selectedObject() const {
    return eventSystem_ ? eventSystem_->currentSelectedGameObject() : nullptr;
}
PointerEventData::~PointerEventData() = default;
AxisEventData::~AxisEventData() = default;

EventSystem::EventSystem() = default;
EventSystem::~EventSystem() = default;

// Inactive systems keep their place but are passed over, so the next active one in the list stands
// in.
std::shared_ptr<EventSystem> EventSystem::current() {
    for (const auto& w : Systems()) {
        if (auto s = w.lock(); Alive(s) && s->IsActiveAndEnabled()) return s;
    }
    return nullptr;
}

// Moves the system to the front, ahead of any enabled earlier. It still has to be active for
// current() to return it. An empty argument only sweeps out dead entries, because their locked
// pointers compare equal to it.
void EventSystem::SetCurrent(const std::shared_ptr<EventSystem>& system) {
    auto& list = Systems();
    std::erase_if(list, [&](const std::weak_ptr<EventSystem>& w) { return w.lock() == system; });
    if (system) list.insert(list.begin(), system);
}

// A newly enabled system goes to the back and so does not displace one that is already active. Its
// older entry is removed first, so it is never listed twice.
void EventSystem::OnEnable() {
    auto self = System::SharedFrom(this);
    std::erase_if(Systems(), [&](const std::weak_ptr<EventSystem>& w) { return w.lock() == self || w.expired(); });
    Systems().push_back(self);
    Norq::Platform::detail::EnsurePointerPhase();
    Norq::Platform::detail::EnsureUiLayoutHook();
}

// No up, exit or end-drag message is sent for the dropped pointers. A record being processed when
// this runs outlives the clear, because the processing loops hold their own shared pointer to it.
void EventSystem::OnDisable() {
    // What the pointers held is let go: nothing of a drag in progress goes on.
    pointers_.clear();
    hits_.clear();
    std::erase_if(Systems(), [this](const std::weak_ptr<EventSystem>& w) {
        auto s = w.lock();
        return !s || s.get() == this;
    });
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& raycastResults) {
    Norq::Platform::detail::RaycastGraphics(eventData.position, raycastResults, false);
}

// A finger's record is erased when it lifts, so its id then gives false. For the mouse, -1 is the
// id whose hover is followed every frame.
bool EventSystem::IsPointerOverGameObject(int32_t pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && Alive(it->second->pointerEnter);
}

std::shared_ptr<PointerEventData> EventSystem::GetPointerEventData(int32_t pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : it->second;
}

// The old object hears of its deselection while it is still the selected one, and the new object
// is told after it has become so. Calls made from either handler are ignored, not queued. An empty
// argument just clears the selection.
void EventSystem::SetSelectedGameObject(const std::shared_ptr<SceneObject>& selected) {
    if (selecting_) return;  // a select handler selecting again would recurse
    if (selected == selected_) return;
    selecting_ = true;
    BaseEventData data(this);
    auto old = selected_;
    ExecuteEvents::Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(data); });
    selected_ = selected;
    ExecuteEvents::Execute<ISelectHandler>(selected, [&](ISelectHandler& h) { h.OnSelect(data); });
    selecting_ = false;
}

// Asked after handlers have run: when it is false, the caller returns without touching further
// state.
bool EventSystem::GoOn() const { return !IsDestroyed() && IsActiveAndEnabled(); }

// `created` tells the caller that the record has no earlier position, so a delta taken from it
// would be meaningless.
std::shared_ptr<PointerEventData> EventSystem::PointerData(int32_t id, bool& created) {
    auto& slot = pointers_[id];
    created = !slot;
    if (created) {
        slot = std::make_shared<PointerEventData>(this);
        slot->pointerId = id;
    }
    return slot;
}

// Without a hit the old result must be cleared, or the pointer would still seem to be over the
// last object it touched.
void EventSystem::Raycast(PointerEventData& data) {
    Norq::Platform::detail::RaycastGraphics(data.position, hits_, true);
    if (hits_.empty()) {
        data.pointerCurrentRaycast.Clear();
    } else {
        data.pointerCurrentRaycast = hits_.front();
    }
}

void EventSystem::Process() {
    // A handler may destroy this system: keep it for the frame, stop once it is gone.
    auto keep = System::SharedFrom(this);
    if (!GoOn()) return;
    // The messages are chained by the used flag: an update handler that uses its event holds back
    // move and submit, and a used move holds back submit and cancel for this frame.
    bool used = SendUpdateEventToSelectedObject();
    if (sendNavigationEvents_ && GoOn()) {
        if (!used) used = SendMoveEventToSelectedObject();
        if (!used && GoOn()) SendSubmitEventToSelectedObject();
    }
    if (!GoOn()) return;
    // While any touch exists the mouse is not read at all, so one gesture is not handled as both.
    if (Input::touchCount() > 0) {
        ProcessTouches();
    } else if (Input::mousePresent()) {
        ProcessMouse();
    }
}

void EventSystem::ProcessTouches() {
    // By index, each touch copied: only the input latch changes the list, but a handler
    // could clear the injected input (a test tool) meanwhile.
    for (size_t i = 0; i < Input::touches().size(); ++i) {
        const Touch touch = Input::touches()[i];
        if (!GoOn()) return;
        bool created = false;
        auto data = PointerData(touch.fingerId, created);
        const bool pressed = touch.phase == TouchPhase::Began;
        const bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        data->Reset();
        // Must be worked out before the position is overwritten on the next line: from (100, 200)
        // to (103, 204) gives (3, 4). A touch that begins, or that is first seen midway, starts
        // with no movement.
        data->delta = pressed || created ? Vector2::zero() : touch.position - data->position;
        data->position = touch.position;
        data->button = PointerEventData::InputButton::Left;
        Raycast(*data);
        ProcessPress(*data, pressed, released, true);
        if (!GoOn()) return;
        if (!released) {
            ProcessMove(*data);
            if (GoOn()) ProcessDrag(*data);
        } else {
            // ProcessPress has already ended the press and left every object. The next touch with
            // this finger id begins with a new record, which has no last press to count a repeated
            // click against.
            pointers_.erase(touch.fingerId);
        }
    }
}

void EventSystem::ProcessMouse() {
    const Vector3 mouse = Input::mousePosition();
    const Vector2 position(mouse.x, mouse.y);
    std::shared_ptr<PointerEventData> left;
    for (int32_t b = 0; b < 3 && GoOn(); ++b) {
        bool created = false;
        // Buttons 0, 1 and 2 become the ids -1, -2 and -3, which keeps them apart from finger ids
        // of 0 and up.
        auto data = PointerData(-1 - b, created);
        data->Reset();
        data->delta = created ? Vector2::zero() : position - data->position;
        data->position = position;
        data->button = ButtonOf(b);
        // Only the left record carries the scroll, so one turn of the wheel is not reported by
        // three pointers.
        data->scrollDelta = b == 0 ? Input::mouseScrollDelta() : Vector2::zero();
        // The buttons share one position, so a single raycast serves them all. The left one must
        // come first, since the others copy their hit from `left`.
        if (b == 0) {
            Raycast(*data);
            left = data;
        } else {
            data->pointerCurrentRaycast = left->pointerCurrentRaycast;
        }
        ProcessPress(*data, Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b), false);
        if (!GoOn()) return;
        // Hover is followed each frame on the left record alone; doing it for all three would send
        // every enter and exit three times.
        if (b == 0) {
            ProcessMove(*data);
            if (!GoOn()) return;
        }
        ProcessDrag(*data);
    }
    // `left` is still empty if the loop never ran. Scrolling is sent once, after the buttons,
    // starting from the object under the pointer.
    if (!GoOn() || !left || !left->IsScrolling()) return;
    auto target = left->pointerCurrentRaycast.gameObject;
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(*left); });
}

// Handles the press and then the release. Both can be true in one call, so a tap shorter than a
// frame still gets its down, up and click in order.
void EventSystem::ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch) {
    const auto current = data.pointerCurrentRaycast.gameObject;
    if (pressed) {
        data.eligibleForClick = true;
        data.delta = Vector2::zero();
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        DeselectIfSelectionChanged(current, data);
        if (!GoOn()) return;
        // A finger has no hover before it lands, so its enter messages are sent here, ahead of the
        // down message. The mouse gets its own from ProcessMove.
        if (touch && data.pointerEnter != current) {
            HandlePointerExitAndEnter(data, current);
            if (!GoOn()) return;
        }
        auto newPressed =
            ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(current, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
        if (!GoOn()) return;
        // When nothing takes the down message, the nearest click handler counts as pressed, so an
        // object that handles only clicks can still be clicked.
        if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
        const float now = Time::UnscaledTime();
        // Presses of the same object less than 0.3 s after the previous press add up: at 1.0 and
        // 1.2 s the count reaches 2, and a press at 1.6 s starts again from 1. Unscaled time keeps
        // this independent of the time scale.
        if (newPressed && newPressed == data.lastPress && now - data.clickTime < 0.3f) {
            ++data.clickCount;
        } else {
            data.clickCount = 1;
        }
        data.clickTime = now;
        data.pointerPress = newPressed;
        data.lastPress = newPressed;
        data.rawPointerPress = current;
        // The drag handler is looked up on its own and may be a different object from the pressed
        // one, such as a scrolling area around a button. No drag starts yet; ProcessDrag decides
        // that from the movement.
        data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(current);
        if (data.pointerDrag) {
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(
                data.pointerDrag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
        }
        if (!GoOn()) return;
    }
    if (released) {
        // Copied because the record's field is cleared below and the handlers are given the record
        // itself.
        const auto press = data.pointerPress;
        ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        if (!GoOn()) return;
        const auto upHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
        // A click needs the release to lead to the same handler as the press: released over
        // something else, the object gets its up message but no click. A drag that took the press
        // over has cleared the eligibility too.
        if (press && press == upHandler && data.eligibleForClick) {
            ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
            if (!GoOn()) return;
        }
        // The drop goes to what lies under the pointer, before the dragged object hears that its
        // drag has ended. Both handlers still see `dragging` as true.
        if (data.pointerDrag && data.dragging) {
            ExecuteEvents::ExecuteHierarchy<IDropHandler>(current, [&](IDropHandler& h) { h.OnDrop(data); });
            if (!GoOn()) return;
        }
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
        if (data.pointerDrag && data.dragging) {
            const auto drag = data.pointerDrag;
            ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
            if (!GoOn()) return;
        }
        data.dragging = false;
        data.pointerDrag = nullptr;
        if (touch) {
            // A lifted finger leaves everything.
            HandlePointerExitAndEnter(data, nullptr);
        } else if (current != data.pointerEnter) {
            // Leaves everything first and then enters afresh, so ancestors shared by the old and
            // new object also get an exit and an enter here, unlike in a plain move.
            HandlePointerExitAndEnter(data, nullptr);
            if (GoOn()) HandlePointerExitAndEnter(data, current);
        }
    }
}

void EventSystem::ProcessMove(PointerEventData& data) {
    HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject);
}

// A pointer that did not move this frame sends no drag message, even in the middle of a drag.
void EventSystem::ProcessDrag(PointerEventData& data) {
    if (!data.IsPointerMoving() || !data.pointerDrag) return;
    if (!data.dragging) {
        const float threshold = static_cast<float>(pixelDragThreshold_);
        // Measured from where the press began, so slow movement adds up over frames. Squares are
        // compared to avoid a root: with a threshold of 10, a move of (6, 8) gives 36 + 64 = 100
        // and starts the drag.
        if (!data.useDragThreshold || (data.position - data.pressPosition).SqrMagnitude() >= threshold * threshold) {
            const auto drag = data.pointerDrag;
            ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
            if (!GoOn()) return;
            // Set only after the begin handler has run, so that handler still sees `dragging` as
            // false. The first drag message follows in the same frame.
            data.dragging = true;
        }
    }
    if (!data.dragging) return;
    // If one object takes both press and drag, this is skipped and the press stays eligible, so a
    // release over it can still click after the drag.
    if (data.pointerPress != data.pointerDrag) {
        // The drag takes the press over: its handler gets its up now and no click.
        const auto press = data.pointerPress;
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
        ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        if (!GoOn()) return;
    }
    // Read again, since the handlers above may have changed it.
    const auto drag = data.pointerDrag;
    ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

// Moves the hover from the old object to the new one. With both present, only the branches below
// their common ancestor are told: going from one button to another in the same panel exits the
// first and enters the second, and the panel hears nothing.
void EventSystem::HandlePointerExitAndEnter(PointerEventData& data, const std::shared_ptr<SceneObject>& newEnter) {
    if (!newEnter || !data.pointerEnter) {
        // The list is moved out so that a handler changing `hovered` cannot disturb the loop; the
        // clear then makes the moved-from vector surely empty.
        const auto hovered = std::move(data.hovered);
        data.hovered.clear();
        for (const auto& h : hovered) {
            ExecuteEvents::Execute<IPointerExitHandler>(h, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
            if (!GoOn()) return;
        }
        if (!newEnter) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    if (data.pointerEnter == newEnter) return;
    // Empty when nothing was entered before, and then the enter messages climb all the way to the
    // top of the tree.
    const auto root = CommonRoot(data.pointerEnter, newEnter);
    if (data.pointerEnter) {
        // Exits run from the innermost object upwards and stop short of the common ancestor. Each
        // object leaves `hovered` as it is told.
        for (auto t = data.pointerEnter; t && t != root; t = ParentObject(*t)) {
            ExecuteEvents::Execute<IPointerExitHandler>(t, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
            std::erase(data.hovered, t);
            if (!GoOn()) return;
        }
    }
    // Set before the enter messages, so their handlers already see the new object in the record.
    data.pointerEnter = newEnter;
    for (auto t = newEnter; t && t != root; t = ParentObject(*t)) {
        ExecuteEvents::Execute<IPointerEnterHandler>(t, [&](IPointerEnterHandler& x) { x.OnPointerEnter(data); });
        data.hovered.push_back(t);
        if (!GoOn()) return;
    }
}

// Only clears the selection; selecting the pressed object is left to its handlers. The select
// handler is searched for upwards, so pressing a child of the selected object keeps the selection.
void EventSystem::DeselectIfSelectionChanged(const std::shared_ptr<SceneObject>& current, BaseEventData&) {
    auto handler = ExecuteEvents::GetEventHandler<ISelectHandler>(current);
    if (handler != selected_) SetSelectedGameObject(nullptr);
}

bool EventSystem::SendUpdateEventToSelectedObject() {
    if (!Alive(selected_)) return false;
    BaseEventData data(this);
    ExecuteEvents::Execute<IUpdateSelectedHandler>(selected_, [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(data); });
    return data.used();
}

bool EventSystem::SendMoveEventToSelectedObject() {
    if (!Alive(selected_)) return false;
    Vector2 move;
    MoveDirection dir = MoveDirection::None;
    // One direction per frame: when several arrows go down together, left wins over right, then
    // up, then down.
    if (Input::GetKeyDown(KeyCode::LeftArrow)) {
        move = {-1, 0};
        dir = MoveDirection::Left;
    } else if (Input::GetKeyDown(KeyCode::RightArrow)) {
        move = {1, 0};
        dir = MoveDirection::Right;
    } else if (Input::GetKeyDown(KeyCode::UpArrow)) {
        move = {0, 1};
        dir = MoveDirection::Up;
    } else if (Input::GetKeyDown(KeyCode::DownArrow)) {
        move = {0, -1};
        dir = MoveDirection::Down;
    }
    if (dir == MoveDirection::None) return false;
    AxisEventData data(this);
    data.moveVector = move;
    data.moveDir = dir;
    ExecuteEvents::Execute<IMoveHandler>(selected_, [&](IMoveHandler& h) { h.OnMove(data); });
    return data.used();
}

bool EventSystem::SendSubmitEventToSelectedObject() {
    if (!Alive(selected_)) return false;
    BaseEventData data(this);
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter)) {
        ExecuteEvents::Execute<ISubmitHandler>(selected_, [&](ISubmitHandler& h) { h.OnSubmit(data); });
    }
    // Submit and cancel can both go out in one frame and share one record, so using either marks
    // the result used.
    if (GoOn() && Input::GetKeyDown(KeyCode::Escape)) {
        ExecuteEvents::Execute<ICancelHandler>(selected_, [&](ICancelHandler& h) { h.OnCancel(data); });
    }
    return data.used();
}

std::string EventSystem::DumpState() const {
    return Alive(selected_) ? "selected \"" + selected_->Name() + "\"" : std::string();
}

EventTrigger::EventTrigger() = default;
EventTrigger::~EventTrigger() = default;

}  // namespace MarletEngine::EventSystems

NORQ_TYPE(MarletEngine::EventSystems::BaseEventData) {}
NORQ_TYPE(MarletEngine::EventSystems::PointerEventData) { b.Base<MarletEngine::EventSystems::BaseEventData>(); }
NORQ_TYPE(MarletEngine::EventSystems::AxisEventData) { b.Base<MarletEngine::EventSystems::BaseEventData>(); }
NORQ_TYPE(MarletEngine::EventSystems::EventSystem) { b.Base<MarletEngine::EventSystems::UIBehaviour>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::EventSystems::EventSystem) {
    using E = MarletEngine::EventSystems::EventSystem;
    f.Property("pixelDragThreshold", &E::PixelDragThreshold, &E::SetPixelDragThreshold)
        .Property("sendNavigationEvents", &E::SendNavigationEvents, &E::SetSendNavigationEvents);
}
// The handler interfaces are described to the type system one by one, matching the list in
// event_interfaces.h; a new handler needs an entry here as well.
NORQ_TYPE(MarletEngine::EventSystems::IEventSystemHandler) {}
NORQ_TYPE(MarletEngine::EventSystems::IPointerEnterHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IPointerExitHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IPointerDownHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IPointerUpHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IPointerClickHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IInitializePotentialDragHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IBeginDragHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IDragHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IEndDragHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IDropHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IScrollHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IUpdateSelectedHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::ISelectHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IDeselectHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::IMoveHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::ISubmitHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
NORQ_TYPE(MarletEngine::EventSystems::ICancelHandler) { b.Interfaces<MarletEngine::EventSystems::IEventSystemHandler>(); }
// Lists all seventeen handler interfaces, so a trigger counts as a handler of every message.
NORQ_TYPE(MarletEngine::EventSystems::EventTrigger) {
    using namespace MarletEngine::EventSystems;
    b.Base<MarletEngine::ScriptComponent>()
        .Interfaces<IPointerEnterHandler, IPointerExitHandler, IPointerDownHandler, IPointerUpHandler,
                    IPointerClickHandler, IInitializePotentialDragHandler, IBeginDragHandler, IDragHandler,
                    IEndDragHandler, IDropHandler, IScrollHandler, IUpdateSelectedHandler, ISelectHandler,
                    IDeselectHandler, IMoveHandler, ISubmitHandler, ICancelHandler>()
        .Ctor<>();
}
