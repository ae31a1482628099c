#pragma once
// Float curves given by keys: each key has a time, a value and the slopes on either
// side of it (in and out tangents). Between two keys the curve is the cubic Hermite
// segment through them; before the first key and after the last it holds the end
// value. A key with an infinite tangent steps (the segment keeps the earlier value).
//
// Segments are evaluated in double precision in a form in which equal chord and
// tangents cancel exactly, so a two-key linear curve gives exactly the straight line:
// Linear(0, 0, 1, 1).Evaluate(t) == t and Linear(0, 1, 1, 0).Evaluate(t) == 1 - t.
//
// In data: {"keys": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1}, ...]}.

#include <memory>
#include <vector>

#include "platform/core/type_builder.h"

namespace MarletEngine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    Keyframe() = default;
    Keyframe(float t, float v, float in = 0.0f, float out = 0.0f) : time(t), value(v), inTangent(in), outTangent(out) {}
    bool operator==(const Keyframe&) const = default;
};

class AnimationCurve final : public virtual System::Object {
    NORQ_OBJECT(AnimationCurve)
public:
    AnimationCurve();
    explicit AnimationCurve(std::vector<Keyframe> keys);
    ~AnimationCurve() override;

    // The straight line from (timeStart, valueStart) to (timeEnd, valueEnd); one key
    // when both times are equal.
    static std::shared_ptr<AnimationCurve> Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static std::shared_ptr<AnimationCurve> Constant(float timeStart, float timeEnd, float value);

    float Evaluate(float time) const;

    // In time order (a key at the time of another replaces it).
    const std::vector<Keyframe>& Keys() const { return keys_; }
    void SetKeys(std::vector<Keyframe> keys);
    // Its index.
    int32_t AddKey(Keyframe key);
    int32_t Length() const { return static_cast<int32_t>(keys_.size()); }

private:
    std::vector<Keyframe> keys_;
};

}  // namespace MarletEngine

NORQ_DECLARE_TYPE(MarletEngine::Keyframe)
