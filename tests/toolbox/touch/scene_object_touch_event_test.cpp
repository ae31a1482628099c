/*
 * Plays touches against the touch component and compares the events it raises, in order. A scene
 * object gets the component, whose listeners write lines such as "box.Down" to a log. Tests inject
 * a press, move or release and then step a frame, since input takes effect in the frame that
 * follows, and the step length sets how long the touch has been held. UI covers, tags, a stopped
 * clock and destruction inside listeners vary the outcome. The component also registers itself
 * with the static event pool, which the scene clears when it ends.
 */
#include "toolbox/touch/scene_object_touch_event.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/camera.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_host.h"
#include "toolbox/touch/event_pool.h"

namespace Norq::Game {
namespace {

using namespace MarletEngine;
using Platform::InputInjector;

constexpr Vector2 kCentre(540, 960);     // the world origin on screen
// 300 pixels right of the centre, while the cover reaches 100 pixels to each side of it.
constexpr Vector2 kAway(540 + 300, 960);  // off the cover and off the collider

// A main camera of 100 pixels per world unit centred on the origin, an event system,
// touchable objects and an optional UI cover over the screen's centre.
struct TouchScene {
    Platform::VirtualFrameDriver driver;
    std::vector<std::string> log;

    TouchScene() {
        auto cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetPosition({0, 0, -10});
        auto c = cam->AddComponent<Camera>();
        c->SetOrthographic(true);
        // Half the view height in world units: the centre lies at y 960, so 960 pixels span 9.6
        // units, which gives the 100 pixels per unit.
        c->SetOrthographicSize(9.6f);
        SceneObject::Create("EventSystem")->AddComponent<EventSystems::EventSystem>();
    }
    ~TouchScene() {
        // The pool outlives the scene, so entries left here would appear in the next test's list,
        // and leftover listeners would point at locals that are gone.
        EventPool::Clear();
        EventPool::OnTouchEvent() = nullptr;
    }

    std::shared_ptr<SceneObjectTouchEvent> Touchable(const std::string& name, Vector3 at = {}) {
        auto o = SceneObject::Create(name);
        o->GetTransform()->SetPosition(at);
        auto t = o->AddComponent<SceneObjectTouchEvent>();
        // Recording starts after AddComponent has returned, so what happens while the component is
        // being added is not in the log.
        Record(t);
        return t;
    }
    void Record(const std::shared_ptr<SceneObjectTouchEvent>& t) {
        // ObjectEvent is the alias declared after this method; a member function body sees the
        // complete class, so the order does not matter. The listeners keep this and the pointer to
        // the literal, so the scene must outlive the events.
        auto hook = [this](const std::shared_ptr<ObjectEvent>& h, const char* what) {
            h->AddListener(SceneObjectTouchEvent::ObjectEvent::Listener(
                [this, what](std::shared_ptr<SceneObject> o) { log.push_back(o->Name() + "." + what); }));
        };
        hook(t->OnTouchDownEvent(), "Down");
        hook(t->OnMouseDragEvent(), "Drag");
        hook(t->OnMouseUpEvent(), "Up");
        hook(t->OnMouseUpAsButtonEvent(), "Click");
        hook(t->OnLongTouch(), "Long");
    }
    using ObjectEvent = SceneObjectTouchEvent::ObjectEvent;

    // A 200 x 200 image over the screen's centre.
    std::shared_ptr<SceneObject> Cover(const std::string& tag = "Untagged") {
        auto canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        auto cover = SceneObject::Create("Cover");
        auto rt = cover->AddComponent<RectTransform>();
        rt->SetParent(canvas->GetTransform(), false);
        rt->SetSizeDelta({200, 200});
        cover->AddComponent<UI::Image>();
        cover->SetTag(tag);
        Platform::UiHost::Layout();
        return cover;
    }

