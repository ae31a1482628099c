#pragma once
// The image format of supplementary metadata (our own; header-only so build tools can
// write images without linking libnorq). Little-endian:
//
//   "NQMD" | u16 version (1) | u16 name length | name (UTF-8) | u32 payload length | payload
//
// The image ends exactly after its payload.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Norq::Platform::HotUpdate {

struct MetadataImageFormat {
    static constexpr char Magic[4] = {'N', 'Q', 'M', 'D'};
    static constexpr uint16_t Version = 1;
    // Magic, version and name length: what must be there before anything else is read.
    static constexpr size_t FixedHeader = 8;

    static std::vector<uint8_t> Build(std::string_view name, std::span<const uint8_t> payload,
                                      uint16_t version = Version) {
        std::vector<uint8_t> out(Magic, Magic + 4);
        auto put = [&out](uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        put(version, 2);
        put(name.size(), 2);
        out.insert(out.end(), name.begin(), name.end());
        put(payload.size(), 4);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }
};

}  // namespace Norq::Platform::HotUpdate
