#pragma once
// An IUIManager that does nothing: tests derive from it and override what they use.
// Opening a panel completes with that panel; lookups find nothing.

#include "ui/ui_manager.h"

namespace Norq::Testing {

class UIManagerStub : public Game::IUIManager {
public:
    using Panel = std::shared_ptr<Game::AGuiBase>;
    using PanelTask = Game::ValueTask<Panel>;

    Game::ValueTask<> LoadResourceLocations(std::string) override { return {}; }
    void AddHandler(std::shared_ptr<MarletEngine::Canvas>, std::shared_ptr<Game::AUITypeHandler>) override {}
    void SetToMainCamera(const std::shared_ptr<MarletEngine::Camera>&) override {}
    std::shared_ptr<MarletEngine::Canvas> GetUICanvas(Game::UIType) override { return nullptr; }
    std::shared_ptr<MarletEngine::Canvas> GetUICanvas(const std::shared_ptr<Game::AUITypeHandler>&) override {
        return nullptr;
    }
    std::shared_ptr<MarletEngine::RectTransform> GetCanvasRectTransform(Game::UIType) override { return nullptr; }
    std::shared_ptr<MarletEngine::RectTransform> GetCanvasRectTransform(
        const std::shared_ptr<Game::AUITypeHandler>&) override {
        return nullptr;
    }
    std::shared_ptr<Game::ReferenceManager> GetUIReferenceManager(const System::Type*) override { return nullptr; }
    void Call(const System::ObjectPtr&, const System::Type*, const System::ObjectPtr&) override {}
    PanelTask LoaderUIAsync(const System::Type*, Platform::AssetOperationHandle&) override { return PanelTask(Panel()); }
    void ReleaseUI(const System::Type*) override {}
    void ReleaseUI(const Panel&) override {}
    PanelTask OpenUI(Panel panel, bool) override { return PanelTask(panel); }
    PanelTask OpenUI(const System::Type*, bool) override { return PanelTask(Panel()); }
    void CloseUI(const System::Type*) override {}
    void CloseUI(const Panel&) override {}
    void HideUI(const System::Type*) override {}
    void HideUI(const Panel&) override {}
    void ShowUI(const System::Type*) override {}
    void ShowUI(const Panel&) override {}
    bool IsLoader(const System::Type*) override { return false; }
    Panel TryGetOpenedUI(const System::Type*) override { return nullptr; }
    void ShowAllUI(Game::UIType) override {}
    void ShowAllTypeUI() override {}
    void HideAllUI(Game::UIType) override {}
    void HideAllTypeUI() override {}
    PanelTask LoaderAndOpenUI(const System::Type*, bool) override { return PanelTask(Panel()); }
    std::string TryGetUIPath(const System::ObjectPtr&) override { return {}; }
    Panel TryGetUI(const System::Type*) override { return nullptr; }

    Game::UIPanelAction OnUILoader() const override { return onUILoader; }
    void SetOnUILoader(Game::UIPanelAction v) override { onUILoader = std::move(v); }
    Game::UIPanelAction OnUIRelease() const override { return onUIRelease; }
    void SetOnUIRelease(Game::UIPanelAction v) override { onUIRelease = std::move(v); }
    Game::UIPanelAction OnUIOpen() const override { return onUIOpen; }
    void SetOnUIOpen(Game::UIPanelAction v) override { onUIOpen = std::move(v); }
    Game::UIPanelAction OnUIClose() const override { return onUIClose; }
    void SetOnUIClose(Game::UIPanelAction v) override { onUIClose = std::move(v); }
    Game::UIPanelAction OnUIHide() const override { return onUIHide; }
    void SetOnUIHide(Game::UIPanelAction v) override { onUIHide = std::move(v); }
    Game::UIPanelAction OnUIShow() const override { return onUIShow; }
    void SetOnUIShow(Game::UIPanelAction v) override { onUIShow = std::move(v); }

    std::shared_ptr<Game::UIGroup> CreateGroup(const System::Type*) override { return nullptr; }
    std::shared_ptr<Game::UIGroup> CreateGroup(const std::shared_ptr<Game::UIGroup>& g) override { return g; }
    std::shared_ptr<Game::UIGroup> GetGroup(const System::Type*) override { return nullptr; }
    void DestroyGroup(const System::Type*) override {}
    Game::ValueTask<> OpenGroup(const System::Type*) override { return {}; }
    void CloseGroup(const System::Type*) override {}
    void HideGroup(const System::Type*) override {}
    void ShowGroup(const System::Type*) override {}

    Game::UIPanelAction onUILoader, onUIRelease, onUIOpen, onUIClose, onUIHide, onUIShow;

protected:
    std::shared_ptr<Game::UIGroup> CreateGroupOf(const System::Type*) override { return nullptr; }
    Game::ValueTask<std::shared_ptr<Game::UIGroup>> TryLoaderGroupOf(const System::Type*) override {
        return Game::ValueTask<std::shared_ptr<Game::UIGroup>>(std::shared_ptr<Game::UIGroup>());
    }
    void TryDestroyGroupAssetOf(const System::Type*) override {}
};

}  // namespace Norq::Testing
