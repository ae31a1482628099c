// A MicroCoroutine pass over 10^4 routines against a plain loop stepping the same kind
// of routines (MoveNext on each enumerator). "allocs" counts heap allocations per pass.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/core/enumerator.h"
#include "toolbox/time/micro_coroutine.h"

namespace {
// Times one pass over the same number of endless coroutines in two ways, a direct loop of MoveNext
// calls and the micro-coroutine component's own update. Both benchmarks build and warm their
// routines first, then snapshot gAllocations, so only allocations made during the timed passes
// reach the counter. The replaced operator new feeds that counter for the whole process, not just
// for the code under test.
std::atomic<int64_t> gAllocations{0};
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    // Relaxed order is enough: only the total is read, and no other data is published through it.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory, so a zero-size request
    // asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace Norq::Game;
using System::Collections::Iterator;

constexpr int kRoutines = 10000;

// Never returns, so the set of routines keeps its size from pass to pass. It writes through steps
// on each resume, so the counter must outlive the coroutine; both benchmarks declare it first for
// that reason.
Iterator Forever(int64_t* steps) {
    for (;;) {
        ++*steps;
        co_yield nullptr;
    }
}

// The pass is the component's frame callback; here it is called directly.
class BenchMicroCoroutine final : public MicroCoroutine {
public:
    void Pass() { Update(); }
};

void CountAllocations(benchmark::State& state, int64_t before) {
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_PlainLoopStep(benchmark::State& state) {
    int64_t steps = 0;
    std::vector<System::Collections::IEnumeratorPtr> routines;
    for (int i = 0; i < kRoutines; ++i) routines.push_back(Forever(&steps));
    for (auto& r : routines) r->MoveNext();  // warm
    const int64_t before = gAllocations.load();
    for (auto _ : state) {
        for (auto& r : routines) r->MoveNext();
    }
    CountAllocations(state, before);
    // An item is one routine step, so the reported rate compares directly with the other
    // benchmark.
    state.SetItemsProcessed(state.iterations() * kRoutines);
    benchmark::DoNotOptimize(steps);
}
BENCHMARK(BM_PlainLoopStep)->Unit(benchmark::kMicrosecond);

void BM_MicroCoroutinePass(benchmark::State& state) {
    int64_t steps = 0;
    auto micro = std::make_shared<BenchMicroCoroutine>();
    for (int i = 0; i < kRoutines; ++i) micro->StartMicroCoroutine(Forever(&steps));
    micro->Pass();  // warm: the queues reach their size
    micro->Pass();
    const int64_t before = gAllocations.load();
    for (auto _ : state) micro->Pass();
    CountAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * kRoutines);
    benchmark::DoNotOptimize(steps);
}
BENCHMARK(BM_MicroCoroutinePass)->Unit(benchmark::kMicrosecond);

}  // namespace
