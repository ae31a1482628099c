// Grid path search against a textbook A* (priority queue, hash maps for costs and
// parents, a closed set) on the same 256 x 256 grids, with equal path costs checked.
// "allocs" is heap allocations per search.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <queue>
#include <string>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/pathing/grid.h"

namespace {
// Times two searches from corner (0, 0) to the opposite corner on three kinds of grid. Each
// benchmark first has Check run both searches once on its kind of grid and abort the program if
// their costs differ, then builds its own copy and searches it repeatedly. MakeGrid is
// deterministic, so the checked grid and the timed ones are equal. This counter is read just
// before and after the timed loop, which leaves setup out of the result.
std::atomic<int64_t> gAllocations{0};
}

[[gnu::noinline]] void* operator new(size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using Norq::Platform::Pathing::Grid;
constexpr int32_t kSide = 256;

// The order matters: the benchmark arguments 0 to 2 are cast to these values, and Check uses them
// as indexes into its array of three.
enum class Field { Obstacles, Open, WalledOff };

Grid MakeGrid(Field field) {
    Grid g(kSide, kSide);
    if (field == Field::Obstacles) {
        // The fixed seed gives the same obstacles on each call.
        std::mt19937 rng(31);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                if (rng() % 100 < 30) g.SetWalkable(x, y, false);
        // The random pass may have blocked the two end cells, so they are opened afterwards.
        g.SetWalkable(0, 0, true);
        g.SetWalkable(kSide - 1, kSide - 1, true);
    } else if (field == Field::WalledOff) {
        // A ring around the far corner: the whole reachable field is searched.
        for (int32_t i = kSide - 8; i < kSide; ++i) {
            // With a side of 256, i runs from 248 to 255: row 248 and column 248 are blocked and,
            // with the grid's edges, shut in the 7 x 7 corner that holds the target.
            g.SetWalkable(i, kSide - 8, false);
            g.SetWalkable(kSide - 8, i, false);
        }
    }
    return g;
}

// The textbook form.
double TextbookAStar(const Grid& g, int32_t sx, int32_t sy, int32_t gx, int32_t gy, std::vector<int32_t>& path) {
    path.clear();
    if (!g.Walkable(sx, sy) || !g.Walkable(gx, gy)) return -1;
    const double d2 = std::sqrt(2.0);
    // Distance with diagonal steps on an empty grid, which never overestimates: for dx 3 and dy 5
    // it is 5 + 0.414 * 3, about 6.24, or three diagonal and two straight steps.
    auto h = [&](int32_t c) {
        const double dx = std::abs(c % g.Width() - gx), dy = std::abs(c / g.Width() - gy);
        return dx < dy ? dy + (d2 - 1) * dx : dx + (d2 - 1) * dy;
    };
    using Item = std::pair<double, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    std::unordered_map<int32_t, double> cost;
    std::unordered_map<int32_t, int32_t> parent;
    std::unordered_set<int32_t> closed;
    const int32_t start = g.Index(sx, sy), goal = g.Index(gx, gy);
    cost[start] = 0;
    open.push({h(start), start});
    while (!open.empty()) {
        const int32_t c = open.top().second;
        open.pop();
        // A cell is pushed again whenever a cheaper way to it turns up, and the older entries stay
        // queued. The cheapest comes out first; later ones are dropped here.
        if (!closed.insert(c).second) continue;
        if (c == goal) break;
        const int32_t x = c % g.Width(), y = c / g.Width();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy) continue;
                // At the border x + dx can be -1 or 256, so this relies on Walkable answering
                // false off the grid; Index comes only after it.
                if (!g.Walkable(x + dx, y + dy)) continue;
                // A diagonal step needs both cells beside it free, so paths do not cut corners.
                if (dx && dy && (!g.Walkable(x + dx, y) || !g.Walkable(x, y + dy))) continue;
                const int32_t n = g.Index(x + dx, y + dy);
                if (closed.count(n)) continue;
                const double ng = cost[c] + (dx && dy ? d2 : 1.0);
                auto it = cost.find(n);
                if (it != cost.end() && it->second <= ng) continue;
                cost[n] = ng;
                parent[n] = c;
                open.push({ng + h(n), n});
            }
    }
    if (!closed.count(goal)) return -1;
    // The path is stored from goal to start. The start has no parent entry, so the walk stops
    // there and adds it separately.
    for (int32_t c = goal; c != start; c = parent[c]) path.push_back(c);
    path.push_back(start);
    return cost[goal];
}

void Check(Field field) {
    static bool checked[3] = {};
    if (checked[static_cast<int>(field)]) return;
    checked[static_cast<int>(field)] = true;
    Grid g = MakeGrid(field);
    std::vector<int32_t> a, b;
    const bool found = g.FindPath(0, 0, kSide - 1, kSide - 1, a);
    const double ours = found ? g.LastCost() : -1;
    const double theirs = TextbookAStar(g, 0, 0, kSide - 1, kSide - 1, b);
    // Both sides use -1 for no path, so this also catches one search finding a path where the
    // other finds none. The tolerance absorbs rounding from adding the steps in a different order.
    if (std::abs(ours - theirs) > 1e-9) {
        std::fprintf(stderr, "path costs differ: %.12f vs %.12f\n", ours, theirs);
        std::abort();
    }
}

void BM_GridAStar(benchmark::State& state) {
    const auto field = static_cast<Field>(state.range(0));
    Check(field);
    Grid g = MakeGrid(field);
    std::vector<int32_t> path;
    const bool found = g.FindPath(0, 0, kSide - 1, kSide - 1, path);  // the first search sizes the arrays
    state.SetLabel(found ? "cost " + std::to_string(g.LastCost()) : "no path");
    const int64_t before = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.FindPath(0, 0, kSide - 1, kSide - 1, path));
    }
    state.counters["allocs"] = static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_TextbookAStar(benchmark::State& state) {
    const auto field = static_cast<Field>(state.range(0));
    Check(field);
    Grid g = MakeGrid(field);
    std::vector<int32_t> path;
    const int64_t before = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextbookAStar(g, 0, 0, kSide - 1, kSide - 1, path));
    }
    state.counters["allocs"] = static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}

// 0: 30 % obstacles, 1: open field, 2: target walled off.
BENCHMARK(BM_GridAStar)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
// Same arguments and unit as above, so the rows compare directly.
BENCHMARK(BM_TextbookAStar)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
