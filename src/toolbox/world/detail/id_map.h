#pragma once
// A map from 64-bit ids to shared objects: open addressing with linear probing on a
// power-of-two table, so a lookup is one hash and, mostly, one slot. Slots hold the
// id and a raw pointer only (16 bytes, four to a cache line); the owning pointers sit
// in a parallel array that lookups never touch. Removal shifts the following run
// back (no tombstones), so lookups stay short after many removals. Values are never
// empty.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Norq::Game::detail {

template <class T>
class IdMap {
public:
    using Value = std::shared_ptr<T>;

    size_t Count() const { return count_; }
    // How many entries were ever removed: while it stays the same, an object found
    // under an id is still the one registered under it.
    uint64_t Removals() const { return removals_; }

    // The object under `id`, or nullptr.
    T* Find(int64_t id) const {
        const size_t i = IndexOf(id);
        return i == kNone ? nullptr : slots_[i].ptr;
    }
    // The owning pointer under `id`, or nullptr.
    const Value* FindShared(int64_t id) const {
        const size_t i = IndexOf(id);
        return i == kNone ? nullptr : &owners_[i];
    }
    bool Contains(int64_t id) const { return IndexOf(id) != kNone; }

    // The same lookup for a caller that keeps, per id, the slot where it was last
    // found (any value at first): that slot is tried first, with neither hash nor
    // probe, and `hint` is updated when it no longer holds the id (removals shift
    // entries, growth rehashes them).
    T* Find(int64_t id, size_t& hint) const {
        if (hint < slots_.size() && slots_[hint].id == id && slots_[hint].ptr != nullptr) return slots_[hint].ptr;
        hint = IndexOf(id);
        return hint == kNone ? nullptr : slots_[hint].ptr;
    }

    // The object in `hint` when that slot holds `id`, else nullptr; never looks
    // further (for reading ahead).
    T* PeekAt(int64_t id, size_t hint) const {
        return hint < slots_.size() && slots_[hint].id == id ? slots_[hint].ptr : nullptr;
    }

    // Starts loading the slot where a lookup of `id` begins (no branch: g++ drops a
    // prefetch under a condition).
    void Prefetch(int64_t id) const { __builtin_prefetch(slots_.data() + Home(id)); }
    // The same for a lookup with a hint: the hinted slot when it is in the table.
    void Prefetch(int64_t id, size_t hint) const {
        __builtin_prefetch(slots_.data() + (hint < slots_.size() ? hint : Home(id)));
    }

    // False (and nothing changes) when `id` is taken.
    bool TryAdd(int64_t id, Value value) {
        if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
        for (size_t i = Home(id);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.ptr == nullptr) {
                s.id = id;
                s.ptr = value.get();
                owners_[i] = std::move(value);
                ++count_;
                return true;
            }
            if (s.id == id) return false;
        }
    }

    // Removes the entry under `id` when it holds `expected` (any value when null);
    // gives the value back, empty when nothing was removed.
    Value Remove(int64_t id, const T* expected = nullptr) {
        size_t i = IndexOf(id);
        if (i == kNone || (expected && slots_[i].ptr != expected)) return nullptr;
        Value out = std::move(owners_[i]);
        slots_[i].ptr = nullptr;
        --count_;
        ++removals_;
        // Shift back every later entry of the run that may live in the gap.
        for (size_t gap = i, j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            Slot& s = slots_[j];
            if (s.ptr == nullptr) break;
            // Movable when its home is not inside (gap, j] on the ring.
            if (((j - Home(s.id)) & mask_) >= ((j - gap) & mask_)) {
                slots_[gap] = s;
                owners_[gap] = std::move(owners_[j]);
                s.ptr = nullptr;
                gap = j;
            }
        }
        return out;
    }

    void Clear() {
        removals_ += count_;
        slots_.clear();
        owners_.clear();
        mask_ = 0;
        shift_ = 63;
        count_ = 0;
    }

private:
    struct Slot {
        int64_t id = 0;
        T* ptr = nullptr;  // empty slot when null
    };
    static constexpr size_t kNone = ~size_t{0};

    // Fibonacci hashing: ids drawn at random and small ids set by hand spread alike.
    size_t Home(int64_t id) const {
        return static_cast<size_t>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }

    size_t IndexOf(int64_t id) const {
        if (count_ == 0) return kNone;
        for (size_t i = Home(id);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.ptr == nullptr) return kNone;
            if (s.id == id) return i;
        }
    }

    void Grow() {
        const size_t size = slots_.empty() ? 16 : slots_.size() * 2;
        std::vector<Slot> oldSlots(size);
        std::vector<Value> oldOwners(size);
        oldSlots.swap(slots_);
        oldOwners.swap(owners_);
        mask_ = size - 1;
        shift_ = 64;
        for (size_t n = size; n > 1; n >>= 1) --shift_;
        for (size_t k = 0; k < oldSlots.size(); ++k) {
            if (oldSlots[k].ptr == nullptr) continue;
            size_t i = Home(oldSlots[k].id);
            while (slots_[i].ptr != nullptr) i = (i + 1) & mask_;
            slots_[i] = oldSlots[k];
            owners_[i] = std::move(oldOwners[k]);
        }
    }

    std::vector<Slot> slots_;
    std::vector<Value> owners_;  // parallel to slots_
    size_t mask_ = 0;
    unsigned shift_ = 63;  // Home() is 0 while there are no slots
    size_t count_ = 0;
    uint64_t removals_ = 0;
};

}  // namespace Norq::Game::detail
