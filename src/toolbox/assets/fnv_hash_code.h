#pragma once
// Stable FNV-1 hashes (multiply, then XOR) of texts and bytes in 16, 32 and 64 bits.
// A text is hashed over its UTF-16 code units, each XORed whole, as C# sees a string;
// the units are walked straight from the UTF-8 text, without a converted copy. Asset
// keys of templates, scenes and sprite atlases are the 64-bit hash of a normalised name.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/text.h"

namespace Norq {

class FNVHashCode {
public:
    static constexpr uint32_t FNV_offset_basis32 = 2166136261u;
    static constexpr uint32_t FNV_prime32 = 16777619u;
    static constexpr uint64_t FNV_offset_basis64 = 14695981039346656037ull;
    static constexpr uint64_t FNV_prime64 = 1099511628211ull;

    static uint32_t GetStableHash32(std::string_view txt) {
        uint32_t h = FNV_offset_basis32;
        System::Text::ForEachUtf16Unit(txt, [&h](char16_t unit) { h = (h * FNV_prime32) ^ unit; });
        return h;
    }
    static uint64_t GetStableHash64(std::string_view txt) {
        uint64_t h = FNV_offset_basis64;
        System::Text::ForEachUtf16Unit(txt, [&h](char16_t unit) { h = (h * FNV_prime64) ^ unit; });
        return h;
    }
    // The low 16 bits of the 32-bit hash folded onto its high 16.
    static uint16_t GetStableHash16(std::string_view txt) { return Fold(GetStableHash32(txt)); }

    static uint32_t GetStableHash32(std::span<const uint8_t> bytes) {
        uint32_t h = FNV_offset_basis32;
        for (uint8_t b : bytes) h = (h * FNV_prime32) ^ b;
        return h;
    }
    static uint64_t GetStableHash64(std::span<const uint8_t> bytes) {
        uint64_t h = FNV_offset_basis64;
        for (uint8_t b : bytes) h = (h * FNV_prime64) ^ b;
        return h;
    }
    static uint16_t GetStableHash16(std::span<const uint8_t> bytes) { return Fold(GetStableHash32(bytes)); }

private:
    static uint16_t Fold(uint32_t h) { return static_cast<uint16_t>((h ^ (h >> 16)) & 0xFFFF); }
};

}  // namespace Norq
