// The runtime core on hot paths: type lookups, delegate calls, composite formatting.
#include <benchmark/benchmark.h>

#include <functional>

#include "platform/core/delegate.h"
#include "platform/core/format.h"
#include "platform/core/type.h"

namespace {

// The type and formatting cases hand each result to DoNotOptimize inside the timed loop, so the
// work can't be discarded, while the two invoke cases add to a sum that is consumed once after the
// loop. DelegateInvoke and StdFunctionInvoke use the same callback body and the same counts, so
// their times can be compared directly.
void TypeOfRegisteredClass(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(System::TypeOf<System::Type>());
}
BENCHMARK(TypeOfRegisteredClass);

void TypeOfBuiltin(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(System::TypeOf<int32_t>());
}
BENCHMARK(TypeOfBuiltin);

void TypeOfEnumerable(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(System::Type::EnumerableOf(System::TypeOf<int32_t>()));
}
BENCHMARK(TypeOfEnumerable);

void DelegateInvoke(benchmark::State& state) {
    int sum = 0;
    System::Action<int> d;
    // Handlers are added before the timed loop, so building the delegate isn't measured. The
    // lambda holds sum by reference, so sum must outlive d.
    for (int i = 0; i < state.range(0); ++i) d += System::Action<int>([&sum](int v) { sum += v; });
    for (auto _ : state) d(1);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(DelegateInvoke)->Arg(1)->Arg(8);

void StdFunctionInvoke(benchmark::State& state) {
    int sum = 0;
    // With an argument of 8 this makes eight copies of one callable, all bound to the same sum.
    std::vector<std::function<void(int)>> fs(static_cast<size_t>(state.range(0)), [&sum](int v) { sum += v; });
    for (auto _ : state) {
        for (auto& f : fs) f(1);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(StdFunctionInvoke)->Arg(1)->Arg(8);

void CompositeFormat(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(System::Format("{0:0.00}Mb / {1:0.00}Mb  ... {2}% ", 1.5f, 12.25f, 12));
    }
}
BENCHMARK(CompositeFormat);

}  // namespace
