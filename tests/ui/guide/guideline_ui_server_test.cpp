/*
 * Runs whole guides on a simulated UI and checks which step the server sets up, what it masks and
 * when it moves on. A GuideRig builds the manager, layers, masks and services; a test then loads
 * steps, starts the guide and feeds in taps, opened panels or a held box. Results are read from
 * Index(), the transition list, the captured engine log and the shared Journal() that the test box
 * writes. Index() moves on when a step's set-up ends, not when its click arrives, so it reads 1
 * while step 0 is on show.
 */
#include "ui/guide/guideline_ui_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/provider/service_provider_service_extensions.h"
#include "platform/input/input.h"
#include "platform/log/engine_log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_host.h"
#include "registered_service.h"
#include "support/asset_content.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/time/micro_coroutine.h"
#include "toolbox/touch/event_pool.h"
#include "toolbox/world/world.h"
#include "ui/guide/guideline_ui.h"
#include "ui/reference_manager.h"
#include "ui/ui_event_handler.h"
#include "ui/ui_manager_component.h"

namespace Norq::GuideTests {

using namespace MarletEngine;
using Game::GuidelineConfig;
using Game::GuidelineTarget;
using Game::UIType;

// Holds the calls the test box receives, in order. The list outlives a single test, so GuideRig
// clears it on construction.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// The page whose references hold the targets: "@Button" at (300, 0), "@Other" at (-300, 0).
class StepPage : public Game::AGuiBase {
    NORQ_OBJECT(StepPage)
public:
    StepPage() = default;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::PageUI; }
};

// The guide box; while `Hold()` is set its open waits for that promise.
class TestGuideBox : public Game::GuidelineUI {
    NORQ_OBJECT(TestGuideBox)
public:
    TestGuideBox() = default;
    // The setters only record their argument behind a prefix, so one comparison of the journal
    // checks both the values and the order of the calls.
    void SetShowText(const std::string& text) override { Journal().push_back("text:" + text); }
    void SetOtherData(const std::string& text) override { Journal().push_back("data:" + text); }
    // Coordinates are cut to whole numbers so that the text compares exactly: (840.0, 960.0) is
    // written as "at:840,960".
    void SetShowPosition(Vector3 p) override {
        Journal().push_back("at:" + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
    }
    // Returns the slot itself, so a test can put a promise in before the box opens and take it out
    // with std::exchange. With an empty slot the open does not wait.
    static std::shared_ptr<Game::TaskCompletionSource<>>& Hold() {
        static std::shared_ptr<Game::TaskCompletionSource<>> hold;
        return hold;
    }

protected:
    Game::ValueTask<> OpenUI() override {
        // Written before the wait, so the entry shows that an open has begun even while it is
        // held.
        Journal().push_back("box.open");
        // The local pointer lives in the coroutine frame during the wait, so a test may empty the
        // slot without destroying the promise being awaited.
        if (auto hold = Hold()) co_await hold->Task();
        co_await GuidelineUI::OpenUI();
    }
};

}  // namespace Norq::GuideTests

// Registers the base class and the default constructor of the panel; it stands at global scope, so
// the names are spelled in full.
NORQ_TYPE(Norq::GuideTests::StepPage) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::GuideTests::TestGuideBox) { b.Base<Norq::Game::GuidelineUI>().Ctor<>(); }

namespace Norq::GuideTests {
namespace {

// The ref numbers match the ids of the children, so "@Button" leads to object 2 and "@Other" to
// object 3; change them together. The root is stretched over its parent with no size offset, so
// the children's 300 and -300 count from the centre of the layer.
Platform::PackAsset StepPageTemplate() {
    return Testing::AssetContent::Of("MarletEngine.SceneObject", "StepPage", "Assets/UI/StepPage.prefab", R"({
        "id": 1, "name": "StepPage",
        "transform": {"type": "MarletEngine.RectTransform",
                      "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        "components": [{"type": "Norq.Game.ReferenceManager",
                        "fields": {"_tempReferences": [{"key": "@Button", "obj": {"ref": 2}},
                                                       {"key": "@Other", "obj": {"ref": 3}}]}}],
        "children": [
          {"id": 2, "name": "Button",
           "transform": {"type": "MarletEngine.RectTransform",
                         "fields": {"sizeDelta": [200, 100], "anchoredPosition": [300, 0]}},
           "components": [{"type": "MarletEngine.UI.Image"}]},
          {"id": 3, "name": "Other",
           "transform": {"type": "MarletEngine.RectTransform",
                         "fields": {"sizeDelta": [200, 100], "anchoredPosition": [-300, 0]}},
           "components": [{"type": "MarletEngine.UI.Image"}]}]})",
                                      {"UI"});
}

