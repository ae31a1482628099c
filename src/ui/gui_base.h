#pragma once
// The panel base. A panel is a plain object (not a component): it owns at most one
// instance of its UI template, placed under the canvas of its layer, the canvas group
// on that instance, two state flags (open and shown) and its callbacks. The UI manager
// keeps one panel per class and drives its steps through the handler of its layer.
//
// Life of a panel: created (IsUnload) -> LoadUIAsset (the template starts to load) ->
// InitUIObject (bound; OnLoadUI) -> InitUI -> Open / Hide / Show / Close any number of
// times -> Unload (OnReleaseUI; the instance is released). The guarded steps Open,
// Close, Hide and Show run their hook only when the state allows it and invoke the
// matching callback after it.
//
// The visibility switch: shown sets the canvas group's alpha to 1 and turns
// interaction and raycast blocking on; hidden sets alpha 0 and turns both off. An open
// panel may be hidden (its object stays active, the pointer passes through it); a
// closed panel is inactive and hidden. A panel without template
// (IsNotLoadSceneObject) changes its flags only.
//
// A hook or callback may release the panel: each step keeps the panel alive for its
// length when it is held by a shared_ptr (as the UI manager holds it).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset_operation.h"
#include "platform/core/delegate.h"
#include "platform/core/flags.h"
#include "platform/core/system.h"
#include "toolbox/task/value_task.h"
#include "toolbox/ui/ui_rename_attribute.h"
#include "toolbox/ui/ui_type.h"
#include "toolbox/utility/sort_helper.h"

namespace MarletEngine {
class Canvas;
class CanvasGroup;
class RectTransform;
class SceneObject;
}  // namespace MarletEngine


namespace Norq::Game {

class IUIManager;

// How a window-layer panel opens and closes.
enum class UiShowMode : int32_t { Normal = 0, StackType = 1, HideOther = 2, CloseOther = 3 };
std::string ToText(UiShowMode mode);

class AGuiBase : public ISort {
    NORQ_OBJECT(AGuiBase)
public:
    ~AGuiBase() override;

    // The sort key: Z_Index.
    float Value() const final { return static_cast<float>(Z_Index()); }

    // True for a panel without template: nothing is instantiated or looked up for it.
    virtual bool IsNotLoadSceneObject() const { return false; }
    // Whether the instance is fitted to the screen's safe area when bound.
    virtual bool IsSelfAdaption() const { return true; }
    // The panel's layer; each panel kind answers its own.
    virtual ::Norq::Game::UIType UIType() const = 0;
    // Orders the panels of one layer (higher is drawn later, on top).
    virtual int32_t Z_Index() const { return zIndex_; }
    // The framework never calls it; panels and the hot-update module may.
    virtual void ResetUIState() {}

    bool IsActivate() const { return isActivate_; }
    bool IsShow() const { return isShow_; }
    // An Open whose OpenUI has not finished yet (it may wait, for an animation).
    bool IsOpening() const { return isOpening_; }
    // No template loaded or loading.
    bool IsUnload() const { return isUnload_; }

    // The template instance and the canvas group on it; empty until bound.
    const std::shared_ptr<MarletEngine::SceneObject>& SceneObject() const { return sceneObject_; }
    const std::shared_ptr<MarletEngine::CanvasGroup>& CanvasGroup() const { return canvasGroup_; }
    // The UI manager and the canvas of the panel's layer, set when the template starts
    // to load (empty for a panel without template or without location).
    std::shared_ptr<IUIManager> UIManager() const { return uiManager_.lock(); }
    const std::shared_ptr<MarletEngine::Canvas>& Canvas() const { return canvas_; }
    std::shared_ptr<MarletEngine::RectTransform> CanvasRectTransform() const;
    // Where the template is in the asset store; the UI manager sets it before the load.
    const std::shared_ptr<Platform::AssetLocation>& ResourceLocation() const { return resourceLocation_; }
    void SetResourceLocation(std::shared_ptr<Platform::AssetLocation> location) {
        resourceLocation_ = std::move(location);
    }

