#pragma once
// BinaryHeap<T>: an array heap of comparable items, minimum or maximum first. Items
// compare with CompareTo when they have one, else with operator<.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/comparer.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"

namespace Norq::Game {

enum class HeapType : int32_t {
    MinimumHeap = 0,
    MaximalHeap = 1,
};
inline std::string ToText(HeapType t) {
    switch (t) {
        case HeapType::MinimumHeap: return "MinimumHeap";
        case HeapType::MaximalHeap: return "MaximalHeap";
    }
    return System::ToText(static_cast<int32_t>(t));
}

namespace detail {
[[noreturn]] void ThrowHeapTypeOutOfRange(HeapType heapType);
[[noreturn]] void ThrowHeapEmpty();
}  // namespace detail

template <class T>
class IHeap : public virtual System::Object {
public:
    virtual T Pop() = 0;
    virtual T Push(T data) = 0;
    virtual void Heapify(std::vector<T>& list) = 0;
    virtual void Heapify(std::span<T> array) = 0;
    virtual void Replace() = 0;
    virtual void PushAndPop() = 0;
    virtual void UpdateItem() = 0;
    virtual void GetLargestN() = 0;
    virtual void GetSmallestN() = 0;
};
const System::Type* IHeapDefinition();

template <class T>
class BinaryHeap : public IHeap<T> {
    NORQ_GENERIC_OBJECT(BinaryHeap)
public:
    // Items given to the constructor are arranged into a heap of that type.
    BinaryHeap(HeapType heapType, std::vector<T> array) : _buffer(std::move(array)), heapType_(heapType) {
        if (heapType != HeapType::MinimumHeap && heapType != HeapType::MaximalHeap) {
            detail::ThrowHeapTypeOutOfRange(heapType);
        }
        for (size_t i = _buffer.size() / 2; i-- > 0;) ScreeningUp(i);
    }
    explicit BinaryHeap(HeapType heapType) : BinaryHeap(heapType, std::vector<T>()) {}
    explicit BinaryHeap(std::vector<T> array) : BinaryHeap(HeapType::MaximalHeap, std::move(array)) {}

    HeapType GetHeapType() const { return heapType_; }
    int32_t Count() const { return static_cast<int32_t>(_buffer.size()); }

    T Push(T data) override {
        _buffer.push_back(data);
        ScreeningDown(0, _buffer.size() - 1);
        return data;
    }

    T Pop() override {
        if (_buffer.empty()) detail::ThrowHeapEmpty();
        T last = std::move(_buffer.back());
        _buffer.pop_back();
        if (_buffer.empty()) return last;
        T top = std::move(_buffer[0]);
        _buffer[0] = std::move(last);
        ScreeningUp(0);
        return top;
    }

    // The two ordering tests on buffer positions.
    bool IsLargerThan(size_t first, size_t second) const {
        return System::Collections::Generic::CompareDefault(_buffer[first], _buffer[second]) > 0;
    }
    bool IsSmallerThanParent(size_t first, size_t second) const {
        return System::Collections::Generic::CompareDefault(_buffer[first], _buffer[second]) < 0;
    }

    // The buffer in array order.
    std::vector<T> DebugHeap() const { return _buffer; }

    // Members of the heap interface without effect.
    void Heapify(std::vector<T>&) override {}
    void Heapify(std::span<T>) override {}
    void Replace() override {}
    void PushAndPop() override {}
    void UpdateItem() override {}
    void GetLargestN() override {}
    void GetSmallestN() override {}

    static void NorqBuild(System::TypeBuilder<BinaryHeap>& b) { b.template Interfaces<IHeap<T>>(); }

private:
    // Does the item `a` belong above the item `b`?
    bool Before(const T& a, const T& b) const {
        const int c = System::Collections::Generic::CompareDefault(a, b);
        return heapType_ == HeapType::MaximalHeap ? c > 0 : c < 0;
    }

    // Sift-up: the item at pos rises while it orders strictly before its parent, so an
    // item equal to its parent stays below it.
    void ScreeningDown(size_t startPos, size_t pos) {
        if (pos <= startPos) return;
        T item = std::move(_buffer[pos]);
        while (pos > startPos) {
            const size_t parent = (pos - 1) / 2;
            if (!Before(item, _buffer[parent])) break;
            _buffer[pos] = std::move(_buffer[parent]);
            pos = parent;
        }
        _buffer[pos] = std::move(item);
    }

    // Sift-down: the hole at pos runs down to a leaf along the better child (the right
    // one on a tie), then the lifted item is put there and sifted up again.
    void ScreeningUp(size_t pos) {
        const size_t end = _buffer.size();
        const size_t startPos = pos;
        T item = std::move(_buffer[pos]);
        size_t child = 2 * pos + 1;
        while (child < end) {
            const size_t right = child + 1;
            if (right < end && !Before(_buffer[child], _buffer[right])) child = right;
            _buffer[pos] = std::move(_buffer[child]);
            pos = child;
            child = 2 * pos + 1;
        }
        _buffer[pos] = std::move(item);
        ScreeningDown(startPos, pos);
    }

    std::vector<T> _buffer;
    HeapType heapType_;
};
const System::Type* BinaryHeapDefinition();

}  // namespace Norq::Game

NORQ_DECLARE_TYPE(Norq::Game::HeapType)
NORQ_GENERIC_TYPE(Norq::Game::IHeap, Norq::Game::IHeapDefinition)
NORQ_GENERIC_TYPE(Norq::Game::BinaryHeap, Norq::Game::BinaryHeapDefinition)
