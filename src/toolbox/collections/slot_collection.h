#pragma once
// SlotCollection<T>: stores values under 32-bit handles it issues itself and finds
// them again by masking the handle into a power-of-two table. Handles run from 1 to
// maxSize and wrap to 1; the table doubles until it holds more slots than maxSize.
// A lookup compares the handle stored in the slot, so a stale handle whose slot now
// holds a newer entry finds nothing instead of that entry.
//
// The table is the one of Tessel::SlotCollection (slot_table.h); this one counts its
// values (Lenght), remembers the last handle issued, and restarts handles at 0 after
// Clear. A range-for walks copies of the values, so the walked code may add or remove
// entries (a view destroyed while all views are destroyed).

#include <cstdint>

#include "platform/core/type_builder.h"
#include "toolbox/collections/slot_table.h"

namespace Norq::Game {

template <class T>
class SlotCollection : public virtual System::Object, private detail::SlotTable<T> {
    NORQ_GENERIC_OBJECT(SlotCollection)
    using Table = detail::SlotTable<T>;

public:
    using KeyValue = typename Table::KeyValue;
    using iterator = typename Table::iterator;

    // initSize is the first slot count and must be a power of two.
    SlotCollection(int32_t initSize, int32_t maxSize) : Table(initSize, maxSize) {}

    // The number of occupied slots.
    int32_t Lenght() const { return Table::Count(); }
    using Table::Handle2Hash;

    // Stores value under a new handle; false when the table is full and may not grow.
    bool TryAdd(T value, uint32_t& handle) {
        if (!Table::TryAdd(std::move(value), handle)) return false;
        lastHandle_ = handle;
        return true;
    }

    // The value stored under handle; a key-not-found error when there is none.
    T& operator[](uint32_t handle) { return Table::Require(handle).value; }
    const T& operator[](uint32_t handle) const { return Table::Require(handle).value; }

    using Table::TryGet;
    // Empties the handle's slot; an unknown handle changes nothing.
    using Table::Remove;

    // Empties every slot; the next handle issued is 0.
    void Clear() {
        Table::Clear();
        this->_handleIndex = 0;
    }

    // The value added by the most recent successful TryAdd (an error once removed).
    T& GetLastElement() { return Table::Require(lastHandle_).value; }

    // Walks the values of the occupied slots, in slot order.
    using Table::begin;
    using Table::end;

    static void NorqBuild(System::TypeBuilder<SlotCollection>& b) {
        b.template Ctor<int32_t, int32_t>({System::Param("initSize"), System::Param("maxSize")});
    }

private:
    uint32_t lastHandle_ = 0;
};
const System::Type* SlotCollectionDefinition();

}  // namespace Norq::Game

NORQ_GENERIC_TYPE(Norq::Game::SlotCollection, Norq::Game::SlotCollectionDefinition)
