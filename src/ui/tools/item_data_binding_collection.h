#pragma once
// The list behind a data-bound list of items: each element is a data object (DM)
// shown by a view object (VM). Adding a pair binds the view to the data through the
// BindingManager (the view listens, the data is observed); removing or clearing
// unbinds and tells the owner (OnRemoveData) which view lost which data. Data objects
// are compared by identity. Elements that came in through Insert or Set have no view.
//
// Orders the owner relies on: RemoveAt and Remove unbind, then report; Clear empties the
// list, then reports and unbinds element by element; Dispose does neither (the pairs
// stay bound).
// Callbacks may change or destroy the collection: each operation stops at once when
// its collection is gone.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "container/binding/binding_manager.h"
#include "platform/core/format.h"
#include "platform/core/liveness.h"
#include "platform/core/system.h"
#include "platform/core/type_builder.h"
#include "ui/tools/observable_list.h"

namespace Main::Tools {

template <class VM, class DM>
class ItemDataBindingCollection : public System::IDisposable {
    NORQ_GENERIC_OBJECT(ItemDataBindingCollection)
public:
    using ViewPtr = std::shared_ptr<VM>;
    using DataPtr = std::shared_ptr<DM>;
    using Args = NotifyCollectionChangedEventArgs<DataPtr>;

    // Told the index of a view whose element was replaced in place.
    System::Action<int32_t, ViewPtr> OnIndexChange;
    // Told each view and data object that leave the collection.
    System::Action<int32_t, ViewPtr, DataPtr> OnRemoveData;

    ItemDataBindingCollection() {
        _items.CollectionChanged = typename ObservableList<DataPtr>::Handler(
            [this](const Args& e) { OnCollectionChanged(e); });
    }
    // The list's subscriber is this object.
    ItemDataBindingCollection(const ItemDataBindingCollection&) = delete;
    ItemDataBindingCollection& operator=(const ItemDataBindingCollection&) = delete;

    const DataPtr& operator[](int32_t index) const { return _items[index]; }
    // Replaces in place; with OnIndexChange set the element's view hears its index (a
    // key-not-found error, after the change, for an element without a view).
    void Set(int32_t index, DataPtr data) { _items.Set(index, std::move(data)); }
    int32_t IndexOf(const DataPtr& data) const { return _items.IndexOf(data); }
    // Into the list only: no view, no binding.
    void Insert(int32_t index, DataPtr data) { _items.Insert(index, std::move(data)); }
    int32_t Count() const { return _items.Count(); }
    bool IsReadOnly() const { return false; }
    bool Contains(const DataPtr& data) const { return _items.Contains(data); }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }

    // The list interface's add of a data object alone does nothing.
    void Add(const DataPtr&) {}

    // Binds the view to the data (its callbacks run before the data is listed), then
    // appends. A data object already added with a view is refused first.
    void Add(ViewPtr view, DataPtr data) {
        if (_views.contains(data)) ThrowDuplicate(data);
        System::Liveness::Watch watch(liveness_);
        Norq::BindingManager::Binding(view, data);
        if (watch.Destroyed()) return;
        // A binding callback may have added the same object meanwhile.
        if (!_views.emplace(data, std::move(view)).second) ThrowDuplicate(data);
        _items.Add(std::move(data));
    }

    // Unbinds the element, then removes it (OnRemoveData hears it then).
    void RemoveAt(int32_t index) {
        const DataPtr data = _items[index];
        System::Liveness::Watch watch(liveness_);
        UnbindItem(data);
        if (watch.Destroyed()) return;
        // Its unbinding callbacks may have moved or removed it already.
        if (index < _items.Count() && _items[index] == data) {
            _items.RemoveAt(index);
        } else if (const int32_t now = _items.IndexOf(data); now >= 0) {
            _items.RemoveAt(now);
        }
    }
    // False, changing nothing, when the data object is not listed.
    bool Remove(const DataPtr& data) {
        if (!_items.Contains(data)) return false;
        const DataPtr keep = data;  // the caller's reference may go with a callback
        System::Liveness::Watch watch(liveness_);
        UnbindItem(keep);
        if (watch.Destroyed()) return true;
        // Listed on entry: removed, here or by its unbinding callbacks.
        _items.Remove(keep);
        return true;
    }

