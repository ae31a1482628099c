/*
 * Runs the touch and mouse handlers on scene objects through injected input and compares the
 * callbacks they make, in order, with an expected log. A world object with a collider takes one
 * path through a handler, a UI element under a canvas takes another through the event system, and
 * the two can report differently. A test builds an InputRig, hooks callbacks, injects presses,
 * steps frames and then reads the log. The last group destroys the object from inside a callback
 * and lets the press go on.
 */
#include "input/input_handles.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/engine/camera.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/unhandled_error.h"
#include "platform/input/input.h"
#include "platform/log/engine_log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_host.h"

namespace Main::MainProject::Handle {
namespace {

using namespace MarletEngine;
using Norq::Platform::InputInjector;

constexpr Vector2 kCentre(540, 960);

// A main camera of 100 pixels per unit on the world's origin (the screen's centre), an
// event system, a 200 x 200 UI element at the centre of an overlay canvas, and the
// toolbox's routine runner in the base container. Callbacks write into `log`.
struct InputRig {
    Norq::Platform::VirtualFrameDriver driver;
    std::vector<std::string> log;
    std::vector<std::string> errors;

    InputRig() {
        // The hook keeps `this`, so the rig must stay where it was built, and the destructor takes
        // the hook off before `errors` is gone.
        Norq::Platform::UnhandledError::SetHook([this](std::exception_ptr e) { errors.push_back(System::ExceptionMessage(e)); });
        auto cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetPosition({0, 0, -10});
        auto c = cam->AddComponent<Camera>();
        c->SetOrthographic(true);
        c->SetOrthographicSize(9.6f);
        SceneObject::Create("EventSystem")->AddComponent<EventSystems::EventSystem>();
        auto micro = SceneObject::Create("GameToolbox")->AddComponent<Norq::Game::MicroCoroutine>();
        // Has to be registered before a DragHandle is added, since waking without it is an error.
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(
            Norq::ContainerManager::BaseContainer()->ServiceCollection(), micro);
    }
    ~InputRig() {
        // The base container outlives the rig. Without the reset the runner would carry over to
        // the next test, where TryAddSingleton would keep the old one.
        Norq::ContainerManager::ResetContainer();
        Norq::Platform::UnhandledError::ResetHook();
    }

