/*
 * Wraps one engine audio source, copied from a template, through repeated hand-outs. The base
 * class ties the source to a scene and handles its volume, callbacks and cleanup; the next class
 * adds delayed start, pause and stop, and the last one adds fades. Play raises OnPlay before any
 * sound, and Stop raises OnStop and then gives the object to the factory, whose pool runs
 * OnRecycle to restore the template's settings. Each recycle raises the hand-out number, and timer
 * callbacks compare it with the one they captured, so a late timer cannot touch the object's next
 * user.
 */
#include "toolbox/audio/audio_source_object.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/log/engine_log.h"
#include "toolbox/audio/audio_source_factory.h"

namespace Norq::Game {

using MarletEngine::Alive;
using MarletEngine::LoadSceneMode;
using MarletEngine::Scene;
using MarletEngine::Scenes;

// ---------------------------------------------------------------------------
// AudioSourceObjectBase

AudioSourceObjectBase::AudioSourceObjectBase() = default;
AudioSourceObjectBase::~AudioSourceObjectBase() = default;

std::string AudioSourceObjectBase::Name() const { return "AudioSourceObjectBase"; }

// Must run once before anything else, as the other methods use the copied source. It leaves the
// object active and stopped, the state OnFetch gives a reused one.
void AudioSourceObjectBase::Init(const std::shared_ptr<MarletEngine::AudioSource>& template_, int32_t id_) {
    if (!Alive(template_) || !template_->GetSceneObject()) throw System::ArgumentException("The template audio source is gone.", "audioSource");
    id = id_;
    originalAudioSource = template_;
    audioSource = MarletEngine::Object::Instantiate(template_, AudioSourceObjectFactory::Inst()->AudioSourceRoot());
    if (!audioSource) throw System::InvalidOperationException("The template audio source could not be copied.");
    audioSource->SetName(audioSource->Name() + System::ToText(id));
    isActive = true;
    audioState = ::Norq::Game::AudioState::Stop;
    // The subscription lasts until OnDispose, also while the object is idle in the pool, so the
    // base handlers check isActive.
    Subscribe();
    // Bound like an object the pool hands out again, so its scene's unload reaches it.
    _scene = Scenes::ActiveScene();
}

void AudioSourceObjectBase::Subscribe() {
    // The scene events outlive the object; a strong pointer in the handlers would keep it alive
    // until it unsubscribed. The handlers are stored because Unsubscribe has to remove the same
    // ones.
    std::weak_ptr<AudioSourceObjectBase> weak = System::SharedFrom(this);
    onActiveSceneChanged_ = [weak](Scene oldScene, Scene newScene) {
        if (auto self = weak.lock()) self->OnSceneChange(oldScene, newScene);
    };
    onSceneLoaded_ = [weak](Scene scene, LoadSceneMode mode) {
        if (auto self = weak.lock()) self->OnLoadScene(scene, mode);
    };
    onSceneUnloaded_ = [weak](Scene scene) {
        if (auto self = weak.lock()) self->OnSceneUnloaded(scene);
    };
    Scenes::ActiveSceneChanged() += onActiveSceneChanged_;
    Scenes::SceneLoaded() += onSceneLoaded_;
    Scenes::SceneUnloaded() += onSceneUnloaded_;
}

void AudioSourceObjectBase::Unsubscribe() {
    Scenes::ActiveSceneChanged() -= onActiveSceneChanged_;
    Scenes::SceneLoaded() -= onSceneLoaded_;
    Scenes::SceneUnloaded() -= onSceneUnloaded_;
    onActiveSceneChanged_ = nullptr;
    onSceneLoaded_ = nullptr;
    onSceneUnloaded_ = nullptr;
}

void AudioSourceObjectBase::InitAudio(float originalVolume_, const std::shared_ptr<MarletEngine::AudioClip>& audioClip,
                                      float volume, float pitch) {
    audioSource->SetClip(audioClip);
    audioSource->SetPitch(pitch);
    audioSource->SetVolume(volume);
    // Both factors are kept, so later volume changes and fade-in steps can compute the level
    // afresh instead of scaling the current one.
    volumeControl = volume;
    originalVolume = originalVolume_;
}

void AudioSourceObjectBase::Volume(float volume) {
    if (!isActive) return;
    volumeControl = volume;
    // The fade level stays in the product, so a volume change halfway through a fade-in does not
    // jump to full loudness. Level 0.5, original 0.8 and volume 0.5 give 0.2.
    audioSource->SetVolume(_tmpTime * (originalVolume * volume));
}

void AudioSourceObjectBase::SetPosition(MarletEngine::Vector3 position) {
    if (!isActive) return;
    if (auto t = audioSource->GetTransform()) t->SetPosition(position);
}

void AudioSourceObjectBase::Raise(const Callback& callback) {
    if (!callback) return;
    const Callback call = callback;  // the callback may clear or replace its slot
    // Holds the object through the call, since the callback may drop the last other reference to
    // it.
    const std::shared_ptr<AudioSourceObjectBase> self = System::SharedFrom(this);
    call(self);
}

void AudioSourceObjectBase::OnSceneChange(Scene, Scene) {}

// A sound that is active during a load moves to the loaded scene. Started in scene A, it survives
// A's unload if B was loaded in between, and is then recycled when B goes.
void AudioSourceObjectBase::OnLoadScene(Scene scene, LoadSceneMode) {
    if (isActive) _scene = scene;
}

void AudioSourceObjectBase::OnSceneUnloaded(Scene scene) {
    // Goes through the hook instead of cleaning up here, so the factory can update its own lists
    // and the pool.
    if (scene == _scene && isActive) Raise(OnRecycleAudio);
}

void AudioSourceObjectBase::OnFetch() {
    _scene = Scenes::ActiveScene();
    isActive = true;
    audioState = ::Norq::Game::AudioState::Stop;
    Raise(OnCreate);
}

void AudioSourceObjectBase::OnRecycle() {
    if (!Alive(audioSource)) return;
    const std::shared_ptr<AudioSourceObjectBase> self = System::SharedFrom(this);
    isActive = false;
    isMute = false;
    _scene = Scene();
    // Timers of this hand-out (a delayed start, the end-of-clip timer) now do nothing.
    ++handOut_;
    // The new hand-out number already makes these callbacks harmless; stopping the timers also
    // keeps them from running on for nothing.
    for (const TimeTweenTag& tag : pendingStarts_) AudioTimer::Instance()->Stop(tag);
    pendingStarts_.clear();
    audioSource->Stop();
    audioSource->SetClip(nullptr);
    audioSource->SetMute(false);
    audioState = ::Norq::Game::AudioState::Stop;
    originalVolume = 1.0f;
    _tmpTime = 1.0f;
    // Puts back what the last request changed, such as the zero volume a fade-out leaves, so that
    // the next user starts from the template's values.
    if (Alive(originalAudioSource)) {
        audioSource->SetVolume(originalAudioSource->Volume());
        audioSource->SetPitch(originalAudioSource->Pitch());
        audioSource->SetSpatialBlend(originalAudioSource->SpatialBlend());
        audioSource->SetPriority(originalAudioSource->Priority());
    }
    // Raised after the reset and before the callbacks are cleared, so a handler finds the object
    // inactive and without a clip.
    Raise(OnAudioRecycleComplete);
    // The callbacks belong to one hand-out; left in place, they would fire for the next request.
    OnRecycleAudio = nullptr;
    OnAudioRecycleComplete = nullptr;
    OnCreate = nullptr;
    OnPlay = nullptr;
    OnStop = nullptr;
}

void AudioSourceObjectBase::OnDispose() {
    Unsubscribe();
    OnRecycleAudio = nullptr;
    ++handOut_;
    for (const TimeTweenTag& tag : pendingStarts_) AudioTimer::Instance()->Stop(tag);
    pendingStarts_.clear();
    if (audioSource) {
        // The copy belongs to this object and is destroyed with its scene object; the template is
        // shared, so only the reference to it is dropped.
        MarletEngine::Object::Destroy(audioSource->GetSceneObject());
        audioSource->SetClip(nullptr);
    }
    _scene = Scene();
    originalVolume = 0.0f;
    audioSource.reset();
    originalAudioSource.reset();
    // With the source gone, this flag is what makes later calls such as Play, Volume or
    // SetPosition return early.
    isActive = false;
    audioState = ::Norq::Game::AudioState::Stop;
}

// ---------------------------------------------------------------------------
// AudioSourceObject

AudioSourceObject::AudioSourceObject() = default;
AudioSourceObject::~AudioSourceObject() = default;

std::string AudioSourceObject::Name() const { return "AudioSourceObject"; }

void AudioSourceObject::AudioLoop(bool isLoop) {
    if (!isActive) return;
    audioSource->SetLoop(isLoop);
}

void AudioSourceObject::Play(float time) {
    if (!isActive) return;
    // A paused source resumes at once whatever delay is passed, even a negative one, because this
    // test comes first.
    if (time == 0.0f || audioState == ::Norq::Game::AudioState::Pause) {
        StartNow();
        return;
    }
    if (time < 0.0f) return;  // its timer would never reach its end
    std::weak_ptr<AudioSourceObject> weak = System::SharedFrom(this);
    const uint32_t handOut = HandOut();
    auto tag = std::make_shared<TimeTweenTag>(TimeTweenTag::Null);
    *tag = AudioTimer::Instance()->StartTimer(time, [weak, handOut, tag](float progress) {
        if (progress < 1.0f) return;
        auto self = weak.lock();
        if (!self || !self->IsHandOut(handOut)) return;
        // Taken out before the start, because OnPlay may recycle the object, and the list should
        // then hold only timers still running.
        std::erase(self->pendingStarts_, *tag);
        self->StartNow();
    });
    // Each delayed call adds its own entry, which lets OnRecycle and OnDispose cancel every start
    // still waiting.
    pendingStarts_.push_back(*tag);
}

// Serves first starts and resumes alike, so OnPlay is raised again when a paused source goes on.
void AudioSourceObject::StartNow() {
    const std::shared_ptr<AudioSourceObjectBase> self = System::SharedFrom(this);
    const uint32_t handOut = HandOut();
    Raise(OnPlay);
    // The play step may have stopped and recycled the object: an idle object stays silent.
    if (!IsHandOut(handOut)) return;
    if (Alive(audioSource)) audioSource->Play();
    audioState = ::Norq::Game::AudioState::Play;
}

void AudioSourceObject::Mute() {
    // A toggle: the second call makes the source audible again. OnRecycle resets it.
    isMute = !isMute;
    if (isActive) audioSource->SetMute(isMute);
}

void AudioSourceObject::Pause() {
    // Only a playing source can be paused. One still waiting for its delay is in the Stop state,
    // so its start timer runs on.
    if (!isActive || audioState != ::Norq::Game::AudioState::Play) return;
    audioSource->Pause();
    audioState = ::Norq::Game::AudioState::Pause;
}

void AudioSourceObject::Stop() {
    if (!isActive) return;
    // Keeps the object alive while OnStop handlers and the recycle drop their references.
    const std::shared_ptr<AudioSourceObjectBase> self = System::SharedFrom(this);
    const auto& clip = audioSource ? audioSource->Clip() : nullptr;
    Norq::Platform::EngineLog::Log("Stop , " + (clip ? clip->Name() : std::string()));
    // Raised while the clip is still set, so handlers can read it. If a handler recycles the
    // object itself, the Recycle below finds it inactive and does nothing.
    Raise(OnStop);
    if (!Alive(audioSource)) return;
    audioSource->Stop();
    audioSource->SetClip(nullptr);
    AudioSourceObjectFactory::Inst()->Recycle(self);
    audioState = ::Norq::Game::AudioState::Stop;
}

// ---------------------------------------------------------------------------
// AudioSourceSoundEffectObject

AudioSourceSoundEffectObject::AudioSourceSoundEffectObject() = default;
AudioSourceSoundEffectObject::~AudioSourceSoundEffectObject() = default;

std::string AudioSourceSoundEffectObject::Name() const { return "AudioSourceSoundEffectObject"; }

void AudioSourceSoundEffectObject::OnSceneUnloaded(Scene scene) {
    // With the flag off, the sound plays on when its scene is unloaded.
    if (!isChangeSceneStopAudio_) return;
    AudioSourceObjectBase::OnSceneUnloaded(scene);
}

void AudioSourceSoundEffectObject::ClearFades() {
    // Back to stopping with the scene, so the setting does not pass to the object's next user.
    isChangeSceneStopAudio_ = true;
    AudioTimer::Instance()->Stop(_fadeInStartTimer);
    AudioTimer::Instance()->Stop(_fadeOutStartTimer);
    _fadeInCurve.reset();
    _fadeOutCurve.reset();
    // Null matters beyond tidiness: Pause takes any other tag as a fade that it has paused.
    _fadeInStartTimer = TimeTweenTag::Null;
    _fadeOutStartTimer = TimeTweenTag::Null;
    fadeInPaused_ = fadeOutPaused_ = false;
}

void AudioSourceSoundEffectObject::OnRecycle() {
    // Fades end before the base resets the volume and raises its callbacks.
    ClearFades();
    AudioSourceObject::OnRecycle();
}

void AudioSourceSoundEffectObject::OnDispose() {
    ClearFades();
    AudioSourceObject::OnDispose();
}

void AudioSourceSoundEffectObject::Pause() {
    AudioTimer::Instance()->Pause(_fadeInStartTimer);
    AudioTimer::Instance()->Pause(_fadeOutStartTimer);
    // Remembers that a fade timer was left paused. AudioTimer has no resume, so a resumed source
    // gets its fade by a new SetFadeIn or SetFadeOut, which first stops the old timer.
    fadeInPaused_ = _fadeInStartTimer != TimeTweenTag::Null;
    fadeOutPaused_ = _fadeOutStartTimer != TimeTweenTag::Null;
    AudioSourceObject::Pause();
}

void AudioSourceSoundEffectObject::SetFadeIn(float duration,
                                             const std::shared_ptr<MarletEngine::AnimationCurve>& fadeInCurve) {
    if (!isActive) return;
    if (fadeInPaused_) AudioTimer::Instance()->Stop(_fadeInStartTimer);
    fadeInPaused_ = false;
    _fadeInCurve = fadeInCurve;
    // Silent from this moment, because the first fade step arrives only with a timer callback.
    audioSource->SetVolume(0.0f);
    std::weak_ptr<AudioSourceSoundEffectObject> weak = System::SharedFrom(this);
    const uint32_t handOut = HandOut();
    _fadeInStartTimer = AudioTimer::Instance()->StartTimer(duration, [weak, handOut](float progress) {
        auto self = weak.lock();
        if (self && self->IsHandOut(handOut)) self->FadeInAction(progress);
    });
}

void AudioSourceSoundEffectObject::FadeInAction(float time) {
    // Without a curve the level rises in step with the progress: at 0.25, with original 0.8 and
    // control 1, the volume is 0.2. The clamp below catches curves that go above 1.
    const float f = _fadeInCurve ? _fadeInCurve->Evaluate(time) : time;
    _tmpTime = f;
    audioSource->SetVolume(MarletEngine::Mathf::Clamp01(originalVolume * volumeControl * f));
}

void AudioSourceSoundEffectObject::SetFadeOut(float duration,
                                              const std::shared_ptr<MarletEngine::AnimationCurve>& fadeOutCurve) {
    if (!isActive) return;
    originalVolume = audioSource->Volume();
    // Otherwise both fades would write the volume in the same frames.
    AudioTimer::Instance()->Stop(_fadeInStartTimer);
    if (fadeOutPaused_) AudioTimer::Instance()->Stop(_fadeOutStartTimer);
    fadeInPaused_ = fadeOutPaused_ = false;
    _fadeOutCurve = fadeOutCurve;
    std::weak_ptr<AudioSourceSoundEffectObject> weak = System::SharedFrom(this);
    const uint32_t handOut = HandOut();
    _fadeOutStartTimer = AudioTimer::Instance()->StartTimer(duration, [weak, handOut](float progress) {
        auto self = weak.lock();
        if (self && self->IsHandOut(handOut)) self->FadeOutAction(progress);
    });
}

void AudioSourceSoundEffectObject::FadeOutAction(float time) {
    // A source that is already silent has nothing to fade, so it jumps to the end and stops in
    // this call.
    if (audioSource->Volume() == 0.0f) {
        AudioTimer::Instance()->Stop(_fadeOutStartTimer);
        time = 1.0f;
    }
    // Without a curve the level falls with the progress.
    const float f = _fadeOutCurve ? _fadeOutCurve->Evaluate(time) : 1.0f - time;
    // Equals volumeControl times f: control 0.6 at progress 0.25 without a curve gives f 0.75 and
    // a volume of 0.45.
    _tmpTime = volumeControl - (1.0f - f) * volumeControl;
    audioSource->SetVolume(MarletEngine::Mathf::Clamp01(_tmpTime));
    // Progress decides the end, even if the curve finishes above zero. Stop recycles the object,
    // so nothing may use its state after this call.
    if (time >= 1.0f) Stop();
}

}  // namespace Norq::Game

