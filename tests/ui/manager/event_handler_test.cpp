/*
 * Checks how listeners are told of panels opening and closing, both through a whole manager and
 * against a bare UIEventHandler. A listener is registered when it is loaded, by the class names
 * and by the layer mask it gives, and panels opened or closed later are reported to it. The helper
 * panels let a test choose the mask, choose the opened layer, or fail inside a notice. Results are
 * read from the shared journal through TakeLog, which also empties it, so each check covers just
 * what happened since the previous take.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "manager_fixture.h"
#include "platform/core/exceptions.h"

namespace Norq::ManagerTests {

// Raises from its notice.
class RaisingWatcher : public Listener<RaisingWatcher> {
    NORQ_OBJECT(RaisingWatcher)
public:
    RaisingWatcher() = default;
    static constexpr auto kMask = UIType::PageUI;
    static std::vector<std::string> Names() { return {}; }

protected:
    void Heard(const char* what, const Panel& guiBase) override {
        // The base call comes first so that the journal shows the notice arrived before the
        // exception leaves this method.
        Listener::Heard(what, guiBase);
        throw System::InvalidOperationException("listener failed");
    }
};

// Listens by the layer mask it is given.
class MaskWatcher : public Listener<MaskWatcher> {
    NORQ_OBJECT(MaskWatcher)
public:
    MaskWatcher() = default;
    static constexpr auto kMask = UIType::deflat;  // unused: the mask below answers
    static std::vector<std::string> Names() { return {}; }
    ::Norq::Game::UIType OpenListeningType() const override { return mask; }
    ::Norq::Game::UIType CloseListeningType() const override { return mask; }
    ::Norq::Game::UIType mask = ::Norq::Game::UIType::deflat;
};

// A panel of the layer it is given.
class AnyLayerPanel : public Game::AGuiBase {
    NORQ_OBJECT(AnyLayerPanel)
public:
    AnyLayerPanel() = default;
    ::Norq::Game::UIType UIType() const override { return layer; }
    // Set this before the panel is handed to a handler, since UIType() answers with its current
    // value.
    Game::UIType layer = Game::UIType::deflat;
};

}  // namespace Norq::ManagerTests

NORQ_TYPE(Norq::ManagerTests::RaisingWatcher) {
    b.Base<Norq::Game::AGuiBase>().Interfaces<Norq::Game::IOpenUIEvent, Norq::Game::ICloseUIEvent>().Ctor<>();
}
NORQ_TYPE(Norq::ManagerTests::MaskWatcher) {
    b.Base<Norq::Game::AGuiBase>().Interfaces<Norq::Game::IOpenUIEvent, Norq::Game::ICloseUIEvent>().Ctor<>();
}
NORQ_TYPE(Norq::ManagerTests::AnyLayerPanel) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }

namespace Norq::ManagerTests {
namespace {

using ::testing::ElementsAre;

template <class T>
const System::Type* T_() {
    return System::TypeOf<T>();
}

// Both watchers are loaded before any panel opens. BagWindow matches WindowWatcher twice, once by
// name and once by layer, so a single open gives two entries; HomeMain matches once.
TEST(UIEventHandler, ListenersHearByNameThenByLayer) {
    ManagerRig rig;
    rig.Load<WindowWatcher>();
    rig.Load<GuideWatcher>();
    rig.LoadAndOpen<ShopPage>();
    rig.LoadAndOpen<BagWindow>();
    rig.LoadAndOpen<HomeMain>();
    // The expected log puts the close notices ahead of BagWindow.CloseUI, while open notices
    // follow the panel's own OpenUI. A listener thus hears of a close before the panel has run its
    // closing step.
    rig.manager->CloseUI(T_<BagWindow>());
    EXPECT_THAT(TakeLog(), ElementsAre("WindowWatcher.InitUI", "GuideWatcher.InitUI",  //
                                       "ShopPage.InitUI", "ShopPage.OpenUI",           // a page: nobody hears
                                       "BagWindow.InitUI", "BagWindow.OpenUI",         //
                                       "WindowWatcher.heardOpen:BagWindow",            // by name
                                       "WindowWatcher.heardOpen:BagWindow",            // by layer
                                       "HomeMain.InitUI", "HomeMain.OpenUI", "WindowWatcher.heardOpen:HomeMain",
                                       "WindowWatcher.heardClose:BagWindow", "WindowWatcher.heardClose:BagWindow",
                                       "BagWindow.CloseUI"));
    // The Guideline bit registers nothing.

    rig.manager->ReleaseUI(T_<WindowWatcher>());
    (void)rig.manager->OpenUI(T_<BagWindow>(), false);
    // BagWindow was closed but stays loaded, so this second open logs no InitUI.
    EXPECT_THAT(TakeLog(), ElementsAre("WindowWatcher.UnloadUI", "BagWindow.OpenUI")) << "released: hears nothing";
}

// With the mask MainUI | WindowUI, opening a MainUI panel gives one notice and opening a PageUI
// panel gives none. Guideline and deflat give none even when mask and panel layer are equal.
TEST(UIEventHandler, ALayerMaskHearsItsSetBitsExceptGuidelineAndDeflat) {
    struct Case {
        UIType mask, opened;
        int heard;
    };
    for (const auto& c : {Case{UIType::MainUI | UIType::WindowUI, UIType::MainUI, 1},
                          Case{UIType::MainUI | UIType::WindowUI, UIType::WindowUI, 1},
                          Case{UIType::MainUI | UIType::WindowUI, UIType::PageUI, 0},
                          Case{UIType::ControllerUI | UIType::LoadingUI, UIType::LoadingUI, 1},
                          Case{UIType::Guideline, UIType::Guideline, 0},
                          Case{UIType::deflat, UIType::deflat, 0}}) {
        SCOPED_TRACE(Game::ToText(c.mask) + " hearing " + Game::ToText(c.opened));
        ManagerRig rig;
        Game::UIEventHandler handler;
        // The watcher lists no names, so a notice here can come from the layer mask alone.
        auto watcher = std::make_shared<MaskWatcher>();
        watcher->mask = c.mask;
        auto panel = std::make_shared<AnyLayerPanel>();
        panel->layer = c.opened;
        // The mask must be set by now, because this call registers the listener.
        handler.LoaderUI(watcher);
        handler.OpenUI(panel);
        handler.CloseUI(panel);
        const Journal log = TakeLog();
        // Counting exact entries tells a missed notice from a doubled one, and leaves other
        // journal entries out of the check.
        EXPECT_EQ(std::count(log.begin(), log.end(), "MaskWatcher.heardOpen:AnyLayerPanel"), c.heard);
        EXPECT_EQ(std::count(log.begin(), log.end(), "MaskWatcher.heardClose:AnyLayerPanel"), c.heard);
    }
}

// The handler is called directly, without the manager, so the panels' own InitUI and OpenUI steps
// do not run and the journal holds notices alone.
TEST(UIEventHandler, ALoadedListenerIsRegisteredOnce) {
    ManagerRig rig;
    Game::UIEventHandler handler;
    auto watcher = std::make_shared<WindowWatcher>();
    auto window = std::make_shared<BagWindow>();
    handler.LoaderUI(watcher);
    handler.LoaderUI(watcher);
    handler.OpenUI(window);
    // Two entries are one by name and one by layer. If the second LoaderUI call had registered the
    // watcher again, there would be four.
    EXPECT_THAT(TakeLog(), ElementsAre("WindowWatcher.heardOpen:BagWindow", "WindowWatcher.heardOpen:BagWindow"));
    handler.RemoveGuiBase(watcher);
    EXPECT_FALSE(handler.IsRegistered(watcher.get()));
    handler.OpenUI(window);
    handler.RemoveGuiBase(watcher);  // not registered: nothing
    EXPECT_THAT(TakeLog(), ElementsAre());
}

// ReleasingWatcher is loaded first and so is told first. Its notice releases PageWatcher while the
// handler is still going through its listeners, so the handler must cope with its registrations
// changing during a pass.
TEST(UIEventHandler, AListenerReleasingAnotherDuringANoticeSkipsIt) {
    ManagerRig rig;
    rig.Load<ReleasingWatcher>();
    rig.Load<PageWatcher>();
    TakeLog();
    rig.LoadAndOpen<ShopPage>();
    EXPECT_THAT(TakeLog(), ElementsAre("ShopPage.InitUI", "ShopPage.OpenUI", "ReleasingWatcher.heardOpen:ShopPage",
                                       "PageWatcher.UnloadUI"))
        << "the released listener is not called in the pass that released it";
    EXPECT_FALSE(rig.manager->IsLoader(T_<PageWatcher>()));
    rig.manager->CloseUI(T_<ShopPage>());
    // ReleasingWatcher asks for PageWatcher's release again on this notice; as that one is already
    // gone, no second UnloadUI appears.
    EXPECT_THAT(TakeLog(), ElementsAre("ReleasingWatcher.heardClose:ShopPage", "ShopPage.CloseUI"));
}

// PageWatcher is loaded after RaisingWatcher and would be told next. Its absence from the journal
// shows that the exception ended the pass.
TEST(UIEventHandler, ARaisingListenerStopsTheNoticeAndReachesTheCaller) {
    ManagerRig rig;
    rig.Load<RaisingWatcher>();
    rig.Load<PageWatcher>();
    auto shop = rig.Load<ShopPage>();
    TakeLog();
    auto open = rig.manager->OpenUI(shop, false);
    // The exception travels in the returned task and is raised when the result is read, not by the
    // OpenUI call itself.
    EXPECT_THROW((void)open.Result(), System::InvalidOperationException);
    EXPECT_THAT(TakeLog(), ElementsAre("ShopPage.OpenUI", "RaisingWatcher.heardOpen:ShopPage"));
    EXPECT_TRUE(rig.engineLog.Sink().Contains("listener failed"));
}

}  // namespace
}  // namespace Norq::ManagerTests
