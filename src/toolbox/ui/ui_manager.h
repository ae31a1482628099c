#pragma once
// The UI service. The UI manager component implements it: panels by class (one panel
// object per class, loaded from the template its class names), the handler and canvas
// of each layer, panel groups, and six panel events (callbacks taking the panel, in the
// delegate-property form: OnUIOpen() / SetOnUIOpen(v)).
//
// The interface lives in the toolbox so that the toolbox's asset and scene helpers can
// open and close panels; the panel classes and the manager itself are the UI's.

#include <memory>
#include <string>

#include "platform/core/delegate.h"
#include "platform/core/type.h"
#include "toolbox/task/value_task.h"
#include "platform/assets/asset_operation.h"
#include "toolbox/ui/ui_type.h"

namespace MarletEngine {
class Camera;
class Canvas;
class RectTransform;
}  // namespace MarletEngine

namespace Norq::Game {

class AGuiBase;
class AUITypeHandler;
class ReferenceManager;
class UIGroup;

// A callback taking a panel.
using UIPanelAction = System::Action<std::shared_ptr<AGuiBase>>;

class IUIManager : public virtual System::Object {
    NORQ_INTERFACE(IUIManager)
public:
    // Loads the template locations of the asset label `assetsTag` into the manager's
    // lookup; an error of the asset store faults the task.
    virtual ValueTask<> LoadResourceLocations(std::string assetsTag) = 0;
    // Adds a layer handler with the canvas of its layer; a second one for a layer fails.
    virtual void AddHandler(std::shared_ptr<MarletEngine::Canvas> canvas, std::shared_ptr<AUITypeHandler> uiHandler) = 0;
    // Appends the UI camera to the overlay stack of `camera`.
    virtual void SetToMainCamera(const std::shared_ptr<MarletEngine::Camera>& camera) = 0;

    // The canvas (and its rectangle) of a layer or of a handler; key-not-found without one.
    virtual std::shared_ptr<MarletEngine::Canvas> GetUICanvas(::Norq::Game::UIType uiType) = 0;
    virtual std::shared_ptr<MarletEngine::Canvas> GetUICanvas(const std::shared_ptr<AUITypeHandler>& auiTypeHandler) = 0;
    virtual std::shared_ptr<MarletEngine::RectTransform> GetCanvasRectTransform(::Norq::Game::UIType uiType) = 0;
    virtual std::shared_ptr<MarletEngine::RectTransform> GetCanvasRectTransform(
        const std::shared_ptr<AUITypeHandler>& auiTypeHandler) = 0;
    // The scene references on the loaded panel's instance, or none.
    virtual std::shared_ptr<ReferenceManager> GetUIReferenceManager(const System::Type* type) = 0;
    // Hands `o` to the loaded panel of class `type` (its Event), from `sender`.
    virtual void Call(const System::ObjectPtr& sender, const System::Type* type, const System::ObjectPtr& o) = 0;

