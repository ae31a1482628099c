/*
 * Carries sound requests as plain values and puts clip entries, sources and sequences behind pure
 * virtual interfaces. A player reads an entry through IAudioClipsInfoBase, describes the sound in
 * an AudioPlayConfig, and the resulting source is steered through IAudioControl, with fades in a
 * separate interface for the sources that support them. The root interfaces derive virtually from
 * System::Object, so a class that combines several of them still has a single Object base.
 */
#pragma once
// The audio system's shared shapes: its enumerations, where and how a sound happens
// (AudioInfo), what a player hands the source factory (AudioPlayConfig), and the
// control interfaces of sources and sequences.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/type_builder.h"
#include "platform/engine/math.h"

namespace MarletEngine {
// A forward declaration is enough, as the curve is only passed by shared pointer here; code that
// evaluates one needs the full header.
class AnimationCurve;
}

namespace Norq::Game {

// Also the index of the player that serves the type.
enum class AudioType : int32_t { BGM = 0, SoundEffect = 1, PhysicsSoundEffect = 2 };
// Zero is SequentialPlay, but a new InteractionFilters starts at RandomPlay, so a zeroed value and
// a default one differ.
enum class AudioPlayWay : int32_t { SequentialPlay = 0, RandomPlay = 1, SyncPlay = 2 };
// Zero means Play, so a holder must set Stop explicitly, as the source objects do, or it would
// seem to be playing from the start.
enum class AudioState : int32_t { Play = 0, Stop = 1, Pause = 2 };
enum class AudioSelectionMode : int32_t { Random = 0, Velocity = 1 };
// The kind of contact that caused a physics sound.
enum class CollisionType : int32_t { Collision = 0, Slide = 1, Roll = 2 };

struct AudioInfo {
    bool Is3dAudio = false;
    MarletEngine::Vector3 Position;
    MarletEngine::Vector3 Velocity;
    MarletEngine::Vector3 Normal;
    ::Norq::Game::CollisionType CollisionType = ::Norq::Game::CollisionType::Collision;

    AudioInfo() = default;
    explicit AudioInfo(bool is3dAudio) : Is3dAudio(is3dAudio) {}
    // Velocity and Normal keep their defaults, so a sound that depends on contact speed needs the
    // longer constructor.
    AudioInfo(MarletEngine::Vector3 position, ::Norq::Game::CollisionType collisionType, bool is3dAudio)
        : Is3dAudio(is3dAudio), Position(position), CollisionType(collisionType) {}
    AudioInfo(MarletEngine::Vector3 position, MarletEngine::Vector3 velocity, MarletEngine::Vector3 normal,
              ::Norq::Game::CollisionType collisionType, bool is3dAudio)
        : Is3dAudio(is3dAudio), Position(position), Velocity(velocity), Normal(normal), CollisionType(collisionType) {}

    // Every field zero: not 3D, zero vectors, Collision.
    static const AudioInfo Null;
};

// A default config has volume 0 and no clip, so both must be filled in for anything to be heard.
// No constructor sets AllowsDuplicate; it stays false unless assigned afterwards.
struct AudioPlayConfig {
    float Volume = 0.0f;
    float Pitch = 1.0f;
    bool IsLoop = false;
    bool AllowsDuplicate = false;
    std::shared_ptr<MarletEngine::AudioClip> AudioClip;
    std::shared_ptr<MarletEngine::AudioSource> AudioSourceTemplate;
    bool Is3DAudio = false;
    float OriginalVolume = 0.0f;

    AudioPlayConfig() = default;
    // The original volume comes first, the reverse of the member order, and swapping the two
    // floats still compiles. For example (0.8, 0.4, clip) gives OriginalVolume 0.8, Volume 0.4 and
    // Pitch 1.
    AudioPlayConfig(float originalVolume, float volume, std::shared_ptr<MarletEngine::AudioClip> audioClip)
        : Volume(volume), AudioClip(std::move(audioClip)), OriginalVolume(originalVolume) {}
    // Leaves IsLoop false and the template empty; a looping sound or one with its own template
    // needs the constructor below.
    AudioPlayConfig(float originalVolume, float volume, float pitch, std::shared_ptr<MarletEngine::AudioClip> audioClip,
                    bool is3DAudio)
        : Volume(volume), Pitch(pitch), AudioClip(std::move(audioClip)), Is3DAudio(is3DAudio),
          OriginalVolume(originalVolume) {}
    AudioPlayConfig(float originalVolume, float volume, float pitch, bool isLoop,
                    std::shared_ptr<MarletEngine::AudioClip> audioClip,
                    std::shared_ptr<MarletEngine::AudioSource> audioSourceTemplate, bool is3DAudio)
        : Volume(volume), Pitch(pitch), IsLoop(isLoop), AudioClip(std::move(audioClip)),
          AudioSourceTemplate(std::move(audioSourceTemplate)), Is3DAudio(is3DAudio), OriginalVolume(originalVolume) {}
};

class IAudioControlBase : public virtual System::Object {
    NORQ_INTERFACE(IAudioControlBase)
public:
    // `time`: seconds of delay.
    virtual void Play(float time) = 0;
    // Takes no state to set: in AudioSourceObject a second call undoes the first.
    virtual void Mute() = 0;
    // In AudioSourceObject this also recycles the object, so a control kept afterwards may belong
    // to another sound.
    virtual void Stop() = 0;
    virtual void Pause() = 0;
};

class IAudioControl : public IAudioControlBase {
    NORQ_INTERFACE(IAudioControl)
public:
    virtual bool IsActive() const = 0;
    // The method hides the enumeration of the same name inside the class, so the return type has
    // to be fully qualified.
    virtual ::Norq::Game::AudioState AudioState() const = 0;
    virtual std::shared_ptr<MarletEngine::AudioSource> AudioSource() const = 0;
    virtual void AudioLoop(bool isLoop) = 0;
};

class IBGMAudioControl : public virtual System::Object {
    NORQ_INTERFACE(IBGMAudioControl)
public:
    // In AudioSourceSoundEffectObject the curve may be empty: over 2 seconds, the level after 0.5
    // seconds is then 1 - 0.25 = 0.75, and the source stops at the end.
    virtual void SetFadeOut(float duration, const std::shared_ptr<MarletEngine::AnimationCurve>& fadeOutCurve) = 0;
    virtual void SetFadeIn(float duration, const std::shared_ptr<MarletEngine::AnimationCurve>& fadeInCurve) = 0;
};

class IAudioClipsInfoBase : public virtual System::Object {
    NORQ_INTERFACE(IAudioClipsInfoBase)
public:
    virtual MarletEngine::Vector2 PitchRandomnessMinMAX() const = 0;
    virtual MarletEngine::Vector2 VolumeRandomnessMinMAX() const = 0;
    // Returns a reference to the entry's own list, so it must not outlive the entry.
    virtual const std::vector<std::shared_ptr<MarletEngine::AudioClip>>& AudioSelectionList() const = 0;
    virtual std::shared_ptr<MarletEngine::AudioSource> AudioSourceTemplate() const = 0;
};

class IAudioVolumeControl : public virtual System::Object {
    NORQ_INTERFACE(IAudioVolumeControl)
public:
    virtual float AudioVolume() const = 0;
    virtual void SetVolume(float volume) = 0;
};

class IAudioQueuePlayControl : public IAudioVolumeControl, public IAudioControlBase {
    NORQ_INTERFACE(IAudioQueuePlayControl)
public:
    // Takes one vector despite its name, so no rotation or scale can be passed.
    virtual void SetTransform(MarletEngine::Vector3 targetTransform) = 0;
};

}  // namespace Norq::Game
