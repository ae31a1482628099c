/*
 * Carries out one operation on a set of panels and on the groups nested below it, by passing each
 * panel to the UI manager. Load starts the panel loads, and LoaderUITask puts a finished panel
 * into currentAllUIBase_ and attaches the release hook to it. Open, Close, Show, Hide and Release
 * walk copies of that list and then the children, and do nothing while isLoader_ is false. The
 * hook takes a panel out of the list when it is released, whoever asked for it.
 */
#include "ui/ui_group.h"

#include <algorithm>

#include "platform/core/type_builder.h"
#include "toolbox/assets/loader_helper.h"
#include "ui/ui_manager.h"

NORQ_TYPE(Norq::Game::UIGroup) { b.Base<Norq::Game::Entity>(); }

namespace Norq::Game {

using Panel = std::shared_ptr<AGuiBase>;

UIGroup::UIGroup() : _loaderHelper(_serviceProviderField_UIGroup.Resolve<ILoaderHelper>()) {}
UIGroup::~UIGroup() = default;

// Resolves the manager again when the weak reference has run out. Release reads _uiManager
// directly instead, so a group torn down after its manager does not resolve one just to release
// panels.
std::shared_ptr<IUIManager> UIGroup::UIManager() {
    if (auto manager = _uiManager.lock()) return manager;
    auto manager = _serviceProviderField_UIGroup.Resolve<IUIManager>();
    _uiManager = manager;
    return manager;
}

std::shared_ptr<ILoaderHelper> UIGroup::LoaderHelper() const { return _loaderHelper.lock(); }

// Builds the hook once and hands out the same one from then on, because OnReleaseUI and Release
// subtract it from a panel's event and must name the delegate that LoaderUITask added.
const System::Action<Panel>& UIGroup::ReleaseHook() {
    if (!releaseHook_) {
        // Weak: a panel may outlive the group that held it.
        std::weak_ptr<UIGroup> weak = System::SharedFrom(this);
        releaseHook_ = System::Action<Panel>([weak](Panel panel) {
            if (auto group = weak.lock()) group->OnReleaseUI(panel);
        });
    }
    return releaseHook_;
}

void UIGroup::OnReleaseUI(const Panel& panel) {
    auto it = std::find(currentAllUIBase_.begin(), currentAllUIBase_.end(), panel);
    if (it != currentAllUIBase_.end()) currentAllUIBase_.erase(it);
    if (panel && releaseHook_) panel->OnReleaseUI = panel->OnReleaseUI - releaseHook_;
}

// ---------------------------------------------------------------------------
// Load

ValueTask<std::shared_ptr<UIGroup>> UIGroup::Load() {
    auto self = System::SharedFrom(this);
    if (isLoader_) co_return self;
    // Set before the first wait, so a Load called meanwhile starts nothing a second time; that
    // call completes at once, without waiting for the panels.
    isLoader_ = true;
    _uiManager = _serviceProviderField_UIGroup.Resolve<IUIManager>();
    co_await UIGroupLoader();
    Platform::AssetOperationHandle handle;
    // The returned task can be dropped, since LoaderUI also leaves an entry in _loaderTasks and
    // that entry is awaited below. The one handle serves all classes because LoaderUIAsync clears
    // it at the start of a call.
    for (const System::Type* type : LoaderUIs()) (void)LoaderUI(type, handle);
    std::vector<ValueTask<std::shared_ptr<UIGroup>>> children;
    ForgetDestroyedChildren();
    for (const auto& entry : std::vector(childrenMap_)) children.push_back(entry.second->Load());
    // Only the loads started since the last Load: an earlier failure is not met again.
    auto loads = std::exchange(_loaderTasks, {});
    // With loads A, B and C where B fails, the await on B throws and Load faults with B's error.
    for (auto& load : loads) co_await load;
    for (auto& child : children) {
        std::shared_ptr<UIGroup> loaded = co_await child;
        (void)loaded;
    }
    co_return self;
}

ValueTask<Panel> UIGroup::LoaderUI(const System::Type* type, Platform::AssetOperationHandle& handle) {
    auto self = System::SharedFrom(this);
    // An error thrown here leaves LoaderUI directly, with no entry added to _loaderTasks.
    auto panelTask = UIManager()->LoaderUIAsync(type, handle);
    // The caller and the group's Load each wait on a task of their own.
    auto done = std::make_shared<TaskCompletionSource<Panel>>();
    _loaderTasks.push_back(LoaderUITask(self, std::move(panelTask), done));
    // The handle is filled by now. It is empty when the panel was loaded already or its load was
    // under way, and is reported all the same.
    if (IsAddToLoaderHandle()) {
        if (auto helper = LoaderHelper()) helper->AddAsyncOperationHandle(handle);
    }
    return done->Task();
}

// Static with the group as a parameter, so the coroutine frame keeps the group alive until the
// panel arrives. A failure goes two ways: into `done` for LoaderUI's caller, and rethrown to fault
// the task that Load awaits.
ValueTask<> UIGroup::LoaderUITask(std::shared_ptr<UIGroup> self, ValueTask<Panel> panelTask,
                                  std::shared_ptr<TaskCompletionSource<Panel>> done) {
    Panel panel;
    try {
        panel = co_await panelTask;
    } catch (...) {
        done->TrySetException(std::current_exception());
        throw;
    }
    auto& panels = self->currentAllUIBase_;
    // A panel the group already holds gets no second hook, so one attachment is matched by the one
    // removal in OnReleaseUI.
    if (panel && std::find(panels.begin(), panels.end(), panel) == panels.end()) {
        panel->OnReleaseUI = panel->OnReleaseUI + self->ReleaseHook();
        panels.push_back(panel);
    }
    done->TrySetResult(panel);
}

// ---------------------------------------------------------------------------
// Open, close, show, hide, release

ValueTask<> UIGroup::AwaitOpen(ValueTask<Panel> open) {
    Panel opened = co_await open;
    (void)opened;
}

ValueTask<> UIGroup::OpenUITask(const System::Type* type) { return AwaitOpen(UIManager()->OpenUI(type, false)); }
ValueTask<> UIGroup::OpenUITask(std::shared_ptr<AGuiBase> panel) {
    return AwaitOpen(UIManager()->OpenUI(std::move(panel), false));
}

ValueTask<> UIGroup::Open() {
    auto self = System::SharedFrom(this);
    if (!isLoader_) co_return;
    auto manager = UIManager();
    // Every open starts before the first is awaited; the lists are this call's own.
    std::vector<ValueTask<Panel>> panelOpens;
    for (const auto& panel : std::vector(currentAllUIBase_)) panelOpens.push_back(manager->OpenUI(panel, false));
    std::vector<ValueTask<>> childOpens;
    // These are the entity's children, of which the cast keeps the groups. Load and Release go by
    // childrenMap_ instead, which only AddChildGroup fills.
    for (const auto& child : std::vector(GetChildren())) {
        if (auto group = std::dynamic_pointer_cast<UIGroup>(child)) childOpens.push_back(group->Open());
    }
    for (auto& open : panelOpens) {
        Panel opened = co_await open;
        (void)opened;
    }
    for (auto& open : childOpens) co_await open;
}

// childStep points to a virtual method, so a child group's own override runs. `self` keeps this
// group alive when a panel's callback drops the last other reference to it.
template <class F>
void UIGroup::ForEachPanelAndChild(F&& panelStep, void (UIGroup::*childStep)()) {
    if (!isLoader_) return;
    const auto self = System::SharedFrom(this);
    const auto manager = UIManager();
    for (const auto& panel : std::vector(currentAllUIBase_)) panelStep(*manager, panel);
    for (const auto& child : std::vector(GetChildren())) {
        if (auto group = std::dynamic_pointer_cast<UIGroup>(child)) ((*group).*childStep)();
    }
}

void UIGroup::Close() {
    ForEachPanelAndChild([](IUIManager& m, const Panel& p) { m.CloseUI(p); }, &UIGroup::Close);
}
void UIGroup::Show() {
    ForEachPanelAndChild([](IUIManager& m, const Panel& p) { m.ShowUI(p); }, &UIGroup::Show);
}
void UIGroup::Hide() {
    ForEachPanelAndChild([](IUIManager& m, const Panel& p) { m.HideUI(p); }, &UIGroup::Hide);
}

void UIGroup::Release() {
    if (!isLoader_) return;
    // Release is also reached from disposal, when perhaps no owner is left; lock() then gives an
    // empty pointer instead of failing.
    const auto self = weak_from_this().lock();
    // Last loaded first; each release takes its panel out of the list through the hook.
    if (const auto manager = _uiManager.lock()) {
        const auto panels = currentAllUIBase_;
        for (auto it = panels.rbegin(); it != panels.rend(); ++it) manager->ReleaseUI(*it);
    }
    isLoader_ = false;
    // Panels are left here when the manager is gone or the hook did not run for them. Taking the
    // hook off keeps a later release from calling a group that has let go of the panel.
    for (const auto& panel : std::exchange(currentAllUIBase_, {})) {
        if (releaseHook_) panel->OnReleaseUI = panel->OnReleaseUI - releaseHook_;
    }
    for (const auto& entry : std::vector(childrenMap_)) entry.second->Release();
}

// ---------------------------------------------------------------------------
// Children and disposal

void UIGroup::ForgetDestroyedChildren() {
    // A child destroyed on its own (through the manager) is a group no more.
    std::erase_if(childrenMap_, [](const auto& entry) { return entry.second->InstanceID() == 0; });
}

std::shared_ptr<UIGroup> UIGroup::AddChildGroup(const System::Type* groupType) {
    if (auto child = GetChildGroup(groupType)) return child;
    const auto self = System::SharedFrom(this);
    ForgetDestroyedChildren();
    // CreateGroup throws when the manager already has a group of this class, wherever it hangs;
    // childrenMap_ is then still without a new entry.
    auto child = UIManager()->CreateGroup(groupType);
    childrenMap_.emplace_back(groupType, child);
    AddChild(child);
    return child;
}

std::shared_ptr<UIGroup> UIGroup::GetChildGroup(const System::Type* groupType) const {
    for (const auto& [type, child] : childrenMap_) {
        if (type == groupType && child->InstanceID() != 0) return child;
    }
    return nullptr;
}

// Whichever of Dispose and OnEntityDispose runs second finds isLoader_ false, and its Release
// returns at once.
void UIGroup::Dispose() {
    Release();
    Entity::Dispose();
}

void UIGroup::OnEntityDispose() { Release(); }

}  // namespace Norq::Game
