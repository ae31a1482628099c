#include "scene/touch/touch_handle.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/scene_description.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_host.h"
#include "platform/log/engine_log.h"
#include "toolbox/touch/event_pool.h"

namespace Norq::Game {
namespace {

using namespace MarletEngine;
using Platform::InputInjector;

constexpr Vector2 kCentre(540, 960);  // the world origin on screen
constexpr float kPixelsPerUnit = 100;

Vector2 ScreenOf(Vector3 world) { return {kCentre.x + world.x * kPixelsPerUnit, kCentre.y + world.y * kPixelsPerUnit}; }

// A main camera of 100 pixels per world unit centred on the origin, an event system,
// and a journal every handle writes into ("H1.Down box").
struct Scene {
    Platform::VirtualFrameDriver driver;
    std::vector<std::string> log;

    Scene() {
        auto cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetPosition({0, 0, -10});
        auto c = cam->AddComponent<Camera>();
        c->SetOrthographic(true);
        c->SetOrthographicSize(9.6f);
        SceneObject::Create("EventSystem")->AddComponent<EventSystems::EventSystem>();
    }
    ~Scene() {
        EventPool::Clear();
        EventPool::OnTouchEvent() = nullptr;
    }

    std::shared_ptr<SceneObjectTouchEvent> Touchable(const std::string& name, Vector3 at = {}) {
        auto o = SceneObject::Create(name);
        o->GetTransform()->SetPosition(at);
        return o->AddComponent<SceneObjectTouchEvent>();
    }

    std::shared_ptr<TouchHandle> Handle(const std::string& name) {
        auto h = SceneObject::Create(name)->AddComponent<TouchHandle>();
        Record(name, h);
        return h;
    }
    void Record(const std::string& name, const std::shared_ptr<TouchHandle>& h) {
        auto hook = [&](const std::shared_ptr<TouchHandle::ObjectEvent>& e, const char* what) {
            std::string prefix = name + "." + what + " ";
            e->AddListener(TouchHandle::ObjectEvent::Listener(
                [this, prefix](std::shared_ptr<SceneObject> o) { log.push_back(prefix + o->Name()); }));
        };
        hook(h->OnTouchDown(), "Down");
        hook(h->OnTouchDrag(), "Drag");
        hook(h->OnTouchUp(), "Up");
        hook(h->OnTouchClick(), "Click");
        hook(h->OnLongTouch(), "Long");
    }

    void Tap(Vector2 at, float heldFor = 0.05f) {
        InputInjector::TouchDown(0, at);
        driver.Step(0.25f);
        InputInjector::TouchUp(0);
        driver.Step(heldFor);
    }

