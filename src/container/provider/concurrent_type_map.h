#pragma once
// A map from a pointer that lives for the whole run (a type handle, a constructor
// record) to an immutable value, read without locks.
//
// Readers probe an open-addressing table through atomic pointers; writers take a
// mutex. Nodes and outgrown tables are kept until the map dies, so a reader (or a
// caller still running a value it found) never sees freed memory, even when the
// entry is removed or the table grows meanwhile. Removals are rare (late
// registration), so what is kept stays small.
//
// Threads: Find from any thread, without a lock; GetOrAdd and Remove from any thread,
// one at a time under the write lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace System {
class Type;
}

namespace Norq::detail {

template <class V, class K = const System::Type*>
class ConcurrentTypeMap {
public:
    struct Node {
        K key;
        V value;
    };

    ConcurrentTypeMap() { Publish(16); }
    ConcurrentTypeMap(const ConcurrentTypeMap&) = delete;
    ConcurrentTypeMap& operator=(const ConcurrentTypeMap&) = delete;

    // The node of `key`, or nullptr. The node stays valid for the life of the map.
    const Node* Find(K key) const {
        const Table* t = table_.load(std::memory_order_acquire);
        for (size_t i = Hash(key) & t->mask;; i = (i + 1) & t->mask) {
            const Node* n = t->slots[i].load(std::memory_order_acquire);
            if (n == nullptr) return nullptr;
            if (n->key == key) return n;  // a removed slot's key is empty and never matches
        }
    }

    // Adds (key, value) unless the key is present; returns the node kept.
    const Node* GetOrAdd(K key, V value) {
        std::lock_guard lock(write_);
        if (const Node* n = Find(key)) return n;
        if ((used_ + 1) * 2 > table_.load(std::memory_order_relaxed)->mask + 1) Grow();
        nodes_.push_back(std::make_unique<Node>(Node{key, std::move(value)}));
        Node* n = nodes_.back().get();
        Table* t = table_.load(std::memory_order_relaxed);
        for (size_t i = Hash(key) & t->mask;; i = (i + 1) & t->mask) {
            const Node* s = t->slots[i].load(std::memory_order_relaxed);
            if (s == nullptr || s == Tombstone()) {
                if (s == nullptr) ++used_;
                t->slots[i].store(n, std::memory_order_release);
                return n;
            }
        }
    }

    // Removes the key; true when it was present.
    bool Remove(K key) {
        std::lock_guard lock(write_);
        Table* t = table_.load(std::memory_order_relaxed);
        for (size_t i = Hash(key) & t->mask;; i = (i + 1) & t->mask) {
            const Node* n = t->slots[i].load(std::memory_order_relaxed);
            if (n == nullptr) return false;
            if (n != Tombstone() && n->key == key) {
                t->slots[i].store(Tombstone(), std::memory_order_release);
                return true;
            }
        }
    }

    void Clear() {
        std::lock_guard lock(write_);
        Publish(16);
        used_ = 0;
    }

private:
    struct Table {
        size_t mask;
        std::unique_ptr<std::atomic<const Node*>[]> slots;
    };

    const Node* Tombstone() const { return &tombstone_; }
    static size_t Hash(K key) {
        auto bits = reinterpret_cast<uintptr_t>(key);
        return static_cast<size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 20);
    }

    // Called with the write lock held (or from the constructor).
    void Publish(size_t capacity) {
        auto t = std::make_unique<Table>();
        t->mask = capacity - 1;
        t->slots = std::make_unique<std::atomic<const Node*>[]>(capacity);
        for (size_t i = 0; i < capacity; ++i) t->slots[i].store(nullptr, std::memory_order_relaxed);
        table_.store(t.get(), std::memory_order_release);
        tables_.push_back(std::move(t));
    }

    void Grow() {
        const Table* old = table_.load(std::memory_order_relaxed);
        size_t live = 0;
        for (size_t i = 0; i <= old->mask; ++i) {
            const Node* n = old->slots[i].load(std::memory_order_relaxed);
            if (n != nullptr && n != Tombstone()) ++live;
        }
        size_t capacity = old->mask + 1;
        while ((live + 1) * 4 > capacity) capacity *= 2;  // leaves the table at most a quarter full
        auto t = std::make_unique<Table>();
        t->mask = capacity - 1;
        t->slots = std::make_unique<std::atomic<const Node*>[]>(capacity);
        for (size_t i = 0; i < capacity; ++i) t->slots[i].store(nullptr, std::memory_order_relaxed);
        for (size_t i = 0; i <= old->mask; ++i) {
            const Node* n = old->slots[i].load(std::memory_order_relaxed);
            if (n == nullptr || n == Tombstone()) continue;
            size_t j = Hash(n->key) & t->mask;
            while (t->slots[j].load(std::memory_order_relaxed) != nullptr) j = (j + 1) & t->mask;
            t->slots[j].store(n, std::memory_order_relaxed);
        }
        used_ = live;
        table_.store(t.get(), std::memory_order_release);
        tables_.push_back(std::move(t));
    }

    Node tombstone_{nullptr, V{}};
    std::atomic<Table*> table_{nullptr};
    std::mutex write_;
    size_t used_ = 0;  // occupied slots, tombstones included
    std::vector<std::unique_ptr<Table>> tables_;
    std::vector<std::unique_ptr<Node>> nodes_;
};

}  // namespace Norq::detail