    // Empties the list, then reports and unbinds each pair it held, in order (index =
    // the element's place in the list). An element without a view fails it before
    // anything changes. The callbacks see the collection without the leaving pairs: what
    // they add stays listed and bound, and what they remove of the leaving ones is no
    // longer there, so each pair is reported and unbound once. A failing callback ends
    // it: the pairs not yet unbound are listed again, in front.
    void Clear() {
        std::vector<std::pair<DataPtr, ViewPtr>> pairs;
        pairs.reserve(static_cast<size_t>(_items.Count()));
        for (const DataPtr& data : _items) pairs.emplace_back(data, ViewOf(data));
        _items.Clear();  // its reset notice empties _views
        System::Liveness::Watch watch(liveness_);
        size_t next = 0;  // the first pair not yet unbound
        try {
            while (next < pairs.size()) {
                const auto& [data, view] = pairs[next];
                if (const auto report = OnRemoveData) {
                    report(static_cast<int32_t>(next), view, data);
                    if (watch.Destroyed()) return;
                }
                // Unbinding takes the pair off before its callbacks run: done either way.
                ++next;
                Norq::BindingManager::Unbinding(view, data);
                if (watch.Destroyed()) return;
            }
        } catch (...) {
            if (!watch.Destroyed()) Relist(pairs, next);
            throw;
        }
    }

    void CopyTo(std::span<DataPtr> array, int32_t arrayIndex) const {
        if (arrayIndex < 0) throw System::ArgumentOutOfRangeException("arrayIndex");
        const auto start = static_cast<size_t>(arrayIndex);
        if (start > array.size() || array.size() - start < static_cast<size_t>(Count())) {
            throw System::ArgumentException("Destination array was not long enough.", "array");
        }
        std::copy(_items.begin(), _items.end(), array.begin() + arrayIndex);
    }

    // Empties both tables without reporting or unbinding.
    void Dispose() override {
        _items.Clear();
        _views.clear();
    }

    static void NorqBuild(System::TypeBuilder<ItemDataBindingCollection>& b) {
        b.template Interfaces<System::IDisposable>().template Ctor<>();
    }

private:
    [[noreturn]] static void ThrowDuplicate(const DataPtr& data) {
        throw System::ArgumentException(
            System::Format("An item with the same key has already been added. Key: {0}", System::ObjectPtr(data)));
    }
    const ViewPtr& ViewOf(const DataPtr& data) const {
        const auto it = _views.find(data);
        if (it == _views.end()) {
            throw System::KeyNotFoundException(
                System::Format("The given key '{0}' was not present in the dictionary.", System::ObjectPtr(data)));
        }
        return it->second;
    }
    // Lists pairs[from..] again, in front of what came in meanwhile (a data object that
    // came back with a view of its own keeps that one).
    void Relist(const std::vector<std::pair<DataPtr, ViewPtr>>& pairs, size_t from) {
        int32_t at = 0;
        for (size_t k = from; k < pairs.size(); ++k) {
            if (!_views.emplace(pairs[k].first, pairs[k].second).second) continue;
            _items.Insert(at++, pairs[k].first);
        }
    }
    void UnbindItem(const DataPtr& data) {
        const ViewPtr view = ViewOf(data);
        Norq::BindingManager::Unbinding(view, data);
    }

    void OnCollectionChanged(const Args& e) {
        switch (e.Action) {
            case NotifyCollectionChangedAction::Add:
            case NotifyCollectionChangedAction::Move: return;
            case NotifyCollectionChangedAction::Remove: {
                System::Liveness::Watch watch(liveness_);
                for (const DataPtr& element : e.OldItems) {
                    const ViewPtr view = ViewOf(element);
                    if (const auto report = OnRemoveData) {
                        report(e.OldStartingIndex, view, element);
                        if (watch.Destroyed()) return;
                    }
                    _views.erase(element);
                }
                return;
            }
            case NotifyCollectionChangedAction::Replace:
                if (const auto tell = OnIndexChange) tell(e.NewStartingIndex, ViewOf(e.NewItems.front()));
                return;
            case NotifyCollectionChangedAction::Reset: _views.clear(); return;
        }
        throw System::ArgumentOutOfRangeException("e");
    }

    std::unordered_map<DataPtr, ViewPtr> _views;
    ObservableList<DataPtr> _items;
    System::Liveness liveness_;
};
const System::Type* ItemDataBindingCollectionDefinition();

}  // namespace Main::Tools

NORQ_GENERIC_TYPE(Main::Tools::ItemDataBindingCollection, Main::Tools::ItemDataBindingCollectionDefinition)
