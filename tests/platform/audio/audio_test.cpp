/*
 * Checks curve evaluation, the settings and play state of audio sources, and the mixer that moves
 * their play positions. Most source tests build a MixerRig, change its source, and read the state
 * back from the source, the captured log or the mixer. Time moves only when a test steps the
 * virtual frame driver, so positions and the frame numbers in the event texts are predictable.
 * HeadlessMixer is reached through static calls, so its recording and its playing sources are not
 * tied to one rig object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/audio/animation_curve.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/headless_mixer.h"
#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/time.h"
#include "platform/log/engine_log.h"

using MarletEngine::AnimationCurve;
using MarletEngine::AudioClip;
using MarletEngine::AudioSource;
using MarletEngine::Keyframe;
using MarletEngine::SceneObject;
using Norq::Platform::HeadlessMixer;
using Strings = std::vector<std::string>;

namespace {

TEST(AnimationCurveTest, TwoKeyLinearCurvesAreExactLines) {
    const auto up = AnimationCurve::Linear(0, 0, 1, 1);
    const auto down = AnimationCurve::Linear(0, 1, 1, 0);
    // The slope is (2 - 10) / (6 - 2) = -2, so time 3 gives 10 - 2 = 8 and time 5 gives 10 - 6 =
    // 4.
    const auto wide = AnimationCurve::Linear(2, 10, 6, 2);
    // Values such as 0.1 and 1/3 have no exact float, and EXPECT_EQ allows no tolerance, so an
    // evaluation that rounds differently on the way fails here.
    for (float t : {0.0f, 0.1f, 0.25f, 1.0f / 3.0f, 0.5f, 0.7f, 0.999f, 1.0f}) {
        EXPECT_EQ(up->Evaluate(t), t) << t;
        EXPECT_EQ(down->Evaluate(t), 1.0f - t) << t;
    }
    EXPECT_FLOAT_EQ(wide->Evaluate(3.0f), 8.0f);
    EXPECT_FLOAT_EQ(wide->Evaluate(5.0f), 4.0f);
}

TEST(AnimationCurveTest, HoldsEndValuesOutsideItsKeysAndStepsOnInfiniteTangents) {
    const auto line = AnimationCurve::Linear(0, 0, 1, 1);
    EXPECT_EQ(line->Evaluate(-3.0f), 0.0f);
    EXPECT_EQ(line->Evaluate(7.0f), 1.0f);
    // NaN compares false with every key time, yet it must still end in a defined value, here 0.
    EXPECT_EQ(line->Evaluate(std::nanf("")), 0.0f);
    // A curve without keys evaluates to 0 instead of failing.
    EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);

    const float inf = std::numeric_limits<float>::infinity();
    // The infinite tangents face each other across the segment, so the value stays 2 right up to
    // time 1, where the second key's own 5 takes over.
    AnimationCurve step({{0, 2, 0, inf}, {1, 5, inf, 0}});
    EXPECT_EQ(step.Evaluate(0.9f), 2.0f);
    EXPECT_EQ(step.Evaluate(1.0f), 5.0f);
}

TEST(AnimationCurveTest, KeysKeepTimeOrderAndALaterKeyAtOneTimeReplaces) {
    // The keys come unsorted and with time 1 twice; they end as (0, 0) and (1, 3), because the
    // later of the two equal times wins.
    AnimationCurve curve({{1, 1}, {0, 0}, {1, 3}});
    ASSERT_EQ(curve.Length(), 2);
    EXPECT_EQ(curve.Keys()[1], Keyframe(1, 3));
    // AddKey returns the key's index in time order: 0.5 falls between 0 and 1, so 1. Adding at 0.5
    // again replaces that key, so the index repeats and the length stays 3.
    EXPECT_EQ(curve.AddKey({0.5f, 9}), 1);
    EXPECT_EQ(curve.AddKey({0.5f, 7}), 1);
    EXPECT_EQ(curve.Length(), 3);
    EXPECT_EQ(curve.Evaluate(0.5f), 7.0f);
}

// Members are built in this order and destroyed in reverse: the capture and the driver exist
// before the source and outlive the rig's own references to it. The source's initializer uses
// object, so object must stay declared above it.
struct MixerRig {
    Norq::Platform::ScopedLogCapture capture;
    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<SceneObject> object = SceneObject::Create("Voice");
    std::shared_ptr<AudioSource> source = object->AddComponent<AudioSource>();
    MixerRig() { HeadlessMixer::SetRecording(true); }
};

TEST(AudioSourceTest, SettingsAreClampedToTheirRanges) {
    MixerRig rig;
    // Each input goes to both setters. NaN ends as 0, which a plain pair of less-than and
    // greater-than checks would let through.
    struct Case {
        float in, volume, blend;
    } cases[] = {{0.5f, 0.5f, 0.5f}, {-1, 0, 0}, {3, 1, 1}, {std::nanf(""), 0, 0}};
    for (const auto& c : cases) {
        rig.source->SetVolume(c.in);
        rig.source->SetSpatialBlend(c.in);
        EXPECT_EQ(rig.source->Volume(), c.volume) << c.in;
        EXPECT_EQ(rig.source->SpatialBlend(), c.blend) << c.in;
    }
    // Both ends of the priority range, 0 and 256, are themselves allowed values.
    rig.source->SetPriority(-5);
    EXPECT_EQ(rig.source->Priority(), 0);
    rig.source->SetPriority(900);
    EXPECT_EQ(rig.source->Priority(), 256);
}

TEST(AudioSourceTest, PlaysOnlyWithAClipWhileActive) {
    MixerRig rig;
    // No clip is set yet, so Play leaves the source stopped and throws nothing.
    rig.source->Play();
    EXPECT_FALSE(rig.source->IsPlaying());
    rig.source->SetClip(AudioClip::Create("hit", 1.0f));
    rig.object->SetActive(false);
    // With a clip but an inactive object, Play is refused as well, and this time the log says so.
    rig.source->Play();
    EXPECT_FALSE(rig.source->IsPlaying());
    EXPECT_TRUE(rig.capture.Sink().Contains("disabled audio source"));
    rig.object->SetActive(true);
    rig.source->Play();
    EXPECT_TRUE(rig.source->IsPlaying());
    // Deactivating stops it; another clip stops it too.
    rig.object->SetActive(false);
    EXPECT_FALSE(rig.source->IsPlaying());
    rig.object->SetActive(true);
    rig.source->Play();
    rig.source->SetClip(AudioClip::Create("other", 1.0f));
    EXPECT_FALSE(rig.source->IsPlaying());
    EXPECT_THROW(AudioClip::Create("bad", -1.0f), System::ArgumentOutOfRangeException);
}

TEST(HeadlessMixerTest, AdvancesByUnscaledTimeTimesPitchAndStopsAtTheClipsEnd) {
    MixerRig rig;
    rig.source->SetClip(AudioClip::Create("hit", 0.5f));
    rig.source->SetPitch(2.0f);
    MarletEngine::Time::SetTimeScale(0.0f);  // a paused game still plays its sounds
    rig.source->Play();
    // A step of 0.125 at pitch 2 moves the clip by 0.25. The second step reaches 0.5, the clip's
    // length, so the source stops and its time returns to 0.
    rig.driver.Step(0.125f);
    EXPECT_FLOAT_EQ(rig.source->Time(), 0.25f);
    EXPECT_TRUE(rig.source->IsPlaying());
    rig.driver.Step(0.125f);
    EXPECT_FALSE(rig.source->IsPlaying());
    EXPECT_EQ(rig.source->Time(), 0.0f);
    // An event text holds the frame, the action, the object, the clip and the volume. Play came
    // before any step, hence frame 0; the end was reached in the second step, hence frame 2.
    EXPECT_EQ(HeadlessMixer::EventTexts(), (Strings{"0 play Voice hit 1", "2 stop Voice hit 1"}));
}

TEST(HeadlessMixerTest, ALoopingSourceWrapsAndAPausedOneHoldsItsPlace) {
    MixerRig rig;
    rig.source->SetClip(AudioClip::Create("wind", 1.0f));
    rig.source->SetLoop(true);
    rig.source->Play();
    // Three steps of 0.5 make 1.5, which wraps once around the clip of length 1 to 0.5.
    rig.driver.StepFrames(3, 0.5f);
    EXPECT_TRUE(rig.source->IsPlaying());
    EXPECT_FLOAT_EQ(rig.source->Time(), 0.5f);
    rig.source->Pause();
    rig.driver.StepFrames(2, 0.25f);
    EXPECT_FLOAT_EQ(rig.source->Time(), 0.5f);
    rig.source->SetVolume(0.25f);
    rig.source->Play();  // from where it paused
    rig.driver.Step(0.25f);
    EXPECT_FLOAT_EQ(rig.source->Time(), 0.75f);
    // Frames pass while the source is paused, so the resume is stamped 3 + 2 = 5. The volume
    // change made during the pause is an event of its own, and the play after it already carries
    // 0.25.
    EXPECT_EQ(HeadlessMixer::EventTexts("Voice"),
              (Strings{"0 play Voice wind 1", "3 pause Voice wind 1", "5 volume Voice wind 0.25", "5 play Voice wind 0.25"}));
}

TEST(HeadlessMixerTest, SnapshotListsPlayingSourcesInStartOrder) {
    MixerRig rig;
    auto second = SceneObject::Create("Music");
    auto music = second->AddComponent<AudioSource>();
    music->SetClip(AudioClip::Create("theme", 60.0f));
    music->SetMute(true);
    music->SetSpatialBlend(1.0f);
    second->GetTransform()->SetPosition({1, 2, 3});
    rig.source->SetClip(AudioClip::Create("hit", 1.0f));
    // Music starts first although its source was created after the rig's, so the snapshot's order
    // can only come from the starts.
    music->Play();
    rig.source->Play();
    rig.driver.Step(0.25f);
    auto snap = HeadlessMixer::Snapshot();
    ASSERT_EQ(snap.size(), 2u);
    EXPECT_EQ(snap[0].object, "Music");
    EXPECT_EQ(snap[0].clip, "theme");
    EXPECT_TRUE(snap[0].mute);
    EXPECT_EQ(snap[0].spatialBlend, 1.0f);
    EXPECT_EQ(snap[0].position, (MarletEngine::Vector3{1, 2, 3}));
    EXPECT_EQ(snap[1].object, "Voice");
    // A destroyed source drops out.
    MarletEngine::Object::DestroyImmediate(second);
    EXPECT_EQ(HeadlessMixer::PlayingCount(), 1);
}

TEST(AudioSourceTest, InstantiateCopiesATemplatesSettingsAndSharesItsClip) {
    MixerRig rig;
    auto clip = AudioClip::Create("hit", 1.0f);
    rig.source->SetClip(clip);
    rig.source->SetVolume(0.3f);
    rig.source->SetPitch(1.5f);
    rig.source->SetLoop(true);
    rig.source->SetPriority(12);
    auto copy = MarletEngine::Object::Instantiate(rig.source);
    ASSERT_TRUE(copy);
    // Instantiating a component also gives the copy a scene object of its own.
    EXPECT_NE(copy->GetSceneObject(), rig.object);
    // Comparing the pointers shows that the clip is shared and not duplicated.
    EXPECT_EQ(copy->Clip(), clip);
    EXPECT_FLOAT_EQ(copy->Volume(), 0.3f);
    EXPECT_FLOAT_EQ(copy->Pitch(), 1.5f);
    EXPECT_TRUE(copy->Loop());
    EXPECT_EQ(copy->Priority(), 12);
    EXPECT_FALSE(copy->IsPlaying());
}

}  // namespace
