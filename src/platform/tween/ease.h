#pragma once
// The tween library's easing curves: the standard in/out/in-out families over t in
// [0, 1], each starting at 0 and ending at 1 (Back and Elastic overshoot between).
// `Unset` (the zero value editor data holds) means the library's default, OutQuad.

#include <cstdint>
#include <string>

namespace Norq::Platform::Tweening {

enum class Ease : int32_t {
    Unset = 0,
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};

inline constexpr Ease DefaultEase = Ease::OutQuad;

// The eased share of the way at `t` (held to [0, 1]), in single precision.
float Evaluate(Ease ease, float t);

std::string ToText(Ease ease);

}  // namespace Norq::Platform::Tweening
