/*
 * Implements the controls a pointer or submit event can act on: a selectable base that tracks
 * press, hover and selection, and a button, slider and scrollbar built on it. Slider and scrollbar
 * turn a pointer position into a value through the track rectangle, and pass it to Set, which
 * limits it, redraws and then notifies. Visuals flow one way: the handle and fill anchors are
 * computed from the value and never read back. The acting handlers ask IsActive and IsInteractable
 * first, while the base tracks the pointer regardless.
 */
#include "platform/ui/selectable.h"

#include <cmath>

#include "platform/engine/field_table.h"
#include "platform/engine/host_internal.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_format.h"

namespace MarletEngine::UI {

using EventSystems::PointerEventData;
using Norq::Platform::detail::Fixed2;
using Norq::Platform::detail::HostAccess;

namespace {
// Equal ends give 0 instead of a division by zero. Ends in falling order work too, as both
// differences change sign.
float InverseLerp(float a, float b, float v) { return a != b ? Mathf::Clamp01((v - a) / (b - a)) : 0.0f; }

// The rectangle a pointer moves over: the handle's (or fill's) parent, else the control's own.
std::shared_ptr<RectTransform> TrackOf(const std::shared_ptr<RectTransform>& handle,
                                       const std::shared_ptr<RectTransform>& fill, const Component& self) {
    // The handle comes before the fill. The parent is the track because the part's own rectangle
    // moves with the value, and because anchors are fractions of the parent's rectangle. A part
    // whose parent is not a RectTransform is passed over.
    for (const auto& part : {handle, fill}) {
        if (!Alive(part)) continue;
        if (auto parent = std::dynamic_pointer_cast<RectTransform>(part->Parent())) return parent;
    }
    return std::dynamic_pointer_cast<RectTransform>(self.GetTransform());
}

// Places the part between two fractions of its parent along `axis` and stretches its anchors over
// the whole parent across it. The size delta stays, so with min equal to max it alone gives the
// part's length.
void SetAxisAnchors(RectTransform& rt, int axis, float min, float max) {
    Vector2 lo = rt.AnchorMin(), hi = rt.AnchorMax();
    if (axis == 0) {
        lo = {min, 0.0f};
        hi = {max, 1.0f};
    } else {
        lo = {0.0f, min};
        hi = {1.0f, max};
    }
    rt.SetAnchorMin(lo);
    rt.SetAnchorMax(hi);
}
}  // namespace

// ---------------------------------------------------------------------------
// Selectable

Selectable::Selectable() = default;
Selectable::~Selectable() = default;

// Needs the control's own flag and the combined state of its canvas groups. A control without an
// owning object is not interactable.
bool Selectable::IsInteractable() const {
    if (!interactable_) return false;
    SceneObject* o = HostAccess::Owner(*this);
    return o && CanvasGroup::Combined(*o).interactable;
}

void Selectable::Select() {
    auto system = EventSystems::EventSystem::current();
    // A request made while a selection change is under way is dropped, which keeps selection
    // handlers from starting a nested change.
    if (system && !system->alreadySelecting()) system->SetSelectedGameObject(GetSceneObject());
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left) return;
    if (IsInteractable()) Select();
    // Set even when the control is not interactable: it records the pointer, not permission to
    // act.
    pressed_ = true;
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left) pressed_ = false;
}

void Selectable::OnPointerEnter(PointerEventData&) { hovered_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { hovered_ = false; }
void Selectable::OnSelect(EventSystems::BaseEventData&) { selected_ = true; }
void Selectable::OnDeselect(EventSystems::BaseEventData&) { selected_ = false; }

// The matching up and exit events may not reach a disabled control, which would otherwise come
// back looking pressed or hovered. selected_ is left as it is.
void Selectable::OnDisable() {
    pressed_ = false;
    hovered_ = false;
}

// ---------------------------------------------------------------------------
// Button

Button::Button() = default;
Button::~Button() = default;

// Clicks and submits both end here, so the two conditions hold for either route.
void Button::Press() {
    if (!IsActive() || !IsInteractable()) return;
    const auto event = onClick_;  // a listener may destroy the button
    event->Invoke();
}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left) Press();
}

void Button::OnSubmit(EventSystems::BaseEventData&) { Press(); }

std::string Button::DumpState() const { return IsInteractable() ? std::string() : "not-interactable"; }

// ---------------------------------------------------------------------------
// Slider

Slider::Slider() = default;
Slider::~Slider() = default;

float Slider::Clamp(float v) const {
    v = Mathf::Clamp(v, minValue_, maxValue_);
    return wholeNumbers_ ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
    v = Clamp(v);
    // Compared after clamping, so dragging beyond an end, or within one whole number, raises no
    // event.
    if (v == value_) return;
    value_ = v;
    // Runs before the event, so a listener finds the handle already in place.
    UpdateVisuals();
    if (notify) {
        const auto event = onValueChanged_;
        event->Invoke(value_);
    }
}

void Slider::SetMinValue(float v) {
    minValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}
