/*
 * Tests the pooled audio source objects directly, below the level of filters and handles, and then
 * the tag table and the material's type. AudioSourceObjectFactory hands out an object for a
 * template and kind, Stop runs its callbacks and returns it to the pool, and the next matching
 * request gets it again. Most tests therefore check that nothing from an earlier use, such as
 * mute, fade, delay or placement, reaches the next one. The teardown tests come near the end and
 * show what still works after the factory's Display. Frames last 0.125 s, so a 0.5 s delay is four
 * frames.
 */
#include <gtest/gtest.h>

#include "audio_rig.h"
#include "platform/engine/scenes.h"

using namespace AudioTests;
using namespace Norq::Game;
using MarletEngine::AnimationCurve;

namespace {

struct SourceRig : AudioRig {
    // A reference and not a copy, so the rig adds no owner to the factory. Members are initialised
    // after the AudioRig base, so the rig's own set-up has already run when Inst() is called.
    const std::shared_ptr<AudioSourceObjectFactory>& factory = AudioSourceObjectFactory::Inst();
    // Effect gives the kind of object that can fade, Plain the basic one that cannot. The template
    // goes both into the config and to the factory; null means the default template.
    std::shared_ptr<AudioSourceSoundEffectObject> Effect(const std::shared_ptr<AudioClip>& clip, float volume = 1.0f,
                                                         const std::shared_ptr<AudioSource>& templ = nullptr) {
        return factory->CreateSoundEffect(AudioPlayConfig(volume, volume, 1.0f, false, clip, templ, false), templ);
    }
    std::shared_ptr<AudioSourceObject> Plain(const std::shared_ptr<AudioClip>& clip,
                                             const std::shared_ptr<AudioSource>& templ = nullptr) {
        return factory->Create(AudioPlayConfig(1.0f, 1.0f, 1.0f, false, clip, templ, false), templ);
    }
    std::shared_ptr<AudioSource> Template(const std::string& name) {
        return MarletEngine::SceneObject::Create(name)->AddComponent<AudioSource>();
    }
};

// Ids count requests, not objects. The first request gets 0 and puts it in the copy's name; the
// reuse is counted as 1, so the factory's own count stands at 2.
TEST(AudioSourceObjectTest, CreationsCountAndNameTheCopiesOfTheirTemplate) {
    SourceRig rig;
    auto voice = rig.Template("Voice");
    auto first = rig.Effect(Clip("a", 1), 1.0f, voice);
    EXPECT_EQ(first->Id(), 0);
    EXPECT_EQ(first->AudioSource()->Name(), "Voice(Clone)0");
    EXPECT_EQ(first->AudioSource()->GetTransform()->Parent(), rig.factory->AudioSourceRoot());
    first->Stop();
    auto second = rig.Effect(Clip("b", 1), 1.0f, voice);
    EXPECT_EQ(second, first);  // reused, yet counted as creation 1
    EXPECT_EQ(rig.factory->Id(), 2);
    EXPECT_EQ(rig.factory->GetActiveAudioObject(1), second);
    // An id not given out yet and a negative one raise different errors, and the two checks keep
    // them apart.
    EXPECT_THROW(rig.factory->GetActiveAudioObject(2), System::IndexOutOfRangeException);
    EXPECT_THROW(rig.factory->GetActiveAudioObject(-1), System::ArgumentOutOfRangeException);
}

TEST(AudioSourceObjectTest, PoolsAreKeptPerTemplateAndKindAndReuseMakesNoNewObjects) {
    SourceRig rig;
    auto voice = rig.Template("Voice");
    auto effect = rig.Effect(Clip("e", 1));
    auto plain = rig.Plain(Clip("p", 1));
    auto onVoice = rig.Effect(Clip("v", 1), 1.0f, voice);
    // All three objects have to be idle before counting, so that each pool holds exactly one
    // object for the loop to take.
    effect->Stop();
    plain->Stop();
    onVoice->Stop();
    // Sources may hang under the audio root or stand at the top of the kept scene, so both places
    // are counted. A reuse that made a new copy would raise the sum.
    const int32_t objects = MarletEngine::Scenes::KeptScene().RootCount() +
                           rig.factory->AudioSourceRoot()->ChildCount();
    // A plain request takes the plain object, a sound-effect one the effect object,
    // each on its own template, over and over.
    for (int i = 0; i < 5; ++i) {
        auto p = rig.Plain(Clip("p", 1));
        auto e = rig.Effect(Clip("e", 1));
        auto v = rig.Effect(Clip("v", 1), 1.0f, voice);
        EXPECT_EQ(p, plain);
        EXPECT_EQ(e, effect);
        EXPECT_EQ(v, onVoice);
        p->Stop();
        e->Stop();
        v->Stop();
    }
    EXPECT_EQ(MarletEngine::Scenes::KeptScene().RootCount() + rig.factory->AudioSourceRoot()->ChildCount(), objects);
    EXPECT_TRUE(rig.reports.empty());
}

TEST(AudioSourceObjectTest, DelayedStartsRunThePlayStepWhenDue) {
    SourceRig rig;
    std::vector<int32_t> played;
    auto delayed = rig.Effect(Clip("later", 5));
    delayed->OnPlay = [&](const std::shared_ptr<AudioSourceObjectBase>&) { played.push_back(rig.FrameCount()); };
    delayed->Play(0.5f);
    EXPECT_TRUE(played.empty());
    // The delay of 0.5 s ends on frame 4. The fifth frame shows that the play step does not run a
    // second time.
    rig.Frames(5);
    EXPECT_EQ(played, std::vector<int32_t>{4});
    auto never = rig.Effect(Clip("never", 5));
    // A negative delay means no start at all, neither at once nor later; 20 frames are 2.5 s of
    // waiting.
    never->Play(-1.0f);
    rig.Frames(20);
    EXPECT_EQ(never->AudioState(), AudioState::Stop);
    // A paused object plays at once, whatever the delay.
    delayed->Pause();
    delayed->Play(2.0f);
    EXPECT_EQ(delayed->AudioState(), AudioState::Play);
    EXPECT_EQ(played.size(), 2u);
}

// The callback runs inside Play and gives the object back to the pool. Play must notice this and
// not go on to start the source, or an idle object would sound.
TEST(AudioSourceObjectTest, APlayStepThatStopsItsObjectLeavesItIdleAndSilent) {
    SourceRig rig;
    auto source = rig.Effect(Clip("a", 5));
    source->OnPlay = [](const std::shared_ptr<AudioSourceObjectBase>& played) {
        std::dynamic_pointer_cast<AudioSourceObject>(played)->Stop();
    };
    source->Play(0);
    EXPECT_FALSE(source->IsActive());
    EXPECT_EQ(source->AudioState(), AudioState::Stop);
    EXPECT_EQ(Norq::Platform::HeadlessMixer::PlayingCount(), 0);
}

TEST(AudioSourceObjectTest, MuteTogglesAndInactiveObjectsIgnoreTheirOperations) {
    SourceRig rig;
    auto source = rig.Effect(Clip("a", 5));
    source->Play(0);
    source->Mute();
    EXPECT_TRUE(source->AudioSource()->Mute());
    source->Mute();
    EXPECT_FALSE(source->AudioSource()->Mute());
    auto idle = rig.Effect(Clip("b", 5));
    int stops = 0;
    idle->OnStop = [&](const std::shared_ptr<AudioSourceObjectBase>&) { ++stops; };
    idle->Pause();  // not playing: nothing
    EXPECT_EQ(idle->AudioState(), AudioState::Stop);
    // This object never played but is still active, so Stop counts: the callback runs once and the
    // object goes back to the pool.
    idle->Stop();
    EXPECT_EQ(stops, 1);
    // The first stop may have written its own log line, so the log is emptied before checking that
    // the second one writes none.
    rig.capture.Sink().Clear();
    idle->Stop();  // inactive now: no callback, no log line
    idle->Play(0);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(rig.Logged("Stop , "));
    EXPECT_FALSE(idle->AudioSource()->IsPlaying());
}

TEST(AudioSourceObjectTest, RecyclingUnmutesResetsTheFadeLevelAndCancelsADelayedStart) {
    SourceRig rig;
    auto voice = rig.Template("Voice");
    auto source = rig.Effect(Clip("first", 5), 1.0f, voice);
    source->Play(0);
    source->Mute();
    // The 0.25 s fade ends on the second of the three frames. Without a reset the object would go
    // back to the pool muted and with a fade level of 0.
    source->SetFadeOut(0.25f, nullptr);
    rig.Frames(3);  // faded to silence, stopped and recycled
    EXPECT_FALSE(source->IsActive());
    EXPECT_FALSE(source->AudioSource()->Mute());
    EXPECT_EQ(source->FadeLevel(), 1.0f);
    // A start armed before the recycle never plays what the object holds later.
    auto delayed = rig.Effect(Clip("second", 5), 1.0f, voice);
    ASSERT_EQ(delayed, source);
    // The start is armed for four frames ahead and the object is recycled at once. The eight
    // frames below pass that moment while the same object already holds "third".
    delayed->Play(0.5f);
    delayed->Stop();
    auto reused = rig.Effect(Clip("third", 5), 0.5f, voice);
    ASSERT_EQ(reused, source);
    rig.Frames(8);
    EXPECT_FALSE(reused->AudioSource()->IsPlaying());
    reused->Play(0);
    // The level is the drawn volume times the factor times the fade level, 0.5 * 1 * 1. A fade
    // level left at 0 would make it silent.
    reused->Volume(1.0f);
    EXPECT_FLOAT_EQ(reused->AudioSource()->Volume(), 0.5f);  // not silenced by the old fade
    EXPECT_FALSE(reused->AudioSource()->Mute());
}

TEST(AudioSourceObjectTest, FadesFollowTheirCurvesOrTheProgress) {
    // A drawn volume of 0.8 at a volume factor of 1: a fade-in rises to 0.8, a fade-out
    // falls from the factor, 1, to 0 and then stops and recycles the object.
    struct Case {
        const char* name;
        bool fadeIn;
        std::shared_ptr<AnimationCurve> curve;
        std::vector<float> volumes;  // after each of the first three frames of a 0.5 s fade
    } cases[] = {
        {"in, default curve", true, AnimationCurve::Linear(0, 0, 1, 1), {0.2f, 0.4f, 0.6f}},
        {"in, no curve", true, nullptr, {0.2f, 0.4f, 0.6f}},
        {"out, default curve", false, AnimationCurve::Linear(0, 1, 1, 0), {0.75f, 0.5f, 0.25f}},
        {"out, no curve falls too", false, nullptr, {0.75f, 0.5f, 0.25f}},
    };
    for (const auto& c : cases) {
        SourceRig rig;
        auto source = rig.Effect(Clip("a", 10), 0.8f);
        source->Play(0);
        // The factor is set before the fade, because a fade-out starts from it: after one of four
        // frames the volume is 1 * 0.75 and not 0.8 * 0.75. A fade-in aims at the drawn volume,
        // 0.8 * 0.25 = 0.2.
        source->Volume(1.0f);
        if (c.fadeIn) {
            source->SetFadeIn(0.5f, c.curve);
        } else {
            source->SetFadeOut(0.5f, c.curve);
        }
        std::vector<float> volumes;
        for (int i = 0; i < 3; ++i) {
            rig.Frame();
            volumes.push_back(source->AudioSource()->Volume());
        }
        for (size_t i = 0; i < volumes.size(); ++i) EXPECT_NEAR(volumes[i], c.volumes[i], 1e-6f) << c.name << i;
        // The fourth frame completes the 0.5 s. A finished fade-in leaves the object playing at
        // 0.8, while a finished fade-out has recycled it.
        rig.Frame();
        EXPECT_EQ(source->IsActive(), c.fadeIn) << c.name;
        if (c.fadeIn) {
            EXPECT_NEAR(source->AudioSource()->Volume(), 0.8f, 1e-6f) << c.name;
        }
    }
}

TEST(AudioSourceObjectTest, TheEndOfClipTimerFadesOrRecyclesAndNeedsAClip) {
    SourceRig rig;
    auto faded = rig.Effect(Clip("three", 3));
    faded->Play(0);
    // With a fade of 1 s on a 3 s clip the timer is due at 2 s, so that the fade ends together
    // with the clip. With a fade of 0 it waits the full 3 s and recycles directly.
    EXPECT_NE(rig.factory->CompleteAutoRecycle(faded, 1.0f, nullptr), TimeTweenTag::Null);
    auto plain = rig.Plain(Clip("three", 3));
    plain->Play(0);
    rig.factory->CompleteAutoRecycle(plain, 0.0f, nullptr);
    // 17 frames are 2.125 s, one frame into the fade, so the volume has begun to fall while both
    // objects are still active.
    rig.Frames(17);  // the fade starts at 2 s
    EXPECT_TRUE(faded->IsActive());
    EXPECT_LT(faded->AudioSource()->Volume(), 1.0f);
    EXPECT_TRUE(plain->IsActive());
    rig.Frames(7);  // 3 s
    EXPECT_FALSE(faded->IsActive());
    EXPECT_FALSE(plain->IsActive());
    // Without a clip there is no length to time, so no timer is made and the Null tag comes back.
    auto silent = rig.Effect(nullptr);
    EXPECT_EQ(rig.factory->CompleteAutoRecycle(silent, 0.0f, nullptr), TimeTweenTag::Null);
    // A fade on a plain object is an invalid cast when the timer ends, raised once.
    auto wrong = rig.Plain(Clip("short", 0.5f));
    // The timer ends at 0.5 - 0.25 = 0.25 s, and the error comes from there and not from this
    // call. The rig collects it, and the remaining frames show that it is not raised again.
    rig.factory->CompleteAutoRecycle(wrong, 0.25f, nullptr);
    rig.Frames(10);
    EXPECT_EQ(rig.reports, Strings{"Specified cast is not valid."});
}

TEST(AudioSourceObjectTest, TheDefaultTemplatePlacesA3DSoundOnlyWhileItPlays) {
    SourceRig rig;
    AudioPlayConfig config(1.0f, 1.0f, 1.0f, Clip("a", 1), true);
    auto source = rig.factory->Create(config, nullptr);
    EXPECT_EQ(source->AudioSource()->SpatialBlend(), 1.0f);
    source->Stop();
    // The blend goes back to 0 on recycling, otherwise a later flat sound on the same pooled
    // source would be placed in space.
    EXPECT_EQ(source->AudioSource()->SpatialBlend(), 0.0f);
    auto voice = rig.Template("Voice");
    auto placed = rig.factory->Create(config, voice);
    EXPECT_EQ(placed->AudioSource()->SpatialBlend(), 0.0f);  // only the default template is placed
}

// The effect is bound to Level because it is created while that scene is active. The flag decides
// whether the unload stops it; the clip of 60 s rules out a natural end.
TEST(AudioSourceObjectTest, ANewEffectIsBoundToTheActiveSceneUnlessItOutlivesSceneChanges) {
    for (bool stops : {true, false}) {
        SourceRig rig;
        auto level = MarletEngine::Scenes::CreateScene("Level");
        MarletEngine::Scenes::SetActiveScene(level);
        auto source = rig.Effect(Clip("a", 60));
        source->SetIsChangeSceneStopAudio(stops);
        source->Play(0);
        MarletEngine::Scenes::SetActiveScene(MarletEngine::Scenes::GetSceneByName("Main"));
        MarletEngine::Scenes::UnloadScene(level);
        EXPECT_EQ(source->IsActive(), !stops) << stops;
        EXPECT_EQ(source->AudioSource()->IsPlaying(), !stops) << stops;
    }
}

TEST(AudioSourceObjectTest, DisplayTearsTheAudioSystemDown) {
    SourceRig rig;
    auto source = rig.Effect(Clip("a", 60));
    source->Stop();
    // Holds the scene object itself, so its destruction can be checked after the pool has let go
    // of it.
    auto copy = source->AudioSource()->GetSceneObject();
    rig.factory->Display();
    rig.Frame();
    EXPECT_FALSE(MarletEngine::Alive(copy));  // the pool discarded the idle object
    EXPECT_THROW(rig.factory->GetActiveAudioObject(0), System::IndexOutOfRangeException);
    // After the teardown the factory still creates objects, but they have no pool to return to, so
    // Stop raises an error.
    auto late = rig.Effect(Clip("b", 1));
    EXPECT_THROW(late->Stop(), System::NullReferenceException);
}

TEST(AudioSourceObjectTest, ARecycleStepMayTearTheAudioSystemDown) {
    SourceRig rig;
    auto idle = rig.Effect(Clip("idle", 60));
    idle->Stop();  // an idle object in the pool
    auto source = rig.Effect(Clip("a", 60));
    auto other = rig.Effect(Clip("b", 60));
    // This step runs in the middle of the source's own Stop and removes the pool under it. The
    // error from stopping `other` leaves through the outer Stop, and even so the source must end
    // up inactive.
    source->OnAudioRecycleComplete = [&](const std::shared_ptr<AudioSourceObjectBase>&) {
        rig.factory->Display();
        other->Stop();  // after the teardown: a clear error, not a crash
    };
    EXPECT_THROW(source->Stop(), System::NullReferenceException);
    EXPECT_FALSE(source->IsActive());
}

TEST(AudioTablesTest, TagNamesAndMasks) {
    AudioRig rig;
    auto table = std::make_shared<AudioTypeTag>();
    table->tags[0] = "A";
    table->tags[3] = "B";
    // "A" is bit 0 and "B" is bit 3, so the mask is 1 + 8 = 9. The unknown "X" is skipped and adds
    // no bit.
    EXPECT_EQ(AudioTypeTagExtension::GetTag(table, Strings{"A", "X", "B"}), 9);
    EXPECT_THROW(AudioTypeTagExtension::GetTag(table, std::nullopt), System::ArgumentNullException);
    EXPECT_EQ(AudioTypeTagExtension::NameToTagIndex(table, "B"), 3);
    EXPECT_EQ(AudioTypeTagExtension::NameToTagIndex(table, ""), -1);
    EXPECT_EQ(AudioTypeTagExtension::NameToTag(table, "B"), 8);
    // An unknown name has index -1, and a shift of 1 by -1, cut to five bits, is a shift by 31.
    // The result is not 0, so a caller cannot test for 0 to detect an unknown name.
    EXPECT_EQ(AudioTypeTagExtension::NameToTag(table, "X"), static_cast<int32_t>(0x80000000u));
    EXPECT_EQ(AudioTypeTagExtension::TagToName(table, 3), "B");
    // Checked between the two lookups, so that the log line found afterwards must come from the
    // unnamed index 1.
    EXPECT_FALSE(rig.Logged("Not Find Tag!"));
    EXPECT_EQ(AudioTypeTagExtension::TagToName(table, 1), "");
    EXPECT_TRUE(rig.Logged("Not Find Tag!"));
    // The table ends before index 31, so bit 31 can never have a name.
    EXPECT_THROW(AudioTypeTagExtension::TagToName(table, 31), System::IndexOutOfRangeException);
}

// Setting the physics type leaves the one filter in place, while the change to music drops it. The
// type therefore has to be set before the filter list is filled.
TEST(AudioTablesTest, ChangingAMaterialsTypeEmptiesItsFilters) {
    auto material = Material({SeFilter({})});
    material->SetAudioType(AudioType::PhysicsSoundEffect);
    EXPECT_EQ(material->interactionFilterList.size(), 1u);
    material->SetAudioType(AudioType::BGM);
    EXPECT_TRUE(material->interactionFilterList.empty());
    EXPECT_EQ(material->AudioType(), AudioType::BGM);
}

}  // namespace
