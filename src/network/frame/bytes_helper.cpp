/*
 * Joins two neighbouring bytes into a 16-bit value, low byte first, so the bytes 0x34 0x12 read as
 * 0x1234.
 */
#include "network/frame/bytes_helper.h"

#include "platform/core/exceptions.h"

namespace Main::Network::Helper {

uint16_t BytesHelper::GetUShort(std::span<const uint8_t> segment, int offset) {
    if (offset < 0 || static_cast<size_t>(offset) + 2 > segment.size()) {
        throw System::ArgumentOutOfRangeException("index");
    }
    return static_cast<uint16_t>(segment[offset] | (segment[offset + 1] << 8));
}

}  // namespace Main::Network::Helper