// Set returns early when the value still fits, yet its fraction of the range has changed, hence
// the extra UpdateVisuals. With value 5, raising the maximum from 10 to 20 over a minimum of 0
// moves the handle from 0.5 to 0.25. Listeners are told only if the new limit changes the value.
void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    // Limits that are nearly equal count as an empty range and read 0, which avoids dividing by a
    // tiny difference.
    return Mathf::Approximately(minValue_, maxValue_) ? 0.0f : InverseLerp(minValue_, maxValue_, value_);
}
// The fraction is clamped first: in a range of 10 to 30, 0.25 gives 15 and 1.5 gives 30.
void Slider::SetNormalizedValue(float v) { SetValue(minValue_ + (maxValue_ - minValue_) * Mathf::Clamp01(v)); }

void Slider::SetDirection(Direction v) {
    direction_ = v;
    UpdateVisuals();
}
void Slider::SetFillRect(std::shared_ptr<RectTransform> v) {
    fillRect_ = std::move(v);
    UpdateVisuals();
}
void Slider::SetHandleRect(std::shared_ptr<RectTransform> v) {
    handleRect_ = std::move(v);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
    const bool reverse = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    const float n = NormalizedValue();
    // The fill grows from the end where the value is lowest. At a fraction of 0.3 from right to
    // left it spans 0.7 to 1 and the handle sits at 0.7.
    if (Alive(fillRect_)) SetAxisAnchors(*fillRect_, axis, reverse ? 1.0f - n : 0.0f, reverse ? 1.0f : n);
    if (Alive(handleRect_)) {
        const float at = reverse ? 1.0f - n : n;
        SetAxisAnchors(*handleRect_, axis, at, at);
    }
}

// Takes the value from the pointer's absolute place on the track, so a press makes the slider jump
// there. The scrollbar works from the drag's start instead.
void Slider::UpdateDrag(const PointerEventData& eventData) {
    auto track = TrackOf(handleRect_, fillRect_, *this);
    if (!track) return;
    const MarletEngine::Rect r = track->GetRect();
    const int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
    const float size = axis == 0 ? r.width : r.height;
    // A track without length has no fraction to compute, so the value stays.
    if (size <= 0) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(track, eventData.position, eventData.pressEventCamera(),
                                                                  local)) {
        return;
    }
    // The local point is relative to the pivot, and so is r.x; subtracting gives the distance from
    // the left or lower edge. On a track 200 wide with pivot 0.5, r.x is -100, so a local x of 50
    // gives 150 / 200 = 0.75.
    const float at = Mathf::Clamp01(((axis == 0 ? local.x - r.x : local.y - r.y)) / size);
    const bool reverse = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    SetNormalizedValue(reverse ? 1.0f - at : at);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    // The base call selects the control and marks it pressed; it has to stay, as this override
    // replaces it.
    Selectable::OnPointerDown(eventData);
    if (eventData.button == PointerEventData::InputButton::Left && IsActive() && IsInteractable()) UpdateDrag(eventData);
}

void Slider::OnDrag(PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left && IsActive() && IsInteractable()) UpdateDrag(eventData);
}

// Without the threshold the handle follows from the first movement instead of lagging and then
// jumping.
void Slider::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

std::string Slider::DumpState() const {
    std::string out = "value ";
    out += Fixed2(value_);
    out += " range ";
    out += Fixed2(minValue_, maxValue_);
    return out;
}

// ---------------------------------------------------------------------------
// Scrollbar

Scrollbar::Scrollbar() = default;
Scrollbar::~Scrollbar() = default;

void Scrollbar::Set(float v, bool notify) {
    v = Mathf::Clamp01(v);
    // Counts of 0 and 1 mean a continuous bar. Five steps give four intervals: 0.6 becomes 2.4,
    // rounds to 2 and yields 0.5. Snapping precedes the comparison, so moves within one step stay
    // silent.
    if (numberOfSteps_ > 1) {
        const float steps = static_cast<float>(numberOfSteps_ - 1);
        v = std::round(v * steps) / steps;
    }
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) {
        const auto event = onValueChanged_;
        event->Invoke(value_);
    }
}

// The size is the handle's share of the track. Changing it keeps the value and moves only the
// handle.
void Scrollbar::SetSize(float v) {
    size_ = Mathf::Clamp01(v);
    UpdateVisuals();
}
void Scrollbar::SetNumberOfSteps(int32_t v) {
    numberOfSteps_ = std::max(0, v);
    // Snaps the present value to the new steps and notifies if that changes it. The handle depends
    // on value and size alone, so no further redraw is needed.
    Set(value_, true);
}
void Scrollbar::SetDirection(Direction v) {
    direction_ = v;
    UpdateVisuals();
}
void Scrollbar::SetHandleRect(std::shared_ptr<RectTransform> v) {
    handleRect_ = std::move(v);
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    if (!Alive(handleRect_)) return;
    const int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
    const bool reverse = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    // The value spreads over the part of the track the handle leaves free, which keeps the handle
    // inside it. Value 0.25 with size 0.2 gives a movement of 0.2: the handle spans 0.2 to 0.4, or
    // 0.6 to 0.8 when reversed.
    const float movement = value_ * (1.0f - size_);
    const float min = reverse ? 1.0f - movement - size_ : movement;
    SetAxisAnchors(*handleRect_, axis, min, min + size_);
}

