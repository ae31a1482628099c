/*
 * Checks a seeded 32-bit generator with 64 bits of state, and a helper that reads two bytes as one
 * number, against fixed values. The generator tests support each other: one pins the outputs for
 * given seeds, one the seeding and the state step behind them, one that equal states stay in step,
 * and one the bit rotation used to form an output. State, multiplier, increment and rotation are
 * public, so the tests read them directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "network/frame/bytes_helper.h"
#include "network/frame/xrandom.h"
#include "platform/core/exceptions.h"

namespace {

using Norq::XRandom;

// Worked out from the generator's steps alone (state = seed + increment; output from
// the old state: xorshifted = (((old >> 18) ^ old) >> 27) low 32 bits, rotated right by
// old >> 59). Small seeds share the first output, so six are compared.
TEST(XRandomTest, GoldenOutputs) {
    struct Case {
        uint64_t seed;
        std::array<uint32_t, 6> outputs;
    };
    const Case cases[] = {
        {42, {0x602bf3fd, 0xc2f57bd6, 0x6b07c4a9, 0x72b7b29b, 0x44215383, 0xf5af5ead}},
        {1315926641, {0xe02bf3f0, 0xca3d7678, 0x942d619d, 0x157cfe34, 0xe4d79689, 0xcd12c494}},
        {0, {0x602bf3fd, 0xe823a24e, 0x7a7ecbd9, 0x89fd6c06, 0xae646aa8, 0xcd3cf945}},
        // -1 widens with its sign to 2^64 - 1; the state wraps around.
        {static_cast<uint64_t>(int64_t{-1}), {0x602bf3fd, 0xd9313036, 0xcd4b6992, 0x7b8ec69e, 0x999dd010, 0x5c4eb9ab}},
    };
    for (const Case& c : cases) {
        XRandom r(c.seed);
        for (size_t i = 0; i < c.outputs.size(); ++i) EXPECT_EQ(r.RandomInt(), c.outputs[i]) << c.seed << " #" << i;
    }
}

TEST(XRandomTest, SeedingIsTheBareAdditionAndASignedSeedWidensWithItsSign) {
    EXPECT_EQ(XRandom(0).state, XRandom::increment);
    EXPECT_EQ(XRandom(static_cast<uint64_t>(int64_t{-1})).state, XRandom::increment - 1);
    const int32_t seed = -1;
    EXPECT_EQ(XRandom(static_cast<uint64_t>(seed)).state, XRandom::increment - 1);  // int -> uint64 keeps the sign
    XRandom r(7);
    // The old state is kept because the next state is computed from it by one multiply and one
    // add, both wrapping at 2^64.
    const uint64_t old = r.state;
    r.RandomInt();
    EXPECT_EQ(r.state, old * XRandom::multiplier + XRandom::increment);
}

TEST(XRandomTest, CopiesAndEqualSeedsRunTheSameSequence) {
    XRandom a(-123456), b(-123456);
    a.RandomInt();
    b.RandomInt();
    // Taken after one draw, so it must carry the state in mid-sequence; a copy that restarted from
    // the seed would run one draw behind.
    XRandom copy = a;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t x = a.RandomInt();
        EXPECT_EQ(x, b.RandomInt());
        EXPECT_EQ(x, copy.RandomInt());
    }
}

TEST(XRandomTest, Rotr32) {
    EXPECT_EQ(XRandom::rotr32(0xDEADBEEF, 0), 0xDEADBEEFu);
    EXPECT_EQ(XRandom::rotr32(1, 1), 0x80000000u);
    EXPECT_EQ(XRandom::rotr32(0x12345678, 8), 0x78123456u);
    EXPECT_EQ(XRandom::rotr32(0x12345678, 32), 0x12345678u);  // taken modulo 32
    // Right by 31 is left by 1: 0x12345678 doubled is 0x2468ACF0.
    EXPECT_EQ(XRandom::rotr32(0x12345678, 31), 0x2468ACF0u);
}

TEST(BytesHelperTest, GetUShortReadsLowByteFirstInsideTheSegment) {
    using Main::Network::Helper::BytesHelper;
    const uint8_t bytes[] = {0x34, 0x12, 0xFF, 0xAB};
    EXPECT_EQ(BytesHelper::GetUShort(bytes, 0), 0x1234);
    EXPECT_EQ(BytesHelper::GetUShort(bytes, 2), 0xABFF);
    EXPECT_EQ(BytesHelper::GetUShort(std::span(bytes).subspan(1), 0), 0xFF12);  // relative to the segment
    // Both bytes must lie inside the span: offset 3 of 4 leaves only one.
    EXPECT_THROW(BytesHelper::GetUShort(bytes, 3), System::ArgumentOutOfRangeException);
    EXPECT_THROW(BytesHelper::GetUShort(bytes, -1), System::ArgumentOutOfRangeException);
    EXPECT_THROW(BytesHelper::GetUShort(std::span(bytes, 1), 0), System::ArgumentOutOfRangeException);
    EXPECT_THROW(BytesHelper::GetUShort(std::span<const uint8_t>(), 0), System::ArgumentOutOfRangeException);
}

}  // namespace
