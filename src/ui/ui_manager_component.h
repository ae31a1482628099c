#pragma once
// The UI manager: the scene component of the start-up scene that is the UI service.
// When it wakes it registers itself in the base container as UIManager and (forwarding
// to it) IUIManager, creates the layer handlers marked UIHandlerAttribute and pairs
// each with the canvas its scene data names for that layer.
//
// It owns one panel per class, from the first load request of the class until the
// class is released. A load or open request that arrives while the class's first load
// still waits waits for that load and goes on with its panel (or fails with its error;
// a release during the load fails them all); a load request for a loaded panel
// completes with it at once.
//
// Notices, per panel: load: InitUI done, OnUILoader, the event handler's load;
// open: the layer's rules and the panel's own OnOpenUI, the event handler's open,
// OnUIOpen (only when the panel is still open and loaded then); close (only of a shown
// panel): the event handler's close, the layer's rules and OnCloseUI, OnUIClose;
// release: close as above, the layer's removal, the panel's OnReleaseUI, OnUIRelease,
// the event handler's removal. A close while the panel's open still runs goes to the
// layer alone: the panel closes once opened (at once when that open opened it already
// and animates), and neither is announced. Every line it writes goes under
// "Norq_UIManager".

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "container/marks/inject.h"
#include "platform/engine/script_component.h"
#include "toolbox/assets/addressable_get_path_helper.h"
#include "ui/ui_event_handler.h"
#include "ui/ui_manager.h"
#include "ui/ui_type_handler.h"

namespace MarletEngine {
class Camera;
class Canvas;
}  // namespace MarletEngine

namespace Norq::Game {

// The canvas that serves one layer (scene data of the manager).
struct CanvasConfig {
    std::shared_ptr<MarletEngine::Canvas> Canvas;
    ::Norq::Game::UIType Type = ::Norq::Game::UIType::deflat;
};

class UIManager : public MarletEngine::ScriptComponent, public IUIManager {
    NORQ_OBJECT(UIManager)
public:
    UIManager();
    ~UIManager() override;

    ValueTask<> LoadResourceLocations(std::string assetsTag) override;
    void AddHandler(std::shared_ptr<MarletEngine::Canvas> canvas, std::shared_ptr<AUITypeHandler> uiHandler) override;
    void SetToMainCamera(const std::shared_ptr<MarletEngine::Camera>& camera) override;
    std::shared_ptr<MarletEngine::Canvas> GetUICanvas(::Norq::Game::UIType uiType) override;
    std::shared_ptr<MarletEngine::Canvas> GetUICanvas(const std::shared_ptr<AUITypeHandler>& auiTypeHandler) override;
    std::shared_ptr<MarletEngine::RectTransform> GetCanvasRectTransform(::Norq::Game::UIType uiType) override;
    std::shared_ptr<MarletEngine::RectTransform> GetCanvasRectTransform(
        const std::shared_ptr<AUITypeHandler>& auiTypeHandler) override;
    std::shared_ptr<ReferenceManager> GetUIReferenceManager(const System::Type* type) override;
    void Call(const System::ObjectPtr& sender, const System::Type* type, const System::ObjectPtr& o) override;

    ValueTask<std::shared_ptr<AGuiBase>> LoaderUIAsync(const System::Type* type,
                                                       Platform::AssetOperationHandle& asyncOperation) override;
    void ReleaseUI(const System::Type* uiType) override;
    void ReleaseUI(const std::shared_ptr<AGuiBase>& aGuiBase) override;
    ValueTask<std::shared_ptr<AGuiBase>> OpenUI(std::shared_ptr<AGuiBase> guiBase, bool isSoloRedirection) override;
    ValueTask<std::shared_ptr<AGuiBase>> OpenUI(const System::Type* type, bool isSoloRedirection) override;
    void CloseUI(const System::Type* type) override;
    void CloseUI(const std::shared_ptr<AGuiBase>& data) override;
    void HideUI(const System::Type* type) override;
    void HideUI(const std::shared_ptr<AGuiBase>& data) override;
    void ShowUI(const System::Type* type) override;
    void ShowUI(const std::shared_ptr<AGuiBase>& data) override;
    bool IsLoader(const System::Type* type) override;
    std::shared_ptr<AGuiBase> TryGetOpenedUI(const System::Type* type) override;
    void ShowAllUI(::Norq::Game::UIType uiType) override;
    void ShowAllTypeUI() override;
    void HideAllUI(::Norq::Game::UIType uiType) override;
    void HideAllTypeUI() override;
    ValueTask<std::shared_ptr<AGuiBase>> LoaderAndOpenUI(const System::Type* type, bool isSoloRedirection) override;
    // "" when no template has the class's key (after the lookup's error line).
    std::string TryGetUIPath(const System::ObjectPtr& obj) override;
    std::shared_ptr<AGuiBase> TryGetUI(const System::Type* type) override;

