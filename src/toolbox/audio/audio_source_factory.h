#pragma once
// The source factory hands out source objects set up from a play configuration and
// takes them back; the audio pool keeps idle source objects (per template and kind)
// and idle sequences in the toolbox's object pool service; the audio timer runs the
// delays, fades and end-of-clip timers on the TimeTween service. Each is one instance,
// made on first use. Main thread only.
//
// Display() is the audio system's teardown: it disposes the audio pool, after which no
// sound may be played, stopped or recycled (a recycle raises null-reference).

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "container/marks/inject.h"
#include "toolbox/audio/audio_source_object.h"
#include "toolbox/pool/object_pool_manger.h"
#include "toolbox/time/time_tween.h"

namespace Norq::Game {

class AudioPool final : public virtual System::Object {
    NORQ_OBJECT(AudioPool)
public:
    AudioPool();
    ~AudioPool() override;
    static const std::shared_ptr<AudioPool>& Instance();

    // An idle object of T under the key (its OnFetch run), or empty.
    template <class T>
    std::shared_ptr<T> FetchObject(const System::ObjectPtr& referenceKey) {
        return ObjectPoolManger()->template PopObject<T>(referenceKey);
    }
    // Stores the object under T and the key (its OnRecycle run first; its OnDispose
    // instead when the pool is full).
    template <class T>
    void RecycleObject(const std::shared_ptr<T>& obj, const System::ObjectPtr& referenceKey) {
        AddType(System::TypeOf<T>());
        ObjectPoolManger()->template PushObject<T>(obj, referenceKey);
    }
    // The number of pools (reference keys) of T.
    template <class T>
    int32_t GetLength() {
        return ObjectPoolManger()->template GetLength<T>();
    }
    // The pools of the type discard their objects and are dropped.
    void ReleaseObject(const System::Type* type);
    // ReleaseObject for every type ever recycled; the pool is not used after this.
    void Dispose();

    const std::shared_ptr<::Norq::Game::ObjectPoolManger>& ObjectPoolManger();

    // Tests: the next Instance() is a new pool.
    static void ResetForTests();

private:
    void AddType(const System::Type* type);
    InjectProvider _serviceProviderField_AudioPool = InjectProvider::FromBaseProvider();
    InjectProperty<::Norq::Game::ObjectPoolManger> _objectPoolManger;
    // In the order first recycled; gone after Dispose.
    std::optional<std::vector<const System::Type*>> _types{std::in_place};
};

class AudioTimer final : public virtual System::Object {
    NORQ_OBJECT(AudioTimer)
public:
    AudioTimer();
    ~AudioTimer() override;
    static const std::shared_ptr<AudioTimer>& Instance();

    // A one-cycle tween of `time` seconds of scaled time: the callback gets the
    // progress (elapsed / time, at most 1) once a frame, last 1.
    TimeTweenTag StartTimer(float time, System::Action<float> onCallback);
    void Pause(TimeTweenTag tweenInfo);
    // The callback is not called again.
    void Stop(TimeTweenTag tweenInfo);

    static void ResetForTests();

private:
    const std::shared_ptr<TimeTween>& Tween();
    InjectProvider _serviceProviderField_AudioTimer = InjectProvider::FromBaseProvider();
    InjectProperty<TimeTween> _tween;
};

class AudioSourceObjectFactory final : public virtual System::Object {
    NORQ_OBJECT(AudioSourceObjectFactory)
public:
    AudioSourceObjectFactory();
    ~AudioSourceObjectFactory() override;
    // Made on first read: the default template (the object "DefaultAudioSource") and
    // the root idle sources wait under ("AudioSourceRoot"), both kept across loads.
    static const std::shared_ptr<AudioSourceObjectFactory>& Inst();

    // A source object on the template (the default one when empty), reused from the
    // template's pool of that kind or made anew, set up from the configuration.
    std::shared_ptr<AudioSourceObject> Create(const AudioPlayConfig& audioPlayConfig,
                                              const std::shared_ptr<MarletEngine::AudioSource>& audioSource);
    std::shared_ptr<AudioSourceSoundEffectObject> CreateSoundEffect(
        const AudioPlayConfig& audioPlayConfig, const std::shared_ptr<MarletEngine::AudioSource>& audioSource);

    // Back into its template's pool; nothing for an object that is not handed out.
    void Recycle(const std::shared_ptr<AudioSourceObjectBase>& audioSourceObject);
    // The hook attached to each handed-out object.
    void OnRecycleAudio(const std::shared_ptr<AudioSourceObjectBase>& audioSourceObjectBase);

    // When (clip length - fadeOutDuration) seconds have passed: fades the object out
    // over fadeOutDuration (a sound-effect object; invalid-cast for a plain one), or
    // recycles it for 0. Null, and nothing armed, for a source without a clip.
    TimeTweenTag CompleteAutoRecycle(const std::shared_ptr<AudioSourceObject>& audioSourceObject, float fadeOutDuration,
                                     const std::shared_ptr<MarletEngine::AnimationCurve>& fadeOutCurve);

    // The object handed out by creation number `id` (since the factory was made or
    // last displayed): index-out-of-range at or above the count, argument-out-of-range
    // below 0.
    std::shared_ptr<AudioSourceObjectBase> GetActiveAudioObject(int32_t id) const;

    // Teardown: disposes the audio pool and forgets every object.
    void Display();

    const std::shared_ptr<MarletEngine::Transform>& AudioSourceRoot() const { return audioSourceRoot_; }
    const std::shared_ptr<MarletEngine::AudioSource>& DefaultAudioSource() const { return _defaultAudioSource; }
    // The creation counter.
    int32_t Id() const { return Id_; }
    // Objects handed out and not yet recycled.
    size_t ActiveCount() const { return _activePlayAllAudio.size(); }

    // Tests: forgets the factory (the host's reset destroys its objects).
    static void ResetForTests();

private:
    template <class T>
    std::shared_ptr<T> Create(const AudioPlayConfig& config, const std::shared_ptr<MarletEngine::AudioSource>& source);

    std::unordered_set<std::shared_ptr<AudioSourceObjectBase>> _activePlayAllAudio;
    std::vector<std::shared_ptr<AudioSourceObjectBase>> _allPlayAllAudios;  // one per creation
    std::shared_ptr<MarletEngine::AudioSource> _defaultAudioSource;
    std::shared_ptr<MarletEngine::Transform> audioSourceRoot_;
    int32_t Id_ = 0;
    AudioSourceObjectBase::Callback recycleHook_;
};

}  // namespace Norq::Game
