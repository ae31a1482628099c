/*
 * Checks how a panel moves between unloaded, closed, open and hidden, using the recording panels
 * and the rig. A test usually prepares a state, drains the journal, runs a step, and compares the
 * hooks, callbacks and flags that result. Further tests cover failed opens, canvases and progress,
 * then panels dropped from inside their own hooks, and steps that arrive while an asynchronous
 * open still waits. Open reports failure through the task it returns, so the tests look at that
 * task rather than expect the call to throw.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/exceptions.h"
#include "platform/log/engine_log.h"
#include "panel_fixture.h"

namespace Norq::PanelTests {
namespace {

using MarletEngine::Alive;

// Crosses four states with four steps. Only a step that changes something runs its hook and
// callback: Show on a hidden panel gives p.ShowUI then p:OnShowUI, while Show on an open one gives
// nothing. Hide keeps the panel open but not shown, and Open does not bring a hidden panel back.
TEST(PanelSteps, GuardedStepsRunTheirHookOnlyWhenTheStateAllowsIt) {
    struct Case {
        const char* state;  // unloaded, closed, open, hidden
        const char* step;
        Journal journal;
        bool open, shown;
    };
    const Case cases[] = {
        {"unloaded", "Open", {}, false, false},
        {"unloaded", "Close", {}, false, false},
        {"unloaded", "Hide", {}, false, false},
        {"unloaded", "Show", {}, false, false},
        {"closed", "Open", {"p.OpenUI", "p:OnOpenUI"}, true, true},
        {"closed", "Close", {}, false, false},
        {"closed", "Hide", {}, false, false},
        {"closed", "Show", {}, false, false},
        {"open", "Open", {}, true, true},
        {"open", "Close", {"p.CloseUI", "p:OnCloseUI"}, false, false},
        {"open", "Hide", {"p.HideUI", "p:OnHideUI"}, true, false},
        {"open", "Show", {}, true, true},
        {"hidden", "Open", {}, true, false},
        {"hidden", "Close", {"p.CloseUI", "p:OnCloseUI"}, false, false},
        {"hidden", "Hide", {}, true, false},
        {"hidden", "Show", {"p.ShowUI", "p:OnShowUI"}, true, true},
    };
    for (bool withTemplate : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(withTemplate ? "template, " : "no template, ") + c.state + " then " + c.step);
            PanelRig rig;
            std::shared_ptr<Game::AGuiBase> panel;
            if (withTemplate) {
                panel = rig.Make<PagePanel>("p", std::string(c.state) != "unloaded");
            } else {
                panel = rig.Make<LogicPanel>("p", std::string(c.state) != "unloaded");
            }
            // Hidden is reached by way of open, since Hide does nothing on a closed panel.
            if (std::string(c.state) == "open" || std::string(c.state) == "hidden") (void)panel->Open();
            if (std::string(c.state) == "hidden") panel->Hide();
            // Drops the entries from loading and preparing, so the comparison sees this step
            // alone.
            rig.Take();
            const std::string step = c.step;
            if (step == "Open") (void)panel->Open();
            if (step == "Close") panel->Close();
            if (step == "Hide") panel->Hide();
            if (step == "Show") panel->Show();
            EXPECT_EQ(rig.Take(), c.journal);
            EXPECT_EQ(panel->IsActivate(), c.open);
            EXPECT_EQ(panel->IsShow(), c.shown);
            EXPECT_EQ(panel->IsUnload(), std::string(c.state) == "unloaded");
            if (!withTemplate) {
                EXPECT_EQ(panel->SceneObject(), nullptr);
                EXPECT_EQ(panel->CanvasGroup(), nullptr) << "a panel without template changes flags only";
                continue;
            }
            if (std::string(c.state) == "unloaded") continue;
            // The instance's active flag follows open, not shown: a hidden panel stays active and
            // is made invisible by its group, with alpha 0 and no input.
            EXPECT_EQ(panel->SceneObject()->ActiveSelf(), c.open);
            // A panel never opened keeps its template's group as it came.
            if (std::string(c.state) == "closed" && !c.open) continue;
            const auto& group = panel->CanvasGroup();
            EXPECT_EQ(group->Alpha(), c.shown ? 1.0f : 0.0f);
            EXPECT_EQ(group->Interactable(), c.shown);
            EXPECT_EQ(group->BlocksRaycasts(), c.shown);
        }
    }
}

TEST(PanelSteps, LoadingBindsTheTemplateUnderTheLayerCanvas) {
    PanelRig rig;
    MarletEngine::ApplicationSettings s = rig.content.settings;
    // The area starts at y 100 and is 1720 high, so on a height of 1920 the anchors run from
    // 100/1920 to (100 + 1720)/1920 = 1820/1920. It is configured before the load because the
    // anchors are fitted during it.
    s.safeArea = {0, 100, 1080, 1720};
    MarletEngine::Application::Configure(s);
    auto panel = rig.Make<PagePanel>("p", false);
    // Taken as a baseline, since the checks below are about the change in live operations: one
    // more for the loaded panel.
    const size_t operations = Platform::AssetStore::LiveOperationCount();
    auto instance = rig.Load(panel);
    EXPECT_EQ(rig.Take(), Journal{"p:OnLoadUI"});
    ASSERT_TRUE(instance);
    EXPECT_EQ(panel->SceneObject(), instance);
    EXPECT_EQ(instance->GetTransform()->Parent(), rig.canvas->GetTransform());
    EXPECT_FALSE(instance->ActiveSelf()) << "bound inactive";
    EXPECT_EQ(panel->CanvasGroup(), instance->GetComponent<MarletEngine::CanvasGroup>()) << "a group is added";
    EXPECT_EQ(panel->Canvas(), rig.canvas);
    EXPECT_EQ(panel->CanvasRectTransform(), rig.canvas->GetTransform());
    EXPECT_EQ(panel->UIManager(), nullptr) << "no UI manager registered";
    EXPECT_EQ(panel->SelfRectTransform()->AnchorMin(), MarletEngine::Vector2(0, 100.0f / 1920));
    EXPECT_EQ(panel->SelfRectTransform()->AnchorMax(), MarletEngine::Vector2(1, 1820.0f / 1920)) << "the safe area";
    EXPECT_EQ(Platform::AssetStore::LiveOperationCount(), operations + 1);

    // A second load starts nothing.
    EXPECT_FALSE(panel->LoadUIAsset(rig.canvas).IsValid());
    EXPECT_EQ(Platform::AssetStore::LiveOperationCount(), operations + 1);

    // The same safe area still applies, so the untouched anchor shows that the panel's own choice
    // is what turns the fitting off.
    auto fixed = rig.Make<PagePanel>("f", false);
    fixed->selfAdaption = false;
    rig.Load(fixed);
    EXPECT_EQ(fixed->SelfRectTransform()->AnchorMin(), MarletEngine::Vector2(0, 0)) << "the template's own anchors";
}

TEST(PanelSteps, APanelWithoutTemplateStartsNoLoad) {
    PanelRig rig;
    auto panel = rig.Make<LogicPanel>("p", false);
    const size_t operations = Platform::AssetStore::LiveOperationCount();
    // The handle is invalid, yet the call still takes the panel out of the unloaded state; its
    // canvas stays null.
    EXPECT_FALSE(panel->LoadUIAsset(rig.canvas).IsValid());
    EXPECT_FALSE(panel->IsUnload());
    EXPECT_EQ(panel->Canvas(), nullptr);
    EXPECT_EQ(Platform::AssetStore::LiveOperationCount(), operations);
}

TEST(PanelSteps, AMissingLocationIsLoggedAndTheOpenFailsNamingThePanel) {
    PanelRig rig;
    Platform::ScopedLogCapture log;
    auto panel = rig.Make<PagePanel>("p", false);
    // Calls the load directly, because the rig's Load would first hand the panel a location.
    EXPECT_FALSE(panel->LoadUIAsset(rig.canvas).IsValid());
    ASSERT_EQ(log.Sink().Lines().size(), 1u);
    EXPECT_EQ(log.Sink().Lines()[0].channel, Platform::LogChannel::Error);
    EXPECT_EQ(log.Sink().Lines()[0].text, " Norq.PanelTests.PagePanel , 没有找到资源 ResourceLocation 是null的 ");
    EXPECT_FALSE(panel->IsUnload()) << "a later load does not retry";
    panel->InitUIObject(nullptr);
    EXPECT_EQ(panel->SceneObject(), nullptr);

    // Open itself does not throw: it returns a task that is already complete, and the failure
    // comes out of GetResult.
    auto open = panel->Open();
    ASSERT_TRUE(open.IsCompleted());
    try {
        open.GetResult();
        ADD_FAILURE() << "the open should fail";
    } catch (const System::NullReferenceException& e) {
        EXPECT_NE(std::string(e.what()).find("Norq.PanelTests.PagePanel"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(panel->IsActivate());
    EXPECT_TRUE(panel->IsShow()) << "the flags change before the visibility is applied";
    EXPECT_EQ(rig.Take(), Journal{"p.OpenUI"}) << "no open callback";

    // Opened in vain, it still closes and releases: there is nothing to hide.
    panel->Close();
    EXPECT_FALSE(panel->IsActivate());
    EXPECT_FALSE(panel->IsShow());
    (void)panel->Open();
    // Unloading an open panel releases it without the close hook, so the last two entries expected
    // below follow p.OpenUI directly.
    panel->Unload();
    EXPECT_TRUE(panel->IsUnload());
    EXPECT_EQ(rig.Take(), (Journal{"p.CloseUI", "p:OnCloseUI", "p.OpenUI", "p:OnReleaseUI", "p.UnloadUI"}));

    // Never opened, it releases without a handle to release.
    auto other = rig.Make<PagePanel>("o", false);
    (void)other->LoadUIAsset(rig.canvas);
    other->Unload();
    EXPECT_TRUE(other->IsUnload());
}

// Both conditions are needed: (true, 5) gets its own canvas sorted at 5, while (true, 0) and
// (false, 5) get none.
TEST(PanelSteps, SoloCanvasOnlyForDynamicPanelsWithAnOrder) {
    struct Case {
        bool dynamic;
        int32_t order;
        bool ownCanvas;
    } cases[] = {{true, 5, true}, {true, 0, false}, {false, 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dynamic) + " " + std::to_string(c.order));
        PanelRig rig;
        auto panel = std::make_shared<DynamicPanel>();
        panel->dynamic = c.dynamic;
        panel->order = c.order;
        rig.Load(panel);
        auto canvas = panel->SceneObject()->GetComponent<MarletEngine::Canvas>();
        ASSERT_EQ(canvas != nullptr, c.ownCanvas);
        if (canvas) {
            EXPECT_TRUE(canvas->OverrideSorting());
            EXPECT_EQ(canvas->SortingOrder(), 5);
        }
        EXPECT_FALSE(panel->SceneObject()->ActiveSelf());
    }
}

// Unload makes the panel invisible without running HideUI or OnHideUI, so the release entries
// stand alone in the journal.
TEST(PanelSteps, UnloadHidesReleasesAndDestroysTheInstance) {
    PanelRig rig;
    auto panel = rig.Make<PagePanel>("p");
    (void)panel->Open();
    auto instance = panel->SceneObject();
    rig.Take();
    panel->Unload();
    EXPECT_EQ(rig.Take(), (Journal{"p:OnReleaseUI", "p.UnloadUI"}));
    EXPECT_TRUE(panel->IsUnload());
    EXPECT_FALSE(panel->IsShow());
    EXPECT_TRUE(panel->IsActivate()) << "the open flag keeps its value";
    EXPECT_EQ(panel->CanvasGroup()->Alpha(), 0.0f);
    // The test still holds a pointer to the instance, so Alive has to tell whether the engine
    // object is gone; it is asked after a driver step.
    rig.content.driver.Step();
    EXPECT_FALSE(Alive(instance)) << "releasing the handle destroys the instance";

    auto logic = rig.Make<LogicPanel>("l");
    logic->Unload();
    EXPECT_EQ(rig.Take(), (Journal{"l:OnReleaseUI", "l.UnloadUI"}));
}

// Opening subscribes the panel to OnLoadingUpdate and closing removes it. The second Open in a row
// adds no second handler, so 0.5 arrives once and `received` ends as 0.25, 0.5.
TEST(PanelSteps, ALoadingPanelHearsProgressOnlyWhileOpenAndOnce) {
    PanelRig rig;
    auto panel = rig.Make<ProgressPanel>("loading");
    (void)panel->Open();
    ASSERT_EQ(panel->OnLoadingUpdate.Count(), 1u);
    panel->OnLoadingUpdate(Game::LoadingData{0.25, 0, false});
    panel->Close();
    EXPECT_FALSE(panel->OnLoadingUpdate);
    (void)panel->Open();
    (void)panel->Open();
    EXPECT_EQ(panel->OnLoadingUpdate.Count(), 1u) << "opening an open panel subscribes nothing";
    panel->OnLoadingUpdate(Game::LoadingData{0.5, 0, false});
    EXPECT_EQ(panel->received, (std::vector<double>{0.25, 0.5}));
    EXPECT_EQ(panel->UIType(), Game::UIType::LoadingUI);
}

// Fails its open hook.
class FailingPanel : public PagePanel {
protected:
    // This is no coroutine, so the exception leaves the call itself. Open has to catch it and
    // return it in its task, which is where the test looks for it.
    Game::ValueTask<> OpenUI() override { throw System::InvalidOperationException("no"); }
};

TEST(PanelSteps, HooksMayFailOrReleaseThePanel) {
    PanelRig rig;
    auto failing = std::make_shared<FailingPanel>();
    rig.Load(failing);
    auto open = failing->Open();
    EXPECT_THROW(open.GetResult(), System::InvalidOperationException);

    // The callback drops the last reference: the step finishes on a live panel.
    auto panel = rig.Make<PagePanel>("p");
    std::weak_ptr<PagePanel> weak = panel;
    panel->OnOpenUI = System::Action<>([&panel] { panel.reset(); });
    // The call goes through a raw pointer because the callback empties `panel` while Open is still
    // running, so the step has to keep the object alive itself.
    auto* raw = panel.get();
    (void)raw->Open();
    EXPECT_TRUE(weak.expired());
}

// Runs `inHook` at the start of each of its hooks.
class DroppingPanel : public PagePanel {
public:
    // Runs once, in the next hook; set it after the preparing steps, or they would use it up.
    std::function<void()> inHook;

protected:
    Game::ValueTask<> OpenUI() override {
        Drop();
        return PagePanel::OpenUI();
    }
    void CloseUI() override {
        Drop();
        PagePanel::CloseUI();
    }
    void HideUI() override {
        Drop();
        PagePanel::HideUI();
    }
    void ShowUI() override {
        Drop();
        PagePanel::ShowUI();
    }

private:
    void Drop() {
        // Emptied before the call, so a hook reached from inside it does not run it again; the
        // local `f` keeps the function alive even if the panel goes away.
        if (auto f = std::exchange(inHook, nullptr)) f();
    }
};

TEST(PanelSteps, EveryStepOutlivesAHookOrCallbackThatDropsThePanel) {
    // `prepare` brings the panel to the state where `run` has an effect, and `callback` is the
    // last entry expected. For Show that means open and hide first, then a log ending in
    // b:OnShowUI.
    struct Case {
        const char* step;
        void (*prepare)(Game::AGuiBase&);
        void (*run)(Game::AGuiBase&);
        const char* callback;
    };
    const Case cases[] = {
        {"Open", [](Game::AGuiBase&) {}, [](Game::AGuiBase& p) { (void)p.Open(); }, "b:OnOpenUI"},
        {"Close", [](Game::AGuiBase& p) { (void)p.Open(); }, [](Game::AGuiBase& p) { p.Close(); }, "b:OnCloseUI"},
        {"Hide", [](Game::AGuiBase& p) { (void)p.Open(); }, [](Game::AGuiBase& p) { p.Hide(); }, "b:OnHideUI"},
        {"Show",
         [](Game::AGuiBase& p) {
             (void)p.Open();
             p.Hide();
         },
         [](Game::AGuiBase& p) { p.Show(); }, "b:OnShowUI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        PanelRig rig;
        auto panel = rig.Make<DroppingPanel>("b");
        c.prepare(*panel);
        rig.Take();
        std::weak_ptr<DroppingPanel> weak = panel;
        panel->inHook = [&panel] { panel.reset(); };
        auto* raw = panel.get();
        c.run(*raw);
        EXPECT_TRUE(weak.expired());
        const Journal log = rig.Take();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.callback) << "the step went on to its callback";
    }

    // Binding and releasing hand out the panel too.
    PanelRig rig;
    auto bound = rig.Make<PagePanel>("b", false);
    bound->SetResourceLocation(rig.locations[0]);
    auto handle = bound->LoadUIAsset(rig.canvas);
    rig.content.RunUntilDone(handle);
    const auto instance = Platform::AssetOperation<std::shared_ptr<MarletEngine::SceneObject>>(handle).Result();
    // Switched on first, so that finding it inactive afterwards proves that InitUIObject did it.
    instance->SetActive(true);
    std::weak_ptr<PagePanel> weakBound = bound;
    bound->OnLoadUI = System::Action<>([&bound] { bound.reset(); });
    auto* rawBound = bound.get();
    rawBound->InitUIObject(instance);
    EXPECT_TRUE(weakBound.expired());
    EXPECT_FALSE(instance->ActiveSelf()) << "bound inactive";

    auto released = rig.Make<PagePanel>("r");
    std::weak_ptr<PagePanel> weakReleased = released;
    // Replaces the recording callback that Listen installed. The parameter is another reference to
    // the panel, and it too must be gone when the weak pointer is checked.
    released->OnReleaseUI =
        System::Action<std::shared_ptr<Game::AGuiBase>>([&released](std::shared_ptr<Game::AGuiBase>) { released.reset(); });
    auto* rawReleased = released.get();
    rawReleased->Unload();
    EXPECT_TRUE(weakReleased.expired());
}

// Its OpenUI plays an animation (waits for `gate`) before the base open.
class AnimatedPanel : public PagePanel {
public:
    // Null until OpenUI runs, which makes a fresh gate for that open; a step list must therefore
    // have "open" before "end" or "fail".
    std::shared_ptr<Game::TaskCompletionSource<>> gate;

protected:
    Game::ValueTask<> OpenUI() override {
        journal->push_back(name + ".OpenUI");
        gate = std::make_shared<Game::TaskCompletionSource<>>();
        const auto wait = gate->Task();
        co_await wait;
        // Goes to the game base directly: the recording OpenUI in between would write p.OpenUI a
        // second time.
        co_await Game::AGuiBase::OpenUI();
    }
};

// Steps while the open still waits: "open", "close", "release", or "end" / "fail" (the
// animation ends or fails).
TEST(PanelSteps, StepsWhileAnOpenIsStillRunning) {
    // `open` is the final value of both the open and the shown flag. With `failed`, each task
    // returned by an Open must throw, including one that merely joined.
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        Journal journal;
        bool open;
        bool failed = false;
    };
    // In open, close, open, end the close is only pending when the second open arrives and cancels
    // it, so no CloseUI appears. Without that second open the pending close runs after OnOpenUI.
    const Case cases[] = {
        {"a second open joins the first", {"open", "open", "end"}, {"p.OpenUI", "p:OnOpenUI"}, true},
        {"a close waits for the open, then closes",
         {"open", "close", "end"},
         {"p.OpenUI", "p:OnOpenUI", "p.CloseUI", "p:OnCloseUI"},
         false},
        {"an open after that close keeps it open", {"open", "close", "open", "end"}, {"p.OpenUI", "p:OnOpenUI"}, true},
        {"a failed open fails every party", {"open", "open", "close", "fail"}, {"p.OpenUI"}, false, true},
        {"a new open after the end opens nothing again", {"open", "end", "open"}, {"p.OpenUI", "p:OnOpenUI"}, true},
        {"released meanwhile, it ends neither open nor shown", {"open", "release", "end"},
         {"p.OpenUI", "p:OnReleaseUI", "p.UnloadUI"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelRig rig;
        auto panel = rig.Make<AnimatedPanel>("p");
        rig.Take();
        std::vector<Game::ValueTask<>> opens;
        for (const auto& step : c.steps) {
            if (step == "open") opens.push_back(panel->Open());
            if (step == "close") panel->Close();
            if (step == "release") panel->Unload();
            // The waiting open resumes inside this call: no driver is stepped before the journal
            // and the tasks are checked.
            if (step == "end") panel->gate->TrySetResult();
            if (step == "fail") panel->gate->TrySetException(System::InvalidOperationException("animation"));
        }
        EXPECT_EQ(rig.Take(), c.journal);
        EXPECT_EQ(panel->IsActivate(), c.open);
        EXPECT_EQ(panel->IsShow(), c.open);
        for (auto& open : opens) {
            if (!open.IsCompleted()) {
                ADD_FAILURE() << "an open still waits";
                continue;
            }
            if (c.failed) {
                EXPECT_THROW(open.GetResult(), System::InvalidOperationException);
            } else {
                EXPECT_NO_THROW(open.GetResult());
            }
        }
    }
}

TEST(PanelKinds, LayersAndModes) {
    // The subclasses override nothing, so the layers reported below come from the base classes.
    class Main : public Game::MainUI {};
    class Controller : public ::ControllerUI {};
    Main main;
    Controller controller;
    EXPECT_EQ(main.UIType(), Game::UIType::MainUI);
    EXPECT_EQ(controller.UIType(), Game::UIType::ControllerUI);
    main.z_Index = 7;
    EXPECT_EQ(main.Z_Index(), 7);
    EXPECT_EQ(main.Value(), 7.0f) << "the sort key";
    EXPECT_TRUE(main.IsUnload());
    EXPECT_EQ(System::TypeOf<::ControllerUI>()->FullName(), "ControllerUI") << "outside any namespace";
    EXPECT_EQ(Game::ToText(Game::UiShowMode::HideOther), "HideOther");
}

}  // namespace
}  // namespace Norq::PanelTests
