/*
 * Builds keyframe curves and evaluates them. The constructor that takes keys, the Linear and
 * Constant factories and the "keys" property all fill the list through SetKeys, while AddKey
 * changes one entry in place. Both keep the list in time order with one key per time, and Evaluate
 * depends on this for its binary search and for dividing by the segment's duration.
 */
#include "platform/audio/animation_curve.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/field_table.h"

namespace MarletEngine {

AnimationCurve::AnimationCurve() = default;
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }
AnimationCurve::~AnimationCurve() = default;

std::shared_ptr<AnimationCurve> AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd,
                                                       float valueEnd) {
    if (timeStart == timeEnd) return std::make_shared<AnimationCurve>(std::vector<Keyframe>{{timeStart, valueStart}});
    // Both inner tangents get the slope of the line, e.g. -1 for (0, 1) to (1, 0). The outer ones
    // stay 0 and play no part until a key is added outside the range.
    const float tangent = (valueEnd - valueStart) / (timeEnd - timeStart);
    return std::make_shared<AnimationCurve>(
        std::vector<Keyframe>{{timeStart, valueStart, 0.0f, tangent}, {timeEnd, valueEnd, tangent, 0.0f}});
}

std::shared_ptr<AnimationCurve> AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return Linear(timeStart, value, timeEnd, value);
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // The sort must be stable: keys at one time keep the order they were given in, which lets the
    // loop below keep the last. Values 5, 7, 9 at times 0, 1, 1 become 5 at 0 and 9 at 1.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // Of keys at one time the last given stands.
    std::vector<Keyframe> unique;
    unique.reserve(keys.size());
    for (const Keyframe& k : keys) {
        if (!unique.empty() && unique.back().time == k.time) {
            unique.back() = k;
        } else {
            unique.push_back(k);
        }
    }
    keys_ = std::move(unique);
}

int32_t AnimationCurve::AddKey(Keyframe key) {
    // Finds the first key that is not earlier, which is either the one to replace or the place to
    // insert. With keys at 0 and 2, adding at 1 or at 2 returns index 1 both times.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != keys_.end() && it->time == key.time) {
        *it = key;
    } else {
        it = keys_.insert(it, key);
    }
    return static_cast<int32_t>(it - keys_.begin());
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    // NaN fails every comparison, so it would pass both end checks and the search would yield
    // end().
    if (std::isnan(time)) return keys_.front().value;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // Here time lies strictly between the first and last key, so both next and next - 1 are valid.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& k1 = *next;
    const Keyframe& k0 = *(next - 1);
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    const double dt = static_cast<double>(k1.time) - k0.time;
    const double s = (static_cast<double>(time) - k0.time) / dt;
    // Tangents are slopes per unit of time; times dt they become slopes over s, which runs from 0
    // to 1.
    const double m0 = k0.outTangent * dt;
    const double m1 = k1.inTangent * dt;
    const double d = static_cast<double>(k1.value) - k0.value;
    // Power form of the Hermite segment: with m0 == m1 == d both higher terms are zero.
    const double c2 = 3.0 * d - 2.0 * m0 - m1;
    const double c3 = -2.0 * d + m0 + m1;
    // Keys (0, 0) and (2, 4) with zero tangents, at time 1: s = 0.5, c2 = 12, c3 = -8, giving 0.5
    // * (0.5 * (12 - 4)) = 2.
    return static_cast<float>(k0.value + s * (m0 + s * (c2 + s * c3)));
}

}  // namespace MarletEngine

NORQ_TYPE_EXTERN(MarletEngine::Keyframe) {}
NORQ_FIELDS(MarletEngine::Keyframe) {
    using K = MarletEngine::Keyframe;
    f.Field("time", &K::time).Field("value", &K::value).Field("inTangent", &K::inTangent).Field("outTangent", &K::outTangent);
}
NORQ_TYPE(MarletEngine::AnimationCurve) { b.Ctor<>(); }
NORQ_FIELDS(MarletEngine::AnimationCurve) {
    f.Property("keys", &MarletEngine::AnimationCurve::Keys, &MarletEngine::AnimationCurve::SetKeys);
}
