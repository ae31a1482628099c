/*
 * Keeps a collection's documents as raw bytes under string keys. Bytes are appended to shared
 * chunks, slots hold pointer, size and key in insertion order, and an open-addressing table maps a
 * key's hash to its slot. Replacing or removing a document leaves its old bytes untouched as
 * garbage until enough piles up to copy the live ones into a fresh chunk. Since stored bytes are
 * never overwritten, a snapshot only has to share ownership of the chunks.
 */
#include "platform/docdb/collection_state.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace Norq::Platform::DocDb::detail {

namespace {
constexpr size_t kFirstChunk = 4 * 1024;
constexpr size_t kLargestChunk = 1024 * 1024;
constexpr size_t kGarbageFloor = 64 * 1024;  // less garbage than this is never collected
}  // namespace

CollectionState::CollectionState(std::string name) : name_(std::move(name)) {}

uint32_t CollectionState::Hash(std::string_view key) {
    const size_t h = std::hash<std::string_view>{}(key);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Returns a position in the table, not a slot index. The probe ends because Put keeps at least
// half the entries empty.
size_t CollectionState::Find(std::string_view key, uint32_t hash) const {
    if (table_.empty()) return kNone;
    const size_t mask = table_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Entry e = table_[i];
        if (e.slot == 0) return kNone;
        if (e.hash == hash && slots_[e.slot - 1].key == key) return i;
    }
}

// The key must not be in the table yet, and a free entry must exist.
void CollectionState::InsertIntoTable(uint32_t slot) {
    const size_t mask = table_.size() - 1;
    const uint32_t hash = slots_[slot].hash;
    size_t i = hash & mask;
    while (table_[i].slot != 0) i = (i + 1) & mask;
    // Stored plus one, so that 0 can mean an empty entry.
    table_[i] = Entry{slot + 1, hash};
}

// Linear probing without tombstones: later entries of the run move back into the gap.
void CollectionState::EraseFromTable(size_t position) {
    const size_t mask = table_.size() - 1;
    size_t gap = position;
    size_t j = position;
    for (;;) {
        table_[gap] = Entry{};
        for (;;) {
            j = (j + 1) & mask;
            if (table_[j].slot == 0) return;
            const size_t home = table_[j].hash & mask;
            // The entry at j may fill the gap unless its home lies cyclically in (gap, j].
            const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
            if (!stays) break;
        }
        // With homes 5, 5, 6 at positions 5, 6, 7, erasing 5 moves the other two down to 5 and 6
        // and empties 7. A gap left inside the run would make Find stop too early.
        table_[gap] = table_[j];
        gap = j;
    }
}

void CollectionState::RebuildTable(size_t capacity) {
    table_.assign(capacity, Entry{});
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].data) InsertIntoTable(static_cast<uint32_t>(i));
    }
}

// Copies the bytes and counts them as live; a replaced document's old size is the caller's to
// subtract. With 96 bytes left in a 4096-byte chunk, a 200-byte document opens one of 8192.
const uint8_t* CollectionState::Keep(std::span<const uint8_t> bytes) {
    if (chunks_.empty() || chunks_.back()->capacity - chunks_.back()->used < bytes.size()) {
        const size_t grown = chunks_.empty() ? kFirstChunk : std::min(kLargestChunk, chunks_.back()->capacity * 2);
        auto chunk = std::make_shared<Chunk>();
        chunk->capacity = std::max(grown, bytes.size());
        chunk->bytes.reset(new uint8_t[chunk->capacity]);
        chunks_.push_back(std::move(chunk));
    }
    Chunk& c = *chunks_.back();
    uint8_t* at = c.bytes.get() + c.used;
    std::memcpy(at, bytes.data(), bytes.size());
    c.used += bytes.size();
    liveBytes_ += bytes.size();
    return at;
}

bool CollectionState::Contains(std::string_view key) const { return Find(key, Hash(key)) != kNone; }

// The span points into a chunk, so a later Put or Remove may free it by collecting garbage, unless
// a snapshot shares that chunk.
std::span<const uint8_t> CollectionState::Get(std::string_view key) const {
    const size_t at = Find(key, Hash(key));
    if (at == kNone) return {};
    const Slot& s = slots_[table_[at].slot - 1];
    return {s.data, s.size};
}

void CollectionState::Put(std::string_view key, std::span<const uint8_t> bytes) {
    const uint32_t hash = Hash(key);
    // Grown first, so the probe that misses the key also finds its place.
    if ((live_ + 1) * 2 > table_.size()) RebuildTable(std::max<size_t>(16, table_.size() * 2));
    const size_t mask = table_.size() - 1;
    size_t i = hash & mask;
    for (; table_[i].slot != 0; i = (i + 1) & mask) {
        if (table_[i].hash != hash || slots_[table_[i].slot - 1].key != key) continue;
        Slot& s = slots_[table_[i].slot - 1];
        garbageBytes_ += s.size;
        liveBytes_ -= s.size;
        s.data = Keep(bytes);
        s.size = static_cast<uint32_t>(bytes.size());
        CollectGarbage();
        return;
    }
    slots_.push_back(Slot{Keep(bytes), static_cast<uint32_t>(bytes.size()), hash, std::string(key)});
    table_[i] = Entry{static_cast<uint32_t>(slots_.size()), hash};
    ++live_;
}

bool CollectionState::Remove(std::string_view key) {
    const size_t at = Find(key, Hash(key));
    if (at == kNone) return false;
    Slot& s = slots_[table_[at].slot - 1];
    EraseFromTable(at);
    garbageBytes_ += s.size;
    liveBytes_ -= s.size;
    // Null data marks the hole; the slot stays so that the indexes held in the table remain right.
    s = Slot{};
    --live_;
    ++holes_;
    if (holes_ > 64 && holes_ * 2 > slots_.size()) DropHoles();
    CollectGarbage();
    return true;
}

void CollectionState::DropHoles() {
    std::erase_if(slots_, [](const Slot& s) { return s.data == nullptr; });
    holes_ = 0;
    // Erasing shifted the later slots, so every stored index is stale.
    RebuildTable(table_.size());
}

void CollectionState::CollectGarbage() {
    // Garbage must also outweigh live bytes: 70 KiB is collected beside 50 KiB live, but not
    // beside 200 KiB.
    if (garbageBytes_ < kGarbageFloor || garbageBytes_ <= liveBytes_) return;
    auto chunk = std::make_shared<Chunk>();
    chunk->capacity = std::max(liveBytes_, kFirstChunk);
    chunk->bytes.reset(new uint8_t[chunk->capacity]);
    for (Slot& s : slots_) {
        if (!s.data) continue;
        uint8_t* at = chunk->bytes.get() + chunk->used;
        std::memcpy(at, s.data, s.size);
        chunk->used += s.size;
        s.data = at;
    }
    // Snapshots taken earlier keep the old chunks.
    chunks_.clear();
    chunks_.push_back(std::move(chunk));
    garbageBytes_ = 0;
}

CollectionState::Snapshot CollectionState::Take() const {
    Snapshot snapshot;
    // Sharing the chunks keeps the pointers below valid after later changes; new documents only go
    // into space past the bytes already used.
    snapshot.chunks.assign(chunks_.begin(), chunks_.end());
    snapshot.documents.reserve(live_);
    for (const Slot& s : slots_) {
        if (s.data) snapshot.documents.emplace_back(s.data, s.size);
    }
    return snapshot;
}

}  // namespace Norq::Platform::DocDb::detail
