// Runs the fuzz target's entry over seeded random inputs, so the harness builds and
// runs everywhere; coverage-guided runs need clang (NORQ_FUZZ).
#include <gtest/gtest.h>

#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(KcpFuzzHarness, SeededRandomInputs) {
    std::mt19937 rng(4109);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> input(1 + rng() % 4000);
        for (auto& b : input) b = static_cast<uint8_t>(rng());
        // Mostly well-formed headers of conversation 0 so the deeper paths run too.
        for (size_t at = 1; at + 2 + 24 <= input.size(); at += 2 + 24 + rng() % 64) {
            input[at] = 24 + rng() % 64;
            input[at + 1] = 0;
            for (int j = 0; j < 4; ++j) input[at + 2 + j] = 0;
            input[at + 6] = static_cast<uint8_t>(81 + rng() % 4);
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}

}  // namespace
