#pragma once
// SlotCollection<T>: stores values under 32-bit handles it issues itself and finds
// them again by masking the handle into a power-of-two table. Handles run from 1 to
// maxSize and wrap to 1; the table doubles until it holds more slots than maxSize.
// A lookup compares the handle stored in the slot, so a stale handle whose slot now
// holds a newer entry finds nothing instead of that entry.

#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/type_builder.h"

namespace Norq::Game {

namespace detail {
[[noreturn]] void ThrowSlotHandleNotFound(uint32_t handle, uint32_t hash);
[[noreturn]] void ThrowSlotInitSize(int32_t initSize);
}  // namespace detail

template <class T>
class SlotCollection : public virtual System::Object {
    NORQ_GENERIC_OBJECT(SlotCollection)
public:
    struct KeyValue {
        uint32_t handle;
        T value;
    };

    // initSize is the first slot count and must be a power of two.
    SlotCollection(int32_t initSize, int32_t maxSize) : _maxSize(maxSize) {
        if (initSize <= 0 || (initSize & (initSize - 1)) != 0) detail::ThrowSlotInitSize(initSize);
        _arr.resize(static_cast<size_t>(initSize));
    }

    // The number of occupied slots.
    int32_t Lenght() const { return Lenght_; }
    uint32_t Handle2Hash(uint32_t handle) const { return handle & static_cast<uint32_t>(_arr.size() - 1); }

    // Stores value under a new handle; false when the table is full and may not grow.
    bool TryAdd(T value, uint32_t& handle) {
        for (;;) {
            const size_t n = _arr.size();
            uint32_t candidate = _handleIndex;
            for (size_t probe = 0; probe < n; ++probe) {
                if (candidate > static_cast<uint32_t>(_maxSize)) candidate = 1;
                auto& slot = _arr[Handle2Hash(candidate)];
                if (!slot) {
                    slot.emplace(KeyValue{candidate, std::move(value)});
                    _handleIndex = candidate + 1;
                    _lastHandle = candidate;
                    ++Lenght_;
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

    // The value stored under handle; a key-not-found error when there is none.
    T& operator[](uint32_t handle) { return Find(handle); }
    const T& operator[](uint32_t handle) const { return const_cast<SlotCollection*>(this)->Find(handle); }

    bool TryGet(uint32_t handle, T& value) const {
        const auto& slot = _arr[Handle2Hash(handle)];
        if (slot && slot->handle == handle) {
            value = slot->value;
            return true;
        }
        value = T();
        return false;
    }

    // Empties the handle's slot; an unknown handle changes nothing.
    void Remove(uint32_t handle) {
        auto& slot = _arr[Handle2Hash(handle)];
        if (slot && slot->handle == handle) {
            slot.reset();
            --Lenght_;
        }
    }

    // Empties every slot; the next handle issued is 0.
    void Clear() {
        for (auto& slot : _arr) slot.reset();
        _handleIndex = 0;
        Lenght_ = 0;
    }

    // The value added by the most recent successful TryAdd (an error once removed).
    T& GetLastElement() { return Find(_lastHandle); }

    // Walks the values of the occupied slots, in slot order.
    class iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(std::optional<KeyValue>* at, std::optional<KeyValue>* end) : at_(at), end_(end) { Skip(); }
        T& operator*() const { return (*at_)->value; }
        T* operator->() const { return &(*at_)->value; }
        iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }

    private:
        void Skip() {
            while (at_ != end_ && !*at_) ++at_;
        }
        std::optional<KeyValue>* at_ = nullptr;
        std::optional<KeyValue>* end_ = nullptr;
    };
    iterator begin() { return iterator(_arr.data(), _arr.data() + _arr.size()); }
    iterator end() { return iterator(_arr.data() + _arr.size(), _arr.data() + _arr.size()); }

    static void NorqBuild(System::TypeBuilder<SlotCollection>& b) {
        b.template Ctor<int32_t, int32_t>({System::Param("initSize"), System::Param("maxSize")});
    }

private:
    T& Find(uint32_t handle) {
        const uint32_t hash = Handle2Hash(handle);
        auto& slot = _arr[hash];
        if (!slot || slot->handle != handle) detail::ThrowSlotHandleNotFound(handle, hash);
        return slot->value;
    }

    // Doubles the table; every entry moves to its own handle's slot, which is free in
    // the new table because the old one held one entry per lower-bits pattern.
    void Grow() {
        std::vector<std::optional<KeyValue>> bigger(_arr.size() * 2);
        const uint32_t mask = static_cast<uint32_t>(bigger.size() - 1);
        for (auto& slot : _arr) {
            if (slot) bigger[slot->handle & mask] = std::move(slot);
        }
        _arr = std::move(bigger);
    }

    std::vector<std::optional<KeyValue>> _arr;
    int32_t _maxSize;
    uint32_t _handleIndex = 1;
    int32_t Lenght_ = 0;
    uint32_t _lastHandle = 0;
};
const System::Type* SlotCollectionDefinition();

}  // namespace Norq::Game

NORQ_GENERIC_TYPE(Norq::Game::SlotCollection, Norq::Game::SlotCollectionDefinition)