void Scrollbar::OnBeginDrag(PointerEventData& eventData) {
    auto track = TrackOf(handleRect_, nullptr, *this);
    // OnDrag adds the pointer's travel to this pair, so gripping the handle off its centre does
    // not make it jump.
    dragStartValue_ = value_;
    dragStartCursor_ = Vector2::zero();
    if (track) {
        RectTransformUtility::ScreenPointToLocalPointInRectangle(track, eventData.position, eventData.pressEventCamera(),
                                                                 dragStartCursor_);
    }
}

void Scrollbar::OnDrag(PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
    auto track = TrackOf(handleRect_, nullptr, *this);
    if (!track) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(track, eventData.position, eventData.pressEventCamera(),
                                                                  local)) {
        return;
    }
    const int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
    const bool reverse = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    const MarletEngine::Rect r = track->GetRect();
    const float free = (axis == 0 ? r.width : r.height) * (1.0f - size_);
    // A handle as long as its track has nowhere to go, and the division below needs a positive
    // length.
    if (free <= 0) return;
    const float moved = axis == 0 ? local.x - dragStartCursor_.x : local.y - dragStartCursor_.y;
    // On a track of 200 with size 0.2, 160 is free, so a travel of 40 adds 0.25. Counting from the
    // start value, not the snapped current one, lets small moves add up until they reach the next
    // step.
    SetValue(dragStartValue_ + (reverse ? -moved : moved) / free);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

std::string Scrollbar::DumpState() const {
    std::string out = "value ";
    out += Fixed2(value_);
    out += " size ";
    out += Fixed2(size_);
    return out;
}

}  // namespace MarletEngine::UI

// Button, Slider and Scrollbar take these pointer and selection interfaces from their base and
// list only their own additions. No constructor is registered here, unlike for those three.
NORQ_TYPE(MarletEngine::UI::Selectable) {
    using namespace MarletEngine::EventSystems;
    b.Base<UIBehaviour>()
        .Interfaces<IPointerDownHandler, IPointerUpHandler, IPointerEnterHandler, IPointerExitHandler, ISelectHandler,
                    IDeselectHandler>()
        .Mark<MarletEngine::RequireComponent>(System::TypeOf<MarletEngine::RectTransform>());
}
NORQ_FIELDS(MarletEngine::UI::Selectable) {
    using S = MarletEngine::UI::Selectable;
    f.Property("interactable", &S::Interactable, &S::SetInteractable);
}
NORQ_TYPE(MarletEngine::UI::Button) {
    using namespace MarletEngine::EventSystems;
    b.Base<MarletEngine::UI::Selectable>().Interfaces<IPointerClickHandler, ISubmitHandler>().Ctor<>();
}
NORQ_TYPE(MarletEngine::UI::Slider) {
    using namespace MarletEngine::EventSystems;
    b.Base<MarletEngine::UI::Selectable>().Interfaces<IDragHandler, IInitializePotentialDragHandler>().Ctor<>();
}
NORQ_FIELDS(MarletEngine::UI::Slider) {
    using S = MarletEngine::UI::Slider;
    // The value comes after the limits and the whole-number flag, which Clamp reads; keep that
    // order. It uses the setter without notification, though the limit setters can still notify
    // when they change the value.
    f.Property("minValue", &S::MinValue, &S::SetMinValue)
        .Property("maxValue", &S::MaxValue, &S::SetMaxValue)
        .Property("wholeNumbers", &S::WholeNumbers, &S::SetWholeNumbers)
        .Property("direction", &S::GetDirection, &S::SetDirection)
        .Property("fillRect", &S::FillRect, &S::SetFillRect)
        .Property("handleRect", &S::HandleRect, &S::SetHandleRect)
        .Property("value", &S::Value, &S::SetValueWithoutNotify);
}
NORQ_TYPE(MarletEngine::UI::Scrollbar) {
    using namespace MarletEngine::EventSystems;
    b.Base<MarletEngine::UI::Selectable>()
        .Interfaces<IBeginDragHandler, IDragHandler, IInitializePotentialDragHandler>()
        .Ctor<>();
}
NORQ_FIELDS(MarletEngine::UI::Scrollbar) {
    using S = MarletEngine::UI::Scrollbar;
    // The step count precedes the value because Set snaps to it.
    f.Property("size", &S::Size, &S::SetSize)
        .Property("numberOfSteps", &S::NumberOfSteps, &S::SetNumberOfSteps)
        .Property("direction", &S::GetDirection, &S::SetDirection)
        .Property("handleRect", &S::HandleRect, &S::SetHandleRect)
        .Property("value", &S::Value, &S::SetValueWithoutNotify);
}
