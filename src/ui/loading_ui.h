#pragma once
// The loading-screen panel base: while open it receives load progress through
// OnLoadingUpdate.

#include "platform/core/delegate.h"
#include "toolbox/assets/loading_data.h"
#include "ui/gui_base.h"

namespace Norq::Game {

class LoadingUI : public AGuiBase {
    NORQ_OBJECT(LoadingUI)
public:
    ~LoadingUI() override;

    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::LoadingUI; }

    // Whoever feeds progress invokes it; it holds the panel's own OnLoading while the
    // panel is open. The entry does not own the panel.
    System::Action<LoadingData> OnLoadingUpdate;

protected:
    LoadingUI();

    virtual void OnLoading(LoadingData value) = 0;

    // Opening adds OnLoading to OnLoadingUpdate, then opens as any panel does; closing
    // removes it, then closes.
    ValueTask<> OpenUI() override;
    void CloseUI() override;
};

}  // namespace Norq::Game
