#pragma once
// A first-in first-out queue of 64-bit ids on a power-of-two ring. It keeps its
// storage when emptied, so a queue that is drained and refilled every frame
// allocates only while it grows past its largest size so far. Each id may carry a
// lookup hint (where the registry last found it) and the object it resolved to with
// the registry's removal count then; the queue only keeps them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace Norq::Game::detail {

class IdQueue {
public:
    IdQueue() = default;
    IdQueue(const IdQueue&) = delete;
    IdQueue& operator=(const IdQueue&) = delete;

    static constexpr size_t kNoHint = ~size_t{0};

    struct Item {
        int64_t id;
        size_t hint;
        void* object = nullptr;  // what `id` resolved to while the removal count was `stamp`
        uint64_t stamp = 0;
    };

    size_t Count() const { return count_; }

    void Enqueue(int64_t id, size_t hint = kNoHint) { Enqueue(Item{id, hint}); }
    void Enqueue(const Item& item) {
        if (count_ == capacity_) Grow();
        items_[(head_ + count_) & (capacity_ - 1)] = item;
        ++count_;
    }
    // The queue must not be empty.
    Item DequeueItem() {
        const Item item = items_[head_];
        head_ = (head_ + 1) & (capacity_ - 1);
        --count_;
        return item;
    }
    const Item& PeekItem(size_t k) const { return items_[(head_ + k) & (capacity_ - 1)]; }
    // The queue must not be empty.
    int64_t Dequeue() {
        size_t hint;
        return Dequeue(hint);
    }
    int64_t Dequeue(size_t& hint) {
        const Item item = DequeueItem();
        hint = item.hint;
        return item.id;
    }
    // The entry `k` places behind the front (k < Count()), and its hint.
    int64_t Peek(size_t k) const { return items_[(head_ + k) & (capacity_ - 1)].id; }
    size_t PeekHint(size_t k) const { return items_[(head_ + k) & (capacity_ - 1)].hint; }
    void Clear() {
        head_ = 0;
        count_ = 0;
    }
    friend void swap(IdQueue& a, IdQueue& b) noexcept {
        std::swap(a.items_, b.items_);
        std::swap(a.capacity_, b.capacity_);
        std::swap(a.head_, b.head_);
        std::swap(a.count_, b.count_);
    }

private:
    void Grow() {
        const size_t capacity = capacity_ == 0 ? 16 : capacity_ * 2;
        auto items = std::make_unique<Item[]>(capacity);
        for (size_t i = 0; i < count_; ++i) items[i] = items_[(head_ + i) & (capacity_ - 1)];
        items_ = std::move(items);
        capacity_ = capacity;
        head_ = 0;
    }

    std::unique_ptr<Item[]> items_;
    size_t capacity_ = 0;  // zero or a power of two
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace Norq::Game::detail
