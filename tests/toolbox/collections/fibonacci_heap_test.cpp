/*
 * Checks a mergeable max-heap of key/value pairs through its public calls: pop order, merging,
 * enumeration, copying and the errors it raises. Small cases pin exact results, while one seeded
 * random run compares the heap with std::priority_queue and a plain vector of keys. Keys reads a
 * heap through its enumerator, and Sorted removes the order where a test promises only the
 * contents. Each test builds its own heaps, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "error_expect.h"
#include "toolbox/collections/fibonacci_heap.h"

using namespace Norq::Game;
using Norq::Tests::ExpectError;
using System::Collections::Generic::Comparer;

namespace {

using Heap = FibonacciHeap<int, std::string>;
using Pair = Heap::Pair;

// Enumeration follows the heap's inner links, not the pop order: a heap that pops 7, 7, 3, 1 may
// list 7, 3, 7, 1.
std::vector<int> Keys(const Heap& heap) {
    std::vector<int> keys;
    for (const Pair& p : heap) keys.push_back(p.first);
    return keys;
}

// Takes its argument by value, so the caller's vector keeps its order.
std::vector<int> Sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(FibonacciHeap, PopsTheGreatestKeyFirst) {
    Heap heap;
    EXPECT_TRUE(heap.IsEmpty());
    for (int k : {3, 9, 1, 9}) heap.Push(k, "v" + std::to_string(k));
    EXPECT_EQ(heap.Count(), 4);
    EXPECT_EQ(heap.Peek().first, 9);
    std::vector<int> popped;
    while (!heap.IsEmpty()) {
        Pair p = heap.Pop();
        // The value is built from the key, so a pair whose halves were mixed up while nodes moved
        // would show here.
        EXPECT_EQ(p.second, "v" + std::to_string(p.first));
        popped.push_back(p.first);
    }
    EXPECT_EQ(popped, (std::vector<int>{9, 9, 3, 1}));
}

TEST(FibonacciHeap, MatchesPriorityQueueUnderRandomOperations) {
    std::mt19937 rng(2024);
    Heap heap;
    std::priority_queue<int> ref;
    std::vector<int> all;  // the reference's contents, for the enumeration check
    for (int step = 0; step < 20000; ++step) {
        // Of 100 draws, 50 push, 5 push a range, 5 merge and 40 pop, so the heap tends to grow. An
        // empty reference forces a push, which keeps top() and pop() off an empty queue further
        // down.
        const unsigned op = rng() % 100;
        if (ref.empty() || op < 50) {
            const int k = static_cast<int>(rng() % 64);
            heap.Push(k, {});
            ref.push(k);
            all.push_back(k);
        } else if (op < 55) {
            std::vector<Pair> range;
            // Draws 0 to 4 pairs, so an empty range is among the inputs.
            for (unsigned i = rng() % 5; i > 0; --i) range.emplace_back(static_cast<int>(rng() % 64), "");
            heap.PushRange(range);
            for (const Pair& p : range) {
                ref.push(p.first);
                all.push_back(p.first);
            }
        } else if (op < 60) {
            // Round trip through a second heap: union into an empty and a non-empty target.
            Heap other;
            if (op < 58) other.Push(static_cast<int>(rng() % 64), {});
            // Keys run from 0 to 63, so -1 can stand for "nothing was added". The key must be read
            // now, because the merges below mix it with the others.
            const int extra = other.IsEmpty() ? -1 : other.Peek().first;
            heap.MoveTo(&other);
            ASSERT_TRUE(heap.IsEmpty());
            other.MoveTo(&heap);
            if (extra >= 0) {
                ref.push(extra);
                all.push_back(extra);
            }
        } else {
            ASSERT_EQ(heap.Peek().first, ref.top());
            ASSERT_EQ(heap.Pop().first, ref.top()) << "step " << step;
            // Erases one occurrence only, since equal keys are common. It must come before
            // ref.pop(), which would change the top() that is being looked up.
            all.erase(std::find(all.begin(), all.end(), ref.top()));
            ref.pop();
        }
        ASSERT_EQ(static_cast<size_t>(heap.Count()), ref.size());
        // Listing and sorting everything is costly, so it runs on 21 of the 20000 steps. Both
        // sides are sorted because enumeration order is not pop order.
        if (step % 997 == 0) {
            ASSERT_EQ(Sorted(Keys(heap)), Sorted(all)) << "step " << step;
        }
    }
}

TEST(FibonacciHeap, ComparerDecidesTheOrder) {
    // The reversed comparison makes the smallest int the "greatest" key, so the same max-heap pops
    // upwards.
    FibonacciHeap<int, int> heap(Comparer<int>::Create([](const int& a, const int& b) { return b - a; }));
    for (int k : {4, 2, 8, 2}) heap.Push(k, k);
    std::vector<int> popped;
    while (!heap.IsEmpty()) popped.push_back(heap.Pop().first);
    EXPECT_EQ(popped, (std::vector<int>{2, 2, 4, 8}));
}

TEST(FibonacciHeap, InitialDataFormsTheRootRing) {
    // Ring by step, starting at the maximum: 1; then 7b, 1; then 7b, 7c, 1, with b still the
    // maximum; then 3 goes in right after b, giving 7b, 3, 7c, 1.
    Heap heap(std::vector<Pair>{{1, "a"}, {7, "b"}, {7, "c"}, {3, "d"}});
    EXPECT_EQ(heap.Count(), 4);
    // The first of two equal greatest keys stays the maximum.
    EXPECT_EQ(heap.Peek().second, "b");
    // Ring order: each pair was spliced in after the maximum of the moment.
    EXPECT_EQ(Keys(heap), (std::vector<int>{7, 3, 7, 1}));
}

TEST(FibonacciHeap, EmptyHeapRaises) {
    Heap heap;
    ExpectError<System::InvalidOperationException>([&] { heap.Peek(); }, "The heap is empty.");
    ExpectError<System::InvalidOperationException>([&] { heap.Pop(); }, "The heap is empty.");
    heap.Push(1, "x");
    // Clear must lead back to the same empty state as a new heap, including the error from Pop.
    heap.Clear();
    EXPECT_TRUE(heap.IsEmpty());
    ExpectError<System::InvalidOperationException>([&] { heap.Pop(); }, "The heap is empty.");
}

TEST(FibonacciHeap, MoveToUnitesAndEmptiesTheSource) {
    Heap source, target;
    source.Push(10, "ten");
    target.Push(5, "five");
    // Both enumerators are taken before the merge, so each records its heap's state from before
    // the change.
    auto targetEnum = target.GetEnumerator();
    auto sourceEnum = source.GetEnumerator();
    source.MoveTo(&target);
    EXPECT_EQ(target.Peek(), Pair(10, "ten"));
    EXPECT_EQ(target.Count(), 2);
    EXPECT_TRUE(source.IsEmpty());
    // Only the emptied heap's version changes.
    EXPECT_TRUE(targetEnum.MoveNext());
    ExpectError<System::InvalidOperationException>([&] { sourceEnum.MoveNext(); }, "The heap has been changed.");
}

TEST(FibonacciHeap, MoveToIntoItselfKeepsEveryPair) {
    Heap heap;
    for (int k : {1, 2, 3}) heap.Push(k, {});
    // Source and target are one object here, so emptying the source after the union would lose all
    // three pairs.
    heap.MoveTo(&heap);
    EXPECT_EQ(heap.Count(), 3);
    EXPECT_EQ(Sorted(Keys(heap)), (std::vector<int>{1, 2, 3}));
}

TEST(FibonacciHeap, MoveToChecksItsTarget) {
    Heap source;
    ExpectError<System::ArgumentNullException>([&] { source.MoveTo(nullptr); }, "Value cannot be null.", "heap");
    // This comparer orders ints just as the default one does, yet the merge is refused: what
    // counts is which comparer it is, not how it sorts. The source is still empty, so the check
    // applies even with nothing to move.
    Heap other(Comparer<int>::Create([](const int& a, const int& b) { return a - b; }));
    ExpectError<System::ArgumentException>([&] { source.MoveTo(&other); },
                                           "The specified heap does not use same comparer as current heap.");
    // Two heaps built with default comparers share "the same" comparer.
    Heap defaulted(Comparer<int>::Default());
    source.Push(1, "one");
    source.MoveTo(&defaulted);
    EXPECT_EQ(defaulted.Count(), 1);
}

TEST(FibonacciHeap, EveryChangeInvalidatesEnumerators) {
    Heap heap;
    heap.Push(1, "a");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"Push", [&] { heap.Push(2, "b"); }},
        {"PushRange of nothing", [&] { heap.PushRange(std::vector<Pair>{}); }},
        {"Pop", [&] { heap.Pop(); }},
        {"Clear", [&] { heap.Clear(); }},
    };
    for (const auto& [name, change] : changes) {
        // Gives the enumerator a pair to stand on, whatever the previous round left behind. It
        // must precede GetEnumerator, because this push is itself a change that would invalidate
        // it.
        heap.Push(5, "e");
        auto e = heap.GetEnumerator();
        ASSERT_TRUE(e.MoveNext()) << name;
        const int count = heap.Count();
        change();
        ExpectError<System::InvalidOperationException>([&] { e.MoveNext(); }, "The heap has been changed.");
        ExpectError<System::InvalidOperationException>([&] { e.Reset(); }, "The heap has been changed.");
        // An empty range leaves the count alone but still invalidates enumerators, so the count
        // cannot be used to detect a change.
        if (std::string(name) == "PushRange of nothing") {
            EXPECT_EQ(heap.Count(), count);
        }
    }
}

// The current pair is read without the version check, so it must outlive its node:
// popping or clearing frees the nodes an enumerator may still stand on.
TEST(FibonacciHeap, CurrentPairOutlivesAPopOrClear) {
    Heap heap;
    for (int k : {3, 8, 5}) heap.Push(k, "value " + std::to_string(k));
    auto e = heap.GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    // The enumerator starts at the maximum, so this pop removes the very node it stands on.
    EXPECT_EQ(heap.Pop().first, 8);
    EXPECT_EQ(e.Current(), Pair(8, "value 8"));
    auto f = heap.GetEnumerator();
    ASSERT_TRUE(f.MoveNext());
    // Copied before Clear, so the comparison does not depend on the storage being tested.
    const Pair before = f.Current();
    heap.Clear();
    EXPECT_EQ(f.Current(), before);
}

TEST(FibonacciHeap, EnumerationIsBreadthFirstOverRings) {
    Heap heap;
    for (int k : {1, 2, 3, 4, 5}) heap.Push(k, {});
    heap.Pop();  // consolidates 1..4 into one tree rooted at 4
    ASSERT_EQ(heap.Count(), 4);
    const std::vector<int> keys = Keys(heap);
    EXPECT_EQ(keys.front(), 4);
    // Only the root's place is fixed. The order of the keys below it depends on how the trees were
    // linked, so it is compared sorted.
    EXPECT_EQ(Sorted(keys), (std::vector<int>{1, 2, 3, 4}));

    auto e = heap.GetEnumerator();
    std::vector<int> walked;
    while (e.MoveNext()) walked.push_back(e.Current().first);
    EXPECT_EQ(walked, keys);
    e.Reset();
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Current().first, 4);
    e.Dispose();
    // Unlike a pop or a clear, Dispose does take the current pair away.
    EXPECT_THROW(e.Current(), System::NullReferenceException);
}

TEST(FibonacciHeap, CopyToWritesInEnumerationOrder) {
    Heap heap;
    std::vector<Pair> none;
    // The index must lie inside the array even when the heap has nothing to copy: 0 is already out
    // of range for length 0.
    ExpectError<System::ArgumentOutOfRangeException>([&] { heap.CopyTo(none, 0); },
                                                     "Specified argument was out of the range of valid values.",
                                                     "index");
    for (int k : {6, 2, 9}) heap.Push(k, std::to_string(k));
    std::vector<Pair> three(3);
    ExpectError<System::ArgumentOutOfRangeException>([&] { heap.CopyTo(three, -1); },
                                                     "Specified argument was out of the range of valid values.",
                                                     "index");
    // Index 1 is valid, but it leaves 2 places for 3 pairs, so the error names the array and not
    // the index.
    ExpectError<System::ArgumentException>([&] { heap.CopyTo(three, 1); }, "数组长度不足", "array");

    // Copying from index 1 fills places 1 to 3; the -1 in place 0 shows whether anything was
    // written before the start.
    std::vector<Pair> four(4, Pair(-1, "untouched"));
    heap.CopyTo(four, 1);
    EXPECT_EQ(four[0].first, -1);
    std::vector<int> copied;
    for (size_t i = 1; i < four.size(); ++i) copied.push_back(four[i].first);
    EXPECT_EQ(copied, Keys(heap));
}

TEST(FibonacciHeap, OffersNoSynchronisation) {
    Heap heap;
    EXPECT_FALSE(heap.IsSynchronized());
    EXPECT_THROW(heap.SyncRoot(), System::NotSupportedException);
}

}  // namespace
