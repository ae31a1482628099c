// Runs the fuzz target's entry over seeded random inputs, so the harness builds and
// runs everywhere; coverage-guided runs need clang (NORQ_FUZZ).
#include <gtest/gtest.h>

#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(KcpDatagramFuzzHarness, SeededRandomInputs) {
    std::mt19937 rng(1200);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> input(1 + rng() % 4000);
        for (auto& b : input) b = static_cast<uint8_t>(rng());
        // Mostly reliable datagrams with headers of conversation 0, so the link's
        // message handling runs too.
        for (size_t at = 1; at + 2 + 25 <= input.size(); at += 2 + 25 + rng() % 64) {
            input[at] = 25 + rng() % 64;
            input[at + 1] = 0;
            input[at + 2] = rng() % 8 ? 1 : static_cast<uint8_t>(rng() % 4);
            for (int j = 0; j < 4; ++j) input[at + 3 + j] = 0;
            input[at + 7] = static_cast<uint8_t>(81 + rng() % 4);
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}

}  // namespace
