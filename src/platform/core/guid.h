#pragma once
// System::Guid: a 128-bit identifier in .NET's layout (a 32-bit, two 16-bit and
// eight 8-bit fields). ToByteArray() gives the 16-byte form .NET gives, the three
// leading fields in little-endian order.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace System {

class Guid {
public:
    // The empty Guid (all zero).
    Guid() = default;
    // From the 16-byte form (the inverse of ToByteArray).
    explicit Guid(std::span<const uint8_t, 16> bytes);

    // A version 4 (random) Guid from the OS random source.
    static Guid NewGuid();

    std::array<uint8_t, 16> ToByteArray() const;
    // "D" form: "00112233-4455-6677-8899-aabbccddeeff" (lower-case hex).
    std::string ToString() const;

    bool operator==(const Guid&) const = default;

private:
    uint32_t a_ = 0;
    uint16_t b_ = 0;
    uint16_t c_ = 0;
    std::array<uint8_t, 8> d_{};
};

}  // namespace System
