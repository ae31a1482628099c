#include <gtest/gtest.h>

#include <array>
#include <set>

#include "platform/core/guid.h"

namespace {

using System::Guid;

// .NET's 16-byte form: the 32-bit and two 16-bit fields little-endian, then the
// eight single bytes.
TEST(Guid, ByteFormAndTextFollowDotNetLayout) {
    std::array<uint8_t, 16> bytes;
    for (uint8_t i = 0; i < 16; ++i) bytes[i] = i;
    const Guid g{std::span<const uint8_t, 16>(bytes)};
    EXPECT_EQ(g.ToString(), "03020100-0504-0706-0809-0a0b0c0d0e0f");
    EXPECT_EQ(g.ToByteArray(), bytes);
    EXPECT_EQ(Guid().ToString(), "00000000-0000-0000-0000-000000000000");
}

TEST(Guid, NewGuidIsVersionFourAndDiffers) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const Guid g = Guid::NewGuid();
        const auto b = g.ToByteArray();
        EXPECT_EQ(b[7] >> 4, 4) << g.ToString();       // version, high nibble of the third field
        EXPECT_EQ(b[8] & 0xC0, 0x80) << g.ToString();  // RFC 4122 variant
        const std::string text = g.ToString();
        EXPECT_EQ(text[14], '4');
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
