/*
 * Checks camera projection, camera lists and draw order, smoothing, random draws and profiler
 * markers against values that can be worked out by hand. The camera and random tests each create a
 * VirtualFrameDriver first, and its 1080 x 1920 screen is what pixel coordinates and the default
 * aspect derive from. The random test covers seeded sequences and then swaps in a scripted source,
 * so that exact draws can be traced to exact results.
 */
#include <gtest/gtest.h>

#include <deque>

#include "platform/engine/application.h"
#include "platform/engine/camera.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/profiler.h"
#include "platform/engine/random.h"

using namespace MarletEngine;
using Norq::Platform::VirtualFrameDriver;

namespace {

TEST(EngineCamera, OrthographicAndPerspectiveRoundTrips) {
    VirtualFrameDriver driver;  // screen 1080 x 1920
    auto cam = SceneObject::Create("cam")->AddComponent<Camera>();
    cam->GetTransform()->SetPosition({0, 0, -10});
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(5);
    EXPECT_FLOAT_EQ(cam->Aspect(), 1080.0f / 1920.0f);
    // The orthographic size is half the view height, so y = 5 lies on the top edge at pixel 1920.
    // The third component is the distance from the camera: 0 - (-10) = 10.
    EXPECT_EQ(cam->WorldToScreenPoint({0, 0, 0}), Vector3(540, 960, 10));
    EXPECT_EQ(cam->WorldToScreenPoint({0, 5, 0}), Vector3(540, 1920, 10));
    EXPECT_EQ(cam->ScreenToWorldPoint({0, 0, 10}), Vector3(-5 * 1080.0f / 1920.0f, -5, 0));

    cam->SetOrthographic(false);
    cam->SetFieldOfView(90);
    cam->SetAspect(1);
    // The point is 10 - (-10) = 20 ahead of the camera, where the view is 20 wide to each side, so
    // x = 20 falls on the right edge, viewport 1.
    EXPECT_EQ(cam->WorldToViewportPoint({20, 0, 10}), Vector3(1, 0.5f, 20)) << "half width tan(45) * 20";
    for (Vector3 world : {Vector3(1, 2, 3), Vector3(-4, 0.5f, 30)}) {
        EXPECT_EQ(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(world)), world);
    }
}

TEST(EngineCamera, RaysAndTheDrawingOrderOfStacks) {
    VirtualFrameDriver driver;
    auto cam = SceneObject::Create("main")->AddComponent<Camera>();
    cam->GetTransform()->SetPosition({0, 0, -10});
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(9.6f);
    // A size of 9.6 shows 19.2 units over 1920 pixels, or 0.01 units a pixel, so 100 pixels right
    // of the centre moves the origin by 1. An orthographic ray shifts its origin and keeps the
    // camera's direction.
    Ray r = cam->ScreenPointToRay({540 + 100, 960, 0});
    EXPECT_EQ(r.origin, Vector3(1, 0, -10));
    EXPECT_EQ(r.direction, Vector3::forward());
    cam->SetOrthographic(false);
    r = cam->ScreenPointToRay({540, 960, 0});
    EXPECT_EQ(r.origin, Vector3(0, 0, -10));
    EXPECT_EQ(r.direction, Vector3::forward()) << "through the centre";

    auto ui = SceneObject::Create("ui")->AddComponent<Camera>();
    ui->SetRenderType(CameraRenderType::Overlay);
    auto back = SceneObject::Create("back")->AddComponent<Camera>();
    back->SetDepth(-1);
    EXPECT_EQ(ui->DrawIndex(), -1) << "an overlay in no stack draws nothing";
    cam->AddToCameraStack(ui);
    // The lower depth draws first, so back comes ahead of the main camera although it was created
    // later.
    EXPECT_EQ(back->DrawIndex(), 0);
    EXPECT_EQ(cam->DrawIndex(), 1);
    EXPECT_EQ(ui->DrawIndex(), 2) << "right after its base camera";
    ui->GetSceneObject()->SetActive(false);
    EXPECT_EQ(ui->DrawIndex(), -1);
}

TEST(EngineMath, SmoothDampSettlesWithoutOvershoot) {
    // A half width shrinking from 1000 toward 100 over a 0.5 s smoothing time at 60 frames a second.
    float x = 1000.0f, v = 0.0f;
    std::vector<float> at;
    for (int frame = 1; frame <= 120; ++frame) {
        // The velocity v is passed by reference and carries over from frame to frame; resetting it
        // inside the loop would change the curve.
        x = Mathf::SmoothDamp(x, 100.0f, v, 0.5f, 1.0f / 60.0f);
        if (frame == 30 || frame == 60 || frame == 120) at.push_back(x);
    }
    // The samples fall at 0.5, 1 and 2 seconds. A critically damped spring of rate 2 / 0.5 = 4
    // gives 100 + 900 * 3 * e^-2, about 465, for the first.
    EXPECT_NEAR(at[0], 466.0f, 2.0f);
    EXPECT_NEAR(at[1], 183.0f, 2.0f);
    EXPECT_NEAR(at[2], 103.0f, 1.0f);
    // A step that would pass the target stops on it.
    float speed = -5000.0f;
    EXPECT_EQ(Mathf::SmoothDamp(1.0f, 0.0f, speed, 0.1f, 1.0f), 0.0f);
    EXPECT_EQ(speed, 0.0f);
    speed = 0.0f;
    EXPECT_LE(Mathf::SmoothDamp(0.0f, 1000.0f, speed, 1.0f, 10.0f, 0.1f), 10.0f) << "at most max speed times the time";
}

