#pragma once
// The tutorial guide: walks the player through a list of steps. Each step highlights a
// target with a mask, shows the guide box when it asks for one, and waits for the
// step's pointer event on the target; then the next step is set up. Targets come from
// the provider, or from the scene references of the panel the step names (`UIPath`,
// the panel's simple class name), once the UI manager opens that panel.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/marks/inject.h"
#include "platform/core/delegate.h"
#include "toolbox/task/value_task.h"
#include "ui/guide/guideline_mask_manager.h"

namespace Norq::Game {

class AGuiBase;
class IUIManager;
class MicroCoroutine;
class ReferenceManager;

// One step.
class GuidelineConfig : public virtual System::Object {
    NORQ_OBJECT(GuidelineConfig)
public:
    GuidelineConfig();
    ~GuidelineConfig() override;

    // The panel whose scene references hold the targets (when the provider gives none).
    std::string UIPath;
    std::string TextUIContent;
    // Not empty: the step shows the guide box.
    std::string GuidelineBoxUIPath;
    ::Norq::Game::MaskType MaskType = ::Norq::Game::MaskType::Rect;
    ::Norq::Game::MaskEventType MaskEventType = ::Norq::Game::MaskEventType::Click;
    // Reference keys of the rectangle to highlight and of the object whose event ends
    // the step (empty: the highlighted one).
    std::string MaskTargetUIPath;
    std::string MaskEventTargetUIPath;
    std::string OtherData;
};

struct GuidelineTarget {
    std::shared_ptr<MarletEngine::RectTransform> MaskTarget;
    std::shared_ptr<MarletEngine::SceneObject> EventTarget;

    GuidelineTarget() = default;
    GuidelineTarget(std::shared_ptr<MarletEngine::RectTransform> maskTarget,
                    std::shared_ptr<MarletEngine::SceneObject> eventTarget)
        : MaskTarget(std::move(maskTarget)), EventTarget(std::move(eventTarget)) {}
    // The mask target's own object completes the step.
    explicit GuidelineTarget(std::shared_ptr<MarletEngine::RectTransform> maskTarget);
    static GuidelineTarget Null() { return {}; }
    // A mask target whose object still exists.
    explicit operator bool() const { return MarletEngine::Alive(MaskTarget); }
};

using GuidelineTargetProvider = System::Func<GuidelineTarget, int32_t, std::shared_ptr<GuidelineConfig>>;
using GuidelineTransition = System::Action<int32_t, std::shared_ptr<MarletEngine::SceneObject>>;

class IGuidelineUIServer : public virtual System::Object {
    NORQ_INTERFACE(IGuidelineUIServer)
public:
    // Stores the steps and the target provider (may be empty), replacing earlier ones.
    virtual void LoaderGuideline(std::vector<std::shared_ptr<GuidelineConfig>> configs,
                                 GuidelineTargetProvider onNext) = 0;
    // Closes the box and the mask and forgets the steps, callbacks and any panel wait. A
    // step still being set up ends without advancing (a box still opening closes once
    // open), and a completion whose transition callback stops sets up no further step.
    virtual void StopGuideline() = 0;
    // Stores the transition callback (may be empty) and sets up the step at the index.
    virtual void StartGuideline(GuidelineTransition onEventTrigger) = 0;
};

class GuidelineUIServer : public IGuidelineUIServer {
    NORQ_OBJECT(GuidelineUIServer)
    InjectProvider _serviceProviderField_GuidelineUIServer = InjectProvider::FromServiceContext();

public:
    // Resolves the routine runner, the UI manager and the mask service (whose masks it
    // collects): the UI manager must have registered itself first.
    GuidelineUIServer();
    ~GuidelineUIServer() override;

    void LoaderGuideline(std::vector<std::shared_ptr<GuidelineConfig>> configs,
                         GuidelineTargetProvider onNext) override;
    void StopGuideline() override;
    void StartGuideline(GuidelineTransition onEventTrigger) override;

    // The position of the next step to set up.
    int32_t Index() const { return _index; }
    const std::shared_ptr<AGuiBase>& LastOpenUI() const { return _lastOpenUI; }

private:
    using ReferenceSource = TaskCompletionSource<std::shared_ptr<ReferenceManager>>;

    static ValueTask<> SetGuideline(std::shared_ptr<GuidelineUIServer> self);
    static ValueTask<> SetUpStep(std::shared_ptr<GuidelineUIServer> self);
    static ValueTask<GuidelineTarget> TryGetGuidelineTarget(std::shared_ptr<GuidelineUIServer> self,
                                                            std::shared_ptr<GuidelineConfig> current);
    ValueTask<std::shared_ptr<ReferenceManager>> WaitUIOpen();
    void OnPanelOpened(std::shared_ptr<AGuiBase> panel);
    void OnNext(const std::shared_ptr<MarletEngine::SceneObject>& target);
    void DropPanelWait();
    ValueTask<std::shared_ptr<AGuiBase>> OpenGuideBox();
    const std::shared_ptr<IGuidelineMaskManager>& MaskManager();

    std::vector<std::shared_ptr<GuidelineConfig>> _configs;
    std::shared_ptr<MicroCoroutine> _microCoroutine;
    std::shared_ptr<IUIManager> _uiManager;
    InjectProperty<IGuidelineMaskManager> _guidelineMaskManager;
    std::shared_ptr<AGuiBase> _lastOpenUI;
    int32_t _index = 0;
    GuidelineTargetProvider _onNext;
    GuidelineTransition _onEventTrigger;
    System::Action<std::shared_ptr<ReferenceManager>> _onOpenUI;
    std::shared_ptr<ReferenceSource> waitSource_;  // the promise behind _onOpenUI
    std::string _targetUIPath;
    System::Action<std::shared_ptr<AGuiBase>> openListener_;  // on the UI manager's OnUIOpen
    // Set-ups running; an event that ends a step meanwhile waits for them to end.
    int32_t settingUp_ = 0;
    // Counts the stops: a set-up or a completion that calls out sees whether the guide
    // was stopped meanwhile.
    uint32_t stops_ = 0;
    // Set-ups whose guide box is still opening.
    int32_t boxOpens_ = 0;
    // The stop count when the latest set-up began: a stopped set-up leaves the box to one
    // that began after its stop, whichever resumes first.
    uint32_t latestSetUpStops_ = 0;
    std::optional<std::shared_ptr<MarletEngine::SceneObject>> heldEvent_;
};

}  // namespace Norq::Game