    std::shared_ptr<SceneObject> Element(const std::string& name) {
        auto canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        auto o = SceneObject::Create(name);
        auto rt = o->AddComponent<RectTransform>();
        rt->SetParent(canvas->GetTransform(), false);
        // The element covers x 440 to 640 and y 860 to 1060, so moves of up to 60 pixels stay on
        // it, while (100, 100) is well off it.
        rt->SetSizeDelta({200, 200});
        o->AddComponent<UI::Image>();
        // Layout is run at once, so the rectangle is in place for the first touch without a frame
        // being stepped.
        Norq::Platform::UiHost::Layout();
        return o;
    }
    // A world object with a one-unit collider at the origin.
    std::shared_ptr<SceneObject> Pressable(const std::string& name) {
        auto o = SceneObject::Create(name);
        o->AddComponent<BoxCollider2D>();
        return o;
    }
    SceneObjectAction Note(const std::string& what) {
        // Logs entries such as "down:crate", with "none" for a null object. The action refers to
        // the rig's log, so the rig must outlive the calls.
        return SceneObjectAction([this, what](std::shared_ptr<SceneObject> o) { log.push_back(what + ":" + (o ? o->Name() : "none")); });
    }
};

// --- ButtonHandle ----------------------------------------------------------

struct ButtonCase {
    const char* name;
    bool canClick;
    Vector2 releaseOffset;
    bool mouse;  // the press comes from the mouse, with no touch at all
    std::vector<std::string> expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class ButtonHandleCollider : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonHandleCollider, ReportsDownHeldAndAnUpWithinThreePixels) {
    const auto& c = GetParam();
    InputRig rig;
    auto handle = rig.Pressable("crate")->AddComponent<ButtonHandle>();
    handle->IsCanClick = c.canClick;
    handle->OnClickDown = rig.Note("down");
    handle->OnClick = rig.Note("held");
    handle->OnClickUp = rig.Note("up");
    if (c.mouse) {
        // Two frames give down and held, the frame after the move gives a second held, and the
        // release gives up. The touch branch passes its release point with TouchUp and has no such
        // extra frame, hence one held.
        InputInjector::MouseMove(kCentre);
        InputInjector::MouseDown(0);
        rig.driver.StepFrames(2);
        InputInjector::MouseMove(kCentre + c.releaseOffset);
        rig.driver.Step();
        InputInjector::MouseUp(0);
    } else {
        InputInjector::TouchDown(0, kCentre);
        rig.driver.StepFrames(2);
        InputInjector::TouchUp(0, kCentre + c.releaseOffset);
    }
    rig.driver.StepFrames(2);
    EXPECT_EQ(rig.log, c.expected);
    EXPECT_TRUE(rig.errors.empty());
}

// The limit is on the straight distance and includes three itself: (2.2, 2.2) is about 3.11 away
// and fails although each axis is under 3. A release too far off drops only the up; IsCanClick off
// drops all the reports.
INSTANTIATE_TEST_SUITE_P(
    Releases, ButtonHandleCollider,
    ::testing::Values(ButtonCase{"InPlace", true, {0, 0}, false, {"down:crate", "held:crate", "up:crate"}},
                      ButtonCase{"ThreePixels", true, {3, 0}, false, {"down:crate", "held:crate", "up:crate"}},
                      ButtonCase{"JustBeyond", true, {3.01f, 0}, false, {"down:crate", "held:crate"}},
                      ButtonCase{"Diagonal", true, {2.2f, 2.2f}, false, {"down:crate", "held:crate"}},
                      ButtonCase{"CannotClick", false, {0, 0}, false, {}},
                      ButtonCase{"MouseWithoutTouch", true, {2, 0}, true, {"down:crate", "held:crate", "held:crate", "up:crate"}},
                      ButtonCase{"MouseMovedAway", true, {0, 5}, true, {"down:crate", "held:crate", "held:crate"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonHandle, ThePointerPathReportsTheButtonWhateverIsCanClick) {
    InputRig rig;
    auto element = rig.Element("ok");
    auto button = element->AddComponent<UI::Button>();
    auto handle = element->AddComponent<ButtonHandle>();
    handle->IsCanClick = false;
    std::vector<std::shared_ptr<UI::Button>> heard;
    handle->OnButtonDown = System::Action<std::shared_ptr<UI::Button>>([&](auto b) { heard.push_back(b); });
    // One action serves both events, so `heard` shows the down and then the up, each with the
    // element's button.
    handle->OnButtonUp = handle->OnButtonDown;
    InputInjector::TouchDown(0, kCentre);
    InputInjector::TouchUp(0);
    rig.driver.StepFrames(3);
    EXPECT_EQ(heard, (std::vector<std::shared_ptr<UI::Button>>{button, button}));
}

// --- DragClickHandle -------------------------------------------------------

TEST(DragClickHandle, ReportsDownEachHeldFrameAndUpWhereverItEnds) {
    InputRig rig;
    auto handle = rig.Pressable("crate")->AddComponent<DragClickHandle>();
    handle->OnClickDown = rig.Note("down");
    handle->OnClick = rig.Note("held");
    handle->OnClickUp = rig.Note("up");
    InputInjector::TouchDown(0, kCentre);
    rig.driver.Step();
    // This point is world (-4.4, -8.6), far off the collider. Held and up are reported all the
    // same, where ButtonHandle would drop the up.
    InputInjector::TouchMove(0, {100, 100});
    rig.driver.StepFrames(2);
    InputInjector::TouchUp(0);
    rig.driver.StepFrames(2);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"down:crate", "held:crate", "held:crate", "up:crate"}));
}

// --- DragHandle ------------------------------------------------------------

struct DragCase {
    const char* name;
    std::function<void(Norq::Platform::VirtualFrameDriver&)> script;
    std::vector<std::string> expected;
};
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class DragHandleOnUi : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragHandleOnUi, ArmsTheDragFromTheHoldCheck) {
    InputRig rig;
    auto element = rig.Element("card");
    auto handle = element->AddComponent<DragHandle>();
    handle->OnDragBeginFun = rig.Note("begin");
    handle->OnDragFun = rig.Note("drag");
    handle->OnDragEndedFun = rig.Note("end");
    GetParam().script(rig.driver);
    EXPECT_EQ(rig.log, GetParam().expected);
    EXPECT_TRUE(rig.errors.empty());
}

// Four of these frames make the 0.2 s of the hold check. A press is seen in the first frame after
// it, so n frames mean (n - 1) * 0.05 s held: 6 frames are 0.25 s.
void Frames(Norq::Platform::VirtualFrameDriver& d, int n) { d.StepFrames(n, 0.05f); }

INSTANTIATE_TEST_SUITE_P(
    Presses, DragHandleOnUi,
    ::testing::Values(
        DragCase{"HeldStillThenMoved",
                 [](auto& d) {
                     InputInjector::TouchDown(0, kCentre);
                     Frames(d, 6);  // 0.25 s held: armed once
                     // The first begin came from the hold check; this move starts the drag itself
                     // and brings the second. Each of the two moves then gives one drag.
                     InputInjector::TouchMove(0, kCentre + Vector2(30, 0));
                     Frames(d, 1);
                     InputInjector::TouchMove(0, kCentre + Vector2(40, 0));
                     Frames(d, 1);
                     InputInjector::TouchUp(0);
                     Frames(d, 8);
                 },
                 {"begin:card", "begin:card", "drag:card", "drag:card", "end:card"}},
        DragCase{"MovedAwayEarly",
                 [](auto& d) {
                     InputInjector::TouchDown(0, kCentre);
                     Frames(d, 1);
                     // 60 pixels away well before 0.2 s have passed. The pointer is still on the
                     // element, but the drag must not be armed, and then neither the move nor the
                     // release is reported.
                     InputInjector::TouchMove(0, kCentre + Vector2(60, 0));
                     Frames(d, 8);
                     InputInjector::TouchUp(0);
                     Frames(d, 8);
                 },
                 {}},
        // A tap's release starts a check; a press soon after replaces it, so the new
        // press is armed once, 0.2 s after it and not sooner.
        DragCase{"PressSoonAfterATap",
                 [](auto& d) {
                     // Seven frames run in this case. The tap is over within the first two, so its
                     // own check would run out by the sixth, while the second press is held, and
                     // log a begin. The empty log shows that it was replaced.
                     InputInjector::TouchDown(0, kCentre);
                     InputInjector::TouchUp(0);
                     Frames(d, 3);
                     InputInjector::TouchDown(0, kCentre);
                     Frames(d, 4);  // 0.15 s after the new press
                     // The finger is still down, so the empty log comes from the time and not from
                     // a release.
                     EXPECT_EQ(Input::touchCount(), 1);
                 },
                 {}},
        DragCase{"PressSoonAfterATapHeld",
                 [](auto& d) {
                     InputInjector::TouchDown(0, kCentre);
                     InputInjector::TouchUp(0);
                     Frames(d, 3);
                     InputInjector::TouchDown(0, kCentre);
                     // Eight frames reach 0.35 s after the press, past the 0.2 s, and just one
                     // begin is logged: the tap's check adds no second one.
                     Frames(d, 8);
                 },
                 {"begin:card"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With a collider the drag begins on the press itself, without a hold: frame one logs begin and
// frame two drag. Clearing isDrag silences the third frame, but the release still logs end.
TEST(DragHandle, TheColliderPathReportsEveryReleaseAndHeldFramesWhileDragging) {
    InputRig rig;
    auto handle = rig.Pressable("crate")->AddComponent<DragHandle>();
    handle->OnDragBeginFun = rig.Note("begin");
    handle->OnDragFun = rig.Note("drag");
    handle->OnDragEndedFun = rig.Note("end");
    InputInjector::TouchDown(0, kCentre);
    rig.driver.StepFrames(2);
    handle->isDrag = false;  // set from outside: the held frames stop reporting
    rig.driver.Step();
    InputInjector::TouchUp(0);
    rig.driver.StepFrames(2);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"begin:crate", "drag:crate", "end:crate"}));
}

TEST(DragHandle, WakingWithoutTheRoutineRunnerIsTheContainersError) {
    InputRig rig;
    Norq::ContainerManager::ResetContainer();
    // The component wakes inside AddComponent, so the error is there without a frame being
    // stepped.
    rig.Element("card")->AddComponent<DragHandle>();
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_NE(rig.errors[0].find("NoServiceRegistered"), std::string::npos) << rig.errors[0];
}

// --- UITouchEvent ----------------------------------------------------------

struct TouchCase {
    const char* name;
    std::function<void(Norq::Platform::VirtualFrameDriver&)> script;
    std::vector<std::string> expected;
};
void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }

class UITouchEventPresses : public ::testing::TestWithParam<TouchCase> {};

TEST_P(UITouchEventPresses, ReportsPressReleasesAndTheLongTouch) {
    InputRig rig;
    auto element = rig.Element("icon");
    auto touch = element->AddComponent<UITouchEvent>();
    // The listeners call Name() without a null check, so each of these events has to pass its
    // element.
    auto hook = [&](const std::shared_ptr<UITouchEvent::ObjectEvent>& e, const std::string& what) {
        e->AddListener(UITouchEvent::ObjectEvent::Listener(
            [&rig, what](std::shared_ptr<SceneObject> o) { rig.log.push_back(what + ":" + o->Name()); }));
    };
    hook(touch->TouchDownEvent(), "down");
    hook(touch->TouchLongTouchEvent(), "long");
    hook(touch->PointerUpEvent(), "pointerUp");
    hook(touch->TouchUpEvent(), "up");
    GetParam().script(rig.driver);
    EXPECT_EQ(rig.log, GetParam().expected);
}

// The long touch is due 0.5 s after the press. In the first case 5 + 6 frames reach 10 * 0.05 =
// 0.5 s after the frame that saw the press, and the move of 5 pixels does not stop the wait. A
// release gives pointerUp before up.
INSTANTIATE_TEST_SUITE_P(
    Presses, UITouchEventPresses,
    ::testing::Values(
        TouchCase{"HeldHalfASecondWhileMoving",
                  [](auto& d) {
                      InputInjector::TouchDown(0, kCentre);
                      Frames(d, 5);
                      InputInjector::TouchMove(0, kCentre + Vector2(5, 0));
                      Frames(d, 6);
                      InputInjector::TouchUp(0);
                      Frames(d, 2);
                  },
                  {"down:icon", "long:icon", "pointerUp:icon", "up:icon"}},
        TouchCase{"ReleasedAfterPointFour",
                  [](auto& d) {
                      InputInjector::TouchDown(0, kCentre);
                      Frames(d, 8);
                      InputInjector::TouchUp(0);
                      // Another 0.5 s, so a wait that went on after the release would show up as a
                      // late long touch.
                      Frames(d, 10);
                  },
                  {"down:icon", "pointerUp:icon", "up:icon"}},
        // The second press replaces the first press's wait, and its release stops it.
        TouchCase{"TwoFingersOneAfterTheOther",
                  [](auto& d) {
                      InputInjector::TouchDown(0, kCentre);
                      Frames(d, 4);
                      InputInjector::TouchDown(1, kCentre + Vector2(20, 0));
                      Frames(d, 2);
                      InputInjector::TouchUp(1);
                      // The first finger stays down for all 16 frames, well over 0.5 s, yet no
                      // long touch is logged. Lifting the second finger gives pointerUp but no up.
                      Frames(d, 10);
                  },
                  {"down:icon", "down:icon", "pointerUp:icon"}},
        TouchCase{"ReleasedAwayFromTheElement",
                  [](auto& d) {
                      InputInjector::TouchDown(0, kCentre);
                      Frames(d, 1);
                      // Off the element; both release events still go to it, since the press began
                      // there.
                      InputInjector::TouchMove(0, {100, 100});
                      Frames(d, 1);
                      InputInjector::TouchUp(0);
                      Frames(d, 2);
                  },
                  {"down:icon", "pointerUp:icon", "up:icon"}}),
    [](const auto& info) { return std::string(info.param.name); });


// --- A callback that destroys its element -----------------------------------

struct DestroyCase {
    const char* name;
    bool ui;  // on a UI element (pointer path), else on a world object (collider path)
    // Adds the component and hooks `destroy` to one of its callbacks.
    std::function<void(const std::shared_ptr<SceneObject>&, const SceneObjectAction& destroy)> hook;
};
void PrintTo(const DestroyCase& c, std::ostream* os) { *os << c.name; }

class InputHandlesDestroyed : public ::testing::TestWithParam<DestroyCase> {};

// The component must touch nothing of its own after the call: run under ASan, and the
// press goes on to its end without errors.
TEST_P(InputHandlesDestroyed, ACallbackMayDestroyTheElement) {
    Norq::Platform::ScopedLogCapture engineLog;
    InputRig rig;
    auto o = GetParam().ui ? rig.Element("target") : rig.Pressable("target");
    int calls = 0;
    GetParam().hook(o, SceneObjectAction([&calls](std::shared_ptr<SceneObject> target) {
                        ++calls;
                        Object::DestroyImmediate(target);
                    }));
    // Drops the test's own reference, which would otherwise keep the object's memory alive and
    // hide a use after destruction.
    o.reset();
    InputInjector::TouchDown(0, kCentre);
    // Reaches 0.55 s after the press is seen, past the 0.2 s hold check and the 0.5 s long touch,
    // so callbacks that wait come before the release.
    Frames(rig.driver, 12);
    InputInjector::TouchUp(0);
    Frames(rig.driver, 12);
    EXPECT_EQ(calls, 1);
    // GoogleTest evaluates the streamed part only on failure, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(rig.errors.empty()) << rig.errors.front();
    for (const auto& line : engineLog.Sink().Lines())
        EXPECT_NE(line.channel, Norq::Platform::LogChannel::Error) << line.text;
}

template <class C>
std::shared_ptr<C> Add(const std::shared_ptr<SceneObject>& o) {
    // Spares the cases below from writing o->template AddComponent, which their generic lambdas
    // need because the type of o is deduced.
    return o->AddComponent<C>();
}
template <class E>
void Once(const std::shared_ptr<E>& e, const SceneObjectAction& f) {
    // Subscribes and forwards; the listener is not taken off after a call. That `calls` ends at 1
    // is due to the object being destroyed in the first.
    e->AddListener(typename E::Listener([f](std::shared_ptr<SceneObject> o) { f(o); }));
}

// The flag must fit the callback: false leads through the collider, true through the event system.
// DragHandle's begin is listed for both, on the press with a collider and from the hold check on a
// UI element.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, InputHandlesDestroyed,
    ::testing::Values(
        DestroyCase{"ButtonClickDown", false, [](auto& o, auto& f) { Add<ButtonHandle>(o)->OnClickDown = f; }},
        DestroyCase{"ButtonHeld", false, [](auto& o, auto& f) { Add<ButtonHandle>(o)->OnClick = f; }},
        DestroyCase{"ButtonDown", true,
                    [](auto& o, auto& f) {
                        o->template AddComponent<UI::Button>();
                        Add<ButtonHandle>(o)->OnButtonDown =
                            System::Action<std::shared_ptr<UI::Button>>([f](auto b) { f(b->GetSceneObject()); });
                    }},
        DestroyCase{"DragClickDown", false, [](auto& o, auto& f) { Add<DragClickHandle>(o)->OnClickDown = f; }},
        DestroyCase{"DragBeginOnPress", false, [](auto& o, auto& f) { Add<DragHandle>(o)->OnDragBeginFun = f; }},
        DestroyCase{"DragHeld", false, [](auto& o, auto& f) { Add<DragHandle>(o)->OnDragFun = f; }},
        DestroyCase{"DragBeginFromTheHoldCheck", true,
                    [](auto& o, auto& f) { Add<DragHandle>(o)->OnDragBeginFun = f; }},
        DestroyCase{"DragEndOnRelease", true,
                    [](auto& o, auto& f) {
                        auto h = Add<DragHandle>(o);
                        h->OnDragEndedFun = f;
                        // The press in this test does not move, so the drag is marked as running
                        // from outside before it starts.
                        h->isDrag = true;
                    }},
        DestroyCase{"TouchDown", true, [](auto& o, auto& f) { Once(Add<UITouchEvent>(o)->TouchDownEvent(), f); }},
        DestroyCase{"LongTouch", true,
                    [](auto& o, auto& f) { Once(Add<UITouchEvent>(o)->TouchLongTouchEvent(), f); }},
        DestroyCase{"PointerUp", true, [](auto& o, auto& f) { Once(Add<UITouchEvent>(o)->PointerUpEvent(), f); }},
        DestroyCase{"TouchUp", true, [](auto& o, auto& f) { Once(Add<UITouchEvent>(o)->TouchUpEvent(), f); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Main::MainProject::Handle
