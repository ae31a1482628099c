#pragma once
// The second view framework's view base. A view is a plain object bound to one scene
// object made from a UI template; it walks the states below, each step calling its
// hooks (and an optional animation), and carries a 64-bit instance id:
//
//   bits 63..32  FNV-1 32-bit hash of the view class's full name (the type id)
//   bits 31..16  the view type
//   bits 15..0   the instance index (its handle in the View of its class)
//
// Views are owned by shared_ptr (the view manager's slots hold them); every step keeps
// its view alive, since a hook or an animation may release it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/type_builder.h"
#include "toolbox/task/value_task.h"

namespace MarletEngine {
namespace UI {
class Button;
}
class Canvas;
class CanvasGroup;
class SceneObject;
namespace Events {
template <class... A>
class MarletEvent;
}
}  // namespace MarletEngine

namespace NewUI {
class View;
}

namespace NewUI::Base {

enum class UIState : int32_t { NotLoaded = 0, Loaded = 1, Open = 2, Close = 3, Show = 4, Hide = 5, Delete = 6 };
std::string ToText(UIState state);

// This framework's view types; not the main UI manager's layers (they differ from
// LoadingUI on).
enum class UIType : int32_t {
    Default = 2,
    MainUI = 4,
    PageUI = 8,
    WindowUI = 16,
    MessageUI = 32,
    LoadingUI = 64,
    ControllerUI = 128,
    Guideline = 256,
};

// How the advanced view control treats a view: on its own, on the view stack (hiding
// the view below), or alone (hiding every other shown view while open).
enum class ViewOperation : int32_t { Normal = 0, Stack = 1, Sole = 2 };
std::string ToText(ViewOperation operation);

class ViewBase;

class IDisposeView : public virtual System::Object {
    NORQ_INTERFACE(IDisposeView)
public:
    virtual void DisposeView() = 0;
};

// Set on a view to animate its showing and hiding; the framework calls the first two.
class IUIAnimation : public virtual System::Object {
    NORQ_INTERFACE(IUIAnimation)
public:
    virtual Norq::Game::ValueTask<> OnShowUI(std::shared_ptr<ViewBase> view) = 0;
    virtual Norq::Game::ValueTask<> OnHideUI(std::shared_ptr<ViewBase> view) = 0;
    virtual Norq::Game::ValueTask<> PlayOtherAnimation(std::shared_ptr<ViewBase> view, int32_t id) = 0;
};

// A marker for the module's own use.
class IViewSort : public virtual System::Object {
    NORQ_INTERFACE(IViewSort)
};

// What callers hold of a view: its id and scene object. Filled by the framework only.
struct ViewHandle {
    uint64_t Id = 0;
    std::shared_ptr<MarletEngine::SceneObject> UIObject;
    ::NewUI::Base::UIType UIType = static_cast<::NewUI::Base::UIType>(0);  // left 0

    bool IsEmpty() const { return Id == 0; }
};

// A view's button listeners, removed together when the view is deleted.
class ViewEventHandle : public virtual System::Object {
    NORQ_OBJECT(ViewEventHandle)
public:
    using ClickEvent = MarletEngine::Events::MarletEvent<>;

    ViewEventHandle();
    ~ViewEventHandle() override;

    // Adds the listener to the button's click event and remembers the pair; `tag` is
    // not read.
    void MarletEventListener(const std::shared_ptr<MarletEngine::UI::Button>& button, System::Action<> listener,
                             const std::string& tag = {});
    // Takes every remembered listener off its event, newest first.
    void RemoveAllEventListeners();

    // Kept for the module's code; they do nothing.
    template <class T>
    void AddPersistentListener(System::Action<T>) {}
    void AddEphemeralListener(System::Action<>) {}
    void RemoveEventListeners() {}

    // Pairs remembered and not yet removed.
    size_t Count() const { return stack_.size(); }

private:
    std::vector<std::pair<std::shared_ptr<ClickEvent>, System::Action<>>> stack_;
};

class ViewBase : public IDisposeView {
    NORQ_OBJECT(ViewBase)
public:
    ~ViewBase() override;

    // Calls OnDestroy.
    void DisposeView() final;

    virtual uint16_t ViewType() const = 0;
    // Not read by the framework.
    virtual bool IsNotLoadSceneObject() const { return false; }
    virtual std::shared_ptr<IUIAnimation> UiAnimation() const { return uiAnimation_; }
    virtual void SetUiAnimation(std::shared_ptr<IUIAnimation> animation) { uiAnimation_ = std::move(animation); }

