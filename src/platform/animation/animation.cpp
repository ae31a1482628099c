/*
 * Keeps the clip last started and a count of starts; DumpState puts both into one line of text.
 */
#include "platform/animation/animation.h"

#include "platform/core/type_builder.h"

namespace MarletEngine {

AnimationClip::AnimationClip() = default;
AnimationClip::AnimationClip(std::string name, float length) : Object(std::move(name)), length_(length) {}
AnimationClip::~AnimationClip() = default;

Animation::Animation() { receivesCallbacks_ = false; }
Animation::~Animation() = default;

// Playing the current clip again counts as another start: after two plays of "run", DumpState
// gives "clip=run plays=2". Before the first play it gives "clip= plays=0".
void Animation::Play(const std::shared_ptr<AnimationClip>& clip) {
    if (!clip) return;
    current_ = clip;
    ++playCount_;
}

std::string Animation::DumpState() const {
    return "clip=" + (current_ ? current_->Name() : std::string()) + " plays=" + std::to_string(playCount_);
}

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::AnimationClip) { b.Base<MarletEngine::Object>().Ctor<>(); }
NORQ_TYPE(MarletEngine::Animation) { b.Base<MarletEngine::Component>().Ctor<>(); }
