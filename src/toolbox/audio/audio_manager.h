#pragma once
// Audio playback. A caller does not name a clip: it hands AudioManager::PlayAudio a
// material, a target tag (a mask of tag bits) and an AudioInfo (where and how the sound
// happens). The material's first interaction filter that matches the tag decides the
// player (background music, sound effects, physics sounds), the entries it plays from
// and how (one at random, one after another, all at once); each entry draws its clip,
// volume and pitch through the engine's random. The request's sounds form a sequence,
// reached through the returned handle:
//
//   auto handle = AudioManager::PlayAudio(material, tag, AudioInfo(position, CollisionType::Collision, true));
//   AudioManager::FollowSceneObject(handle, position);
//   AudioManager::Stop(handle);
//
// A sequence stays registered while it has sources, or while a recycled source's
// follow-up (a playlist's next entry, a reselected clip) is about to add one; after
// that the handle finds nothing and the sequence goes back to the pool.
//
// A new background-music request replaces the music playing: the sources of the
// switched-away music stop or fade out, and their sequences are marked stopped, so an
// old playlist does not play on. Log lines go under "Norq_Audio" (clip names of music
// under "BGM"). Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "toolbox/audio/audio_source_factory.h"
#include "toolbox/audio/audio_tables.h"

namespace Norq::Game {

struct AudioTaskSequenceHandle {
    ::Norq::Game::AudioType AudioType = ::Norq::Game::AudioType::BGM;
    ::Norq::Game::AudioPlayWay AudioPlayWay = ::Norq::Game::AudioPlayWay::SequentialPlay;
    int32_t PlayNumber = 0;
    int32_t Id = 0;

    // All zero: the handle of a request no filter matched (it finds no sequence).
    AudioTaskSequenceHandle() = default;
    // A new handle (the next Id) for the filter; without one (SoundEffect, RandomPlay, -1).
    explicit AudioTaskSequenceHandle(const std::shared_ptr<InteractionFilters>& filter);

    bool operator==(const AudioTaskSequenceHandle&) const = default;

    // Handles made so far; Null took the first, so requests count from 2.
    static int32_t key;
    // (SoundEffect, RandomPlay, -1, Id 1): what a target tag of 33 gets.
    static const AudioTaskSequenceHandle Null;
};

class AudioQueueSequence;

// The sounds of one request.
class AudioQueueSequence final : public IAudioQueuePlayControl, public IPoolObjectDispose {
    NORQ_OBJECT(AudioQueueSequence)
public:
    AudioQueueSequence();
    ~AudioQueueSequence() override;

    // Stopped: no further source is made for it and its sources start no follow-up.
    bool IsStopSequence() const { return isStopSequence_; }
    void SetIsStopSequence(bool value) { isStopSequence_ = value; }
    bool IsStopCurrent() const { return isStopCurrent_; }
    void SetIsStopCurrent(bool value) { isStopCurrent_ = value; }
    const AudioTaskSequenceHandle& Key() const { return key; }
    const std::vector<std::shared_ptr<IAudioControl>>& Sources() const { return _audioSourceObjects; }

    // Moves every source's object to the position.
    void SetTransform(MarletEngine::Vector3 targetTransform) override;
    // Recorded only; no source changes.
    float AudioVolume() const override { return _audioVolume; }
    void SetVolume(float volume) override { _audioVolume = volume; }
    // Plays every source that is not playing (at once when it is paused).
    void Play(float time) override;
    void Mute() override;
    // Marks the sequence stopped, then takes out and stops each source, last first.
    void Stop() override;
    void Pause() override;

    // Takes the source out; the sequence goes back to the pool when that was its last
    // one and no follow-up is pending.
    void RecycleAudio(const std::shared_ptr<IAudioControl>& audioSource);
    // Appends a source.
    void CurrentPlayAudio(const std::shared_ptr<AudioSourceObject>& audioSource);