    // 0 until the view is added to the View of its class.
    uint64_t InstanceId() const { return instanceId_; }
    ::NewUI::Base::ViewOperation ViewOperation() const { return viewOperation_; }
    ::NewUI::Base::UIState CurrentUIState() const { return currentUIState_; }
    // The canvas of the view's view type and the view's scene object, kept at
    // initialisation.
    const std::shared_ptr<MarletEngine::Canvas>& Canvas() const { return _canvas; }
    const std::shared_ptr<MarletEngine::SceneObject>& ViewObject() const { return viewObject_; }

    // The framework's steps.
    //
    // Binds the view to its scene object: active, solo canvas, canvas group (added when
    // missing), the safe-area fit (a null-reference error without a rectangle), Loaded,
    // then OnInitView.
    Norq::Game::ValueTask<> InitUIAsset(std::shared_ptr<MarletEngine::Canvas> canvas,
                                        std::shared_ptr<MarletEngine::SceneObject> viewObject);
    // Moves to `target` through its animation and hooks; the state is written once they
    // completed, and stays as it was when one fails. Delete is final.
    Norq::Game::ValueTask<> ChangeUIState(::NewUI::Base::UIState target);

protected:
    ViewBase();

    // The sorting order of the view's own canvas (with IsDynamicUI).
    virtual int32_t Order() const { return 0; }
    virtual bool IsDynamicUI() const { return false; }
    virtual bool IsScreenAdaptive() const { return true; }

    // Default hooks: without an animation they set the alpha (0 at init, close and hide;
    // 1 at open and show); init and close deactivate the object, open activates it.
    virtual Norq::Game::ValueTask<> OnInitView();
    virtual Norq::Game::ValueTask<> OnOpen();
    virtual Norq::Game::ValueTask<> OnClose();
    virtual Norq::Game::ValueTask<> OnHide();
    virtual Norq::Game::ValueTask<> OnShow();
    virtual void OnDestroy() = 0;
    // With IsDynamicUI and a non-zero Order the view object gets a canvas of its own
    // (added when missing) with override sorting at Order.
    virtual void SetSoloCanvas();

    // Sets the canvas group's alpha; interaction and raycast blocking follow alpha > 0.
    void Show(float alpha);
    // Created on first use.
    const std::shared_ptr<::NewUI::Base::ViewEventHandle>& ViewEventHandle();
    const std::shared_ptr<MarletEngine::CanvasGroup>& CanvasGroup() const { return canvasGroup_; }
    // How the advanced control treats this view (Normal by default).
    void SetViewOperation(::NewUI::Base::ViewOperation operation) { viewOperation_ = operation; }

private:
    friend class ::NewUI::View;

    const std::shared_ptr<MarletEngine::SceneObject>& RequireObject() const;
    void SetObjectActive(bool active) const;

    uint64_t instanceId_ = 0;
    ::NewUI::Base::ViewOperation viewOperation_ = ::NewUI::Base::ViewOperation::Normal;
    std::shared_ptr<MarletEngine::Canvas> _canvas;
    std::shared_ptr<::NewUI::Base::ViewEventHandle> _viewEventHandle;
    std::shared_ptr<MarletEngine::CanvasGroup> canvasGroup_;
    std::shared_ptr<IUIAnimation> uiAnimation_;
    std::shared_ptr<MarletEngine::SceneObject> viewObject_;
    ::NewUI::Base::UIState currentUIState_ = ::NewUI::Base::UIState::NotLoaded;
};

// Id arithmetic of the framework.
class ViewHelper {
public:
    // hash << 32 | (viewType & 0xFFFF) << 16 | (instanceIndex & 0xFFFF).
    static uint64_t AssignmentInstanceID(const System::Type* viewClass, uint32_t viewType, uint32_t instanceIndex);
    // hash << 32: the key of the class's View.
    static uint64_t GetInstanceTypeID(const System::Type* viewClass);
    static uint64_t GetInstanceTypeID(uint64_t id) { return id & 0xFFFFFFFF00000000ull; }
    static uint64_t GetInstanceID(uint64_t id) { return id & 0x0000FFFFFFFFFFFFull; }
    // View type and index together.
    static uint32_t GetInstanceIDIndex(uint64_t id) { return static_cast<uint32_t>(id & 0xFFFFFFFFull); }
    static uint16_t GetViewType(uint64_t id) { return static_cast<uint16_t>((id >> 16) & 0xFFFF); }
    static ViewHandle CreateViewHandle(const ViewBase& view);
};

}  // namespace NewUI::Base

NORQ_DECLARE_TYPE(NewUI::Base::UIState)
NORQ_DECLARE_TYPE(NewUI::Base::UIType)
NORQ_DECLARE_TYPE(NewUI::Base::ViewOperation)
NORQ_DECLARE_TYPE(NewUI::Base::ViewHandle)
