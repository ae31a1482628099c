// Heaps against std::priority_queue, the slot collection against std::unordered_map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

#include "toolbox/collections/binary_heap.h"
#include "toolbox/collections/fibonacci_heap.h"
#include "toolbox/collections/slot_collection.h"

namespace {

// The heap cases fill and drain a new heap of a million keys in each iteration, while the churn
// cases keep one container alive and replace a single entry per iteration. Fixed seeds give the
// rivals in each group the same keys or the same sequence of positions, so the container is what
// differs. Values read are summed and consumed, which keeps the reads from being optimized away.
constexpr int kOps = 1000000;

std::vector<int> Keys(int n) {
    std::mt19937 rng(1);
    std::vector<int> keys(static_cast<size_t>(n));
    // A million keys drawn from 100000 values repeat about ten times each, so the heaps handle
    // many ties.
    for (int& k : keys) k = static_cast<int>(rng() % 100000);
    return keys;
}

// 10^6 pushes, then 10^6 pops.
void BinaryHeapPushPop(benchmark::State& state) {
    const auto keys = Keys(kOps);
    for (auto _ : state) {
        // Created inside the loop, so growth from empty and destruction are timed too.
        Norq::Game::BinaryHeap<int> heap(Norq::Game::HeapType::MinimumHeap);
        for (int k : keys) heap.Push(k);
        int64_t sum = 0;
        while (heap.Count() > 0) sum += heap.Pop();
        benchmark::DoNotOptimize(sum);
    }
    // One item is a push together with its pop, not each operation separately.
    state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(BinaryHeapPushPop)->Unit(benchmark::kMillisecond);

void FibonacciHeapPushPop(benchmark::State& state) {
    const auto keys = Keys(kOps);
    for (auto _ : state) {
        Norq::Game::FibonacciHeap<int, int> heap;
        // The key doubles as the value, so the sum is comparable with the other heaps' sums.
        for (int k : keys) heap.Push(k, k);
        int64_t sum = 0;
        while (!heap.IsEmpty()) sum += heap.Pop().first;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(FibonacciHeapPushPop)->Unit(benchmark::kMillisecond);

void StdPriorityQueuePushPop(benchmark::State& state) {
    const auto keys = Keys(kOps);
    for (auto _ : state) {
        // std::greater turns the default max-heap into a min-heap, matching the order of the other
        // two.
        std::priority_queue<int, std::vector<int>, std::greater<int>> heap;
        for (int k : keys) heap.push(k);
        int64_t sum = 0;
        while (!heap.empty()) {
            sum += heap.top();
            heap.pop();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(StdPriorityQueuePushPop)->Unit(benchmark::kMillisecond);

// Churn at a fixed occupancy: each step removes a random live entry, adds one and reads
// one. Arg is the occupancy in percent of a 4096-slot table.
constexpr int kSlots = 4096;

void SlotCollectionChurn(benchmark::State& state) {
    // Multiplying before dividing keeps the integer percentage: 95 gives 389120 / 100 = 3891
    // entries, whereas 95 / 100 first would give 0.
    const int live = kSlots * static_cast<int>(state.range(0)) / 100;
    Norq::Game::SlotCollection<int> slots(kSlots, kSlots - 1);
    std::vector<uint32_t> handles;
    for (int i = 0; i < live; ++i) {
        uint32_t h = 0;
        slots.TryAdd(i, h);
        handles.push_back(h);
    }
    std::mt19937 rng(3);
    int64_t sum = 0;
    for (auto _ : state) {
        const size_t at = rng() % handles.size();
        // Removing before adding keeps the occupancy constant. The new handle overwrites the
        // removed one, so later draws don't pick a stale handle.
        slots.Remove(handles[at]);
        slots.TryAdd(static_cast<int>(at), handles[at]);
        int v = 0;
        if (slots.TryGet(handles[rng() % handles.size()], v)) sum += v;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(SlotCollectionChurn)->Arg(50)->Arg(95);

void UnorderedMapChurn(benchmark::State& state) {
    const int live = kSlots * static_cast<int>(state.range(0)) / 100;
    std::unordered_map<uint32_t, int> map;
    // Live entries stay below 4096, so the reserved buckets spare the loop any rehashing.
    map.reserve(kSlots);
    std::vector<uint32_t> handles;
    uint32_t next = 1;
    for (int i = 0; i < live; ++i) {
        map.emplace(next, i);
        handles.push_back(next++);
    }
    // Same seed and same order of draws as the slot benchmark, so both replace and read the same
    // positions.
    std::mt19937 rng(3);
    int64_t sum = 0;
    for (auto _ : state) {
        const size_t at = rng() % handles.size();
        // The old key must be erased before the next line overwrites it, as handles holds the only
        // record of it.
        map.erase(handles[at]);
        handles[at] = next++;
        map.emplace(handles[at], static_cast<int>(at));
        auto it = map.find(handles[rng() % handles.size()]);
        if (it != map.end()) sum += it->second;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(UnorderedMapChurn)->Arg(50)->Arg(95);

}  // namespace
