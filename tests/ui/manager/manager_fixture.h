#pragma once
// The UI manager on an object of its own with a canvas per layer, woken over a packed
// store whose "UI" label holds a template for each test panel class. Panels write their
// hooks into one journal ("<Class>.<hook>"), the rig the manager's six events
// ("<event>:<Class>").

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "container/registry/container_manager.h"
#include "platform/core/type_builder.h"
#include "platform/engine/scene_object.h"
#include "platform/log/engine_log.h"
#include "platform/ui/canvas.h"
#include "support/asset_content.h"
#include "toolbox/assets/loader_helper.h"
#include "ui/panel_kinds.h"
#include "ui/ui_event_handler.h"
#include "ui/ui_group.h"
#include "ui/ui_manager_component.h"

namespace Norq::ManagerTests {

using Journal = std::vector<std::string>;
using Game::UIType;
using Panel = std::shared_ptr<Game::AGuiBase>;

// The process's journal (panels are made by the manager, from their type records).
Journal& Log();
Journal TakeLog();

// Writes its hooks into the journal under its class's simple name.
template <class Base>
class Recording : public Base {
public:
    std::string Who() const { return this->GetType()->Name(); }

protected:
    Game::ValueTask<> InitUI() override {
        Log().push_back(Who() + ".InitUI");
        return Base::InitUI();
    }
    Game::ValueTask<> OpenUI() override {
        Log().push_back(Who() + ".OpenUI");
        return Base::OpenUI();
    }
    void CloseUI() override {
        Log().push_back(Who() + ".CloseUI");
        Base::CloseUI();
    }
    void HideUI() override {
        Log().push_back(Who() + ".HideUI");
        Base::HideUI();
    }
    void ShowUI() override {
        Log().push_back(Who() + ".ShowUI");
        Base::ShowUI();
    }
    void UnloadUI() override { Log().push_back(Who() + ".UnloadUI"); }
};

#define NORQ_TEST_PANEL(Name, Base, Layer)                                                           \
    class Name : public Recording<Base> {                                                            \
        NORQ_OBJECT(Name)                                                                            \
    public:                                                                                          \
        Name() = default;                                                                            \
        ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::Layer; }       \
    };

NORQ_TEST_PANEL(ShopPage, Game::AGuiBase, PageUI)
NORQ_TEST_PANEL(HomeMain, Game::AGuiBase, MainUI)
NORQ_TEST_PANEL(HintFloat, Game::AGuiBase, FloatUI)
NORQ_TEST_PANEL(SideMenu, Game::AGuiBase, PageUI)
// Its template is "StoreFront"; a template named after the class exists too.
NORQ_TEST_PANEL(RenamedPage, Game::AGuiBase, PageUI)
// Its template file is "Odd_Page": the store's key drops the "_", the class's does not.
NORQ_TEST_PANEL(Odd_Page, Game::AGuiBase, PageUI)
// A message-layer panel: no handler serves that layer.
NORQ_TEST_PANEL(NoticeMessage, Game::AGuiBase, MessageUI)
#undef NORQ_TEST_PANEL

class BagWindow : public Recording<Game::AStackUI> {
    NORQ_OBJECT(BagWindow)
public:
    BagWindow() = default;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::WindowUI; }
    ::Norq::Game::UiShowMode UiShowMode() const override { return ::Norq::Game::UiShowMode::Normal; }
};

// InitUI raises while `fail` is set.
class BrokenPage : public Recording<Game::AGuiBase> {
    NORQ_OBJECT(BrokenPage)
public:
    BrokenPage() = default;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::PageUI; }
    static bool& Fail();

protected:
    Game::ValueTask<> InitUI() override;
};

// InitUI waits for Gate() until the test completes it.
class SlowPage : public Recording<Game::AGuiBase> {
    NORQ_OBJECT(SlowPage)
public:
    SlowPage() = default;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::PageUI; }
    static std::shared_ptr<Game::TaskCompletionSource<>>& Gate();

protected:
    Game::ValueTask<> InitUI() override;
};

// OpenUI plays an animation: it waits for Gate() before the base open.
class FadePage : public Recording<Game::AGuiBase> {
    NORQ_OBJECT(FadePage)
public:
    FadePage() = default;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::PageUI; }
    static std::shared_ptr<Game::TaskCompletionSource<>>& Gate();

protected:
    Game::ValueTask<> OpenUI() override;
};

// Not a panel.
class NotAPanel : public virtual System::Object {
    NORQ_OBJECT(NotAPanel)
public:
    NotAPanel() = default;
};

