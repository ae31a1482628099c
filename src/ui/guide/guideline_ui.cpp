#include "ui/guide/guideline_ui.h"

#include "platform/core/type_builder.h"
#include "ui/ui_manager.h"

NORQ_TYPE(Norq::Game::GuidelineUI) { b.Base<Norq::Game::AGuiBase>(); }
NORQ_TYPE(Norq::Game::GuidelineUIHandle) {
    b.Base<Norq::Game::AUITypeHandler>()
        .Ctor<std::shared_ptr<Norq::Game::IUIManager>>({System::Param("uiManager")})
        .Mark<Norq::Game::UIHandlerAttribute>();
}

namespace Norq::Game {

GuidelineUI::GuidelineUI() = default;
GuidelineUI::~GuidelineUI() = default;
void GuidelineUI::SetOtherData(const std::string&) {}

GuidelineUIHandle::GuidelineUIHandle(std::shared_ptr<IUIManager> uiManager) : AUITypeHandler(uiManager) {}
GuidelineUIHandle::~GuidelineUIHandle() = default;

ValueTask<std::shared_ptr<AGuiBase>> GuidelineUIHandle::OpenUI(std::shared_ptr<AGuiBase> uiBase,
                                                               bool isSoloRedirection) {
    return OnTop(AUITypeHandler::OpenUI(std::move(uiBase), isSoloRedirection));
}

// Static: the open may outlive the handler's call, and touches only the panel afterwards.
ValueTask<std::shared_ptr<AGuiBase>> GuidelineUIHandle::OnTop(ValueTask<std::shared_ptr<AGuiBase>> open) {
    auto panel = co_await open;
    if (panel && MarletEngine::Alive(panel->SceneObject())) panel->SceneObject()->GetTransform()->SetAsLastSibling();
    co_return panel;
}

void GuidelineUIHandle::SetZIndex(const std::shared_ptr<AGuiBase>&) {}

}  // namespace Norq::Game