// The box needs no content, because the setters of TestGuideBox write to the journal and not to
// text objects.
Platform::PackAsset GuideBoxTemplate() {
    return Testing::AssetContent::Of("MarletEngine.SceneObject", "TestGuideBox", "Assets/UI/TestGuideBox.prefab", R"({
        "id": 1, "name": "TestGuideBox",
        "transform": {"type": "MarletEngine.RectTransform", "fields": {"sizeDelta": [100, 50]}}})",
                                      {"UI"});
}

// Screen points of the two targets: the anchored offset is added to the centre (540, 960), so 300
// gives x = 840 and -300 gives x = 240. A target 200 wide at 840 covers x from 740 to 940, so a
// tap on one cannot land on the other.
constexpr Vector2 kButton(540 + 300, 960), kOther(540 - 300, 960);

// The UI manager with a page layer and the Guideline layer (its three masks bound on the
// manager's object), the toolbox's routine runner, the mask service and the guide built
// as the toolbox registrar builds them, and an event system.
struct GuideRig : Testing::AssetContent {
    // Declared first, so it is destroyed after the other members of the rig and still captures
    // what their teardown logs.
    Platform::ScopedLogCapture engineLog;
    std::shared_ptr<SceneObject> root;
    std::shared_ptr<Game::UIManager> manager;
    std::shared_ptr<Canvas> page, guideline;
    std::vector<std::shared_ptr<Game::GuidelineMaskBase>> masks;
    std::shared_ptr<Game::GuidelineUIServer> server;
    // Filled by the callback from Transitions() as "index:object name". "1:a" means that the step
    // on a is done and step 1 comes next.
    std::vector<std::string> transitions;

    GuideRig() {
        // The journal and the hold are static, so whatever an earlier test left in them must go
        // before a box of this rig can open.
        Journal().clear();
        TestGuideBox::Hold().reset();
        // Both templates carry the "UI" tag that LoadResourceLocations asks for below, so they
        // have to be packed before that call.
        Pack({Bundle("ui.bundle", {StepPageTemplate(), GuideBoxTemplate()})});
        const auto services = ContainerManager::BaseContainer()->ServiceCollection();
        ServiceCollectionDescriptorExtensions::TryAddSingleton(services, System::TypeOf<Game::IUIEventHandler>(),
                                                               System::TypeOf<Game::UIEventHandler>());
        auto micro = SceneObject::Create("GameToolbox")->AddComponent<Game::MicroCoroutine>();
        ServiceCollectionDescriptorExtensions::TryAddSingleton(services, micro);
        // The helper's factory keeps the service provider set in DiInjectHelper while the
        // constructor runs; the server below is registered the same way.
        AddRegisteredSingleton<Game::IGuidelineMaskManager, Game::GuidelineMaskManager>();
        AddRegisteredSingleton<Game::IGuidelineUIServer, Game::GuidelineUIServer>();
        SceneObject::Create("EventSystem")->AddComponent<EventSystems::EventSystem>();

        root = SceneObject::Create("UIRoot");
        // The root is switched off while the layers are added, so that the manager wakes with its
        // canvas list already filled.
        root->SetActive(false);
        manager = root->AddComponent<Game::UIManager>();
        page = Layer("PageUI", UIType::PageUI, 0);
        // Order 10 against 0 puts the guide layer above the page, so a mask gets a tap before the
        // target under it does.
        guideline = Layer("Guideline", UIType::Guideline, 10);
        root->SetActive(true);
        Run(manager->LoadResourceLocations("UI"));

        // The masks wake once the manager has registered itself.
        std::vector<std::shared_ptr<Game::GameReference>> references;
        // The mask argument only carries a type: decltype(mask) picks the component to add, and
        // the object passed in is not used.
        auto addMask = [&](const char* key, auto mask) {
            auto o = SceneObject::Create(key);
            auto rt = o->AddComponent<RectTransform>();
            rt->SetParent(guideline->GetTransform(), false);
            // Corner anchors and a zero size offset stretch the mask over the whole layer, so that
            // it also covers the page outside the target.
            rt->SetAnchorMin({0, 0});
            rt->SetAnchorMax({1, 1});
            rt->SetSizeDelta({0, 0});
            // Each mask gets a material of its own, so a value set for one shape cannot show up in
            // another.
            o->AddComponent<UI::Image>()->SetMaterial(std::make_shared<Material>());
            o->AddComponent<Game::GuidelineEventPenetrate>();
            masks.push_back(o->AddComponent<decltype(mask)>());
            auto r = std::make_shared<Game::GameReference>();
            r->SetKey(key);
            r->obj = masks.back();
            references.push_back(r);
        };
        addMask("NormalMask", Game::GuidelineNormalMask());
        addMask("RectMask", Game::GuidelineRectangleMask());
        addMask("RoundMask", Game::GuidelineRoundMask());
        root->AddComponent<Game::ReferenceManager>()->SetTempReferences(references);
        // Gives the masks their stretched size before the first step is set up.
        Platform::UiHost::Layout();

        server = std::dynamic_pointer_cast<Game::GuidelineUIServer>(
            ServiceProviderServiceExtensions::GetRequiredService<Game::IGuidelineUIServer>(ContainerManager::BaseProvider()));
    }
    ~GuideRig() {
        // A box may still be waiting when a test ends early. Cancelling ends that wait, and the
        // Try form leaves a promise that is already done as it is.
        if (auto hold = TestGuideBox::Hold()) hold->TrySetCanceled();
        TestGuideBox::Hold().reset();
        // The guide is stopped while the manager and the container still exist, and the rig gives
        // up its own pointers before the container is reset.
        server->StopGuideline();
        server.reset();
        manager.reset();
        Game::EventPool::Clear();
        Game::World::ResetForTests();
        Game::NorqLog::Reset();
        ContainerManager::ResetContainer();
    }

