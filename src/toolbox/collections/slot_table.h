#pragma once
// The table behind both slot collections (the toolbox's and the KCP-over-UDP
// transport's): values under 32-bit handles it issues itself, found by masking the
// handle into a power-of-two array. Handles run from the counter up to maxSize and
// wrap to 1; a full pass of probes doubles the array until it has more slots than
// maxSize. A lookup compares the handle stored in the slot, so a stale handle whose
// slot now holds a newer entry finds nothing.
//
// Walks hold the array they started on and a copy of the value they stand on, so the
// walked code may add (and grow the array) or remove the current entry.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Norq::Game::detail {

[[noreturn]] void ThrowSlotHandleNotFound(uint32_t handle, uint32_t hash);
[[noreturn]] void ThrowSlotInitSize(int32_t initSize);

template <class T>
class SlotTable {
public:
    struct KeyValue {
        uint32_t handle;
        T value;
    };
    using Slots = std::vector<std::optional<KeyValue>>;

    // initSize must be a power of two.
    SlotTable(int32_t initSize, int32_t maxSize) : _maxSize(maxSize) {
        if (initSize <= 0 || (initSize & (initSize - 1)) != 0) ThrowSlotInitSize(initSize);
        Use(std::make_shared<Slots>(static_cast<size_t>(initSize)));
    }
    // One table per owner: a copy would share the array (held by walks) but keep its
    // own counter, and issue handles the other copy already uses.
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;

    size_t SlotCount() const { return mask_ + 1; }
    uint32_t Handle2Hash(uint32_t handle) const { return handle & mask_; }
    // Occupied slots.
    int32_t Count() const { return count_; }

    // Stores value under the next free handle. `handle` follows the probe (the last
    // candidate when the table is full and may not grow, which returns false).
    bool TryAdd(T value, uint32_t& handle) {
        for (;;) {
            const size_t n = SlotCount();
            uint32_t candidate = _handleIndex;
            for (size_t probe = 0; probe < n; ++probe) {
                if (static_cast<int64_t>(candidate) > _maxSize) candidate = 1;
                auto& slot = slots_[Handle2Hash(candidate)];
                if (!slot) {
                    slot.emplace(KeyValue{candidate, std::move(value)});
                    _handleIndex = candidate + 1;
                    ++count_;
                    handle = candidate;
                    return true;
                }
                ++candidate;
                handle = candidate;
            }
            if (static_cast<int64_t>(_maxSize) < static_cast<int64_t>(n)) return false;
            Grow();
        }
    }

    KeyValue* Find(uint32_t handle) {
        auto& slot = slots_[Handle2Hash(handle)];
        return slot && slot->handle == handle ? &*slot : nullptr;
    }
    const KeyValue* Find(uint32_t handle) const { return const_cast<SlotTable*>(this)->Find(handle); }
    // The not-found error "找不到Handle: {0}, hash={1}" when the handle is absent.
    KeyValue& Require(uint32_t handle) {
        if (KeyValue* kv = Find(handle)) return *kv;
        ThrowSlotHandleNotFound(handle, Handle2Hash(handle));
    }
    const KeyValue& Require(uint32_t handle) const { return const_cast<SlotTable*>(this)->Require(handle); }

    bool TryGet(uint32_t handle, T& value) const {
        if (const KeyValue* kv = Find(handle)) {
            value = kv->value;
            return true;
        }
        value = T{};
        return false;
    }

    // Empties the handle's slot when it holds that handle.
    void Remove(uint32_t handle) {
        auto& slot = slots_[Handle2Hash(handle)];
        if (slot && slot->handle == handle) {
            slot.reset();
            --count_;
        }
    }

    // Empties every slot; the counter is the caller's to set.
    void Clear() {
        for (auto& slot : *_arr) slot.reset();
        count_ = 0;
    }

    // Walks the array that exists at its first step, from slot 0 upward, yielding a
    // copy of each occupied slot's value. A value removed from that array is skipped
    // when its slot is reached; an array replaced by growth is not seen.
    class Walk {
    public:
        explicit Walk(const SlotTable* table) : table_(table) {}
        bool MoveNext() {
            if (!arr_) arr_ = table_->_arr;
            while (++index_ < arr_->size()) {
                if (const auto& slot = (*arr_)[index_]) {
                    current_ = slot->value;
                    return true;
                }
            }
            current_ = T{};
            return false;
        }
        const T& Current() const { return current_; }

    private:
        const SlotTable* table_;
        std::shared_ptr<const Slots> arr_;
        size_t index_ = static_cast<size_t>(-1);
        T current_{};
    };

    // Range-for over a Walk.
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = const T&;
        using pointer = const T*;
        iterator() = default;
        explicit iterator(const SlotTable* table) : walk_(table) { done_ = !walk_.MoveNext(); }
        const T& operator*() const { return walk_.Current(); }
        const T* operator->() const { return &walk_.Current(); }
        iterator& operator++() {
            done_ = !walk_.MoveNext();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const { return done_ && other.done_; }

    private:
        Walk walk_{nullptr};
        bool done_ = true;
    };
    iterator begin() const { return iterator(this); }
    iterator end() const { return iterator(); }

protected:
    int32_t _maxSize;
    uint32_t _handleIndex = 1;

private:
    void Use(std::shared_ptr<Slots> arr) {
        _arr = std::move(arr);
        slots_ = _arr->data();
        mask_ = static_cast<uint32_t>(_arr->size() - 1);
    }

    // Twice the slots; each value goes to the slot of its own handle, which is free in
    // the new array because the old one held one entry per lower-bits pattern. Values
    // are copied while a walk still holds the old array, moved otherwise.
    void Grow() {
        auto grown = std::make_shared<Slots>(_arr->size() * 2);
        const uint32_t mask = static_cast<uint32_t>(grown->size() - 1);
        const bool walked = _arr.use_count() > 1;
        for (auto& slot : *_arr) {
            if (!slot) continue;
            if (walked) {
                (*grown)[slot->handle & mask] = slot;
            } else {
                (*grown)[slot->handle & mask] = std::move(slot);
            }
        }
        Use(std::move(grown));
    }

    std::shared_ptr<Slots> _arr;  // shared with the walks; slots_ and mask_ view it
    std::optional<KeyValue>* slots_ = nullptr;
    uint32_t mask_ = 0;
    int32_t count_ = 0;
};

}  // namespace Norq::Game::detail
