#pragma once
// A collection's documents in memory: their BSON bytes packed into a few growing
// chunks, in insertion order, found by id key through an open-addressing table. A
// replay of a large store then allocates per chunk, not per document. Replaced and
// deleted documents leave garbage in the chunks until it outweighs the live bytes,
// when the live ones are copied into fresh chunks.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Norq::Platform::DocDb::detail {

class CollectionState {
public:
    struct Chunk {
        std::unique_ptr<uint8_t[]> bytes;
        size_t capacity = 0;
        size_t used = 0;
    };
    // The documents present at one instant; the chunks stay alive with it, whatever
    // the collection does meanwhile.
    struct Snapshot {
        std::vector<std::shared_ptr<const Chunk>> chunks;
        std::vector<std::span<const uint8_t>> documents;
    };

    explicit CollectionState(std::string name);

    const std::string& Name() const { return name_; }
    size_t Count() const { return live_; }
    bool Contains(std::string_view key) const;
    // The document's bytes, valid until the next change; empty when there is none.
    std::span<const uint8_t> Get(std::string_view key) const;
    // Inserts or replaces (in place: the document keeps its turn); copies the bytes.
    void Put(std::string_view key, std::span<const uint8_t> bytes);
    bool Remove(std::string_view key);
    Snapshot Take() const;

private:
    struct Slot {
        const uint8_t* data = nullptr;  // nullptr: deleted
        uint32_t size = 0;
        uint32_t hash = 0;
        std::string key;
    };
    static constexpr size_t kNone = SIZE_MAX;

    static uint32_t Hash(std::string_view key);
    // The table position holding the key, or kNone.
    size_t Find(std::string_view key, uint32_t hash) const;
    void InsertIntoTable(uint32_t slot);
    void EraseFromTable(size_t position);
    void RebuildTable(size_t capacity);
    const uint8_t* Keep(std::span<const uint8_t> bytes);
    void CollectGarbage();
    void DropHoles();

    std::string name_;
    std::vector<Slot> slots_;      // insertion order, with holes
    // Slot index + 1 (0: empty) with the key's hash, so a probe reads no slot until the
    // hashes match; the size is a power of two.
    struct Entry {
        uint32_t slot = 0;
        uint32_t hash = 0;
    };
    std::vector<Entry> table_;
    size_t live_ = 0;
    size_t holes_ = 0;
    std::vector<std::shared_ptr<Chunk>> chunks_;
    size_t liveBytes_ = 0;
    size_t garbageBytes_ = 0;
};

}  // namespace Norq::Platform::DocDb::detail
