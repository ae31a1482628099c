/*
 * Binds a view to its scene object and drives it through its states. InitUIAsset has to run first:
 * it stores the object and the canvas group that the default hooks need, then marks the view
 * Loaded. From then on ChangeUIState decides whether a move is allowed, awaits the optional
 * animation and then the matching hook, and records the new state last. Button listeners gathered
 * along the way are dropped on Delete. The helpers at the end pack class hash, view type and index
 * into one id.
 */
#include "ui/views/view_base.h"

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/log/engine_log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/marlet_event.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "toolbox/assets/fnv_hash_code.h"
#include "toolbox/log/norq_log.h"
#include "ui/ui_helper.h"

NORQ_TYPE_EXTERN(NewUI::Base::UIState) {}
NORQ_TYPE_EXTERN(NewUI::Base::UIType) {}
NORQ_TYPE_EXTERN(NewUI::Base::ViewOperation) {}
NORQ_TYPE_EXTERN(NewUI::Base::ViewHandle) {}
NORQ_TYPE(NewUI::Base::IDisposeView) {}
NORQ_TYPE(NewUI::Base::IUIAnimation) {}
NORQ_TYPE(NewUI::Base::IViewSort) {}
NORQ_TYPE(NewUI::Base::ViewEventHandle) { b.Ctor<>(); }
NORQ_TYPE(NewUI::Base::ViewBase) { b.Interfaces<NewUI::Base::IDisposeView>(); }