TEST(EngineCamera, ListAndMainFollowEnabling) {
    VirtualFrameDriver driver;
    auto a = SceneObject::Create("a")->AddComponent<Camera>();
    auto bObject = SceneObject::Create("b");
    bObject->SetTag("MainCamera");
    auto b = bObject->AddComponent<Camera>();
    EXPECT_EQ(Camera::AllCameras(), (std::vector<std::shared_ptr<Camera>>{a, b}));
    EXPECT_EQ(Camera::Main(), b);
    // Deactivating the object takes its camera out of both the list and the main lookup; the
    // untagged camera a does not step in as main.
    bObject->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    EXPECT_EQ(Camera::AllCameras().size(), 1u);
    Object::DestroyImmediate(a);
    EXPECT_TRUE(Camera::AllCameras().empty());
}

TEST(EngineCamera, ViewCornersAtADistance) {
    VirtualFrameDriver driver;
    auto cam = SceneObject::Create("cam")->AddComponent<Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(5);
    cam->SetAspect(0.5f);
    EXPECT_EQ(CameraExtension::GetCameraPositionByLeftUpDistance(cam, 10), Vector3(-2.5f, 5, 10));
    auto corners = CameraExtension::GetCameraPositionByDistance(cam, 10);
    EXPECT_EQ(corners, (std::vector<Vector3>{{-2.5f, 5, 10}, {2.5f, 5, 10}, {-2.5f, -5, 10}, {2.5f, -5, 10}}));

    cam->SetOrthographic(false);
    cam->SetFieldOfView(90);
    cam->SetAspect(2);
    cam->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));  // looking along +x
    // At distance 3 with 90 degrees the half height is 3 and, with aspect 2, the half width is 6.
    // Looking along +x, the camera's left is +z, hence z = 6.
    EXPECT_EQ(CameraExtension::GetCameraPositionByLeftUpDistance(cam, 3), Vector3(3, 3, 6));
}

// Hands out scripted draws.
class Scripted : public System::Random {
public:
    // Both queues must hold at least as many values as the test draws, because front() on an empty
    // deque is undefined.
    std::deque<double> doubles;
    std::deque<int32_t> ints;
    double NextDouble() override {
        double v = doubles.front();
        doubles.pop_front();
        return v;
    }
    int32_t Next(int32_t, int32_t) override {
        int32_t v = ints.front();
        ints.pop_front();
        return v;
    }
};

TEST(EngineRandom, SeededScriptedAndRanges) {
    VirtualFrameDriver driver;
    Random::InitState(42);
    std::vector<float> first;
    for (int i = 0; i < 5; ++i) first.push_back(Random::Range(-1.0f, 1.0f));
    Random::InitState(42);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::Range(-1.0f, 1.0f), first[static_cast<size_t>(i)]);

    for (int i = 0; i < 1000; ++i) {
        const int32_t n = Random::Range(3, 6);
        EXPECT_TRUE(n >= 3 && n < 6);
        EXPECT_LE(Random::InsideUnitCircle().SqrMagnitude(), 1.0f + 1e-6f);
    }
    EXPECT_EQ(Random::Range(4, 4), 4);

    auto script = std::make_shared<Scripted>();
    // The doubles are consumed in order: two by the float ranges, one by Value, and two by
    // InsideUnitCircle, first the angle and then the radius.
    script->doubles = {0.0, 0.99999999999, 0.5, 0.25, 0.0};
    script->ints = {7};
    Random::SetSource(script);
    EXPECT_EQ(Random::Range(2.0f, 4.0f), 2.0f);
    // 2 + 2 * 0.99999999999 is just under 4 as a double but rounds to 4.0f, so callers of the
    // float range must expect the upper bound.
    EXPECT_EQ(Random::Range(2.0f, 4.0f), 4.0f) << "the upper end is reachable";
    EXPECT_EQ(Random::Value(), 0.5f);
    EXPECT_EQ(Random::InsideUnitCircle(), Vector2(0, 0)) << "angle a quarter turn, radius 0";
    EXPECT_EQ(Random::Range(0, 10), 7);
}

TEST(EngineProfiler, SamplesAreFree) {
    Profiling::ProfilerMarker marker("World.TimeTick.Update");
    marker.Begin();
    marker.End();
    { [[maybe_unused]] auto scope = marker.Auto(); }
    Profiling::Profiler::BeginSample("x");
    Profiling::Profiler::EndSample();
    EXPECT_EQ(marker.Name(), "World.TimeTick.Update");
}

}  // namespace