    // Around a recycled source's follow-up: the sequence stays registered until the
    // follow-up has added its source (or has not).
    void BeginFollowUp() { ++followUps_; }
    // Back to the pool when it holds no source (a request that failed before one joined).
    void ReleaseIfEmpty() { TryRecycle(); }
    void EndFollowUp();

    std::string Name() const override { return "AudioQueueSequence"; }
    bool IsActivation() const override { return _isActivity; }
    void SetIsActivation(bool value) override { _isActivity = value; }
    void OnFetch() override;
    void OnRecycle() override;
    void OnDispose() override;

private:
    friend class AudioSequenceFactory;
    void TryRecycle();
    bool isStopSequence_ = false;
    bool isStopCurrent_ = false;
    bool _isActivity = true;
    float _audioVolume = 0.0f;
    std::vector<std::shared_ptr<IAudioControl>> _audioSourceObjects;
    AudioTaskSequenceHandle key;
    int32_t followUps_ = 0;
};

class AudioSequenceFactory {
public:
    // A sequence (from the pool or new) registered under the handle's Id; empty, with the
    // warning "重复的任务", when that Id is registered already.
    static std::shared_ptr<AudioQueueSequence> CreateAudioSequence(const AudioTaskSequenceHandle& handle,
                                                                   const std::shared_ptr<SEAudioClips>& seAudioClips = nullptr);
    static std::shared_ptr<IAudioQueuePlayControl> GetAudioSequence(const AudioTaskSequenceHandle& handle);
    static void RecycleAudioSequence(const std::shared_ptr<AudioQueueSequence>& audioQueueSequence);
    static size_t RegisteredCount();
    static void ResetForTests();
};

// One background-music source that has started playing.
struct TransitionAudioInfo {
    std::shared_ptr<AudioSourceSoundEffectObject> AudioSourceObject;
    bool isSwitchTransition = false;
    bool isFadeOut = false;
    std::shared_ptr<::Norq::Game::InteractionFilters> InteractionFilters;
    float fadeOutDuration = 0.0f;
    std::shared_ptr<MarletEngine::AnimationCurve> fadeOutCurve;
    float fadeInDuration = 0.0f;
    std::shared_ptr<MarletEngine::AnimationCurve> fadeInCurve;
    // The source's end-of-clip timer, or Null.
    ::Norq::Game::TimeTweenTag TimeTweenTag = ::Norq::Game::TimeTweenTag::Null;
    // The sequence the source plays for (a switch marks it stopped), and the record's
    // place in the queue.
    std::weak_ptr<AudioQueueSequence> sequence;
    uint64_t serial = 0;

    TransitionAudioInfo(std::shared_ptr<AudioSourceSoundEffectObject> audioSource,
                        std::shared_ptr<::Norq::Game::InteractionFilters> interactionFilters,
                        const BGMAudioClips& audioClips, ::Norq::Game::TimeTweenTag timeTweenTag);
};

class AudioPlayBase : public virtual System::Object {
    NORQ_OBJECT(AudioPlayBase)
public:
    AudioPlayBase();
    ~AudioPlayBase() override;

    // The player's effective volume: writing it passes the value to every object in
    // ActiveAudioSourceObjects.
    float AudioVolume() const { return audioVolume; }
    void SetAudioVolume(float value);
    // The volume of this type.
    void SetVolume(float volume);
    void SetGlobalAudioVolume(float volume);
    float SelfVolume() const { return selfVomule; }
    float GlobalVolume() const { return globalVomule; }

    virtual AudioTaskSequenceHandle PlayerAudioTask(const std::shared_ptr<InteractionFilters>& interaction,
                                                    const AudioInfo& audioInfo) = 0;
    // Draws the volume, then the pitch, then the clip (an empty clip list raises the
    // list's out-of-range error).
    AudioPlayConfig RandomVolume(const IAudioClipsInfoBase& seAudioClips, bool isLoop, bool is3DAudio) const;

