/*
 * Plays materials through AudioManager and checks what the headless mixer started and stopped, and
 * on which frame. A request goes from the material's first matching filter to a player, which
 * starts entries at random, in sequence or all together, and returns a handle that
 * AudioSequenceFactory can turn back into the running sequence. The later tests cover volumes and
 * the switch from one piece of music to the next. Times count in frames of 0.125 s, so a 0.25 s
 * clip that starts on frame 0 stops on frame 2. Handle ids count up from a fresh rig, which is why
 * table tests build a new rig for each case.
 */
#include <gtest/gtest.h>

#include "audio_rig.h"
#include "platform/engine/scenes.h"

using namespace AudioTests;
using namespace Norq::Game;

namespace {

// The sign bit, written through an unsigned literal because 0x80000000 does not fit in int32_t. As
// a signed mask it is negative, which decides the bit 31 cases below.
constexpr int32_t kBit31 = static_cast<int32_t>(0x80000000u);

// The collision type of Null still reads as Collision, so the type alone cannot tell a null info
// from a real collision.
TEST(AudioInfoTest, NullIsAllZero) {
    const AudioInfo& null = AudioInfo::Null;
    EXPECT_FALSE(null.Is3dAudio);
    for (const auto& v : {null.Position, null.Velocity, null.Normal}) {
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
    EXPECT_EQ(null.CollisionType, CollisionType::Collision);
}

// Inexact masks agree with a signed test, (tag & mask) > 0, so an overlap in bit 31 alone is
// negative and does not count. Exact masks need (tag & mask) == mask: tag 0b0011 against exclude
// 0b0110 leaves 0b0010, so the sound plays. An exact exclude of 0 holds for any tag and shuts the
// filter off.
TEST(AudioFilterTest, TheFirstMatchingFilterPlaysAndOthersGiveTheirHandles) {
    struct Case {
        const char* name;
        int32_t tag;
        int32_t include;
        bool includeExact;
        int32_t exclude;
        bool excludeExact;
        bool plays;
    } cases[] = {
        {"any include bit", 0b0110, 0b0011, false, 0, false, true},
        {"no include bit", 0b0100, 0b0011, false, 0, false, false},
        {"exact include needs all bits", 0b0001, 0b0011, true, 0, false, false},
        {"exact include with all bits", 0b0111, 0b0011, true, 0, false, true},
        {"any exclude bit rules out", 0b0011, 0b0001, false, 0b0010, false, false},
        {"exact exclude needs all bits", 0b0011, 0b0001, false, 0b0110, true, true},
        {"exact exclude with all bits", 0b0111, 0b0001, false, 0b0110, true, false},
        {"exact exclude of an empty mask skips every tag", 0b0001, 0b0001, false, 0, true, false},
        {"bit 31 is no include overlap", kBit31, kBit31, false, 0, false, false},
        {"bit 31 is no exclude overlap", kBit31 | 1, 1, false, kBit31, false, true},
        {"exact include of bit 31", kBit31, kBit31, true, 0, false, true},
        {"tag 33 plays nothing", 33, 1, false, 0, false, false},
    };
    for (const auto& c : cases) {
        // A new rig for each case restarts the id count, which the check for Id 2 below relies on.
        AudioRig rig;
        auto filter = SeFilter({MakeEntry({Clip("hit", 1)})});
        filter->IncludeTags = c.include;
        filter->IncludeTagsExact = c.includeExact;
        filter->ExcludeTags = c.exclude;
        filter->ExcludeTagsExact = c.excludeExact;
        const auto handle = Play(Material({filter}), c.tag);
        EXPECT_EQ(Norq::Platform::HeadlessMixer::PlayingCount(), c.plays ? 1 : 0) << c.name;
        if (c.plays) {
            EXPECT_EQ(handle.Id, 2) << c.name;  // Null took Id 1
            EXPECT_EQ(handle.AudioType, AudioType::SoundEffect) << c.name;
            EXPECT_EQ(handle.PlayNumber, 0) << c.name;
        } else if (c.tag == 33) {
            // The include mask would accept this tag, since 33 & 1 is 1, yet nothing plays. The
            // result is Null, with Id 1, and not the all-zero handle that a failed match gives.
            EXPECT_EQ(handle, AudioTaskSequenceHandle::Null) << c.name;
        } else {
            EXPECT_EQ(handle, AudioTaskSequenceHandle()) << c.name;  // all zero, finds nothing
        }
    }
}

TEST(AudioFilterTest, OnlyTheFirstOfTwoMatchingFiltersPlaysAndIdsCount) {
    AudioRig rig;
    EXPECT_EQ(AudioTaskSequenceHandle::Null.Id, 1);
    EXPECT_EQ(AudioTaskSequenceHandle::Null.PlayNumber, -1);
    auto material = Material({SeFilter({MakeEntry({Clip("first", 1)})}), SeFilter({MakeEntry({Clip("second", 1)})})});
    // Ids go up by one for each request that plays. The second filter also matches but uses up no
    // id, so the next request gets 3.
    EXPECT_EQ(Play(material).Id, 2);
    EXPECT_EQ(Play(material).Id, 3);
    // A line of Starts() is the frame, the action and the clip. Both requests fall on frame 0
    // because no frame has been stepped.
    EXPECT_EQ(Starts(), (Strings{"0 play first", "0 play first"}));
}

TEST(AudioPlayTest, RandomPlayDrawsTheEntryThenVolumePitchAndClip) {
    AudioRig rig;
    auto a = MakeEntry({Clip("a", 1)});
    auto b = MakeEntry({Clip("b0", 1), Clip("b1", 1)});
    b->volumeRandomnessMinMAX = {0.5f, 1.0f};
    b->pitchRandomnessMinMAX = {1.0f, 2.0f};
    // Whole numbers and fractions come from two separate scripts, so the test pins the order
    // within each. Volume is 0.5 + 0.5 * 0.5 = 0.75 and pitch is 1 + 0.25 * 1 = 1.25; swapping the
    // two draws would change both.
    rig.random->ints = {1, 1};        // entry 1, then clip 1
    rig.random->units = {0.5, 0.25};  // volume, then pitch
    Play(Material({SeFilter({a, b})}));
    auto snap = Norq::Platform::HeadlessMixer::Snapshot();
    ASSERT_EQ(snap.size(), 1u);
    EXPECT_EQ(snap[0].clip, "b1");
    EXPECT_FLOAT_EQ(snap[0].volume, 0.75f);
    EXPECT_FLOAT_EQ(snap[0].pitch, 1.25f);
}

// The end of one source triggers the next entry, so stop and play share a frame: 2, then 4. After
// the last stop on frame 6 the request is unregistered and its handle finds nothing.
TEST(AudioPlayTest, SequentialPlayStartsEachEntryWhenThePreviousSourceIsRecycled) {
    AudioRig rig;
    auto material =
        Material({SeFilter({MakeEntry({Clip("one", 0.25f)}), MakeEntry({Clip("two", 0.25f)}), MakeEntry({Clip("three", 0.25f)})},
                           AudioPlayWay::SequentialPlay)});
    const auto handle = Play(material);
    rig.Frames(8);
    EXPECT_EQ(Starts(), (Strings{"0 play one", "2 stop one", "2 play two", "4 stop two", "4 play three", "6 stop three"}));
    EXPECT_FALSE(AudioSequenceFactory::GetAudioSequence(handle));
    EXPECT_EQ(AudioSequenceFactory::RegisteredCount(), 0u);
    // Each recycle names the (already cleared) clip; the sequence's return counts the
    // pool's keys for sequences.
    EXPECT_TRUE(rig.Logged("BGM ,回收声音 , "));
    EXPECT_TRUE(rig.Logged("回收 audioQueue , 1"));
}

TEST(AudioPlayTest, ALoopingEntryHoldsThePlaylistWhereItIs) {
    AudioRig rig;
    auto looping = MakeEntry({Clip("loop", 0.25f)});
    // The source loops by itself, so the clip's end never comes and the playlist cannot move on.
    // Ten frames after its start, five times the clip's length, there is still a single play line,
    // and "never" has not begun.
    looping->isLoop = true;
    auto material = Material({SeFilter({MakeEntry({Clip("one", 0.25f)}), looping, MakeEntry({Clip("never", 0.25f)})},
                                       AudioPlayWay::SequentialPlay)});
    const auto handle = Play(material);
    rig.Frames(12);
    EXPECT_EQ(Starts(), (Strings{"0 play one", "2 stop one", "2 play loop"}));
    AudioManager::Stop(handle);
    EXPECT_EQ(Starts().back(), "12 stop loop");
}

// One request starts three sources, in list order and on the same frame.
TEST(AudioPlayTest, SyncPlayStartsEveryEntryAtOnce) {
    AudioRig rig;
    Play(Material({SeFilter({MakeEntry({Clip("a", 1)}), MakeEntry({Clip("b", 1)}), MakeEntry({Clip("c", 1)})},
                            AudioPlayWay::SyncPlay)}));
    EXPECT_EQ(Starts(), (Strings{"0 play a", "0 play b", "0 play c"}));
}

TEST(AudioPlayTest, AnEmptySoundEffectFilterLogsAndGivesNull) {
    AudioRig rig;
    // Only this case, a sound effect with an empty list, ends quietly with a log line and Null;
    // the calls expected to throw below raise an error instead.
    EXPECT_EQ(Play(Material({SeFilter({}, AudioPlayWay::RandomPlay, 1, "empty")})), AudioTaskSequenceHandle::Null);
    EXPECT_TRUE(rig.Logged("SeAudioClipse Length is 0 ; Name = empty"));
    // Music with an empty list raises the list's error; an entry without clips too.
    EXPECT_THROW(Play(Material({BgmFilter({})})), System::ArgumentOutOfRangeException);
    EXPECT_THROW(Play(Material({SeFilter({MakeEntry({})})})), System::ArgumentOutOfRangeException);
    auto odd = SeFilter({MakeEntry({Clip("a", 1)})});
    // 7 is none of the named play ways, and the player has to reject it rather than fall back to
    // one of them.
    odd->AudioPlayWay = static_cast<AudioPlayWay>(7);
    EXPECT_THROW(Play(Material({odd})), System::ArgumentOutOfRangeException);
    // An empty sync list gives a handle that finds nothing.
    EXPECT_GT(Play(Material({BgmFilter({}, AudioPlayWay::SyncPlay)})).Id, 1);
    // None of these requests, whose handles reach nothing, stays registered.
    EXPECT_EQ(AudioSequenceFactory::RegisteredCount(), 0u);
}

// The fades of 1 s each do not fit into 1.5 s, so the fade-out becomes half the clip, 0.75 s. The
// new value is written into the shared entry, so a later 10 s clip still fades for 0.75 s.
TEST(AudioPlayTest, AShortClipHalvesTheEntrysFadeOutForGood) {
    AudioRig rig;
    auto entry = MakeEntry({Clip("short", 1.5f)});
    entry->isFadeIn = true;
    entry->isFadeOut = true;
    entry->fadeInDuration = 1.0f;
    entry->fadeOutDuration = 1.0f;
    Play(Material({SeFilter({entry})}));
    EXPECT_FLOAT_EQ(entry->fadeOutDuration, 0.75f);
    entry->audioSelectionList = {Clip("long", 10.0f)};
    Play(Material({SeFilter({entry})}));
    EXPECT_FLOAT_EQ(entry->fadeOutDuration, 0.75f);
}

TEST(AudioPlayTest, ALoopByReselectionDrawsANewClipEachTimeUntilStopped) {
    AudioRig rig;
    auto entry = MakeEntry({Clip("a", 0.25f), Clip("b", 0.25f)});
    // isLoop with isLoopSelfOrRandomReselect off does not loop the source. The clip ends, the
    // source is recycled and a new draw starts another one.
    entry->isLoop = true;
    entry->isLoopSelfOrRandomReselect = false;
    rig.random->ints = {0, 0, 1, 0};  // the filter's entry, then a clip for each source
    const auto handle = Play(Material({SeFilter({entry})}));
    rig.Frames(6);
    // The three scripted clip draws give a, b and a. The start on frame 6 needs one more draw than
    // the script holds, and it gets clip a as well.
    EXPECT_EQ(Starts(), (Strings{"0 play a", "2 stop a", "2 play b", "4 stop b", "4 play a", "6 stop a", "6 play a"}));
    // The handle still reaches the sound of each new draw.
    AudioManager::Stop(handle);
    EXPECT_EQ(Starts().back(), "6 stop a");
    // Waits twice the clip's length, so a reselection still pending after Stop would be heard.
    rig.Frames(4);
    EXPECT_EQ(Norq::Platform::HeadlessMixer::PlayingCount(), 0);
    EXPECT_FALSE(AudioSequenceFactory::GetAudioSequence(handle));
}

// A playlist keeps its sequence between entries. If the sequence went back to the pool when "one"
// ended, the next request could receive it, and stopping one handle would then stop the other's
// sound.
TEST(AudioPlayTest, APlaylistsHandleReachesItsLaterEntriesAndTheirSequenceIsNotHandedOut) {
    AudioRig rig;
    auto material = Material(
        {SeFilter({MakeEntry({Clip("one", 0.25f)}), MakeEntry({Clip("two", 1.0f)})}, AudioPlayWay::SequentialPlay)});
    const auto playlist = Play(material);
    rig.Frames(3);  // "one" ended at frame 2, "two" plays
    auto sequence = AudioSequenceFactory::GetAudioSequence(playlist);
    ASSERT_TRUE(sequence);
    // Asked for while the playlist is on its second entry, the moment at which a sequence released
    // too early would be handed out again.
    const auto other = Play(Material({SeFilter({MakeEntry({Clip("other", 1.0f)})})}));
    EXPECT_NE(AudioSequenceFactory::GetAudioSequence(other), sequence);
    AudioManager::Stop(playlist);
    EXPECT_EQ(Starts(), (Strings{"0 play one", "2 stop one", "2 play two", "3 play other", "3 stop two"}));
    AudioManager::Stop(playlist);  // a second stop finds nothing
    // The sound still playing is "other"; the repeated stop must not reach it through the old
    // handle.
    EXPECT_EQ(Norq::Platform::HeadlessMixer::PlayingCount(), 1);
}

TEST(AudioPlayTest, WithoutAutoPlayNothingSoundsUntilPlayedByHandle) {
    AudioRig rig;
    auto entry = MakeEntry({Clip("wait", 1)});
    // Auto-play off holds the request back, but it stays registered, so the handle can start it
    // later.
    entry->isAutoPlay = false;
    entry->delayPlayTime = 0.5f;
    const auto handle = Play(Material({SeFilter({entry})}));
    rig.Frames(2);
    EXPECT_TRUE(Starts().empty());
    AudioManager::Play(handle);  // no delay: Play by handle plays at once
    EXPECT_EQ(Starts(), Strings{"2 play wait"});
}

// The 0.25 s delay applies to the first start, on frame 2. After the pause the sound resumes on
// frame 4, the frame of the call, and not two frames later.
TEST(AudioPlayTest, PlayOnAPausedRequestResumesAtOnceWhateverTheDelay) {
    AudioRig rig;
    auto entry = MakeEntry({Clip("song", 4)});
    entry->delayPlayTime = 0.25f;
    const auto handle = Play(Material({SeFilter({entry})}));
    rig.Frames(3);
    EXPECT_EQ(Starts(), Strings{"2 play song"});
    AudioSequenceFactory::GetAudioSequence(handle)->Pause();
    rig.Frame();
    AudioManager::Play(handle);
    // Resuming is recorded as a second play of the same clip, while the pause leaves no line.
    EXPECT_EQ(Starts(), (Strings{"2 play song", "4 play song"}));
}

// The timer runs on game time from the start of the clip. Paused on frame 1, the 0.5 s clip is
// still recycled on frame 4, so a pause longer than the rest of the clip loses the sound and its
// handle goes dead.
TEST(AudioPlayTest, PausingDoesNotHoldTheEndOfClipTimer) {
    AudioRig rig;
    const auto handle = Play(Material({SeFilter({MakeEntry({Clip("short", 0.5f)})})}));
    rig.Frame();
    AudioSequenceFactory::GetAudioSequence(handle)->Pause();
    rig.Frames(3);  // the clip would have ended: recycled while paused
    EXPECT_EQ(AudioSourceObjectFactory::Inst()->ActiveCount(), 0u);
    EXPECT_FALSE(AudioSequenceFactory::GetAudioSequence(handle));
    EXPECT_EQ(Starts(), (Strings{"0 play short", "4 stop short"}));
}

TEST(AudioVolumeTest, NewSoundEffectsTakeTheTypeAndGlobalVolumesAndOnlyMusicFollowsLater) {
    AudioRig rig;
    auto musicEntry = MakeEntry<BGMAudioClips>({Clip("music", 60)});
    // Equal bounds pin the drawn volume at 0.5, so the expected products need no scripted random
    // values.
    musicEntry->volumeRandomnessMinMAX = {0.5f, 0.5f};
    auto music = Material({BgmFilter({musicEntry}, AudioPlayWay::RandomPlay, 2)});
    // The first filter shadows the second, so this material plays "old" alone. That leaves three
    // sounds in the snapshot: music, old effect, new effect.
    auto effects = Material({SeFilter({MakeEntry({Clip("old", 60)})}), SeFilter({MakeEntry({Clip("new", 60)})})});
    Play(music, 2);
    Play(effects);
    AudioManager::SetGlobalVolume(0.8f);
    AudioManager::SetVolume(AudioType::SoundEffect, 0.5f);
    auto fresh = Material({SeFilter({MakeEntry({Clip("new", 60)})})});
    Play(fresh);
    auto snap = Norq::Platform::HeadlessMixer::Snapshot();
    ASSERT_EQ(snap.size(), 3u);
    EXPECT_FLOAT_EQ(snap[0].volume, 0.5f * 0.8f);  // music follows the global volume
    EXPECT_FLOAT_EQ(snap[1].volume, 1.0f);         // a playing effect keeps its volume
    EXPECT_FLOAT_EQ(snap[2].volume, 0.5f * 0.8f);  // a new effect starts at 0.4
    AudioManager::SetVolume(AudioType::BGM, 0.25f);
    // Music multiplies its drawn volume by the type's and the global one, 0.5 * 0.25 * 0.8 = 0.1,
    // while it is playing. The sound effect type was changed without touching it.
    EXPECT_FLOAT_EQ(Norq::Platform::HeadlessMixer::Snapshot()[0].volume, 0.5f * 0.25f * 0.8f);
    EXPECT_FLOAT_EQ(AudioManager::GlobalVolume(), 0.8f);
    EXPECT_THROW(AudioManager::SetVolume(static_cast<AudioType>(3), 1), System::IndexOutOfRangeException);
}

// Start builds a new material and filter on every call, so two calls are two separate pieces of
// music and the second one counts as a switch.
struct MusicRig : AudioRig {
    std::shared_ptr<BGMAudioClips> old = MakeEntry<BGMAudioClips>({Clip("old", 60)});
    std::shared_ptr<BGMAudioClips> next = MakeEntry<BGMAudioClips>({Clip("new", 60)});
    AudioTaskSequenceHandle Start(const std::shared_ptr<BGMAudioClips>& e, int32_t tag) {
        return Play(Material({BgmFilter({e}, AudioPlayWay::RandomPlay, tag)}), tag);
    }
};

// The old music lingers only when both flags are set; with one alone it stops on the frame of the
// switch. The 2 s fade takes 16 frames, so a switch on frame 2 ends the old music on frame 18.
TEST(MusicSwitchTest, NewMusicStopsTheOldAtOnceUnlessItFadesOnSwitch) {
    struct Case {
        bool transition, fadeOut;
        Strings starts;
    } cases[] = {
        {false, false, {"0 play old", "2 stop old", "2 play new"}},
        {true, false, {"0 play old", "2 stop old", "2 play new"}},
        {false, true, {"0 play old", "2 stop old", "2 play new"}},
        {true, true, {"0 play old", "2 play new", "18 stop old"}},  // a 2 s fade, then it stops
    };
    for (const auto& c : cases) {
        MusicRig rig;
        rig.old->isSwitchTransition = c.transition;
        rig.old->isFadeOut = c.fadeOut;
        rig.old->fadeOutDuration = 2.0f;
        rig.Start(rig.old, 1);
        rig.Frames(2);
        rig.Start(rig.next, 2);
        // Runs to frame 22, past the end of the longest fade, so exactly one sound must be left.
        rig.Frames(20);
        EXPECT_EQ(Starts(), c.starts) << c.transition << c.fadeOut;
        EXPECT_EQ(Norq::Platform::HeadlessMixer::PlayingCount(), 1);
    }
}

// A source that stops normally starts the next entry of its playlist. A switch stops it as well,
// but must end the whole playlist, or "second" would play over the new music.
TEST(MusicSwitchTest, ASwitchedAwayPlaylistDoesNotPlayOn) {
    MusicRig rig;
    auto playlist = Material({BgmFilter({MakeEntry<BGMAudioClips>({Clip("first", 60)}),
                                         MakeEntry<BGMAudioClips>({Clip("second", 60)})},
                                        AudioPlayWay::SequentialPlay)});
    const auto handle = Play(playlist);
    rig.Frame();
    rig.Start(rig.next, 2);
    rig.Frames(4);
    EXPECT_EQ(Starts(), (Strings{"0 play first", "1 stop first", "1 play new"}));
    EXPECT_FALSE(AudioSequenceFactory::GetAudioSequence(handle));
}

TEST(MusicSwitchTest, ASwitchNeverStopsAPooledSourceThatNowPlaysAnotherSound) {
    MusicRig rig;
    auto shortMusic = MakeEntry<BGMAudioClips>({Clip("short", 0.25f)});
    rig.Start(shortMusic, 1);
    // The short music ends on frame 2 and its source returns to the pool. A record left behind
    // would still point at that source, and the next switch would then stop whatever it plays by
    // that time.
    rig.Frames(3);  // ended and recycled: its record left the queue with it
    auto player = std::dynamic_pointer_cast<PlayBgm>(AudioManager::Player(AudioType::BGM));
    EXPECT_TRUE(player->TransitionQueue().empty());
    EXPECT_TRUE(player->ActiveAudioSourceObjects.empty());
    auto effect = Play(Material({SeFilter({MakeEntry({Clip("effect", 60)})})}));
    rig.Start(rig.old, 2);
    // Two switches in a row give a stale record two chances to act. The list of starts shows a
    // stop for "old" and none for "effect".
    rig.Start(rig.next, 3);
    EXPECT_TRUE(AudioSequenceFactory::GetAudioSequence(effect));
    EXPECT_EQ(Starts(), (Strings{"0 play short", "2 stop short", "3 play effect", "3 play old", "3 stop old",
                                 "3 play new"}));
    EXPECT_TRUE(rig.reports.empty());
}

// Within one request the second entry must not count as new music, or b would stop a. A repeated
// request does count: both old sounds stop before either new one starts.
TEST(MusicSwitchTest, ALaterEntryOfAPlayingSyncFilterJoinsButANewRequestRestartsIt) {
    MusicRig rig;
    auto sync = Material({BgmFilter({MakeEntry<BGMAudioClips>({Clip("a", 60)}), MakeEntry<BGMAudioClips>({Clip("b", 60)})},
                                    AudioPlayWay::SyncPlay)});
    Play(sync);
    EXPECT_EQ(Norq::Platform::HeadlessMixer::PlayingCount(), 2);
    rig.Frame();
    Play(sync);
    EXPECT_EQ(Starts(), (Strings{"0 play a", "0 play b", "1 stop a", "1 stop b", "1 play a", "1 play b"}));
}

TEST(MusicSwitchTest, MusicOfAnUnloadedSceneStopsOnlyWhenItsEntrySaysSo) {
    for (bool autoStop : {false, true}) {
        MusicRig rig;
        auto level = MarletEngine::Scenes::CreateScene("Level");
        MarletEngine::Scenes::SetActiveScene(level);
        rig.old->isChangeSceneAutoStop = autoStop;
        // The music has to start while Level is the active scene, since that ties it to the scene.
        // Main becomes active before the unload, and the 60 s clip cannot end by itself in
        // between.
        rig.Start(rig.old, 1);
        MarletEngine::Scenes::SetActiveScene(MarletEngine::Scenes::GetSceneByName("Main"));
        MarletEngine::Scenes::UnloadScene(level);
        EXPECT_EQ(Norq::Platform::HeadlessMixer::PlayingCount(), autoStop ? 0 : 1) << autoStop;
    }
}

}  // namespace
