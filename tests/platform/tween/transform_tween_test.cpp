#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/frame_driver.h"
#include "platform/engine/script_component.h"
#include "platform/engine/time.h"
#include "platform/tween/tween.h"

using namespace MarletEngine;
using namespace Norq::Platform::Tweening;
using Norq::Platform::VirtualFrameDriver;

namespace {

constexpr float kFrame = 0.125f;

// Sees, in its late frame callback, what the tween wrote in this frame.
class LateReader : public ScriptComponent {
public:
    std::vector<float> seen;

protected:
    void LateUpdate() override { seen.push_back(GetTransform()->LocalScale().x); }
};

struct HostRig {
    VirtualFrameDriver driver;
    std::shared_ptr<SceneObject> object = SceneObject::Create("Leaf");
    std::shared_ptr<Transform> transform = object->GetTransform();
    void Frames(int n) { driver.StepFrames(n, kFrame); }
};

TEST(TransformTweenTest, ScaleRunsInTheHostsTweenPhaseFromTheScaleItHad) {
    HostRig rig;
    auto reader = rig.object->AddComponent<LateReader>();
    rig.transform->SetLocalScale(Vector3(2, 2, 2));
    int completed = 0;
    Tweens::Scale(rig.transform, 1.0f, 0.5f)->SetEase(Ease::Linear)->OnComplete([&] { ++completed; });
    rig.Frames(5);
    // The frame it was made in, then a quarter of the way each frame.
    EXPECT_EQ(reader->seen, (std::vector<float>{2.0f, 1.75f, 1.5f, 1.25f, 1.0f}));
    EXPECT_EQ(rig.transform->LocalScale(), Vector3(1, 1, 1));
    EXPECT_EQ(completed, 1);
}

// Starts a tween in one of its callbacks, once.
class TweenStarter : public ScriptComponent {
public:
    std::string in;  // "Update" or "LateUpdate"
    std::vector<float> values;

protected:
    void Update() override { StartIn("Update"); }
    void LateUpdate() override { StartIn("LateUpdate"); }

private:
    void StartIn(const char* callback) {
        if (in != callback || started_) return;
        started_ = true;
        Tweens::Float(0.0f, 1.0f, 4 * kFrame, [this](float v) { values.push_back(v); })->SetEase(Ease::Linear);
    }
    bool started_ = false;
};

TEST(TransformTweenTest, ATweenMadeInAFrameFirstMovesInTheNextWhicheverCallbackMadeIt) {
    // Also the first tween of a run made after the tween phase (the phase hook is
    // registered with it).
    for (const char* in : {"Update", "LateUpdate"}) {
        HostRig rig;
        auto starter = rig.object->AddComponent<TweenStarter>();
        starter->in = in;
        rig.Frames(2);  // made in the first, moved in the second
        EXPECT_EQ(starter->values, std::vector<float>{0.25f}) << in;
    }
}

TEST(TransformTweenTest, MoveInWorldOrLocalPlacementWithOrWithoutSnapping) {
    struct Case {
        bool world, snapping;
        Vector3 midway;  // local position after half the time
    } cases[] = {
        {false, false, Vector3(2.5f, 1.25f, 0)},
        {false, true, Vector3(3, 1, 0)},    // whole numbers, halves rounded away from zero
        {true, false, Vector3(-2.5f, 1.25f, 0)},  // the world target (0, 2.5) under a parent at (5, 0)
    };
    for (const auto& c : cases) {
        HostRig rig;
        auto parent = SceneObject::Create("Parent");
        parent->GetTransform()->SetPosition(Vector3(5, 0, 0));
        rig.transform->SetParent(parent->GetTransform(), false);
        const Vector3 end = c.world ? Vector3(0, 2.5f, 0) : Vector3(5, 2.5f, 0);
        auto tween = c.world ? Tweens::Move(rig.transform, end, 1.0f, c.snapping)
                             : Tweens::LocalMove(rig.transform, end, 1.0f, c.snapping);
        tween->SetEase(Ease::Linear);
        rig.Frames(5);  // the frame it was made in, then half a second
        EXPECT_EQ(rig.transform->LocalPosition(), c.midway) << rig.transform->LocalPosition().ToString();
        rig.Frames(4);
        if (c.world) {
            EXPECT_EQ(rig.transform->Position(), end);
        } else {
            EXPECT_EQ(rig.transform->LocalPosition(), c.snapping ? Vector3(5, 3, 0) : end);
        }
    }
}

TEST(TransformTweenTest, ADestroyedTargetEndsItsTweenSilently) {
    for (bool immediate : {false, true}) {
        HostRig rig;
        auto other = SceneObject::Create("Other");
        int calls = 0;
        auto tween = Tweens::Scale(rig.transform, 3.0f, 1.0f)->OnUpdate([&] { ++calls; })->OnComplete([&] { ++calls; });
        auto fade = Tweens::Float(1.0f, 0.0f, 1.0f, [&](float) { ++calls; });
        fade->SetTarget(rig.object);
        auto unrelated = Tweens::Float(0.0f, 1.0f, 1.0f, [](float) {})->SetTarget(other);
        rig.Frames(2);
        const int before = calls;
        if (immediate) {
            Object::DestroyImmediate(rig.object);
        } else {
            Object::Destroy(rig.object);  // gone at the end of the next frame
            rig.Frames(1);
        }
        rig.Frames(10);
        EXPECT_FALSE(tween->IsActive());
        EXPECT_FALSE(tween->IsComplete());
        EXPECT_FALSE(fade->IsActive());
        // Destroy acts at the end of the frame: that frame's update and setter still run.
        EXPECT_EQ(calls, before + (immediate ? 0 : 2)) << immediate;
        EXPECT_TRUE(unrelated->IsComplete());
    }
}

TEST(TransformTweenTest, TimeScaleHoldsScaledTweensOnly) {
    HostRig rig;
    float scaled = 0.0f, unscaled = 0.0f;
    Tweens::Float(0.0f, 1.0f, 1.0f, [&](float v) { scaled = v; })->SetEase(Ease::Linear);
    Tweens::Float(0.0f, 1.0f, 1.0f, [&](float v) { unscaled = v; })->SetEase(Ease::Linear)->SetUpdate(true);
    rig.Frames(1);
    Time::SetTimeScale(0.5f);
    rig.Frames(2);
    EXPECT_EQ(scaled, 0.125f);
    EXPECT_EQ(unscaled, 0.25f);
}

TEST(TransformTweenTest, AHostResetDropsTheOldRunsTweensAndTheNextRunStillTweens) {
    float old = 0.0f;
    {
        HostRig rig;
        Tweens::Float(0.0f, 1.0f, 1.0f, [&](float v) { old = v; });
        rig.Frames(2);
    }
    HostRig rig;
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    const float oldValue = old;
    float fresh = 0.0f;
    Tweens::Float(0.0f, 1.0f, 0.25f, [&](float v) { fresh = v; });
    rig.Frames(3);
    EXPECT_EQ(old, oldValue);
    EXPECT_EQ(fresh, 1.0f);
}

TEST(TransformTweenTest, AnEmptyTargetIsAnArgumentError) {
    HostRig rig;
    EXPECT_THROW(Tweens::Scale(nullptr, 1.0f, 1.0f), System::ArgumentNullException);
    EXPECT_THROW(Tweens::Move(nullptr, Vector3(), 1.0f), System::ArgumentNullException);
}

}  // namespace
