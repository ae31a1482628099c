/*
 * Checks groups, which load, open, hide, show, close and release several panels as one unit, child
 * groups included. A group names its panels in LoaderUIs and may add an asynchronous step in
 * UIGroupLoader; the test groups vary these two and whether loads are reported. GroupRig makes the
 * shop group and attaches the side group, but loads nothing until LoadGroup or a test does so. A
 * group must be loaded before its operations have an effect, and released before a further load
 * does any work. Destroying it also takes its children out of the manager and the world.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "manager_fixture.h"
#include "platform/core/exceptions.h"
#include "toolbox/world/world.h"
#include "ui/extension_ui_manager.h"

namespace Norq::ManagerTests {

// A page with its hint; its loading step adds the side group.
class ShopGroup : public Game::UIGroup {
    NORQ_OBJECT(ShopGroup)
public:
    ShopGroup() = default;

protected:
    // The order matters: panels are listed in it after a load and unloaded in the reverse of it on
    // release.
    std::vector<const System::Type*> LoaderUIs() override {
        return {System::TypeOf<ShopPage>(), System::TypeOf<HintFloat>()};
    }
    Game::ValueTask<> UIGroupLoader() override {
        Log().push_back("ShopGroup.UIGroupLoader");
        return {};
    }
};

// Used as the child group. Its loading step is complete at once unless a gate is set, which lets a
// test hold the load open for as long as it needs.
class SideGroup : public Game::UIGroup {
    NORQ_OBJECT(SideGroup)
public:
    SideGroup() = default;
    // When set, the loading step waits for it.
    std::shared_ptr<Game::TaskCompletionSource<>> gate;

protected:
    std::vector<const System::Type*> LoaderUIs() override { return {System::TypeOf<SideMenu>()}; }
    // The gate is looked up when the step runs, so it has to be set before the load starts.
    Game::ValueTask<> UIGroupLoader() override { return gate ? gate->Task() : Game::ValueTask<>(); }
};

class QuietGroup : public Game::UIGroup {
    NORQ_OBJECT(QuietGroup)
public:
    QuietGroup() = default;
    // Answering false keeps this group's loads from being reported to the loader helper.
    bool IsAddToLoaderHandle() const override { return false; }

protected:
    std::vector<const System::Type*> LoaderUIs() override { return {System::TypeOf<HomeMain>()}; }
    Game::ValueTask<> UIGroupLoader() override { return {}; }
};

// Its one panel throws while being set up as long as BrokenPage::Fail() is true, which is how a
// test makes a group load fail.
class BrokenGroup : public Game::UIGroup {
    NORQ_OBJECT(BrokenGroup)
public:
    BrokenGroup() = default;

protected:
    std::vector<const System::Type*> LoaderUIs() override { return {System::TypeOf<BrokenPage>()}; }
    Game::ValueTask<> UIGroupLoader() override { return {}; }
};

}  // namespace Norq::ManagerTests

NORQ_TYPE(Norq::ManagerTests::ShopGroup) { b.Base<Norq::Game::UIGroup>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::SideGroup) { b.Base<Norq::Game::UIGroup>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::QuietGroup) { b.Base<Norq::Game::UIGroup>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::BrokenGroup) { b.Base<Norq::Game::UIGroup>().Ctor<>(); }

namespace Norq::ManagerTests {
namespace {

using Game::ExtensionUIManager;
using ::testing::ElementsAre;

// Gives the class names in the order of the list, so that tests can compare order as well as
// content.
std::vector<std::string> Names(const std::vector<Panel>& panels) {
    std::vector<std::string> out;
    for (const auto& p : panels) out.push_back(p->GetType()->Name());
    return out;
}

// The shop group with its side group, made and loaded through the manager.
struct GroupRig : ManagerRig {
    // Member initialisers run after the ManagerRig base is built, so the manager exists here. Keep
    // group declared before side, which is made from it.
    std::shared_ptr<ShopGroup> group = manager->CreateGroup<ShopGroup>();
    // The side group joins its parent before any load, so loading the shop group loads it too.
    std::shared_ptr<Game::UIGroup> side = group->AddChildGroup(System::TypeOf<SideGroup>());

    void LoadGroup() {
        auto load = manager->TryLoaderGroup<ShopGroup>();
        // A failed ASSERT leaves this helper only, not the test that called it; the test then runs
        // on and may report further failures.
        ASSERT_TRUE(Run(load));
        EXPECT_EQ(load.Result(), group);
    }
    bool AllOpen(bool open) const {
        for (const auto& p : group->CurrentAllUIBase()) {
            if (p->IsActivate() != open) return false;
        }
        // The side group is expected to be loaded: at(0) throws if it has no panel, rather than
        // passing quietly.
        return side->CurrentAllUIBase().at(0)->IsActivate() == open;
    }
};

// The template form of CreateGroup may be repeated and returns the group already made.
TEST(UIGroups, ManagerMakesOneGroupPerClassInTheDefaultWorld) {
    GroupRig rig;
    EXPECT_EQ(rig.manager->CreateGroup<ShopGroup>(), rig.group);
    EXPECT_EQ(Game::World::DefaultWorld()->GetEntity(rig.group->InstanceID()), rig.group);
    EXPECT_EQ(rig.manager->GetGroup(System::TypeOf<SideGroup>()), rig.side) << "a child is listed by the manager too";
    // Adding the same class again returns the existing child, and the child count stays at 1.
    EXPECT_EQ(rig.group->AddChildGroup(System::TypeOf<SideGroup>()), rig.side);
    EXPECT_EQ(rig.group->GetChildLength(), 1);
    EXPECT_EQ(ExtensionUIManager::GetChildGroup<SideGroup>(rig.group), rig.side);
    EXPECT_EQ(ExtensionUIManager::GetGroup<ShopGroup>(rig.manager), rig.group);
    EXPECT_EQ(rig.side->Parent(), rig.group);
    // Unlike the template form, the form taking a type refuses a class that already has a group.
    EXPECT_THROW(rig.manager->CreateGroup(System::TypeOf<ShopGroup>()), System::ArgumentException);
    EXPECT_THROW(rig.manager->CreateGroup(System::TypeOf<ShopPage>()), System::InvalidCastException);
}

TEST(UIGroups, LoadCompletesAfterThePanelsAndTheChildGroups) {
    GroupRig rig;
    auto load = rig.manager->TryLoaderGroup<ShopGroup>();
    EXPECT_FALSE(load.IsCompleted());
    // IsLoader turns true when the load starts, not when it ends; wait on the task to know that
    // the panels are there.
    EXPECT_TRUE(rig.group->IsLoader());
    ASSERT_TRUE(rig.Run(load));
    EXPECT_THAT(Names(rig.group->CurrentAllUIBase()), ElementsAre("ShopPage", "HintFloat"));
    EXPECT_THAT(Names(rig.side->CurrentAllUIBase()), ElementsAre("SideMenu"));
    // Two panels of the shop group and one of the side group make 3, so the child's load is
    // reported as well.
    EXPECT_EQ(rig.loaderHelper->added, 3) << "every template's load reported";

    TakeLog();
    auto again = rig.group->Load();
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_EQ(again.Result(), rig.group);
    // An empty journal also shows that the group's own loading step, which writes an entry, did
    // not run a second time.
    EXPECT_THAT(TakeLog(), ElementsAre()) << "nothing loaded again";
    EXPECT_EQ(rig.loaderHelper->added, 3);
}

TEST(UIGroups, LoadWaitsForAChildGroupStillLoading) {
    GroupRig rig;
    auto gate = std::make_shared<Game::TaskCompletionSource<>>();
    std::dynamic_pointer_cast<SideGroup>(rig.side)->gate = gate;
    auto load = rig.manager->TryLoaderGroup<ShopGroup>();
    // These frames let the parent's own panels arrive while the gate still holds the child, which
    // separates the two parts of the wait.
    rig.driver.StepFrames(10);
    EXPECT_EQ(rig.group->CurrentAllUIBase().size(), 2u) << "its own panels are in";
    EXPECT_FALSE(load.IsCompleted()) << "the child group is still loading";
    // Completing the gate lets the child finish, and the parent's task can then complete with it.
    gate->TrySetResult();
    ASSERT_TRUE(rig.Run(load));
    EXPECT_EQ(load.Result(), rig.group);
    EXPECT_THAT(Names(rig.side->CurrentAllUIBase()), ElementsAre("SideMenu"));
}

// Each step looks at the group's own panels and at the side group's, since an operation that
// stopped at the parent would leave the child's panel unchanged.
TEST(UIGroups, OpenHideShowCloseReachEveryPanelAndChild) {
    GroupRig rig;
    rig.LoadGroup();
    auto open = ExtensionUIManager::OpenGroup<ShopGroup>(rig.manager);
    ASSERT_TRUE(open.IsCompleted());
    EXPECT_TRUE(rig.AllOpen(true));
    ExtensionUIManager::HideGroup<ShopGroup>(rig.manager);
    EXPECT_FALSE(rig.group->CurrentAllUIBase()[0]->IsShow());
    EXPECT_FALSE(rig.side->CurrentAllUIBase()[0]->IsShow());
    ExtensionUIManager::ShowGroup<ShopGroup>(rig.manager);
    EXPECT_TRUE(rig.group->CurrentAllUIBase()[1]->IsShow());
    EXPECT_TRUE(rig.side->CurrentAllUIBase()[0]->IsShow());
    ExtensionUIManager::CloseGroup<ShopGroup>(rig.manager);
    EXPECT_TRUE(rig.AllOpen(false));
}

// Releasing through the manager bypasses the group, so the group has to drop the panel from its
// list on its own. Otherwise the later open would still deal with a panel that is gone.
TEST(UIGroups, APanelReleasedOnItsOwnLeavesTheGroup) {
    GroupRig rig;
    rig.LoadGroup();
    rig.manager->ReleaseUI(System::TypeOf<HintFloat>());
    EXPECT_THAT(Names(rig.group->CurrentAllUIBase()), ElementsAre("ShopPage"));
    auto open = rig.group->Open();
    ASSERT_TRUE(open.IsCompleted());
    EXPECT_FALSE(rig.manager->IsLoader(System::TypeOf<HintFloat>())) << "not loaded again by the open";
    EXPECT_TRUE(rig.group->CurrentAllUIBase()[0]->IsActivate());
}

TEST(UIGroups, ReleaseGoesLastLoadedFirstThenTheChildren) {
    GroupRig rig;
    rig.LoadGroup();
    TakeLog();
    rig.group->Release();
    const Journal log = TakeLog();
    // HintFloat was loaded after ShopPage and is unloaded before it. The child's SideMenu comes
    // last, after all of the parent's panels.
    EXPECT_THAT(log, ElementsAre("HintFloat.UnloadUI", "ShopPage.UnloadUI", "SideMenu.UnloadUI"));
    EXPECT_FALSE(rig.group->IsLoader());
    EXPECT_TRUE(rig.group->CurrentAllUIBase().empty());
    EXPECT_FALSE(rig.side->IsLoader());
    EXPECT_FALSE(rig.manager->IsLoader(System::TypeOf<ShopPage>()));

    // A released group does nothing until it loads again.
    auto open = rig.group->Open();
    ASSERT_TRUE(open.IsCompleted());
    rig.group->Close();
    rig.group->Release();
    EXPECT_THAT(TakeLog(), ElementsAre());
    // A release is not final: the same group object can load again and gets its full list of
    // panels back.
    rig.LoadGroup();
    EXPECT_THAT(Names(rig.group->CurrentAllUIBase()), ElementsAre("ShopPage", "HintFloat"));
}

TEST(UIGroups, DestroyingAGroupReleasesItAndItsChildren) {
    GroupRig rig;
    rig.LoadGroup();
    ExtensionUIManager::DestroyGroup<ShopGroup>(rig.manager);
    // An instance id of 0 marks a group that has been destroyed. The rig still holds pointers to
    // both groups, so they can be questioned after they have left the manager and the world.
    EXPECT_EQ(rig.group->InstanceID(), 0);
    EXPECT_EQ(rig.manager->GetGroup(System::TypeOf<ShopGroup>()), nullptr);
    EXPECT_FALSE(rig.manager->IsLoader(System::TypeOf<ShopPage>()));
    EXPECT_FALSE(rig.manager->IsLoader(System::TypeOf<SideMenu>()));
    EXPECT_EQ(rig.side->InstanceID(), 0) << "the child entity went with it";
}

// If the manager kept the destroyed child listed, CreateGroup would hand back the dead object
// instead of making a new one.
TEST(UIGroups, DestroyingAParentForgetsItsChildrenSoTheyCanBeMadeAnew) {
    GroupRig rig;
    rig.LoadGroup();
    ExtensionUIManager::DestroyGroup<ShopGroup>(rig.manager);
    EXPECT_EQ(ExtensionUIManager::GetGroup<SideGroup>(rig.manager), nullptr) << "no disposed child in the table";
    EXPECT_THROW(ExtensionUIManager::DestroyGroup<SideGroup>(rig.manager), System::Exception);

    auto side = rig.manager->CreateGroup<SideGroup>();
    EXPECT_NE(side, rig.side);
    EXPECT_NE(side->InstanceID(), 0);
    // Made directly through the manager, the new side group has no parent here and loads on its
    // own.
    auto load = side->Load();
    ASSERT_TRUE(rig.Run(load));
    EXPECT_TRUE(rig.manager->IsLoader(System::TypeOf<SideMenu>()));
    ExtensionUIManager::DestroyGroup<SideGroup>(rig.manager);
    EXPECT_FALSE(rig.manager->IsLoader(System::TypeOf<SideMenu>())) << "destroying it released its panel";
}

// The parent must forget the child too, or its next load would reach a destroyed group.
TEST(UIGroups, AChildDestroyedOnItsOwnLeavesItsParent) {
    GroupRig rig;
    rig.LoadGroup();
    ExtensionUIManager::DestroyGroup<SideGroup>(rig.manager);
    EXPECT_EQ(rig.group->GetChildGroup(System::TypeOf<SideGroup>()), nullptr);
    // The release is needed first, because loading a group that is already loaded does nothing and
    // would prove nothing about the missing child.
    rig.group->Release();
    rig.LoadGroup();
    EXPECT_FALSE(rig.manager->IsLoader(System::TypeOf<SideMenu>())) << "the destroyed child loads nothing";

    auto side = rig.group->AddChildGroup(System::TypeOf<SideGroup>());
    EXPECT_NE(side, rig.side);
    EXPECT_EQ(rig.manager->GetGroup(System::TypeOf<SideGroup>()), side);
    // The new child was added while its parent was loaded, so the parent is released and loaded
    // again to take the child through a full load.
    rig.group->Release();
    rig.LoadGroup();
    EXPECT_THAT(Names(side->CurrentAllUIBase()), ElementsAre("SideMenu"));
}

TEST(UIGroups, AGroupThatDoesNotReportKeepsItsLoadsFromTheLoaderHelper) {
    ManagerRig rig;
    auto group = rig.manager->CreateGroup<QuietGroup>();
    auto load = group->Load();
    ASSERT_TRUE(rig.Run(load));
    EXPECT_THAT(Names(group->CurrentAllUIBase()), ElementsAre("HomeMain"));
    // The panel did load, as the line above shows, yet the helper counted nothing.
    EXPECT_EQ(rig.loaderHelper->added, 0);
}

TEST(UIGroups, ALoadAfterAReleaseDoesNotMeetAnEarlierFailure) {
    ManagerRig rig;
    auto group = rig.manager->CreateGroup<BrokenGroup>();
    auto failed = group->Load();
    ASSERT_TRUE(rig.Run(failed));
    // The panel's exception passes through the group's task to whoever reads the result.
    EXPECT_THROW((void)failed.Result(), System::InvalidOperationException);
    EXPECT_TRUE(group->IsLoader()) << "loaded, however it went";
    // A failed group counts as loaded, so another Load completes at once without a new attempt. A
    // retry has to begin with Release.
    EXPECT_TRUE(group->Load().IsCompleted());

    group->Release();
    rig.manager->ReleaseUI(System::TypeOf<BrokenPage>());
    // The switch is shared by all BrokenPage instances; the rig's constructor sets it back to true
    // for the next test.
    BrokenPage::Fail() = false;
    auto load = group->Load();
    ASSERT_TRUE(rig.Run(load));
    EXPECT_EQ(load.Result(), group);
    EXPECT_THAT(Names(group->CurrentAllUIBase()), ElementsAre("BrokenPage"));
}

TEST(UIGroups, LoaderUIHandsOutTheHandleAndItsOwnTask) {
    ManagerRig rig;
    auto group = rig.manager->CreateGroup<QuietGroup>();
    Platform::AssetOperationHandle handle;
    // ShopPage is not among the classes this group lists. Loading it singly still adds it to the
    // group's panels, and HomeMain, which is listed, is not loaded by this call.
    auto load = group->LoaderUI(System::TypeOf<ShopPage>(), handle);
    EXPECT_TRUE(handle.IsValid()) << "written before the call returns";
    ASSERT_TRUE(rig.Run(load));
    EXPECT_EQ(load.Result(), rig.manager->TryGetUI(System::TypeOf<ShopPage>()));
    EXPECT_THAT(Names(group->CurrentAllUIBase()), ElementsAre("ShopPage"));
}

TEST(UIGroups, OperationsOnAClassWithoutGroupFailWithTheirTexts) {
    ManagerRig rig;
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string text;
    };
    const std::string missing = "This Group : Norq.ManagerTests.ShopGroup is not Loader";
    const auto* type = System::TypeOf<ShopGroup>();
    // The lambdas capture rig and type by reference, which holds because they are called inside
    // this loop while both are alive.
    for (const auto& c : {
             Case{"open", [&] { (void)rig.manager->OpenGroup(type); }, missing},
             Case{"close", [&] { rig.manager->CloseGroup(type); }, missing},
             Case{"hide", [&] { rig.manager->HideGroup(type); }, missing},
             Case{"show", [&] { rig.manager->ShowGroup(type); }, missing},
             Case{"destroy", [&] { rig.manager->DestroyGroup(type); },
                  "Cannot destroy this group ! This Group maybe not create or already destroy! Current group name is "
                  ": Norq.ManagerTests.ShopGroup"},
         }) {
        try {
            c.call();
            ADD_FAILURE() << c.name << " did not fail";
        } catch (const System::Exception& e) {
            // The catch also takes derived exceptions, so the exact class is compared: it must be
            // System::Exception itself.
            EXPECT_EQ(e.GetType(), System::TypeOf<System::Exception>()) << c.name;
            EXPECT_EQ(e.Message(), c.text) << c.name;
        }
    }
    // None of the failed calls may leave a group behind as a side effect.
    EXPECT_EQ(rig.manager->GetGroup(type), nullptr);
}

}  // namespace
}  // namespace Norq::ManagerTests
