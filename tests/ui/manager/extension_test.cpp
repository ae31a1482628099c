/*
 * Exercises the typed shortcuts over the manager and the helpers that sort, search, fit and
 * re-parent interface elements. The manager tests compare the journal, where ExtensionRig mixes
 * the panels' own steps with the manager's events, so both the calls and their order are checked.
 * The helper tests build small object trees and read transforms back. Loads need rig.Run to
 * finish, while operations on panels already loaded are expected to be complete on return.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "manager_fixture.h"
#include "platform/core/exceptions.h"
#include "platform/engine/application.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "ui/extension_ui_manager.h"
#include "ui/loading_ui.h"
#include "ui/ui_helper.h"

namespace Norq::ManagerTests {

// Keeps the progress values it is given, in order of arrival, so a test can see both what was
// delivered and how often.
class ProgressScreen : public Recording<Game::LoadingUI> {
    NORQ_OBJECT(ProgressScreen)
public:
    ProgressScreen() = default;
    std::vector<double> received;

protected:
    void OnLoading(Game::LoadingData value) override { received.push_back(value.progressValue); }
};

// A sortable element over a transform.
class Sortable : public Game::IUiSort {
    NORQ_OBJECT(Sortable)
public:
    // Takes over the transform pointer by move; the element shares ownership of the transform for
    // as long as it lives.
    Sortable(float v, std::shared_ptr<MarletEngine::Transform> t) : value(v), transform(std::move(t)) {}
    float Value() const override { return value; }
    std::shared_ptr<MarletEngine::Transform> Transform() const override { return transform; }
    float value;
    std::shared_ptr<MarletEngine::Transform> transform;
};

}  // namespace Norq::ManagerTests

NORQ_TYPE(Norq::ManagerTests::ProgressScreen) { b.Base<Norq::Game::LoadingUI>().Ctor<>(); }
// There is no Ctor entry because Sortable has no default constructor; the tests make it with
// make_shared.
NORQ_TYPE(Norq::ManagerTests::Sortable) { b.Interfaces<Norq::Game::IUiSort>(); }

namespace Norq::ManagerTests {
namespace {

using Game::ExtensionUIManager;
using Game::UIHelper;
using MarletEngine::SceneObject;
using ::testing::ElementsAre;

// A 200 x 100 rectangle (under `parent` when given).
std::shared_ptr<MarletEngine::RectTransform> MakeRect(const std::string& name,
                                                      const std::shared_ptr<MarletEngine::RectTransform>& parent) {
    // The object is reached afterwards through its transform alone; callers receive no separate
    // handle to it.
    auto rect = SceneObject::Create(name)->AddComponent<MarletEngine::RectTransform>();
    rect->SetSizeDelta({200, 100});
    if (parent) rect->SetParent(parent, false);
    return rect;
}

struct ExtensionRig : ManagerRig {
    // The base ManagerRig is fully built before this body runs, so the manager is there to take
    // the handlers. Loads made by a test are therefore journalled from the first one.
    ExtensionRig() { ListenToEvents(); }
};

// Follows one panel through load, open, hide, show and close using the class as template argument,
// then does load and open in one call for a second panel.
TEST(ExtensionUIManager, TypedFormsPassTheClassAndTypeTheResult) {
    ExtensionRig rig;
    // Opening a class that was never loaded does not start a load: the task is complete at once
    // and its result is null.
    auto none = ExtensionUIManager::OpenUI<ShopPage>(rig.manager);
    ASSERT_TRUE(none.IsCompleted());
    EXPECT_EQ(none.Result(), nullptr) << "not loaded";

    Platform::AssetOperationHandle handle;
    auto load = ExtensionUIManager::LoaderUIAsync<ShopPage>(rig.manager, handle);
    // The handle is filled in before the load has run, so a caller can follow the load while it is
    // pending.
    EXPECT_TRUE(handle.IsValid());
    ASSERT_TRUE(rig.Run(load));
    std::shared_ptr<ShopPage> shop = load.Result();
    ASSERT_NE(shop, nullptr);
    auto open = ExtensionUIManager::OpenUI<ShopPage>(rig.manager, false);
    EXPECT_EQ(open.Result(), shop);
    ExtensionUIManager::HideUI<ShopPage>(rig.manager);
    ExtensionUIManager::ShowUI<ShopPage>(rig.manager);
    ExtensionUIManager::CloseUI<ShopPage>(rig.manager);
    auto both = ExtensionUIManager::LoaderAndOpenUI<HintFloat>(rig.manager);
    ASSERT_TRUE(rig.Run(both));
    EXPECT_TRUE(both.Result()->IsActivate());
    // In each pair the panel's own step comes first and the manager's event second. An event
    // handler can thus rely on the panel having done its part.
    EXPECT_THAT(TakeLog(), ElementsAre("ShopPage.InitUI", "OnUILoader:ShopPage", "ShopPage.OpenUI", "OnUIOpen:ShopPage",
                                       "ShopPage.HideUI", "OnUIHide:ShopPage", "ShopPage.ShowUI", "OnUIShow:ShopPage",
                                       "ShopPage.CloseUI", "OnUIClose:ShopPage", "HintFloat.InitUI",
                                       "OnUILoader:HintFloat", "HintFloat.OpenUI", "OnUIOpen:HintFloat"));
    // The exception comes from the call itself, as no result is read here.
    EXPECT_THROW((void)ExtensionUIManager::OpenUI<ShopPage>(nullptr), System::NullReferenceException);
}

// Nine calls are made but four take effect, each leaving two journal entries. The others ask for a
// state the panel is already in, or hide or close a panel that is not open, and must leave no
// trace.
TEST(ExtensionUIManager, SelfOperationsRunOnlyWhenTheStateAllows) {
    ExtensionRig rig;
    auto shop = rig.Load<ShopPage>();
    TakeLog();
    ExtensionUIManager::CloseSelf(shop);   // closed: nothing
    ExtensionUIManager::HideSelf(shop);    // not open: nothing
    ExtensionUIManager::OpenSelf(shop);
    ExtensionUIManager::OpenSelf(shop);    // open: nothing
    ExtensionUIManager::ShowSelf(shop);    // shown: nothing
    ExtensionUIManager::HideSelf(shop);
    ExtensionUIManager::HideSelf(shop);    // hidden: nothing
    ExtensionUIManager::ShowSelf(shop);
    ExtensionUIManager::CloseSelf(shop);
    EXPECT_THAT(TakeLog(), ElementsAre("ShopPage.OpenUI", "OnUIOpen:ShopPage", "ShopPage.HideUI", "OnUIHide:ShopPage",
                                       "ShopPage.ShowUI", "OnUIShow:ShopPage", "ShopPage.CloseUI", "OnUIClose:ShopPage"));

    auto home = rig.Load<HomeMain>();
    // The shop is closed at this point; it serves only as the way to its manager, and need not be
    // open for that.
    auto target = ExtensionUIManager::OpenTargetUI(shop, System::TypeOf<HomeMain>());
    ASSERT_TRUE(target.IsCompleted());
    EXPECT_EQ(target.Result(), home);
    EXPECT_TRUE(home->IsActivate());
    // SideMenu has a template in the rig but has not been loaded, so the result is null rather
    // than a fresh load.
    auto missing = ExtensionUIManager::OpenTargetUI(shop, System::TypeOf<SideMenu>());
    EXPECT_EQ(missing.Result(), nullptr);

    // Without template a panel gets no manager of its own.
    auto watcher = rig.Load<WindowWatcher>();
    EXPECT_THROW(ExtensionUIManager::OpenSelf(watcher), System::NullReferenceException);
}

// Each call returns something callable that passes progress on to the panel. Repeating the call
// for a panel that is already open must not add a second subscription.
TEST(ExtensionUIManager, OpenLoadingUIOfAnOpenPanelSubscribesOnce) {
    ExtensionRig rig;
    auto first = ExtensionUIManager::OpenLoadingUI(rig.manager, System::TypeOf<ProgressScreen>());
    ASSERT_TRUE(rig.Run(first));
    auto screen = std::dynamic_pointer_cast<ProgressScreen>(rig.manager->TryGetOpenedUI(System::TypeOf<ProgressScreen>()));
    ASSERT_NE(screen, nullptr);
    auto second = ExtensionUIManager::OpenLoadingUI(rig.manager, System::TypeOf<ProgressScreen>());
    ASSERT_TRUE(second.IsCompleted()) << "loaded: nothing to wait for";
    EXPECT_EQ(screen->OnLoadingUpdate.Count(), 1u);
    // One call must arrive once. With two subscriptions the received list would be 0.5, 0.5.
    second.Result()(Game::LoadingData{0.5, 0, false});
    EXPECT_THAT(screen->received, ElementsAre(0.5));

    auto notLoading = ExtensionUIManager::OpenLoadingUI(rig.manager, System::TypeOf<ShopPage>());
    ASSERT_TRUE(rig.Run(notLoading));
    // ShopPage loads normally but is no LoadingUI, so the failed cast is kept in the task and
    // raised when the result is read.
    EXPECT_THROW((void)notLoading.Result(), System::InvalidCastException);
}

// ---------------------------------------------------------------------------
// UI helpers

TEST(UIHelper, UIElementSortGivesSiblingIndicesByValue) {
    ManagerRig rig;
    struct Case {
        bool isOrderBy;
        std::vector<int32_t> siblingsOf123;
    };
    // The list itself ends up ascending in both cases; the flag changes the sibling indices only.
    // For the values 1, 2, 3 they are 0, 1, 2 when it is true and 2, 1, 0 when it is false.
    for (const auto& c : {Case{true, {0, 1, 2}}, Case{false, {2, 1, 0}}}) {
        auto parent = SceneObject::Create("Parent");
        std::vector<std::shared_ptr<Game::IUiSort>> uis;
        std::map<float, std::shared_ptr<MarletEngine::Transform>> byValue;
        // The children are made in the order 3, 1, 2, which matches neither expected order, so a
        // sort that did nothing would fail.
        for (float v : {3.0f, 1.0f, 2.0f}) {
            auto child = SceneObject::Create("v" + std::to_string(static_cast<int>(v)));
            child->GetTransform()->SetParent(parent->GetTransform());
            // Small whole numbers are exact as floats, so the lookups by 1, 2 and 3 below find
            // these keys.
            byValue[v] = child->GetTransform();
            uis.push_back(std::make_shared<Sortable>(v, child->GetTransform()));
        }
        UIHelper::UIElementSort(uis, c.isOrderBy);
        EXPECT_EQ(uis[0]->Value(), 1.0f);
        EXPECT_EQ(uis[2]->Value(), 3.0f);
        EXPECT_EQ(byValue[1]->GetSiblingIndex(), c.siblingsOf123[0]) << c.isOrderBy;
        EXPECT_EQ(byValue[2]->GetSiblingIndex(), c.siblingsOf123[1]) << c.isOrderBy;
        EXPECT_EQ(byValue[3]->GetSiblingIndex(), c.siblingsOf123[2]) << c.isOrderBy;
    }
}

// A child is listed whether or not it has the component; the component decides whether the search
// goes below it. The root itself is not listed.
TEST(UIHelper, FindAllChildrenStopsBelowAChildWithTheComponent) {
    ManagerRig rig;
    auto root = SceneObject::Create("Root");
    auto add = [](const std::shared_ptr<SceneObject>& parent, const std::string& name, bool image) {
        auto o = SceneObject::Create(name);
        o->GetTransform()->SetParent(parent->GetTransform());
        if (image) o->AddComponent<MarletEngine::UI::Image>();
        return o;
    };
    auto a = add(root, "A", true);
    add(a, "A1", false);
    auto b = add(root, "B", false);
    auto b1 = add(b, "B1", true);
    add(b1, "B1a", false);
    add(b, "B2", false);
    std::vector<std::shared_ptr<MarletEngine::Transform>> found;
    UIHelper::FindAllChildren<MarletEngine::UI::Image>(found, root->GetTransform());
    std::vector<std::string> names;
    for (const auto& t : found) names.push_back(t->Name());
    // A carries an Image, so A1 is left out. B has none, so B1 and B2 are reached, and B1's own
    // Image then hides B1a.
    EXPECT_THAT(names, ElementsAre("A", "B", "B1", "B2"));
}

TEST(UIHelper, SelfAdaptionFitsTheAnchorsToTheSafeArea) {
    struct Case {
        MarletEngine::Rect safeArea;
        MarletEngine::Vector2 min, max;
    };
    // Anchors are fractions of the screen. With a height of 1920, a safe area starting at 96 and
    // 1728 high gives 96 / 1920 = 0.05 at the bottom and (96 + 1728) / 1920 = 0.95 at the top. The
    // full width leaves x at 0 and 1.
    for (const auto& c : {Case{{0, 0, 1080, 1920}, {0, 0}, {1, 1}},
                          Case{{0, 96, 1080, 1728}, {0, 0.05f}, {1, 0.95f}}}) {
        // Each case has its own rig, because the safe area belongs to the settings that Apply puts
        // in force.
        ManagerRig rig;
        rig.settings.safeArea = c.safeArea;
        rig.Apply();
        auto rect = SceneObject::Create("Panel")->AddComponent<MarletEngine::RectTransform>();
        // A position other than zero is needed to notice a fit that resets the offsets along with
        // the anchors.
        rect->SetAnchoredPosition({4, 5});
        UIHelper::SelfAdaption(rect);
        EXPECT_EQ(rect->AnchorMin(), c.min);
        EXPECT_EQ(rect->AnchorMax(), c.max);
        EXPECT_EQ(rect->AnchoredPosition(), MarletEngine::Vector2(4, 5)) << "offsets stay";
    }
}

// The values relative to the parent must survive, not the place on screen. The two parents differ
// in position and scale so that these cannot be confused: holding a world scale of 0.5 under To,
// which doubles, would need a local scale of 0.25.
TEST(UIHelper, SetUIParentKeepsSizeAnchoredPositionAndScale) {
    ManagerRig rig;
    auto from = MakeRect("From", nullptr);
    from->SetAnchoredPosition3D({-300, 200, 0});
    auto to = MakeRect("To", nullptr);
    to->SetAnchoredPosition3D({250, -400, 0});
    to->SetLocalScale({2, 2, 1});
    auto self = MakeRect("Self", from);
    self->SetSizeDelta({120, 80});
    self->SetAnchoredPosition3D({30, 40, 5});
    self->SetLocalScale({0.5f, 0.5f, 1});
    UIHelper::SetUIParent(to, self);
    EXPECT_EQ(self->Parent(), to);
    EXPECT_EQ(self->SizeDelta(), MarletEngine::Vector2(120, 80));
    EXPECT_EQ(self->AnchoredPosition3D(), MarletEngine::Vector3(30, 40, 5));
    EXPECT_EQ(self->LocalScale(), MarletEngine::Vector3(0.5f, 0.5f, 1));
}

TEST(UIHelper, LoaderUIPlacesAnInstanceUnderTheParentKeepingItsLayout) {
    ManagerRig rig;
    auto parent = rig.canvases[UIType::FloatUI]->GetTransform();
    auto load = UIHelper::LoaderUI("ShopPage", parent);
    ASSERT_TRUE(rig.Run(load));
    auto rect = load.Result();
    EXPECT_EQ(rect->Parent(), parent);
    // These are the anchors and size delta written in the fixture's template: a panel stretched
    // over its whole parent.
    EXPECT_EQ(rect->AnchorMax(), MarletEngine::Vector2(1, 1));
    EXPECT_EQ(rect->SizeDelta(), MarletEngine::Vector2(0, 0));
    // The release is both a check and the cleanup: it succeeds only for an instance that the store
    // still counts as handed out.
    EXPECT_TRUE(Platform::AssetStore::ReleaseInstance(rect->GetSceneObject())) << "the caller owns the instance";

    auto missing = UIHelper::LoaderUI("NoSuchTemplate", parent);
    ASSERT_TRUE(rig.Run(missing));
    // An unknown key also comes back as a pending load; the failure shows once that has run and
    // its result is read.
    EXPECT_THROW((void)missing.Result(), System::KeyNotFoundException);
    EXPECT_FALSE(UIHelper::IsClickUI(0)) << "no event system";
}

}  // namespace
}  // namespace Norq::ManagerTests