    UIPanelAction OnUILoader() const override { return onUILoader_; }
    void SetOnUILoader(UIPanelAction value) override { onUILoader_ = std::move(value); }
    UIPanelAction OnUIRelease() const override { return onUIRelease_; }
    void SetOnUIRelease(UIPanelAction value) override { onUIRelease_ = std::move(value); }
    UIPanelAction OnUIOpen() const override { return onUIOpen_; }
    void SetOnUIOpen(UIPanelAction value) override { onUIOpen_ = std::move(value); }
    UIPanelAction OnUIClose() const override { return onUIClose_; }
    void SetOnUIClose(UIPanelAction value) override { onUIClose_ = std::move(value); }
    UIPanelAction OnUIHide() const override { return onUIHide_; }
    void SetOnUIHide(UIPanelAction value) override { onUIHide_ = std::move(value); }
    UIPanelAction OnUIShow() const override { return onUIShow_; }
    void SetOnUIShow(UIPanelAction value) override { onUIShow_ = std::move(value); }

    using IUIManager::CreateGroup;
    std::shared_ptr<UIGroup> CreateGroup(const System::Type* groupType) override;
    std::shared_ptr<UIGroup> CreateGroup(const std::shared_ptr<UIGroup>& uiGroup) override;
    std::shared_ptr<UIGroup> GetGroup(const System::Type* groupType) override;
    void DestroyGroup(const System::Type* groupType) override;
    ValueTask<> OpenGroup(const System::Type* groupType) override;
    void CloseGroup(const System::Type* groupType) override;
    void HideGroup(const System::Type* groupType) override;
    void ShowGroup(const System::Type* groupType) override;
    using IUIManager::TryLoaderGroup;
    // The Load of the group of that class (it must have been created).
    ValueTask<std::shared_ptr<UIGroup>> TryLoaderGroup(const System::Type* type);
    ValueTask<std::shared_ptr<UIGroup>> TryLoaderGroup(const std::shared_ptr<UIGroup>& uiGroup);

    const std::shared_ptr<MarletEngine::Camera>& UICamera() const { return uiCamera; }
    // The handler of a layer, or none.
    std::shared_ptr<AUITypeHandler> GetHandler(::Norq::Game::UIType uiType) const;
    // The loaded panels (load over, instance bound), by class full name: for the guide,
    // which looks panels up by a base class and by simple class name.
    std::vector<std::shared_ptr<AGuiBase>> LoadedPanels() const;
    // The event handler, resolved (required) on first use.
    const std::shared_ptr<IUIEventHandler>& UiEventHandler();

    // Scene data: the UI camera and the canvas of each layer.
    std::shared_ptr<MarletEngine::Camera> uiCamera;
    std::vector<CanvasConfig> _canvasList;

protected:
    void Awake() override;
    void Start() override;
    std::shared_ptr<UIGroup> CreateGroupOf(const System::Type* groupType) override;
    ValueTask<std::shared_ptr<UIGroup>> TryLoaderGroupOf(const System::Type* groupType) override;
    void TryDestroyGroupAssetOf(const System::Type* groupType) override;

private:
    using Panel = std::shared_ptr<AGuiBase>;
    using PanelPromise = std::shared_ptr<TaskCompletionSource<Panel>>;
    struct Layer {
        ::Norq::Game::UIType type;
        std::shared_ptr<AUITypeHandler> handler;
    };
    struct LayerCanvas {
        std::shared_ptr<AUITypeHandler> handler;
        std::shared_ptr<MarletEngine::Canvas> canvas;
    };