    // The manager learns of the layer through the pair pushed to its canvas list, so this has to
    // run while the root is still inactive.
    std::shared_ptr<Canvas> Layer(const char* name, UIType type, int32_t order) {
        auto o = SceneObject::Create(name);
        o->GetTransform()->SetParent(root->GetTransform());
        auto canvas = o->AddComponent<Canvas>();
        canvas->SetSortingOrder(order);
        manager->_canvasList.push_back({canvas, type});
        return canvas;
    }
    // Pumps frames until the task is done or the wait runs out. It has to return void, because a
    // fatal gtest assertion leaves the function without a value; that ends Run only, not the
    // calling test.
    template <class Task>
    void Run(const Task& task) {
        driver.RunUntil([&] { return task.IsCompleted(); }, 20);
        ASSERT_TRUE(task.IsCompleted());
    }
    // A guide that waits for this panel has its mask up by the time the call returns, so tests
    // check it without stepping more frames.
    template <class T>
    std::shared_ptr<T> Open() {
        auto task = manager->LoaderAndOpenUI(System::TypeOf<T>(), false);
        Run(task);
        return std::dynamic_pointer_cast<T>(task.Result());
    }
    // Loads the panel without opening it, so a test can hold the box before the guide starts while
    // the journal still has no "box.open".
    template <class T>
    std::shared_ptr<T> Load() {
        Platform::AssetOperationHandle handle;
        auto task = manager->LoaderUIAsync(System::TypeOf<T>(), handle);
        Run(task);
        return std::dynamic_pointer_cast<T>(task.Result());
    }
    // The Image gives the object something a tap can hit, and the layout run makes its position
    // current before a step is set up on it.
    std::shared_ptr<RectTransform> Element(const char* name, Vector2 at) {
        auto o = SceneObject::Create(name);
        auto rt = o->AddComponent<RectTransform>();
        rt->SetParent(page->GetTransform(), false);
        rt->SetSizeDelta({200, 100});
        rt->SetAnchoredPosition(at);
        o->AddComponent<UI::Image>();
        Platform::UiHost::Layout();
        return rt;
    }
    // The callback captures this, so the rig must outlive the guide that reports to it.
    Game::GuidelineTransition Transitions() {
        return Game::GuidelineTransition([this](int32_t index, std::shared_ptr<SceneObject> o) {
            transitions.push_back(std::to_string(index) + ":" + o->Name());
        });
    }
    // The frames after the touch let the event system deliver the click, so a test can check the
    // result straight away.
    void Tap(Vector2 at) {
        Platform::InputInjector::TouchDown(0, at);
        Platform::InputInjector::TouchUp(0);
        driver.StepFrames(3);
    }
    // Reads the masks' own active flags, so it does not depend on which shape a step uses.
    bool AnyMaskShown() const {
        for (const auto& m : masks) {
            if (m->GetSceneObject()->ActiveSelf()) return true;
        }
        return false;
    }
};

