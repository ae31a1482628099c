#pragma once
// Plays animation clips on its object by text key. A key asked for before a clip is
// registered under it is remembered (one at a time) and starts when its clip arrives.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/animation/animation.h"
#include "platform/engine/script_component.h"

namespace MonoObject {

class AnimationPlay final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(AnimationPlay)
public:
    using Key = std::optional<std::string>;  // none is an argument error
    using ClipPtr = std::shared_ptr<MarletEngine::AnimationClip>;

    AnimationPlay();
    ~AnimationPlay() override;

    // The first clip under a key stays; a second one gets an engine error line. This
    // component, for chaining.
    std::shared_ptr<AnimationPlay> AddAnimationClip(const Key& key, ClipPtr clip);
    // Whether the key's clip started. Unknown key: remembered as pending. No player:
    // false, nothing remembered.
    bool PlayAnimationClip(const Key& key);
    // Starts the clip at once (when there is a player), then registers it.
    void SetIdle(const Key& key, ClipPtr clip);

    const Key& PendingKey() const { return _pendingKey; }

protected:
    void Awake() override;

private:
    std::shared_ptr<MarletEngine::Animation> _player;
    std::unordered_map<std::string, ClipPtr> _clips;
    Key _pendingKey;
};

}  // namespace MonoObject
