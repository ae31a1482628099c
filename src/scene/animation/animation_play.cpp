/*
 * Keeps a map from text keys to clips and starts them on the Animation component that Awake finds
 * on the same object. A play request with no matching clip leaves its key in _pendingKey, and
 * AddAnimationClip calls back into PlayAnimationClip once that key is registered. Requests made
 * without a live player return false and leave no trace.
 */
#include "scene/animation/animation_play.h"

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"

namespace MonoObject {

using MarletEngine::Alive;

namespace {

const std::string& Required(const AnimationPlay::Key& key) {
    if (!key) throw System::ArgumentNullException("key");
    return *key;
}

}  // namespace

AnimationPlay::AnimationPlay() = default;
AnimationPlay::~AnimationPlay() = default;

void AnimationPlay::Awake() { _player = GetComponent<MarletEngine::Animation>(); }

std::shared_ptr<AnimationPlay> AnimationPlay::AddAnimationClip(const Key& key, ClipPtr clip) {
    const std::string& name = Required(key);
    auto self = System::SharedFrom(this);
    if (_clips.contains(name)) {
        Norq::Platform::EngineLog::LogError("重复的Animation Key " + name + " , animation " +
                                            (clip ? clip->Name() : std::string()));
        return self;
    }
    _clips.emplace(name, std::move(clip));
    if (_pendingKey && !_pendingKey->empty() && *_pendingKey == name) PlayAnimationClip(key);
    return self;
}

bool AnimationPlay::PlayAnimationClip(const Key& key) {
    // Tested before the key, so without a player even an absent key gives false instead of
    // ArgumentNullException.
    if (!Alive(_player)) return false;
    auto it = _clips.find(Required(key));
    if (it == _clips.end()) {
        _pendingKey = key;
        return false;
    }
    _player->Play(it->second);
    _pendingKey.reset();
    return true;
}

void AnimationPlay::SetIdle(const Key& key, ClipPtr clip) {
    // Plays from a copy of the pointer first, because the registration below moves it away.
    if (Alive(_player)) _player->Play(clip);
    AddAnimationClip(key, std::move(clip));
}

}  // namespace MonoObject

NORQ_TYPE(MonoObject::AnimationPlay) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
