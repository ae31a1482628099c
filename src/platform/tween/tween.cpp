#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/host.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"
#include "platform/engine/unhandled_error.h"

namespace Norq::Platform::Tweening {

namespace {

struct Runner {
    std::vector<TweenPtr> tweens;
    uint64_t frame = 0;  // steps completed
    int32_t depth = 0;   // steps running (a callback may step again)
    bool hooked = false;  // the host's tween phase calls Step
};

Runner& TheRunner() {
    static Runner* runner = new Runner;
    return *runner;
}

class FloatTween final : public Tween {
public:
    FloatTween(float from, float to, float duration, System::Action<float> setter)
        : Tween(duration), _from(from), _to(to), _setter(std::move(setter)) {}

protected:
    void Apply(float share) override {
        if (_setter) _setter(_from + (_to - _from) * share);
    }
    void Release() override { _setter = nullptr; }

private:
    float _from, _to;
    System::Action<float> _setter;
};

using MarletEngine::Transform;
using MarletEngine::Vector3;

enum class TransformProperty { LocalScale, Position, LocalPosition };

class TransformTween final : public Tween {
public:
    TransformTween(const std::shared_ptr<Transform>& target, TransformProperty property, Vector3 to, float duration,
                   bool snapping)
        : Tween(duration), _transform(target), _property(property), _from(Read(*target, property)), _to(to),
          _snapping(snapping) {
        AssignTarget(target);
    }

protected:
    void Apply(float share) override {
        auto transform = _transform.lock();
        if (!transform) return;
        Vector3 v = _from + (_to - _from) * share;
        if (_snapping) v = Vector3(std::round(v.x), std::round(v.y), std::round(v.z));
        switch (_property) {
            case TransformProperty::LocalScale: transform->SetLocalScale(v); break;
            case TransformProperty::Position: transform->SetPosition(v); break;
            case TransformProperty::LocalPosition: transform->SetLocalPosition(v); break;
        }
    }
    void Release() override { _transform.reset(); }

private:
    static Vector3 Read(const Transform& t, TransformProperty property) {
        switch (property) {
            case TransformProperty::LocalScale: return t.LocalScale();
            case TransformProperty::Position: return t.Position();
            case TransformProperty::LocalPosition: break;
        }
        return t.LocalPosition();
    }

