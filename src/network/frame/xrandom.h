#pragma once
// The opcode masking generator: PCG32 (XSH-RR output) with the reference multiplier
// and increment. Its seeding is its own (state = seed + increment, nothing else), and
// the game server seeds the same way, so it must stay exactly so.

#include <cstdint>

namespace Norq {

struct XRandom {
    static constexpr uint64_t multiplier = 6364136223846793005ULL;
    static constexpr uint64_t increment = 1442695040888963407ULL;

    uint64_t state;

    // A signed 32-bit seed converts with its sign (-1 becomes 2^64 - 1).
    explicit constexpr XRandom(uint64_t seed) : state(seed + increment) {}

    // The output of the state before the step.
    constexpr uint32_t RandomInt() {
        const uint64_t old = state;
        state = old * multiplier + increment;
        const auto xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
        const auto rot = static_cast<int>(old >> 59);
        return rotr32(xorshifted, rot);
    }

    static constexpr uint32_t rotr32(uint32_t x, int r) {
        r &= 31;
        return r == 0 ? x : (x >> r) | (x << (32 - r));
    }
};

}  // namespace Norq
