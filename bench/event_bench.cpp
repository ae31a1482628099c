// Publishing on the event bus and calling an event holder, against a loop over
// std::function callbacks and a plain loop of direct calls. The "allocs" counter is
// heap allocations per publish or call (0 expected).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "toolbox/event/event_manager.h"
#include "toolbox/event/norq_event.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Out of line, so the optimiser never pairs this malloc with a library delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace Norq::Bench {

struct Tick : public Game::IEvent {
    NORQ_OBJECT(Tick)
public:
    explicit Tick(int v) : value(v) {}
    int value;
};
NORQ_TYPE(Norq::Bench::Tick) { b.Interfaces<Game::IEvent>(); }

struct Sink {
    long sum = 0;
    void OnTick(const Tick& t) { sum += t.value; }
    void OnValue(int v) { sum += v; }
};

void CountAllocations(benchmark::State& state, long before) {
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BusPublish(benchmark::State& state) {
    Game::EventManager bus;
    std::vector<Sink> sinks(static_cast<size_t>(state.range(0)));
    for (auto& s : sinks) bus.Subscribe<Tick>(System::Action<Tick>::Bind(&s, &Sink::OnTick));
    const Tick tick(1);
    long before = g_allocations.load();
    for (auto _ : state) bus.Publish(tick);
    CountAllocations(state, before);
    benchmark::DoNotOptimize(sinks.front().sum);
}
BENCHMARK(BusPublish)->Arg(1)->Arg(1000);

void HolderInvoke(benchmark::State& state) {
    Game::NorqEvent<int> holder;
    std::vector<Sink> sinks(static_cast<size_t>(state.range(0)));
    for (auto& s : sinks) holder.AddListener(Game::NorqDelegate<int>::Bind(&s, &Sink::OnValue));
    long before = g_allocations.load();
    for (auto _ : state) holder.Invoke(1);
    CountAllocations(state, before);
    benchmark::DoNotOptimize(sinks.front().sum);
}
BENCHMARK(HolderInvoke)->Arg(1)->Arg(1000);

// The baseline of both: the same subscribers called through std::function.
void FunctionLoop(benchmark::State& state) {
    std::vector<Sink> sinks(static_cast<size_t>(state.range(0)));
    std::vector<std::function<void(const Tick&)>> callbacks;
    for (auto& s : sinks) callbacks.emplace_back([&s](const Tick& t) { s.OnTick(t); });
    const Tick tick(1);
    long before = g_allocations.load();
    for (auto _ : state) {
        for (const auto& f : callbacks) f(tick);
    }
    CountAllocations(state, before);
    benchmark::DoNotOptimize(sinks.front().sum);
}
BENCHMARK(FunctionLoop)->Arg(1)->Arg(1000);

// The floor: the same calls made directly.
void DirectCalls(benchmark::State& state) {
    std::vector<Sink> sinks(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (auto& s : sinks) {
            s.OnValue(1);
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(sinks.front().sum);
}
BENCHMARK(DirectCalls)->Arg(1)->Arg(1000);

}  // namespace Norq::Bench
