#pragma once
// The tween library: values driven from a start to an end value over a duration along
// an easing curve, advanced by the host once per frame (its tween phase,
// FramePhase::Tweens) on the scaled frame time, or the unscaled one when asked. A tween first moves in the frame after
// the one it was made in, writes its value every frame, runs its update callback after
// each write and its completion callback once it has reached the end.
//
//   auto fade = Tweens::Float(1.0f, 0.0f, 1.0f, [group](float a) { group->SetAlpha(a); });
//   fade->SetTarget(group)->OnComplete([] { ... });
//   fade->Kill();   // stops where it is, no completion
//   Tweens::Scale(transform, 1.3f, 0.2f)->SetEase(Ease::OutBack);
//   Tweens::LocalMove(leaf, {x, y, z}, 3.0f);
//
// Start values are read when the tween is made. A tween whose target (the transform of
// a scale or move tween, or the object given to SetTarget) is destroyed ends silently. An error from a setter or callback
// goes to UnhandledError::Report and ends that tween; the others go on. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/core/delegate.h"
#include "platform/engine/math.h"
#include "platform/tween/ease.h"

namespace MarletEngine {
class Object;
class Transform;
}  // namespace MarletEngine

namespace Norq::Platform::Tweening {

class Tween;
using TweenPtr = std::shared_ptr<Tween>;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Settings; each returns the tween for chaining.
    TweenPtr SetEase(Ease ease);
    TweenPtr OnUpdate(System::Action<> callback);
    TweenPtr OnComplete(System::Action<> callback);
    // True: runs on the unscaled frame time, so a time scale of 0 does not hold it.
    TweenPtr SetUpdate(bool independentUpdate);
    // The tween ends silently once `target` is destroyed (or gone).
    TweenPtr SetTarget(const std::shared_ptr<MarletEngine::Object>& target);

    // Ends the tween now. Without `complete` it stays where it is and runs no callback;
    // with it, it jumps to the end value and runs its update and completion callbacks.
    // Nothing when it has ended already.
    void Kill(bool complete = false);

    // Neither completed nor killed.
    bool IsActive() const { return _active; }
    bool IsComplete() const { return _complete; }
    float Duration() const { return _duration; }
    float Elapsed() const { return _elapsed; }
    Ease GetEase() const { return _ease; }

protected:
    explicit Tween(float duration);
    // Writes the value at `share` of the way (the eased progress; may overshoot).
    virtual void Apply(float share) = 0;
    // Lets go of the setter and target once the tween has ended.
    virtual void Release() {}
    // SetTarget for a constructor (no shared owner yet).
    void AssignTarget(const std::shared_ptr<MarletEngine::Object>& target);

private:
    friend struct Tweens;
    bool TargetGone() const;
    // One frame of time; false once the tween has ended.
    bool Advance(float deltaTime, float unscaledDeltaTime);
    void Finish();
    void End();

    float _duration;
    float _elapsed = 0.0f;
    Ease _ease = DefaultEase;
    bool _independentUpdate = false;
    bool _active = true;
    bool _complete = false;
    uint64_t _madeInFrame = 0;     // the runner's step count when made
    int32_t _madeInHostFrame = -1;  // the host frame it was made in; -1 between frames
    bool _hasTarget = false;
    std::weak_ptr<MarletEngine::Object> _target;
    System::Action<> _onUpdate;
    System::Action<> _onComplete;
};

// The library's entry points and its runner.
struct Tweens {
    // From `from` to `to`; each step hands the value to `setter`.
    static TweenPtr Float(float from, float to, float duration, System::Action<float> setter);
    // From getter() (read now) to `endValue`.
    static TweenPtr To(const System::Func<float>& getter, System::Action<float> setter, float endValue, float duration);
    // The transform's local scale, from what it is now.
    static TweenPtr Scale(const std::shared_ptr<MarletEngine::Transform>& target, MarletEngine::Vector3 endValue,
                          float duration);
    static TweenPtr Scale(const std::shared_ptr<MarletEngine::Transform>& target, float endValue, float duration);
    // The world or local position, from where it is now; snapping rounds each
    // coordinate to a whole number.
    static TweenPtr Move(const std::shared_ptr<MarletEngine::Transform>& target, MarletEngine::Vector3 endValue,
                         float duration, bool snapping = false);
    static TweenPtr LocalMove(const std::shared_ptr<MarletEngine::Transform>& target, MarletEngine::Vector3 endValue,
                              float duration, bool snapping = false);

    // The host's tween phase (registered with the host when the first tween is made):
    // advances every live tween made before this frame.
    static void Step(float deltaTime, float unscaledDeltaTime);
    // Kills every tween without completing it; the number killed.
    static int32_t KillAll();
    // Tweens neither completed nor killed.
    static int32_t ActiveCount();
    // Forgets every tween and the frame count (also run by EngineHost::Reset).
    static void Reset();

    // Adds a tween made by one of the entry points.
    static TweenPtr Add(TweenPtr tween);
};

}  // namespace Norq::Platform::Tweening