    std::shared_ptr<SceneObject> Cover() {
        auto canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        auto cover = SceneObject::Create("Cover");
        auto rt = cover->AddComponent<RectTransform>();
        rt->SetParent(canvas->GetTransform(), false);
        rt->SetSizeDelta({200, 200});
        cover->AddComponent<UI::Image>();
        Platform::UiHost::Layout();
        return cover;
    }
};

using Log = std::vector<std::string>;

TEST(TouchHandle, SubscribesToObjectsAlreadyListedAndToEachOneThatWakesLater) {
    Scene s;
    auto a = s.Touchable("a", {-2, 0, 0});
    auto b = s.Touchable("b", {2, 0, 0});
    auto early = s.Handle("H");
    EXPECT_EQ(early->EventObjects(), (std::vector<TouchHandle::TouchEventPtr>{a, b}));
    auto c = s.Touchable("c", {0, 3, 0});
    EXPECT_EQ(early->EventObjects(), (std::vector<TouchHandle::TouchEventPtr>{a, b, c}));

    EventPool::Clear();  // unsubscribes nothing
    s.Tap(ScreenOf({2, 0, 0}));
    EXPECT_EQ(s.log, (Log{"H.Down b", "H.Click b", "H.Up b"}));
}

struct TapCase {
    const char* name;
    float releasedAfter;
    Log expected;
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class TouchHandleTap : public ::testing::TestWithParam<TapCase> {};

TEST_P(TouchHandleTap, RelaysPressDragReleaseAndClick) {
    Scene s;
    s.Handle("H");
    s.Touchable("box");
    InputInjector::TouchDown(0, kCentre);
    s.driver.Step(0.25f);
    s.driver.Step(0.05f);  // one held frame
    InputInjector::TouchUp(0);
    s.driver.Step(GetParam().releasedAfter - 0.05f);
    EXPECT_EQ(s.log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TouchHandleTap,
    ::testing::Values(TapCase{"InsideTheWindow", 0.149f, {"H.Down box", "H.Drag box", "H.Click box", "H.Up box"}},
                      TapCase{"AtTheWindow", 0.15f, {"H.Down box", "H.Drag box", "H.Up box"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TouchHandle, LongTouchIsRelayedOnce) {
    Scene s;
    s.Handle("H");
    s.Touchable("box");
    InputInjector::TouchDown(0, kCentre);
    s.driver.Step(0.25f);
    s.driver.Step(0.6f);
    s.driver.Step(0.1f);
    InputInjector::TouchUp(0);
    s.driver.Step(0.02f);
    EXPECT_EQ(s.log, (Log{"H.Down box", "H.Long box", "H.Drag box", "H.Drag box", "H.Up box"}));
}

TEST(TouchHandle, UiCoverSuppressesClickButNotTheRelease) {
    Scene s;
    s.Handle("H");
    s.Touchable("box");
    s.Cover();
    s.Tap(kCentre);
    EXPECT_EQ(s.log, (Log{"H.Down box", "H.Up box"}));
}

TEST(TouchHandle, FrozenGameTimeMakesEveryReleaseAClickAndNoLongTouch) {
    Scene s;
    s.Handle("H");
    s.Touchable("box");
    Time::SetTimeScale(0);
    InputInjector::TouchDown(0, kCentre);
    s.driver.Step(0.25f);
    s.driver.StepFrames(3, 0.5f);
    InputInjector::TouchUp(0);
    s.driver.Step(0.5f);
    Time::SetTimeScale(1);
    EXPECT_EQ(s.log, (Log{"H.Down box", "H.Drag box", "H.Drag box", "H.Drag box", "H.Click box", "H.Up box"}));
}

TEST(TouchHandle, SceneDataFillsTheLayerMaskUnderItsOlderName) {
    Scene s;
    Platform::SceneDescription::Load(R"({ "name": "Touch", "objects": [
        { "id": 1, "name": "Handle", "components": [
          { "id": 2, "type": "Norq.Game.TouchHandle", "fields": { "_layerMask": 5 } } ] },
        { "id": 3, "name": "Target", "components": [
          { "id": 4, "type": "Norq.Game.TargetObject", "fields": { "Layer": 2, "ID": 9000000000 } } ] } ] })",
                                     LoadSceneMode::Single);
    auto handle = SceneObject::Find("Handle")->GetComponent<TouchHandle>();
    auto target = SceneObject::Find("Target")->GetComponent<TargetObject>();
    EXPECT_EQ(handle->LayerMask, 5);
    EXPECT_EQ(target->Layer, 2);
    EXPECT_EQ(target->ID, 9000000000);
    // The target woke after the handle and made its object touchable.
    ASSERT_EQ(handle->EventObjects().size(), 1u);
    EXPECT_EQ(handle->EventObjects()[0]->GetSceneObject()->Name(), "Target");
}

TEST(TouchHandle, TwoHandlesBothRelay) {
    Scene s;
    s.Handle("H1");
    s.Touchable("box");
    s.Handle("H2");
    InputInjector::TouchDown(0, kCentre);
    s.driver.Step(0.25f);
    EXPECT_EQ(s.log, (Log{"H1.Down box", "H2.Down box"}));
}

TEST(TouchHandle, TargetObjectBesideATouchEventRelaysTwice) {
    Scene s;
    auto h = s.Handle("H");
    auto first = s.Touchable("box");
    auto target = first->GetSceneObject()->AddComponent<TargetObject>();
    EXPECT_EQ(target->Layer, 0);
    EXPECT_EQ(target->ID, 0);
    EXPECT_EQ(first->GetComponents<SceneObjectTouchEvent>().size(), 2u);
    EXPECT_EQ(h->EventObjects().size(), 2u);
    InputInjector::TouchDown(0, kCentre);
    s.driver.Step(0.25f);
    EXPECT_EQ(s.log, (Log{"H.Down box", "H.Down box"}));
}

TEST(TouchHandle, DestroyedTouchableLeavesEveryHandle) {
    Scene s;
    auto h1 = s.Handle("H1");
    auto h2 = s.Handle("H2");
    auto gone = s.Touchable("gone", {-2, 0, 0});
    auto stays = s.Touchable("stays", {2, 0, 0});
    Object::Destroy(gone->GetSceneObject());
    s.driver.Step();
    EXPECT_EQ(h1->EventObjects(), std::vector<TouchHandle::TouchEventPtr>{stays});
    EXPECT_EQ(h2->EventObjects(), std::vector<TouchHandle::TouchEventPtr>{stays});
    s.Tap(ScreenOf({2, 0, 0}));
    EXPECT_EQ(s.log, (Log{"H1.Down stays", "H2.Down stays", "H1.Click stays", "H2.Click stays", "H1.Up stays",
                          "H2.Up stays"}));
}

TEST(TouchHandle, DestroyedHandleCallsOnSlefDestroyOnceAndItsRelaysStaySafe) {
    Scene s;
    auto before = s.Touchable("before", {-2, 0, 0});
    auto h = s.Handle("H");
    int calls = 0;
    size_t announcedAtCall = 0;
    h->OnSlefDestroy = [&] {
        ++calls;
        announcedAtCall = EventPool::OnTouchEvent().Count();
    };
    auto events = h->OnTouchDown();
    std::weak_ptr<TouchHandle> weak = h;
    Object::DestroyImmediate(h->GetSceneObject());
    h.reset();
    s.driver.Step();
    EXPECT_TRUE(weak.expired());  // the C++ object is gone; only the relay block lives on
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(announcedAtCall, 1u);  // called before it stopped listening to the pool
    EXPECT_EQ(EventPool::OnTouchEvent().Count(), 0u);

    s.Touchable("after", {2, 0, 0});
    s.Tap(ScreenOf({2, 0, 0}));  // not subscribed: nothing
    s.Tap(ScreenOf({-2, 0, 0}));  // subscribed before: still relays into the events
    EXPECT_EQ(s.log, (Log{"H.Down before", "H.Click before", "H.Up before"}));

    Object::DestroyImmediate(before->GetSceneObject());  // the last listener goes: the block is freed
    EXPECT_EQ(events.use_count(), 1);
}

TEST(TouchHandle, ThrowingOnSlefDestroyStillStopsListeningToThePool) {
    Scene s;
    auto h = s.Handle("H");
    h->OnSlefDestroy = [] { throw std::runtime_error("destroy hook"); };
    Platform::ScopedLogCapture capture;  // the host reports the error
    Object::DestroyImmediate(h->GetSceneObject());
    EXPECT_EQ(EventPool::OnTouchEvent().Count(), 0u);
    s.Touchable("later");
    EXPECT_TRUE(h->EventObjects().empty());
}

// A listener of a handle's event destroys the handle and then the last object it relays
// for: the relay block is freed while its listener is still running.
TEST(TouchHandle, RelayListenerMayDestroyTheHandleAndItsLastObject) {
    Scene s;
    auto box = s.Touchable("box");
    auto h = s.Handle("H");
    std::weak_ptr<SceneObject> boxObject = box->GetSceneObject();
    std::weak_ptr<SceneObject> handleObject = h->GetSceneObject();
    h->OnTouchDown()->AddListener(TouchHandle::ObjectEvent::Listener([&](std::shared_ptr<SceneObject>) {
        if (auto o = handleObject.lock()) Object::DestroyImmediate(o);
        if (auto o = boxObject.lock()) Object::DestroyImmediate(o);
    }));
    auto events = h->OnTouchDown();
    box.reset();
    h.reset();
    s.Tap(ScreenOf({0, 0, 0}));
    EXPECT_EQ(s.log, (Log{"H.Down box"}));
    EXPECT_EQ(events.use_count(), 1);
}

}  // namespace
}  // namespace Norq::Game
