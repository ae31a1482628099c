#include "ui/loading_ui.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Game::LoadingUI) { b.Base<Norq::Game::AGuiBase>(); }

namespace Norq::Game {

LoadingUI::LoadingUI() = default;
LoadingUI::~LoadingUI() = default;

ValueTask<> LoadingUI::OpenUI() {
    OnLoadingUpdate += System::Action<LoadingData>::Bind(this, &LoadingUI::OnLoading, "OnLoading");
    return AGuiBase::OpenUI();
}

void LoadingUI::CloseUI() {
    OnLoadingUpdate -= System::Action<LoadingData>::Bind(this, &LoadingUI::OnLoading, "OnLoading");
    AGuiBase::CloseUI();
}

}  // namespace Norq::Game
