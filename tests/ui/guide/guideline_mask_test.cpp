/*
 * Drives the guideline masks, which cover the screen and leave an opening around the target of a
 * guide step, from opening to completion. MaskRig builds the scene: cameras and canvases first,
 * then the UI service, the three masks with their references, and last the manager resolved from
 * the container. A test opens a mask on a UI element or a world object, steps frames or taps, and
 * reads the result from active flags, material values, tags and a list of callbacks heard. The
 * recurring rule is order: a completed step is unhooked and hidden before its callback runs, so
 * that the callback can open the next one.
 */
#include "ui/guide/guideline_mask_manager.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "container/provider/service_provider_service_extensions.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/core/exceptions.h"
#include "platform/engine/camera.h"
#include "platform/engine/frame_driver.h"
#include "platform/input/input.h"
#include "platform/log/engine_log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_host.h"
#include "registered_service.h"
#include "support/ui_manager_stub.h"
#include "toolbox/touch/event_pool.h"
#include "ui/reference_manager.h"

namespace Norq::MaskTests {

using namespace MarletEngine;
using Game::GuidelineMaskBase;
using Game::GuidelineMaskManager;
using Game::MaskEventType;
using Game::MaskType;
using Game::UIDelegate;
using Platform::InputInjector;

// A UI service on an object of the scene: the masks find the Guideline canvas through
// it, the mask manager its scene references on its object.
class StubUiManager : public ScriptComponent, public Testing::UIManagerStub {
    NORQ_OBJECT(StubUiManager)
public:
    StubUiManager() = default;
    std::shared_ptr<Canvas> GetUICanvas(Game::UIType type) override {
        // A request for another canvas fails at once instead of passing a null on.
        if (type != Game::UIType::Guideline) throw System::KeyNotFoundException();
        return guideline;
    }
    std::shared_ptr<Canvas> guideline;
};

}  // namespace Norq::MaskTests

// The registration names its types in full and stands outside the namespace, which is why the
// namespace is closed above and opened again below.
NORQ_TYPE(Norq::MaskTests::StubUiManager) {
    b.Base<MarletEngine::ScriptComponent>().Interfaces<Norq::Game::IUIManager>().Ctor<>();
}

namespace Norq::MaskTests {
namespace {

// Parents first and sets size and position afterwards, so these two are the values the element
// ends up with, relative to its parent.
std::shared_ptr<RectTransform> Rect(const std::string& name, const std::shared_ptr<Transform>& parent, Vector2 at,
                                    Vector2 size) {
    auto o = SceneObject::Create(name);
    auto rt = o->AddComponent<RectTransform>();
    rt->SetParent(parent, false);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(at);
    return rt;
}

// Screen 1080 x 1920. A page canvas below with the elements a step points at; the
// Guideline canvas above with the three full-screen masks (tagged "Mask"); a main
// camera of 100 pixels per unit centred on the world's origin; an event system.
struct MaskRig {
    // Declared first and therefore destroyed last, after the other members have let go of their
    // scene objects.
    Platform::VirtualFrameDriver driver;
    // Already capturing when the constructor's body runs, so what InitMask logs is caught too.
    Platform::ScopedLogCapture engineLog;
    std::shared_ptr<StubUiManager> ui;
    std::shared_ptr<Canvas> page;
    std::vector<std::shared_ptr<GuidelineMaskBase>> masks;
    std::shared_ptr<GuidelineMaskManager> manager;

