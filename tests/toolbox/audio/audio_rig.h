/*
 * Supplies audio tests with stepped frames, scripted random draws and a readable journal of the
 * mixer. The builders nest: clips go into an entry, entries into a filter, filters into a
 * material, and Play hands that to AudioManager. The mixer's journal and the container are
 * process-wide, so a test builds its AudioRig first and keeps it to the end. Events and Starts are
 * static for that reason, but the recording they read is switched on by the rig's constructor.
 */
#pragma once
// A virtual host with the pool service and the TimeTween component in the base
// container, the engine's random scripted (every unit draw 0 and every whole-number
// draw its lower end unless queued), the mixer recording, and the audio system reset
// afterwards. Frames are 0.125 s, exact in binary.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/audio/headless_mixer.h"
#include "platform/core/format.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "toolbox/audio/audio_manager.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/pool/object_pool_manger.h"
#include "toolbox/time/time_tween.h"

namespace AudioTests {

using Strings = std::vector<std::string>;
using MarletEngine::AudioClip;
using MarletEngine::AudioSource;

// Whole-number and unit draws have separate queues, so queueing one kind does not shift the other.
// Values are handed out in the order they were queued.
class ScriptedRandom : public System::Random {
public:
    std::deque<double> units;
    std::deque<int32_t> ints;
    double NextDouble() override {
        if (units.empty()) return 0.0;
        // Returned unchanged, so a test should queue values from 0 up to but not including 1, as
        // the real NextDouble yields.
        const double v = units.front();
        units.pop_front();
        return v;
    }
    int32_t Next(int32_t minValue, int32_t maxValue) override {
        if (ints.empty()) return minValue;
        const int32_t v = ints.front();
        ints.pop_front();
        // Pulls a queued value into the range, whose upper end is exclusive: for 0 to 3, a queued
        // 5 becomes 2 and a queued -1 becomes 0.
        return v < minValue ? minValue : (v >= maxValue ? maxValue - 1 : v);
    }
};

// Eight frames add up to exactly one second, so frame numbers can be compared without rounding
// drift.
constexpr float kFrame = 0.125f;

struct AudioRig {
    // Members are initialised from top to bottom, so the order of these lines is part of the
    // setup: the frame driver exists before the scene object, and the scene object before its
    // component. Destruction runs the other way round.
    Norq::Platform::ScopedLogCapture capture;
    Norq::Platform::VirtualFrameDriver driver;
    // Registered before the TimeTween wakes, which resolves it.
    std::shared_ptr<Norq::Game::ObjectPoolManger> pools = [] {
        auto pools = std::make_shared<Norq::Game::ObjectPoolManger>();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(
            Norq::ContainerManager::BaseContainer()->ServiceCollection(), pools);
        return pools;
    }();
    std::shared_ptr<MarletEngine::SceneObject> toolbox = MarletEngine::SceneObject::Create("GameToolbox");
    std::shared_ptr<Norq::Game::TimeTween> tween = toolbox->AddComponent<Norq::Game::TimeTween>();
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    Strings reports;

    AudioRig() {
        const auto& services = Norq::ContainerManager::BaseContainer()->ServiceCollection();
        // Possible only now, because the component has to exist before it can be registered.
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(services, tween);
        MarletEngine::Random::SetSource(random);
        Norq::Platform::HeadlessMixer::SetRecording(true);
        // The hook keeps the rig's address and collects the message of each unhandled error in
        // reports, where a test can check it. The destructor has to remove it before the rig is
        // gone.
        Norq::Platform::UnhandledError::SetHook(
            [this](std::exception_ptr e) { reports.push_back(System::ExceptionMessage(e)); });
    }
    ~AudioRig() {
        // The audio system is reset first, while the error hook and the container's services are
        // still in place. The container goes last.
        Norq::Game::AudioManager::ResetForTests();
        Norq::Platform::UnhandledError::ResetHook();
        Norq::Game::NorqLog::Reset();
        Norq::ContainerManager::ResetContainer();
    }

    void Frame() { driver.Step(kFrame); }
    void Frames(int n) { driver.StepFrames(n, kFrame); }
    static int32_t FrameCount() { return MarletEngine::Time::FrameCount(); }

