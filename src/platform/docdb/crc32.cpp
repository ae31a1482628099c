/*
 * Computes a chained CRC-32 with tables built at compile time: sixteen bytes a step on
 * little-endian machines, then byte by byte for the rest, or for the whole input on other
 * machines.
 */
#include "platform/docdb/crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace Norq::Platform::DocDb::detail {

namespace {

// Table k gives the effect of a byte followed by k zero bytes (slicing by sixteen).
using Tables = std::array<std::array<uint32_t, 256>, 16>;

constexpr Tables MakeTables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // Carries each entry of the table before over one more zero byte, so t[k - 1] must be complete
    // before t[k] is begun.
    for (size_t k = 1; k < 16; ++k) {
        for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes) {
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    // Undoes the inversion that ended the previous call; a first call passes 0 and so starts from
    // all ones.
    crc = ~crc;
    if constexpr (std::endian::native == std::endian::little) {
        const auto& t = kTables;
        while (n >= 16) {
            uint64_t a, b;
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + 8, 8);
            // The running CRC reaches only the first four bytes. The first byte has fifteen behind
            // it, hence t[15]; the last has none, hence t[0].
            a ^= crc;
            crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][(a >> 24) & 0xFF] ^
                  t[11][(a >> 32) & 0xFF] ^ t[10][(a >> 40) & 0xFF] ^ t[9][(a >> 48) & 0xFF] ^ t[8][a >> 56] ^
                  t[7][b & 0xFF] ^ t[6][(b >> 8) & 0xFF] ^ t[5][(b >> 16) & 0xFF] ^ t[4][(b >> 24) & 0xFF] ^
                  t[3][(b >> 32) & 0xFF] ^ t[2][(b >> 40) & 0xFF] ^ t[1][(b >> 48) & 0xFF] ^ t[0][b >> 56];
            p += 16;
            n -= 16;
        }
    }
    while (n--) crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace Norq::Platform::DocDb::detail
