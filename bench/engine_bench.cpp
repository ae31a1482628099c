// The engine host on its hot paths: a frame over many components and routines, and a
// worker round trip (Task::Run + Result) on the pool against a thread per job, as
// Task::Run did before the pool.
#include <benchmark/benchmark.h>

#include <thread>

#include "platform/core/task.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/script_component.h"

namespace {

using namespace MarletEngine;

struct Ticker : public ScriptComponent {
    int64_t ticks = 0;
    void Update() override { ++ticks; }
};

System::Collections::Iterator Spin(int64_t* steps) {
    for (;;) {
        ++*steps;
        co_yield nullptr;
    }
}

void FrameOverComponents(benchmark::State& state) {
    Norq::Platform::VirtualFrameDriver driver;
    std::vector<std::shared_ptr<Ticker>> tickers;
    for (int64_t i = 0; i < state.range(0); ++i) {
        tickers.push_back(SceneObject::Create("t")->AddComponent<Ticker>());
    }
    driver.Step(0.0f);  // start phase
    for (auto _ : state) driver.Step(0.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FrameOverComponents)->Arg(1)->Arg(10000);

void FrameOverRoutines(benchmark::State& state) {
    Norq::Platform::VirtualFrameDriver driver;
    auto owner = SceneObject::Create("o")->AddComponent<Ticker>();
    int64_t steps = 0;
    for (int64_t i = 0; i < state.range(0); ++i) owner->StartRoutine(Spin(&steps));
    for (auto _ : state) driver.Step(0.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FrameOverRoutines)->Arg(10000);

void WorkerRoundTripPool(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(System::Threading::Tasks::Task<int>::Run([] { return 1; }).Result());
    }
}
BENCHMARK(WorkerRoundTripPool)->UseRealTime();

void WorkerRoundTripThreadPerJob(benchmark::State& state) {
    for (auto _ : state) {
        int result = 0;
        std::thread([&] { result = 1; }).join();
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(WorkerRoundTripThreadPerJob)->UseRealTime();

}  // namespace
