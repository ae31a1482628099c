#pragma once
// The store's record checksum: CRC-32 as zlib's crc32 computes it (reflected
// polynomial 0xEDB88320, inverted in and out; chaining calls checksums the
// concatenation). Records are short, where zlib walks byte by byte; sixteen bytes a
// step here make the replay's checksums several times cheaper.

#include <cstdint>
#include <span>

namespace Norq::Platform::DocDb::detail {

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace Norq::Platform::DocDb::detail
