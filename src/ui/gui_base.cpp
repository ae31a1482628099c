/*
 * Runs the life of a UI panel: LoadUIAsset starts the template, InitUIObject binds the scene
 * object, Open, Close, Hide and Show change its state, and Unload gives it back. These guarded
 * steps test the flags, call the overridable OpenUI, CloseUI, HideUI or ShowUI, and then tell the
 * matching callback. isActivate_ drives the scene object's active state, while isShow_ drives the
 * canvas group. Since OpenUI may wait, Open also tracks calls that arrive meanwhile: a further
 * Open joins the first, and a Close may be put off until it ends.
 */
#include "ui/gui_base.h"

#include "container/provider/service_provider_service_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"
#include "platform/ui/canvas.h"
#include "ui/ui_helper.h"
#include "ui/ui_manager.h"

NORQ_TYPE(Norq::Game::AGuiBase) { b.Interfaces<Norq::Game::ISort>(); }
NORQ_TYPE_EXTERN(Norq::Game::UiShowMode) {}

namespace Norq::Game {

std::string ToText(UiShowMode mode) {
    switch (mode) {
        case UiShowMode::Normal: return "Normal";
        case UiShowMode::StackType: return "StackType";
        case UiShowMode::HideOther: return "HideOther";
        case UiShowMode::CloseOther: return "CloseOther";
    }
    // A value without a case is written as its number.
    return System::ToText(static_cast<int32_t>(mode));
}

AGuiBase::AGuiBase() = default;
AGuiBase::~AGuiBase() = default;

// The guarded steps hold the result in a local, so a callback that drops the last outside
// reference cannot destroy the panel in the middle of the method.
std::shared_ptr<AGuiBase> AGuiBase::Keep() {
    // Empty for a panel nobody holds by shared_ptr (a test's local panel).
    return std::dynamic_pointer_cast<AGuiBase>(weak_from_this().lock());
}

std::shared_ptr<MarletEngine::RectTransform> AGuiBase::CanvasRectTransform() const {
    return canvas_ ? std::dynamic_pointer_cast<MarletEngine::RectTransform>(canvas_->GetTransform()) : nullptr;
}

std::shared_ptr<MarletEngine::RectTransform> AGuiBase::SelfRectTransform() const {
    return sceneObject_ ? std::dynamic_pointer_cast<MarletEngine::RectTransform>(sceneObject_->GetTransform()) : nullptr;
}

void AGuiBase::ApplyVisibility(bool shown) {
    if (IsNotLoadSceneObject()) return;
    if (!MarletEngine::Alive(canvasGroup_)) {
        // Nothing shown, nothing to hide: a panel whose open failed this way still closes
        // and releases.
        if (!shown) return;
        throw System::NullReferenceException("The panel " + GetType()->FullName() +
                                             " has no canvas group: its template was never bound.");
    }
    // The three follow one value, so a hidden panel is transparent and also out of the way of
    // input.
    canvasGroup_->SetAlpha(shown ? 1.0f : 0.0f);
    canvasGroup_->SetInteractable(shown);
    canvasGroup_->SetBlocksRaycasts(shown);
}

void AGuiBase::SetIsShow(bool value) {
    if (value == isShow_) return;
    // Stored before ApplyVisibility, which may throw. After such a failed open isShow_ is true, so
    // the later SetIsShow(false) gets past the equality test and resets it quietly.
    isShow_ = value;
    ApplyVisibility(value);
}

void AGuiBase::SetIsActivate(bool value) {
    if (value == isActivate_) return;
    isActivate_ = value;
    // Without a live scene object only the flag changes.
    if (MarletEngine::Alive(sceneObject_)) sceneObject_->SetActive(value);
}

// ---------------------------------------------------------------------------
// Base hooks

ValueTask<> AGuiBase::OpenUI() {
    SetIsActivate(true);
    SetIsShow(true);
    return ValueTask<>::CompletedTask();
}

void AGuiBase::CloseUI() {
    SetIsActivate(false);
    SetIsShow(false);
}

// Hiding leaves isActivate_ and the scene object's active state alone; just the canvas group
// changes, so Show can bring the panel back without an open.
void AGuiBase::HideUI() { SetIsShow(false); }
void AGuiBase::ShowUI() { SetIsShow(true); }

ValueTask<> AGuiBase::InitUI() { return ValueTask<>::CompletedTask(); }

void AGuiBase::Event(const System::ObjectPtr&, const System::ObjectPtr&) {}

void AGuiBase::SetSoloCanvas() {
    if (!IsDynamicUI() || Order() == 0 || IsNotLoadSceneObject() || !MarletEngine::Alive(sceneObject_)) return;
    // Switches the object directly, past isActivate_, and leaves it inactive whatever it was
    // before. It therefore belongs to binding, before the panel is opened.
    sceneObject_->SetActive(true);
    auto canvas = sceneObject_->GetComponent<MarletEngine::Canvas>();
    if (!canvas) canvas = sceneObject_->AddComponent<MarletEngine::Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(Order());
    sceneObject_->SetActive(false);
}

// ---------------------------------------------------------------------------
// Guarded steps

ValueTask<> AGuiBase::Open() {
    if (isUnload_) co_return;
    // Must come before the isActivate_ test: the base OpenUI sets that flag at once, so while an
    // override still waits, a second Open would otherwise return before the first had ended.
    if (isOpening_) {
        // Its OpenUI still waits: one open, ending for both; a close meanwhile is undone.
        closeWhenOpened_ = false;
        auto joined = std::make_shared<TaskCompletionSource<>>();
        openJoined_.push_back(joined);
        const auto task = joined->Task();
        co_await task;
        co_return;
    }
    if (isActivate_) co_return;
    const auto keep = Keep();
    isOpening_ = true;
    closeWhenOpened_ = false;
    std::exception_ptr failure;
    try {
        co_await OpenUI();
    } catch (...) {
        // Held rather than rethrown, so that isOpening_ is reset and the joined callers are
        // answered first.
        failure = std::current_exception();
    }
    isOpening_ = false;
    // Released while its OpenUI waited: its base open has run on a released panel.
    if (isUnload_) {
        SetIsShow(false);
        SetIsActivate(false);
    }
    if (!failure) {
        try {
            // Closed meanwhile (its own close may end its animation) or released: there
            // is no open to tell of.
            if (isActivate_ && !isUnload_) {
                // Calls a copy, so a handler may replace or clear OnOpenUI while it runs.
                if (const auto callback = OnOpenUI) callback();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // A put-off close runs after OnOpenUI, so listeners see the open and then the close. It
        // also runs when that callback threw; the first failure is the one kept.
        if (std::exchange(closeWhenOpened_, false)) {
            try {
                Close();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
    }
    // When OpenUI itself failed the block above was skipped, and the pending close is dropped here
    // so that it cannot hit a later open.
    closeWhenOpened_ = false;
    // Those who joined go on; one whose continuation raises keeps none of the others
    // waiting.
    std::exception_ptr raised;
    // The list is taken out first: a continuation may run inside TrySetResult and call Open again,
    // which would otherwise change the vector being walked.
    for (const auto& joined : std::exchange(openJoined_, {})) {
        try {
            if (failure) {
                joined->TrySetException(failure);
            } else {
                joined->TrySetResult();
            }
        } catch (...) {
            if (!raised) raised = std::current_exception();
        }
    }
    // The open's own failure comes before one raised by a joined caller's continuation.
    if (failure) std::rethrow_exception(failure);
    if (raised) std::rethrow_exception(raised);
}

void AGuiBase::Close() {
    if (isUnload_) return;
    // Not open yet while its OpenUI waits: it closes once that is done.
    if (isOpening_ && !isActivate_) {
        // Applies just while isActivate_ is still false. If OpenUI has already activated the
        // panel, the close runs at once below, and Open then skips OnOpenUI because the panel is
        // no longer active.
        closeWhenOpened_ = true;
        return;
    }
    if (!isActivate_) return;
    const auto keep = Keep();
    CloseUI();
    if (const auto callback = OnCloseUI) callback();
}

void AGuiBase::Hide() {
    if (!isActivate_ || !isShow_ || isUnload_) return;
    const auto keep = Keep();
    HideUI();
    if (const auto callback = OnHideUI) callback();
}

void AGuiBase::Show() {
    if (!isActivate_ || isShow_ || isUnload_) return;
    const auto keep = Keep();
    ShowUI();
    if (const auto callback = OnShowUI) callback();
}

// ---------------------------------------------------------------------------
// Load, bind, unload

Platform::AssetOperationHandle AGuiBase::LoadUIAsset(const std::shared_ptr<MarletEngine::Canvas>& canvas) {
    // Loads only from the unloaded state; a repeated call gets an empty handle. The flag is
    // cleared before the checks below, so a panel leaving early or by an exception also needs
    // Unload before it can load again.
    if (!isUnload_) return {};
    isUnload_ = false;
    try {
        if (IsNotLoadSceneObject()) return {};
        if (!resourceLocation_) {
            Platform::EngineLog::LogError(" " + GetType()->FullName() + " , 没有找到资源 ResourceLocation 是null的 ");
            return {};
        }
        canvas_ = canvas;
        const auto provider = ContainerManager::BaseProvider();
        // Reached only past the two early returns, so a panel without a scene object or a location
        // gets no manager here.
        uiManager_ = provider ? ServiceProviderServiceExtensions::GetService<IUIManager>(provider) : nullptr;
        handle_ = Platform::AssetStore::InstantiateAsync(resourceLocation_, canvas ? canvas->GetTransform() : nullptr,
                                                         false, true);
        SetIsActivate(false);
        SetIsShow(false);
        return handle_;
    } catch (const std::exception& e) {
        Platform::EngineLog::LogError(System::Format(" {0} , {1} , {2} ", GetType()->FullName(),
                                                     resourceLocation_ ? resourceLocation_->ToString() : std::string(),
                                                     System::ExceptionText(e)));
        throw;
    }
}

namespace {
// Shared by the panels of the whole process and raised at each bind of a non-null object, so two
// differing reads mean that some panel was bound in between.
uint64_t bindRevision = 0;
}  // namespace

uint64_t AGuiBase::BindRevision() { return bindRevision; }

void AGuiBase::InitUIObject(const std::shared_ptr<MarletEngine::SceneObject>& sceneObject) {
    if (!sceneObject) return;
    sceneObject_ = sceneObject;
    ++bindRevision;
    canvasGroup_ = sceneObject->GetComponent<MarletEngine::CanvasGroup>();
    if (!canvasGroup_) canvasGroup_ = sceneObject->AddComponent<MarletEngine::CanvasGroup>();
    // SelfRectTransform reads sceneObject_, which therefore has to be set by now.
    if (IsSelfAdaption()) UIHelper::SelfAdaption(SelfRectTransform());
    const auto keep = Keep();
    if (const auto callback = OnLoadUI) callback();
    SetSoloCanvas();
    // SetIsActivate(false) would do nothing here, as loading has already made the flag false. The
    // object is tested again because OnLoadUI may have destroyed it.
    if (MarletEngine::Alive(sceneObject_)) sceneObject_->SetActive(false);
}

void AGuiBase::Unload() {
    const auto keep = Keep();
    SetIsShow(false);
    // Runs before UnloadUI and the release of the handle, so listeners still find the scene object
    // in place.
    if (const auto callback = OnReleaseUI) callback(keep);
    UnloadUI();
    if (!IsNotLoadSceneObject()) {
        if (MarletEngine::Alive(sceneObject_)) sceneObject_->SetActive(false);
        // A panel whose load never started (no location) has no handle to release.
        if (handle_.IsValid()) Platform::AssetStore::Release(handle_);
    }
    // Set last, so a Close or Hide called from OnReleaseUI or UnloadUI is not yet turned away by
    // its isUnload_ test.
    isUnload_ = true;
}

// ---------------------------------------------------------------------------


}  // namespace Norq::Game
