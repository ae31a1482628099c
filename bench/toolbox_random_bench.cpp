// Weighted picks: the scheduled random unit against std::discrete_distribution.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "toolbox/random/game_random_unit.h"

namespace {

// Times a million weighted picks over the same 1,000 weights, through GameRandomUnit and through
// std::discrete_distribution. Each iteration builds its picker and generator anew from a fixed
// seed, so set-up is part of the time. The picks are summed and the sum goes to DoNotOptimize,
// which keeps the loops from being optimised away.
constexpr int kItems = 1000;
constexpr int kPicks = 1000000;

std::vector<float> Weights() {
    std::mt19937 rng(9);
    std::vector<float> w(kItems);
    float sum = 0;
    // Raw weights run from 1 to 100, so none is zero and the sum is positive when the next loop
    // divides by it.
    for (float& x : w) sum += (x = 1.0f + static_cast<float>(rng() % 100));
    for (float& x : w) x /= sum;
    return w;
}

void GameRandomUnitPicks(benchmark::State& state) {
    const auto weights = Weights();
    std::vector<int> items(kItems);
    for (int i = 0; i < kItems; ++i) items[static_cast<size_t>(i)] = i;
    for (auto _ : state) {
        Norq::Game::GameRandomUnit<int> unit(weights, items, std::make_shared<System::Random>(1));
        int64_t sum = 0;
        for (int i = 0; i < kPicks; ++i) sum += unit.Next();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPicks);
}
BENCHMARK(GameRandomUnitPicks)->Unit(benchmark::kMillisecond);

void DiscreteDistributionPicks(benchmark::State& state) {
    const auto weights = Weights();
    for (auto _ : state) {
        std::mt19937_64 rng(1);
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        int64_t sum = 0;
        for (int i = 0; i < kPicks; ++i) sum += pick(rng);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPicks);
}
BENCHMARK(DiscreteDistributionPicks)->Unit(benchmark::kMillisecond);

}  // namespace
