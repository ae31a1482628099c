#pragma once
// The handlers of the seventeen messages the event system sends. A message goes to the
// nearest object, the target or one of its ancestors, with an enabled component that
// handles it, and to every such component on that object (enter and exit go to each
// object the pointer enters or leaves).

#include "platform/ui/event_data.h"

namespace MarletEngine::EventSystems {

class IEventSystemHandler : public virtual System::Object {
    NORQ_INTERFACE(IEventSystemHandler)
};

#define NORQ_UI_HANDLER(Name, Method, Data)                 \
    class Name : public virtual IEventSystemHandler {       \
        NORQ_INTERFACE(Name)                                 \
    public:                                                 \
        virtual void Method(Data& eventData) = 0;           \
    };

NORQ_UI_HANDLER(IPointerEnterHandler, OnPointerEnter, PointerEventData)
NORQ_UI_HANDLER(IPointerExitHandler, OnPointerExit, PointerEventData)
NORQ_UI_HANDLER(IPointerDownHandler, OnPointerDown, PointerEventData)
NORQ_UI_HANDLER(IPointerUpHandler, OnPointerUp, PointerEventData)
NORQ_UI_HANDLER(IPointerClickHandler, OnPointerClick, PointerEventData)
NORQ_UI_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
NORQ_UI_HANDLER(IBeginDragHandler, OnBeginDrag, PointerEventData)
NORQ_UI_HANDLER(IDragHandler, OnDrag, PointerEventData)
NORQ_UI_HANDLER(IEndDragHandler, OnEndDrag, PointerEventData)
NORQ_UI_HANDLER(IDropHandler, OnDrop, PointerEventData)
NORQ_UI_HANDLER(IScrollHandler, OnScroll, PointerEventData)
NORQ_UI_HANDLER(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
NORQ_UI_HANDLER(ISelectHandler, OnSelect, BaseEventData)
NORQ_UI_HANDLER(IDeselectHandler, OnDeselect, BaseEventData)
NORQ_UI_HANDLER(IMoveHandler, OnMove, AxisEventData)
NORQ_UI_HANDLER(ISubmitHandler, OnSubmit, BaseEventData)
NORQ_UI_HANDLER(ICancelHandler, OnCancel, BaseEventData)

#undef NORQ_UI_HANDLER

}  // namespace MarletEngine::EventSystems
