/*
 * Pins the stable FNV hashes to fixed numbers and compares the two kinds of overload. The text
 * overload takes UTF-16 units and the span overload takes bytes, so they agree on ASCII text and
 * part ways above it.
 */
#include "toolbox/assets/fnv_hash_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Norq {
namespace {

// The conversion from char to uint8_t wraps, so UTF-8 bytes above 0x7F arrive as 128 to 255 even
// where char is signed.
std::vector<uint8_t> Utf8(std::string_view s) { return {s.begin(), s.end()}; }

TEST(FNVHashCodeTest, KnownValuesOverUtf16Units) {
    struct Case {
        const char* text;
        uint32_t h32;
        uint16_t h16;
        uint64_t h64;
    };
    // The 16-bit hash is the 32-bit one folded by xor: for "abc", 0x439C ^ 0x2F4B = 0x6CD7. The
    // last row takes its 32-bit value from the byte overload, which checks one overload against
    // the other.
    const Case cases[] = {
        {"abc", 0x439C2F4Bu, 0x6CD7, 0xD8DCCA186BAFADCBull},
        {"", FNVHashCode::FNV_offset_basis32, 0x1CD9, FNVHashCode::FNV_offset_basis64},
        {"mainuipanel", FNVHashCode::GetStableHash32(Utf8("mainuipanel")), 0, 0xAF24DB0231B7BB12ull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FNVHashCode::GetStableHash32(c.text), c.h32) << c.text;
        EXPECT_EQ(FNVHashCode::GetStableHash64(c.text), c.h64) << c.text;
        // Zero marks a row that gives no 16-bit value.
        if (c.h16) {
            EXPECT_EQ(FNVHashCode::GetStableHash16(c.text), c.h16) << c.text;
        }
    }
    EXPECT_EQ(FNVHashCode::GetStableHash32(std::span<const uint8_t>()), FNVHashCode::FNV_offset_basis32);
    EXPECT_EQ(FNVHashCode::GetStableHash16(std::span<const uint8_t>()), 0x1CD9);
}

TEST(FNVHashCodeTest, UnitsAboveOneByteAreXoredWholeNotAsTheirUtf8Bytes) {
    // U+4E3B is one unit; its UTF-8 form is three bytes.
    EXPECT_EQ(FNVHashCode::GetStableHash32("主"), 0x050C1324u);
    EXPECT_EQ(FNVHashCode::GetStableHash32(Utf8("主")), 0x6CD2E660u);
    // Each half of a surrogate pair is one unit.
    EXPECT_EQ(FNVHashCode::GetStableHash32("😀"), 0x14B54A86u);
    // ASCII text hashes alike either way.
    EXPECT_EQ(FNVHashCode::GetStableHash64("abc"), FNVHashCode::GetStableHash64(Utf8("abc")));
}

}  // namespace
}  // namespace Norq
