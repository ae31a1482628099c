#pragma once
// The scroll view: dragging moves its content inside the viewport (its own rectangle
// unless one is set). On release the content coasts (inertia: the velocity decays by
// `decelerationRate` per second) and, when elastic, springs back inside the viewport
// over about `elasticity` seconds; a clamped view never leaves it; unrestricted never
// springs back. The scroll wheel moves it by `scrollSensitivity` per unit.
//
// The normalised position per axis is 0 at the content's left (bottom) end and 1 at
// its right (top) end; a content no larger than the view reads 0 or 1 by which side
// it has passed. Subclasses may override the drag handlers and call the base ones.

#include <memory>

#include "platform/ui/event_interfaces.h"
#include "platform/ui/marlet_event.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_behaviour.h"

namespace MarletEngine::UI {

class ScrollRect : public EventSystems::UIBehaviour,
                   public EventSystems::IInitializePotentialDragHandler,
                   public EventSystems::IBeginDragHandler,
                   public EventSystems::IDragHandler,
                   public EventSystems::IEndDragHandler,
                   public EventSystems::IScrollHandler {
    NORQ_OBJECT(ScrollRect)
public:
    enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    using ScrollRectEvent = Events::MarletEvent<Vector2>;

    ScrollRect();
    ~ScrollRect() override;

    const std::shared_ptr<RectTransform>& Content() const { return content_; }
    void SetContent(std::shared_ptr<RectTransform> v) { content_ = std::move(v); }
    const std::shared_ptr<RectTransform>& Viewport() const { return viewport_; }
    void SetViewport(std::shared_ptr<RectTransform> v) { viewport_ = std::move(v); }
    bool Horizontal() const { return horizontal_; }
    void SetHorizontal(bool v) { horizontal_ = v; }
    bool Vertical() const { return vertical_; }
    void SetVertical(bool v) { vertical_ = v; }
    MovementType GetMovementType() const { return movementType_; }
    void SetMovementType(MovementType v) { movementType_ = v; }
    float Elasticity() const { return elasticity_; }
    void SetElasticity(float v) { elasticity_ = v; }
    bool Inertia() const { return inertia_; }
    void SetInertia(bool v) { inertia_ = v; }
    float DecelerationRate() const { return decelerationRate_; }
    void SetDecelerationRate(float v) { decelerationRate_ = v; }
    float ScrollSensitivity() const { return scrollSensitivity_; }
    void SetScrollSensitivity(float v) { scrollSensitivity_ = v; }
    Vector2 Velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    const std::shared_ptr<ScrollRectEvent>& OnValueChanged() const { return onValueChanged_; }

    Vector2 NormalizedPosition() const { return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()}; }
    void SetNormalizedPosition(Vector2 v);
    float HorizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
    // Moves the content so the axis (0 horizontal, 1 vertical) reads `value`; stops
    // that axis's motion.
    virtual void SetNormalizedPosition(float value, int32_t axis);
    void StopMovement() { velocity_ = Vector2::zero(); }

    void OnInitializePotentialDrag(EventSystems::PointerEventData& eventData) override;
    void OnBeginDrag(EventSystems::PointerEventData& eventData) override;
    void OnDrag(EventSystems::PointerEventData& eventData) override;
    void OnEndDrag(EventSystems::PointerEventData& eventData) override;
    void OnScroll(EventSystems::PointerEventData& eventData) override;

    std::string DumpState() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    virtual void SetContentAnchoredPosition(Vector2 position);

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
    };
    std::shared_ptr<RectTransform> ViewRect() const;
    // The content's and the view's bounds in the view's local units (a content smaller
    // than the view is widened to it about its pivot).
    void Measure(Bounds& view, Bounds& content) const;
    Vector2 CalculateOffset(Vector2 delta) const;
    static float RubberDelta(float overStretching, float viewSize);

    std::shared_ptr<RectTransform> content_;
    std::shared_ptr<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    MovementType movementType_ = MovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    float scrollSensitivity_ = 1.0f;
    std::shared_ptr<ScrollRectEvent> onValueChanged_ = std::make_shared<ScrollRectEvent>();

    Vector2 velocity_;
    bool dragging_ = false;
    bool scrolling_ = false;
    Vector2 pointerStartLocalCursor_;
    Vector2 contentStartPosition_;
    Vector2 prevPosition_;
    Vector2 prevNormalized_{-1.0f, -1.0f};
};

}  // namespace MarletEngine::UI
