// Runs a fuzz target's entry over its seed corpus (NORQ_FUZZ_CORPUS, one input per file)
// and over seeded random mutations of the seeds, so every target builds and runs in the
// normal test build; coverage-guided runs are scripts/fuzz (clang, libFuzzer). The
// entry aborts on anything its parser must never do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(NORQ_FUZZ_CORPUS))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::vector<uint8_t>> seeds;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

void Feed(const std::vector<uint8_t>& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

TEST(NORQ_FUZZ_SUITE, SeedsAndSeededMutations) {
    const std::vector<std::vector<uint8_t>> seeds = Seeds();
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << NORQ_FUZZ_CORPUS;
    for (const auto& seed : seeds) Feed(seed);

    // Byte-level damage plus splices of two seeds; texts of structure (quotes, brackets,
    // digits) so JSON seeds mutate into near-valid JSON too.
    static constexpr char kTokens[] = "\"{}[],:0123456789-.eE \\u0000\xE4\xBD\xA0";
    std::mt19937 rng(39);
    auto below = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> input = seeds[below(seeds.size())];
        const int mutations = 1 + static_cast<int>(rng() % 4);
        for (int m = 0; m < mutations; ++m) {
            const size_t at = below(input.size() + 1);
            switch (rng() % 7) {
                case 0:
                    if (at < input.size()) input[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                    break;
                case 1:
                    if (at < input.size()) input[at] = static_cast<uint8_t>(rng());
                    break;
                case 2: input.resize(at); break;
                case 3: input.insert(input.begin() + at, static_cast<uint8_t>(kTokens[below(sizeof kTokens - 1)])); break;
                case 4:
                    if (at < input.size()) input.erase(input.begin() + at);
                    break;
                case 5: {  // a range of this input repeated
                    const size_t from = below(input.size());
                    const size_t n = below(std::min<size_t>(32, input.size() - from) + 1);
                    const std::vector<uint8_t> range(input.begin() + from, input.begin() + from + n);
                    input.insert(input.begin() + at, range.begin(), range.end());
                    break;
                }
                case 6: {  // the tail of another seed
                    const auto& other = seeds[below(seeds.size())];
                    input.resize(at);
                    input.insert(input.end(), other.begin() + below(other.size()), other.end());
                    break;
                }
            }
        }
        Feed(input);
    }
}

}  // namespace