// Listeners without template (on the float layer). Each writes "<Class>.heard<Open|Close>:<Class>".
template <class Self>
class Listener : public Recording<Game::AGuiBase>, public Game::IOpenUIEvent, public Game::ICloseUIEvent {
public:
    bool IsNotLoadSceneObject() const override { return true; }
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::FloatUI; }
    ::Norq::Game::UIType OpenListeningType() const override { return Self::kMask; }
    std::vector<std::string> OpenListeningName() const override { return Self::Names(); }
    ::Norq::Game::UIType CloseListeningType() const override { return Self::kMask; }
    std::vector<std::string> CloseListeningName() const override { return Self::Names(); }
    void TargetUIOpen(const Panel& guiBase) override { Heard("Open", guiBase); }
    void TargetUIClose(const Panel& guiBase) override { Heard("Close", guiBase); }

protected:
    virtual void Heard(const char* what, const Panel& guiBase) {
        Log().push_back(Who() + ".heard" + what + ":" + guiBase->GetType()->Name());
    }
};

// Listens to BagWindow by name and to the window and main layers.
class WindowWatcher : public Listener<WindowWatcher> {
    NORQ_OBJECT(WindowWatcher)
public:
    WindowWatcher() = default;
    static constexpr auto kMask = UIType::WindowUI | UIType::MainUI;
    static std::vector<std::string> Names() { return {"BagWindow"}; }
};

// Guideline alone registers nothing.
class GuideWatcher : public Listener<GuideWatcher> {
    NORQ_OBJECT(GuideWatcher)
public:
    GuideWatcher() = default;
    static constexpr auto kMask = UIType::Guideline;
    static std::vector<std::string> Names() { return {}; }
};

// Hears the page layer; releases WindowWatcher through the manager when it hears.
class ReleasingWatcher : public Listener<ReleasingWatcher> {
    NORQ_OBJECT(ReleasingWatcher)
public:
    ReleasingWatcher() = default;
    static constexpr auto kMask = UIType::PageUI;
    static std::vector<std::string> Names() { return {}; }

protected:
    void Heard(const char* what, const Panel& guiBase) override;
};

// Listens to pages by layer, after ReleasingWatcher.
class PageWatcher : public Listener<PageWatcher> {
    NORQ_OBJECT(PageWatcher)
public:
    PageWatcher() = default;
    static constexpr auto kMask = UIType::PageUI;
    static std::vector<std::string> Names() { return {}; }
};

// A loader helper that counts what it is given.
class CountingLoaderHelper : public Game::ILoaderHelper {
    NORQ_OBJECT(CountingLoaderHelper)
public:
    CountingLoaderHelper() = default;
    void AddAsyncOperationHandle(const Platform::AssetOperationHandle& handle) override {
        if (handle.IsValid()) ++added;
    }
    void AddAsyncOperationHandle(const std::vector<Platform::AssetOperationHandle>& paths) override {
        for (const auto& h : paths) AddAsyncOperationHandle(h);
    }
    Game::ValueTask<> Loader(const System::Type*, Game::LoaderType) override { return {}; }
    Game::ValueTask<> Loader(std::shared_ptr<Game::LoadingUI>, Game::LoaderType) override { return {}; }
    Game::ValueTask<> Loader(System::Action<Game::LoadingData>, Game::LoaderType) override { return {}; }
    void Close() override {}
    int added = 0;
};

struct ManagerRig : Testing::AssetContent {
    Platform::ScopedLogCapture engineLog;
    std::shared_ptr<CountingLoaderHelper> loaderHelper = std::make_shared<CountingLoaderHelper>();
    std::shared_ptr<MarletEngine::SceneObject> root;
    std::map<UIType, std::shared_ptr<MarletEngine::Canvas>> canvases;
    std::shared_ptr<Game::UIManager> manager;

    // With `wake`, the manager wakes and the "UI" locations are loaded.
    explicit ManagerRig(bool wake = true);
    ~ManagerRig();

    void Wake();
    // Records the manager's six events into the journal.
    void ListenToEvents();

    // Runs frames until the task completes (false when it does not within the limit).
    template <class Task>
    bool Run(const Task& task, int32_t maxFrames = 20) {
        return driver.RunUntil([&] { return task.IsCompleted(); }, maxFrames);
    }
    // Loads the class and runs frames until the load completes; the panel.
    template <class T>
    std::shared_ptr<T> Load() {
        Platform::AssetOperationHandle handle;
        auto task = manager->LoaderUIAsync(System::TypeOf<T>(), handle);
        Run(task);
        return std::dynamic_pointer_cast<T>(task.Result());
    }
    template <class T>
    std::shared_ptr<T> LoadAndOpen() {
        auto task = manager->LoaderAndOpenUI(System::TypeOf<T>(), false);
        Run(task);
        return std::dynamic_pointer_cast<T>(task.Result());
    }
};

}  // namespace Norq::ManagerTests