    // Callbacks, invoked after the step of the same name.
    System::Action<> OnCloseUI;
    System::Action<> OnHideUI;
    System::Action<> OnLoadUI;
    System::Action<> OnOpenUI;
    System::Action<> OnShowUI;
    System::Action<std::shared_ptr<AGuiBase>> OnReleaseUI;

    // For derived panels; the framework does not read them.
    float TopBetween = 0;
    float DownBetween = 0;

    // The framework's steps.
    //
    // Starts instantiating the template under `canvas` (local placement, the handle
    // tracked by the store) and gives its handle; an empty handle when the template is
    // loaded or loading already, for a panel without template, and (with an error line)
    // without a location. IsUnload is false afterwards in every case.
    Platform::AssetOperationHandle LoadUIAsset(const std::shared_ptr<MarletEngine::Canvas>& canvas);
    // Binds the loaded instance (nothing for an empty one): its canvas group (added when
    // missing), the safe-area fit, OnLoadUI, the solo canvas; the instance ends inactive.
    void InitUIObject(const std::shared_ptr<MarletEngine::SceneObject>& sceneObject);
    // Moves on whenever any panel is bound to an instance: what a layer handler knows
    // of where its panels' objects sit holds only while they keep their objects.
    static uint64_t BindRevision();
    // Runs after binding, before the first open (the base completes at once).
    virtual ValueTask<> InitUI();
    // Opens a loaded, closed panel: OpenUI, then OnOpenUI (not when the panel was closed
    // or released meanwhile). An Open while one is running joins it and ends as it does.
    ValueTask<> Open();
    // Closes an open panel: CloseUI, then OnCloseUI. A close while an Open runs and the
    // panel is not open yet closes it once it has opened, unless another Open comes
    // first; once open (its OpenUI opens first, then animates) it closes at once.
    void Close();
    // Hides an open, shown panel: HideUI, then OnHideUI.
    void Hide();
    // Shows an open, hidden panel: ShowUI, then OnShowUI.
    void Show();
    // Hides it, OnReleaseUI, UnloadUI, releases the instance; IsUnload is true again.
    void Unload();
    // Another panel's message (the UI manager's Call); the base does nothing.
    virtual void Event(const System::ObjectPtr& sender, const System::ObjectPtr& argument);

    // The instance's rectangle, fitted to the screen's safe area.
    std::shared_ptr<MarletEngine::RectTransform> SelfRectTransform() const;

protected:
    AGuiBase();

    virtual void SetZ_Index(int32_t value) { zIndex_ = value; }
    // With IsDynamicUI and a non-zero Order the panel gets a canvas of its own, drawn by
    // that sorting order instead of its place among the layer canvas's children.
    virtual int32_t Order() const { return 0; }
    virtual bool IsDynamicUI() const { return false; }
    virtual void SetSoloCanvas();
    virtual void UnloadUI() {}
    // Base hooks: open activates the instance and shows it; close deactivates and hides
    // it; hide and show switch the visibility.
    virtual ValueTask<> OpenUI();
    virtual void CloseUI();
    virtual void HideUI();
    virtual void ShowUI();

    // Writing the value it has does nothing; the shown state applies the visibility,
    // the open state activates or deactivates the instance.
    void SetIsShow(bool value);
    void SetIsActivate(bool value);

private:
    // Showing a panel without canvas group raises NullReferenceException naming it.
    void ApplyVisibility(bool shown);
    std::shared_ptr<AGuiBase> Keep();

    bool isActivate_ = false;
    bool isShow_ = false;
    bool isUnload_ = true;
    bool isOpening_ = false;
    bool closeWhenOpened_ = false;
    // The Opens that joined the running one.
    std::vector<std::shared_ptr<TaskCompletionSource<>>> openJoined_;
    int32_t zIndex_ = 0;
    std::shared_ptr<MarletEngine::SceneObject> sceneObject_;
    std::shared_ptr<MarletEngine::CanvasGroup> canvasGroup_;
    std::weak_ptr<IUIManager> uiManager_;
    std::shared_ptr<MarletEngine::Canvas> canvas_;
    std::shared_ptr<Platform::AssetLocation> resourceLocation_;
    Platform::AssetOperationHandle handle_;
};

}  // namespace Norq::Game

NORQ_DECLARE_TYPE(Norq::Game::UiShowMode)
