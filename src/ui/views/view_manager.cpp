/*
 * Keeps one View per view class, which holds that class's instances and its listeners, and leads
 * each request from a class or id to the right View and then to the control registered for the
 * view type. A load instantiates the class's template, makes the view, adds it to its View and
 * gives it the canvas and scene object. Canvas and control must be registered for a view type, and
 * a load handle set, before views of it can load. The maps live in a shared state that the
 * coroutines hold themselves, so work under way does not depend on the manager. Destroying runs
 * close, delete and release in that order, detached from the caller.
 */
#include "ui/views/view_manager.h"

#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/engine/scene_object.h"
#include "platform/log/engine_log.h"
#include "platform/ui/canvas.h"
#include "toolbox/assets/addressable_get_path_helper.h"
#include "toolbox/log/norq_log.h"

NORQ_TYPE(NewUI::IGameAssetsLoadHandle) {}
NORQ_TYPE(NewUI::View) {}
NORQ_TYPE(NewUI::ViewTypeManagement) { b.Ctor<>(); }
NORQ_TYPE(NewUI::UIManager) { b.Ctor<>(); }

namespace NewUI {

using Base::UIState;
using Base::ViewHandle;
using Base::ViewHelper;
using Norq::Game::TaskCompletionSource;
using Norq::Game::ValueTask;

// ---------------------------------------------------------------------------
// View

View::View(std::shared_ptr<IViewControl> viewControl) : _viewControl(std::move(viewControl)) {}
View::~View() = default;

bool View::AddViewBase(const ViewPtr& view) {
    uint32_t handle = 0;
    // The buffer hands out the handle, and only then can the instance id be composed from class,
    // view type and handle. A refused view keeps the id it had.
    if (!_viewBuffer.TryAdd(view, handle)) return false;
    view->instanceId_ = ViewHelper::AssignmentInstanceID(view->GetType(), view->ViewType(), handle);
    return true;
}

View::ViewPtr View::GetViewBase() {
    // Without an id only the latest view can be meant, which is ambiguous for a class with many
    // instances; hence a warning, but still an answer.
    if (IsManyInstance) {
        Norq::Game::NorqLog::Warning("多实例的UI获取ViewBase,需要提供实例Id,否者只能返回最后一次加入集合的对象!");
    }
    return _viewBuffer.GetLastElement();
}

namespace {
// Declared ahead because DestroyAllViewBase needs it, while the definition stands with the other
// coroutines further down.
Norq::Game::Void CloseDeleteRelease(std::shared_ptr<IViewControl> control, UIManager::ViewPtr view,
                                    std::shared_ptr<MarletEngine::SceneObject> object);
}  // namespace

// The table compares the handle it stored, which is the instance index alone.
View::ViewPtr View::GetViewBase(uint64_t instanceId) { return _viewBuffer[static_cast<uint32_t>(instanceId & 0xFFFF)]; }

ValueTask<> View::DestroyViewBase(uint64_t instanceId) {
    // The low 16 bits of an instance id are the buffer index: an id ending in hex 0005 gives index
    // 5.
    const auto index = static_cast<uint32_t>(instanceId & 0xFFFF);
    ViewPtr view;
    // An index no longer in the buffer is no error: there is nothing to delete, so destroying
    // twice does no harm.
    if (!_viewBuffer.TryGet(index, view)) return {};
    const auto keep = weak_from_this().lock();  // OnDestroy may release the manager
    // Started before the removal, so hooks that run at once can still find the view by its id. The
    // local pointer keeps the view alive past the removal.
    ValueTask<> deleting = view->ChangeUIState(UIState::Delete);
    _viewBuffer.Remove(index);
    return deleting;
}

void View::DestroyAllViewBase() {
    const auto keep = weak_from_this().lock();
    // Forgotten first, then each shown one closes through the control, as a destroy does.
    std::vector<ViewPtr> views(_viewBuffer.begin(), _viewBuffer.end());
    _viewBuffer.Clear();
    for (const ViewPtr& view : views) {
        const UIState state = view->CurrentUIState();
        // Hide counts as shown here, because a hidden view is still in its control's records and
        // has to leave them through Close. In other states the control is passed as null and the
        // close is skipped.
        const bool shown = state == UIState::Open || state == UIState::Show || state == UIState::Hide;
        CloseDeleteRelease(shown ? _viewControl : nullptr, view, nullptr);
    }
}

ViewHandle View::GetViewHandle() {
    // Without any view the handle is an empty one; the latest element may be dereferenced only
    // after this check.
    if (_viewBuffer.Lenght() == 0) return {};
    return ViewHelper::CreateViewHandle(*_viewBuffer.GetLastElement());
}

ValueTask<> View::Raise(Norq::Game::NorqEvent<>& event, const ViewPtr& view,
                        ValueTask<> (IViewControl::*step)(const ViewPtr&)) {
    const auto keep = weak_from_this().lock();
    // Held locally together with the View, since a listener may release the View or replace its
    // control before the step runs. The check comes before the event, so that no listener hears of
    // a step that cannot follow.
    const auto control = _viewControl;
    if (!control) throw System::InvalidOperationException("The View of " + view->GetType()->FullName() + " has no view control.");
    event.Invoke();
    return ((*control).*step)(view);
}

// The four steps differ only in event and control method. The call through the member pointer is
// still virtual, so an advanced control applies its own rules.
ValueTask<> View::Open(const ViewPtr& view) { return Raise(OnOpen, view, &IViewControl::Open); }
ValueTask<> View::Close(const ViewPtr& view) { return Raise(OnClose, view, &IViewControl::Close); }
ValueTask<> View::Show(const ViewPtr& view) { return Raise(OnShow, view, &IViewControl::Show); }
ValueTask<> View::Hide(const ViewPtr& view) { return Raise(OnHide, view, &IViewControl::Hide); }

// ---------------------------------------------------------------------------
// ViewTypeManagement

ViewTypeManagement::ViewTypeManagement() = default;
ViewTypeManagement::~ViewTypeManagement() = default;

void ViewTypeManagement::AddCanvasAndHandle(int32_t viewType, std::shared_ptr<MarletEngine::Canvas> canvas,
                                            std::shared_ptr<IViewControl> viewControl) {
    // Every step of a view of this type calls its control.
    if (!viewControl) throw System::ArgumentNullException("viewControl");
    // The first registration of a view type wins. A second one is dropped with a warning, so views
    // already opened keep the control that recorded them.
    if (!_canvasMap.try_emplace(viewType, Entry{std::move(canvas), std::move(viewControl)}).second) {
        Norq::Game::NorqLog::Warning(
            System::Format("当前试图类型的Canvas已被添加,请检查视图类型 ， ViewType ：{0}", viewType));
    }
}

// Throws instead of returning null, so callers can use the canvas entry or control without a check
// of their own.
const ViewTypeManagement::Entry& ViewTypeManagement::Require(int32_t viewType) const {
    const auto it = _canvasMap.find(viewType);
    if (it == _canvasMap.end()) throw System::Exception(System::Format("没有找到当前视图类型 ， ViewType ：{0}", viewType));
    return it->second;
}

std::shared_ptr<IViewControl> ViewTypeManagement::GetViewControl(int32_t viewType) const {
    return Require(viewType).control;
}

std::shared_ptr<MarletEngine::Canvas> ViewTypeManagement::GetViewCanvas(int32_t viewType) const {
    return Require(viewType).canvas;
}

// These go straight to the control and raise none of the View's events; UIManager::StepOf is the
// path that tells the listeners. The returned pointer keeps the control alive for the duration of
// the call.
ValueTask<> ViewTypeManagement::Open(const ViewPtr& view) { return GetViewControl(view->ViewType())->Open(view); }
ValueTask<> ViewTypeManagement::Close(const ViewPtr& view) { return GetViewControl(view->ViewType())->Close(view); }
ValueTask<> ViewTypeManagement::Show(const ViewPtr& view) { return GetViewControl(view->ViewType())->Show(view); }
ValueTask<> ViewTypeManagement::Hide(const ViewPtr& view) { return GetViewControl(view->ViewType())->Hide(view); }
// The next three act on the views recorded by one type's control; other types are reached only if
// they were registered with the same control object.
void ViewTypeManagement::CloseAll(int32_t viewType) { GetViewControl(viewType)->ClearAll(); }
void ViewTypeManagement::HideAll(int32_t viewType) { GetViewControl(viewType)->HideAll(); }
void ViewTypeManagement::ShowAll(int32_t viewType) { GetViewControl(viewType)->ShowAll(); }

// ---------------------------------------------------------------------------
// UIManager

struct UIManager::State {
    std::shared_ptr<ViewTypeManagement> _viewTypeManagement = std::make_shared<ViewTypeManagement>();
    Norq::Game::AddressableGetPathHelper _addressableGetPathHelper;
    // Keyed by the class part of an id, so all instances of a class share one View.
    std::unordered_map<uint64_t, std::shared_ptr<View>> _viewMap;
    // Null until SetLoadHandle is called; CreateObject refuses to load without it.
    std::shared_ptr<IGameAssetsLoadHandle> LoadHandle;

