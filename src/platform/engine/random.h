#pragma once
// The engine's random source ("the engine's random" of the system's texts): one
// process-wide stream, seedable, or drawing through a System::Random handed in so that
// tests script the draws. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/engine/math.h"
#include "platform/random/random.h"

namespace MarletEngine {

class Random {
public:
    // Both ends included.
    static float Range(float minInclusive, float maxInclusive);
    // The upper end excluded; `min` when they are equal or the range is empty.
    static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    // In [0, 1], both ends included.
    static float Value();
    // Uniform inside the circle of radius 1.
    static Vector2 InsideUnitCircle();
    // A new seeded stream.
    static void InitState(int32_t seed);
    // Draws through `source` from now on (empty: a fresh unseeded stream).
    static void SetSource(std::shared_ptr<System::Random> source);
};

}  // namespace MarletEngine