    // Source objects whose volume follows this player's.
    std::vector<std::shared_ptr<AudioSourceObjectBase>> ActiveAudioSourceObjects;

protected:
    // The play step's common part: the fade-in, and for a source that does not loop by
    // itself the fade-out clamp and the end-of-clip timer (Null otherwise).
    static TimeTweenTag StartPlayback(SEAudioClips& entry, const std::shared_ptr<AudioSourceSoundEffectObject>& source);

    float audioVolume = 1.0f;
    float selfVomule = 1.0f;
    float globalVomule = 1.0f;
};

class PlaySoundEffect final : public AudioPlayBase {
    NORQ_OBJECT(PlaySoundEffect)
public:
    PlaySoundEffect();
    ~PlaySoundEffect() override;

    AudioTaskSequenceHandle PlayerAudioTask(const std::shared_ptr<InteractionFilters>& interaction,
                                            const AudioInfo& audioInfo) override;
    void SequentialPlay(const std::vector<std::shared_ptr<SEAudioClips>>& list,
                        const std::shared_ptr<AudioQueueSequence>& audioQueueSequence, const AudioInfo& audioInfo,
                        int32_t length, int32_t index);
    void CreateAudio(const std::shared_ptr<SEAudioClips>& audioClips,
                     const std::shared_ptr<AudioQueueSequence>& audioQueueSequence, const AudioInfo& audioInfo,
                     System::Action<bool> orRandom = nullptr);
};

class PlayBgm final : public AudioPlayBase {
    NORQ_OBJECT(PlayBgm)
public:
    PlayBgm();
    ~PlayBgm() override;

    AudioTaskSequenceHandle PlayerAudioTask(const std::shared_ptr<InteractionFilters>& interaction,
                                            const AudioInfo& audioInfo) override;
    void SequentialPlay(const std::vector<std::shared_ptr<BGMAudioClips>>& list,
                        const std::shared_ptr<InteractionFilters>& interactionFilters,
                        const std::shared_ptr<AudioQueueSequence>& audioQueueSequence, const AudioInfo& audioInfo,
                        int32_t length, int32_t index);
    void CreateAudio(int32_t index, const std::shared_ptr<AudioQueueSequence>& audioQueueSequence,
                     const AudioInfo& audioInfo, const std::shared_ptr<InteractionFilters>& interaction,
                     System::Action<bool> orRandom = nullptr);
    // Stops or fades out every source that has started playing and marks their
    // sequences stopped, except `keep` (the sequence the new music plays for).
    void StopAllBGMAudio(const std::shared_ptr<AudioQueueSequence>& keep = nullptr);

    const std::deque<TransitionAudioInfo>& TransitionQueue() const { return _audioSourceObjects; }

private:
    // A recycled source leaves the transition queue and the volume list.
    void Forget(const AudioSourceObjectBase* source);
    std::deque<TransitionAudioInfo> _audioSourceObjects;
    uint64_t nextSerial_ = 1;
};

class AudioManager {
public:
    // Chooses the material's filter for the tag and starts the request. A tag of 33
    // gives Null at once; no matching filter gives the all-zero handle.
    static AudioTaskSequenceHandle PlayAudio(const std::shared_ptr<AudioMaterial>& self, int32_t targetAudioTag,
                                             const AudioInfo& audioInfo);
    static void Stop(const AudioTaskSequenceHandle& test);
    // Plays the request's sources (at once when paused, whatever their delay).
    static void Play(const AudioTaskSequenceHandle& test);
    static void FollowSceneObject(const AudioTaskSequenceHandle& ids, MarletEngine::Vector3 position);
    // The volume of one type (index-out-of-range outside the three) and the global one.
    static void SetVolume(::Norq::Game::AudioType soundEffect, float seVolume);
    static void SetGlobalVolume(float volume);
    static float GlobalVolume();

    // The player serving a type (index-out-of-range outside the three).
    static const std::shared_ptr<AudioPlayBase>& Player(::Norq::Game::AudioType type);

    // Tests: forgets every player, sequence, handle count, pooled object and the source
    // factory (call before the host resets).
    static void ResetForTests();
};

}  // namespace Norq::Game
