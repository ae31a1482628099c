// Runs the fuzz target's entry over seeded random inputs, so the harness builds and
// runs everywhere; coverage-guided runs need clang (NORQ_FUZZ).
#include <gtest/gtest.h>

#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// Mostly datagrams of the right shape for the live channels (1 is the client channel,
// conversation 101; 2 the server channel, conversation 2), so the deeper paths run.
std::vector<uint8_t> Datagram(std::mt19937& rng) {
    std::vector<uint8_t> d;
    static const uint8_t types[] = {1, 3, 4, 4, 4, 4, 4, 4, 4, 6, 8, 10, 0, 2, 16};
    d.push_back(rng() % 8 ? types[rng() % std::size(types)] : static_cast<uint8_t>(rng()));
    if (d[0] == 1 || d[0] == 3) d.push_back(static_cast<uint8_t>(rng() % 3));
    const uint32_t ids[] = {1, 2, 0, 99, static_cast<uint32_t>(rng())};
    const uint32_t id = ids[rng() % std::size(ids)];
    Put32(d, id);
    if ((d[0] & ~2) == 4) {
        for (int s = 0, n = 1 + rng() % 3; s < n; ++s) {
            Put32(d, rng() % 6 ? (id == 1 ? 101 : 2) : static_cast<uint32_t>(rng()));
            d.push_back(static_cast<uint8_t>(rng() % 3 ? 81 : 81 + rng() % 5));
            d.push_back(static_cast<uint8_t>(rng() % 4 ? 0 : rng() % 3));
            d.push_back(static_cast<uint8_t>(rng()));
            d.push_back(static_cast<uint8_t>(rng() % 2));
            Put32(d, rng() % 1000);
            Put32(d, rng() % 3);  // sequence number near the next expected
            Put32(d, rng() % 2);  // una within what the target sent
            const uint32_t len = rng() % 5 ? rng() % 40 : static_cast<uint32_t>(rng());
            Put32(d, len);
            for (uint32_t j = 0; j < len && j < 64; ++j) d.push_back(rng() % 16 ? static_cast<uint8_t>(rng()) : 0xEE);
        }
    } else {
        for (int j = 0, n = rng() % 8; j < n; ++j) d.push_back(static_cast<uint8_t>(rng()));
    }
    if (rng() % 10 == 0) d.resize(rng() % (d.size() + 1));
    return d;
}

TEST(TesselDatagramFuzzHarness, SeededRandomInputs) {
    std::mt19937 rng(1112);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> input;
        for (int r = 0, records = 1 + rng() % 60; r < records; ++r) {
            const uint8_t op = static_cast<uint8_t>(rng());
            std::vector<uint8_t> bytes;
            if ((op & 3) < 2) {
                bytes = rng() % 10 ? Datagram(rng) : std::vector<uint8_t>(rng() % 1300, static_cast<uint8_t>(rng()));
            } else if ((op & 3) == 3) {
                bytes.resize(rng() % 3000);
                for (auto& b : bytes) b = static_cast<uint8_t>(rng());
            }
            input.push_back(op);
            input.push_back(static_cast<uint8_t>(bytes.size()));
            input.push_back(static_cast<uint8_t>(bytes.size() >> 8));
            input.insert(input.end(), bytes.begin(), bytes.end());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}

}  // namespace