// Makes n separate configs with default values, so changing steps[0] leaves the others alone. No
// paths are set, so the target of such a step has to come from a provider.
std::vector<std::shared_ptr<GuidelineConfig>> Steps(int n) {
    std::vector<std::shared_ptr<GuidelineConfig>> steps;
    for (int i = 0; i < n; ++i) steps.push_back(std::make_shared<GuidelineConfig>());
    return steps;
}

// The tests that use Steps() rely on these defaults: a step with nothing else set ends on a tap
// inside its highlighted rectangle.
TEST(GuidelineUIServer, ANewStepHighlightsARectangleAndEndsOnAClick) {
    GuidelineConfig step;
    EXPECT_EQ(step.MaskType, Game::MaskType::Rect);
    EXPECT_EQ(step.MaskEventType, Game::MaskEventType::Click);
}

// Steps 0, 1 and 2 sit on a, b and a. A transition carries the number of the step to come and the
// object of the step just done, which gives "1:a" and "2:b". The third completion reports nothing,
// as no step follows it.
TEST(GuidelineUIServer, ThreeStepsWithAProviderReportTheStepsAboutToBeSetUp) {
    GuideRig rig;
    auto a = rig.Element("a", {300, 0});
    auto b = rig.Element("b", {-300, 0});
    std::vector<int32_t> asked;
    rig.server->LoaderGuideline(Steps(3), Game::GuidelineTargetProvider([&](int32_t i, std::shared_ptr<GuidelineConfig>) {
                                    asked.push_back(i);
                                    return GuidelineTarget(i == 1 ? b : a);
                                }));
    rig.server->StartGuideline(rig.Transitions());
    EXPECT_TRUE(rig.AnyMaskShown());
    rig.Tap(kOther);  // step 0 is on a: the mask takes it
    // The index went from 0 to 1 when step 0 was set up, and the tap outside the target leaves it
    // there. After step 2 it is 3, the number of steps.
    EXPECT_EQ(rig.server->Index(), 1);
    rig.Tap(kButton);
    rig.Tap(kOther);
    rig.Tap(kButton);
    EXPECT_EQ(rig.transitions, (std::vector<std::string>{"1:a", "2:b"}));
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_FALSE(rig.AnyMaskShown()) << "the last completion leaves no mask";
    rig.Tap(kButton);
    EXPECT_EQ(rig.transitions.size(), 2u);
    EXPECT_EQ(rig.server->Index(), 3);
}

// The index survives a stop and a new load. Setting up step 0 makes it 1, the stop keeps it, and
// the second start asks the provider for step 1, whose click then reports "2:a".
TEST(GuidelineUIServer, StopAndRestartGoOnWithTheNextStep) {
    GuideRig rig;
    auto a = rig.Element("a", {300, 0});
    std::vector<int32_t> asked;
    auto provider = Game::GuidelineTargetProvider([&](int32_t i, std::shared_ptr<GuidelineConfig>) {
        asked.push_back(i);
        return GuidelineTarget(a);
    });
    auto steps = Steps(3);
    for (auto& s : steps) s->GuidelineBoxUIPath = "box";
    auto box = rig.Load<TestGuideBox>();
    rig.server->LoaderGuideline(steps, provider);
    rig.server->StartGuideline(nullptr);
    // The two frames give the open of the box time to finish.
    rig.driver.StepFrames(2);
    EXPECT_TRUE(box->IsActivate());
    rig.server->StopGuideline();
    EXPECT_FALSE(box->IsActivate());
    EXPECT_FALSE(rig.AnyMaskShown());
    // The target is still on the page, so this tap checks that the stop also ended the step's
    // click handling.
    rig.Tap(kButton);
    EXPECT_EQ(rig.server->Index(), 1) << "a stopped step does not complete";

    rig.server->LoaderGuideline(steps, provider);
    rig.server->StartGuideline(rig.Transitions());
    rig.driver.StepFrames(2);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(box->IsActivate());
    rig.Tap(kButton);
    EXPECT_EQ(rig.transitions, std::vector<std::string>{"2:a"});
}

