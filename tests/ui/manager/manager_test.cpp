/*
 * Runs the UI manager through wake, load, open, hide, close and release, and checks which panel
 * hooks, listener calls and manager events reach the journal and in what order. Each test builds
 * its own ManagerRig, starts requests on the manager and steps frames when a task cannot finish at
 * once. The journal is shared by the whole process, so tests call TakeLog after their setup to
 * drop lines they do not want to compare. Events reach the journal after ListenToEvents, while
 * panel hooks and listeners write to it on their own. Panels with a Gate stop inside a hook until
 * the test completes it, which lets a close or a release land in the middle of a load or an open.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "container/provider/service_provider_service_extensions.h"
#include "platform/core/exceptions.h"
#include "platform/engine/scene_description.h"
#include "platform/engine/unhandled_error.h"
#include "manager_fixture.h"
#include "ui/reference_manager.h"
#include "ui/ui_handlers.h"

namespace Norq::ManagerTests {
namespace {

using Game::UIManager;
using Platform::AssetOperationHandle;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Short form of the type record pointer by which the manager's calls name a panel class.
template <class T>
const System::Type* T_() {
    return System::TypeOf<T>();
}

// Counts lines equal to the whole text, for tests where the number of calls matters and their
// order does not.
int Count(const Journal& journal, const std::string& line) {
    return static_cast<int>(std::count(journal.begin(), journal.end(), line));
}

}  // namespace

// A handler for the message layer, which has none of its own; added by hand.
class MessageHandler : public Game::AUITypeHandler {
    NORQ_OBJECT(MessageHandler)
public:
    // The handler keeps the base behaviour and differs in the layer it reports, which is the key
    // AddHandler files it under.
    explicit MessageHandler(const std::shared_ptr<Game::IUIManager>& m) : AUITypeHandler(m) {}
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::MessageUI; }
};

}  // namespace Norq::ManagerTests

// Written at global scope with the full name, so the namespace closes before it and reopens after
// it. The record gives just the base class, and a plain wake leaves the message layer without a
// handler, so tests that need this one pass it to AddHandler.
NORQ_TYPE(Norq::ManagerTests::MessageHandler) { b.Base<Norq::Game::AUITypeHandler>(); }

namespace Norq::ManagerTests {
namespace {

// ---------------------------------------------------------------------------
// Wake

TEST(UIManagerWake, BothNamesGiveTheManagerOnlyAfterItWakes) {
    // With false the manager exists but has not woken, so the provider can be asked before and
    // after the registration.
    ManagerRig rig(false);
    const auto provider = ContainerManager::BaseProvider();
    // The two lookups differ on a missing service: GetService gives null, GetRequiredService
    // raises.
    EXPECT_EQ(ServiceProviderServiceExtensions::GetService<Game::IUIManager>(provider), nullptr);
    EXPECT_THROW(ServiceProviderServiceExtensions::GetRequiredService<Game::IUIManager>(provider),
                 System::InvalidOperationException);
    rig.Wake();
    auto byInterface = ServiceProviderServiceExtensions::GetService<Game::IUIManager>(provider);
    auto byClass = ServiceProviderServiceExtensions::GetService<UIManager>(provider);
    EXPECT_EQ(byClass, rig.manager);
    // The cast turns the class pointer into its interface pointer, so equal addresses mean that
    // both names lead to one object.
    EXPECT_EQ(byInterface.get(), static_cast<Game::IUIManager*>(rig.manager.get()));
}

TEST(UIManagerWake, FindsTheMarkedHandlersAndPairsEachWithItsCanvas) {
    ManagerRig rig;
    for (UIType layer : {UIType::MainUI, UIType::PageUI, UIType::WindowUI, UIType::FloatUI, UIType::LoadingUI,
                         UIType::ControllerUI}) {
        ASSERT_NE(rig.manager->GetHandler(layer), nullptr) << Game::ToText(layer);
        EXPECT_EQ(rig.manager->GetHandler(layer)->UIType(), layer);
        EXPECT_EQ(rig.manager->GetUICanvas(layer), rig.canvases[layer]);
        // The canvas can be looked up by layer or by the handler object, and both ways must agree.
        EXPECT_EQ(rig.manager->GetUICanvas(rig.manager->GetHandler(layer)), rig.canvases[layer]);
        EXPECT_EQ(rig.manager->GetCanvasRectTransform(layer)->GetSceneObject(), rig.canvases[layer]->GetSceneObject());
    }
    EXPECT_NE(std::dynamic_pointer_cast<Game::WindowUiHandler>(rig.manager->GetHandler(UIType::WindowUI)), nullptr);
    // A layer without handler fails differently by call: GetHandler returns null, while
    // GetUICanvas raises.
    EXPECT_EQ(rig.manager->GetHandler(UIType::MessageUI), nullptr);
    EXPECT_THROW(rig.manager->GetUICanvas(UIType::MessageUI), System::KeyNotFoundException);
}

TEST(UIManagerWake, SceneDataNamesTheUICameraAndTheCanvasOfEachLayer) {
    ManagerRig rig(false);  // for the store and the resets; its own manager never wakes
    // The refs point at component ids, not object ids: ref 3 is the canvas on object 2, so the
    // entry with Type 8 must give "Pages" for the page layer, and ref 4 with Type 16 gives
    // "Windows". The refs also point forward, to objects that come later in the same text.
    Platform::SceneDescription::Load(R"({"name": "Start", "objects": [
        {"id": 1, "name": "UI", "components": [{"type": "Norq.Game.UIManager", "fields": {
            "uiCamera": {"ref": 5},
            "_canvasList": [{"Canvas": {"ref": 3}, "Type": 8}, {"Canvas": {"ref": 4}, "Type": 16}]}}],
         "children": [{"id": 2, "name": "Pages", "components": [{"id": 3, "type": "MarletEngine.Canvas"}]},
                      {"id": 6, "name": "Windows", "components": [{"id": 4, "type": "MarletEngine.Canvas"}]},
                      {"id": 7, "name": "UICamera", "components": [{"id": 5, "type": "MarletEngine.Camera"}]}]}]})",
                                     MarletEngine::LoadSceneMode::Single);
    // Asks the provider because the manager under test is the one made by the scene; rig.manager
    // is a different object that stays asleep.
    auto manager = ServiceProviderServiceExtensions::GetService<UIManager>(ContainerManager::BaseProvider());
    ASSERT_NE(manager, nullptr) << "woke with the scene";
    EXPECT_EQ(manager->GetUICanvas(UIType::PageUI)->GetSceneObject()->Name(), "Pages");
    EXPECT_EQ(manager->GetUICanvas(UIType::WindowUI)->GetSceneObject()->Name(), "Windows");
    EXPECT_THROW(manager->GetUICanvas(UIType::MainUI), System::KeyNotFoundException) << "a handler without canvas";
    EXPECT_EQ(manager->UICamera()->GetSceneObject()->Name(), "UICamera");
}

TEST(UIManagerWake, ASecondCanvasForALayerFailsTheWake) {
    ManagerRig rig(false);
    std::vector<std::string> errors;
    // The failure of the wake is expected at the engine's unhandled error hook, not as an
    // exception out of Wake. The hook writes into a local vector by reference, so it has to be
    // reset before the test returns.
    Platform::UnhandledError::SetHook([&](std::exception_ptr e) { errors.push_back(System::ExceptionText(e)); });
    // Must happen before Wake, which pairs the list with the handlers. The rig already has a
    // canvas for the page layer, so this entry repeats the PageUI key.
    rig.manager->_canvasList.push_back({rig.canvases[UIType::MainUI], UIType::PageUI});
    rig.Wake();
    Platform::UnhandledError::ResetHook();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("An item with the same key has already been added."));
}

TEST(UIManagerWake, AddHandlerServesANewLayerAndRefusesATakenOne) {
    ManagerRig rig;
    auto page = std::make_shared<Game::PageUiHandler>(rig.manager);
    // The refusal must leave both lookups as they were: the layer still gives the old handler, and
    // the new handler has no canvas.
    EXPECT_THROW(rig.manager->AddHandler(rig.canvases[UIType::PageUI], page), System::ArgumentException);
    EXPECT_NE(rig.manager->GetHandler(UIType::PageUI), page) << "the refused handler changed nothing";
    EXPECT_THROW(rig.manager->GetUICanvas(page), System::KeyNotFoundException);

    auto message = std::make_shared<MessageHandler>(rig.manager);
    auto canvas = MarletEngine::SceneObject::Create("Message")->AddComponent<MarletEngine::Canvas>();
    // Has to come before the load of NoticeMessage, because loading a panel whose layer has no
    // handler raises KeyNotFoundException.
    rig.manager->AddHandler(canvas, message);
    auto notice = rig.LoadAndOpen<NoticeMessage>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->IsActivate());
    EXPECT_TRUE(message->IsOpen(notice));
    // The panel hangs under the canvas given to AddHandler, although that canvas was never in the
    // manager's list.
    EXPECT_EQ(notice->SceneObject()->GetTransform()->Parent(), canvas->GetTransform());
}

TEST(UIManagerWake, SetToMainCameraStacksTheUICamera) {
    ManagerRig rig(false);
    auto uiCamera = MarletEngine::SceneObject::Create("UICamera");
    // Set before the wake, as scene data would have set it.
    rig.manager->uiCamera = uiCamera->AddComponent<MarletEngine::Camera>();
    auto switcher = uiCamera->AddComponent<Game::UICamera>();
    rig.Wake();
    auto main = MarletEngine::SceneObject::Create("Main")->AddComponent<MarletEngine::Camera>();
    rig.manager->SetToMainCamera(main);
    EXPECT_THAT(main->CameraStack(), ElementsAre(rig.manager->UICamera()));
    // A camera in another camera's stack has to be an overlay. When the main camera goes away, the
    // UI camera returns to Base so that it can render by itself.
    switcher->MainCameraActivity();
    EXPECT_EQ(rig.manager->UICamera()->RenderType(), MarletEngine::CameraRenderType::Overlay);
    switcher->MainCameraDestroy();
    EXPECT_EQ(rig.manager->UICamera()->RenderType(), MarletEngine::CameraRenderType::Base);
}

// ---------------------------------------------------------------------------
// Notices

TEST(UIManagerPanels, LoadOpenCloseAndReleaseNotifyInOrder) {
    ManagerRig rig;
    rig.ListenToEvents();
    rig.Load<WindowWatcher>();  // hears the main layer
    // Drops the watcher's own InitUI and load notice, so the comparison below starts with
    // HomeMain.
    TakeLog();

    auto home = rig.Load<HomeMain>();
    auto open = rig.manager->OpenUI(home, false);
    // No hook of HomeMain waits, so the open is complete on return and needs no frame.
    ASSERT_TRUE(open.IsCompleted());
    EXPECT_EQ(open.Result(), home);
    rig.manager->CloseUI(home);
    (void)rig.manager->OpenUI(T_<HomeMain>(), false);
    rig.manager->ReleaseUI(T_<HomeMain>());
    // The order is not symmetric. An open runs the panel's hook, then the listeners, then the
    // event; a close tells the listeners first, while the panel is still open, then runs the hook
    // and the event. Releasing a shown panel runs that whole close before UnloadUI and the release
    // event.
    EXPECT_THAT(TakeLog(), ElementsAre(                                             //
                               "HomeMain.InitUI", "OnUILoader:HomeMain",             // load
                               "HomeMain.OpenUI", "WindowWatcher.heardOpen:HomeMain", "OnUIOpen:HomeMain",
                               "WindowWatcher.heardClose:HomeMain", "HomeMain.CloseUI", "OnUIClose:HomeMain",
                               "HomeMain.OpenUI", "WindowWatcher.heardOpen:HomeMain", "OnUIOpen:HomeMain",
                               // release of a shown panel closes it first
                               "WindowWatcher.heardClose:HomeMain", "HomeMain.CloseUI", "OnUIClose:HomeMain",
                               "HomeMain.UnloadUI", "OnUIRelease:HomeMain"));
    EXPECT_FALSE(rig.manager->IsLoader(T_<HomeMain>()));
    // The scene object is checked after a frame has run, since the table entry is gone at once but
    // the instance need not be.
    rig.driver.Step();
    EXPECT_FALSE(MarletEngine::Alive(home->SceneObject())) << "the instance went with its handle";

    // A later load makes a new panel.
    auto again = rig.Load<HomeMain>();
    EXPECT_NE(again, home);
    EXPECT_TRUE(MarletEngine::Alive(again->SceneObject()));
}

TEST(UIManagerPanels, LookupsFollowTheLoadAndTheOpenState) {
    ManagerRig rig;
    EXPECT_FALSE(rig.manager->IsLoader(T_<ShopPage>()));
    auto shop = rig.Load<ShopPage>();
    EXPECT_TRUE(rig.manager->IsLoader(T_<ShopPage>()));
    EXPECT_EQ(rig.manager->TryGetUI(T_<ShopPage>()), shop);
    // TryGetUI answers for any loaded panel, TryGetOpenedUI for an open one, so null here does not
    // mean that the panel is missing.
    EXPECT_EQ(rig.manager->TryGetOpenedUI(T_<ShopPage>()), nullptr) << "loaded, closed";
    (void)rig.manager->OpenUI(T_<ShopPage>(), false);
    EXPECT_EQ(rig.manager->TryGetOpenedUI(T_<ShopPage>()), shop);
    EXPECT_EQ(shop->SceneObject()->GetTransform()->Parent(), rig.canvases[UIType::PageUI]->GetTransform());
    EXPECT_EQ(shop->UIManager().get(), static_cast<Game::IUIManager*>(rig.manager.get()));
    const auto refs = rig.manager->GetUIReferenceManager(T_<ShopPage>());
    ASSERT_NE(refs, nullptr);
    EXPECT_EQ(refs->GetReference<MarletEngine::SceneObject>("@Root"), shop->SceneObject()) << "the instance, not the template";
    rig.manager->ReleaseUI(T_<SideMenu>());  // not loaded: nothing
    EXPECT_TRUE(shop->IsActivate());
}

TEST(UIManagerPanels, ARepeatedLoadCompletesWithThePanelAndAnnouncesNothing) {
    ManagerRig rig;
    rig.ListenToEvents();
    auto shop = rig.Load<ShopPage>();
    TakeLog();
    // The handle goes in already assigned instead of default, so the check below shows that a
    // repeated load clears it.
    AssetOperationHandle handle = Platform::AssetStore::LoadAssetAsync<MarletEngine::TextAsset>("none");
    auto again = rig.manager->LoaderUIAsync(T_<ShopPage>(), handle);
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_EQ(again.Result(), shop);
    EXPECT_FALSE(handle.IsValid()) << "nothing started";
    EXPECT_THAT(TakeLog(), ElementsAre());
}

TEST(UIManagerPanels, RequestsDuringAFirstLoadWaitForItsBoundPanel) {
    ManagerRig rig;
    rig.ListenToEvents();
    AssetOperationHandle first, second;
    // The first request starts the asset operation and gets a valid handle. The next two join that
    // load: the second handle stays invalid and neither task completes until the panel is bound
    // and initialised.
    auto load = rig.manager->LoaderUIAsync(T_<ShopPage>(), first);
    auto again = rig.manager->LoaderUIAsync(T_<ShopPage>(), second);
    auto open = rig.manager->LoaderAndOpenUI(T_<ShopPage>(), false);
    EXPECT_TRUE(first.IsValid());
    EXPECT_FALSE(second.IsValid());
    EXPECT_FALSE(again.IsCompleted());
    EXPECT_FALSE(open.IsCompleted()) << "the open waits for the load instead of opening an unbound panel";
    // The panel is in the table from the first request on, before it has a scene object, so a
    // non-null TryGetUI is no proof that it can be used.
    EXPECT_FALSE(rig.manager->TryGetUI(T_<ShopPage>())->IsActivate());

    // The open depends on the load, so once it completes the results of the other two tasks can be
    // read as well.
    ASSERT_TRUE(rig.Run(open));
    const auto panel = load.Result();
    EXPECT_EQ(again.Result(), panel);
    EXPECT_EQ(open.Result(), panel);
    EXPECT_TRUE(MarletEngine::Alive(panel->SceneObject()));
    EXPECT_TRUE(panel->IsActivate());
    const Journal log = TakeLog();
    EXPECT_EQ(Count(log, "ShopPage.InitUI"), 1);
    EXPECT_EQ(Count(log, "OnUILoader:ShopPage"), 1);
    EXPECT_EQ(Count(log, "ShopPage.OpenUI"), 1);
    EXPECT_EQ(rig.canvases[UIType::PageUI]->GetTransform()->ChildCount(), 1) << "one instance";
}

TEST(UIManagerPanels, AnOpenDuringTheFirstLoadOpensTheBoundPanel) {
    ManagerRig rig;
    AssetOperationHandle handle;
    auto load = rig.manager->LoaderUIAsync(T_<ShopPage>(), handle);
    // OpenUI also waits when a load is under way. For a class that was never requested it
    // completes at once with null instead.
    auto open = rig.manager->OpenUI(T_<ShopPage>(), false);
    EXPECT_FALSE(open.IsCompleted());
    ASSERT_TRUE(rig.Run(open));
    EXPECT_EQ(open.Result(), load.Result());
    EXPECT_TRUE(open.Result()->IsActivate());
    EXPECT_TRUE(MarletEngine::Alive(open.Result()->SceneObject()));
}

TEST(UIManagerPanels, AReleaseDuringTheFirstLoadFaultsItsRequests) {
    ManagerRig rig;
    AssetOperationHandle handle;
    auto load = rig.manager->LoaderUIAsync(T_<ShopPage>(), handle);
    auto open = rig.manager->LoaderAndOpenUI(T_<ShopPage>(), false);
    // The table entry goes at once, but the waiting tasks need frames to end. They end as faults,
    // so a caller never receives a released panel.
    rig.manager->ReleaseUI(T_<ShopPage>());
    EXPECT_FALSE(rig.manager->IsLoader(T_<ShopPage>()));
    ASSERT_TRUE(rig.Run(open));
    EXPECT_THROW((void)load.Result(), System::InvalidOperationException);
    EXPECT_THROW((void)open.Result(), System::InvalidOperationException);
    auto again = rig.Load<ShopPage>();
    EXPECT_TRUE(MarletEngine::Alive(again->SceneObject())) << "a later load starts afresh";
}

TEST(UIManagerPanels, AReleaseWhileInitUIWaitsFaultsItsRequestsAndAnnouncesNothing) {
    ManagerRig rig;
    rig.ListenToEvents();
    AssetOperationHandle handle;
    auto load = rig.manager->LoaderUIAsync(T_<SlowPage>(), handle);
    auto open = rig.manager->LoaderAndOpenUI(T_<SlowPage>(), false);
    // The gate appears once InitUI has been entered, so this stops after the template is bound and
    // before the load is done, a later point than in the test above.
    ASSERT_TRUE(rig.driver.RunUntil([] { return SlowPage::Gate() != nullptr; }, 20)) << "bound, InitUI waits";
    // Fetched before the release, which removes the panel from the table; the layer check at the
    // end still needs the object.
    const auto panel = rig.manager->TryGetUI(T_<SlowPage>());
    rig.manager->ReleaseUI(T_<SlowPage>());
    // Drops the lines of the release itself, so that whatever follows must come from the resumed
    // load or open.
    TakeLog();
    // Completing the gate runs the waiting load and open to their end inside this call, which is
    // why both are checked without another frame.
    SlowPage::Gate()->TrySetResult();
    ASSERT_TRUE(load.IsCompleted());
    ASSERT_TRUE(open.IsCompleted());
    EXPECT_THROW((void)load.Result(), System::InvalidOperationException);
    EXPECT_THROW((void)open.Result(), System::InvalidOperationException);
    EXPECT_THAT(TakeLog(), ElementsAre()) << "no load or open notice after the release";
    const auto pages = rig.manager->GetHandler(UIType::PageUI);
    EXPECT_FALSE(pages->IsOpen(panel)) << "a released panel must not enter the layer";
    EXPECT_TRUE(pages->ShowTables().empty());
}

TEST(UIManagerPanels, APanelReleasedByItsLoadNoticeLeavesNoListenerBehind) {
    ManagerRig rig;
    rig.manager->SetOnUILoader(Game::UIPanelAction([&](Panel p) { rig.manager->ReleaseUI(p); }));
    AssetOperationHandle handle;
    // The watcher has no template, so its load, the notice and the release inside the notice all
    // finish within this call.
    auto watcher = rig.manager->LoaderUIAsync(T_<WindowWatcher>(), handle);
    ASSERT_TRUE(watcher.IsCompleted());
    EXPECT_FALSE(rig.manager->IsLoader(T_<WindowWatcher>()));
    // Without this the load of BagWindow below would be released by the same notice.
    rig.manager->SetOnUILoader({});
    TakeLog();
    // BagWindow matches the watcher both by name and by the window layer, so a registration left
    // by either route would add a heardOpen line.
    rig.LoadAndOpen<BagWindow>();
    EXPECT_THAT(TakeLog(), ElementsAre("BagWindow.InitUI", "BagWindow.OpenUI"));
}

TEST(UIManagerPanels, AFailingFirstLoadFaultsEveryWaitingRequest) {
    ManagerRig rig;
    AssetOperationHandle first, second;
    auto load = rig.manager->LoaderUIAsync(T_<BrokenPage>(), first);
    auto again = rig.manager->LoaderUIAsync(T_<BrokenPage>(), second);
    auto open = rig.manager->LoaderAndOpenUI(T_<BrokenPage>(), false);
    ASSERT_TRUE(rig.Run(open));
    // The three tasks share one failure: each raises the error when its result is read, and InitUI
    // is not tried again for the requests that waited.
    for (auto* task : {&load, &again, &open}) {
        ASSERT_TRUE(task->IsCompleted());
        EXPECT_THROW((void)task->Result(), System::InvalidOperationException);
    }
    EXPECT_EQ(Count(Log(), "BrokenPage.InitUI"), 1);
    EXPECT_EQ(Count(Log(), "BrokenPage.OpenUI"), 0);
    EXPECT_TRUE(rig.engineLog.Sink().Contains("UIType Norq.ManagerTests.BrokenPage , "));
}

TEST(UIManagerPanels, LoaderAndOpenOnAnOpenPanelRunsTheLayerAgainNotTheHook) {
    ManagerRig rig;
    rig.ListenToEvents();
    auto shop = rig.LoadAndOpen<ShopPage>();
    TakeLog();
    auto again = rig.manager->LoaderAndOpenUI(T_<ShopPage>(), false);
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_EQ(again.Result(), shop);
    // The panel's OpenUI is skipped because it is already open, but the open event is raised for
    // each request, so its handlers must accept repeats.
    EXPECT_THAT(TakeLog(), ElementsAre("OnUIOpen:ShopPage"));
}

TEST(UIManagerPanels, ClosingAHiddenPanelDoesNothingAndItStillReleases) {
    ManagerRig rig;
    rig.ListenToEvents();
    auto shop = rig.LoadAndOpen<ShopPage>();
    rig.manager->HideUI(T_<ShopPage>());
    rig.manager->HideUI(T_<ShopPage>());  // announced though nothing was hidden
    TakeLog();
    rig.manager->CloseUI(T_<ShopPage>());
    EXPECT_THAT(TakeLog(), ElementsAre());
    // Hidden is a state within open: IsActivate stays true while IsShow is false, and the close
    // leaves both as they are.
    EXPECT_TRUE(shop->IsActivate());
    EXPECT_FALSE(shop->IsShow());
    rig.manager->ShowUI(shop);
    rig.manager->ShowUI(shop);  // shown: nothing
    rig.manager->HideUI(shop);
    rig.manager->ReleaseUI(shop);
    // A release of a hidden panel goes straight to UnloadUI. No CloseUI or OnUIClose is written,
    // unlike the release of a shown panel. The second ShowUI adds no line either.
    EXPECT_THAT(TakeLog(), ElementsAre("ShopPage.ShowUI", "OnUIShow:ShopPage", "ShopPage.HideUI", "OnUIHide:ShopPage",
                                       "ShopPage.UnloadUI", "OnUIRelease:ShopPage"));
    EXPECT_FALSE(rig.manager->IsLoader(T_<ShopPage>()));
}

TEST(UIManagerPanels, ReleasingFromTheReleaseEventLeavesTheTableSound) {
    ManagerRig rig;
    auto shop = rig.Load<ShopPage>();
    AssetOperationHandle handle;
    Game::ValueTask<Panel> home;
    // The event runs inside ReleaseUI. The entry must already be gone by then, or the inner
    // release would raise the event again and never end. The load of HomeMain also adds to the
    // table during the release, so no position in the table may be relied on across the event.
    rig.manager->SetOnUIRelease(Game::UIPanelAction([&](Panel) {
        rig.manager->ReleaseUI(T_<ShopPage>());  // again, from inside the release
        home = rig.manager->LoaderUIAsync(T_<HomeMain>(), handle);
    }));
    rig.manager->ReleaseUI(shop);
    EXPECT_FALSE(rig.manager->IsLoader(T_<ShopPage>()));
    EXPECT_TRUE(rig.manager->IsLoader(T_<HomeMain>()));
    EXPECT_TRUE(rig.Run(home));
}

TEST(UIManagerPanels, NoticesMayReleaseThePanelTheyAnnounce) {
    ManagerRig rig;
    rig.manager->SetOnUIOpen(Game::UIPanelAction([&](Panel p) { rig.manager->ReleaseUI(p); }));
    // The load and open still give the panel back after the event released it, so a caller can
    // hold a panel that is already unloaded.
    auto shop = rig.LoadAndOpen<ShopPage>();
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(rig.manager->IsLoader(T_<ShopPage>()));
    EXPECT_TRUE(shop->IsUnload());

    // Cleared so that the next panels survive their open and reach the hide and close events.
    rig.manager->SetOnUIOpen({});
    rig.manager->SetOnUIClose(Game::UIPanelAction([&](Panel p) { rig.manager->ReleaseUI(p); }));
    rig.manager->SetOnUIHide(Game::UIPanelAction([&](Panel p) { rig.manager->ReleaseUI(p); }));
    auto home = rig.LoadAndOpen<HomeMain>();
    rig.manager->HideUI(home);
    EXPECT_FALSE(rig.manager->IsLoader(T_<HomeMain>()));
    auto hint = rig.LoadAndOpen<HintFloat>();
    rig.manager->CloseUI(hint);
    EXPECT_FALSE(rig.manager->IsLoader(T_<HintFloat>()));
    // Releasing from the close event must not put the panel back into its layer.
    EXPECT_FALSE(rig.manager->GetHandler(UIType::FloatUI)->IsOpen(hint));
}

// Sequences around an open: "open" (through the manager), "close", "release", and "end"
// (FadePage's animation ends). A page listener hears every page.
TEST(UIManagerPanels, OpenNoticesOnlyForPanelsStillOpen) {
    // One sequence with its expected journal; `open` is the state expected after the last step.
    struct Case {
        const char* name;
        const System::Type* type;
        std::vector<std::string> steps;
        Journal journal;
        bool open;
        // Run by the panel's own OnOpenUI.
        std::function<void(Game::UIManager&, const System::Type*)> onOpen = nullptr;
        // Loaded before the steps; else "loaderAndOpen" loads it and "frames" lets the load end.
        bool loaded = true;
    };
    const auto* fade = T_<FadePage>();
    const auto* shop = T_<ShopPage>();
    // In the first case the gate holds OpenUI, so the second open joins it: the hook is written
    // once, but both requests announce, which gives two pairs of lines. In the second the close is
    // kept until the open is done; CloseUI then runs, but no open was announced, so no close is.
    // In the third the later open withdraws that close, and a single pair remains although two
    // opens were asked for.
    const Case cases[] = {
        {"a second open while the first waits joins it",
         fade,
         {"open", "open", "end"},
         {"FadePage.OpenUI", "PageWatcher.heardOpen:FadePage", "OnUIOpen:FadePage", "PageWatcher.heardOpen:FadePage",
          "OnUIOpen:FadePage"},
         true},
        {"a close while the open waits closes it once the open is done, unannounced",
         fade,
         {"open", "close", "end"},
         {"FadePage.OpenUI", "FadePage.CloseUI"},
         false},
        {"an open after that close keeps it open",
         fade,
         {"open", "close", "open", "end"},
         {"FadePage.OpenUI", "PageWatcher.heardOpen:FadePage", "OnUIOpen:FadePage"},
         true},
        {"closed by its own OnOpenUI: no open notice",
         shop,
         {"open"},
         {"ShopPage.OpenUI", "PageWatcher.heardClose:ShopPage", "ShopPage.CloseUI", "OnUIClose:ShopPage"},
         false,
         [](Game::UIManager& m, const System::Type* t) { m.CloseUI(t); }},
        {"released by its own OnOpenUI: no open notice",
         shop,
         {"open"},
         {"ShopPage.OpenUI", "PageWatcher.heardClose:ShopPage", "ShopPage.CloseUI", "OnUIClose:ShopPage",
          "ShopPage.UnloadUI", "OnUIRelease:ShopPage"},
         false,
         [](Game::UIManager& m, const System::Type* t) { m.ReleaseUI(t); }},
        {"a close before the load is done cancels the open",
         fade,
         {"loaderAndOpen", "close", "frames", "end"},
         {"FadePage.InitUI", "OnUILoader:FadePage"},
         false,
         nullptr,
         false},
        {"an open after that close opens it, announced once",
         fade,
         {"loaderAndOpen", "close", "loaderAndOpen", "frames", "end"},
         {"FadePage.InitUI", "OnUILoader:FadePage", "FadePage.OpenUI", "PageWatcher.heardOpen:FadePage",
          "OnUIOpen:FadePage"},
         true,
         nullptr,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManagerRig rig;
        // Loaded before the events are recorded, and it shares the page layer with the panels of
        // the cases, so it hears their opens and closes.
        rig.Load<PageWatcher>();
        Panel panel;
        // For the other cases the panel stays null here, because the load is part of the steps.
        if (c.loaded) {
            Platform::AssetOperationHandle handle;
            auto load = rig.manager->LoaderUIAsync(c.type, handle);
            ASSERT_TRUE(rig.Run(load));
            panel = load.Result();
        }
        if (c.onOpen) {
            auto* manager = rig.manager.get();
            const auto* type = c.type;
            auto onOpen = c.onOpen;
            // Holds copies and a plain manager pointer, so the action does not refer to variables
            // of this block, which end before the steps run it.
            panel->OnOpenUI = System::Action<>([manager, type, onOpen] { onOpen(*manager, type); });
        }
        // Comes after the load above, so OnUILoader appears just in the cases that load during
        // their steps.
        rig.ListenToEvents();
        TakeLog();
        // The tasks are kept because an open may wait for a later "end" step; they are checked
        // when all the steps are done.
        std::vector<Game::ValueTask<Panel>> opens;
        for (const auto& step : c.steps) {
            if (step == "open") opens.push_back(rig.manager->OpenUI(c.type, false));
            if (step == "loaderAndOpen") opens.push_back(rig.manager->LoaderAndOpenUI(c.type, false));
            if (step == "close") rig.manager->CloseUI(c.type);
            if (step == "frames") {
                // The condition never holds and the limit is one, so each call advances one frame,
                // ten in all.
                for (int i = 0; i < 10; ++i) rig.driver.RunUntil([] { return false; }, 1);
            }
            // The gate can be null: when the close cancels the open before the load is done,
            // OpenUI never runs and nothing waits.
            if (step == "end" && FadePage::Gate()) FadePage::Gate()->TrySetResult();
            // Finds the panel right after the step that requested it, since the table holds it
            // while it is still loading.
            if (!panel) panel = rig.manager->TryGetUI(c.type);
        }
        EXPECT_THAT(TakeLog(), ::testing::ElementsAreArray(c.journal));
        // A released panel may still hold its flag, so both conditions are needed to call it open.
        EXPECT_EQ(panel->IsActivate() && !panel->IsUnload(), c.open);
        EXPECT_EQ(rig.manager->GetHandler(UIType::PageUI)->IsOpen(panel), c.open);
        for (auto& open : opens) {
            // Reports the waiting task and goes on, so that the result of an unfinished task is
            // not read.
            if (!open.IsCompleted()) {
                ADD_FAILURE() << "an open still waits";
                continue;
            }
            // An open that was cancelled or closed again still completes with the panel and is not
            // a fault, so a caller has to check the panel's state.
            EXPECT_EQ(open.Result(), panel);
        }
    }
}

// ---------------------------------------------------------------------------
// Template keys

TEST(UIManagerPanels, TemplatesAreFoundByClassNameOrTheirRename) {
    ManagerRig rig;
    struct Case {
        Panel panel;
        std::string path;
    };
    // The path lookup needs just an object of the class, not a loaded panel. The store turns
    // "Hint-Float" into "hintfloat", which equals the class's key. "Odd_Page" becomes "oddpage" in
    // the store while the class asks for "odd_page", so nothing matches and the path is empty.
    for (const auto& c : {Case{std::make_shared<ShopPage>(), "ShopPage"},
                          Case{std::make_shared<HintFloat>(), "Hint-Float"},  // "-" dropped on the store's side
                          Case{std::make_shared<RenamedPage>(), "StoreFront"},
                          Case{std::make_shared<Odd_Page>(), ""}}) {  // "_" kept on the class's side
        EXPECT_EQ(rig.manager->TryGetUIPath(c.panel), c.path) << c.panel->GetType()->Name();
    }
    EXPECT_TRUE(rig.engineLog.Sink().Contains("没有找到对应的资源 对象名称 odd_page"));

    auto renamed = rig.LoadAndOpen<RenamedPage>();
    EXPECT_EQ(renamed->ResourceLocation()->PrimaryKey(), "StoreFront");
    auto odd = rig.Load<Odd_Page>();
    // A panel without template still loads and counts as loaded, but its location and scene object
    // are null, and the failure shows when it is opened.
    EXPECT_EQ(odd->ResourceLocation(), nullptr);
    EXPECT_EQ(odd->SceneObject(), nullptr) << "loaded without template";
    // Cleared so that the count below covers this one open.
    rig.engineLog.Sink().Clear();
    auto open = rig.manager->OpenUI(T_<Odd_Page>(), false);
    ASSERT_TRUE(open.IsCompleted()) << "a failed open is a faulted task, not a raise";
    EXPECT_THROW((void)open.Result(), System::NullReferenceException) << "it cannot be opened";
    int lines = 0;
    // Adds one for each log line that contains the text.
    for (const auto& line : rig.engineLog.Sink().Texts()) lines += line.find("has no canvas group") != std::string::npos;
    EXPECT_EQ(lines, 2) << "logged by the panel's open and again by the open by class";
    rig.manager->ReleaseUI(T_<Odd_Page>());
    EXPECT_FALSE(rig.manager->IsLoader(T_<Odd_Page>())) << "released in one call";
}

// ---------------------------------------------------------------------------
// Errors

TEST(UIManagerErrors, RequestsTheManagerCannotServe) {
    ManagerRig rig;
    auto open = rig.manager->OpenUI(T_<ShopPage>(), false);
    ASSERT_TRUE(open.IsCompleted());
    // A class that was never requested is not a fault: the open completes with null and leaves a
    // log line.
    EXPECT_EQ(open.Result(), nullptr);
    EXPECT_TRUE(rig.engineLog.Sink().Contains("Norq.ManagerTests.ShopPage is Not Loader"));

    AssetOperationHandle handle;
    // The error is raised by the call itself, before any task is returned, and the class is not
    // left in the table.
    EXPECT_THROW((void)rig.manager->LoaderUIAsync(T_<NotAPanel>(), handle), System::InvalidCastException);
    EXPECT_FALSE(rig.manager->IsLoader(T_<NotAPanel>()));

    // No handler serves the message layer: the panel stays, unloaded, for a later try.
    EXPECT_THROW((void)rig.manager->LoaderUIAsync(T_<NoticeMessage>(), handle), System::KeyNotFoundException);
    // Unlike the class that is no panel, this one keeps its table entry, so IsLoader is true
    // although the panel is still unloaded.
    ASSERT_TRUE(rig.manager->IsLoader(T_<NoticeMessage>()));
    EXPECT_TRUE(rig.manager->TryGetUI(T_<NoticeMessage>())->IsUnload());
    auto loadAndOpen = rig.manager->LoaderAndOpenUI(T_<NoticeMessage>(), false);
    // The same missing handler is reported in another way here: LoaderAndOpenUI returns normally
    // and the error comes out when the result is read, while LoaderUIAsync raises at the call.
    EXPECT_THROW((void)loadAndOpen.Result(), System::KeyNotFoundException);

    // HomeMain was never loaded in this test; the lookup gives null and logs the class instead of
    // raising.
    EXPECT_EQ(rig.manager->GetUIReferenceManager(T_<HomeMain>()), nullptr);
    EXPECT_TRUE(rig.engineLog.Sink().Contains("目標對象沒有ReferenceManager！ Norq.ManagerTests.HomeMain"));
}

}  // namespace
}  // namespace Norq::ManagerTests
