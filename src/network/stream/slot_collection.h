#pragma once
// Hands out 32-bit handles (1 .. maxSize, then 1 again; never 0) and finds a value by
// its handle in constant time: the slot of a handle is handle & (Length - 1). The
// KCP-over-UDP transport's channel ids are its handles.
//
// Lookups compare the handle stored in the slot with the one asked for, so a stale
// handle (its value removed, the slot reused) or one never issued is absent instead of
// reaching the unrelated live value that shares its slot.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

namespace Tessel {

template <class T>
class SlotCollection {
public:
    struct KeyValue {
        uint32_t handle;
        T value;  // may be empty: how a handle is reserved before its value exists
    };

private:
    using Slots = std::vector<std::optional<KeyValue>>;

public:
    // initSize must be a power of two.
    SlotCollection(int32_t initSize, int32_t maxSize) : maxSize_(maxSize) {
        if (initSize <= 0 || (initSize & (initSize - 1)) != 0) {
            throw System::ArgumentOutOfRangeException("initSize", "initSize must be a power of two");
        }
        arr_ = std::make_shared<Slots>(static_cast<size_t>(initSize));
    }
    // One table per owner: a copy would share the slots (held for the walks) but keep its
    // own handle counter, and hand out handles the other copy already uses.
    SlotCollection(const SlotCollection&) = delete;
    SlotCollection& operator=(const SlotCollection&) = delete;

    // The number of slots, not of values.
    int32_t Length() const { return static_cast<int32_t>(arr_->size()); }

    bool TryAdd(T value, uint32_t& handle) {
        for (;;) {
            uint32_t h = handleIndex_;
            const size_t length = arr_->size();
            for (size_t probe = 0; probe < length; ++probe) {
                if (static_cast<int64_t>(h) > maxSize_) h = 1;
                auto& slot = (*arr_)[Handle2Hash(h)];
                if (!slot) {
                    handleIndex_ = h + 1;
                    slot.emplace(KeyValue{h, std::move(value)});
                    handle = h;
                    return true;
                }
                ++h;
            }
            if (static_cast<int64_t>(maxSize_) < static_cast<int64_t>(length)) return false;
            Grow();
        }
    }

    bool TryGet(uint32_t handle, T& value) const {
        if (const KeyValue* kv = Find(handle)) {
            value = kv->value;
            return true;
        }
        value = T{};
        return false;
    }

    // Not-found error "找不到Handle: {0}, hash={1}" when the handle is absent.
    const T& operator[](uint32_t handle) const { return Require(handle).value; }
    void Set(uint32_t handle, T value) { Require(handle).value = std::move(value); }

    // Empties the handle's slot when it holds that handle; nothing else changes.
    void Remove(uint32_t handle) {
        auto& slot = (*arr_)[Handle2Hash(handle)];
        if (slot && slot->handle == handle) slot.reset();
    }

    // Empties every slot; handles continue from the last one issued.
    void Clear() {
        for (auto& slot : *arr_) slot.reset();
    }

    // Walks the slot array that exists at its first step, from slot 0 upward, yielding
    // each occupied slot's value (reserved empty values included). A value removed
    // during the walk is skipped; an array replaced by growth is not seen. Current is
    // a copy taken by MoveNext, so a walk may remove the value it stands on.
    class SlotEnumerator {
    public:
        explicit SlotEnumerator(const SlotCollection* owner) : owner_(owner) {}
        bool MoveNext() {
            if (!arr_) arr_ = owner_->arr_;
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
        [[noreturn]] void Reset() { throw System::NotSupportedException(); }
        void Dispose() {}

    private:
        friend class SlotCollection;
        const SlotCollection* owner_;
        std::shared_ptr<const Slots> arr_;
        size_t index_ = static_cast<size_t>(-1);
        T current_{};
    };
    SlotEnumerator GetEnumerator() const { return SlotEnumerator(this); }

    // Range-for over the same walk.
    class iterator {
    public:
        explicit iterator(const SlotCollection* owner) : e_(owner) { done_ = !owner || !e_.MoveNext(); }
        const T& operator*() const { return e_.Current(); }
        iterator& operator++() {
            done_ = !e_.MoveNext();
            return *this;
        }
        bool operator==(const iterator& other) const { return done_ && other.done_; }

    private:
        SlotEnumerator e_;
        bool done_ = true;
    };
    iterator begin() const { return iterator(this); }
    iterator end() const { return iterator(nullptr); }

private:
    size_t Handle2Hash(uint32_t handle) const { return handle & (arr_->size() - 1); }

    const KeyValue* Find(uint32_t handle) const {
        const auto& slot = (*arr_)[Handle2Hash(handle)];
        return slot && slot->handle == handle ? &*slot : nullptr;
    }
    KeyValue& Require(uint32_t handle) {
        return const_cast<KeyValue&>(static_cast<const SlotCollection*>(this)->Require(handle));
    }
    const KeyValue& Require(uint32_t handle) const {
        if (const KeyValue* kv = Find(handle)) return *kv;
        throw System::KeyNotFoundException(
            System::Format("找不到Handle: {0}, hash={1}", handle, static_cast<uint64_t>(Handle2Hash(handle))));
    }

    // Twice the slots; each value goes to the slot of its own handle. Values are copied
    // while a walk still holds the old array, moved otherwise.
    void Grow() {
        auto grown = std::make_shared<Slots>(arr_->size() * 2);
        const size_t mask = grown->size() - 1;
        const bool shared = arr_.use_count() > 1;
        for (auto& slot : *arr_) {
            if (!slot) continue;
            if (shared) {
                (*grown)[slot->handle & mask] = slot;
            } else {
                (*grown)[slot->handle & mask] = std::move(slot);
            }
        }
        arr_ = std::move(grown);
    }

    int32_t maxSize_;
    std::shared_ptr<Slots> arr_;
    uint32_t handleIndex_ = 1;
};

}  // namespace Tessel
