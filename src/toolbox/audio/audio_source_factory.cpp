/*
 * Lends out audio source objects and takes them back, keeping idle ones in a pool. A request gets
 * an idle object for its template or a newly made one, which is then given its clip, volume, pitch
 * and loop setting and the recycle hook. The object returns through that hook, through its own
 * Stop or when its end-of-clip timer runs out; these ways meet in Recycle, which pushes it to the
 * pool under the template it was copied from. Pool, timer and factory are single instances made on
 * first use.
 */
#include "toolbox/audio/audio_source_factory.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/engine/scenes.h"
#include "platform/log/engine_log.h"

namespace Norq::Game {

using MarletEngine::Alive;
using MarletEngine::SceneObject;

namespace {
// The slot is allocated once and not freed, so static destruction at process exit does not tear
// the pool down behind code that still uses it.
std::shared_ptr<AudioPool>& PoolSlot() {
    static auto* slot = new std::shared_ptr<AudioPool>;
    return *slot;
}
std::shared_ptr<AudioTimer>& TimerSlot() {
    static auto* slot = new std::shared_ptr<AudioTimer>;
    return *slot;
}
std::shared_ptr<AudioSourceObjectFactory>& FactorySlot() {
    static auto* slot = new std::shared_ptr<AudioSourceObjectFactory>;
    return *slot;
}
}  // namespace

// ---------------------------------------------------------------------------
// AudioPool

AudioPool::AudioPool() = default;
AudioPool::~AudioPool() = default;

// The returned reference is to the slot itself and turns empty on a reset; copy the pointer to
// keep the pool alive.
const std::shared_ptr<AudioPool>& AudioPool::Instance() {
    auto& slot = PoolSlot();
    if (!slot) slot = std::make_shared<AudioPool>();
    return slot;
}

void AudioPool::ResetForTests() { PoolSlot().reset(); }

const std::shared_ptr<::Norq::Game::ObjectPoolManger>& AudioPool::ObjectPoolManger() {
    return _objectPoolManger.Get(_serviceProviderField_AudioPool);
}

// Keeps each type once, in the order first seen, so Dispose releases a type a single time. Raises
// after Dispose, when the list is gone.
void AudioPool::AddType(const System::Type* type) {
    if (!_types) throw System::NullReferenceException();
    if (std::find(_types->begin(), _types->end(), type) == _types->end()) _types->push_back(type);
}

void AudioPool::ReleaseObject(const System::Type* type) { ObjectPoolManger()->Dispose(type); }

void AudioPool::Dispose() {
    if (!_types) throw System::NullReferenceException();
    // Held: disposing objects may call back into the audio system.
    const auto self = System::SharedFrom(this);
    // Iterates over a copy: a disposed object's callback may recycle something of a new type, and
    // growing _types would invalidate the loop.
    const std::vector<const System::Type*> types = *_types;
    for (const System::Type* type : types) ReleaseObject(type);
    // Dropped last, so a recycle made from inside the loop still finds the list.
    _types.reset();
}

// ---------------------------------------------------------------------------
// AudioTimer

AudioTimer::AudioTimer() = default;
AudioTimer::~AudioTimer() = default;

const std::shared_ptr<AudioTimer>& AudioTimer::Instance() {
    auto& slot = TimerSlot();
    if (!slot) slot = std::make_shared<AudioTimer>();
    return slot;
}

void AudioTimer::ResetForTests() { TimerSlot().reset(); }

const std::shared_ptr<TimeTween>& AudioTimer::Tween() { return _tween.Get(_serviceProviderField_AudioTimer); }

TimeTweenTag AudioTimer::StartTimer(float time, System::Action<float> onCallback) {
    return Tween()->StartTimer(time, std::move(onCallback), 1, nullptr);
}

void AudioTimer::Pause(TimeTweenTag tweenInfo) {
    // Null stands for a timer that was not started, so callers may pass their tags without
    // checking them.
    if (tweenInfo == TimeTweenTag::Null) return;
    Tween()->Pause(tweenInfo);
}

void AudioTimer::Stop(TimeTweenTag tweenInfo) {
    if (tweenInfo == TimeTweenTag::Null) return;
    const auto& tween = Tween();
    // A paused tween that is stopped waits for its next unpaused frame to end: let it
    // have one, so stopped timers never linger (its callback is not called again).
    if (tween->Stop(tweenInfo)) tween->Play(tweenInfo);
}

// ---------------------------------------------------------------------------
// AudioSourceObjectFactory

AudioSourceObjectFactory::AudioSourceObjectFactory() {
    auto defaultObject = SceneObject::Create("DefaultAudioSource");
    _defaultAudioSource = defaultObject->AddComponent<MarletEngine::AudioSource>();
    // Template and root must outlive scene changes, since new sources are copied from the one and
    // idle sources hang under the other.
    MarletEngine::Scenes::KeepAcrossLoads(defaultObject);
    auto root = SceneObject::Create("AudioSourceRoot");
    MarletEngine::Scenes::KeepAcrossLoads(root);
    audioSourceRoot_ = root->GetTransform();
    // Kept as a member so that Recycle can detach the same callback that Create attached. It looks
    // in the slot instead of calling Inst(), so an object that outlives a reset does not bring a
    // new factory into being.
    recycleHook_ = [](const std::shared_ptr<AudioSourceObjectBase>& object) {
        if (auto& factory = FactorySlot()) factory->OnRecycleAudio(object);
    };
}
AudioSourceObjectFactory::~AudioSourceObjectFactory() = default;

const std::shared_ptr<AudioSourceObjectFactory>& AudioSourceObjectFactory::Inst() {
    auto& slot = FactorySlot();
    if (!slot) slot = std::make_shared<AudioSourceObjectFactory>();
    return slot;
}

void AudioSourceObjectFactory::ResetForTests() { FactorySlot().reset(); }

template <class T>
std::shared_ptr<T> AudioSourceObjectFactory::Create(const AudioPlayConfig& config,
                                                    const std::shared_ptr<MarletEngine::AudioSource>& source) {
    const std::shared_ptr<MarletEngine::AudioSource>& template_ = source ? source : _defaultAudioSource;
    const bool onDefault = template_ == _defaultAudioSource;
    // Pooled per template and kind, so a plain and a sound-effect request never take
    // each other's objects.
    std::shared_ptr<T> object = AudioPool::Instance()->FetchObject<T>(template_);
    // A pooled object was already made active by its OnFetch; only a new one needs Init.
    if (!object) {
        object = std::make_shared<T>();
        // The id stays with the object while Id_ grows with each hand-out. If object 0 is recycled
        // and handed out again, Id_ becomes 2, and the next new object gets id 2.
        object->Init(template_, Id_);
    }
    // Only the shared default template is switched to 3D here; a caller's own template keeps the
    // blend it was set up with.
    if (onDefault && config.Is3DAudio) object->AudioSource()->SetSpatialBlend(1.0f);
    object->InitAudio(config.OriginalVolume, config.AudioClip, config.Volume, config.Pitch);
    object->AudioLoop(config.IsLoop);
    // Attached anew for each hand-out, because OnRecycle clears the object's callbacks.
    object->OnRecycleAudio += recycleHook_;
    // A reused object is listed again, so GetActiveAudioObject counts hand-outs, not distinct
    // objects.
    _allPlayAllAudios.push_back(object);
    _activePlayAllAudio.insert(object);
    ++Id_;
    return object;
}

std::shared_ptr<AudioSourceObject> AudioSourceObjectFactory::Create(
    const AudioPlayConfig& audioPlayConfig, const std::shared_ptr<MarletEngine::AudioSource>& audioSource) {
    return Create<AudioSourceObject>(audioPlayConfig, audioSource);
}

std::shared_ptr<AudioSourceSoundEffectObject> AudioSourceObjectFactory::CreateSoundEffect(
    const AudioPlayConfig& audioPlayConfig, const std::shared_ptr<MarletEngine::AudioSource>& audioSource) {
    return Create<AudioSourceSoundEffectObject>(audioPlayConfig, audioSource);
}

void AudioSourceObjectFactory::OnRecycleAudio(const std::shared_ptr<AudioSourceObjectBase>& audioSourceObjectBase) {
    Recycle(audioSourceObjectBase);
}

void AudioSourceObjectFactory::Recycle(const std::shared_ptr<AudioSourceObjectBase>& audioSourceObject) {
    // OnRecycle clears the active flag, so a second recycle of the same hand-out, say from a timer
    // after a Stop, ends here.
    if (!audioSourceObject || !audioSourceObject->IsActive()) return;
    // Held: the recycle-complete steps may start sounds or tear the system down.
    const auto self = System::SharedFrom(this);
    const std::shared_ptr<AudioSourceObjectBase> object = audioSourceObject;
    object->OnRecycleAudio -= recycleHook_;
    const auto source = object->AudioSource();
    if (object->OriginalAudioSource() == _defaultAudioSource && source) source->SetSpatialBlend(0.0f);
    // A source left under a scene's object would be destroyed with that scene while it waits in
    // the pool.
    if (Alive(source)) source->GetTransform()->SetParent(audioSourceRoot_);
    const System::ObjectPtr key = object->OriginalAudioSource();
    // The sound-effect kind is tested first: it derives from AudioSourceObject, so the plain cast
    // would match it too and put it into the wrong pool.
    if (auto se = std::dynamic_pointer_cast<AudioSourceSoundEffectObject>(object)) {
        AudioPool::Instance()->RecycleObject<AudioSourceSoundEffectObject>(se, key);
    } else if (auto plain = std::dynamic_pointer_cast<AudioSourceObject>(object)) {
        AudioPool::Instance()->RecycleObject<AudioSourceObject>(plain, key);
    } else {
        AudioPool::Instance()->RecycleObject<AudioSourceObjectBase>(object, key);
    }
    const auto clip = source ? source->Clip() : nullptr;
    Norq::Platform::EngineLog::Log("BGM ,回收声音 , " + (clip ? clip->Name() : std::string()));
    // Removed last, so callbacks that run during the recycle still see the object counted as
    // active.
    _activePlayAllAudio.erase(object);
}

TimeTweenTag AudioSourceObjectFactory::CompleteAutoRecycle(
    const std::shared_ptr<AudioSourceObject>& audioSourceObject, float fadeOutDuration,
    const std::shared_ptr<MarletEngine::AnimationCurve>& fadeOutCurve) {
    const auto source = audioSourceObject->AudioSource();
    if (!source || !source->Clip()) return TimeTweenTag::Null;
    std::weak_ptr<AudioSourceObject> weak = audioSourceObject;
    // The object may be recycled and lent to another request before the timer ends; the number
    // lets the callback tell that it is no longer meant.
    const uint32_t handOut = audioSourceObject->HandOut();
    // Leaves just enough of the clip for the fade: a 10 second clip with a 2 second fade waits 8
    // seconds. The fade must not be longer than the clip.
    const float delay = source->Clip()->Length() - fadeOutDuration;
    // The callback needs its own tag, which is known only once StartTimer has returned, so both
    // share this box.
    auto tag = std::make_shared<TimeTweenTag>(TimeTweenTag::Null);
    *tag = AudioTimer::Instance()->StartTimer(
        delay, [weak, handOut, fadeOutDuration, fadeOutCurve, tag](float progress) {
            // The callback runs once a frame; only the last call, with progress 1, acts.
            if (progress < 1.0f) return;
            auto object = weak.lock();
            if (!object || !object->IsHandOut(handOut)) return;
            if (fadeOutDuration != 0.0f) {
                auto se = std::dynamic_pointer_cast<AudioSourceSoundEffectObject>(object);
                if (!se) {
                    // Raised once: a tween whose callback raises would call it again every frame.
                    AudioTimer::Instance()->Stop(*tag);
                    throw System::InvalidCastException();
                }
                se->SetFadeOut(fadeOutDuration, fadeOutCurve);
            } else {
                Inst()->Recycle(object);
            }
        });
    return *tag;
}

std::shared_ptr<AudioSourceObjectBase> AudioSourceObjectFactory::GetActiveAudioObject(int32_t id) const {
    if (id < 0) throw System::ArgumentOutOfRangeException("index");
    if (static_cast<size_t>(id) >= _allPlayAllAudios.size()) throw System::IndexOutOfRangeException();
    // Entries stay after a recycle, so the object found may be idle or already serving a later
    // request.
    return _allPlayAllAudios[static_cast<size_t>(id)];
}

void AudioSourceObjectFactory::Display() {
    const auto self = System::SharedFrom(this);
    AudioPool::Instance()->Dispose();
    _activePlayAllAudio.clear();
    _allPlayAllAudios.clear();
}

}  // namespace Norq::Game

// Nothing is described to the builder; the cast only keeps the unused parameter from raising a
// warning.
NORQ_TYPE(Norq::Game::AudioPool) { (void)b; }
NORQ_TYPE(Norq::Game::AudioTimer) { (void)b; }
NORQ_TYPE(Norq::Game::AudioSourceObjectFactory) { (void)b; }
