#include "scene/camera/camera_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/unhandled_error.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_host.h"

namespace Norq::Game {
namespace {

using namespace MarletEngine;
using Platform::InputInjector;

constexpr Vector2 kCentre(540, 960);
constexpr float kPixelsPerUnit = 100;  // orthographic size 9.6 on a 1920-pixel screen

// A camera at (0, 0, -10) showing 10.8 x 19.2 world units, with CameraControl woken
// with the given activity range.
struct CameraScene {
    Platform::VirtualFrameDriver driver;
    std::shared_ptr<Camera> camera;
    std::shared_ptr<CameraControl> control;

    explicit CameraScene(Vector2 range = {100, 100}, bool eventSystem = true) {
        CameraControl::ResetForTests();
        if (eventSystem) SceneObject::Create("EventSystem")->AddComponent<EventSystems::EventSystem>();
        auto o = SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        o->GetTransform()->SetPosition({0, 0, -10});
        o->SetActive(false);
        camera = o->AddComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(9.6f);
        control = o->AddComponent<CameraControl>();
        control->_cameraActivityRange = range;
        o->SetActive(true);
    }
    ~CameraScene() { CameraControl::ResetForTests(); }

    Vector3 At() const { return camera->GetTransform()->Position(); }

    // A press at the centre, then one move of `pixels` per frame, then the release.
    void Flick(Vector2 pixels, int moves, float frame) {
        InputInjector::TouchDown(0, kCentre);
        driver.Step(frame);
        Vector2 p = kCentre;
        for (int i = 0; i < moves; ++i) {
            p += pixels;
            InputInjector::TouchMove(0, p);
            driver.Step(frame);
        }
    }
    void Release(float frame) {
        InputInjector::TouchUp(0);
        driver.Step(frame);
    }
};

TEST(CameraControl, DragPansOppositeTheFingerAndSetsMotion) {
    CameraScene s;
    EXPECT_EQ(s.control->MoveLimit(), Vector2(-94.6f, 90.4f));
    s.Flick({50, -100}, 2, 0.02f);
    EXPECT_TRUE(CameraControl::IsCameraMotion());
    EXPECT_NEAR(s.At().x, -1.0f, 1e-4f);
    EXPECT_NEAR(s.At().y, 2.0f, 1e-4f);
    EXPECT_EQ(s.At().z, -10.0f);  // the offset's z is always 0
    s.Release(0.02f);
    EXPECT_FALSE(CameraControl::IsCameraMotion());
    EXPECT_TRUE(s.control->IsInertia());
}

TEST(CameraControl, FlickIsCappedAtMaxInertia) {
    CameraScene s;
    s.Flick({3000, 0}, 1, 1.0f / 60);  // 30 units in a frame
    EXPECT_NEAR(s.control->Velocity().Magnitude(), 20.0f, 1e-4f);
    EXPECT_GT(s.control->Velocity().x, 0.0f);  // the finger's way; the offset goes against it
}

TEST(CameraControl, StationaryFingerBeforeReleaseLeavesNoCoasting) {
    CameraScene s;
    s.Flick({100, 0}, 1, 0.02f);
    s.driver.Step(0.02f);  // held still: a zero step
    const Vector3 at = s.At();
    s.Release(0.02f);
    s.driver.StepFrames(5, 0.02f);
    EXPECT_EQ(s.control->Velocity(), Vector3::zero());
    EXPECT_EQ(s.At(), at);
}

TEST(CameraControl, CoastingSlowsAlikeAtAnyFrameRate) {
    // 0.5 s of coasting leaves 0.1^0.5 of the release speed, in 15 frames or in 60.
    for (int frames : {15, 60}) {
        CameraScene s;
        const float frame = 0.5f / static_cast<float>(frames);
        s.Flick({12 * kPixelsPerUnit * frame, 0}, 1, frame);  // 12 units per second
        const float released = s.control->Velocity().Magnitude();
        ASSERT_NEAR(released, 12.0f, 1e-2f);
        s.Release(frame);  // the release frame coasts too
        s.driver.StepFrames(frames - 1, frame);
        EXPECT_NEAR(s.control->Velocity().Magnitude() / released, std::sqrt(0.1f), 1e-3f) << frames;
    }
}

TEST(CameraControl, CoastingIntoABoundStopsThereWhileTheVelocityDecays) {
    CameraScene s({5.9f, 100});  // x bounds +-0.5
    s.Flick({-200, 0}, 1, 0.1f);  // 2 units: already past the right bound
    s.Release(0.1f);
    EXPECT_NEAR(s.At().x, 0.5f, 1e-5f);
    EXPECT_GT(s.control->Velocity().Magnitude(), 1.0f);
    s.driver.StepFrames(20, 0.1f);
    EXPECT_NEAR(s.At().x, 0.5f, 1e-5f);
    EXPECT_EQ(s.control->Velocity(), Vector3::zero());
    EXPECT_NEAR(s.control->RangeNormalized().x, 0.0f, 1e-6f);  // 0 is the right bound
}

TEST(CameraControl, CrossedBoundsHoldStillAtFractionOneHalf) {
    CameraScene s({1, 1});  // smaller than half the view on both axes
    s.Flick({37, 53}, 4, 0.02f);
    s.Release(0.02f);
    for (int i = 0; i < 4; ++i) {
        s.driver.Step(0.02f);
        EXPECT_EQ(s.At(), Vector3(0, 0, -10)) << i;  // no jitter between the bounds
        EXPECT_EQ(s.control->RangeNormalized(), Vector2(0.5f, 0.5f));
    }
}

TEST(CameraControl, ZeroBoundReadsOneHalf) {
    CameraScene s({5.4f, 100});  // exactly half the view's width: no room on x
    ASSERT_EQ(s.control->MoveLimit().x, 0.0f);
    s.Flick({100, 0}, 1, 0.02f);
    EXPECT_EQ(s.At().x, 0.0f);
    EXPECT_EQ(s.control->RangeNormalized().x, 0.5f);
}

TEST(CameraControl, ZeroLengthDragFrameKeepsTheLastVelocity) {
    CameraScene s;
    s.Flick({100, 0}, 1, 0.1f);  // 10 units per second
    const Vector3 before = s.control->Velocity();
    InputInjector::TouchMove(0, {kCentre.x + 200, kCentre.y});
    s.driver.Step(0.0f);
    EXPECT_EQ(s.control->Velocity(), before);
    EXPECT_NEAR(s.At().x, -2.0f, 1e-4f);  // the step itself still pans
    EXPECT_TRUE(std::isfinite(s.control->Velocity().x));
}

TEST(CameraControl, TouchRestingOverUiFreezesTheCamera) {
    CameraScene s;
    s.Flick({100, 0}, 1, 0.02f);
    s.Release(0.02f);
    // A UI cover over the centre; a new touch begins on it.
    auto canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto cover = SceneObject::Create("Cover");
    auto rt = cover->AddComponent<RectTransform>();
    rt->SetParent(canvas->GetTransform(), false);
    rt->SetSizeDelta({400, 400});
    cover->AddComponent<UI::Image>();
    Platform::UiHost::Layout();
    InputInjector::TouchDown(1, kCentre);
    s.driver.Step(0.02f);
    const Vector3 frozen = s.At();
    ASSERT_TRUE(s.control->IsInertia());  // a touch on UI does not stop coasting
    s.driver.StepFrames(5, 0.02f);
    EXPECT_EQ(s.At(), frozen);
    InputInjector::TouchUp(1);
    s.driver.Step(0.02f);  // the end over UI still switches coasting on
    EXPECT_NE(s.At(), frozen);
}

TEST(CameraControl, SecondFingerPausesTouchHandlingButNotCoasting) {
    CameraScene s;
    s.Flick({100, 0}, 1, 0.02f);
    s.Release(0.02f);
    InputInjector::TouchDown(1, {100, 100});
    InputInjector::TouchDown(2, {200, 100});
    s.driver.Step(0.02f);
    InputInjector::TouchMove(1, {500, 100});
    const Vector3 before = s.At();
    s.driver.Step(0.02f);
    // Two fingers: no pan of 4 units, only the coasting step.
    EXPECT_NEAR(s.At().x - before.x, -s.control->Velocity().x * 0.02f, 1e-4f);
    EXPECT_FALSE(CameraControl::IsCameraMotion());
}

TEST(CameraControl, WithoutEventSystemEveryTouchPans) {
    CameraScene s({100, 100}, false);
    s.Flick({100, 0}, 1, 0.02f);
    EXPECT_NEAR(s.At().x, -1.0f, 1e-4f);
}

TEST(CameraControl, LockedAxesNeverPan) {
    CameraScene s;
    s.control->_lockX = true;
    s.Flick({100, 100}, 2, 0.02f);
    EXPECT_EQ(s.At().x, 0.0f);
    EXPECT_NEAR(s.At().y, -2.0f, 1e-4f);
}

TEST(CameraControl, SetRangeNormalizedPlacesAtOnceAndTheFrameClamps) {
    CameraScene s({5.9f, 10.6f});  // bounds x +-0.5, y +-1
    s.control->SetRangeNormalized({0, 1});
    EXPECT_NEAR(s.At().x, 0.5f, 1e-5f);  // x 0 is the right bound
    EXPECT_NEAR(s.At().y, 1.0f, 1e-5f);
    s.control->SetRangeNormalized({1.5f, 0.5f});
    EXPECT_EQ(s.control->RangeNormalized(), Vector2(1.5f, 0.5f));
    EXPECT_NEAR(s.At().x, -1.0f, 1e-5f);
    s.driver.Step(0.02f);
    EXPECT_NEAR(s.At().x, -0.5f, 1e-5f);
    EXPECT_NEAR(s.control->RangeNormalized().x, 1.0f, 1e-5f);
    s.control->SetRangeNormalized({0.5f, 0.5f});
    EXPECT_NEAR(s.At().x, 0.0f, 1e-6f);
    EXPECT_NEAR(s.At().y, 0.0f, 1e-6f);
    EXPECT_EQ(s.At().z, -10.0f);
}

TEST(CameraControl, TouchHandlingOffStillCoastsAndClamps) {
    CameraScene s({5.9f, 100});
    s.control->IsActivateTouch = false;
    s.control->SetRangeNormalized({2, 0.5f});
    s.Flick({100, 0}, 2, 0.02f);
    EXPECT_NEAR(s.At().x, -0.5f, 1e-5f);
    EXPECT_FALSE(CameraControl::IsCameraMotion());
}

TEST(CameraControl, ANonFiniteOffsetIsRefusedAndNeverSticks) {
    CameraScene s({5.9f, 10.6f});  // bounds x +-0.5, y +-1
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (Vector2 bad : {Vector2(nan, 0.5f), Vector2(0.5f, nan), Vector2(inf, 0.5f), Vector2(0.5f, -inf)}) {
        EXPECT_THROW(s.control->SetRangeNormalized(bad), System::ArgumentException);
        EXPECT_EQ(s.control->RangeNormalized(), Vector2(0.5f, 0.5f));  // nothing changed
        EXPECT_EQ(s.At(), Vector3(0, 0, -10));
    }
    // An offset that is not a number (from stored scene data) is held at a bound.
    s.control->_localPosition = Vector3(nan, nan, 0);
    s.driver.Step(0.02f);
    EXPECT_TRUE(std::isfinite(s.At().x) && std::isfinite(s.At().y));
    s.Flick({100, 0}, 1, 0.02f);
    EXPECT_TRUE(std::isfinite(s.At().x) && std::isfinite(s.At().y));
    EXPECT_TRUE(std::isfinite(s.control->RangeNormalized().x));
}

// A damping rate outside [0, 1] or an endless activity range: the wake is refused with
// the field named, and the component then pans nothing, by touch or by fraction.
TEST(CameraControl, ABadRateOrRangeIsRefusedAtWakeAndNothingPans) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float rate;
        Vector2 range;
        const char* field;
    };
    for (const Case& c : {Case{-0.5f, {100, 100}, "_decelerationRate"}, Case{1.5f, {100, 100}, "_decelerationRate"},
                          Case{nan, {100, 100}, "_decelerationRate"}, Case{0.1f, {inf, 100}, "_cameraActivityRange"},
                          Case{0.1f, {100, -inf}, "_cameraActivityRange"}, Case{0.1f, {nan, 100}, "_cameraActivityRange"}}) {
        SCOPED_TRACE(c.field);
        Platform::VirtualFrameDriver driver;
        std::vector<std::string> reports;
        Platform::UnhandledError::SetHook([&](std::exception_ptr e) { reports.push_back(System::ExceptionMessage(e)); });
        auto o = SceneObject::Create("Main Camera");
        o->GetTransform()->SetPosition({3, 4, -10});
        o->SetActive(false);
        auto camera = o->AddComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(9.6f);
        auto control = o->AddComponent<CameraControl>();
        // Before its wake the component has nothing to pan either.
        control->SetRangeNormalized({0.5f, 0.5f});
        EXPECT_EQ(camera->GetTransform()->Position(), Vector3(3, 4, -10));
        control->_cameraActivityRange = c.range;
        control->_decelerationRate = c.rate;
        o->SetActive(true);
        Platform::UnhandledError::SetHook(nullptr);
        ASSERT_EQ(reports.size(), 1u) << c.rate;
        EXPECT_NE(reports[0].find(c.field), std::string::npos) << reports[0];
        InputInjector::TouchDown(0, kCentre);
        driver.Step(0.02f);
        InputInjector::TouchMove(0, kCentre + Vector2(100, 0));
        driver.Step(0.02f);
        InputInjector::TouchUp(0);
        driver.StepFrames(3, 0.02f);
        control->SetRangeNormalized({0.5f, 0.5f});
        driver.Step(0.02f);
        EXPECT_EQ(camera->GetTransform()->Position(), Vector3(3, 4, -10)) << c.rate;
        Object::DestroyImmediate(o);
    }
}

}  // namespace
}  // namespace Norq::Game
