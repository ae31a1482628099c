/*
 * Turns drag, wheel and frame events into moves of a content rectangle's anchored position, seen
 * through a view rectangle. Measure puts both into the view's local units, and the limits and
 * normalised positions are worked out from those two boxes. The drag and wheel handlers move the
 * content at once; LateUpdate springs or coasts it while no drag is on, estimates the velocity
 * during one, and raises the change event. Both sides share velocity_, dragging_ and scrolling_,
 * so a change to one must keep their meaning for the other.
 */
#include "platform/ui/scroll_rect.h"

#include <cmath>
#include <limits>

#include "platform/engine/field_table.h"
#include "platform/engine/time.h"
#include "platform/ui/event_data.h"
#include "platform/ui/ui_format.h"

namespace MarletEngine::UI {

using EventSystems::PointerEventData;

namespace {
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

ScrollRect::ScrollRect() = default;
ScrollRect::~ScrollRect() = default;

// Looked up on each call, so a viewport that is no longer alive gives way to the control's own
// rectangle. Null when the control's transform is not a RectTransform.
std::shared_ptr<RectTransform> ScrollRect::ViewRect() const {
    if (Alive(viewport_)) return viewport_;
    return std::dynamic_pointer_cast<RectTransform>(GetTransform());
}

void ScrollRect::Measure(Bounds& view, Bounds& content) const {
    view = {};
    content = {};
    auto vr = ViewRect();
    if (!vr) return;
    const MarletEngine::Rect r = vr->GetRect();
    view = {{r.x, r.y}, {r.xMax(), r.yMax()}};
    // Without content the box equals the view, so CalculateOffset finds no gap and both normalised
    // positions read 0.
    if (!Alive(content_)) {
        content = view;
        return;
    }
    // The corners go through world space, so a content scaled or turned relative to the view is
    // measured by its upright bounding box in view units.
    const auto corners = content_->GetWorldCorners();
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vector3 p = vr->InverseTransformPoint(corners[i]);
        // The first corner seeds the box; growing it from zero bounds would wrongly include the
        // view's pivot point.
        if (i == 0) {
            content.min = content.max = {p.x, p.y};
            continue;
        }
        content.min = {std::min(content.min.x, p.x), std::min(content.min.y, p.y)};
        content.max = {std::max(content.max.x, p.x), std::max(content.max.y, p.y)};
    }
    // Smaller than the view: as wide as the view, about the content's pivot.
    const Vector2 pivot = content_->Pivot();
    // A view 100 wide over a content 60 wide leaves an excess of 40: pivot 0.5 adds 20 on both
    // sides, pivot 0 adds 40 on the right. CalculateOffset and the normalised positions rely on
    // the box being at least as large as the view.
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = At(view.size(), axis) - At(content.size(), axis);
        if (excess <= 0) continue;
        At(content.min, axis) -= excess * At(pivot, axis);
        At(content.max, axis) += excess * (1.0f - At(pivot, axis));
    }
}

// The shift that would bring the content back to the view's edge if it were first moved by
// `delta`. It is zero within the limits, on a disabled axis and for unrestricted movement.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType_ == MovementType::Unrestricted) return offset;
    Bounds view, content;
    Measure(view, content);
    if (horizontal_) {
        const float min = content.min.x + delta.x, max = content.max.x + delta.x;
        const float minOffset = view.min.x - min, maxOffset = view.max.x - max;
        // With the view at 0 to 100, content at 0 to 300 and a delta of 20, the left edge would
        // stand at 20, so the offset is -20. A box no smaller than the view can leave a gap on one
        // side only; the 0.001 absorbs rounding.
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    if (vertical_) {
        const float min = content.min.y + delta.y, max = content.max.y + delta.y;
        const float minOffset = view.min.y - min, maxOffset = view.max.y - max;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    }
    return offset;
}

// Maps an overshoot to a smaller one that keeps its sign, grows ever more slowly and stays below
// viewSize. An overshoot of 100 in a view of 100 gives (1 - 1 / 1.55) * 100, about 35.5.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0.0f;
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}

float ScrollRect::HorizontalNormalizedPosition() const {
    Bounds view, content;
    Measure(view, content);
    const float hidden = content.size().x - view.size().x;
    if (hidden <= 0.001f) return view.min.x > content.min.x + 0.001f ? 1.0f : 0.0f;
    // A view at 0 to 100 over content at -50 to 250 hides 200 and reads 50 / 200 = 0.25. An
    // overstretched content reads below 0 or above 1.
    return (view.min.x - content.min.x) / hidden;
}