    // Key-not-found errors for a layer without handler or a handler without canvas.
    const std::shared_ptr<AUITypeHandler>& HandlerOf(::Norq::Game::UIType uiType) const;
    const std::shared_ptr<MarletEngine::Canvas>& CanvasOf(const AUITypeHandler* handler) const;
    void AddLayer(::Norq::Game::UIType type, std::shared_ptr<AUITypeHandler> handler);
    void AddLayerCanvas(std::shared_ptr<AUITypeHandler> handler, std::shared_ptr<MarletEngine::Canvas> canvas);
    Panel FindPanel(const System::Type* type) const;
    std::shared_ptr<UIGroup> RequireGroup(const System::Type* groupType) const;
    // Creates the handlers marked in the manager's assembly.
    void DiscoverHandlers();

    // The running loads, by panel: the parties waiting for each, in request order.
    PanelPromise WaitForLoad(const AGuiBase* panel);
    static Void RunLoad(std::shared_ptr<UIManager> self, Panel panel, Platform::AssetOperationHandle handle);
    static ValueTask<Panel> AwaitOpen(std::shared_ptr<UIManager> self, Panel guiBase, bool isSoloRedirection);
    static ValueTask<Panel> AwaitLoaderAndOpen(std::shared_ptr<UIManager> self, const System::Type* type,
                                               bool isSoloRedirection);
    static ValueTask<Panel> AwaitOpenByType(ValueTask<Panel> open);
    uint64_t ClosesWhileOpening(const AGuiBase* panel) const;

    UIPanelAction onUILoader_, onUIRelease_, onUIOpen_, onUIClose_, onUIHide_, onUIShow_;
    InjectProvider serviceProvider;
    std::unordered_map<const System::Type*, Panel> _guiMap;
    std::vector<Layer> _handlerMap;
    std::vector<LayerCanvas> _canvasMap;
    InjectProperty<IUIEventHandler> uiEventHandler_;
    std::unique_ptr<AddressableGetPathHelper> _addressableGetPathHelper;
    std::unordered_map<const System::Type*, std::shared_ptr<UIGroup>> _uiGroups;
    std::unordered_map<const AGuiBase*, std::vector<PanelPromise>> loading_;
    std::unordered_set<const AGuiBase*> releasing_;
    // Closes that came while a panel's open ran: an open that met one is not announced.
    std::unordered_map<const AGuiBase*, uint64_t> closesWhileOpening_;
    // Opens waiting for their panel's load, by panel: a close meanwhile cancels those
    // requested before it.
    struct OpenWaits {
        uint64_t requested = 0;  // the latest open's number
        uint64_t closedAt = 0;   // the latest open's number when a close came
        uint32_t waiting = 0;
    };
    std::unordered_map<const AGuiBase*, OpenWaits> openWaits_;
    // Counts an open waiting for the panel's load while alive; Cancelled() once the load is done.
    class OpenWait {
    public:
        OpenWait(UIManager& manager, const AGuiBase* panel);
        ~OpenWait();
        OpenWait(const OpenWait&) = delete;
        OpenWait& operator=(const OpenWait&) = delete;
        // Ends the wait: true when a close came after this open and no open followed it.
        bool End();

    private:
        UIManager* manager_;
        const AGuiBase* panel_;
        uint64_t number_ = 0;
        bool ended_ = false;
    };
};

// On the UI camera's object: switches that camera between drawing the screen itself
// and drawing over the camera whose stack holds it.
class UICamera : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(UICamera)
public:
    UICamera();
    ~UICamera() override;
    // Base: it renders the screen by itself.
    void MainCameraDestroy();
    // Overlay: it renders on top of the camera whose stack holds it.
    void MainCameraActivity();

protected:
    void Awake() override;

private:
    std::shared_ptr<MarletEngine::Camera> _uiCamera;
};

}  // namespace Norq::Game

NORQ_DECLARE_TYPE(Norq::Game::CanvasConfig)
