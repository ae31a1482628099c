/*
 * Keeps the parts of the heap and slot collection templates that do not depend on their item type:
 * functions that throw their exceptions, and one definition for each generic type. The templates
 * in the headers call the throwing functions, so message texts stay in one place.
 */
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "toolbox/collections/binary_heap.h"
#include "toolbox/collections/fibonacci_heap.h"
#include "toolbox/collections/slot_collection.h"

namespace Norq::Game {

namespace detail {
// The value is cast to its number for the message, so a heap type of 5 reads "Actual value was 5."
void ThrowHeapTypeOutOfRange(HeapType heapType) {
    throw System::ArgumentOutOfRangeException(
        "heapType", System::Format("Specified argument was out of the range of valid values.\nActual value was {0}.",
                                   static_cast<int32_t>(heapType)));
}
// BinaryHeap's Pop calls this before touching its buffer, so a failed Pop leaves the heap
// unchanged.
void ThrowHeapEmpty() { throw System::InvalidOperationException("The heap is empty."); }

void ThrowFibonacciHeapEmpty() { throw System::InvalidOperationException("The heap is empty."); }
void ThrowFibonacciHeapChanged() { throw System::InvalidOperationException("The heap has been changed."); }
void ThrowFibonacciComparerMismatch() {
    throw System::ArgumentException("The specified heap does not use same comparer as current heap.");
}
void ThrowFibonacciArrayTooShort() { throw System::ArgumentException("数组长度不足", "array"); }
void ThrowFibonacciIndexOutOfRange() { throw System::ArgumentOutOfRangeException("index"); }
void ThrowNotSupported() { throw System::NotSupportedException(); }

void ThrowSlotHandleNotFound(uint32_t handle, uint32_t hash) {
    throw System::KeyNotFoundException(System::Format("找不到Handle: {0}, hash={1}", handle, hash));
}
// Only reports the failure; testing the size is up to the caller.
void ThrowSlotInitSize(int32_t initSize) {
    throw System::ArgumentOutOfRangeException(
        "initSize", System::Format("The initial size must be a power of two, was {0}.", initSize));
}
}  // namespace detail

NORQ_GENERIC_DEFINITION(IHeapDefinition, "Norq::Game::IHeap") { b.Interface().GenericParam("T"); }
NORQ_GENERIC_DEFINITION(BinaryHeapDefinition, "Norq::Game::BinaryHeap") { b.GenericParam("T"); }
// The key parameter is named before the value parameter.
NORQ_GENERIC_DEFINITION(FibonacciHeapDefinition, "Norq::Game::FibonacciHeap") {
    b.GenericParam("TKey").GenericParam("TValue");
}
NORQ_GENERIC_DEFINITION(SlotCollectionDefinition, "Norq::Game::SlotCollection") { b.GenericParam("T"); }

}  // namespace Norq::Game

NORQ_TYPE_EXTERN(Norq::Game::HeapType) {}
