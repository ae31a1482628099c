#pragma once
// Hands out 32-bit handles (1 .. maxSize, then 1 again; never 0) and finds a value by
// its handle in constant time: the slot of a handle is handle & (Length - 1). The
// KCP-over-UDP transport's channel ids are its handles.
//
// The table is the toolbox's slot table (toolbox/collections/slot_table.h), so
// lookups compare the handle stored in the slot: a stale handle (its value removed,
// the slot reused) or one never issued is absent instead of reaching the unrelated
// live value that shares its slot. Unlike Norq::Game::SlotCollection, Length counts
// slots, Clear keeps the handle counter, and a value may be empty (a reserved handle).

#include <cstdint>

#include "platform/core/exceptions.h"
#include "toolbox/collections/slot_table.h"

namespace Tessel {

template <class T>
class SlotCollection : private Norq::Game::detail::SlotTable<T> {
    using Table = Norq::Game::detail::SlotTable<T>;

public:
    // value may be empty: how a handle is reserved before its value exists.
    using KeyValue = typename Table::KeyValue;

    // initSize must be a power of two.
    SlotCollection(int32_t initSize, int32_t maxSize) : Table(initSize, maxSize) {}

    // The number of slots, not of values.
    int32_t Length() const { return static_cast<int32_t>(Table::SlotCount()); }

    // Stores value under a free handle; false (handle untouched) when the table is full.
    bool TryAdd(T value, uint32_t& handle) {
        uint32_t issued = 0;
        if (!Table::TryAdd(std::move(value), issued)) return false;
        handle = issued;
        return true;
    }

    using Table::TryGet;

    // Not-found error "找不到Handle: {0}, hash={1}" when the handle is absent.
    const T& operator[](uint32_t handle) const { return Table::Require(handle).value; }
    void Set(uint32_t handle, T value) { Table::Require(handle).value = std::move(value); }

    // Empties the handle's slot when it holds that handle; nothing else changes.
    using Table::Remove;

    // Empties every slot; handles continue from the last one issued.
    void Clear() { Table::Clear(); }

    // Walks the slot array that exists at its first step, from slot 0 upward, yielding
    // each occupied slot's value (reserved empty values included). A value removed
    // during the walk is skipped; an array replaced by growth is not seen. Current is
    // a copy taken by MoveNext, so a walk may remove the value it stands on.
    class SlotEnumerator : public Table::Walk {
    public:
        explicit SlotEnumerator(const SlotCollection* owner) : Table::Walk(owner) {}
        [[noreturn]] void Reset() { throw System::NotSupportedException(); }
        void Dispose() {}
    };
    SlotEnumerator GetEnumerator() const { return SlotEnumerator(this); }

    // Range-for over the same walk.
    using iterator = typename Table::iterator;
    using Table::begin;
    using Table::end;
};

}  // namespace Tessel
