#pragma once
// A map from 64-bit ids to shared objects: open addressing with linear probing on a
// power-of-two table, so a lookup is one hash and, mostly, one slot. A slot is empty
// when its value is empty; values are never empty. Removal shifts the following
// run back (no tombstones), so lookups stay short after many removals.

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

    // The object under `id`, or nullptr.
    T* Find(int64_t id) const {
        if (count_ == 0) return nullptr;
        for (size_t i = Home(id);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.value) return nullptr;
            if (s.id == id) return s.value.get();
        }
    }
    const Value* FindShared(int64_t id) const {
        if (count_ == 0) return nullptr;
        for (size_t i = Home(id);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.value) return nullptr;
            if (s.id == id) return &s.value;
        }
    }
    bool Contains(int64_t id) const { return Find(id) != nullptr; }

    // False (and nothing changes) when `id` is taken.
    bool TryAdd(int64_t id, Value value) {
        if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
        for (size_t i = Home(id);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.value) {
                s.id = id;
                s.value = std::move(value);
                ++count_;
                return true;
            }
            if (s.id == id) return false;
        }
    }

    // Removes the entry under `id` when it holds `expected` (any value when null);
    // gives the value back, empty when nothing was removed.
    Value Remove(int64_t id, const T* expected = nullptr) {
        if (count_ == 0) return nullptr;
        size_t i = Home(id);
        for (;; i = (i + 1) & mask_) {
            if (!slots_[i].value) return nullptr;
            if (slots_[i].id == id) break;
        }
        if (expected && slots_[i].value.get() != expected) return nullptr;
        Value out = std::move(slots_[i].value);
        --count_;
        // Shift back every later entry of the run that may live in the gap.
        for (size_t gap = i, j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            Slot& s = slots_[j];
            if (!s.value) break;
            const size_t home = Home(s.id);
            // Movable when its home is not inside (gap, j] on the ring.
            if (((j - home) & mask_) >= ((j - gap) & mask_)) {
                slots_[gap].id = s.id;
                slots_[gap].value = std::move(s.value);
                gap = j;
            }
        }
        return out;
    }

    // Every value, in table order.
    template <class F>
    void ForEach(F&& f) const {
        for (const Slot& s : slots_) {
            if (s.value) f(s.id, s.value);
        }
    }

    void Clear() {
        slots_.clear();
        mask_ = 0;
        count_ = 0;
    }

private:
    struct Slot {
        int64_t id = 0;
        Value value;
    };

    // Fibonacci hashing: ids drawn at random and small ids set by hand spread alike.
    size_t Home(int64_t id) const {
        return static_cast<size_t>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }

    void Grow() {
        const size_t size = slots_.empty() ? 16 : slots_.size() * 2;
        std::vector<Slot> old(size);
        old.swap(slots_);
        mask_ = size - 1;
        shift_ = 64;
        for (size_t n = size; n > 1; n >>= 1) --shift_;
        for (Slot& s : old) {
            if (!s.value) continue;
            size_t i = Home(s.id);
            while (slots_[i].value) i = (i + 1) & mask_;
            slots_[i] = std::move(s);
        }
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    unsigned shift_ = 64;
    size_t count_ = 0;
};

}  // namespace Norq::Game::detail
