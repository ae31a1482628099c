#pragma once
// UI controls: the selectable base, the button, the slider and the scrollbar.
//
// A control is interactable when its own switch and every canvas group over it allow
// it. Pressing an interactable control selects it in the event system. The button
// raises its click event on a pointer click (left button) and on submit. The slider's
// value stays within its range (whole numbers when asked); pressing or dragging over
// its rectangle sets the value from the pointer's place along its direction. The
// scrollbar's value and size stay within 0..1; dragging moves the value by the
// pointer's travel over the track. Both place their fill and handle rectangles by
// their anchors.

#include <memory>

#include "platform/ui/event_interfaces.h"
#include "platform/ui/marlet_event.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_behaviour.h"

namespace MarletEngine::UI {

class Selectable : public EventSystems::UIBehaviour,
                   public EventSystems::IPointerDownHandler,
                   public EventSystems::IPointerUpHandler,
                   public EventSystems::IPointerEnterHandler,
                   public EventSystems::IPointerExitHandler,
                   public EventSystems::ISelectHandler,
                   public EventSystems::IDeselectHandler {
    NORQ_OBJECT(Selectable)
public:
    ~Selectable() override;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    // Its own switch and the canvas groups over it.
    bool IsInteractable() const;
    // Selects it in the current event system.
    void Select();
    bool IsPressed() const { return pressed_; }
    bool IsHighlighted() const { return hovered_; }

    void OnPointerDown(EventSystems::PointerEventData& eventData) override;
    void OnPointerUp(EventSystems::PointerEventData& eventData) override;
    void OnPointerEnter(EventSystems::PointerEventData& eventData) override;
    void OnPointerExit(EventSystems::PointerEventData& eventData) override;
    void OnSelect(EventSystems::BaseEventData& eventData) override;
    void OnDeselect(EventSystems::BaseEventData& eventData) override;

protected:
    Selectable();
    void OnDisable() override;

private:
    bool interactable_ = true;
    bool pressed_ = false;
    bool hovered_ = false;
    bool selected_ = false;
};

class Button : public Selectable, public EventSystems::IPointerClickHandler, public EventSystems::ISubmitHandler {
    NORQ_OBJECT(Button)
public:
    using ButtonClickedEvent = Events::MarletEvent<>;

    Button();
    ~Button() override;

    // Never empty; holders may keep it.
    const std::shared_ptr<ButtonClickedEvent>& OnClick() const { return onClick_; }

    void OnPointerClick(EventSystems::PointerEventData& eventData) override;
    void OnSubmit(EventSystems::BaseEventData& eventData) override;
    std::string DumpState() const override;

private:
    void Press();
    std::shared_ptr<ButtonClickedEvent> onClick_ = std::make_shared<ButtonClickedEvent>();
};

class Slider : public Selectable,
               public EventSystems::IDragHandler,
               public EventSystems::IInitializePotentialDragHandler {
    NORQ_OBJECT(Slider)
public:
    enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    using SliderEvent = Events::MarletEvent<float>;

    Slider();
    ~Slider() override;

    float Value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float MinValue() const { return minValue_; }
    void SetMinValue(float v);
    float MaxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    bool WholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool v);
    // The value as a fraction of the range (0 when the range is empty).
    float NormalizedValue() const;
    void SetNormalizedValue(float v);
    Direction GetDirection() const { return direction_; }
    void SetDirection(Direction v);
    const std::shared_ptr<RectTransform>& FillRect() const { return fillRect_; }
    void SetFillRect(std::shared_ptr<RectTransform> v);
    const std::shared_ptr<RectTransform>& HandleRect() const { return handleRect_; }
    void SetHandleRect(std::shared_ptr<RectTransform> v);
    const std::shared_ptr<SliderEvent>& OnValueChanged() const { return onValueChanged_; }

    void OnPointerDown(EventSystems::PointerEventData& eventData) override;
    void OnDrag(EventSystems::PointerEventData& eventData) override;
    void OnInitializePotentialDrag(EventSystems::PointerEventData& eventData) override;
    std::string DumpState() const override;

private:
    void Set(float v, bool notify);
    float Clamp(float v) const;
    void UpdateVisuals();
    void UpdateDrag(const EventSystems::PointerEventData& eventData);

    float value_ = 0.0f;
    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    Direction direction_ = Direction::LeftToRight;
    std::shared_ptr<RectTransform> fillRect_;
    std::shared_ptr<RectTransform> handleRect_;
    std::shared_ptr<SliderEvent> onValueChanged_ = std::make_shared<SliderEvent>();
};

class Scrollbar : public Selectable,
                  public EventSystems::IBeginDragHandler,
                  public EventSystems::IDragHandler,
                  public EventSystems::IInitializePotentialDragHandler {
    NORQ_OBJECT(Scrollbar)
public:
    enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    using ScrollEvent = Events::MarletEvent<float>;

    Scrollbar();
    ~Scrollbar() override;

    // Clamped to 0..1 (and to the steps when there are some).
    float Value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // The handle's share of the track, clamped to 0..1.
    float Size() const { return size_; }
    void SetSize(float v);
    int32_t NumberOfSteps() const { return numberOfSteps_; }
    void SetNumberOfSteps(int32_t v);
    Direction GetDirection() const { return direction_; }
    void SetDirection(Direction v);
    const std::shared_ptr<RectTransform>& HandleRect() const { return handleRect_; }
    void SetHandleRect(std::shared_ptr<RectTransform> v);
    const std::shared_ptr<ScrollEvent>& OnValueChanged() const { return onValueChanged_; }

    void OnBeginDrag(EventSystems::PointerEventData& eventData) override;
    void OnDrag(EventSystems::PointerEventData& eventData) override;
    void OnInitializePotentialDrag(EventSystems::PointerEventData& eventData) override;
    std::string DumpState() const override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();

    float value_ = 0.0f;
    float size_ = 0.2f;
    int32_t numberOfSteps_ = 0;
    Direction direction_ = Direction::LeftToRight;
    std::shared_ptr<RectTransform> handleRect_;
    std::shared_ptr<ScrollEvent> onValueChanged_ = std::make_shared<ScrollEvent>();
    Vector2 dragStartCursor_;
    float dragStartValue_ = 0.0f;
};

}  // namespace MarletEngine::UI
