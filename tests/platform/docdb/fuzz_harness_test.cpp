// Runs the fuzz target's entry over seeded random mutations of a valid store, so the
// harness builds and runs everywhere; coverage-guided runs need clang (NORQ_FUZZ).
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <vector>

#include "platform/docdb/document_database.h"

// The entry calls abort when an opened store breaks a promise, so a failure ends the whole test
// program instead of failing one expectation.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using namespace Norq::Platform::DocDb;

// Mixes nested documents, arrays, binary, dates and object ids so that mutations can land in many
// kinds of field; the blob grows from 0 to 11 bytes. Fresh object ids go in on each run, so the
// seed below repeats the choice of mutations but not each input byte.
std::vector<uint8_t> ValidStore() {
    auto stream = std::make_shared<System::IO::MemoryStream>();
    DocumentDatabase db(stream);
    auto a = db.GetCollection("players");
    auto b = db.GetCollection("背包");
    for (int32_t i = 0; i < 12; ++i) {
        a.Insert(BsonDocument{{"_id", i},
                              {"name", "玩家" + std::to_string(i)},
                              {"pos", BsonDocument{{"x", i * 0.5}, {"y", -1.0}, {"z", 0.25}}},
                              {"tags", BsonArray{"a", BsonArray{1, 2}, BsonDocument{{"k", nullptr}}}},
                              {"blob", BsonBinary{0, std::vector<uint8_t>(i, 0xAB)}},
                              {"when", BsonDateTime{1700000000000 + i}}});
        b.Insert(BsonDocument{{"slot", i}, {"oid", ObjectId::NewObjectId()}});
    }
    a.Update(BsonDocument{{"_id", 3}, {"name", "changed"}});
    a.Delete(BsonValue(5));
    return stream->ToArray();
}

// Gives every record that still fits its checksum again, so mutated contents reach the
// document checks instead of stopping at the first checksum mismatch.
void Reseal(std::vector<uint8_t>& store) {
    for (size_t at = 8; at + 8 <= store.size();) {
        const uint32_t length =
            store[at] | store[at + 1] << 8 | store[at + 2] << 16 | static_cast<uint32_t>(store[at + 3]) << 24;
        // The loop condition keeps at + 8 within the size, so the subtraction cannot wrap. Past a
        // length that does not fit, no further record start is known.
        if (length > store.size() - at - 8) return;
        // The checksum runs over the four length bytes and then the body, skipping its own field,
        // so a length changed by a mutation is sealed in as well.
        const uint32_t crc =
            static_cast<uint32_t>(crc32(crc32(0L, store.data() + at, 4), store.data() + at + 8, length));
        for (int i = 0; i < 4; ++i) store[at + 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
        at += 8 + length;
    }
}

TEST(DocDbFuzzHarness, SeededMutationsOfAValidStore) {
    const std::vector<uint8_t> valid = ValidStore();
    std::mt19937 rng(3021);
    // Gives 0 to n - 1, and 0 for n = 0, where the remainder would divide by zero.
    auto below = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    LLVMFuzzerTestOneInput(valid.data(), valid.size());
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> input = valid;
        const int mutations = 1 + static_cast<int>(rng() % 6);
        // A cut or an erase can leave no bytes, and then the other cases would have nothing to
        // index.
        for (int m = 0; m < mutations && !input.empty(); ++m) {
            switch (rng() % 7) {
                case 0: input[below(input.size())] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
                case 1: input[below(input.size())] = static_cast<uint8_t>(rng()); break;
                case 2: input.resize(below(input.size() + 1)); break;
                case 3: {  // a record length (or any u32) set to something large
                    const size_t at = below(input.size());
                    // Either all ones or a value below 2^25, written low byte first and cut off at
                    // the end of the input.
                    const uint32_t v = rng() % 2 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng() % (1u << 25));
                    for (size_t i = 0; i < 4 && at + i < input.size(); ++i) input[at + i] = static_cast<uint8_t>(v >> (8 * i));
                    break;
                }
                case 4: {  // a range repeated
                    const size_t from = below(input.size());
                    const size_t n = below(std::min<size_t>(64, input.size() - from) + 1);
                    input.insert(input.begin() + below(input.size()), input.begin() + from, input.begin() + from + n);
                    break;
                }
                case 5: input.insert(input.begin() + below(input.size()), static_cast<uint8_t>(rng())); break;
                case 6: input.erase(input.begin() + below(input.size())); break;
            }
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
        // The first run may stop at wrong checksums; the second gets past them with the same
        // mutated contents.
        Reseal(input);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    for (int round = 0; round < 100; ++round) {
        std::vector<uint8_t> input(below(300));
        for (auto& byte : input) byte = static_cast<uint8_t>(rng());
        // About half of the inputs that are long enough get the store's first four letters, so
        // they are not turned away at once; the bytes after them stay random.
        if (input.size() >= 4 && rng() % 2) input[0] = 'N', input[1] = 'Q', input[2] = 'D', input[3] = 'B';
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}

}  // namespace