// Registered without a constructor, unlike the two concrete kinds below.
NORQ_TYPE(Norq::Game::AudioSourceObjectBase) { b.Interfaces<Norq::Game::IPoolObjectDispose>(); }
NORQ_TYPE(Norq::Game::AudioSourceObject) {
    b.Base<Norq::Game::AudioSourceObjectBase>().Interfaces<Norq::Game::IAudioControl>().Ctor<>();
}
// Names only its direct base; IAudioControl is declared one level up, on AudioSourceObject.
NORQ_TYPE(Norq::Game::AudioSourceSoundEffectObject) {
    b.Base<Norq::Game::AudioSourceObject>().Interfaces<Norq::Game::IBGMAudioControl>().Ctor<>();
}
NORQ_TYPE(Norq::Game::IAudioControlBase) {}
NORQ_TYPE(Norq::Game::IAudioControl) { b.Interfaces<Norq::Game::IAudioControlBase>(); }
NORQ_TYPE(Norq::Game::IBGMAudioControl) {}
NORQ_TYPE(Norq::Game::IAudioClipsInfoBase) {}
NORQ_TYPE(Norq::Game::IAudioVolumeControl) {}
NORQ_TYPE(Norq::Game::IAudioQueuePlayControl) {
    b.Interfaces<Norq::Game::IAudioVolumeControl, Norq::Game::IAudioControlBase>();
}