    // The View of an id's class, made when absent. An id carrying a view type gives the
    // new View that type's control; a type id (view type 0) leaves it to the first view.
    std::shared_ptr<View> ViewOf(uint64_t id) {
        // Reduces an instance id to its class, so the id of a view and the bare id of its class
        // lead to the same View.
        const uint64_t key = ViewHelper::GetInstanceTypeID(id);
        if (const auto it = _viewMap.find(key); it != _viewMap.end()) return it->second;
        const uint16_t viewType = ViewHelper::GetViewType(id);
        // Looked up before the insertion: an unregistered type throws here and leaves no View
        // without a control in the map.
        auto control = viewType != 0 ? _viewTypeManagement->GetViewControl(viewType) : nullptr;
        auto view = std::make_shared<View>(std::move(control));
        _viewMap.emplace(key, view);
        return view;
    }

    // A View without a control takes the one of its first view's type (an unregistered
    // type fails before anything is added).
    void Add(View& slot, const ViewPtr& view) {
        if (!slot.ViewControl()) slot.SetViewControl(_viewTypeManagement->GetViewControl(view->ViewType()));
        slot.AddViewBase(view);
    }
};

namespace {

using State = UIManager::State;

UIManager::ViewPtr MakeByReflection(const System::Type* viewClass) {
    // Null stands for a class that cannot be made without arguments, which becomes an argument
    // error naming the class.
    System::ObjectPtr made = viewClass->CreateInstance();
    if (!made) {
        throw System::ArgumentException(
            "The view class " + viewClass->FullName() + " has no public constructor without arguments.", "viewClass");
    }
    // The check is made on the finished object, so a class that is no view is constructed once and
    // dropped before the error is thrown.
    auto view = System::detail::CastObject<Base::ViewBase>(made);
    if (!view) throw System::InvalidCastException(viewClass->FullName() + " is not a view (NewUI.Base.ViewBase).");
    return view;
}

const System::Type* RequireClass(const System::Type* viewClass) {
    // Hands the pointer back, so the check can sit inside the expression that uses the class.
    if (!viewClass) throw System::ArgumentNullException("viewClass");
    return viewClass;
}

ValueTask<std::shared_ptr<MarletEngine::SceneObject>> CreateObject(std::shared_ptr<State> state,
                                                                  const System::Type* viewClass) {
    // Checked before anything is instantiated, so a refused load leaves nothing behind.
    const auto tracker = state->LoadHandle;
    if (!tracker) {
        throw System::InvalidOperationException("The view manager has no LoadHandle: set one before loading views.");
    }
    // The location comes from the same helper that LoadResourceLocations works on; a class it has
    // no location for is an error before anything is created.
    const auto location = state->_addressableGetPathHelper.GetIResourceLocation(RequireClass(viewClass));
    if (!location) throw System::KeyNotFoundException("No template location for the view class " + viewClass->FullName() + ".");
    auto instantiation = Norq::Platform::AssetStore::InstantiateAsync(location, nullptr, false, true);
    try {
        // The tracker has to know the operation before it is awaited. If it fails to take it,
        // nobody else would release the instantiation, so that is done here before the error goes
        // on.
        tracker->AddOperationHandle(instantiation);
    } catch (...) {
        Norq::Platform::AssetStore::Release(instantiation);
        throw;
    }
    auto object = co_await instantiation;
    // Switched off before it is handed out, so the bare template is not left active while its view
    // is still being made and set up.
    object->SetActive(false);
    co_return object;
}

ValueTask<> Associate(std::shared_ptr<State> state, std::shared_ptr<MarletEngine::SceneObject> object,
                      UIManager::ViewPtr view) {
    if (!view) throw System::ArgumentNullException("view");
    // Looked up before the view receives the object: with an unregistered type InitUIAsset is
    // never reached.
    auto canvas = state->_viewTypeManagement->GetViewCanvas(view->ViewType());
    co_await view->InitUIAsset(std::move(canvas), std::move(object));
}

// One view's load once the creation check passed. An instance no view holds is
// released when the load fails.
ValueTask<ViewHandle> LoadOne(std::shared_ptr<State> state, std::shared_ptr<View> slot, const System::Type* viewClass,
                              std::function<UIManager::ViewPtr()> make, bool addBeforeInit) {
    auto object = co_await CreateObject(state, viewClass);
    // Tells the handler who answers for the object. With addBeforeInit, a failing make() releases
    // the instance, while a failing InitUIAsset does not, because the view has been added by then.
    bool held = false;
    try {
        UIManager::ViewPtr view = make();
        if (addBeforeInit) {
            // Added this early, the view has its instance id and can be found through its class
            // while InitUIAsset is still running.
            state->Add(*slot, view);
            held = true;
        }
        co_await Associate(state, object, view);
        // In the other order a view whose set-up fails never enters its View, so later lookups do
        // not meet it.
        if (!addBeforeInit) {
            state->Add(*slot, view);
            held = true;
        }
    } catch (...) {
        if (!held) Norq::Platform::AssetStore::ReleaseInstance(object);
        throw;
    }
    co_return slot->GetViewHandle();
}

// A view still shown (or hidden) goes through its control first, as a close does: it
// leaves the shown set and the control's rules for a closing view run (a sole view
// shows what it hid, a stacked top the view below). Then it is deleted, and then its
// scene object goes: a hide animation still running keeps the object until it ends.
Norq::Game::Void CloseDeleteRelease(std::shared_ptr<IViewControl> control, UIManager::ViewPtr view,
                                    std::shared_ptr<MarletEngine::SceneObject> object) {
    // An error is kept instead of thrown, so a failing close stops neither the delete nor the
    // release. The first one wins: if close throws E1 and delete throws E2, the object is released
    // and E1 is rethrown.
    std::exception_ptr error;
    if (control) {
        try {
            co_await control->Close(view);
        } catch (...) {
            error = std::current_exception();
        }
    }
    try {
        // Awaited before the release below, because a running change may still use the scene
        // object.
        co_await view->ChangeUIState(UIState::Delete);
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    if (object) Norq::Platform::AssetStore::ReleaseInstance(object);
    if (error) std::rethrow_exception(error);
}

}  // namespace

// Shared and not owned alone: each coroutine takes its own pointer, so a load that is still
// waiting finds its maps even when the manager is destroyed meanwhile.
UIManager::UIManager() : state_(std::make_shared<State>()) {}
UIManager::~UIManager() = default;

void UIManager::AddCanvasAndHandle(int32_t viewType, std::shared_ptr<MarletEngine::Canvas> canvas,
                                   std::shared_ptr<IViewControl> viewControl) {
    state_->_viewTypeManagement->AddCanvasAndHandle(viewType, std::move(canvas), std::move(viewControl));
}

ValueTask<> UIManager::LoadResourceLocations(std::string tag, const System::Type* type) {
    return state_->_addressableGetPathHelper.LoadResourceLocations(std::move(tag), type);
}

std::shared_ptr<IGameAssetsLoadHandle> UIManager::LoadHandle() const { return state_->LoadHandle; }
// A load copies the pointer when it begins to create its object, so a replacement counts only for
// objects created afterwards.
void UIManager::SetLoadHandle(std::shared_ptr<IGameAssetsLoadHandle> loadHandle) { state_->LoadHandle = std::move(loadHandle); }

void UIManager::SetManyInstance(const System::Type* viewClass, bool isManyInstance) {
    // Creates the View if the class has none yet, so the flag can be set before the first load.
    ViewOf(viewClass)->IsManyInstance = isManyInstance;
}

std::shared_ptr<View> UIManager::ViewOf(const System::Type* viewClass) {
    // A bare class id carries no view type, so a View made here has no control until its first
    // view is added.
    return state_->ViewOf(ViewHelper::GetInstanceTypeID(RequireClass(viewClass)));
}
std::shared_ptr<View> UIManager::ViewOf(uint64_t viewId) { return state_->ViewOf(viewId); }
const std::shared_ptr<ViewTypeManagement>& UIManager::ViewTypes() const { return state_->_viewTypeManagement; }

// The step-by-step way to what LoadView does in one call: create the object here, get a view from
// CreateViewBase, then join both with AssociationObjectToViewBase. In between, the caller is
// responsible for the object.
ValueTask<std::shared_ptr<MarletEngine::SceneObject>> UIManager::CreateUIObject(const System::Type* viewClass) {
    return CreateObject(state_, viewClass);
}

ValueTask<> UIManager::AssociationObjectToViewBase(std::shared_ptr<MarletEngine::SceneObject> object, ViewPtr view) {
    return Associate(state_, std::move(object), std::move(view));
}

UIManager::ViewPtr UIManager::CreateViewBase(const System::Type* viewClass) {
    return CreateViewBase(RequireClass(viewClass), [viewClass] { return MakeByReflection(viewClass); });
}

UIManager::ViewPtr UIManager::CreateViewBase(const System::Type* viewClass, const Factory& make) {
    const auto slot = ViewOf(viewClass);
    // A refused creation returns the class's latest view with a warning. The factory runs only
    // after this check, so a refusal constructs nothing.
    if (!slot->IsAllowViewCreation()) {
        Norq::Platform::EngineLog::LogWarning("当前View无法创建新的ViewBase:" + viewClass->FullName());
        return slot->GetViewBase();
    }
    ViewPtr view = make();
    state_->Add(*slot, view);
    return view;
}

ValueTask<ViewHandle> UIManager::LoadView(const System::Type* viewClass) {
    // The view is made inside the load, once the template is instantiated; a failed instantiation
    // therefore makes no view.
    return Load(viewClass, [viewClass] { return MakeByReflection(viewClass); }, true);
}

ValueTask<ViewHandle> UIManager::LoadView(ViewPtr view) {
    if (!view) throw System::ArgumentNullException("view");
    const System::Type* viewClass = view->GetType();
    // The factory only returns the view passed in. The last flag asks for a warning when creation
    // is refused, since the given view is then ignored and the handle of the class's latest view
    // is returned.
    return Load(viewClass, [view] { return view; }, true, true);
}

ValueTask<ViewHandle> UIManager::Load(const System::Type* viewClass, Factory make, bool addBeforeInit, bool given) {
    return LoadCore(state_, viewClass, std::move(make), addBeforeInit, given);
}

// Allows one load at a time for a single-instance class. Three calls at once: the first loads, the
// other two wait. If it fails, the second finds nobody loading and loads itself, and the third
// waits again. If it succeeds and creation is then refused, both return the handle of the view
// just loaded.
ValueTask<ViewHandle> UIManager::LoadCore(std::shared_ptr<State> state, const System::Type* viewClass, Factory make,
                                          bool addBeforeInit, bool given) {
    const auto slot = state->ViewOf(ViewHelper::GetInstanceTypeID(RequireClass(viewClass)));
    for (;;) {
        // Inside the loop, because the load waited for may have added the view that now forbids
        // another one.
        if (!slot->IsAllowViewCreation()) {
            if (given) {
                Norq::Platform::EngineLog::LogWarning("当前View不允许创建新的ViewBase , 当前ViewBase : " +
                                                      viewClass->FullName() + " 是无效的!");
            }
            co_return slot->GetViewHandle();
        }
        // Classes with many instances skip the waiting and may load side by side.
        if (slot->IsManyInstance || !slot->loading_) break;
        // A single-instance class being loaded: wait for that load, then decide again.
        auto waiter = std::make_shared<TaskCompletionSource<>>();
        slot->loadWaiters_.push_back(waiter);
        co_await waiter->Task();
    }

    // Read once, since the flag may change during the load: whoever set loading_ must also clear
    // it, or later loads would wait forever.
    const bool single = !slot->IsManyInstance;
    if (single) slot->loading_ = true;
    std::exception_ptr error;
    ViewHandle handle;
    try {
        // Failures are caught here so that the loading mark is cleared and the waiters are woken
        // before the error is passed on.
        handle = co_await LoadOne(state, slot, viewClass, std::move(make), addBeforeInit);
    } catch (...) {
        error = std::current_exception();
    }
    if (single) {
        slot->loading_ = false;
        // Each waiting load decides again (it may load itself when this one failed).
        const auto waiters = std::exchange(slot->loadWaiters_, {});
        // A woken load may run at once and queue new waiters. The mark is therefore already
        // cleared, and the list was taken out of the slot, so this loop does not meet its own
        // successors.
        for (const auto& waiter : waiters) waiter->TrySetResult();
    }
    if (error) std::rethrow_exception(error);
    co_return handle;
}

ValueTask<ViewHandle> UIManager::LoadAndOpenView(const System::Type* viewClass) {
    return LoadAndOpen(state_, LoadView(viewClass));
}

ValueTask<ViewHandle> UIManager::LoadAndOpen(std::shared_ptr<State> state, ValueTask<ViewHandle> load) {
    // A failing load throws here and nothing is opened. When creation was refused, the handle
    // belongs to the class's existing view, and the open goes there.
    const ViewHandle handle = co_await load;
    co_await StepOf(state, handle.Id, Op::Open);
    co_return handle;
}

// Static, with the state passed in, so a step that is still waiting does not need the manager.
// Canvas and control belong to the view type, the events to the class, hence the two lookups.
ValueTask<> UIManager::StepOf(std::shared_ptr<State> state, uint64_t viewId, Op op) {
    const auto slot = state->ViewOf(viewId);
    const ViewPtr view = slot->GetViewBase();
    const auto types = state->_viewTypeManagement;
    // Looked up first, so an unregistered type tells no listener of a step it never takes.
    const auto control = types->GetViewControl(view->ViewType());
    switch (op) {
        case Op::Open:
            // Listeners run before the control acts, so they see the view in its former state. The
            // same order holds for the other three steps.
            slot->OnOpen.Invoke();
            co_await control->Open(view);
            break;
        case Op::Close:
            slot->OnClose.Invoke();
            co_await control->Close(view);
            break;
        case Op::Show:
            slot->OnShow.Invoke();
            co_await control->Show(view);
            break;
        case Op::Hide:
            slot->OnHide.Invoke();
            co_await control->Hide(view);
            break;
    }
}

ValueTask<> UIManager::OpenView(const ViewHandle& handle) { return StepOf(state_, handle.Id, Op::Open); }
ValueTask<> UIManager::CloseVIew(const ViewHandle& handle) { return StepOf(state_, handle.Id, Op::Close); }
ValueTask<> UIManager::ShowView(const ViewHandle& handle) { return StepOf(state_, handle.Id, Op::Show); }
ValueTask<> UIManager::HideView(const ViewHandle& handle) { return StepOf(state_, handle.Id, Op::Hide); }

// Gives an id for the listener functions before any view of the class exists.
uint64_t UIManager::TypeIdOf(const System::Type* viewClass) { return ViewHelper::GetInstanceTypeID(RequireClass(viewClass)); }

void UIManager::Destroy(const ViewHandle& handle) { DestroyLatest(ViewOf(handle.Id)); }

void UIManager::DestroyLatest(const std::shared_ptr<View>& slot) {
    const ViewPtr view = slot->GetViewBase();
    // Read before the view is deleted, since the object must still be known when it is released at
    // the end.
    auto object = view->ViewObject();
    const UIState state = view->CurrentUIState();
    const bool shown = state == UIState::Open || state == UIState::Show || state == UIState::Hide;
    // An unregistered type throws here, while the view is still in its buffer.
    auto control = shown ? state_->_viewTypeManagement->GetViewControl(view->ViewType()) : nullptr;
    // Forgotten first: the close's hooks find the class without it.
    slot->_viewBuffer.Remove(static_cast<uint32_t>(view->InstanceId() & 0xFFFF));
    // Runs on after this function returns; the coroutine holds control, view and object until the
    // release.
    CloseDeleteRelease(std::move(control), view, std::move(object));
}

void UIManager::ListenOpenEvent(uint64_t viewId, Norq::Game::NorqDelegate<> listener) {
    // Makes the View if needed, so listeners can be added before the first load. They belong to
    // the class, not to one view, and stay when a view is destroyed and loaded again.
    ViewOf(viewId)->OnOpen.AddListener(std::move(listener));
}
void UIManager::ListenCloseEvent(uint64_t viewId, Norq::Game::NorqDelegate<> listener) {
    ViewOf(viewId)->OnClose.AddListener(std::move(listener));
}
void UIManager::ListenShowEvent(uint64_t viewId, Norq::Game::NorqDelegate<> listener) {
    ViewOf(viewId)->OnShow.AddListener(std::move(listener));
}
void UIManager::ListenHideEvent(uint64_t viewId, Norq::Game::NorqDelegate<> listener) {
    ViewOf(viewId)->OnHide.AddListener(std::move(listener));
}
void UIManager::RemoveListenOpenEvent(uint64_t viewId, const Norq::Game::NorqDelegate<>& listener) {
    // For a class not seen before this also makes an empty View, whose event has no listener to
    // remove.
    ViewOf(viewId)->OnOpen.RemoveListener(listener);
}
void UIManager::RemoveListenCloseEvent(uint64_t viewId, const Norq::Game::NorqDelegate<>& listener) {
    ViewOf(viewId)->OnClose.RemoveListener(listener);
}
void UIManager::RemoveListenShowEvent(uint64_t viewId, const Norq::Game::NorqDelegate<>& listener) {
    ViewOf(viewId)->OnShow.RemoveListener(listener);
}
void UIManager::RemoveListenHideEvent(uint64_t viewId, const Norq::Game::NorqDelegate<>& listener) {
    ViewOf(viewId)->OnHide.RemoveListener(listener);
}

}  // namespace NewUI
