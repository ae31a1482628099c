#pragma once
// The tutorial mask service: owns the three masks of the UI manager's object ("NormalMask",
// "RectMask", "RoundMask") and shows one at a time. An open around a UI element completes
// on the chosen pointer event of its event target; one around a scene object on its
// click. Either way the mask is hidden and unhooked before the caller's callback runs,
// and an open completes at most once; a new open or CloseMask withdraws the old one.

#include <memory>
#include <string>
#include <vector>

#include "container/marks/inject.h"
#include "platform/core/delegate.h"
#include "platform/engine/math.h"
#include "toolbox/touch/scene_object_touch_event.h"
#include "ui/guide/event_trigger_listener.h"
#include "ui/guide/guideline_mask.h"

namespace Norq::Game {

class IUIManager;

class IGuidelineMaskManager : public virtual System::Object {
    NORQ_INTERFACE(IGuidelineMaskManager)
public:
    virtual void OpenMask(std::shared_ptr<MarletEngine::RectTransform> maskTarget,
                          std::shared_ptr<MarletEngine::SceneObject> eventTarget, MaskType maskType,
                          MaskEventType eventType, UIDelegate onTrigger) = 0;
    // `size` in world units; `eventType` is not used: a click completes it.
    virtual void OpenMask(std::shared_ptr<MarletEngine::SceneObject> targetObject, MarletEngine::Vector2 size,
                          MaskType maskType, MaskEventType eventType, UIDelegate onTrigger) = 0;
    virtual void CloseMask() = 0;
    virtual void InitMask() = 0;
    virtual void OpenNormalMask() = 0;
};

class GuidelineMaskManager : public IGuidelineMaskManager {
    NORQ_OBJECT(GuidelineMaskManager)
    InjectProvider _serviceProviderField_GuidelineMaskManager = InjectProvider::FromServiceContext();

public:
    GuidelineMaskManager();
    ~GuidelineMaskManager() override;

    void OpenMask(std::shared_ptr<MarletEngine::RectTransform> maskTarget,
                  std::shared_ptr<MarletEngine::SceneObject> eventTarget, MaskType maskType, MaskEventType eventType,
                  UIDelegate onTrigger) override;
    void OpenMask(std::shared_ptr<MarletEngine::SceneObject> targetObject, MarletEngine::Vector2 size,
                  MaskType maskType, MaskEventType eventType, UIDelegate onTrigger) override;
    void CloseMask() override;
    void InitMask() override;
    void OpenNormalMask() override;

    // The masks by MaskType value; the one shown last.
    const std::vector<std::shared_ptr<GuidelineMaskBase>>& Masks() const { return _masks; }
    const std::shared_ptr<GuidelineMaskBase>& CurrentMask() const { return _currentMask; }

private:
    std::shared_ptr<GuidelineMaskBase> GetMask(MaskType maskType);
    void MaskClose();
    void OnUIEvent(const std::shared_ptr<MarletEngine::SceneObject>& targetObject);
    void OnSceneObjectClick(const std::shared_ptr<MarletEngine::SceneObject>& targetObject);
    const std::shared_ptr<IUIManager>& UiManager();

    std::vector<std::shared_ptr<GuidelineMaskBase>> _masks;
    UIDelegate _onTrigger;
    std::shared_ptr<EventTriggerListener> _currentEventTriggerListener;
    MaskEventType _eventType = MaskEventType::Enter;
    std::shared_ptr<GuidelineMaskBase> _currentMask;
    InjectProperty<IUIManager> uiManager_;

    // The open scene-object target: its touch events, the one-shot click listener, the
    // caller's callback and the tag it had, given back when the open ends.
    struct SceneTarget {
        std::shared_ptr<SceneObjectTouchEvent> touch;
        SceneObjectTouchEvent::ObjectEvent::Listener click;
        UIDelegate onTrigger;
        std::shared_ptr<MarletEngine::SceneObject> target;
        std::string tag;
    };
    std::unique_ptr<SceneTarget> sceneTarget_;
};

}  // namespace Norq::Game