    // Loads the panel of a class: `asyncOperation` receives the template's handle
    // (empty when nothing was started) before this returns; the task completes with the
    // bound panel.
    virtual ValueTask<std::shared_ptr<AGuiBase>> LoaderUIAsync(const System::Type* type,
                                                               Platform::AssetOperationHandle& asyncOperation) = 0;
    virtual void ReleaseUI(const System::Type* uiType) = 0;
    virtual void ReleaseUI(const std::shared_ptr<AGuiBase>& aGuiBase) = 0;
    // Opens the panel under its layer's rules; completes with the panel.
    virtual ValueTask<std::shared_ptr<AGuiBase>> OpenUI(std::shared_ptr<AGuiBase> guiBase, bool isSoloRedirection) = 0;
    // Opens the loaded panel of a class; none when the class is not loaded.
    virtual ValueTask<std::shared_ptr<AGuiBase>> OpenUI(const System::Type* type, bool isSoloRedirection) = 0;
    // Closes the loaded panel of that class; nothing when none is loaded.
    virtual void CloseUI(const System::Type* type) = 0;
    virtual void CloseUI(const std::shared_ptr<AGuiBase>& data) = 0;
    virtual void HideUI(const System::Type* type) = 0;
    virtual void HideUI(const std::shared_ptr<AGuiBase>& data) = 0;
    virtual void ShowUI(const System::Type* type) = 0;
    virtual void ShowUI(const std::shared_ptr<AGuiBase>& data) = 0;
    // Whether a panel object of the class exists (loaded, loading, or failed to load).
    virtual bool IsLoader(const System::Type* type) = 0;
    // The class's panel when it is open, else none.
    virtual std::shared_ptr<AGuiBase> TryGetOpenedUI(const System::Type* type) = 0;
    virtual void ShowAllUI(::Norq::Game::UIType uiType) = 0;
    virtual void ShowAllTypeUI() = 0;
    virtual void HideAllUI(::Norq::Game::UIType uiType) = 0;
    virtual void HideAllTypeUI() = 0;
    // Loads the panel class when needed, then opens it.
    virtual ValueTask<std::shared_ptr<AGuiBase>> LoaderAndOpenUI(const System::Type* type, bool isSoloRedirection) = 0;
    // The address of the template of `obj`'s class.
    virtual std::string TryGetUIPath(const System::ObjectPtr& obj) = 0;
    // The class's panel, or none.
    virtual std::shared_ptr<AGuiBase> TryGetUI(const System::Type* type) = 0;

    virtual UIPanelAction OnUILoader() const = 0;
    virtual void SetOnUILoader(UIPanelAction value) = 0;
    virtual UIPanelAction OnUIRelease() const = 0;
    virtual void SetOnUIRelease(UIPanelAction value) = 0;
    virtual UIPanelAction OnUIOpen() const = 0;
    virtual void SetOnUIOpen(UIPanelAction value) = 0;
    virtual UIPanelAction OnUIClose() const = 0;
    virtual void SetOnUIClose(UIPanelAction value) = 0;
    virtual UIPanelAction OnUIHide() const = 0;
    virtual void SetOnUIHide(UIPanelAction value) = 0;
    virtual UIPanelAction OnUIShow() const = 0;
    virtual void SetOnUIShow(UIPanelAction value) = 0;

    // Groups by class.
    virtual std::shared_ptr<UIGroup> CreateGroup(const System::Type* groupType) = 0;
    // The group of class T, made (and registered) when there is none.
    template <class T>
    std::shared_ptr<T> CreateGroup() {
        return std::dynamic_pointer_cast<T>(CreateGroupOf(System::TypeOf<T>()));
    }
    virtual std::shared_ptr<UIGroup> CreateGroup(const std::shared_ptr<UIGroup>& uiGroup) = 0;
    virtual std::shared_ptr<UIGroup> GetGroup(const System::Type* groupType) = 0;
    virtual void DestroyGroup(const System::Type* groupType) = 0;
    virtual ValueTask<> OpenGroup(const System::Type* groupType) = 0;
    virtual void CloseGroup(const System::Type* groupType) = 0;
    virtual void HideGroup(const System::Type* groupType) = 0;
    virtual void ShowGroup(const System::Type* groupType) = 0;
    // Loads the group of class T (it must have been created).
    template <class T>
    ValueTask<std::shared_ptr<T>> TryLoaderGroup() {
        return CastGroup<T>(TryLoaderGroupOf(System::TypeOf<T>()));
    }
    template <class T>
    void TryDestroyGroupAsset() {
        TryDestroyGroupAssetOf(System::TypeOf<T>());
    }

protected:
    // What the generic forms above call.
    virtual std::shared_ptr<UIGroup> CreateGroupOf(const System::Type* groupType) = 0;
    virtual ValueTask<std::shared_ptr<UIGroup>> TryLoaderGroupOf(const System::Type* groupType) = 0;
    virtual void TryDestroyGroupAssetOf(const System::Type* groupType) = 0;

private:
    template <class T>
    static ValueTask<std::shared_ptr<T>> CastGroup(ValueTask<std::shared_ptr<UIGroup>> load) {
        auto group = co_await load;
        co_return std::dynamic_pointer_cast<T>(group);
    }
};

}  // namespace Norq::Game
