#pragma once
// Sort keys and the toolbox's in-place quicksort (ascending by key, NaN keys last). The
// key is read afresh at every comparison; equal keys do not keep their order. The sort recurses
// into the smaller part and loops on the larger, so its depth stays logarithmic even
// on sorted input (the partitions are the plain quicksort's).

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/engine/scene_object.h"

namespace Norq::Game {

class ISort : public virtual System::Object {
    NORQ_INTERFACE(ISort)
public:
    virtual float Value() const = 0;
};

// A sorted element whose transform's sibling index follows the order.
class IUiSort : public ISort {
    NORQ_INTERFACE(IUiSort)
public:
    virtual std::shared_ptr<MarletEngine::Transform> Transform() const = 0;
};

class SortHelper {
public:
    // Elements are ISort (or pointers to one).
    template <class T>
    static void QuickSort(std::vector<T>& arr) {
        Sort(arr, [](const T& e) { return KeyOf(e); });
    }
    template <class T, class F>
        requires std::is_invocable_r_v<float, F&, const T&>
    static void QuickSort(std::vector<T>& arr, F onGetValue) {
        Sort(arr, onGetValue);
    }
    template <class T>
    static void QuickSort(std::vector<T>& arr, const System::Func<float, T>& onGetValue) {
        Sort(arr, [&](const T& e) { return onGetValue(e); });
    }
    // Sorts, then sets element i's sibling index to i (isOrderBy) or count - 1 - i.
    static void QuickSort(std::vector<std::shared_ptr<IUiSort>>& arr, bool isOrderBy);

private:
    template <class E>
    static float KeyOf(const E& e) {
        if constexpr (requires { e->Value(); }) {
            return e->Value();
        } else {
            return e.Value();
        }
    }

    // The order of keys: ascending, NaN after every number (NaN compares false both
    // ways, which would stop both indices of the partition for ever).
    static bool NotAfter(float a, float b) { return std::isnan(b) || a <= b; }

    template <class T, class K>
    static int64_t Partition(std::vector<T>& arr, int64_t left, int64_t right, K& key) {
        int64_t i = left, j = right - 1;
        while (j >= i) {
            while (i <= j && NotAfter(key(arr[static_cast<size_t>(i)]), key(arr[static_cast<size_t>(right)]))) ++i;
            while (j >= i && !NotAfter(key(arr[static_cast<size_t>(j)]), key(arr[static_cast<size_t>(right)]))) --j;
            if (i >= j) break;
            // Both swapped elements are on their side now; stepping past them (the next
            // comparisons would) also ends the walk when a key changes between reads.
            std::swap(arr[static_cast<size_t>(i++)], arr[static_cast<size_t>(j--)]);
        }
        std::swap(arr[static_cast<size_t>(i)], arr[static_cast<size_t>(right)]);
        return i;
    }

    template <class T, class K>
    static void Sort(std::vector<T>& arr, int64_t left, int64_t right, K& key) {
        while (left < right) {
            const int64_t m = Partition(arr, left, right, key);
            if (m - left < right - m) {
                Sort(arr, left, m - 1, key);
                left = m + 1;
            } else {
                Sort(arr, m + 1, right, key);
                right = m - 1;
            }
        }
    }

    template <class T, class K>
    static void Sort(std::vector<T>& arr, K key) {
        Sort(arr, 0, static_cast<int64_t>(arr.size()) - 1, key);
    }
};

}  // namespace Norq::Game