    // Presses at the centre on a frame at game time 0.25 s (exact in single precision).
    void PressAtQuarterSecond() {
        // The touch is queued first and the step runs the frame that sees it, so a hold is counted
        // from 0.25 s.
        InputInjector::TouchDown(0, kCentre);
        driver.Step(0.25f);
    }
};

TEST(SceneObjectTouchEvent, AddingItAddsABoxColliderAndListsIt) {
    TouchScene s;
    auto t = s.Touchable("box");
    EXPECT_NE(t->GetComponent<BoxCollider2D>(), nullptr);
    EXPECT_EQ(EventPool::GetTouchEvents(), std::vector<EventPool::TouchEventPtr>{t});
    // The two defaults that the other tests build on: 0.15 s is the click window and 0.5 s the
    // hold after which a long touch comes.
    EXPECT_FLOAT_EQ(t->time(), 0.15f);
    EXPECT_FLOAT_EQ(t->longTouchTime(), 0.5f);
}

struct ClickCase {
    const char* name;
    float heldFor;  // seconds from the press frame to the release frame
    bool clicks;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class SceneObjectTouchClickWindow : public ::testing::TestWithParam<ClickCase> {};

TEST_P(SceneObjectTouchClickWindow, ReleaseOverTheColliderClicksOnlyInsideTheWindow) {
    TouchScene s;
    s.Touchable("box");
    s.PressAtQuarterSecond();
    // The release is queued before the step, so press and release fall on neighbouring frames and
    // no drag comes between them. With heldFor 0.05 the release frame is at 0.30 s.
    InputInjector::TouchUp(0);
    s.driver.Step(GetParam().heldFor);
    std::vector<std::string> expected{"box.Down"};
    // The click is raised before the up event, and a release outside the window still gives the up
    // event.
    if (GetParam().clicks) expected.push_back("box.Click");
    expected.push_back("box.Up");
    EXPECT_EQ(s.log, expected);
}

// 0.149 and 0.15 stand on either side of the limit: a hold of exactly the window's length no
// longer clicks.
INSTANTIATE_TEST_SUITE_P(Times, SceneObjectTouchClickWindow,
                         ::testing::Values(ClickCase{"Quick", 0.05f, true}, ClickCase{"JustInside", 0.149f, true},
                                           ClickCase{"AtTheWindow", 0.15f, false},
                                           ClickCase{"Later", 0.3f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneObjectTouchEvent, LongTouchComesOnceOnTheFirstFrameAfterHalfASecondThenThatFramesDrag) {
    TouchScene s;
    s.Touchable("box");
    s.PressAtQuarterSecond();
    s.driver.Step(0.25f);  // 0.25 s held: a drag
    // Sums of 0.25 are exact in binary, so this frame sits right on the limit and shows that the
    // comparison is strict.
    s.driver.Step(0.25f);  // exactly 0.5 s: not yet
    s.driver.Step(0.01f);  // past 0.5 s
    // 1.01 s held: a drag again, but no second long touch.
    s.driver.Step(0.5f);
    InputInjector::TouchUp(0);
    // 1.03 s after the press, far outside the click window, so the release brings the up event
    // alone.
    s.driver.Step(0.02f);
    EXPECT_EQ(s.log, (std::vector<std::string>{"box.Down", "box.Drag", "box.Drag", "box.Long", "box.Drag", "box.Drag",
                                               "box.Up"}));
}

TEST(SceneObjectTouchEvent, UnderUiTheDragsOfTheFirstHalfSecondComeButNoClickAndTheLongTouchWaits) {
    TouchScene s;
    s.Touchable("box");
    s.Cover();
    s.PressAtQuarterSecond();
    s.driver.Step(0.1f);
    InputInjector::TouchUp(0);
    // Held for 0.12 s, which would click without the cover.
    s.driver.Step(0.02f);
    EXPECT_EQ(s.log, (std::vector<std::string>{"box.Down", "box.Drag", "box.Up"})) << "a quick release under UI";

    // The second half uses a fresh press under the same cover and holds it past the long touch
    // limit.
    s.log.clear();
    InputInjector::TouchDown(0, kCentre);
    s.driver.Step(0.02f);
    s.driver.Step(0.3f);
    s.driver.Step(0.3f);  // past 0.5 s, still under the cover: nothing
    s.driver.Step(0.1f);
    // The touch has left the collider as well, yet the events still go to the box: the object that
    // was pressed keeps the touch until release. At 0.72 s held, the long touch that was due since
    // 0.5 s comes now, followed by the drag.
    InputInjector::TouchMove(0, kAway);
    s.driver.Step(0.02f);  // off the cover: the long touch on this frame
    s.driver.Step(0.02f);
    EXPECT_EQ(s.log, (std::vector<std::string>{"box.Down", "box.Drag", "box.Long", "box.Drag", "box.Drag"}));
}

// Tags of the touched object and of the UI element above it, with the outcome expected for a quick
// release.
struct MaskCase {
    const char* name;
    const char* objectTag;
    const char* coverTag;
    bool clicks;
};
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class SceneObjectTouchMaskRule : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SceneObjectTouchMaskRule, OnlyAMaskObjectUnderAMaskElementGetsItsClick) {
    TouchScene s;
    auto t = s.Touchable("box");
    t->GetSceneObject()->SetTag(GetParam().objectTag);
    s.Cover(GetParam().coverTag);
    s.PressAtQuarterSecond();
    InputInjector::TouchUp(0);
    // 0.05 s is well inside the click window, so the tags alone decide whether the click comes.
    s.driver.Step(0.05f);
    const bool clicked = std::find(s.log.begin(), s.log.end(), "box.Click") != s.log.end();
    EXPECT_EQ(clicked, GetParam().clicks);
}

INSTANTIATE_TEST_SUITE_P(Tags, SceneObjectTouchMaskRule,
                         ::testing::Values(MaskCase{"BothMask", "Mask", "Mask", true},
                                           MaskCase{"ObjectNotMask", "Untagged", "Mask", false},
                                           MaskCase{"ElementNotMask", "Mask", "Untagged", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneObjectTouchEvent, WithTimeStoppedEveryReleaseClicksAndNoLongTouchComes) {
    TouchScene s;
    s.Touchable("box");
    // Game time stands still from here on, so the hold measures 0 s however many frames pass: less
    // than 0.15 s for the click and not past 0.5 s for the long touch.
    Time::SetTimeScale(0);
    InputInjector::TouchDown(0, kCentre);
    s.driver.Step(0.25f);
    s.driver.StepFrames(10, 0.2f);
    InputInjector::TouchUp(0);
    s.driver.Step(0.2f);
    std::vector<std::string> expected{"box.Down"};
    // One drag for each of the ten frames between press and release; the press frame and the
    // release frame add none.
    expected.insert(expected.end(), 10, "box.Drag");
    expected.insert(expected.end(), {"box.Click", "box.Up"});
    EXPECT_EQ(s.log, expected);
}

TEST(SceneObjectTouchEvent, TheUiTestNeedsACurrentEventSystem) {
    TouchScene s;
    auto t = s.Touchable("box");
    // Without a current event system the query throws instead of answering that no UI is there.
    Object::DestroyImmediate(EventSystems::EventSystem::current()->GetSceneObject());
    EXPECT_THROW(t->IsPointerOverSceneObject(kCentre, t->GetSceneObject()), System::NullReferenceException);
}

TEST(SceneObjectTouchEvent, AnAnnouncementListenerDoesNotYetFindTheNewComponent) {
    TouchScene s;
    // Created before the listener is attached, so it is not announced to it but does count in the
    // list.
    auto first = s.Touchable("first");
    std::vector<size_t> listed;
    std::vector<EventPool::TouchEventPtr> announced;
    EventPool::OnTouchEvent() += System::Action<const EventPool::TouchEventPtr&>([&](const EventPool::TouchEventPtr& e) {
        announced.push_back(e);
        listed.push_back(EventPool::GetTouchEvents().size());
    });
    auto second = s.Touchable("second");
    EXPECT_EQ(announced, std::vector<EventPool::TouchEventPtr>{second});
    // The size 1 is the first component; the second is appended after the listener returns.
    EXPECT_EQ(listed, std::vector<size_t>{1});
    EXPECT_EQ(EventPool::GetTouchEvents(), (std::vector<EventPool::TouchEventPtr>{first, second}));
}

TEST(SceneObjectTouchEvent, TwoOnOneObjectAreTwoEntriesWithTheirOwnEvents) {
    TouchScene s;
    auto a = s.Touchable("box");
    // Added directly, not through Touchable, so its events do not reach the log and are counted
    // apart.
    auto b = a->GetSceneObject()->AddComponent<SceneObjectTouchEvent>();
    int bDowns = 0;
    b->OnTouchDownEvent()->AddListener(SceneObjectTouchEvent::ObjectEvent::Listener([&](auto) { ++bDowns; }));
    EXPECT_EQ(EventPool::GetTouchEvents(), (std::vector<EventPool::TouchEventPtr>{a, b}));
    s.PressAtQuarterSecond();
    // One press reaches both components; the log shows a's event and bDowns shows b's.
    EXPECT_EQ(s.log, std::vector<std::string>{"box.Down"});
    EXPECT_EQ(bDowns, 1);
    EXPECT_EQ(a->OnTouchDownEvent()->Count(), 1) << "b's listener is b's alone";
}

TEST(SceneObjectTouchEvent, DestroyAnnouncesFirstThenDropsListenersEntryAndHolders) {
    TouchScene s;
    auto t = s.Touchable("box");
    int downListenersSeen = -1;
    bool listedSeen = false;
    t->OnSceneObjectDestroy()->AddListener(
        SceneObjectTouchEvent::DestroyEvent::Listener([&](std::shared_ptr<SceneObjectTouchEvent> self) {
            downListenersSeen = self->OnTouchDownEvent()->Count();
            listedSeen = !EventPool::GetTouchEvents().empty();
        }));
    // Keeps the event holder alive after the component lets go of it, so that its listener count
    // can still be read.
    auto downs = t->OnTouchDownEvent();
    Object::DestroyImmediate(t->GetSceneObject());
    // The one listener is the one Record added: during the announcement the events and the list
    // entry are still in place.
    EXPECT_EQ(downListenersSeen, 1);
    EXPECT_TRUE(listedSeen);
    EXPECT_TRUE(EventPool::GetTouchEvents().empty());
    EXPECT_EQ(downs->Count(), 0) << "the listeners are gone from the holder";
    // The shared pointer t keeps the C++ object alive after its destruction in the scene, so its
    // accessors can be called and return null.
    EXPECT_EQ(t->OnTouchDownEvent(), nullptr);
    EXPECT_EQ(t->OnMouseDragEvent(), nullptr);
    EXPECT_EQ(t->OnMouseUpEvent(), nullptr);
    EXPECT_EQ(t->OnMouseUpAsButtonEvent(), nullptr);
    EXPECT_EQ(t->OnLongTouch(), nullptr);
    EXPECT_EQ(t->OnSceneObjectDestroy(), nullptr);
}

TEST(SceneObjectTouchEvent, ClearThenDestroyLeavesTheListAsItIs) {
    TouchScene s;
    auto before = s.Touchable("before");
    EventPool::Clear();
    auto after = s.Touchable("after");
    // This component's entry went with Clear, so its removal finds nothing and must leave the
    // other entry alone.
    Object::DestroyImmediate(before->GetSceneObject());
    EXPECT_EQ(EventPool::GetTouchEvents(), std::vector<EventPool::TouchEventPtr>{after});
}

TEST(SceneObjectTouchEvent, AComponentTheAnnouncementDestroysIsNotListed) {
    TouchScene s;
    EventPool::OnTouchEvent() += System::Action<const EventPool::TouchEventPtr&>(
        [](const EventPool::TouchEventPtr& e) { Object::DestroyImmediate(e->GetSceneObject()); });
    // Touchable is not used here because it would hook listeners onto the event holders, and these
    // are null once the component is destroyed. The append comes after the announcement, so a
    // component destroyed in between must be kept out of the list.
    auto gone = SceneObject::Create("gone")->AddComponent<SceneObjectTouchEvent>();
    EXPECT_TRUE(gone->IsDestroyed());
    EXPECT_TRUE(EventPool::GetTouchEvents().empty());
}

TEST(SceneObjectTouchEvent, AListenerMayDestroyTheObjectDuringItsEvent) {
    TouchScene s;
    auto t = s.Touchable("box");
    // Record's listener was added earlier and runs first, which is why the click is still logged
    // before the object goes.
    t->OnMouseUpAsButtonEvent()->AddListener(SceneObjectTouchEvent::ObjectEvent::Listener(
        [](std::shared_ptr<SceneObject> o) { Object::DestroyImmediate(o); }));
    int afterIt = 0;
    t->OnMouseUpAsButtonEvent()->AddListener(SceneObjectTouchEvent::ObjectEvent::Listener([&](auto) { ++afterIt; }));
    s.PressAtQuarterSecond();
    InputInjector::TouchUp(0);
    s.driver.Step(0.05f);
    // An extra frame, to show that nothing more arrives for the destroyed object.
    s.driver.Step(0.05f);
    EXPECT_EQ(afterIt, 1) << "the running call ends its walk; the listeners go when it ends";
    EXPECT_TRUE(EventPool::GetTouchEvents().empty());
    EXPECT_EQ(s.log, (std::vector<std::string>{"box.Down", "box.Click"})) << "a destroyed collider hears no release";
}

}  // namespace
}  // namespace Norq::Game