// With no provider, the targets come from keys in the page's ReferenceManager. Step 0 cannot be
// resolved until StepPage opens; step 1 finds the page open and needs no wait. Step 0 leaves its
// event key unset, so the server takes the mask key and writes it back into the config.
TEST(GuidelineUIServer, AStepFromItsPanelWaitsForThePanelToOpen) {
    GuideRig rig;
    auto steps = Steps(2);
    steps[0]->UIPath = "StepPage";
    steps[0]->MaskTargetUIPath = "@Button";
    steps[1]->UIPath = "StepPage";
    steps[1]->MaskTargetUIPath = "@Other";
    steps[1]->MaskEventTargetUIPath = "@Other";
    rig.server->LoaderGuideline(steps, nullptr);
    rig.server->StartGuideline(rig.Transitions());
    rig.driver.StepFrames(2);
    EXPECT_FALSE(rig.AnyMaskShown()) << "waiting for StepPage";
    rig.Open<StepPage>();
    EXPECT_TRUE(rig.AnyMaskShown());
    EXPECT_EQ(steps[0]->MaskEventTargetUIPath, "@Button") << "the step keeps the key it fell back to";
    rig.Tap(kButton);
    EXPECT_EQ(rig.transitions, std::vector<std::string>{"1:Button"});
    EXPECT_TRUE(rig.AnyMaskShown()) << "the open panel answers at once";
    EXPECT_EQ(rig.server->Index(), 2);
    // Looks up "@Other" through the page's own references, so the check is made on the same object
    // that step 1 names.
    auto references = rig.manager->GetUIReferenceManager(System::TypeOf<StepPage>());
    auto other = references->GetReference<SceneObject>("@Other");
    EXPECT_TRUE(Game::EventTriggerListener::GetListener(other)->OnClick()) << "the step ends on @Other's click";
    rig.Tap(kButton);  // outside the highlighted @Other: the mask takes it
    EXPECT_EQ(rig.transitions.size(), 1u);
}

// Neither source gives a target: the page has no "@Missing" key and the provider returns Null. The
// page is opened first, so the step fails at once instead of waiting for its panel.
TEST(GuidelineUIServer, WithoutATargetTheStepIsLoggedAndNotAdvanced) {
    GuideRig rig;
    rig.Open<StepPage>();
    auto steps = Steps(1);
    steps[0]->UIPath = "StepPage";
    steps[0]->MaskTargetUIPath = "@Missing";
    rig.server->LoaderGuideline(steps, Game::GuidelineTargetProvider([](int32_t, std::shared_ptr<GuidelineConfig>) {
                                    return GuidelineTarget::Null();
                                }));
    rig.server->StartGuideline(nullptr);
    EXPECT_TRUE(rig.engineLog.Sink().Contains("没有找到遮罩对象"));
    EXPECT_EQ(rig.server->Index(), 0);
    EXPECT_FALSE(rig.AnyMaskShown());
}

// Loading a new list does not start the index again. Steps 0 and 1 of the first list bring it to
// 2, which is past the end of a list with one step. The error goes to the log and not to the
// caller, and the index stays at 2.
TEST(GuidelineUIServer, AnIndexPastTheEndIsLoggedAndShowsNothing) {
    GuideRig rig;
    auto a = rig.Element("a", {300, 0});
    auto provider = Game::GuidelineTargetProvider([&](int32_t, std::shared_ptr<GuidelineConfig>) { return GuidelineTarget(a); });
    rig.server->LoaderGuideline(Steps(3), provider);
    rig.server->StartGuideline(nullptr);
    rig.Tap(kButton);
    rig.server->StopGuideline();
    // Cleared so that the match below can come only from the second start.
    rig.engineLog.Sink().Clear();
    rig.server->LoaderGuideline(Steps(1), provider);
    rig.server->StartGuideline(nullptr);
    EXPECT_TRUE(rig.engineLog.Sink().Contains("ArgumentOutOfRangeException"));
    EXPECT_FALSE(rig.AnyMaskShown());
    EXPECT_EQ(rig.server->Index(), 2);
}