    std::weak_ptr<Transform> _transform;
    TransformProperty _property;
    Vector3 _from, _to;
    bool _snapping;
};

TweenPtr MakeTransformTween(const std::shared_ptr<Transform>& target, TransformProperty property, Vector3 to,
                            float duration, bool snapping) {
    // A destroyed one is still readable: its tween ends silently at its first frame.
    if (!target) throw System::ArgumentNullException("target");
    return Tweens::Add(std::make_shared<TransformTween>(target, property, to, duration, snapping));
}

// The host clears its hooks when it resets; the tweens of the old run go with them.
void OnHostReset() {
    Tweens::Reset();
    TheRunner().hooked = false;
}
[[maybe_unused]] const bool kResetHooked = (Norq::Platform::detail::AddResetHook(&OnHostReset), true);

}  // namespace

// ---------------------------------------------------------------------------
// Tween

Tween::Tween(float duration) : _duration(std::isnan(duration) || duration < 0.0f ? 0.0f : duration) {}

Tween::~Tween() = default;

TweenPtr Tween::SetEase(Ease ease) {
    _ease = ease;
    return shared_from_this();
}

TweenPtr Tween::OnUpdate(System::Action<> callback) {
    _onUpdate = std::move(callback);
    return shared_from_this();
}

TweenPtr Tween::OnComplete(System::Action<> callback) {
    _onComplete = std::move(callback);
    return shared_from_this();
}

TweenPtr Tween::SetUpdate(bool independentUpdate) {
    _independentUpdate = independentUpdate;
    return shared_from_this();
}

TweenPtr Tween::SetTarget(const std::shared_ptr<MarletEngine::Object>& target) {
    AssignTarget(target);
    return shared_from_this();
}

void Tween::AssignTarget(const std::shared_ptr<MarletEngine::Object>& target) {
    _hasTarget = target != nullptr;
    _target = target;
}

bool Tween::TargetGone() const { return _hasTarget && !MarletEngine::Alive(_target.lock()); }

void Tween::End() {
    _active = false;
    // Setters and callbacks often hold what holds the tween: let go of them.
    _onUpdate = nullptr;
    _onComplete = nullptr;
    _target.reset();
    Release();
}

void Tween::Finish() {
    // The callbacks are taken before anything runs: they may kill, restart or drop the tween.
    System::Action<> onUpdate = std::move(_onUpdate);
    System::Action<> onComplete = std::move(_onComplete);
    _complete = true;
    End();
    if (onUpdate) onUpdate();
    if (onComplete) onComplete();
}

void Tween::Kill(bool complete) {
    if (!_active) return;
    if (!complete) {
        End();
        return;
    }
    TweenPtr self = shared_from_this();
    _elapsed = _duration;
    if (TargetGone()) {
        End();
        return;
    }
    Apply(Evaluate(_ease, 1.0f));
    Finish();
}

bool Tween::Advance(float deltaTime, float unscaledDeltaTime) {
    if (TargetGone()) {
        End();
        return false;
    }
    _elapsed += _independentUpdate ? unscaledDeltaTime : deltaTime;
    const float t = _duration > 0.0f ? std::min(_elapsed / _duration, 1.0f) : 1.0f;
    Apply(Evaluate(_ease, t));
    if (!_active) return false;  // the setter killed it
    if (t < 1.0f) {
        if (_onUpdate) {
            System::Action<> onUpdate = _onUpdate;  // it may replace or drop itself
            onUpdate();
        }
        return _active;
    }
    Finish();
    return false;
}

// ---------------------------------------------------------------------------
// Tweens

TweenPtr Tweens::Add(TweenPtr tween) {
    Runner& runner = TheRunner();
    if (!runner.hooked) {
        Norq::Platform::EngineHost::AddPhaseHook(Norq::Platform::FramePhase::Tweens, [] {
            Step(MarletEngine::Time::DeltaTime(), MarletEngine::Time::UnscaledDeltaTime());
        }).Release();
        runner.hooked = true;
    }
    tween->_madeInFrame = runner.frame;
    tween->_madeInHostFrame = Norq::Platform::EngineHost::InFrame() ? MarletEngine::Time::FrameCount() : -1;
    runner.tweens.push_back(tween);
    return tween;
}

TweenPtr Tweens::Float(float from, float to, float duration, System::Action<float> setter) {
    return Add(std::make_shared<FloatTween>(from, to, duration, std::move(setter)));
}

TweenPtr Tweens::To(const System::Func<float>& getter, System::Action<float> setter, float endValue, float duration) {
    return Float(getter(), endValue, duration, std::move(setter));
}

TweenPtr Tweens::Scale(const std::shared_ptr<Transform>& target, Vector3 endValue, float duration) {
    return MakeTransformTween(target, TransformProperty::LocalScale, endValue, duration, false);
}

TweenPtr Tweens::Scale(const std::shared_ptr<Transform>& target, float endValue, float duration) {
    return Scale(target, Vector3(endValue, endValue, endValue), duration);
}

TweenPtr Tweens::Move(const std::shared_ptr<Transform>& target, Vector3 endValue, float duration, bool snapping) {
    return MakeTransformTween(target, TransformProperty::Position, endValue, duration, snapping);
}

TweenPtr Tweens::LocalMove(const std::shared_ptr<Transform>& target, Vector3 endValue, float duration, bool snapping) {
    return MakeTransformTween(target, TransformProperty::LocalPosition, endValue, duration, snapping);
}

void Tweens::Step(float deltaTime, float unscaledDeltaTime) {
    Runner& runner = TheRunner();
    ++runner.depth;
    // Tweens made during this frame (before the walk or by a callback in it) are not
    // moved yet: their first frame is the next one. One made in a host frame counts
    // by that frame, so one made after the walk (a late frame callback) moves in the
    // next; one made between frames, by the steps it has seen.
    const bool inHostFrame = Norq::Platform::EngineHost::InFrame();
    const int32_t hostFrame = MarletEngine::Time::FrameCount();
    const size_t count = runner.tweens.size();
    for (size_t i = 0; i < count && i < runner.tweens.size(); ++i) {
        TweenPtr tween = runner.tweens[i];  // kept alive through its callbacks
        if (!tween->_active) continue;
        const bool madeThisFrame = inHostFrame && tween->_madeInHostFrame >= 0
                                       ? tween->_madeInHostFrame >= hostFrame
                                       : tween->_madeInFrame >= runner.frame;
        if (madeThisFrame) continue;
        try {
            tween->Advance(deltaTime, unscaledDeltaTime);
        } catch (...) {
            tween->End();
            UnhandledError::Report(std::current_exception());
        }
    }
    if (--runner.depth == 0) {
        std::erase_if(runner.tweens, [](const TweenPtr& t) { return !t->_active; });
        ++runner.frame;
    }
}

int32_t Tweens::KillAll() {
    // A copy: a kill releases callbacks, whose destruction may touch the list.
    std::vector<TweenPtr> all = TheRunner().tweens;
    int32_t killed = 0;
    for (const TweenPtr& tween : all) {
        if (!tween->_active) continue;
        tween->Kill(false);
        ++killed;
    }
    if (TheRunner().depth == 0) std::erase_if(TheRunner().tweens, [](const TweenPtr& t) { return !t->_active; });
    return killed;
}

int32_t Tweens::ActiveCount() {
    return static_cast<int32_t>(
        std::count_if(TheRunner().tweens.begin(), TheRunner().tweens.end(), [](const TweenPtr& t) { return t->_active; }));
}

void Tweens::Reset() {
    KillAll();
    TheRunner().tweens.clear();
    TheRunner().frame = 0;
}

}  // namespace Norq::Platform::Tweening
