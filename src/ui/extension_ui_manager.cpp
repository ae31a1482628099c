/*
 * Holds the non-template part of the UI extensions. The self operations first get the panel's
 * manager through ManagerOf, then test the panel's state and call the manager only when there is
 * something to change. The two coroutines take their shared_ptr arguments by value, so the frame
 * owns them while it waits.
 */
#include "ui/extension_ui_manager.h"

#include "platform/core/exceptions.h"
#include "ui/loading_ui.h"

namespace Norq::Game {

ValueTask<System::Action<LoadingData>> ExtensionUIManager::OpenLoadingUI(std::shared_ptr<IUIManager> self,
                                                                         const System::Type* type) {
    if (!self) throw System::NullReferenceException();
    std::shared_ptr<AGuiBase> panel = co_await self->LoaderAndOpenUI(type, false);
    // No panel is an error here, unlike in the typed header forms, because there would be no
    // callback to return.
    if (!panel) throw System::NullReferenceException();
    auto loading = std::dynamic_pointer_cast<LoadingUI>(panel);
    if (!loading) ThrowNotA(*panel, System::TypeOf<LoadingUI>());
    System::Action<LoadingData> update = loading->OnLoadingUpdate;
    // Returned empty rather than wrapped, so the caller can test for it; a wrapper would look
    // callable and then invoke an empty delegate.
    if (!update) co_return System::Action<LoadingData>();
    // The panel's entry is a Bind, which does not own the panel: the callback does.
    co_return System::Action<LoadingData>([loading, update](LoadingData data) { update(data); });
}

void ExtensionUIManager::ThrowNotA(const System::Object& o, const System::Type* type) {
    throw System::InvalidCastException("Unable to cast object of type '" + o.GetType()->FullName() + "' to type '" +
                                       type->FullName() + "'.");
}

std::shared_ptr<IUIManager> ExtensionUIManager::ManagerOf(const std::shared_ptr<AGuiBase>& panel) {
    if (!panel) throw System::NullReferenceException();
    auto manager = panel->UIManager();
    if (!manager) {
        throw System::NullReferenceException("The panel " + panel->GetType()->FullName() +
                                             " has no UI manager: its template never started to load.");
    }
    return manager;
}

void ExtensionUIManager::CloseSelf(const std::shared_ptr<AGuiBase>& self) {
    // Looked up before the state test, so a panel without a manager raises even when it is already
    // closed. The other self operations keep the same order.
    auto manager = ManagerOf(self);
    if (self->IsActivate()) manager->CloseUI(self);
}

void ExtensionUIManager::HideSelf(const std::shared_ptr<AGuiBase>& self) {
    auto manager = ManagerOf(self);
    if (self->IsActivate() && self->IsShow()) manager->HideUI(self);
}

void ExtensionUIManager::ShowSelf(const std::shared_ptr<AGuiBase>& self) {
    auto manager = ManagerOf(self);
    if (self->IsActivate() && !self->IsShow()) manager->ShowUI(self);
}

void ExtensionUIManager::OpenSelf(const std::shared_ptr<AGuiBase>& self) {
    auto manager = ManagerOf(self);
    if (!self->IsActivate()) (void)manager->OpenUI(self, false);
}

ValueTask<std::shared_ptr<AGuiBase>> ExtensionUIManager::OpenTargetUI(std::shared_ptr<AGuiBase> self,
                                                                      const System::Type* targetUIType) {
    auto manager = ManagerOf(self);
    // The local manager reference keeps the service alive across the wait, and an empty result is
    // passed on as it is.
    std::shared_ptr<AGuiBase> opened = co_await manager->OpenUI(targetUIType, false);
    co_return opened;
}

}  // namespace Norq::Game