    // The mixer's events as "frame kind clip volume".
    static Strings Events() {
        Strings out;
        for (const auto& e : Norq::Platform::HeadlessMixer::Events())
            out.push_back(System::ToText(e.frame) + " " + Norq::Platform::ToText(e.kind) + " " + e.clip + " " +
                          System::ToText(e.volume));
        return out;
    }
    // Only the play and stop events, as "frame kind clip".
    static Strings Starts() {
        Strings out;
        for (const auto& e : Norq::Platform::HeadlessMixer::Events()) {
            // Other kinds of event and the volume are left out, so a test of timing does not
            // depend on how loud a clip was.
            if (e.kind == Norq::Platform::AudioEventKind::Play || e.kind == Norq::Platform::AudioEventKind::Stop)
                out.push_back(System::ToText(e.frame) + " " + Norq::Platform::ToText(e.kind) + " " + e.clip);
        }
        return out;
    }
    // Drops what was recorded so far, so that the next comparison covers just the events that
    // follow.
    static void ClearEvents() { Norq::Platform::HeadlessMixer::ClearEvents(); }
    bool Logged(const std::string& fragment) { return capture.Sink().Contains(fragment); }
};

inline Strings Events() { return AudioRig::Events(); }
inline Strings Starts() { return AudioRig::Starts(); }

inline std::shared_ptr<AudioClip> Clip(std::string name, float length) {
    return AudioClip::Create(std::move(name), length);
}

// Defaults to a sound-effect entry. For BgmFilter, name the type:
// MakeEntry<Norq::Game::BGMAudioClips>. Fields other than the clip list keep their defaults.
template <class Entry = Norq::Game::SEAudioClips>
std::shared_ptr<Entry> MakeEntry(std::vector<std::shared_ptr<AudioClip>> clips) {
    auto e = std::make_shared<Entry>();
    e->audioSelectionList = std::move(clips);
    return e;
}

// The default include of 1 fits the default tag of 1 in Play. A test that changes one has to
// choose the other to match.
inline std::shared_ptr<Norq::Game::InteractionFilters> SeFilter(
    std::vector<std::shared_ptr<Norq::Game::SEAudioClips>> entries,
    Norq::Game::AudioPlayWay way = Norq::Game::AudioPlayWay::RandomPlay, int32_t include = 1, std::string name = "se") {
    auto f = std::make_shared<Norq::Game::InteractionFilters>(Norq::Game::AudioType::SoundEffect, std::move(name),
                                                              include, 0);
    f->AudioPlayWay = way;
    f->SeAudioClipseList = std::move(entries);
    return f;
}

// The entries go into the BGM list and the sound-effect list is left untouched, in line with the
// type given to the constructor.
inline std::shared_ptr<Norq::Game::InteractionFilters> BgmFilter(
    std::vector<std::shared_ptr<Norq::Game::BGMAudioClips>> entries,
    Norq::Game::AudioPlayWay way = Norq::Game::AudioPlayWay::RandomPlay, int32_t include = 1, std::string name = "bgm") {
    auto f = std::make_shared<Norq::Game::InteractionFilters>(Norq::Game::AudioType::BGM, std::move(name), include, 0);
    f->AudioPlayWay = way;
    f->BGMAudioClipseList = std::move(entries);
    return f;
}

// Sets nothing but the filter list. The material keeps its default audio type, even when the
// filters passed in are of type BGM.
inline std::shared_ptr<Norq::Game::AudioMaterial> Material(
    std::vector<std::shared_ptr<Norq::Game::InteractionFilters>> filters) {
    auto m = std::make_shared<Norq::Game::AudioMaterial>();
    m->interactionFilterList = std::move(filters);
    return m;
}

// Plays the material for tag 1.
inline Norq::Game::AudioTaskSequenceHandle Play(const std::shared_ptr<Norq::Game::AudioMaterial>& m,
                                                int32_t tag = 1) {
    return Norq::Game::AudioManager::PlayAudio(m, tag, Norq::Game::AudioInfo(false));
}

}  // namespace AudioTests