float ScrollRect::VerticalNormalizedPosition() const {
    Bounds view, content;
    Measure(view, content);
    const float hidden = content.size().y - view.size().y;
    if (hidden <= 0.001f) return view.min.y > content.min.y + 0.001f ? 1.0f : 0.0f;
    return (view.min.y - content.min.y) / hidden;
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalizedPosition(v.x, 0);
    SetNormalizedPosition(v.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int32_t axis) {
    if (!Alive(content_) || (axis != 0 && axis != 1)) return;
    Bounds view, content;
    Measure(view, content);
    const float hidden = At(content.size(), axis) - At(view.size(), axis);
    // With the same boxes, a value of 1 wants the content's left edge at -200; it stands at -50,
    // so the anchored position drops by 150. The value is not clamped.
    const float wantedMin = At(view.min, axis) - value * hidden;
    Vector2 anchored = content_->AnchoredPosition();
    const float next = At(anchored, axis) + wantedMin - At(content.min, axis);
    // A step of 0.01 or less is dropped and leaves the velocity alone. The write bypasses
    // SetContentAnchoredPosition, so it also works on an axis closed to dragging.
    if (std::fabs(At(anchored, axis) - next) > 0.01f) {
        At(anchored, axis) = next;
        content_->SetAnchoredPosition(anchored);
        At(velocity_, axis) = 0.0f;
    }
}

// Dragging, the wheel and LateUpdate all move the content through here, so an override sees each
// of them. A disabled axis gets its current coordinate back.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    if (!Alive(content_)) return;
    const Vector2 now = content_->AnchoredPosition();
    if (!horizontal_) position.x = now.x;
    if (!vertical_) position.y = now.y;
    if (position.x != now.x || position.y != now.y) content_->SetAnchoredPosition(position);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left) velocity_ = Vector2::zero();
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left || !IsActive() || !Alive(content_)) return;
    pointerStartLocalCursor_ = Vector2::zero();
    RectTransformUtility::ScreenPointToLocalPointInRectangle(ViewRect(), eventData.position,
                                                             eventData.pressEventCamera(), pointerStartLocalCursor_);
    // OnDrag works from this fixed start instead of adding up steps, so after an overshoot the
    // content lines up with the pointer again once it returns.
    contentStartPosition_ = content_->AnchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    if (!dragging_ || eventData.button != PointerEventData::InputButton::Left || !IsActive() || !Alive(content_)) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(ViewRect(), eventData.position,
                                                                  eventData.pressEventCamera(), local)) {
        return;
    }
    Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
    // CalculateOffset expects a delta from where the content is now, not from where the drag
    // began.
    const Vector2 offset = CalculateOffset(position - content_->AnchoredPosition());
    position += offset;
    // Adding the offset has put the content exactly at the limit. Elastic movement then lets it
    // past again by the damped overshoot, since subtracting a value of the offset's sign moves it
    // back outward.
    if (movementType_ == MovementType::Elastic) {
        Bounds view, content;
        Measure(view, content);
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left) dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
    if (!IsActive() || !Alive(content_)) return;
    Vector2 delta = eventData.scrollDelta;
    // A positive wheel y lowers the content and so reveals what lies above.
    delta.y = -delta.y;
    if (vertical_ && !horizontal_) {
        // A view with one axis takes the stronger wheel component: on a vertical view (3, 1)
        // becomes (3, -1), then (0, 3).
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal_ && !vertical_) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content_->AnchoredPosition() + delta * scrollSensitivity_;
    if (movementType_ == MovementType::Clamped) position += CalculateOffset(position - content_->AnchoredPosition());
    // Holds until the end of the next LateUpdate, where it makes the elastic return three times
    // slower.
    scrolling_ = true;
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEnable() {
    // A move made while disabled then does not count as movement in the next LateUpdate.
    if (Alive(content_)) prevPosition_ = content_->AnchoredPosition();
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    scrolling_ = false;
    velocity_ = Vector2::zero();
}

