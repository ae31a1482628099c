/*
 * Drives a touch effect through injected touches and stepped frames, and checks its sprite,
 * visibility and position. EffectRig builds the scene and hands the effect its sprites. Touches
 * are queued through InputInjector and take effect when Run steps the driver, which yields one
 * short state string per frame. The expected lists are therefore timelines, where the index of an
 * entry is the frame in which a change must appear.
 */
#include "input/touch_animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/frame_driver.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_host.h"

namespace Main::Tools {
namespace {

using namespace MarletEngine;
using Norq::Platform::InputInjector;

constexpr float kFrame = 0.05f;

// The effect on an overlay canvas, with four frames unless told otherwise.
struct EffectRig {
    // Declared first, so it is built before the scene objects and, as members die in reverse
    // order, outlives the effect and sprites held below.
    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<TouchAnimation> effect;
    std::vector<std::shared_ptr<Sprite>> frames;

    // The object stays inactive while its components are added and its fields set, so the effect
    // first becomes active with image and _MessageConvas in place. With init false the effect gets
    // no sprites at all.
    explicit EffectRig(int frameCount = 4, bool init = true) {
        auto canvas = SceneObject::Create("Messages")->AddComponent<Canvas>();
        auto o = SceneObject::Create("TouchEffect");
        o->SetActive(false);
        auto rt = o->AddComponent<RectTransform>();
        rt->SetParent(canvas->GetTransform(), false);
        effect = o->AddComponent<TouchAnimation>();
        effect->image = o->AddComponent<UI::Image>();
        effect->_MessageConvas = canvas;
        o->SetActive(true);
        Norq::Platform::UiHost::Layout();
        for (int i = 0; i < frameCount; ++i) {
            frames.push_back(std::make_shared<Sprite>());
            std::string name = "f";  // appended: g++ 12 warns falsely on "f" + to_string
            name += std::to_string(i);
            frames.back()->SetName(name);
        }
        if (init) effect->Init(frames);
    }
    // "f<n>" or "-" for the sprite, "+" shown or "." hidden.
    std::string State() const {
        // Visibility is read from the image's alpha, not from the object being active. A hidden
        // effect can still hold a sprite, so "f1." is a normal state.
        const auto& s = effect->image->GetSprite();
        return (s ? s->Name() : std::string("-")) + (effect->image->GetColor().a > 0.5f ? "+" : ".");
    }
    // Steps `n` frames and records the state after each.
    std::vector<std::string> Run(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            driver.Step(kFrame);
            out.push_back(State());
        }
        return out;
    }
    Vector2 Anchored() const {
        return std::dynamic_pointer_cast<RectTransform>(effect->GetTransform())->AnchoredPosition();
    }
};

std::vector<std::string> Repeat(const std::string& s, int n) { return std::vector<std::string>(n, s); }
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(TouchAnimation, WakesHiddenAsTheInstance) {
    EffectRig rig;
    EXPECT_EQ(TouchAnimation::Instance(), rig.effect);
    EXPECT_EQ(rig.State(), "-.");
}

TEST(TouchAnimation, AHeldTouchShowsEachFrameForAnIntervalAndKeepsTheLast) {
    EffectRig rig;
    InputInjector::TouchDown(0, {640, 1060});
    // Frames of 50 ms: a new sprite every third frame, from the touch's first frame.
    EXPECT_EQ(rig.Run(12), Join({Repeat("f0+", 3), Repeat("f1+", 3), Repeat("f2+", 3), Repeat("f3+", 3)}));
    EXPECT_EQ(rig.Run(6), Repeat("f3+", 6));
    // Touch (540, 960) lands on the anchored origin in these tests, so (640, 1060) gives (100,
    // 100).
    EXPECT_EQ(rig.Anchored(), Vector2(100, 100)) << "placed in the canvas's units";
}

TEST(TouchAnimation, AShortTouchHidesAnIntervalAfterItEnds) {
    EffectRig rig;
    InputInjector::TouchDown(0, {540, 960});
    InputInjector::TouchUp(0);
    // Begins in the first frame, ends in the second: hidden three frames after the end.
    EXPECT_EQ(rig.Run(8), (std::vector<std::string>{"f0+", "f0+", "f0+", "f1+", "f1.", "f1.", "f2.", "f2."}));
}

TEST(TouchAnimation, ItFollowsTheFirstFingerOnly) {
    EffectRig rig;
    InputInjector::TouchDown(0, {540, 960});
    rig.Run(1);
    // Both changes fall in the same frame: finger 0 moves 60 to the right while finger 1 lands
    // elsewhere, so following the wrong finger would show up in the position.
    InputInjector::TouchMove(0, {600, 960});
    InputInjector::TouchDown(1, {100, 100});
    rig.Run(1);
    EXPECT_EQ(rig.Anchored(), Vector2(60, 0));
    InputInjector::TouchMove(1, {200, 200});
    InputInjector::TouchUp(1);
    // Two frames have already run, so one more f0 completes its three. Restarting on finger 1
    // would give extra f0 entries, and obeying its release would turn later ones to ".".
    EXPECT_EQ(rig.Run(8), Join({{"f0+"}, Repeat("f1+", 3), Repeat("f2+", 3), {"f3+"}}))
        << "a second finger neither restarts nor hides it";
    EXPECT_EQ(rig.Anchored(), Vector2(60, 0));
}

TEST(TouchAnimation, ANewTouchSoonAfterAnEndStaysShown) {
    EffectRig rig;
    InputInjector::TouchDown(0, {540, 960});
    InputInjector::TouchUp(0);
    rig.Run(2);
    InputInjector::TouchDown(0, {540, 960});  // one frame after the end
    // The first touch ended in frame 2, so its hide was due in frame 5, the third entry here. That
    // entry must still be "f0+", with the sprites restarted from f0.
    EXPECT_EQ(rig.Run(8), Join({Repeat("f0+", 3), Repeat("f1+", 3), Repeat("f2+", 2)}))
        << "the earlier touch's hide is dropped";
}

TEST(TouchAnimation, ACancelledTouchStaysShownUntilALaterOneEnds) {
    EffectRig rig;
    InputInjector::TouchDown(0, {540, 960});
    rig.Run(1);
    InputInjector::TouchCancel(0);
    // Fifteen frames after the touch began, the sprites have long reached the last one, and the
    // cancel has started no hide.
    EXPECT_EQ(rig.Run(14).back(), "f3+");
    InputInjector::TouchDown(0, {540, 960});
    InputInjector::TouchUp(0);
    // Begins in frame 1, ends in frame 2 and hides three frames later, in frame 5, when the second
    // sprite is up.
    EXPECT_EQ(rig.Run(5).back(), "f1.");
}

TEST(TouchAnimation, WithTimeStoppedItShowsAndFollowsButNeverMovesOn) {
    EffectRig rig;
    Time::SetTimeScale(0);
    InputInjector::TouchDown(0, {540, 960});
    rig.Run(1);
    InputInjector::TouchMove(0, {540, 1000});
    rig.Run(1);
    EXPECT_EQ(rig.Anchored(), Vector2(0, 40));
    InputInjector::TouchUp(0);
    // Both the sprite change and the hide after a release wait on scaled time, so at scale 0
    // neither comes, even though the finger is up.
    EXPECT_EQ(rig.Run(10), Repeat("f0+", 10));
}

TEST(TouchAnimation, WithoutFramesTouchesDoNothingAndAnOutsideStartShowsOnly) {
    EffectRig rig(0, false);
    InputInjector::TouchDown(0, {540, 960});
    EXPECT_EQ(rig.Run(2), Repeat("-.", 2));
    // Called directly, with no frame stepped, so the image turns visible at once; no sprite was
    // ever given, hence "-+".
    rig.effect->OnPointerDown({540, 960});
    EXPECT_EQ(rig.State(), "-+");
}

}  // namespace
}  // namespace Main::Tools
