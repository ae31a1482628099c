#pragma once
// Ordering of values as C#'s IComparer<T> and Comparer<T> give it. The default
// comparer of T uses T's CompareTo when it has one, else operator< (with NaN below
// every floating-point number); every default comparer of one T equals every other
// (as the platform's default comparers do), so containers that require "the same
// comparer" accept two defaults.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/object.h"

namespace System::Collections::Generic {

// Sign of the default ordering of a and b: negative, 0 or positive.
template <class T>
int32_t CompareDefault(const T& a, const T& b) {
    if constexpr (requires { { a.CompareTo(b) } -> std::convertible_to<int32_t>; }) {
        return a.CompareTo(b);
    } else if constexpr (std::is_floating_point_v<T>) {
        // As the platform's CompareTo: NaN below every number and equal to itself, so
        // the order stays total.
        if (a < b) return -1;
        if (b < a) return 1;
        if (a == b) return 0;
        return std::isnan(a) ? (std::isnan(b) ? 0 : -1) : 1;
    } else {
        return a < b ? -1 : (b < a ? 1 : 0);
    }
}

template <class T>
class IComparer : public virtual Object {
public:
    virtual int32_t Compare(const T& x, const T& y) const = 0;
};

template <class T>
class Comparer : public IComparer<T> {
public:
    // A default comparer of T; all of them are equal.
    static std::shared_ptr<IComparer<T>> Default();
    // A comparer that calls `comparison`; equal only to itself.
    static std::shared_ptr<IComparer<T>> Create(std::function<int32_t(const T&, const T&)> comparison);
    // Whether `comparer` is a default comparer of T (containers skip the virtual call then).
    static bool IsDefault(const IComparer<T>* comparer);
};

namespace detail {
template <class T>
class DefaultComparer final : public Comparer<T> {
public:
    int32_t Compare(const T& x, const T& y) const override { return CompareDefault(x, y); }
    bool Equals(const Object* other) const override { return dynamic_cast<const DefaultComparer*>(other) != nullptr; }
    int32_t GetHashCode() const override { return 0x2C3A5E17; }
};

template <class T>
class ComparisonComparer final : public Comparer<T> {
public:
    explicit ComparisonComparer(std::function<int32_t(const T&, const T&)> f) : f_(std::move(f)) {}
    int32_t Compare(const T& x, const T& y) const override { return f_(x, y); }

private:
    std::function<int32_t(const T&, const T&)> f_;
};
}  // namespace detail

template <class T>
std::shared_ptr<IComparer<T>> Comparer<T>::Default() {
    return std::make_shared<detail::DefaultComparer<T>>();
}

template <class T>
std::shared_ptr<IComparer<T>> Comparer<T>::Create(std::function<int32_t(const T&, const T&)> comparison) {
    return std::make_shared<detail::ComparisonComparer<T>>(std::move(comparison));
}

template <class T>
bool Comparer<T>::IsDefault(const IComparer<T>* comparer) {
    return dynamic_cast<const detail::DefaultComparer<T>*>(comparer) != nullptr;
}

}  // namespace System::Collections::Generic
