/*
 * Converts Guids between their fields, the 16-byte form and text, and makes random ones from a
 * per-thread pool of kernel bytes.
 */
#include "platform/core/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace System {

namespace {

// Random bytes from the kernel, drawn a block at a time: one system call serves
// many Guids (a world creates one per entity and component).
void FillRandom(uint8_t* out, size_t size) {
    // The unused bytes are the last `left` of the pool. With left at 250, a 16-byte request copies
    // from offset 6 and leaves 234.
    thread_local uint8_t pool[256];
    thread_local size_t left = 0;
    while (size > 0) {
        if (left == 0) {
            // getrandom may return fewer bytes than asked, so the fill repeats until the pool is
            // full. `left` is set only afterwards, so a throw leaves the pool marked empty.
            size_t got = 0;
            while (got < sizeof pool) {
                const ssize_t n = getrandom(pool + got, sizeof pool - got, 0);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw std::system_error(errno, std::generic_category(), "getrandom");
                }
                got += static_cast<size_t>(n);
            }
            left = sizeof pool;
        }
        // A request may span a refill: with 10 bytes left, 16 are served as 10 plus 6 from the new
        // block.
        const size_t take = size < left ? size : left;
        std::memcpy(out, pool + (sizeof pool - left), take);
        // Used bytes are not handed out twice.
        std::memset(pool + (sizeof pool - left), 0, take);
        left -= take;
        out += take;
        size -= take;
    }
}

}  // namespace

Guid::Guid(std::span<const uint8_t, 16> bytes) {
    // Lowest byte first: 33 22 11 00 gives 0x00112233, which ToString prints as "00112233".
    a_ = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    b_ = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
    c_ = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
    for (size_t i = 0; i < 8; ++i) d_[i] = bytes[8 + i];
}

Guid Guid::NewGuid() {
    std::array<uint8_t, 16> bytes;
    FillRandom(bytes.data(), bytes.size());
    Guid g{std::span<const uint8_t, 16>(bytes)};
    // Replaces the top four bits: 0xABCD becomes 0x4BCD, so the third text group starts with 4.
    g.c_ = static_cast<uint16_t>((g.c_ & 0x0FFF) | 0x4000);    // version 4
    g.d_[0] = static_cast<uint8_t>((g.d_[0] & 0x3F) | 0x80);  // RFC 4122 variant
    return g;
}

std::array<uint8_t, 16> Guid::ToByteArray() const {
    std::array<uint8_t, 16> out;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(a_ >> (8 * i));
    out[4] = static_cast<uint8_t>(b_);
    out[5] = static_cast<uint8_t>(b_ >> 8);
    out[6] = static_cast<uint8_t>(c_);
    out[7] = static_cast<uint8_t>(c_ >> 8);
    for (size_t i = 0; i < 8; ++i) out[8 + i] = d_[i];
    return out;
}

std::string Guid::ToString() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(36);
    auto put = [&](uint64_t v, int digits) {
        // Highest digit first, keeping leading zeros: put(0x1F, 4) appends "001f".
        for (int i = digits - 1; i >= 0; --i) s += kHex[(v >> (4 * i)) & 0xF];
    };
    put(a_, 8);
    s += '-';
    put(b_, 4);
    s += '-';
    put(c_, 4);
    s += '-';
    put(d_[0], 2);
    put(d_[1], 2);
    s += '-';
    for (size_t i = 2; i < 8; ++i) put(d_[i], 2);
    return s;
}

}  // namespace System
