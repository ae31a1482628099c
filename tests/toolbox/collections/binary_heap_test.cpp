#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "error_expect.h"
#include "toolbox/collections/binary_heap.h"

using namespace Norq::Game;
using Norq::Tests::ExpectError;

namespace {

std::vector<int> Drain(BinaryHeap<int>& heap) {
    std::vector<int> out;
    while (heap.Count() > 0) out.push_back(heap.Pop());
    return out;
}

TEST(BinaryHeap, PopsInHeapOrder) {
    struct Case {
        HeapType type;
        std::vector<int> popped;
    };
    for (const Case& c : {Case{HeapType::MinimumHeap, {1, 1, 3, 4, 5}}, Case{HeapType::MaximalHeap, {5, 4, 3, 1, 1}}}) {
        BinaryHeap<int> heap(c.type);
        for (int v : {5, 1, 4, 1, 3}) EXPECT_EQ(heap.Push(v), v);
        EXPECT_EQ(heap.Count(), 5);
        EXPECT_EQ(Drain(heap), c.popped) << ToText(c.type);
    }
}

// Doubles order as the platform orders them: NaN below every number, so it still
// has one place in the heap instead of comparing equal to everything.
TEST(BinaryHeap, NaNOrdersBelowEveryNumber) {
    const double nan = std::nan("");
    for (HeapType type : {HeapType::MinimumHeap, HeapType::MaximalHeap}) {
        BinaryHeap<double> heap(type);
        for (double v : {5.0, nan, 1.0, 4.0, -2.0, nan, 3.0}) heap.Push(v);
        std::vector<double> popped;
        while (heap.Count() > 0) popped.push_back(heap.Pop());
        std::vector<double> numbers;
        for (double v : popped) {
            if (!std::isnan(v)) numbers.push_back(v);
        }
        if (type == HeapType::MinimumHeap) {
            EXPECT_TRUE(std::isnan(popped[0]) && std::isnan(popped[1]));
            EXPECT_EQ(numbers, (std::vector<double>{-2.0, 1.0, 3.0, 4.0, 5.0}));
        } else {
            EXPECT_TRUE(std::isnan(popped[5]) && std::isnan(popped[6]));
            EXPECT_EQ(numbers, (std::vector<double>{5.0, 4.0, 3.0, 1.0, -2.0}));
        }
    }
}

TEST(BinaryHeap, MatchesPriorityQueueUnderRandomPushAndPop) {
    std::mt19937 rng(12345);
    for (HeapType type : {HeapType::MinimumHeap, HeapType::MaximalHeap}) {
        BinaryHeap<int> heap(type);
        std::priority_queue<int> maxRef;
        std::priority_queue<int, std::vector<int>, std::greater<int>> minRef;
        auto refSize = [&] { return type == HeapType::MinimumHeap ? minRef.size() : maxRef.size(); };
        for (int step = 0; step < 20000; ++step) {
            // Small keys give many duplicates; pushes slightly outweigh pops so the heap grows.
            if (refSize() == 0 || rng() % 100 < 55) {
                const int v = static_cast<int>(rng() % 50);
                heap.Push(v);
                type == HeapType::MinimumHeap ? minRef.push(v) : maxRef.push(v);
            } else {
                int expected;
                if (type == HeapType::MinimumHeap) {
                    expected = minRef.top();
                    minRef.pop();
                } else {
                    expected = maxRef.top();
                    maxRef.pop();
                }
                ASSERT_EQ(heap.Pop(), expected) << "step " << step;
            }
            ASSERT_EQ(static_cast<size_t>(heap.Count()), refSize());
        }
    }
}

TEST(BinaryHeap, PoppingTheLastItemEmptiesAndAnEmptyHeapRaises) {
    BinaryHeap<int> heap(HeapType::MinimumHeap);
    heap.Push(7);
    EXPECT_EQ(heap.Pop(), 7);
    EXPECT_EQ(heap.Count(), 0);
    ExpectError<System::InvalidOperationException>([&] { heap.Pop(); }, "The heap is empty.");
    heap.Push(8);
    EXPECT_EQ(heap.Pop(), 8);
}

TEST(BinaryHeap, UnknownHeapTypeRaises) {
    ExpectError<System::ArgumentOutOfRangeException>(
        [] { BinaryHeap<int> heap(static_cast<HeapType>(2)); },
        "Specified argument was out of the range of valid values.\nActual value was 2.", "heapType");
}

TEST(BinaryHeap, ListConstructorIsAMaximalHeap) {
    BinaryHeap<int> heap(std::vector<int>{});
    EXPECT_EQ(heap.GetHeapType(), HeapType::MaximalHeap);
    for (int v : {2, 9, 4}) heap.Push(v);
    EXPECT_EQ(Drain(heap), (std::vector<int>{9, 4, 2}));
}

// Items that compare by key only, so the buffer shows where equal items went.
struct Tagged {
    int key;
    char tag;
    int CompareTo(const Tagged& other) const { return key < other.key ? -1 : (key > other.key ? 1 : 0); }
};

std::string Tags(const BinaryHeap<Tagged>& heap) {
    std::string out;
    for (const Tagged& t : heap.DebugHeap()) out += t.tag;
    return out;
}

TEST(BinaryHeap, EqualItemsFollowTheSiftRules) {
    // An item equal to its parent stays below it.
    BinaryHeap<Tagged> heap(HeapType::MinimumHeap);
    for (Tagged t : {Tagged{0, 'a'}, Tagged{1, 'b'}, Tagged{1, 'c'}, Tagged{1, 'd'}}) heap.Push(t);
    EXPECT_EQ(Tags(heap), "abcd");
    // The hole runs to a leaf taking the right child on a tie; d then stays below c.
    EXPECT_EQ(heap.Pop().tag, 'a');
    EXPECT_EQ(Tags(heap), "cbd");

    // The hole walk goes to a leaf even when the lifted item is already in place.
    BinaryHeap<Tagged> two(HeapType::MinimumHeap);
    for (Tagged t : {Tagged{0, 'a'}, Tagged{2, 'b'}, Tagged{2, 'c'}}) two.Push(t);
    EXPECT_EQ(two.Pop().tag, 'a');
    EXPECT_EQ(Tags(two), "bc");
}

TEST(BinaryHeap, HasAConstructedTypeRecord) {
    EXPECT_EQ(System::TypeOf<BinaryHeap<int>>()->FullName(), "Norq.Game.BinaryHeap`1[System.Int32]");
    EXPECT_TRUE(System::TypeOf<IHeap<int>>()->IsAssignableFrom(System::TypeOf<BinaryHeap<int>>()));
}

}  // namespace
