#pragma once

#include <cstdint>
#include <span>

namespace Main::Network::Helper {

class BytesHelper {
public:
    // Little-endian unsigned 16-bit value at `offset` of the segment; out-of-range
    // error when the two bytes are not both inside it.
    static uint16_t GetUShort(std::span<const uint8_t> segment, int offset);
};

}  // namespace Main::Network::Helper
