#include "ui/extension_ui_manager.h"

#include "platform/core/exceptions.h"
#include "ui/loading_ui.h"

namespace Norq::Game {

ValueTask<System::Action<LoadingData>> ExtensionUIManager::OpenLoadingUI(std::shared_ptr<IUIManager> self,
                                                                         const System::Type* type) {
    if (!self) throw System::NullReferenceException();
    std::shared_ptr<AGuiBase> panel = co_await self->LoaderAndOpenUI(type, false);
    if (!panel) throw System::NullReferenceException();
    auto loading = std::dynamic_pointer_cast<LoadingUI>(panel);
    if (!loading) {
        throw System::InvalidCastException("Unable to cast object of type '" + panel->GetType()->FullName() +
                                           "' to type 'Norq.Game.LoadingUI'.");
    }
    System::Action<LoadingData> update = loading->OnLoadingUpdate;
    if (!update) co_return System::Action<LoadingData>();
    // The panel's entry is a Bind, which does not own the panel: the callback does.
    co_return System::Action<LoadingData>([loading, update](LoadingData data) { update(data); });
}

}  // namespace Norq::Game
