#pragma once
// Panel groups: panel classes and child groups loaded, opened, shown, hidden, closed and
// released as one. A group is an entity of the default world (the UI manager creates
// it and keeps one per class); the hot-update module derives the concrete groups,
// naming their panel classes (LoaderUIs) and their own loading step (UIGroupLoader).
//
// Load: the group's own step, then the loads of its panel classes (each reported to the
// loader helper unless IsAddToLoaderHandle is false) and of its child groups; it
// completes when all of these have, and faults with the first failure. A loaded group
// loads nothing again until it is released. The group holds its panels; the manager
// owns them, and a panel released by anyone leaves the group.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "container/marks/inject.h"
#include "platform/assets/asset_operation.h"
#include "toolbox/task/value_task.h"
#include "toolbox/world/entity.h"
#include "ui/gui_base.h"

namespace Norq::Game {

class IUIManager;
class ILoaderHelper;

class UIGroup : public Entity {
    NORQ_OBJECT(UIGroup)
    InjectProvider _serviceProviderField_UIGroup = InjectProvider::FromBaseProvider();

public:
    ~UIGroup() override;

    // For the subclass's own use.
    std::string GroupName;

    bool IsLoader() const { return isLoader_; }
    void SetIsLoader(bool value) { isLoader_ = value; }
    // Whether panel loads are reported to the loader helper.
    virtual bool IsAddToLoaderHandle() const { return true; }

    // The loaded panels, in the order their loads completed.
    const std::vector<std::shared_ptr<AGuiBase>>& CurrentAllUIBase() const { return currentAllUIBase_; }
    // Child groups by class, in the order they were added.
    const std::vector<std::pair<const System::Type*, std::shared_ptr<UIGroup>>>& ChildrenMap() const {
        return childrenMap_;
    }

    // Completes with the group itself.
    ValueTask<std::shared_ptr<UIGroup>> Load();
    virtual ValueTask<> Open();
    virtual void Close();
    virtual void Show();
    virtual void Hide();
    virtual void Release();

    // The child group of that class, created through the UI manager when missing.
    std::shared_ptr<UIGroup> AddChildGroup(const System::Type* groupType);
    std::shared_ptr<UIGroup> GetChildGroup(const System::Type* groupType) const;
    // Loads one panel class through the UI manager: `handle` receives the template's
    // operation before this returns; the task completes with the panel once the group
    // holds it.
    ValueTask<std::shared_ptr<AGuiBase>> LoaderUI(const System::Type* type, Platform::AssetOperationHandle& handle);
    // Opens one panel through the UI manager, without solo redirection.
    ValueTask<> OpenUITask(const System::Type* type);
    ValueTask<> OpenUITask(std::shared_ptr<AGuiBase> panel);

    // Releases, then the entity's disposal.
    void Dispose() override;
    void OnEntityDispose() override;

protected:
    UIGroup();

    // The panel classes of the group (none: empty).
    virtual std::vector<const System::Type*> LoaderUIs() = 0;
    // The subclass's own loading step, before the panels load.
    virtual ValueTask<> UIGroupLoader() = 0;

    // Taken from the base provider when the group loads (or a child is added first).
    std::shared_ptr<IUIManager> UIManager();
    std::shared_ptr<ILoaderHelper> LoaderHelper() const;

private:
    void OnReleaseUI(const std::shared_ptr<AGuiBase>& panel);
    void ForgetDestroyedChildren();
    const System::Action<std::shared_ptr<AGuiBase>>& ReleaseHook();
    static ValueTask<> LoaderUITask(std::shared_ptr<UIGroup> self, ValueTask<std::shared_ptr<AGuiBase>> panelTask,
                                    std::shared_ptr<TaskCompletionSource<std::shared_ptr<AGuiBase>>> done);
    static ValueTask<> AwaitOpen(ValueTask<std::shared_ptr<AGuiBase>> open);
    template <class F>
    void ForEachPanelAndChild(F&& panelStep, void (UIGroup::*childStep)());

    // The manager and the loader helper are the container's singletons, which hold
    // this group (the manager's group table): kept weakly.
    std::weak_ptr<IUIManager> _uiManager;
    bool isLoader_ = false;
    std::weak_ptr<ILoaderHelper> _loaderHelper;
    std::vector<std::shared_ptr<AGuiBase>> currentAllUIBase_;
    std::vector<std::pair<const System::Type*, std::shared_ptr<UIGroup>>> childrenMap_;
    // The panel loads started since the last Load took them.
    std::vector<ValueTask<>> _loaderTasks;
    System::Action<std::shared_ptr<AGuiBase>> releaseHook_;
};

}  // namespace Norq::Game
