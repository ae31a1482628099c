#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/input/collider.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"

using namespace MarletEngine;
using Norq::Platform::InputInjector;
using Norq::Platform::VirtualFrameDriver;

namespace {

std::string Phases() {
    std::string out;
    for (const auto& t : Input::touches()) {
        static const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
        if (!out.empty()) out += ' ';
        out += std::to_string(t.fingerId) + ":" + names[static_cast<int>(t.phase)];
    }
    return out.empty() ? "-" : out;
}

TEST(InputTouches, PhasesOverFrames) {
    VirtualFrameDriver driver;
    InputInjector::TouchDown(0, {10, 10});
    InputInjector::TouchMove(0, {20, 10});  // the same finger: next frame
    InputInjector::TouchDown(1, {500, 500});
    InputInjector::TouchUp(0);
    InputInjector::TouchCancel(1);
    EXPECT_EQ(Input::touchCount(), 0) << "nothing before the next frame";
    std::vector<std::string> frames;
    for (int i = 0; i < 6; ++i) {
        driver.Step();
        frames.push_back(Phases());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"0:Began", "0:Moved 1:Began", "0:Ended 1:Canceled", "-", "-", "-"}));

    InputInjector::TouchDown(2, {0, 0});
    driver.Step();
    driver.Step();
    EXPECT_EQ(Phases(), "2:Stationary");
    InputInjector::TouchMove(2, {0, 5});
    driver.Step();
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 5));
    EXPECT_EQ(Phases(), "2:Moved");
    EXPECT_THROW(Input::GetTouch(1), System::ArgumentOutOfRangeException);
}

TEST(InputTouches, StandInForTheMouseUntilAMouseIsUsed) {
    VirtualFrameDriver driver;
    InputInjector::TouchDown(0, {100, 200});
    InputInjector::TouchDown(1, {300, 400});
    driver.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(100, 200, 0)) << "the first touch";
    InputInjector::TouchUp(0);
    driver.Step();
    EXPECT_TRUE(Input::GetMouseButton(0)) << "another finger is still down";
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    InputInjector::TouchUp(1);
    driver.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0)) << "up in the frame the last touch ends";
    EXPECT_FALSE(Input::mousePresent());

    InputInjector::MouseMove({7, 8});
    InputInjector::MouseDown(1);
    InputInjector::MouseUp(1);
    driver.Step();
    EXPECT_TRUE(Input::mousePresent());
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
    driver.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetMouseButton(1));
    InputInjector::TouchDown(3, {1, 1});
    driver.Step();
    EXPECT_EQ(Input::mousePosition(), Vector3(7, 8, 0)) << "a real mouse is not driven by touches";
}

TEST(InputKeys, DownHeldAndUp) {
    VirtualFrameDriver driver;
    InputInjector::KeyDown(KeyCode::A);
    InputInjector::KeyDown(KeyCode::Q);
    driver.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Q));
    EXPECT_TRUE(Input::anyKeyDown());
    driver.Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::A)) << "down only in its frame";
    EXPECT_TRUE(Input::GetKey(KeyCode::A));
    InputInjector::KeyUp(KeyCode::A);
    InputInjector::KeyDown(KeyCode::A);
    driver.Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
    EXPECT_EQ(InputInjector::Pending(), 1u) << "the second change of A waits a frame";
    driver.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
}

// Writes the press callbacks of its collider.
class Pressable : public ScriptComponent, public IColliderPressHandler {
public:
    std::shared_ptr<std::vector<std::string>> log;
    void OnMouseDown() override { log->push_back(Name() + ".Down"); }
    void OnMouseDrag() override { log->push_back(Name() + ".Drag"); }
    void OnMouseUp() override { log->push_back(Name() + ".Up"); }
    void OnMouseUpAsButton() override { log->push_back(Name() + ".UpAsButton"); }
};

struct ColliderScene {
    VirtualFrameDriver driver;
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    ColliderScene() {
        // One world unit per 100 pixels, the screen's centre at the origin.
        auto cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetPosition({0, 0, -10});
        auto c = cam->AddComponent<Camera>();
        c->SetOrthographic(true);
        c->SetOrthographicSize(9.6f);
    }
    std::shared_ptr<Pressable> Add(const std::string& name, Vector3 at) {
        auto o = SceneObject::Create(name);
        o->GetTransform()->SetPosition(at);
        o->AddComponent<BoxCollider2D>();
        auto p = o->AddComponent<Pressable>();
        p->log = log;
        return p;
    }
};

TEST(InputColliders, PressCallbacksOnTheColliderUnderThePrimaryPointer) {
    ColliderScene s;
    auto near = s.Add("near", {0, 0, -1});
    auto far = s.Add("far", {0, 0, 5});
    auto other = s.Add("other", {3, 0, 0});
    const Vector2 centre(540, 960), onOther(840, 960);

    InputInjector::TouchDown(0, centre);
    InputInjector::TouchMove(0, centre + Vector2(10, 0));
    InputInjector::TouchMove(0, centre + Vector2(20, 0));
    InputInjector::TouchUp(0);
    s.driver.StepFrames(4);
    EXPECT_EQ(*s.log, (std::vector<std::string>{"near.Down", "near.Drag", "near.Drag", "near.UpAsButton", "near.Up"}));

    s.log->clear();
    InputInjector::TouchDown(0, centre);
    InputInjector::TouchMove(0, onOther);
    InputInjector::TouchUp(0);
    s.driver.StepFrames(3);
    EXPECT_EQ(*s.log, (std::vector<std::string>{"near.Down", "near.Drag", "near.Up"})) << "released elsewhere";

    s.log->clear();
    InputInjector::MouseMove(onOther);
    InputInjector::MouseDown(0);
    s.driver.Step();
    Object::DestroyImmediate(other->GetSceneObject());
    InputInjector::MouseUp(0);
    s.driver.StepFrames(2);
    EXPECT_EQ(*s.log, (std::vector<std::string>{"other.Down"})) << "a destroyed collider hears nothing more";
}

TEST(InputColliders, UiDoesNotBlockThem) {
    ColliderScene s;
    auto target = s.Add("target", {0, 0, 0});
    SceneObject::Create("EventSystem")->AddComponent<EventSystems::EventSystem>();
    auto canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto cover = SceneObject::Create("Cover");
    cover->AddComponent<RectTransform>()->SetParent(canvas->GetTransform(), false);
    std::dynamic_pointer_cast<RectTransform>(cover->GetTransform())->SetSizeDelta({1080, 1920});
    cover->AddComponent<UI::Image>();
    InputInjector::TouchDown(0, {540, 960});
    InputInjector::TouchUp(0);
    s.driver.StepFrames(2);
    EXPECT_EQ(*s.log, (std::vector<std::string>{"target.Down", "target.UpAsButton", "target.Up"}));
    EXPECT_EQ(BoxCollider2D::HitUnder(Camera::Main(), {540 + 51, 960}), nullptr) << "half a unit wide";
}

}  // namespace
