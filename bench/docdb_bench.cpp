// Opening a document store: the replay of 100,000 small documents against the floor
// of any replay, a plain read of the same bytes in the same chunks plus their CRC-32.
#include <benchmark/benchmark.h>

#include <bson/bson.h>
#include <zlib.h>

#include <memory>
#include <vector>

#include "platform/docdb/document_database.h"

namespace {

using namespace Norq::Platform::DocDb;

constexpr int kDocuments = 100'000;

// Read-only over the store's bytes: opening a whole store writes nothing.
const std::shared_ptr<System::IO::MemoryStream>& Store() {
    static const auto stream = [] {
        auto s = std::make_shared<System::IO::MemoryStream>();
        DocumentDatabase db(s);
        auto players = db.GetCollection("players");
        for (int32_t i = 0; i < kDocuments; ++i) {
            players.Insert(BsonDocument{{"name", "player_" + std::to_string(i)},
                                        {"level", i % 100},
                                        {"score", i * 1.5},
                                        {"pos", BsonDocument{{"x", i * 0.25}, {"y", 0.5}, {"z", -1.0}}}});
        }
        return std::make_shared<System::IO::MemoryStream>(s->ToArray(), false);
    }();
    return stream;
}

void OpenStore(benchmark::State& state) {
    const auto& stream = Store();
    for (auto _ : state) {
        DocumentDatabase db(stream);
        benchmark::DoNotOptimize(db.GetCollection("players").Count());
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
    state.SetBytesProcessed(state.iterations() * stream->Length());
}
BENCHMARK(OpenStore)->Unit(benchmark::kMillisecond);

void ReadAndCrcBaseline(benchmark::State& state) {
    const auto& stream = Store();
    std::vector<uint8_t> chunk(256 * 1024);
    for (auto _ : state) {
        stream->SetPosition(0);
        uLong crc = crc32(0L, Z_NULL, 0);
        while (const size_t n = stream->Read(chunk)) crc = crc32(crc, chunk.data(), static_cast<uInt>(n));
        benchmark::DoNotOptimize(crc);
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
    state.SetBytesProcessed(state.iterations() * stream->Length());
}
BENCHMARK(ReadAndCrcBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// What the replay cannot avoid beyond the baseline: each record's own CRC-32 (short
// inputs take zlib's byte-at-a-time path) and libbson's validation of each document.
void PerRecordCrcAndValidation(benchmark::State& state) {
    const auto& stream = Store();
    const std::span<const uint8_t> bytes = stream->GetBuffer();
    const bool validate = state.range(0) != 0;
    for (auto _ : state) {
        uLong sum = 0;
        for (size_t at = 8; at + 8 <= bytes.size();) {
            const uint32_t length = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
            const uint8_t* body = bytes.data() + at + 8;
            sum += crc32(crc32(0L, bytes.data() + at, 4), body, length);
            if (validate) {
                const size_t nameSize = body[1];
                bson_t doc;
                size_t offset = 0;
                if (bson_init_static(&doc, body + 2 + nameSize, length - 2 - nameSize))
                    sum += bson_validate(&doc, BSON_VALIDATE_NONE, &offset);
            }
            at += 8 + length;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(PerRecordCrcAndValidation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
