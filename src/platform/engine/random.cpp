#include "platform/engine/random.h"

#include <cmath>

#include "platform/engine/host_internal.h"

namespace MarletEngine {

namespace {
std::shared_ptr<System::Random>& Source() {
    static auto* s = new std::shared_ptr<System::Random>;
    if (!*s) *s = std::make_shared<System::Random>();
    return *s;
}
void ResetRandom() { Source() = std::make_shared<System::Random>(); }
[[maybe_unused]] const bool registered = (Norq::Platform::detail::AddResetHook(&ResetRandom), true);

// [0, 1): the narrowing to float rounds the top of the range up to 1, so both ends occur.
float Unit() { return static_cast<float>(Source()->NextDouble()); }
}  // namespace

float Random::Value() { return Unit(); }

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Unit();
}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return Source()->Next(minInclusive, maxExclusive);
}

Vector2 Random::InsideUnitCircle() {
    // Polar form: no rejection loop, so a scripted source cannot make it spin.
    const float angle = Unit() * 2.0f * Mathf::PI;
    const float radius = std::sqrt(Unit());
    return {std::cos(angle) * radius, std::sin(angle) * radius};
}

void Random::InitState(int32_t seed) { Source() = std::make_shared<System::Random>(seed); }

void Random::SetSource(std::shared_ptr<System::Random> source) {
    Source() = source ? std::move(source) : std::make_shared<System::Random>();
}

}  // namespace MarletEngine