void ScrollRect::LateUpdate() {
    if (!Alive(content_)) return;
    // Unscaled time keeps the view moving while the game's time scale is zero.
    const float dt = Time::UnscaledDeltaTime();
    const Vector2 offset = CalculateOffset(Vector2::zero());
    const Vector2 anchored = content_->AnchoredPosition();
    if (!dragging_ && (offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0)) {
        Vector2 position = anchored;
        Bounds view, content;
        Measure(view, content);
        for (int axis = 0; axis < 2; ++axis) {
            // The spring runs even without inertia. SmoothDamp carries the speed from frame to
            // frame through velocity_, so a coasting content enters the spring at its own speed.
            if (movementType_ == MovementType::Elastic && At(offset, axis) != 0) {
                float speed = At(velocity_, axis);
                const float smoothTime = scrolling_ ? elasticity_ * 3.0f : elasticity_;
                At(position, axis) = Mathf::SmoothDamp(At(anchored, axis), At(anchored, axis) + At(offset, axis), speed,
                                                       smoothTime, std::numeric_limits<float>::infinity(), dt);
                if (std::fabs(speed) < 1.0f) speed = 0.0f;
                At(velocity_, axis) = speed;
            } else if (inertia_) {
                // Raising the rate to dt makes the decay independent of the frame rate: at 0.135,
                // a speed of 1000 is 135 after one second. The cut below 1 ends a decay that would
                // otherwise run on.
                At(velocity_, axis) *= std::pow(decelerationRate_, dt);
                if (std::fabs(At(velocity_, axis)) < 1.0f) At(velocity_, axis) = 0.0f;
                At(position, axis) += At(velocity_, axis) * dt;
            } else {
                At(velocity_, axis) = 0.0f;
            }
        }
        if (movementType_ == MovementType::Clamped) position += CalculateOffset(position - anchored);
        SetContentAnchoredPosition(position);
    }
    // Blends in the speed since the last frame, a fifth of the way at a dt of 0.02, so one uneven
    // frame does not decide the coasting speed. It needs prevPosition_ from before the update
    // below.
    if (dragging_ && inertia_ && dt > 0) {
        const Vector2 newVelocity = (content_->AnchoredPosition() - prevPosition_) / dt;
        velocity_ = Vector2::Lerp(velocity_, newVelocity, dt * 10.0f);
    }
    const Vector2 normalized = NormalizedPosition();
    const Vector2 now = content_->AnchoredPosition();
    // Both tests are needed: resizing can change the normalised position without a move, and a
    // content with nothing hidden can move without changing it.
    const bool moved = now.x != prevPosition_.x || now.y != prevPosition_.y;
    const bool changed = normalized.x != prevNormalized_.x || normalized.y != prevNormalized_.y;
    // Stored before the event, so a move made by a listener is noticed in the next LateUpdate. No
    // member is touched after Invoke.
    prevPosition_ = now;
    prevNormalized_ = normalized;
    scrolling_ = false;
    if (moved || changed) {
        const auto event = onValueChanged_;  // a listener may destroy the view
        event->Invoke(normalized);
    }
}

std::string ScrollRect::DumpState() const {
    const Vector2 n = NormalizedPosition();
    std::string out = "position ";
    out += Norq::Platform::detail::Fixed2(n.x, n.y);
    return out;
}

}  // namespace MarletEngine::UI

NORQ_TYPE(MarletEngine::UI::ScrollRect) {
    using namespace MarletEngine::EventSystems;
    b.Base<UIBehaviour>()
        .Interfaces<IInitializePotentialDragHandler, IBeginDragHandler, IDragHandler, IEndDragHandler, IScrollHandler>()
        .Ctor<>()
        .Mark<MarletEngine::RequireComponent>(System::TypeOf<MarletEngine::RectTransform>());
}
NORQ_FIELDS(MarletEngine::UI::ScrollRect) {
    using S = MarletEngine::UI::ScrollRect;
    f.Property("content", &S::Content, &S::SetContent)
        .Property("viewport", &S::Viewport, &S::SetViewport)
        .Property("horizontal", &S::Horizontal, &S::SetHorizontal)
        .Property("vertical", &S::Vertical, &S::SetVertical)
        .Property("movementType", &S::GetMovementType, &S::SetMovementType)
        .Property("elasticity", &S::Elasticity, &S::SetElasticity)
        .Property("inertia", &S::Inertia, &S::SetInertia)
        .Property("decelerationRate", &S::DecelerationRate, &S::SetDecelerationRate)
        .Property("scrollSensitivity", &S::ScrollSensitivity, &S::SetScrollSensitivity);
}
