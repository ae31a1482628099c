#pragma once
// The event system: each frame, in the host's pointer phase, it turns the input of the
// frame into pointer messages for the UI (touches when there are any, else the mouse
// when one is in use), and keyboard moves, submits and cancels for the selected object.
//
// Per pointer: it raycasts the UI at the pointer's position (nearest graphic first);
// the pointer enters and leaves objects as the graphic under it changes (a touch leaves
// everything when it ends); a press goes to the nearest down handler (or click handler)
// of the hit object or its ancestors, a potential drag to the nearest drag handler;
// once the pointer has moved `PixelDragThreshold` pixels from the press the drag
// begins, and the press handler, when it is not the drag handler, gets its up at once
// and no click; on release the press handler gets up, then a click when the release is
// over that same handler, then the object under the pointer a drop and the drag handler
// its end. Moves and drag steps come only on frames where the pointer moved.
//
// Only the current event system (the first enabled one) runs. A handler may destroy
// anything, the event system included; the rest of that frame's processing stops then.

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/event_data.h"
#include "platform/ui/ui_behaviour.h"

namespace MarletEngine::EventSystems {

class EventSystem : public UIBehaviour {
    NORQ_OBJECT(EventSystem)
public:
    EventSystem();
    ~EventSystem() override;

    // The first enabled event system, or empty.
    static std::shared_ptr<EventSystem> current();
    static void SetCurrent(const std::shared_ptr<EventSystem>& system);

    int32_t PixelDragThreshold() const { return pixelDragThreshold_; }
    void SetPixelDragThreshold(int32_t v) { pixelDragThreshold_ = v; }
    bool SendNavigationEvents() const { return sendNavigationEvents_; }
    void SetSendNavigationEvents(bool v) { sendNavigationEvents_ = v; }

    // Every graphic under the event's position, nearest first (canvas drawing order
    // reversed, then drawing order inside the canvas), that is a raycast target and
    // that the canvas groups and raycast filters on it and above it let through.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& raycastResults);

    // Whether the pointer (a finger id, or -1 for the mouse's left button) is over a UI
    // object now.
    bool IsPointerOverGameObject(int32_t pointerId = -1) const;
    // The record of a pointer the system is tracking, or empty.
    std::shared_ptr<PointerEventData> GetPointerEventData(int32_t pointerId) const;

    const std::shared_ptr<SceneObject>& currentSelectedGameObject() const { return selected_; }
    // Deselects the old object (its deselect handlers), then selects the new one.
    void SetSelectedGameObject(const std::shared_ptr<SceneObject>& selected);
    bool alreadySelecting() const { return selecting_; }

    // One frame of processing (the pointer phase runs it for the current system).
    void Process();

    std::string DumpState() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool GoOn() const;
    std::shared_ptr<PointerEventData> PointerData(int32_t id, bool& created);
    void Raycast(PointerEventData& data);
    void ProcessTouches();
    void ProcessMouse();
    void ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch);
    void ProcessMove(PointerEventData& data);
    void ProcessDrag(PointerEventData& data);
    void HandlePointerExitAndEnter(PointerEventData& data, const std::shared_ptr<SceneObject>& newEnter);
    void DeselectIfSelectionChanged(const std::shared_ptr<SceneObject>& current, BaseEventData& data);
    bool SendUpdateEventToSelectedObject();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();

    int32_t pixelDragThreshold_ = 10;
    bool sendNavigationEvents_ = true;
    std::shared_ptr<SceneObject> selected_;
    bool selecting_ = false;
    std::unordered_map<int32_t, std::shared_ptr<PointerEventData>> pointers_;
    std::vector<RaycastResult> hits_;
    std::vector<int32_t> ended_;
};

}  // namespace MarletEngine::EventSystems