// The box is filled after its open, so "box.open" comes first, then text, data and position. The
// position is the target's screen point, 540 + 300 = 840, not its anchored offset.
TEST(GuidelineUIServer, TheBoxShowsTheStepAtItsTargetAsTheLastSiblingAndClosesWithIt) {
    GuideRig rig;
    auto a = rig.Element("a", {300, 0});
    auto box = rig.Load<TestGuideBox>();
    auto steps = Steps(2);
    steps[0]->GuidelineBoxUIPath = "box";
    steps[0]->TextUIContent = "点这里";
    steps[0]->OtherData = "extra";
    rig.server->LoaderGuideline(steps, Game::GuidelineTargetProvider([&](int32_t, std::shared_ptr<GuidelineConfig>) {
                                    return GuidelineTarget(a);
                                }));
    rig.server->StartGuideline(nullptr);
    rig.driver.StepFrames(2);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"box.open", "text:点这里", "data:extra", "at:840,960"}));
    EXPECT_EQ(rig.server->LastOpenUI(), box);
    const auto& t = box->SceneObject()->GetTransform();
    // Sibling order decides what is drawn on top within a canvas, so the box has to be the last
    // child to stay above the masks.
    EXPECT_EQ(t->GetSiblingIndex(), t->Parent()->ChildCount() - 1) << "above the masks";
    EXPECT_TRUE(rig.manager->GetHandler(UIType::Guideline)->ShowTables().empty()) << "no Z order on this layer";

    // Completing step 0 closes its box and clears LastOpenUI(); step 1 has no box path, so nothing
    // takes its place.
    rig.Tap(kButton);
    EXPECT_FALSE(box->IsActivate());
    EXPECT_EQ(rig.server->LastOpenUI(), nullptr);
    EXPECT_EQ(Journal().size(), 4u) << "the second step has no box";
}

// The target can be clicked before the box is open. The server keeps that click: the index stays 0
// and no transition is reported until the set-up ends.
TEST(GuidelineUIServer, AnEventWhileTheBoxOpensWaitsForTheSetUpToEnd) {
    GuideRig rig;
    auto a = rig.Element("a", {300, 0});
    rig.Load<TestGuideBox>();
    TestGuideBox::Hold() = std::make_shared<Game::TaskCompletionSource<>>();
    std::vector<int32_t> asked;
    auto steps = Steps(3);
    steps[0]->GuidelineBoxUIPath = "box";
    rig.server->LoaderGuideline(steps, Game::GuidelineTargetProvider([&](int32_t i, std::shared_ptr<GuidelineConfig>) {
                                    asked.push_back(i);
                                    return GuidelineTarget(a);
                                }));
    rig.server->StartGuideline(rig.Transitions());
    rig.Tap(kButton);  // the box is still opening
    EXPECT_EQ(rig.server->Index(), 0);
    EXPECT_TRUE(rig.transitions.empty());
    // The slot is emptied before the promise completes, so a box opened by the resumed code would
    // not wait again. SetResult carries the set-up on within the call: step 0 ends at index 1, the
    // kept click completes it, and setting up step 1 gives index 2, with no frame in between.
    auto hold = std::exchange(TestGuideBox::Hold(), nullptr);
    hold->SetResult();
    EXPECT_EQ(rig.transitions, std::vector<std::string>{"1:a"});
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 1})) << "no step is set up twice";
    EXPECT_EQ(rig.server->Index(), 2);
}

