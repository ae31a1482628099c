#include "platform/random/random.h"

#include <chrono>
#include <random>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace System {

namespace {
uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t EntropySeed() {
    std::random_device device;
    uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device();
    // random_device may be deterministic on some hosts; the clock keeps runs apart.
    return seed ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
}  // namespace

Random::Random() { Seed(EntropySeed()); }
Random::Random(int32_t seed) { Seed(static_cast<uint64_t>(static_cast<int64_t>(seed))); }
Random::~Random() = default;

void Random::Seed(uint64_t seed) {
    // xoshiro256** state filled by splitmix64, so no seed gives the all-zero state.
    for (auto& word : s_) word = SplitMix64(seed);
}

uint64_t Random::NextBits() {
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

double Random::NextDouble() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

int32_t Random::Next() { return Next(0, 2147483647); }

int32_t Random::Next(int32_t maxValue) {
    if (maxValue < 0) throw ArgumentOutOfRangeException("maxValue", "'maxValue' must be greater than zero.");
    return Next(0, maxValue);
}

int32_t Random::Next(int32_t minValue, int32_t maxValue) {
    if (minValue > maxValue) {
        throw ArgumentOutOfRangeException("minValue", "'minValue' cannot be greater than maxValue.");
    }
    const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(maxValue) - minValue);
    if (range == 0) return minValue;
    // Multiply-shift maps 64 bits onto the range; the bias is below 2^-32.
    const uint64_t scaled = static_cast<uint64_t>((static_cast<unsigned __int128>(NextBits()) * range) >> 64);
    return static_cast<int32_t>(minValue + static_cast<int64_t>(scaled));
}

NORQ_TYPE(System::Random) { b.Ctor<>().Ctor<int32_t>({Param("Seed")}); }

}  // namespace System
