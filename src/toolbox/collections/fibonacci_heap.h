#pragma once
// FibonacciHeap<TKey,TValue>: a maximum heap of key-value pairs under a key comparer
// (the pair with the greatest key comes out first), with constant-time insertion and
// merging. Enumeration is breadth first over the node rings and fails once the heap
// has changed.

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/comparer.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace Norq::Game {

struct FibonacciHeapHelper {
    // ceil(log_1.618(2147483647)): bounds a root's degree for fewer than 2^31 nodes.
    static constexpr int32_t _maxBufferSize = 45;
    template <class T>
    static void Swap(T& a, T& b) {
        using std::swap;
        swap(a, b);
    }
};

namespace detail {
[[noreturn]] void ThrowFibonacciHeapEmpty();
[[noreturn]] void ThrowFibonacciHeapChanged();
[[noreturn]] void ThrowFibonacciComparerMismatch();
[[noreturn]] void ThrowFibonacciArrayTooShort();
[[noreturn]] void ThrowFibonacciIndexOutOfRange();
[[noreturn]] void ThrowNotSupported();
}  // namespace detail

template <class TKey, class TValue>
class FibonacciHeap : public virtual System::Object {
    NORQ_GENERIC_OBJECT(FibonacciHeap)
public:
    using Pair = std::pair<TKey, TValue>;
    using ComparerPtr = std::shared_ptr<const System::Collections::Generic::IComparer<TKey>>;

    // One node of a circular doubly linked ring of siblings; a new node is a ring of one.
    class Node {
    public:
        Node(TKey key, TValue value) : Key(std::move(key)), Value(std::move(value)) {}

        Node* m_firstChild = nullptr;
        Node* m_right = this;
        TKey Key;
        TValue Value;
        Node* Previous = this;
        int32_t Degree = 0;

        Node* Next() const { return m_right; }
        bool HasSilbing() const { return m_right != this; }
        bool HasChild() const { return m_firstChild != nullptr; }

        // Splices node's ring in right after this one: node's successor first, node last.
        void LinkToSibling(Node* node) {
            Node* after = m_right;
            Node* first = node->m_right;
            m_right = first;
            first->Previous = this;
            node->m_right = after;
            after->Previous = node;
        }
        // Leaves the ring; returns the former successor, or null when alone.
        Node* QuitFromSibling() {
            if (!HasSilbing()) return nullptr;
            Node* next = m_right;
            Previous->m_right = next;
            next->Previous = Previous;
            m_right = this;
            Previous = this;
            return next;
        }
        void LinkToChild(Node* node, int32_t count) {
            if (m_firstChild) {
                m_firstChild->LinkToSibling(node);
                Degree += count;
            } else {
                m_firstChild = node;
                Degree = count;
            }
        }
        // Detaches the child ring: its first node and the former degree.
        std::pair<Node*, int32_t> ClearAllChild() {
            std::pair<Node*, int32_t> out{m_firstChild, Degree};
            m_firstChild = nullptr;
            Degree = 0;
            return out;
        }
    };

    class Enumerator {
    public:
        explicit Enumerator(const FibonacciHeap* heap) : heap_(heap) {
            if (!heap) throw System::ArgumentNullException("heap");
            version_ = heap->m_version;
            if (heap->m_maxNode) queue_.push_back(heap->m_maxNode);
        }
        bool MoveNext() {
            CheckVersion();
            if (current_ && current_->Next() != start_) {
                current_ = current_->Next();
            } else if (!queue_.empty()) {
                current_ = start_ = queue_.front();
                queue_.pop_front();
            } else {
                current_ = nullptr;
                currentPair_.reset();
                return false;
            }
            if (current_->HasChild()) queue_.push_back(current_->m_firstChild);
            currentPair_.emplace(current_->Key, current_->Value);
            return true;
        }
        // Read without the version check, from a copy: a pop or clear since the last
        // step may have freed the node. Before the first or after the last pair it is a
        // null-reference error.
        const Pair& Current() const {
            if (!currentPair_) throw System::NullReferenceException();
            return *currentPair_;
        }
        void Reset() {
            CheckVersion();
            queue_.clear();
            current_ = start_ = nullptr;
            currentPair_.reset();
            if (heap_->m_maxNode) queue_.push_back(heap_->m_maxNode);
        }
        void Dispose() {
            queue_.clear();
            current_ = nullptr;
            currentPair_.reset();
        }

    private:
        void CheckVersion() const {
            if (version_ != heap_->m_version) detail::ThrowFibonacciHeapChanged();
        }
        const FibonacciHeap* heap_;
        uint64_t version_ = 0;
        std::deque<Node*> queue_;
        Node* current_ = nullptr;
        Node* start_ = nullptr;
        std::optional<Pair> currentPair_;
    };

    // Range-for over the pairs, in enumeration order.
    class iterator {
    public:
        using value_type = Pair;
        using difference_type = std::ptrdiff_t;
        explicit iterator(const FibonacciHeap* heap) : e_(heap) { done_ = !e_.MoveNext(); }
        const Pair& operator*() const { return e_.Current(); }
        iterator& operator++() {
            done_ = !e_.MoveNext();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return done_; }

    private:
        Enumerator e_;
        bool done_ = false;
    };

    FibonacciHeap() : FibonacciHeap(ComparerPtr()) {}
    // A null comparer means the default one.
    explicit FibonacciHeap(ComparerPtr comparer) : m_comparer(std::move(comparer)) {
        if (!m_comparer) m_comparer = System::Collections::Generic::Comparer<TKey>::Default();
        defaultComparer_ = System::Collections::Generic::Comparer<TKey>::IsDefault(m_comparer.get());
        m_dnBuffer.fill(nullptr);
    }
    template <class Range>
        requires(!std::is_convertible_v<const Range&, ComparerPtr>)
    explicit FibonacciHeap(const Range& initialData) : FibonacciHeap(ComparerPtr(), initialData) {}
    template <class Range>
    FibonacciHeap(ComparerPtr comparer, const Range& initialData) : FibonacciHeap(std::move(comparer)) {
        auto [max, count] = Create(initialData);
        m_maxNode = max;
        m_count = count;
    }

    FibonacciHeap(const FibonacciHeap&) = delete;
    FibonacciHeap& operator=(const FibonacciHeap&) = delete;
    ~FibonacciHeap() override { FreeRing(m_maxNode); }

    int32_t Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    void Push(TKey key, TValue value) {
        ++m_version;
        HeapInsert(new Node(std::move(key), std::move(value)), 1);
    }

    // The pairs form one ring that joins the root ring; no pairs add nothing.
    template <class Range>
    void PushRange(const Range& data) {
        auto [max, count] = Create(data);
        ++m_version;
        if (max) HeapInsert(max, count);
    }

    Pair Peek() const {
        if (!m_maxNode) detail::ThrowFibonacciHeapEmpty();
        return Pair(m_maxNode->Key, m_maxNode->Value);
    }

    Pair Pop() {
        if (!m_maxNode) detail::ThrowFibonacciHeapEmpty();
        ++m_version;
        return ExtractMax();
    }

    void Clear() {
        FreeRing(m_maxNode);
        m_maxNode = nullptr;
        m_count = 0;
        ++m_version;
    }

    // Moves every pair into `heap` (which must use an equal comparer) and leaves this
    // heap empty. The target's enumerators stay valid.
    void MoveTo(FibonacciHeap* heap) {
        if (!heap) throw System::ArgumentNullException("heap");
        if (!System::ObjectEquals(m_comparer.get(), heap->m_comparer.get())) {
            detail::ThrowFibonacciComparerMismatch();
        }
        // Into itself: every pair is there already (a union with itself would lose them all).
        if (heap == this) return;
        ++m_version;
        heap->HeapUnion(*this);
    }

    // Writes the pairs from `index` on, in enumeration order.
    void CopyTo(std::span<Pair> array, int32_t index) const {
        if (index < 0 || static_cast<size_t>(index) >= array.size()) detail::ThrowFibonacciIndexOutOfRange();
        if (array.size() - static_cast<size_t>(index) < static_cast<size_t>(m_count)) {
            detail::ThrowFibonacciArrayTooShort();
        }
        for (auto it = begin(); it != end(); ++it) array[static_cast<size_t>(index++)] = *it;
    }

    Enumerator GetEnumerator() const { return Enumerator(this); }
    iterator begin() const { return iterator(this); }
    std::default_sentinel_t end() const { return {}; }

    // The untyped collection's synchronisation: not offered.
    const System::Object* SyncRoot() const { detail::ThrowNotSupported(); }
    bool IsSynchronized() const { return false; }

private:
    int32_t Compare(const TKey& a, const TKey& b) const {
        if (defaultComparer_) return System::Collections::Generic::CompareDefault(a, b);
        return m_comparer->Compare(a, b);
    }

    // The pairs as one ring: its maximum node and the number of pairs (null and 0 for none).
    template <class Range>
    std::pair<Node*, int32_t> Create(const Range& pairs) const {
        Node* max = nullptr;
        int32_t count = 0;
        for (const auto& [key, value] : pairs) {
            Node* node = new Node(key, value);
            ++count;
            if (!max) {
                max = node;
                continue;
            }
            max->LinkToSibling(node);
            if (Compare(node->Key, max->Key) > 0) max = node;
        }
        return {max, count};
    }

    void HeapInsert(Node* node, int32_t count) {
        if (!m_maxNode) {
            m_maxNode = node;
        } else {
            m_maxNode->LinkToSibling(node);
            if (Compare(node->Key, m_maxNode->Key) > 0) m_maxNode = node;
        }
        m_count += count;
    }

    void HeapUnion(FibonacciHeap& other) {
        if (!other.m_maxNode) return;
        if (!m_maxNode) {
            std::swap(m_maxNode, other.m_maxNode);
            std::swap(m_count, other.m_count);
            return;
        }
        m_maxNode->LinkToSibling(other.m_maxNode);
        m_count += other.m_count;
        if (Compare(other.m_maxNode->Key, m_maxNode->Key) > 0) m_maxNode = other.m_maxNode;
        other.m_maxNode = nullptr;
        other.m_count = 0;
    }

    Pair ExtractMax() {
        Node* z = m_maxNode;
        auto [child, degree] = z->ClearAllChild();
        (void)degree;
        if (child) z->LinkToSibling(child);
        m_maxNode = z->QuitFromSibling();
        --m_count;
        if (m_maxNode && m_maxNode->HasSilbing()) Consolidate();
        Pair out(std::move(z->Key), std::move(z->Value));
        delete z;
        return out;
    }

    // Links roots of equal degree until every degree occurs once, then finds the maximum.
    void Consolidate() {
        Node* last = m_maxNode->Previous;
        Node* w = m_maxNode;
        for (;;) {
            Node* next = w->Next();
            Node* x = w;
            int32_t d = x->Degree;
            while (Node* y = m_dnBuffer[static_cast<size_t>(d)]) {
                m_dnBuffer[static_cast<size_t>(d)] = nullptr;
                if (Compare(y->Key, x->Key) > 0) FibonacciHeapHelper::Swap(x, y);
                y->QuitFromSibling();
                x->LinkToChild(y, 1);
                ++d;
            }
            m_dnBuffer[static_cast<size_t>(d)] = x;
            m_maxNode = x;
            if (w == last) break;
            w = next;
        }
        m_dnBuffer[static_cast<size_t>(m_maxNode->Degree)] = nullptr;
        if (!m_maxNode->HasSilbing()) return;
        Node* best = m_maxNode;
        for (Node* r = m_maxNode->Next(); r != m_maxNode; r = r->Next()) {
            m_dnBuffer[static_cast<size_t>(r->Degree)] = nullptr;
            if (Compare(r->Key, best->Key) > 0) best = r;
        }
        m_maxNode = best;
    }

    // Frees a ring and every ring below it.
    static void FreeRing(Node* start) {
        if (!start) return;
        std::vector<Node*> rings{start};
        while (!rings.empty()) {
            Node* first = rings.back();
            rings.pop_back();
            Node* n = first;
            do {
                Node* next = n->Next();
                if (n->m_firstChild) rings.push_back(n->m_firstChild);
                delete n;
                n = next;
            } while (n != first);
        }
    }

    Node* m_maxNode = nullptr;
    int32_t m_count = 0;
    ComparerPtr m_comparer;
    std::array<Node*, FibonacciHeapHelper::_maxBufferSize> m_dnBuffer;
    uint64_t m_version = 0;
    bool defaultComparer_ = false;
};
const System::Type* FibonacciHeapDefinition();

}  // namespace Norq::Game

NORQ_GENERIC_TYPE(Norq::Game::FibonacciHeap, Norq::Game::FibonacciHeapDefinition)