// The click is kept as in the test before, and then the stop discards it. When the open ends,
// there is no live step left for the click to complete.
TEST(GuidelineUIServer, StopDropsAnEventHeldWhileTheBoxOpens) {
    GuideRig rig;
    auto a = rig.Element("a", {300, 0});
    rig.Load<TestGuideBox>();
    TestGuideBox::Hold() = std::make_shared<Game::TaskCompletionSource<>>();
    auto steps = Steps(3);
    steps[0]->GuidelineBoxUIPath = "box";
    rig.server->LoaderGuideline(steps, Game::GuidelineTargetProvider([&](int32_t, std::shared_ptr<GuidelineConfig>) {
                                    return GuidelineTarget(a);
                                }));
    rig.server->StartGuideline(rig.Transitions());
    rig.Tap(kButton);  // held: the box is still opening
    rig.server->StopGuideline();
    std::exchange(TestGuideBox::Hold(), nullptr)->SetResult();
    EXPECT_TRUE(rig.transitions.empty());
    EXPECT_FALSE(rig.AnyMaskShown());
    // A step that fails is reported in the log and not by an exception, so the log is searched for
    // errors.
    for (const auto& line : rig.engineLog.Sink().Lines())
        EXPECT_NE(line.channel, Platform::LogChannel::Error) << "no step after the stop: " << line.text;
    EXPECT_EQ(rig.server->Index(), 0) << "the stopped set-up never finished its step";
}

// A stop while the box is still opening ends that step's set-up: the box closes once its
// open is over, is not filled, and the index stays; a restart sets the same step up.
TEST(GuidelineUIServer, AStopWhileTheBoxOpensEndsTheSetUpAndClosesTheBox) {
    GuideRig rig;
    auto a = rig.Element("a", {300, 0});
    auto box = rig.Load<TestGuideBox>();
    TestGuideBox::Hold() = std::make_shared<Game::TaskCompletionSource<>>();
    std::vector<int32_t> asked;
    auto provider = Game::GuidelineTargetProvider([&](int32_t i, std::shared_ptr<GuidelineConfig>) {
        asked.push_back(i);
        return GuidelineTarget(a);
    });
    auto steps = Steps(2);
    steps[0]->GuidelineBoxUIPath = "box";
    steps[0]->TextUIContent = "点这里";
    rig.server->LoaderGuideline(steps, provider);
    rig.server->StartGuideline(rig.Transitions());
    rig.server->StopGuideline();
    std::exchange(TestGuideBox::Hold(), nullptr)->SetResult();
    rig.driver.StepFrames(2);
    EXPECT_FALSE(box->IsActivate()) << "the box of a stopped guide is closed";
    EXPECT_EQ(Journal(), std::vector<std::string>{"box.open"}) << "and never filled";
    EXPECT_EQ(rig.server->LastOpenUI(), nullptr);
    EXPECT_EQ(rig.server->Index(), 0);
    EXPECT_FALSE(rig.AnyMaskShown());
    for (const auto& line : rig.engineLog.Sink().Lines())
        EXPECT_NE(line.channel, Platform::LogChannel::Error) << "a stop is not an error: " << line.text;

    rig.server->LoaderGuideline(steps, provider);
    rig.server->StartGuideline(rig.Transitions());
    rig.driver.StepFrames(2);
    EXPECT_TRUE(box->IsActivate());
    EXPECT_EQ(rig.server->LastOpenUI(), box);
    // The first set-up never finished, so the index was still 0 and the provider is asked for step
    // 0 twice. The second run has no hold, so its box opens and the step completes as usual.
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 0})) << "the same step again";
    rig.Tap(kButton);
    EXPECT_EQ(rig.transitions, std::vector<std::string>{"1:a"});
    EXPECT_FALSE(box->IsActivate());
}