namespace NewUI::Base {

using Norq::Game::ValueTask;

std::string ToText(UIState state) {
    switch (state) {
        case UIState::NotLoaded: return "NotLoaded";
        case UIState::Loaded: return "Loaded";
        case UIState::Open: return "Open";
        case UIState::Close: return "Close";
        case UIState::Show: return "Show";
        case UIState::Hide: return "Hide";
        case UIState::Delete: return "Delete";
    }
    // Reached for a value outside the enum, which is printed as its number: 9 gives "9".
    return System::ToText(static_cast<int32_t>(state));
}

std::string ToText(ViewOperation operation) {
    switch (operation) {
        case ViewOperation::Normal: return "Normal";
        case ViewOperation::Stack: return "Stack";
        case ViewOperation::Sole: return "Sole";
    }
    return System::ToText(static_cast<int32_t>(operation));
}

// ---------------------------------------------------------------------------

ViewEventHandle::ViewEventHandle() = default;
ViewEventHandle::~ViewEventHandle() = default;

// The pair holds the event itself, so it can be unhooked later without the button. Adding the same
// listener twice stores two pairs, each removed on its own.
void ViewEventHandle::MarletEventListener(const std::shared_ptr<MarletEngine::UI::Button>& button,
                                          System::Action<> listener, const std::string&) {
    if (!button) throw System::ArgumentNullException("button");
    const auto& onClick = button->OnClick();
    stack_.emplace_back(onClick, listener);
    onClick->AddListener(listener);
}

void ViewEventHandle::RemoveAllEventListeners() {
    while (!stack_.empty()) {
        // The pair is moved out and popped before the event is called, so the stack is already
        // consistent if that call leads back here. A second run finds it empty and does nothing.
        auto [event, listener] = std::move(stack_.back());
        stack_.pop_back();
        event->RemoveListener(listener);
    }
}

// ---------------------------------------------------------------------------

ViewBase::ViewBase() = default;
ViewBase::~ViewBase() = default;

void ViewBase::DisposeView() { OnDestroy(); }

const std::shared_ptr<ViewEventHandle>& ViewBase::ViewEventHandle() {
    // The class name is fully qualified because this method has the same name and hides it.
    if (!_viewEventHandle) _viewEventHandle = std::make_shared<::NewUI::Base::ViewEventHandle>();
    return _viewEventHandle;
}

const std::shared_ptr<MarletEngine::SceneObject>& ViewBase::RequireObject() const {
    if (!MarletEngine::Alive(viewObject_)) {
        throw System::NullReferenceException("The view " + GetType()->FullName() + " has no live view object.");
    }
    return viewObject_;
}

void ViewBase::SetObjectActive(bool active) const { RequireObject()->SetActive(active); }

// Throws until InitUIAsset has set the canvas group. An alpha of 0.5 still takes clicks; 0 takes
// none and lets raycasts through.
void ViewBase::Show(float alpha) {
    if (!MarletEngine::Alive(canvasGroup_)) {
        throw System::NullReferenceException("The view " + GetType()->FullName() +
                                             " has no canvas group: it was never initialised.");
    }
    canvasGroup_->SetAlpha(alpha);
    canvasGroup_->SetInteractable(alpha > 0);
    canvasGroup_->SetBlocksRaycasts(alpha > 0);
}

ValueTask<> ViewBase::OnInitView() {
    Show(0);
    SetObjectActive(false);
    return {};
}

ValueTask<> ViewBase::OnOpen() {
    // With an animation the alpha is left alone here, since ChangeUIState has already awaited
    // OnShowUI and its result must stand.
    if (!UiAnimation()) Show(1);
    SetObjectActive(true);
    return {};
}

ValueTask<> ViewBase::OnClose() {
    if (!UiAnimation()) Show(0);
    // Runs after the hide animation has been awaited, so the object is not switched off while it
    // plays.
    SetObjectActive(false);
    return {};
}

// Unlike OnClose, this leaves the object active, which is why OnShow only has to restore the
// alpha.
ValueTask<> ViewBase::OnHide() {
    if (!UiAnimation()) Show(0);
    return {};
}

ValueTask<> ViewBase::OnShow() {
    if (!UiAnimation()) Show(1);
    return {};
}

void ViewBase::SetSoloCanvas() {
    if (!IsDynamicUI() || Order() == 0) return;
    const auto& object = RequireObject();
    auto canvas = object->GetComponent<MarletEngine::Canvas>();
    if (!canvas) canvas = object->AddComponent<MarletEngine::Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(Order());
}

ValueTask<> ViewBase::InitUIAsset(std::shared_ptr<MarletEngine::Canvas> canvas,
                                  std::shared_ptr<MarletEngine::SceneObject> viewObject) {
    const auto self = System::SharedFrom(this);
    _canvas = std::move(canvas);
    viewObject_ = std::move(viewObject);
    // Also serves as the check on the argument: a null or dead object throws here, before
    // viewObject_ is dereferenced below.
    SetObjectActive(true);
    SetSoloCanvas();
    canvasGroup_ = viewObject_->GetComponent<MarletEngine::CanvasGroup>();
    if (!canvasGroup_) canvasGroup_ = viewObject_->AddComponent<MarletEngine::CanvasGroup>();
    if (IsScreenAdaptive()) {
        Norq::Game::UIHelper::SelfAdaption(
            std::dynamic_pointer_cast<MarletEngine::RectTransform>(viewObject_->GetTransform()));
    }
    // Set before the hook runs, so OnInitView sees Loaded, and the view stays Loaded if the hook
    // throws. The canvas group must exist by now because the default hook calls Show(0).
    currentUIState_ = UIState::Loaded;
    co_await OnInitView();
}

ValueTask<> ViewBase::ChangeUIState(UIState target) {
    // The state as it was on entry decides the whole step; currentUIState_ keeps this old value
    // while the animation and hooks are awaited.
    const UIState current = currentUIState_;
    if (current == UIState::Delete || current == target) co_return;
    // Valid values run from 0 (NotLoaded) to 6 (Delete), so 7 throws. A deleted view has already
    // returned above, whatever the target.
    if (static_cast<int32_t>(target) < 0 || static_cast<int32_t>(target) > 6) {
        throw System::ArgumentOutOfRangeException(
            "target", System::Format("Specified argument was out of the range of valid values.\nActual value was {0}.",
                                     static_cast<int32_t>(target)));
    }
    // Hooks and animations may release the view.
    const auto self = System::SharedFrom(this);
    // Fetched once, so the step keeps this animation even if it is replaced meanwhile; the default
    // hooks ask UiAnimation() again.
    const auto animation = UiAnimation();
    switch (target) {
        case UIState::Open:
            // A view in Show already counts as open: nothing runs and its state stays Show.
            if (current == UIState::Show) co_return;
            if (animation) co_await animation->OnShowUI(self);
            co_await OnOpen();
            break;
        case UIState::Close:
            if (current == UIState::Hide) co_return;
            if (animation) co_await animation->OnHideUI(self);
            co_await OnClose();
            break;
        case UIState::Show:
            // Show only undoes Hide. From Loaded, for example, it logs the warning and leaves the
            // state alone; such a view needs Open.
            if (current != UIState::Hide) {
                Norq::Game::NorqLog::Warning(Norq::Game::LogTag::UIManager,
                                             "当前状态: " + ToText(current) + " 由于不是Hide,无法ShowView");
                co_return;
            }
            if (animation) co_await animation->OnShowUI(self);
            co_await OnShow();
            break;
        case UIState::Hide:
            if (current == UIState::Close) co_return;
            if (animation) co_await animation->OnHideUI(self);
            co_await OnHide();
            break;
        case UIState::Delete:
            // Only a visible view has to be hidden first; from Hide or Close this goes straight to
            // disposal.
            if (current == UIState::Open || current == UIState::Show) {
                if (animation) {
                    co_await animation->OnHideUI(self);
                } else {
                    Show(0);
                }
            }
            DisposeView();
            // Comes after DisposeView, so listeners that OnDestroy adds are removed too. The field
            // is tested directly because the accessor would create a handle just to empty it.
            if (_viewEventHandle) _viewEventHandle->RemoveAllEventListeners();
            break;
        case UIState::NotLoaded:
        case UIState::Loaded:
            Norq::Platform::EngineLog::LogWarning("无法切换到目标状态 " + ToText(target));
            break;
    }
    currentUIState_ = target;
}

// ---------------------------------------------------------------------------

uint64_t ViewHelper::GetInstanceTypeID(const System::Type* viewClass) {
    if (!viewClass) throw System::ArgumentNullException("viewClass");
    // Widened to 64 bits before the shift, since shifting a 32-bit value by 32 is undefined. The
    // low half stays zero for the type and index.
    return static_cast<uint64_t>(Norq::FNVHashCode::GetStableHash32(viewClass->FullName())) << 32;
}

// View type 16 with index 3 gives a low half of 0x00100003. Both are cut to 16 bits, so index
// 65537 yields the same id as index 1.
uint64_t ViewHelper::AssignmentInstanceID(const System::Type* viewClass, uint32_t viewType, uint32_t instanceIndex) {
    return GetInstanceTypeID(viewClass) | (static_cast<uint64_t>(viewType & 0xFFFF) << 16) |
           static_cast<uint64_t>(instanceIndex & 0xFFFF);
}

// For a view that has no instance id yet, Id is 0 and the handle reports IsEmpty.
ViewHandle ViewHelper::CreateViewHandle(const ViewBase& view) {
    ViewHandle handle;
    handle.Id = view.InstanceId();
    handle.UIObject = view.ViewObject();
    return handle;
}

}  // namespace NewUI::Base
