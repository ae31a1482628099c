/*
 * Catches each UI message that reaches its object and does nothing with it by default. Because it
 * implements every one of these interfaces, a search up the tree such as
 * ExecuteEvents::GetEventHandler ends at its object while the component is enabled. Handlers on
 * ancestors are then not found by that search, even for messages a subclass leaves alone.
 */
#pragma once
// A component that takes all seventeen messages of its object; each handler is a
// virtual that does nothing here, for subclasses to override.

#include "platform/ui/event_interfaces.h"
#include "platform/engine/script_component.h"

namespace MarletEngine::EventSystems {

class EventTrigger : public ScriptComponent,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
    NORQ_OBJECT(EventTrigger)
public:
    EventTrigger();
    ~EventTrigger() override;

    // An empty body still counts as handling: CanHandle tests the interface, not what the override
    // does. A subclass overriding only OnPointerClick on a list row therefore still takes the
    // row's drags, and a drag handler on a parent gets none.
    void OnPointerEnter(PointerEventData&) override {}
    void OnPointerExit(PointerEventData&) override {}
    void OnPointerDown(PointerEventData&) override {}
    void OnPointerUp(PointerEventData&) override {}
    void OnPointerClick(PointerEventData&) override {}
    void OnInitializePotentialDrag(PointerEventData&) override {}
    void OnBeginDrag(PointerEventData&) override {}
    void OnDrag(PointerEventData&) override {}
    void OnEndDrag(PointerEventData&) override {}
    void OnDrop(PointerEventData&) override {}
    void OnScroll(PointerEventData&) override {}
    void OnUpdateSelected(BaseEventData&) override {}
    void OnSelect(BaseEventData&) override {}
    void OnDeselect(BaseEventData&) override {}
    void OnMove(AxisEventData&) override {}
    void OnSubmit(BaseEventData&) override {}
    void OnCancel(BaseEventData&) override {}
};

}  // namespace MarletEngine::EventSystems
