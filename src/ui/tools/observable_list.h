/*
 * Wraps a vector so that each change ends in one notice. Add and Remove go through Insert and
 * RemoveAt, which keeps the range check and the notice in one place. A bad index throws before the
 * vector is touched, so a refused call changes nothing and raises nothing.
 */
#pragma once
// A list that tells its subscriber what changed after each change: the kind, the new
// elements with their starting index and the old ones with theirs. The subscriber may
// change the list or destroy its owner: a notice is the last thing each change does.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"

namespace Main::Tools {

enum class NotifyCollectionChangedAction : int32_t { Add = 0, Remove = 1, Replace = 2, Move = 3, Reset = 4 };

template <class T>
struct NotifyCollectionChangedEventArgs {
    NotifyCollectionChangedAction Action = NotifyCollectionChangedAction::Reset;
    std::vector<T> NewItems;
    int32_t NewStartingIndex = -1;
    std::vector<T> OldItems;
    int32_t OldStartingIndex = -1;
};

template <class T>
class ObservableList {
public:
    using Args = NotifyCollectionChangedEventArgs<T>;
    using Handler = System::Action<const Args&>;

    // Holds a single handler; assigning another replaces it.
    Handler CollectionChanged;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const T& operator[](int32_t index) const { return items_[Checked(index)]; }
    // Finds the first element equal by the == of T, which for shared pointers means the same
    // object; -1 when there is none.
    int32_t IndexOf(const T& item) const {
        const auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    void Set(int32_t index, T item) {
        // The old element is copied into the notice before the next line overwrites it.
        Args e{NotifyCollectionChangedAction::Replace, {item}, index, {items_[Checked(index)]}, index};
        items_[static_cast<size_t>(index)] = std::move(item);
        Raise(e);
    }
    void Add(T item) { Insert(Count(), std::move(item)); }
    void Insert(int32_t index, T item) {
        // An index equal to Count() is allowed and appends: with three elements 3 is valid and 4
        // throws.
        if (index < 0 || index > Count()) ThrowIndex();
        items_.insert(items_.begin() + index, item);
        Raise(Args{NotifyCollectionChangedAction::Add, {std::move(item)}, index, {}, -1});
    }
    void RemoveAt(int32_t index) {
        T old = std::move(items_[Checked(index)]);
        items_.erase(items_.begin() + index);
        // Removing index 1 from A, B, C reports B with old index 1, though C is at 1 by then.
        Raise(Args{NotifyCollectionChangedAction::Remove, {}, -1, {std::move(old)}, index});
    }
    bool Remove(const T& item) {
        const int32_t index = IndexOf(item);
        if (index < 0) return false;
        RemoveAt(index);
        return true;
    }
    void Clear() {
        items_.clear();
        // The default notice is a Reset with no elements and both indexes -1; whoever needs the
        // cleared elements must copy them beforehand.
        Raise(Args{});
    }

private:
    size_t Checked(int32_t index) const {
        if (index < 0 || index >= Count()) ThrowIndex();
        return static_cast<size_t>(index);
    }
    [[noreturn]] static void ThrowIndex() {
        throw System::ArgumentOutOfRangeException(
            "index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    }
    void Raise(const Args& e) const {
        // The local copy keeps the handler alive if the call replaces it or destroys the list.
        if (const Handler handler = CollectionChanged) handler(e);
    }

    std::vector<T> items_;
};

}  // namespace Main::Tools
