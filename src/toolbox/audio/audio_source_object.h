#pragma once
// Source objects: each wraps one engine audio source, a copy of a template audio source
// (its scene object copied with it), and goes back to its template's pool when it has
// finished, so the next sound with that template reuses it. Made and taken back by
// AudioSourceObjectFactory (audio_source_factory.h).
//
// Every operation but Init, InitAudio and Mute's flag acts only while the object is
// handed out (active). Timers an object arms (a delayed start, the end-of-clip timer,
// fades) act only for the hand-out they were armed in: once the object has been
// recycled they do nothing, so an old timer never starts, recycles or fades the sound
// of a later request that reused the object.
//
// Callbacks (OnPlay, OnAudioRecycleComplete, ...) get the object; they may start other
// sounds, stop this one or tear the audio system down.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/animation_curve.h"
#include "platform/core/delegate.h"
#include "platform/engine/scenes.h"
#include "toolbox/audio/audio_types.h"
#include "toolbox/pool/object_pool.h"
#include "toolbox/time/time_tween.h"

namespace Norq::Game {

class AudioSourceObjectBase : public IPoolObjectDispose {
    NORQ_OBJECT(AudioSourceObjectBase)
public:
    using Callback = System::Action<const std::shared_ptr<AudioSourceObjectBase>&>;

    AudioSourceObjectBase();
    ~AudioSourceObjectBase() override;

    // Run by the recycle hook: the players put their recycle-complete step here.
    Callback OnAudioRecycleComplete;
    // Run when the pool hands the object out again.
    Callback OnCreate;
    // Run each time the object starts playing: the players put their play step here.
    Callback OnPlay;
    Callback OnStop;
    // The factory's recycle hook, attached while the object is handed out.
    Callback OnRecycleAudio;

    const std::shared_ptr<MarletEngine::AudioSource>& OriginalAudioSource() const { return originalAudioSource; }
    virtual bool IsActive() const { return isActive; }
    int32_t Id() const { return id; }
    virtual std::shared_ptr<MarletEngine::AudioSource> AudioSource() const { return audioSource; }

    // Sets up a new object: its source becomes a copy of the template under the
    // factory's root, named with the creation number appended; bound to the active scene.
    void Init(const std::shared_ptr<MarletEngine::AudioSource>& template_, int32_t id_);
    void InitAudio(float originalVolume_, const std::shared_ptr<MarletEngine::AudioClip>& audioClip, float volume,
                   float pitch);
    // The volume factor: the source plays at fade level x drawn volume x this.
    void Volume(float volume);
    void SetPosition(MarletEngine::Vector3 position);

    virtual void OnSceneChange(MarletEngine::Scene oldScene, MarletEngine::Scene newScene);
    virtual void OnLoadScene(MarletEngine::Scene scene, MarletEngine::LoadSceneMode mode);
    virtual void OnSceneUnloaded(MarletEngine::Scene scene);

    std::string Name() const override;
    bool IsActivation() const override { return isActive; }
    void SetIsActivation(bool value) override { isActive = value; }
    void OnFetch() override;
    void OnRecycle() override;
    void OnDispose() override;

    // State as the tests and dumps read it.
    bool IsMuted() const { return isMute; }
    float VolumeControl() const { return volumeControl; }
    float OriginalVolumeValue() const { return originalVolume; }
    float FadeLevel() const { return _tmpTime; }
    const MarletEngine::Scene& BoundScene() const { return _scene; }

    // The current hand-out (it changes when the object is recycled): timers armed in
    // it check it before they act.
    uint32_t HandOut() const { return handOut_; }
    bool IsHandOut(uint32_t handOut) const { return isActive && handOut == handOut_; }

protected:
    // Runs a callback with the object held for the call.
    void Raise(const Callback& callback);

    ::Norq::Game::AudioState audioState = ::Norq::Game::AudioState::Stop;
    std::shared_ptr<MarletEngine::AudioSource> audioSource;
    std::shared_ptr<MarletEngine::AudioSource> originalAudioSource;
    bool isActive = false;
    bool isMute = false;
    float volumeControl = 1.0f;
    float originalVolume = 0.0f;
    float _tmpTime = 1.0f;
    int32_t id = 0;
    MarletEngine::Scene _scene;
    std::vector<TimeTweenTag> pendingStarts_;  // delayed starts not yet due

private:
    void Subscribe();
    void Unsubscribe();
    uint32_t handOut_ = 0;
    System::Action<MarletEngine::Scene, MarletEngine::Scene> onActiveSceneChanged_;
    System::Action<MarletEngine::Scene, MarletEngine::LoadSceneMode> onSceneLoaded_;
    System::Action<MarletEngine::Scene> onSceneUnloaded_;
};

// A plain source object (physics sounds).
class AudioSourceObject : public AudioSourceObjectBase, public IAudioControl {
    NORQ_OBJECT(AudioSourceObject)
public:
    AudioSourceObject();
    ~AudioSourceObject() override;

    bool IsActive() const override { return isActive; }
    std::shared_ptr<MarletEngine::AudioSource> AudioSource() const override { return audioSource; }
    ::Norq::Game::AudioState AudioState() const override { return audioState; }
    void AudioLoop(bool isLoop) override;
    // After `time` seconds (at once for 0, or for an object that is paused); a negative
    // delay never ends, so the object does not start.
    void Play(float time) override;
    // Toggles the mute flag.
    void Mute() override;
    // Stops and recycles the object.
    void Stop() override;
    void Pause() override;

    std::string Name() const override;

protected:
    void StartNow();
};

// A source object with fades (sound effects and background music).
class AudioSourceSoundEffectObject : public AudioSourceObject, public IBGMAudioControl {
    NORQ_OBJECT(AudioSourceSoundEffectObject)
public:
    AudioSourceSoundEffectObject();
    ~AudioSourceSoundEffectObject() override;

    // Recycled when its scene unloads (true by default and after each recycle).
    bool IsChangeSceneStopAudio() const { return isChangeSceneStopAudio_; }
    void SetIsChangeSceneStopAudio(bool value) { isChangeSceneStopAudio_ = value; }

    void OnSceneUnloaded(MarletEngine::Scene scene) override;
    void OnRecycle() override;
    void OnDispose() override;
    // Also pauses the fades (nothing resumes them).
    void Pause() override;
    // Fades to silence over `duration` (by the curve's level, else 1 - progress), then stops.
    void SetFadeOut(float duration, const std::shared_ptr<MarletEngine::AnimationCurve>& fadeOutCurve) override;
    // Rises from silence over `duration` (by the curve's level, else the progress).
    void SetFadeIn(float duration, const std::shared_ptr<MarletEngine::AnimationCurve>& fadeInCurve) override;
    void FadeInAction(float time);
    void FadeOutAction(float time);

    std::string Name() const override;

private:
    void ClearFades();
    TimeTweenTag _fadeInStartTimer = TimeTweenTag::Null;
    TimeTweenTag _fadeOutStartTimer = TimeTweenTag::Null;
    bool isChangeSceneStopAudio_ = true;
    // Paused by Pause: a fade started later stops the paused one it replaces.
    bool fadeInPaused_ = false;
    bool fadeOutPaused_ = false;
    std::shared_ptr<MarletEngine::AnimationCurve> _fadeInCurve;
    std::shared_ptr<MarletEngine::AnimationCurve> _fadeOutCurve;
};

}  // namespace Norq::Game