    // With init false the manager is resolved but has no masks yet, the state the BeforeInitMask
    // case needs.
    explicit MaskRig(bool init = true) {
        auto cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetPosition({0, 0, -10});
        auto c = cam->AddComponent<Camera>();
        c->SetOrthographic(true);
        // The orthographic size is half the visible height: 19.2 units over 1920 pixels makes 100
        // pixels per unit.
        c->SetOrthographicSize(9.6f);
        SceneObject::Create("EventSystem")->AddComponent<EventSystems::EventSystem>();

        page = SceneObject::Create("Page")->AddComponent<Canvas>();
        auto guideline = SceneObject::Create("Guideline")->AddComponent<Canvas>();
        // Sorts the masks above the page, so they meet a pointer before the elements do.
        guideline->SetSortingOrder(10);

        auto root = SceneObject::Create("UIRoot");
        ui = root->AddComponent<StubUiManager>();
        ui->guideline = guideline;
        const auto services = ContainerManager::BaseContainer()->ServiceCollection();
        // Registered before the manager is resolved below, and as the very component on UIRoot,
        // where the ReferenceManager is added as well.
        ServiceCollectionDescriptorExtensions::TryAddSingleton(services, std::shared_ptr<Game::IUIManager>(ui));
        GuideTests::AddRegisteredSingleton<Game::IGuidelineMaskManager, GuidelineMaskManager>();

        std::vector<std::shared_ptr<Game::GameReference>> references;
        // The mask argument serves for its type alone: decltype(mask) names the component to add,
        // and the value passed in is dropped.
        auto addMask = [&](const char* key, auto mask, bool penetrate) {
            auto rt = Rect(key, guideline->GetTransform(), {}, {});
            rt->SetAnchorMin({0, 0});
            // Anchors from 0 to 1 with a zero size delta stretch the mask over the whole canvas.
            rt->SetAnchorMax({1, 1});
            auto o = rt->GetSceneObject();
            o->SetTag("Mask");
            // A material for each mask, so a value written for one does not show up in another.
            o->AddComponent<UI::Image>()->SetMaterial(std::make_shared<Material>());
            // This filter lets a pointer through inside the target. The normal mask has no opening
            // and goes without.
            if (penetrate) o->AddComponent<Game::GuidelineEventPenetrate>();
            masks.push_back(o->AddComponent<decltype(mask)>());
            auto r = std::make_shared<Game::GameReference>();
            r->SetKey(key);
            r->obj = masks.back();
            references.push_back(r);
        };
        // The order has to match the values of MaskType, because the tests index the list with the
        // enum: Rect is 1 and Round is 2.
        addMask("NormalMask", Game::GuidelineNormalMask(), false);
        addMask("RectMask", Game::GuidelineRectangleMask(), true);
        addMask("RoundMask", Game::GuidelineRoundMask(), true);
        root->AddComponent<Game::ReferenceManager>()->SetTempReferences(references);
        Platform::UiHost::Layout();

        // Resolved by interface as a service would be, then cast so that the tests can reach
        // Masks().
        manager = std::dynamic_pointer_cast<GuidelineMaskManager>(
            ServiceProviderServiceExtensions::GetRequiredService<Game::IGuidelineMaskManager>(
                ContainerManager::BaseProvider()));
        if (init) manager->InitMask();
    }
    // The event pool and the container are static and would carry this test's listeners and
    // services into the next, so both are emptied here, after the manager is released.
    ~MaskRig() {
        manager.reset();
        Game::EventPool::Clear();
        ContainerManager::ResetContainer();
    }

