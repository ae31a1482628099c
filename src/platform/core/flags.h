#pragma once
// Flag enumerations (C#'s [Flags]): `|` and HasFlag for an enum class, declared in the
// enumeration's own namespace so argument lookup finds them.
//
//   enum class BindingFlags : uint32_t { Default = 0, Instance = 4, Static = 8 };
//   NORQ_FLAGS(BindingFlags)

#include <type_traits>

namespace System::detail {
template <class E>
constexpr E FlagsOr(E a, E b) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}
// Whether v has any bit of f.
template <class E>
constexpr bool FlagsHas(E v, E f) {
    using U = std::underlying_type_t<E>;
    return (static_cast<U>(v) & static_cast<U>(f)) != 0;
}
}  // namespace System::detail

#define NORQ_FLAGS(E)                                                                        \
    constexpr E operator|(E a, E b) { return ::System::detail::FlagsOr(a, b); }              \
    constexpr bool HasFlag(E v, E f) { return ::System::detail::FlagsHas(v, f); }
