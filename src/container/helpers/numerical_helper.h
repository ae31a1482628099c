#pragma once
// Small helpers of the container assembly offered to the whole system and the
// hot-update module: equality that survives an empty first value, and the 64-bit
// slot form of primitive values (the numeric attribute component compares slots).

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/core/object.h"

namespace Norq {

namespace detail {
template <class T>
struct IsObjectPointer : std::false_type {};
template <class T>
struct IsObjectPointer<std::shared_ptr<T>> : std::is_base_of<System::Object, T> {};
}  // namespace detail

class EquatableHelper {
public:
    EquatableHelper() = default;

    // The first value's own equality; for an empty first value (or one whose equality
    // fails) the general rule: same object or both empty is equal, one empty is not.
    template <class T>
    static bool Equatable(const T& a, const T& b) {
        if constexpr (detail::IsObjectPointer<T>::value) {
            if (a) {
                try {
                    return a->Equals(b.get());
                } catch (...) {
                }
            }
            return System::ObjectEquals(a.get(), b.get());
        } else if constexpr (std::is_base_of_v<System::Object, T>) {
            return a.Equals(&b);
        } else if constexpr (std::is_floating_point_v<T>) {
            return a == b || (std::isnan(a) && std::isnan(b));  // NaN equals itself, as Equals has it
        } else {
            return a == b;
        }
    }
};

// The 64-bit slot of a value: its bytes in the low-order bytes, every other byte zero,
// so a value is never sign-extended (Set<short>(-1) is 65535).
class NumericalHelper {
public:
    template <class T>
    static int64_t Set(T value) {
        CheckSlotType<T>();
        uint64_t slot = 0;
        std::memcpy(&slot, &value, sizeof(T));
        return static_cast<int64_t>(slot);
    }

    // The value read back from the low-order bytes of the slot.
    template <class T>
    static T Get(int64_t value) {
        CheckSlotType<T>();
        auto slot = static_cast<uint64_t>(value);
        if constexpr (std::is_same_v<T, bool>) {
            return (slot & 0xFF) != 0;
        } else {
            T result;
            std::memcpy(&result, &slot, sizeof(T));
            return result;
        }
    }

private:
    template <class T>
    static constexpr void CheckSlotType() {
        static_assert(std::endian::native == std::endian::little, "slots keep the value in their low-order bytes");
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(int64_t),
                      "a slot holds a plain value of at most 8 bytes");
    }
};

}  // namespace Norq
