#include "ui/guide/guideline_ui_server.h"

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/time/micro_coroutine.h"
#include "ui/guide/guideline_ui.h"
#include "ui/reference_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_manager_component.h"

NORQ_TYPE(Norq::Game::GuidelineConfig) { b.Ctor<>(); }
NORQ_TYPE(Norq::Game::IGuidelineUIServer) {}
NORQ_TYPE(Norq::Game::GuidelineUIServer) { b.Interfaces<Norq::Game::IGuidelineUIServer>().Ctor<>(); }

namespace Norq::Game {

namespace {
constexpr const char* kTag = "Norq_UIManager";
}

GuidelineConfig::GuidelineConfig() = default;
GuidelineConfig::~GuidelineConfig() = default;

GuidelineTarget::GuidelineTarget(std::shared_ptr<MarletEngine::RectTransform> maskTarget)
    : MaskTarget(std::move(maskTarget)), EventTarget(MaskTarget ? MaskTarget->GetSceneObject() : nullptr) {}

GuidelineUIServer::GuidelineUIServer()
    : _microCoroutine(_serviceProviderField_GuidelineUIServer.Resolve<MicroCoroutine>()),
      _uiManager(_serviceProviderField_GuidelineUIServer.Resolve<IUIManager>()) {
    MaskManager()->InitMask();
    // Bound unowned: the destructor takes it back.
    openListener_ = System::Action<std::shared_ptr<AGuiBase>>::Bind(this, &GuidelineUIServer::OnPanelOpened);
    _uiManager->SetOnUIOpen(_uiManager->OnUIOpen() + openListener_);
}

GuidelineUIServer::~GuidelineUIServer() {
    _uiManager->SetOnUIOpen(_uiManager->OnUIOpen() - openListener_);
}

const std::shared_ptr<IGuidelineMaskManager>& GuidelineUIServer::MaskManager() {
    return _guidelineMaskManager.Get(_serviceProviderField_GuidelineUIServer);
}

void GuidelineUIServer::LoaderGuideline(std::vector<std::shared_ptr<GuidelineConfig>> configs,
                                        GuidelineTargetProvider onNext) {
    _configs = std::move(configs);
    _onNext = std::move(onNext);
}

void GuidelineUIServer::StartGuideline(GuidelineTransition onEventTrigger) {
    _onEventTrigger = std::move(onEventTrigger);
    (void)SetGuideline(System::SharedFrom(this));
}

void GuidelineUIServer::StopGuideline() {
    ++stops_;
    if (_lastOpenUI) _uiManager->CloseUI(_lastOpenUI);
    MaskManager()->CloseMask();
    _configs.clear();
    _onNext = nullptr;
    _onEventTrigger = nullptr;
    // An event held while a box opens belongs to the stopped guide.
    heldEvent_.reset();
    DropPanelWait();
}

void GuidelineUIServer::DropPanelWait() {
    _onOpenUI = nullptr;
    _targetUIPath.clear();
    // The waiting set-up ends quietly with the cancellation.
    if (auto source = std::move(waitSource_)) source->TrySetCanceled();
}

// Never awaited: its error is logged here and stays in its task.
ValueTask<> GuidelineUIServer::SetGuideline(std::shared_ptr<GuidelineUIServer> self) {
    ++self->settingUp_;
    std::exception_ptr error;
    try {
        co_await SetUpStep(self);
    } catch (const System::OperationCanceledException&) {
        // The guide was stopped (or a newer set-up took the panel wait over).
    } catch (...) {
        error = std::current_exception();
    }
    --self->settingUp_;
    if (error) NorqLog::Error(kTag, error);
    // An event that came while the step was being set up ends it now.
    if (self->settingUp_ == 0 && self->heldEvent_) {
        auto held = std::move(*self->heldEvent_);
        self->heldEvent_.reset();
        self->OnNext(held);
    }
    if (error) std::rethrow_exception(error);
}

namespace {
[[noreturn]] void ThrowStopped() { throw System::OperationCanceledException("The guide was stopped."); }
}  // namespace

ValueTask<> GuidelineUIServer::SetUpStep(std::shared_ptr<GuidelineUIServer> self) {
    const uint32_t stops = self->stops_;
    self->latestSetUpStops_ = stops;
    if (self->_index < 0 || self->_index >= static_cast<int32_t>(self->_configs.size()))
        throw System::ArgumentOutOfRangeException("index", "Index was out of range. Must be non-negative and less "
                                                           "than the size of the collection.");
    const auto step = self->_configs[static_cast<size_t>(self->_index)];
    GuidelineTarget target;
    if (const auto provider = self->_onNext) {
        target = provider(self->_index, step);
        if (self->stops_ != stops) ThrowStopped();
    }
    if (!self->_onNext || !target) {
        GuidelineTarget fromPanel = co_await TryGetGuidelineTarget(self, step);
        target = std::move(fromPanel);
    }
    if (!target) throw System::Exception("没有找到遮罩对象");

    std::weak_ptr<GuidelineUIServer> weak = self;
    self->MaskManager()->OpenMask(target.MaskTarget, target.EventTarget, step->MaskType, step->MaskEventType,
                                  UIDelegate([weak](const std::shared_ptr<MarletEngine::SceneObject>& o) {
                                      if (auto server = weak.lock()) server->OnNext(o);
                                  }));
    if (!step->GuidelineBoxUIPath.empty()) {
        std::shared_ptr<AGuiBase> panel;
        ++self->boxOpens_;
        try {
            panel = co_await self->OpenGuideBox();
        } catch (...) {
            --self->boxOpens_;
            throw;
        }
        --self->boxOpens_;
        if (self->stops_ != stops) {
            // Stopped while the box opened: it shows no step, unless a set-up begun since
            // has it (or is opening it) for its own step.
            const bool taken = self->latestSetUpStops_ != stops &&
                               (self->boxOpens_ != 0 || self->_lastOpenUI == panel);
            if (panel && !taken) self->_uiManager->CloseUI(panel);
            ThrowStopped();
        }
        auto box = std::dynamic_pointer_cast<GuidelineUI>(panel);
        if (!box) throw System::NullReferenceException("No guide box panel is loaded.");
        box->SetShowText(step->TextUIContent);
        box->SetOtherData(step->OtherData);
        box->SetShowPosition(target.MaskTarget->Position());
        self->_lastOpenUI = panel;
    }
    ++self->_index;
}

ValueTask<std::shared_ptr<AGuiBase>> GuidelineUIServer::OpenGuideBox() {
    // The manager holds panels by their own class: the box is the loaded panel of a class
    // derived from GuidelineUI. Without one, the open by class says why it has none.
    if (auto manager = std::dynamic_pointer_cast<UIManager>(_uiManager)) {
        for (const auto& panel : manager->LoadedPanels()) {
            if (System::TypeOf<GuidelineUI>()->IsAssignableFrom(panel->GetType()))
                return _uiManager->OpenUI(panel, false);
        }
    }
    return _uiManager->OpenUI(System::TypeOf<GuidelineUI>(), false);
}

ValueTask<GuidelineTarget> GuidelineUIServer::TryGetGuidelineTarget(std::shared_ptr<GuidelineUIServer> self,
                                                                    std::shared_ptr<GuidelineConfig> current) {
    self->_targetUIPath = current->UIPath;
    auto wait = self->WaitUIOpen();
    std::shared_ptr<ReferenceManager> references = co_await wait;
    if (current->MaskEventTargetUIPath.empty()) current->MaskEventTargetUIPath = current->MaskTargetUIPath;
    if (!references) throw System::NullReferenceException("The panel " + current->UIPath + " has no scene references.");
    co_return GuidelineTarget(references->GetReference<MarletEngine::RectTransform>(current->MaskTargetUIPath),
                              references->GetReference<MarletEngine::SceneObject>(current->MaskEventTargetUIPath));
}

ValueTask<std::shared_ptr<ReferenceManager>> GuidelineUIServer::WaitUIOpen() {
    // One wait at a time: an older one would never be completed.
    if (auto older = std::move(waitSource_)) older->TrySetCanceled();
    auto source = std::make_shared<ReferenceSource>();
    waitSource_ = source;
    std::weak_ptr<ReferenceSource> weakSource = source;
    _onOpenUI = System::Action<std::shared_ptr<ReferenceManager>>(
        [this, weakSource](std::shared_ptr<ReferenceManager> r) {
            _onOpenUI = nullptr;
            if (waitSource_ == weakSource.lock()) waitSource_.reset();
            if (auto s = weakSource.lock()) s->TrySetResult(std::move(r));
        });
    auto task = source->Task();
    // Already open: the wait is over at once.
    if (auto manager = std::dynamic_pointer_cast<UIManager>(_uiManager)) {
        for (const auto& panel : manager->LoadedPanels()) {
            if (panel->IsActivate() && panel->GetType()->Name() == _targetUIPath) {
                OnPanelOpened(panel);
                break;
            }
        }
    }
    return task;
}

void GuidelineUIServer::OnPanelOpened(std::shared_ptr<AGuiBase> panel) {
    if (!_onOpenUI || !panel || panel->GetType()->Name() != _targetUIPath) return;
    const auto& object = panel->SceneObject();
    auto references = MarletEngine::Alive(object) ? object->GetComponent<ReferenceManager>() : nullptr;
    const auto complete = _onOpenUI;
    complete(std::move(references));
}

void GuidelineUIServer::OnNext(const std::shared_ptr<MarletEngine::SceneObject>& target) {
    if (settingUp_ > 0) {
        heldEvent_ = target;
        return;
    }
    const auto self = System::SharedFrom(this);
    if (_lastOpenUI) {
        auto box = std::move(_lastOpenUI);
        _lastOpenUI = nullptr;
        _uiManager->CloseUI(box);
    }
    if (_index != static_cast<int32_t>(_configs.size())) {
        const uint32_t stops = stops_;
        if (const auto transition = _onEventTrigger) transition(_index, target);
        // The callback stopped the guide: the next step is not set up.
        if (stops_ != stops) return;
        (void)SetGuideline(self);
    }
}

}  // namespace Norq::Game