    // A 200 x 100 image on the page canvas, at an offset from the screen's centre.
    std::shared_ptr<RectTransform> Element(const std::string& name, Vector2 at = {}, Vector2 size = {200, 100}) {
        auto rt = Rect(name, page->GetTransform(), at, size);
        rt->GetSceneObject()->AddComponent<UI::Image>();
        // Lays out again, so the new element has its rectangle before a mask measures it or a tap
        // looks for it.
        Platform::UiHost::Layout();
        return rt;
    }
    // Flags in the order Normal, Rect, Round.
    std::vector<bool> Active() const {
        std::vector<bool> out;
        for (const auto& m : masks) out.push_back(m->GetSceneObject()->ActiveSelf());
        return out;
    }
    float Float(MaskType type, const char* name) const { return masks[static_cast<int>(type)]->Material->GetFloat(name); }
    // Takes screen pixels, while Element takes an offset from the centre: an element at x = 300 is
    // tapped at 540 + 300 = 840. The three frames deliver the click and also move a running shrink
    // on.
    void Tap(Vector2 screen) {
        InputInjector::TouchDown(0, screen);
        InputInjector::TouchUp(0);
        driver.StepFrames(3);
    }
};

constexpr Vector2 kCentre(540, 960);

// Notes entries such as "done:button". The label is copied, but the list is held by reference and
// must outlive the delegate.
UIDelegate Note(std::vector<std::string>& heard, const std::string& who) {
    return UIDelegate([&heard, who](const std::shared_ptr<SceneObject>& o) { heard.push_back(who + ":" + o->Name()); });
}

TEST(GuidelineMaskManager, InitMaskCollectsThreeHiddenMasksAndSaysSo) {
    MaskRig rig;
    EXPECT_EQ(rig.manager->Masks(), rig.masks);
    EXPECT_EQ(rig.Active(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(rig.engineLog.Sink().Contains("LoaderOver"));
}

TEST(GuidelineMaskManager, AnOpenShowsOnlyItsMask) {
    MaskRig rig;
    auto target = rig.Element("button");
    // A null callback is accepted; the mask opens all the same.
    rig.manager->OpenMask(target, target->GetSceneObject(), MaskType::Rect, MaskEventType::Click, nullptr);
    EXPECT_EQ(rig.Active(), (std::vector<bool>{false, true, false}));
    rig.manager->OpenMask(target, target->GetSceneObject(), MaskType::Round, MaskEventType::Click, nullptr);
    EXPECT_EQ(rig.Active(), (std::vector<bool>{false, false, true}));
    rig.manager->OpenNormalMask();
    EXPECT_EQ(rig.Active(), (std::vector<bool>{true, false, false}));
    // A tap on the normal mask must raise no error, even though the button below was the target of
    // the opens before it.
    rig.Tap(kCentre);
    rig.manager->CloseMask();
    EXPECT_EQ(rig.Active(), (std::vector<bool>{false, false, false}));
}

// One mask with its target's size, and the material values it should come to rest on.
struct SettleCase {
    const char* name;
    MaskType type;
    Vector2 size;
    std::vector<std::pair<const char*, float>> settled;
};
void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }

class GuidelineMaskSettle : public ::testing::TestWithParam<SettleCase> {};

TEST_P(GuidelineMaskSettle, TheOpeningStartsAtTheScreenAndSettlesOnTheTarget) {
    const auto& c = GetParam();
    MaskRig rig;
    auto target = rig.Element("target", {120, -80}, c.size);
    rig.manager->OpenMask(target, target->GetSceneObject(), c.type, MaskEventType::Click, nullptr);
    const auto& material = *rig.masks[static_cast<int>(c.type)]->Material;
    const Vector4 centre = material.GetVector("_Center");
    // The centre is given as an offset from the middle of the screen, the same numbers the target
    // was placed with.
    EXPECT_FLOAT_EQ(centre.x, 120);
    EXPECT_FLOAT_EQ(centre.y, -80);
    // About 1101.5, the distance from the screen's centre to a corner. The opening starts this
    // wide whatever the target's size.
    const float halfDiagonal = Vector2(540, 960).Magnitude();
    for (const auto& [name, value] : c.settled) EXPECT_FLOAT_EQ(material.GetFloat(name), halfDiagonal) << name;
    // Long enough for the curve to come within 0.01 of its end.
    rig.driver.StepFrames(240);
    for (const auto& [name, value] : c.settled) EXPECT_NEAR(material.GetFloat(name), value, 0.01f) << name;
}

// The rectangle settles on half the target's size, 100 by 50 for 200 x 100. The circle has to take
// in the corners, so its radius is half the diagonal: sqrt(150² + 200²) = 250 for 300 x 400.
INSTANTIATE_TEST_SUITE_P(Masks, GuidelineMaskSettle,
                         ::testing::Values(SettleCase{"Rectangle", MaskType::Rect, {200, 100}, {{"_SliderX", 100.0f}, {"_SliderY", 50.0f}}},
                                           SettleCase{"Round", MaskType::Round, {300, 400}, {{"_Slider", 250.0f}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GuidelineMaskManager, TheShrinkIsACriticallyDampedCurve) {
    MaskRig rig;
    auto mask = std::dynamic_pointer_cast<Game::GuidelineRectangleMask>(rig.masks[1]);
    // InitMask left the mask hidden. No open is made here, so the test activates it and sets the
    // fields itself.
    mask->GetSceneObject()->SetActive(true);
    mask->ShrinkTime = 0.5f;
    mask->_currentOffsetX = 1000;
    mask->_targetOffsetX = 100;
    // Frames add up: 0.5 s, 1 s and 2 s in all. With a rate of 2 / 0.5 = 4 the curve is 100 +
    // 900(1 + 4t)e^(-4t), which gives about 465, 182 and 103, each within the tolerance of 1.
    const std::pair<int, float> expected[] = {{30, 466}, {30, 183}, {60, 103}};
    for (const auto& [frames, value] : expected) {
        rig.driver.StepFrames(frames, 1.0f / 60.0f);
        EXPECT_NEAR(mask->_currentOffsetX, value, 1.0f);
        EXPECT_FLOAT_EQ(mask->Material->GetFloat("_SliderX"), mask->_currentOffsetX);
    }
}

TEST(GuidelineMaskManager, ThePointerPassesInsideTheTargetAndTheMaskTakesItElsewhere) {
    MaskRig rig;
    auto target = rig.Element("button", {300, 0});
    auto other = rig.Element("other", {-300, 0});
    std::vector<std::string> heard;
    auto otherListener = Game::EventTriggerListener::GetListener(other->GetSceneObject());
    // This listener would hear the tap if the mask let it through outside the target.
    otherListener->SetOnClick(Note(heard, "other"));
    rig.manager->OpenMask(target, target->GetSceneObject(), MaskType::Rect, MaskEventType::Click, Note(heard, "done"));

    rig.Tap({540 - 300, 960});
    EXPECT_TRUE(heard.empty()) << "the mask takes the tap outside the target";
    rig.Tap({540 + 300, 960});
    EXPECT_EQ(heard, std::vector<std::string>{"done:button"});
    EXPECT_EQ(rig.Active(), (std::vector<bool>{false, false, false})) << "hidden before the callback";
    rig.Tap({540 + 300, 960});
    EXPECT_EQ(heard.size(), 1u) << "one open completes once";

    auto penetrate = rig.masks[1]->GetComponent<Game::GuidelineEventPenetrate>();
    penetrate->SetTarget(nullptr);
    // True means the mask itself is hit at this point and so blocks it; inside a target the answer
    // must be false for the pointer to pass.
    EXPECT_TRUE(penetrate->IsRaycastLocationValid({540 + 300, 960}, nullptr)) << "no target: the mask takes everything";
}

TEST(GuidelineMaskManager, ASecondOpenUnhooksTheFirst) {
    MaskRig rig;
    auto first = rig.Element("first", {300, 0});
    auto second = rig.Element("second", {-300, 0});
    std::vector<std::string> heard;
    rig.manager->OpenMask(first, first->GetSceneObject(), MaskType::Rect, MaskEventType::Down, Note(heard, "a"));
    // Both the target and the event type differ from the first open, so the unhooking has to work
    // from what the first open stored, not from the new arguments.
    rig.manager->OpenMask(second, second->GetSceneObject(), MaskType::Rect, MaskEventType::Click, Note(heard, "b"));
    auto listener = Game::EventTriggerListener::GetListener(first->GetSceneObject());
    EXPECT_FALSE(listener->OnDown()) << "the first target's event is free again";
    rig.Tap({540 - 300, 960});
    EXPECT_EQ(heard, std::vector<std::string>{"b:second"});
}

TEST(GuidelineMaskManager, ACallbackMayOpenTheNextMaskOnTheSameEvent) {
    MaskRig rig;
    auto target = rig.Element("button");
    std::vector<std::string> heard;
    auto next = Note(heard, "second");
    rig.manager->OpenMask(target, target->GetSceneObject(), MaskType::Rect, MaskEventType::Click,
                          UIDelegate([&](const std::shared_ptr<SceneObject>& o) {
                              heard.push_back("first:" + o->Name());
                              // Opens on the same target and event from inside the callback. If
                              // the manager unhooked or hid after calling back, it would undo this
                              // new open.
                              rig.manager->OpenMask(target, o, MaskType::Rect, MaskEventType::Click, next);
                          }));
    rig.Tap(kCentre);
    // One tap completes one step: the click being delivered does not run on into the hook just
    // added.
    EXPECT_EQ(heard, std::vector<std::string>{"first:button"});
    EXPECT_EQ(rig.Active(), (std::vector<bool>{false, true, false}));
    rig.Tap(kCentre);
    EXPECT_EQ(heard, (std::vector<std::string>{"first:button", "second:button"}));
}

// An open that has to fail, with the class name of the expected error. The init flag tells whether
// InitMask runs beforehand.
struct BadOpen {
    const char* name;
    bool init;
    MaskType type;
    MaskEventType event;
    const char* error;
};
void PrintTo(const BadOpen& c, std::ostream* os) { *os << c.name; }

class GuidelineMaskBadOpen : public ::testing::TestWithParam<BadOpen> {};

TEST_P(GuidelineMaskBadOpen, FailsAndLaterOpensStillWork) {
    const auto& c = GetParam();
    MaskRig rig(c.init);
    auto target = rig.Element("button");
    try {
        rig.manager->OpenMask(target, target->GetSceneObject(), c.type, c.event, nullptr);
        FAIL() << "no error";
    } catch (const System::Exception& e) {
        EXPECT_EQ(e.GetType()->Name(), c.error);
        // The parameter name is checked just for a manager with masks: a bad event type reports
        // eventType, a bad mask type reports index.
        if (auto* range = dynamic_cast<const System::ArgumentOutOfRangeException*>(&e); range && c.init) {
            EXPECT_EQ(range->ParamName(), c.type == MaskType::Rect ? "eventType" : "index");
        }
    }
    EXPECT_FALSE(Game::EventTriggerListener::GetListener(target->GetSceneObject())->OnClick()) << "nothing hooked";
    // A failed open must not spoil the manager: after a late InitMask where one is due, a valid
    // open has to run to its callback.
    if (!c.init) rig.manager->InitMask();
    std::vector<std::string> heard;
    rig.manager->OpenMask(target, target->GetSceneObject(), MaskType::Rect, MaskEventType::Click, Note(heard, "ok"));
    rig.Tap(kCentre);
    EXPECT_EQ(heard, std::vector<std::string>{"ok:button"});
    rig.manager->CloseMask();
}

// Event types 17 and -1 fall outside the accepted range on either side, and mask type 3 is one
// past the last index, 2. Before InitMask the list is empty, so even Rect is out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuidelineMaskBadOpen,
    ::testing::Values(BadOpen{"EventTypeTooLarge", true, MaskType::Rect, static_cast<MaskEventType>(17), "ArgumentOutOfRangeException"},
                      BadOpen{"EventTypeNegative", true, MaskType::Rect, static_cast<MaskEventType>(-1), "ArgumentOutOfRangeException"},
                      BadOpen{"MaskTypeOutside", true, static_cast<MaskType>(3), MaskEventType::Click, "ArgumentOutOfRangeException"},
                      BadOpen{"BeforeInitMask", false, MaskType::Rect, MaskEventType::Click, "ArgumentOutOfRangeException"},
                      BadOpen{"NormalWithTarget", true, MaskType::Normal, MaskEventType::Click, "NotImplementedException"}),
    [](const auto& info) { return std::string(info.param.name); });

// A scene object at the world's origin (the screen's centre), under the full-screen mask.
std::shared_ptr<SceneObject> WorldObject(const std::string& name, Vector3 at = {}) {
    auto o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(at);
    return o;
}

TEST(GuidelineMaskManager, ASceneObjectOpenLetsTheClickThroughTheMaskAndGivesTheTagBack) {
    MaskRig rig;
    auto crate = WorldObject("crate");
    crate->SetTag("Crate");
    std::vector<std::string> heard;
    std::string tagInCallback;
    // The size is in world units here, not pixels.
    rig.manager->OpenMask(crate, {2, 1}, MaskType::Rect, MaskEventType::Down,
                          UIDelegate([&](const std::shared_ptr<SceneObject>& o) {
                              heard.push_back(o->Name());
                              // Read inside the callback, because a check after the tap could not
                              // tell whether the tag came back before or after it.
                              tagInCallback = o->Tag();
                          }));
    // While the step is open the crate borrows the tag that the full-screen masks carry.
    EXPECT_EQ(crate->Tag(), "Mask");
    EXPECT_NE(crate->GetComponent<Game::SceneObjectTouchEvent>(), nullptr);
    auto& material = *rig.masks[1]->Material;
    EXPECT_FLOAT_EQ(material.GetVector("_Center").x, 0);
    rig.driver.StepFrames(240);
    // 2 units are 200 pixels and the value is half the width, hence 100; the height of 1 unit
    // gives 50.
    EXPECT_NEAR(material.GetFloat("_SliderX"), 100, 0.01f) << "2 units at 100 pixels each";
    EXPECT_NEAR(material.GetFloat("_SliderY"), 50, 0.01f);

    rig.Tap(kCentre);
    EXPECT_EQ(heard, std::vector<std::string>{"crate"});
    EXPECT_EQ(tagInCallback, "Crate") << "given back before the callback";
    EXPECT_EQ(crate->Tag(), "Crate");
    EXPECT_EQ(rig.Active(), (std::vector<bool>{false, false, false}));
}

// Covers both ways a world object's step can end without a click: by CloseMask, and by another
// open taking its place.
TEST(GuidelineMaskManager, AClosedOrReplacedSceneObjectOpenHearsNoLateClick) {
    MaskRig rig;
    auto crate = WorldObject("crate");
    std::vector<std::string> heard;
    rig.manager->OpenMask(crate, {1, 1}, MaskType::Rect, MaskEventType::Click, Note(heard, "crate"));
    rig.manager->CloseMask();
    EXPECT_EQ(crate->Tag(), "Untagged") << "the close gives the tag back";

    // The same crate can be opened again after a close.
    rig.manager->OpenMask(crate, {1, 1}, MaskType::Rect, MaskEventType::Click, Note(heard, "crate"));
    auto button = rig.Element("button", {300, 0});
    rig.manager->OpenMask(button, button->GetSceneObject(), MaskType::Rect, MaskEventType::Click, Note(heard, "button"));
    EXPECT_EQ(crate->Tag(), "Untagged");
    auto touch = crate->GetComponent<Game::SceneObjectTouchEvent>();
    // The touch component stays on the crate; what goes is its listener, so a later click has
    // nobody to call.
    EXPECT_EQ(touch->OnMouseUpAsButtonEvent()->Count(), 0) << "the click listener is withdrawn";
    // The centre lies outside the button's opening, which spans x = 740 to 940, so the mask takes
    // the tap.
    rig.Tap(kCentre);  // the crate under the mask, which now has its UI target
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(rig.Active(), (std::vector<bool>{false, true, false})) << "the current step's mask stays";
}

TEST(GuidelineMaskManager, ASceneObjectOpenClearsTheFilterTargetOfAnEarlierUiOpen) {
    MaskRig rig;
    auto button = rig.Element("button", {300, 0});
    rig.manager->OpenMask(button, button->GetSceneObject(), MaskType::Rect, MaskEventType::Click, nullptr);
    auto penetrate = rig.masks[1]->GetComponent<Game::GuidelineEventPenetrate>();
    EXPECT_EQ(penetrate->Target(), button);
    // The crate stands at -3 units, pixel x = 240, well away from the button's old rectangle
    // around 840.
    rig.manager->OpenMask(WorldObject("crate", {-3, 0, 0}), {1, 1}, MaskType::Rect, MaskEventType::Click, nullptr);
    // A target left in the filter would keep the button's rectangle open to taps during the
    // crate's step.
    EXPECT_EQ(penetrate->Target(), nullptr);
    std::vector<std::string> heard;
    // Set after the second open, so what it would hear is the tap itself and not a leftover hook
    // of the manager.
    Game::EventTriggerListener::GetListener(button->GetSceneObject())->SetOnClick(Note(heard, "button"));
    rig.Tap({540 + 300, 960});
    EXPECT_TRUE(heard.empty()) << "the old rectangle is blocked again";
}

TEST(GuidelineMaskManager, ASceneObjectCallbackMayOpenTheNextMask) {
    MaskRig rig;
    auto first = WorldObject("first");
    auto second = WorldObject("second", {3, 0, 0});
    rig.manager->OpenMask(first, {1, 1}, MaskType::Rect, MaskEventType::Click,
                          UIDelegate([&](const std::shared_ptr<SceneObject>&) {
                              // The next step uses the very mask that the finished one is closing,
                              // so hiding it after the callback would leave the second step with
                              // no mask.
                              rig.manager->OpenMask(second, {1, 1}, MaskType::Rect, MaskEventType::Click, nullptr);
                          }));
    rig.Tap(kCentre);
    EXPECT_EQ(rig.Active(), (std::vector<bool>{false, true, false})) << "the next step's mask is not hidden";
    // The two objects must not be mixed up: the first has its tag back while the second now
    // borrows it.
    EXPECT_EQ(first->Tag(), "Untagged");
    EXPECT_EQ(second->Tag(), "Mask");
}

}  // namespace
}  // namespace Norq::MaskTests
