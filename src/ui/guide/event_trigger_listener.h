/*
 * Sends each message override to Raise with a fixed slot number, and Raise calls the delegate
 * stored in that slot of one array. The accessors made by NORQ_UI_EVENT read and write the same
 * array, so an event's macro line and its override must carry the same number. MaskEventType uses
 * these numbers too: Click is 4 in both.
 */
#pragma once
// Plain callbacks for the seventeen pointer, drag, selection and navigation messages of
// one UI element, attached on demand (GetListener). Every callback gets the element's
// own scene object, whatever the message carries.

#include <array>
#include <memory>

#include "platform/core/delegate.h"
#include "platform/ui/event_trigger.h"

namespace Norq::Game {

using UIDelegate = System::Action<const std::shared_ptr<MarletEngine::SceneObject>&>;

// GetListener hands the same listener to each caller for an object, so a Set with a bare delegate
// drops the handlers others have joined.
class EventTriggerListener : public MarletEngine::EventSystems::EventTrigger {
    NORQ_OBJECT(EventTriggerListener)
public:
    EventTriggerListener();
    ~EventTriggerListener() override;

    // The object's listener, added when it has none.
    static std::shared_ptr<EventTriggerListener> GetListener(const std::shared_ptr<MarletEngine::SceneObject>& go);

    // Events as delegate properties: join with SetOnEnter(OnEnter() + d), leave with -.
#define NORQ_UI_EVENT(Name, slot)                                     \
    const UIDelegate& Name() const { return events_[slot]; }          \
    void Set##Name(UIDelegate value) { events_[slot] = std::move(value); }
    NORQ_UI_EVENT(OnEnter, 0)
    NORQ_UI_EVENT(OnExit, 1)
    NORQ_UI_EVENT(OnDown, 2)
    NORQ_UI_EVENT(OnUp, 3)
    NORQ_UI_EVENT(OnClick, 4)
    NORQ_UI_EVENT(ONInitializePotentialDrag, 5)
    NORQ_UI_EVENT(ONBeginDrag, 6)
    NORQ_UI_EVENT(ONDrag, 7)
    NORQ_UI_EVENT(ONEndDrag, 8)
    NORQ_UI_EVENT(ONDrop, 9)
    NORQ_UI_EVENT(ONScroll, 10)
    NORQ_UI_EVENT(ONUpdateSelected, 11)
    NORQ_UI_EVENT(ONSelect, 12)
    NORQ_UI_EVENT(ONDeselect, 13)
    NORQ_UI_EVENT(ONMove, 14)
    NORQ_UI_EVENT(ONSubmit, 15)
    NORQ_UI_EVENT(ONCancel, 16)
#undef NORQ_UI_EVENT

    using PointerEventData = MarletEngine::EventSystems::PointerEventData;
    using BaseEventData = MarletEngine::EventSystems::BaseEventData;
    using AxisEventData = MarletEngine::EventSystems::AxisEventData;
    // A click, for example, runs OnPointerClick, then Raise(4), then whatever SetOnClick stored.
    // The event data stops here.
    void OnPointerEnter(PointerEventData&) override { Raise(0); }
    void OnPointerExit(PointerEventData&) override { Raise(1); }
    void OnPointerDown(PointerEventData&) override { Raise(2); }
    void OnPointerUp(PointerEventData&) override { Raise(3); }
    void OnPointerClick(PointerEventData&) override { Raise(4); }
    void OnInitializePotentialDrag(PointerEventData&) override { Raise(5); }
    void OnBeginDrag(PointerEventData&) override { Raise(6); }
    void OnDrag(PointerEventData&) override { Raise(7); }
    void OnEndDrag(PointerEventData&) override { Raise(8); }
    void OnDrop(PointerEventData&) override { Raise(9); }
    void OnScroll(PointerEventData&) override { Raise(10); }
    void OnUpdateSelected(BaseEventData&) override { Raise(11); }
    void OnSelect(BaseEventData&) override { Raise(12); }
    void OnDeselect(BaseEventData&) override { Raise(13); }
    void OnMove(AxisEventData&) override { Raise(14); }
    void OnSubmit(BaseEventData&) override { Raise(15); }
    void OnCancel(BaseEventData&) override { Raise(16); }

private:
    // Does nothing for an empty slot. A handler may remove itself during the call, as the mask
    // manager's does.
    void Raise(size_t slot);
    // One entry per slot, 0 to 16. Indexing is unchecked, so a new event needs a larger size here.
    std::array<UIDelegate, 17> events_;
};

}  // namespace Norq::Game
