#pragma once
// The engine's animation player: named clips, and a component that starts a clip at
// once when asked (a cut; nothing is sampled here, the player keeps what it plays).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/script_component.h"

namespace MarletEngine {

class AnimationClip final : public Object {
    NORQ_OBJECT(AnimationClip)
public:
    AnimationClip();
    explicit AnimationClip(std::string name, float length = 1.0f);
    ~AnimationClip() override;
    float Length() const { return length_; }

private:
    float length_ = 1.0f;
};

class Animation final : public Component {
    NORQ_OBJECT(Animation)
public:
    Animation();
    ~Animation() override;

    // Starts the clip from its beginning, cutting off whatever played; an empty clip
    // is ignored.
    void Play(const std::shared_ptr<AnimationClip>& clip);
    const std::shared_ptr<AnimationClip>& CurrentClip() const { return current_; }
    // Clips started so far.
    int32_t PlayCount() const { return playCount_; }
    std::string DumpState() const override;

private:
    std::shared_ptr<AnimationClip> current_;
    int32_t playCount_ = 0;
};

}  // namespace MarletEngine