// Started again (and maybe stopped again) before the first box open is done: both set-ups
// go on when it ends, the restarted one first; the stopped one leaves the live step's box.
TEST(GuidelineUIServer, AStopAndRestartWhileTheBoxOpensLeavesTheLiveStepItsBox) {
    auto steps = Steps(2);
    steps[0]->GuidelineBoxUIPath = "box";
    steps[0]->TextUIContent = "点这里";
    // A fresh rig per round gives a server that starts at index 0; only the step configs are
    // shared between the rounds.
    for (const bool stopAgain : {false, true}) {
        SCOPED_TRACE(stopAgain ? "stop, start, stop" : "stop, start");
        GuideRig again;
        auto target = again.Element("a", {300, 0});
        auto shownBox = again.Load<TestGuideBox>();
        TestGuideBox::Hold() = std::make_shared<Game::TaskCompletionSource<>>();
        auto toTarget = Game::GuidelineTargetProvider(
            [&](int32_t, std::shared_ptr<GuidelineConfig>) { return GuidelineTarget(target); });
        again.server->LoaderGuideline(steps, toTarget);
        again.server->StartGuideline(again.Transitions());
        again.server->StopGuideline();
        again.server->LoaderGuideline(steps, toTarget);
        again.server->StartGuideline(again.Transitions());
        if (stopAgain) again.server->StopGuideline();
        // This one promise holds back both set-ups, but only a live one may count the step. After
        // stop and start the index is therefore 1 and not 2, and after the second stop it stays 0.
        std::exchange(TestGuideBox::Hold(), nullptr)->SetResult();
        again.driver.StepFrames(2);
        EXPECT_EQ(shownBox->IsActivate(), !stopAgain);
        EXPECT_EQ(again.server->LastOpenUI(), stopAgain ? nullptr : shownBox);
        EXPECT_EQ(again.server->Index(), stopAgain ? 0 : 1);
        EXPECT_EQ(again.AnyMaskShown(), !stopAgain);
        for (const auto& line : again.engineLog.Sink().Lines())
            EXPECT_NE(line.channel, Platform::LogChannel::Error) << line.text;
    }
}

// A transition callback that stops the guide (and may start it again at once): no step
// is set up after the stop but the restart's own, and nothing is logged as an error.
TEST(GuidelineUIServer, ATransitionCallbackMayStopTheGuide) {
    // The last three fields are the results expected after one tap. Without a restart only step 0
    // was set up, so the index is 1; with one the restart sets up step 1 too, which gives 2 and a
    // visible mask.
    struct Case {
        const char* name;
        bool restart;
        std::vector<int32_t> asked;
        int32_t index;
        bool maskShown;
    };
    for (const Case& c : {Case{"stop", false, {0}, 1, false}, Case{"stop and start again", true, {0, 1}, 2, true}}) {
        SCOPED_TRACE(c.name);
        GuideRig rig;
        auto a = rig.Element("a", {300, 0});
        std::vector<int32_t> asked;
        auto provider = Game::GuidelineTargetProvider([&](int32_t i, std::shared_ptr<GuidelineConfig>) {
            asked.push_back(i);
            return GuidelineTarget(a);
        });
        auto steps = Steps(3);
        rig.server->LoaderGuideline(steps, provider);
        rig.server->StartGuideline(Game::GuidelineTransition([&](int32_t index, std::shared_ptr<SceneObject>) {
            rig.transitions.push_back(std::to_string(index));
            // This runs inside the server's completion of step 0. When the callback returns, that
            // run must not go on to step 1, or the restart case would ask the provider for it
            // twice.
            rig.server->StopGuideline();
            if (c.restart) {
                rig.server->LoaderGuideline(steps, provider);
                // Restarted without a callback, so the new run reports nothing and the list keeps
                // its single "1".
                rig.server->StartGuideline(nullptr);
            }
        }));
        rig.Tap(kButton);
        EXPECT_EQ(rig.transitions, std::vector<std::string>{"1"});
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(rig.server->Index(), c.index);
        EXPECT_EQ(rig.AnyMaskShown(), c.maskShown);
        for (const auto& line : rig.engineLog.Sink().Lines())
            EXPECT_NE(line.channel, Platform::LogChannel::Error) << "no step after the stop: " << line.text;
    }
}

// The start leaves the server waiting for StepPage, and the stop has to drop that wait. Otherwise
// opening the page later would put up a mask for a guide that has ended.
TEST(GuidelineUIServer, StopDropsAPanelWait) {
    GuideRig rig;
    auto steps = Steps(1);
    steps[0]->UIPath = "StepPage";
    steps[0]->MaskTargetUIPath = "@Button";
    rig.server->LoaderGuideline(steps, nullptr);
    rig.server->StartGuideline(nullptr);
    rig.server->StopGuideline();
    rig.Open<StepPage>();
    EXPECT_FALSE(rig.AnyMaskShown());
    for (const auto& line : rig.engineLog.Sink().Lines())
        EXPECT_NE(line.channel, Platform::LogChannel::Error) << "a stop is not an error: " << line.text;
    EXPECT_EQ(rig.server->Index(), 0);
}

}  // namespace
}  // namespace Norq::GuideTests
