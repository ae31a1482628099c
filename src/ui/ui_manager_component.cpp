/*
 * Keeps one panel per class and takes it through loading, opening, closing and release, with a
 * table of groups by class beside it. Awake fills the layer tables the rest depends on: a panel's
 * UIType picks a handler, and the handler picks a canvas. LoaderUIAsync enters a panel in _guiMap
 * and starts RunLoad, which binds the instance and then wakes those waiting in loading_. Opens and
 * closes go to the layer handler, with notices to listeners and event callbacks. Callbacks may
 * release panels, so RunLoad and ReleaseUI look the panel up again before they go on.
 */
#include "ui/ui_manager_component.h"

#include <algorithm>
#include <optional>

#include "container/provider/service_provider_service_extensions.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "platform/assets/asset_store.h"
#include "platform/core/assembly.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/engine/camera.h"
#include "platform/engine/field_table.h"
#include "platform/engine/scenes.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/world/world.h"
#include "ui/reference_manager.h"
#include "ui/ui_group.h"

NORQ_TYPE(Norq::Game::UIManager) {
    b.Base<MarletEngine::ScriptComponent>().Interfaces<Norq::Game::IUIManager>().Ctor<>();
}
NORQ_TYPE_EXTERN(Norq::Game::CanvasConfig) {}
NORQ_FIELDS(Norq::Game::CanvasConfig) {
    f.Field("Canvas", &Norq::Game::CanvasConfig::Canvas).Field("Type", &Norq::Game::CanvasConfig::Type);
}
NORQ_FIELDS(Norq::Game::UIManager) {
    f.Field("uiCamera", &Norq::Game::UIManager::uiCamera).Field("_canvasList", &Norq::Game::UIManager::_canvasList);
}
NORQ_TYPE(Norq::Game::UICamera) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }

namespace Norq::Game {

namespace {

constexpr const char* kTag = "Norq_UIManager";

[[noreturn]] void ThrowKeyNotFound(const std::string& key) {
    throw System::KeyNotFoundException(System::Format("The given key '{0}' was not present in the dictionary.", key));
}
[[noreturn]] void ThrowDuplicateKey(const std::string& key) {
    throw System::ArgumentException(System::Format("An item with the same key has already been added. Key: {0}", key));
}

std::string FullNameOf(const System::Type* type) { return type ? type->FullName() : std::string(); }

// Calls a copy of the event, so a callback that changes the subscriptions does not destroy the
// delegate being run. An event without subscribers is skipped.
void Raise(const UIPanelAction& event, const std::shared_ptr<AGuiBase>& panel) {
    if (const auto callback = event) callback(panel);
}

}  // namespace

UIManager::UIManager() = default;
UIManager::~UIManager() = default;

// ---------------------------------------------------------------------------
// Wake

void UIManager::Awake() {
    auto self = System::SharedFrom(this);
    // By instance first, then IUIManager forwarding to it: a forward registered before
    // the instance would resolve to nothing and keep that answer.
    const auto collection = ContainerManager::BaseContainer()->ServiceCollection();
    ServiceCollectionDescriptorExtensions::TryAddSingleton<UIManager>(collection, self);
    DiInjectHelper::AddSingletonManyInterface(collection, System::TypeOf<IUIManager>(), System::TypeOf<UIManager>());

    serviceProvider = InjectProvider::FromBaseProvider();
    _addressableGetPathHelper = std::make_unique<AddressableGetPathHelper>();
    DiscoverHandlers();
    // Runs after DiscoverHandlers, because GetHandler reads the table it fills. A canvas whose
    // layer has no handler is passed over; a handler that gets no canvas stays known, but loading
    // a panel into its layer throws in CanvasOf.
    for (const auto& config : _canvasList) {
        if (auto handler = GetHandler(config.Type)) AddLayerCanvas(std::move(handler), config.Canvas);
    }
}

void UIManager::Start() { MarletEngine::Scenes::KeepAcrossLoads(GetSceneObject()); }

void UIManager::DiscoverHandlers() {
    const System::Type* attribute = System::TypeOf<UIHandlerAttribute>();
    const System::Type* handlerBase = System::TypeOf<AUITypeHandler>();
    const System::Type* managerType = System::TypeOf<IUIManager>();
    const auto self = std::dynamic_pointer_cast<IUIManager>(System::SharedFrom(this));
    // Only the assembly that holds UIManager is searched; a handler from elsewhere has to come in
    // through AddHandler. To be taken, a type must carry the attribute, derive from AUITypeHandler
    // and have a constructor with the manager as its single parameter.
    for (const System::Type* type : System::TypeOf<UIManager>()->Assembly()->GetTypes()) {
        if (!type->IsDefined(attribute) || !handlerBase->IsAssignableFrom(type) || type == handlerBase) continue;
        const System::ConstructorInfo* ctor = type->GetConstructor({managerType});
        if (!ctor) continue;
        auto handler = System::detail::CastObject<AUITypeHandler>(ctor->Invoke({self}));
        if (!handler) continue;
        // Read in a statement of its own: within the call below, the move could empty `handler`
        // before UIType() is asked.
        const UIType layer = handler->UIType();
        AddLayer(layer, std::move(handler));
    }
}

// Keeps one handler per layer: a second one for the same layer is an error and does not replace
// the first.
void UIManager::AddLayer(UIType type, std::shared_ptr<AUITypeHandler> handler) {
    for (const auto& layer : _handlerMap) {
        if (layer.type == type) ThrowDuplicateKey(ToText(type));
    }
    _handlerMap.push_back({type, std::move(handler)});
}

void UIManager::AddLayerCanvas(std::shared_ptr<AUITypeHandler> handler, std::shared_ptr<MarletEngine::Canvas> canvas) {
    for (const auto& entry : _canvasMap) {
        if (entry.handler == handler) ThrowDuplicateKey(handler->ToString());
    }
    _canvasMap.push_back({std::move(handler), std::move(canvas)});
}

void UIManager::AddHandler(std::shared_ptr<MarletEngine::Canvas> canvas, std::shared_ptr<AUITypeHandler> uiHandler) {
    if (!uiHandler) throw System::ArgumentNullException("uiHandler");
    // Both checks first, so a refused handler leaves neither table changed.
    for (const auto& layer : _handlerMap) {
        if (layer.type == uiHandler->UIType()) ThrowDuplicateKey(ToText(uiHandler->UIType()));
    }
    // AddLayerCanvas makes the second check and throws before it writes. The layer check above has
    // passed by then, so AddLayer finds no duplicate.
    AddLayerCanvas(uiHandler, std::move(canvas));
    AddLayer(uiHandler->UIType(), uiHandler);
}

// ---------------------------------------------------------------------------
// Layers

std::shared_ptr<AUITypeHandler> UIManager::GetHandler(UIType uiType) const {
    for (const auto& layer : _handlerMap) {
        if (layer.type == uiType) return layer.handler;
    }
    return nullptr;
}

// Throws for a layer without a handler, where GetHandler returns null. The reference points into
// _handlerMap and lasts only until another handler is added, so code that waits or calls out takes
// a copy.
const std::shared_ptr<AUITypeHandler>& UIManager::HandlerOf(UIType uiType) const {
    for (const auto& layer : _handlerMap) {
        if (layer.type == uiType) return layer.handler;
    }
    ThrowKeyNotFound(ToText(uiType));
}

// Compares handlers by address. A handler without an entry throws, while an entry whose canvas is
// empty is returned as it is, which is why GetCanvasRectTransform tests for null itself.
const std::shared_ptr<MarletEngine::Canvas>& UIManager::CanvasOf(const AUITypeHandler* handler) const {
    for (const auto& entry : _canvasMap) {
        if (entry.handler.get() == handler) return entry.canvas;
    }
    ThrowKeyNotFound(handler ? handler->ToString() : std::string());
}

void UIManager::SetToMainCamera(const std::shared_ptr<MarletEngine::Camera>& camera) {
    if (!camera) throw System::NullReferenceException();
    camera->AddToCameraStack(uiCamera);
}

std::shared_ptr<MarletEngine::Canvas> UIManager::GetUICanvas(UIType uiType) { return CanvasOf(HandlerOf(uiType).get()); }

std::shared_ptr<MarletEngine::Canvas> UIManager::GetUICanvas(const std::shared_ptr<AUITypeHandler>& auiTypeHandler) {
    return CanvasOf(auiTypeHandler.get());
}

std::shared_ptr<MarletEngine::RectTransform> UIManager::GetCanvasRectTransform(UIType uiType) {
    return GetCanvasRectTransform(HandlerOf(uiType));
}

std::shared_ptr<MarletEngine::RectTransform> UIManager::GetCanvasRectTransform(
    const std::shared_ptr<AUITypeHandler>& auiTypeHandler) {
    const auto& canvas = CanvasOf(auiTypeHandler.get());
    if (!canvas) throw System::NullReferenceException();
    return std::dynamic_pointer_cast<MarletEngine::RectTransform>(canvas->GetTransform());
}

void UIManager::ShowAllUI(UIType uiType) { HandlerOf(uiType)->ShowAllUI(); }
void UIManager::HideAllUI(UIType uiType) { HandlerOf(uiType)->HideAllUI(); }

// Goes through _canvasMap, so a handler that was given no canvas is not reached. The copy lets a
// callback add a handler during the walk.
void UIManager::ShowAllTypeUI() {
    const auto self = System::SharedFrom(this);
    for (const auto& entry : std::vector(_canvasMap)) entry.handler->ShowAllUI();
}

void UIManager::HideAllTypeUI() {
    const auto self = System::SharedFrom(this);
    for (const auto& entry : std::vector(_canvasMap)) entry.handler->HideAllUI();
}

// ---------------------------------------------------------------------------
// Lookups

UIManager::Panel UIManager::FindPanel(const System::Type* type) const {
    auto it = _guiMap.find(type);
    return it == _guiMap.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<AGuiBase>> UIManager::LoadedPanels() const {
    std::vector<Panel> loaded;
    for (const auto& [type, panel] : _guiMap) {
        // A panel is in _guiMap from the start of its load, so those still in loading_ have to be
        // left out.
        if (loading_.count(panel.get()) != 0) continue;
        // A panel that loads no scene object counts as loaded without one; another needs an object
        // that is still alive, which drops panels whose object was destroyed or never came.
        if (panel->IsNotLoadSceneObject() || MarletEngine::Alive(panel->SceneObject())) loaded.push_back(panel);
    }
    // The map has no order of its own: a choice among these must not depend on it.
    std::sort(loaded.begin(), loaded.end(),
              [](const Panel& a, const Panel& b) { return a->GetType()->FullName() < b->GetType()->FullName(); });
    return loaded;
}

ValueTask<> UIManager::LoadResourceLocations(std::string assetsTag) {
    if (!_addressableGetPathHelper) throw System::NullReferenceException();
    return _addressableGetPathHelper->LoadResourceLocations(std::move(assetsTag), nullptr);
}

// True as soon as LoaderUIAsync has entered the panel, so also while its load is still running.
bool UIManager::IsLoader(const System::Type* type) { return _guiMap.count(type) != 0; }
std::shared_ptr<AGuiBase> UIManager::TryGetUI(const System::Type* type) { return FindPanel(type); }

std::shared_ptr<AGuiBase> UIManager::TryGetOpenedUI(const System::Type* type) {
    auto panel = FindPanel(type);
    return panel && panel->IsActivate() ? panel : nullptr;
}

std::string UIManager::TryGetUIPath(const System::ObjectPtr& obj) {
    if (!obj) throw System::ArgumentNullException("obj");
    if (!_addressableGetPathHelper) throw System::NullReferenceException();
    return _addressableGetPathHelper->GetPath(*obj);
}

// Only a class without a panel is logged. A panel whose scene object is missing or destroyed gives
// null with no message.
std::shared_ptr<ReferenceManager> UIManager::GetUIReferenceManager(const System::Type* type) {
    if (auto panel = FindPanel(type)) {
        const auto& object = panel->SceneObject();
        return MarletEngine::Alive(object) ? object->GetComponent<ReferenceManager>() : nullptr;
    }
    NorqLog::Error(kTag, "目標對象沒有ReferenceManager！ " + FullNameOf(type));
    return nullptr;
}

void UIManager::Call(const System::ObjectPtr& sender, const System::Type* type, const System::ObjectPtr& o) {
    if (auto panel = FindPanel(type)) panel->Event(sender, o);
}

// Counts the closes that arrived while this panel was opening. AwaitOpen compares the count before
// and after its open, and a difference means that a close came in between.
uint64_t UIManager::ClosesWhileOpening(const AGuiBase* panel) const {
    const auto it = closesWhileOpening_.find(panel);
    return it == closesWhileOpening_.end() ? 0 : it->second;
}

const std::shared_ptr<IUIEventHandler>& UIManager::UiEventHandler() { return uiEventHandler_.Get(serviceProvider); }

// ---------------------------------------------------------------------------
// Loading

UIManager::OpenWait::OpenWait(UIManager& manager, const AGuiBase* panel) : manager_(&manager), panel_(panel) {
    auto& waits = manager.openWaits_[panel];
    number_ = ++waits.requested;
    ++waits.waiting;
}

// Covers the ways out that never reach End, such as a load that throws; without it `waiting` would
// not get back to zero and the entry would stay.
UIManager::OpenWait::~OpenWait() { (void)End(); }

bool UIManager::OpenWait::End() {
    if (std::exchange(ended_, true)) return false;
    const auto it = manager_->openWaits_.find(panel_);
    if (it == manager_->openWaits_.end()) return false;
    const bool cancelled = it->second.closedAt >= number_;
    // The last wait to end drops the entry and numbering begins anew. No older number is left by
    // then that could be compared with the new ones.
    if (--it->second.waiting == 0) manager_->openWaits_.erase(it);
    return cancelled;
}

// The entry made here is also the mark that the panel is loading: the other methods test loading_
// for its key. RunLoad removes the entry with all its promises when the load ends.
UIManager::PanelPromise UIManager::WaitForLoad(const AGuiBase* panel) {
    auto promise = std::make_shared<TaskCompletionSource<Panel>>();
    loading_[panel].push_back(promise);
    return promise;
}

// An ordinary function and not a coroutine, so `asyncOperation` is filled before it returns and an
// error in this part is thrown at the caller directly. Errors of the running load arrive through
// the task.
ValueTask<std::shared_ptr<AGuiBase>> UIManager::LoaderUIAsync(const System::Type* type,
                                                              Platform::AssetOperationHandle& asyncOperation) {
    // The caller may pass a handle left from another load, as UIGroup::Load does. Cleared first,
    // it stays empty on the returns that start no load.
    asyncOperation = {};
    try {
        if (!type) throw System::ArgumentNullException("type");
        Panel panel = FindPanel(type);
        if (!panel) {
            auto created = type->CreateInstance();
            if (!created) {
                throw System::InvalidOperationException("No parameterless constructor defined for type '" +
                                                        type->FullName() + "'.");
            }
            panel = System::detail::CastObject<AGuiBase>(created);
            if (!panel) {
                throw System::InvalidCastException("Unable to cast object of type '" + type->FullName() +
                                                   "' to type 'Norq.Game.AGuiBase'.");
            }
            if (!panel->IsNotLoadSceneObject()) {
                panel->SetResourceLocation(_addressableGetPathHelper->GetIResourceLocation(type));
            }
            // Entered before the load starts, so a second request for the class finds this panel
            // and joins its load instead of creating another panel.
            _guiMap.emplace(type, panel);
        }
        // A load still running: wait for it rather than act on a panel not yet bound.
        if (loading_.count(panel.get()) != 0) return WaitForLoad(panel.get())->Task();
        // Loaded already: nothing is bound or announced again.
        if (!panel->IsUnload()) return ValueTask<Panel>(panel);

        // Both lookups throw when the layer has no handler or canvas, and they do so before
        // LoadUIAsset starts an operation.
        const auto handler = HandlerOf(panel->UIType());
        const auto canvas = CanvasOf(handler.get());
        asyncOperation = panel->LoadUIAsset(canvas);
        // Must come before RunLoad: a load with nothing to wait for finishes inside that call and
        // settles only the promises it finds in loading_. The task returned below is then complete
        // already.
        auto promise = WaitForLoad(panel.get());
        RunLoad(System::SharedFrom(this), panel, asyncOperation);
        return promise->Task();
    } catch (const std::exception& e) {
        NorqLog::Error(kTag, e);
        throw;
    }
}

// Nobody awaits this coroutine, so its outcome travels through the promises in loading_, and
// `self` keeps the manager alive until it ends. An error before that point is caught and stored,
// and each waiting party receives it.
Void UIManager::RunLoad(std::shared_ptr<UIManager> self, Panel panel, Platform::AssetOperationHandle handle) {
    std::exception_ptr failure;
    try {
        std::shared_ptr<MarletEngine::SceneObject> instance;
        // Without a valid handle `instance` stays null, and InitUIObject is called with that.
        if (handle.IsValid()) {
            const Platform::AssetOperation<std::shared_ptr<MarletEngine::SceneObject>> load(handle);
            instance = co_await load;
            // Inactive until the panel is opened, so nothing shows while InitUI is still waiting.
            if (instance) instance->SetActive(false);
        }
        panel->InitUIObject(instance);
        co_await panel->InitUI();
        // Released while InitUI waited: announcing or opening it now would put a released
        // panel back into its layer.
        if (self->FindPanel(panel->GetType()) != panel) {
            throw System::InvalidOperationException("The panel " + panel->GetType()->FullName() +
                                                    " was released before its load completed.");
        }
        Raise(self->onUILoader_, panel);
        // Released by that notice: registering it now would leave a listener nobody removes.
        if (self->FindPanel(panel->GetType()) == panel) self->UiEventHandler()->LoaderUI(panel);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every party waiting for this load goes on, in request order; one whose
    // continuation raises does not keep the others waiting.
    auto node = self->loading_.extract(panel.get());
    if (node.empty()) co_return;
    std::exception_ptr raised;
    // The entry has left loading_ by now, so a continuation that runs here, such as an open going
    // on, sees the panel as no longer loading. It may start and wait for another load without
    // changing the list being walked.
    for (const auto& promise : node.mapped()) {
        try {
            if (failure) {
                promise->TrySetException(failure);
            } else {
                promise->TrySetResult(panel);
            }
        } catch (...) {
            if (!raised) raised = std::current_exception();
        }
    }
    if (raised) std::rethrow_exception(raised);
}

// ---------------------------------------------------------------------------
// Open, close, hide, show

ValueTask<std::shared_ptr<AGuiBase>> UIManager::OpenUI(std::shared_ptr<AGuiBase> guiBase, bool isSoloRedirection) {
    return AwaitOpen(System::SharedFrom(this), std::move(guiBase), isSoloRedirection);
}

// Static with its arguments by value, so the coroutine frame holds both manager and panel across
// the waits. It completes with the panel even when a close cancelled the open, so a caller that
// needs to know must ask the panel for its state.
ValueTask<UIManager::Panel> UIManager::AwaitOpen(std::shared_ptr<UIManager> self, Panel guiBase,
                                                 bool isSoloRedirection) {
    try {
        if (!guiBase) throw System::ArgumentNullException("guiBase");
        // Opened before its first load is done: open it once it is bound.
        if (self->loading_.count(guiBase.get()) != 0) {
            OpenWait wait(*self, guiBase.get());
            const auto load = self->WaitForLoad(guiBase.get())->Task();
            co_await load;
            // Closed before it could open (a tap on "back" before the template came).
            if (wait.End()) co_return guiBase;
        }
        const auto handler = self->HandlerOf(guiBase->UIType());
        // Taken before the layer starts. IsActivate alone would not do afterwards, because the
        // layer may carry out a close requested during the open only later, while the panel still
        // reads as active.
        const uint64_t closes = self->ClosesWhileOpening(guiBase.get());
        co_await handler->OpenUI(guiBase, isSoloRedirection);
        // Closed or released meanwhile (by its own OnOpenUI, say), or closed while this
        // open ran: no open to announce.
        if (guiBase->IsActivate() && !guiBase->IsUnload() && self->ClosesWhileOpening(guiBase.get()) == closes) {
            // Listeners hear of the open before the onUIOpen_ subscribers do. An error raised by
            // either faults the open, although the panel is already open.
            self->UiEventHandler()->OpenUI(guiBase);
            Raise(self->onUIOpen_, guiBase);
        }
    } catch (const std::exception& e) {
        NorqLog::Error(kTag, e);
        throw;
    }
    co_return guiBase;
}

// A class that was not loaded is no exception here: it is logged, and the task completes with an
// empty panel, which the caller has to test for.
ValueTask<std::shared_ptr<AGuiBase>> UIManager::OpenUI(const System::Type* type, bool isSoloRedirection) {
    auto panel = FindPanel(type);
    if (!panel) {
        NorqLog::Error(kTag, FullNameOf(type) + " is Not Loader");
        return ValueTask<Panel>(Panel());
    }
    auto open = OpenUI(std::move(panel), isSoloRedirection);
    // Opened already (the common case): no second frame. A failure goes through the
    // awaiting form, which logs it once more and faults its task.
    if (open.IsCompleted() && open.AwaiterState() == AwaiterState::Succeeded) return ValueTask<Panel>(open.Result());
    return AwaitOpenByType(std::move(open));
}

ValueTask<UIManager::Panel> UIManager::AwaitOpenByType(ValueTask<Panel> open) {
    try {
        Panel panel = co_await open;
        co_return panel;
    } catch (const std::exception& e) {
        NorqLog::Error(kTag, e);
        throw;
    }
}

ValueTask<std::shared_ptr<AGuiBase>> UIManager::LoaderAndOpenUI(const System::Type* type, bool isSoloRedirection) {
    return AwaitLoaderAndOpen(System::SharedFrom(this), type, isSoloRedirection);
}

ValueTask<UIManager::Panel> UIManager::AwaitLoaderAndOpen(std::shared_ptr<UIManager> self, const System::Type* type,
                                                          bool isSoloRedirection) {
    Panel panel;
    try {
        panel = self->FindPanel(type);
        // Three states lead to the load: no panel yet, a panel without its asset, and a load still
        // running, which LoaderUIAsync joins. In any other state the panel is opened straight
        // away.
        if (!panel || panel->IsUnload() || self->loading_.count(panel.get()) != 0) {
            Platform::AssetOperationHandle handle;
            auto load = self->LoaderUIAsync(type, handle);
            // Looked up again because LoaderUIAsync may only now have created the panel, and the
            // wait is filed under its address.
            const auto loading = self->FindPanel(type);
            std::optional<OpenWait> wait;
            // Only a pending load takes a number, since no close can come between a completed load
            // and the open below.
            if (loading && !load.IsCompleted()) wait.emplace(*self, loading.get());
            panel = co_await load;
            // Closed before it could open.
            if (wait && wait->End()) co_return panel;
        }
        auto open = self->OpenUI(panel, isSoloRedirection);
        co_await open;
    } catch (const std::exception& e) {
        NorqLog::Error(kTag, System::Format("UIType {0} , {1}", FullNameOf(type), System::ExceptionText(e)));
        throw;
    }
    co_return panel;
}

// First cancels the opens still waiting for a load, then goes by the panel's state. An opening
// panel is handed to its layer without any notice; a shown one is announced to the listeners,
// closed by the layer and then reported through onUIClose_.
void UIManager::CloseUI(const std::shared_ptr<AGuiBase>& data) {
    if (!data) throw System::ArgumentNullException("data");
    const auto self = System::SharedFrom(this);
    const auto panel = data;  // the caller's reference may go with a callback
    // Opens still waiting for its load: they do not open it.
    if (const auto it = openWaits_.find(panel.get()); it != openWaits_.end()) it->second.closedAt = it->second.requested;
    if (panel->IsOpening()) {
        // Its open is not announced, nor this close: the layer closes it (once its open
        // is done, or at once when it is open already and animating).
        ++closesWhileOpening_[panel.get()];
        HandlerOf(panel->UIType())->CloseUI(panel);
        return;
    }
    // A panel neither opening nor shown gets no notice. ReleaseUI counts on this, as it calls
    // CloseUI whatever state the panel is in.
    if (!panel->IsShow()) return;
    // Listeners are told before the layer acts, so they still meet the panel as it was while
    // shown.
    UiEventHandler()->CloseUI(panel);
    HandlerOf(panel->UIType())->CloseUI(panel);
    Raise(onUIClose_, panel);
}

// Has no state test, unlike ShowUI: hiding a panel twice calls the layer and raises onUIHide_
// twice.
void UIManager::HideUI(const std::shared_ptr<AGuiBase>& data) {
    if (!data) throw System::ArgumentNullException("data");
    const auto self = System::SharedFrom(this);
    const auto panel = data;
    HandlerOf(panel->UIType())->HideUI(panel);
    Raise(onUIHide_, panel);
}

void UIManager::ShowUI(const std::shared_ptr<AGuiBase>& data) {
    if (!data) throw System::ArgumentNullException("data");
    if (data->IsShow()) return;
    const auto self = System::SharedFrom(this);
    const auto panel = data;
    HandlerOf(panel->UIType())->ShowUI(panel);
    Raise(onUIShow_, panel);
}

// The three overloads by class do nothing when the class has no panel.
void UIManager::CloseUI(const System::Type* type) {
    if (auto panel = FindPanel(type)) CloseUI(panel);
}
void UIManager::HideUI(const System::Type* type) {
    if (auto panel = FindPanel(type)) HideUI(panel);
}
void UIManager::ShowUI(const System::Type* type) {
    if (auto panel = FindPanel(type)) ShowUI(panel);
}

// ---------------------------------------------------------------------------
// Release

void UIManager::ReleaseUI(const System::Type* uiType) {
    // Leaving _guiMap is also the signal for a load still running: RunLoad no longer finds the
    // panel after InitUI and faults those waiting for it, instead of announcing it. A class
    // without a panel is ignored.
    const auto panel = FindPanel(uiType);
    // A release of the panel being released (from one of its callbacks) would start over
    // for ever: the panel leaves the table only after its release notice.
    if (!panel || !releasing_.insert(panel.get()).second) return;
    const auto self = System::SharedFrom(this);
    // Takes the mark off on every way out, exceptions included. A mark left behind would make
    // later releases of this panel return at once.
    struct Done {
        UIManager* manager;
        const AGuiBase* panel;
        ~Done() { manager->releasing_.erase(panel); }
    } done{this, panel.get()};
    // The order counts: the close needs the panel still in its layer, so RemoveUI follows it and
    // Unload comes after both. The release notice is raised while the panel is still in _guiMap,
    // so a subscriber can look it up by class.
    CloseUI(panel);
    HandlerOf(panel->UIType())->RemoveUI(panel);
    panel->Unload();
    Raise(onUIRelease_, panel);
    // A callback may have released the class (or loaded it anew) meanwhile.
    if (auto it = _guiMap.find(uiType); it != _guiMap.end() && it->second == panel) _guiMap.erase(it);
    // The count is filed under the panel's address, which a later panel may be given once this one
    // is freed.
    closesWhileOpening_.erase(panel.get());
    UiEventHandler()->RemoveGuiBase(panel);
    // Comes last, because the callbacks and the listener removal above may still reach for the
    // scene object. A panel without one has nothing to give back.
    if (const auto& object = panel->SceneObject()) Platform::AssetStore::ReleaseInstance(object);
}

// Goes by class, so what is released is the panel the table holds for that class.
void UIManager::ReleaseUI(const std::shared_ptr<AGuiBase>& aGuiBase) {
    if (!aGuiBase) throw System::ArgumentNullException("aGuiBase");
    ReleaseUI(aGuiBase->GetType());
}

// ---------------------------------------------------------------------------
// Groups

std::shared_ptr<UIGroup> UIManager::CreateGroup(const System::Type* groupType) {
    if (!groupType) throw System::ArgumentNullException("groupType");
    // Checked before the world registers it, so a refused group leaves no entity behind.
    if (_uiGroups.count(groupType) != 0) ThrowDuplicateKey(groupType->FullName());
    auto created = groupType->CreateInstance();
    if (!created) {
        throw System::InvalidOperationException("No parameterless constructor defined for type '" +
                                                groupType->FullName() + "'.");
    }
    auto group = System::detail::CastObject<UIGroup>(created);
    if (!group) {
        throw System::InvalidCastException("Unable to cast object of type '" + groupType->FullName() +
                                           "' to type 'Norq.Game.UIGroup'.");
    }
    World::DefaultWorld()->CreateEntity(group);
    // Follows CreateEntity, so a group the world fails to take leaves no entry in the table.
    _uiGroups.emplace(groupType, group);
    return group;
}

// Returns the existing group of the class or makes one, where CreateGroup throws if there is one
// already.
std::shared_ptr<UIGroup> UIManager::CreateGroupOf(const System::Type* groupType) {
    if (auto it = _uiGroups.find(groupType); it != _uiGroups.end()) return it->second;
    return CreateGroup(groupType);
}

// Only enters the given group in the table; unlike the overload by class, it does not register it
// with the default world.
std::shared_ptr<UIGroup> UIManager::CreateGroup(const std::shared_ptr<UIGroup>& uiGroup) {
    if (!uiGroup) throw System::ArgumentNullException("uiGroup");
    const System::Type* type = uiGroup->GetType();
    if (_uiGroups.count(type) != 0) ThrowDuplicateKey(type->FullName());
    _uiGroups.emplace(type, uiGroup);
    return uiGroup;
}

std::shared_ptr<UIGroup> UIManager::GetGroup(const System::Type* groupType) {
    auto it = _uiGroups.find(groupType);
    return it == _uiGroups.end() ? nullptr : it->second;
}

// The throwing counterpart of GetGroup, used by the four operations on a whole group, which
// therefore fail for a class that was never created.
std::shared_ptr<UIGroup> UIManager::RequireGroup(const System::Type* groupType) const {
    auto it = _uiGroups.find(groupType);
    if (it == _uiGroups.end()) throw System::Exception("This Group : " + FullNameOf(groupType) + " is not Loader");
    return it->second;
}

void UIManager::DestroyGroup(const System::Type* groupType) {
    auto it = _uiGroups.find(groupType);
    if (it == _uiGroups.end()) {
        throw System::Exception(
            "Cannot destroy this group ! This Group maybe not create or already destroy! Current group name is : " +
            FullNameOf(groupType));
    }
    const auto self = System::SharedFrom(this);
    // Held here because the erase below drops the table's reference. The group leaves the table
    // before it is destroyed, so code called back during its disposal no longer finds it there.
    auto group = it->second;
    _uiGroups.erase(it);
    World::DefaultWorld()->DestroyEntity(group);
    // Its child groups went with it: a disposed group left in the table would be handed
    // out again, and a group made anew under its class refused.
    std::erase_if(_uiGroups, [](const auto& entry) { return entry.second->InstanceID() == 0; });
}

// An unknown class throws here, before there is a task, so the error does not arrive through the
// await.
ValueTask<> UIManager::OpenGroup(const System::Type* groupType) { return RequireGroup(groupType)->Open(); }
void UIManager::CloseGroup(const System::Type* groupType) { RequireGroup(groupType)->Close(); }
void UIManager::HideGroup(const System::Type* groupType) { RequireGroup(groupType)->Hide(); }
void UIManager::ShowGroup(const System::Type* groupType) { RequireGroup(groupType)->Show(); }

// The group must have been created before. An unknown class throws at the call, despite the name;
// a failed load faults the task.
ValueTask<std::shared_ptr<UIGroup>> UIManager::TryLoaderGroup(const System::Type* type) {
    auto it = _uiGroups.find(type);
    if (it == _uiGroups.end()) throw System::NullReferenceException();
    return it->second->Load();
}

// Uses only the argument's class: the group that gets loaded is the one in the table.
ValueTask<std::shared_ptr<UIGroup>> UIManager::TryLoaderGroup(const std::shared_ptr<UIGroup>& uiGroup) {
    if (!uiGroup) throw System::ArgumentNullException("uiGroup");
    return TryLoaderGroup(uiGroup->GetType());
}

ValueTask<std::shared_ptr<UIGroup>> UIManager::TryLoaderGroupOf(const System::Type* groupType) {
    return TryLoaderGroup(groupType);
}

void UIManager::TryDestroyGroupAssetOf(const System::Type*) {}

// ---------------------------------------------------------------------------

UICamera::UICamera() = default;
UICamera::~UICamera() = default;

// Takes the camera from the same scene object. If there is none, _uiCamera stays empty and the two
// methods below throw.
void UICamera::Awake() { _uiCamera = GetComponent<MarletEngine::Camera>(); }

// An overlay camera draws only as part of a base camera's stack, so with no main camera to carry
// it this one has to become a base camera itself.
void UICamera::MainCameraDestroy() {
    if (!_uiCamera) throw System::NullReferenceException();
    _uiCamera->SetRenderType(MarletEngine::CameraRenderType::Base);
}

// The reverse step: as an overlay the camera can again be drawn in the stack to which
// SetToMainCamera adds the manager's camera.
void UICamera::MainCameraActivity() {
    if (!_uiCamera) throw System::NullReferenceException();
    _uiCamera->SetRenderType(MarletEngine::CameraRenderType::Overlay);
}

}  // namespace Norq::Game
