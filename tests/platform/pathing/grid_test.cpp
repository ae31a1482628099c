/*
 * Checks the grid's path search against an independent Dijkstra on random maps, then its refusals,
 * corner rule, repeatability, size limits and world-to-cell mapping. DijkstraCost gives the
 * cheapest possible cost, WalkCost walks the path that FindPath returned and tests each step, and
 * the random test wants both sums and LastCost to agree within 1e-9. A path is a list of cell
 * indices with start and goal included; the helpers split an index into x = index % width and y =
 * index / width.
 */
#include "platform/pathing/grid.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <queue>
#include <random>
#include <vector>

namespace Norq::Platform::Pathing {
namespace {

// Plain Dijkstra over the same moves (8 neighbours, no corner cutting): the cost of
// the cheapest path, or infinity.
double DijkstraCost(const Grid& g, int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
    // A blocked end means no path even when start and goal are the same cell, and FindPath is held
    // to the same rule.
    if (!g.Walkable(sx, sy) || !g.Walkable(gx, gy)) return std::numeric_limits<double>::infinity();
    std::vector<double> dist(static_cast<size_t>(g.Width() * g.Height()), std::numeric_limits<double>::infinity());
    using Item = std::pair<double, int32_t>;
    // std::greater puts the smallest cost on top; equal costs are ordered by cell index.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    dist[g.Index(sx, sy)] = 0;
    open.push({0, g.Index(sx, sy)});
    while (!open.empty()) {
        auto [d, c] = open.top();
        open.pop();
        // Cells are pushed again when a cheaper way is found, not updated in place, so an entry
        // dearer than the recorded cost is stale and is dropped.
        if (d > dist[c]) continue;
        const int32_t x = c % g.Width(), y = c / g.Width();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy) continue;
                // x + dx can be -1 or the width at the rim; Walkable must answer false there,
                // since no other bounds check comes before Index.
                if (!g.Walkable(x + dx, y + dy)) continue;
                if (dx && dy && (!g.Walkable(x + dx, y) || !g.Walkable(x, y + dy))) continue;
                const double nd = d + (dx && dy ? std::sqrt(2.0) : 1.0);
                const int32_t n = g.Index(x + dx, y + dy);
                if (nd < dist[n]) {
                    dist[n] = nd;
                    open.push({nd, n});
                }
            }
    }
    return dist[g.Index(gx, gy)];
}

// A path's own cost, checking that each step is a legal move.
double WalkCost(const Grid& g, const std::vector<int32_t>& path) {
    // Starts at zero and counts steps, not cells, so a path of one cell costs 0, as Dijkstra says
    // when start and goal coincide.
    double cost = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        const int32_t ax = path[i - 1] % g.Width(), ay = path[i - 1] / g.Width();
        const int32_t bx = path[i] % g.Width(), by = path[i] / g.Width();
        const int dx = bx - ax, dy = by - ay;
        // Rules out both jumps and a cell repeated in place.
        EXPECT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx || dy));
        EXPECT_TRUE(g.Walkable(bx, by));
        if (dx && dy) {
            EXPECT_TRUE(g.Walkable(ax + dx, ay) && g.Walkable(ax, ay + dy)) << "cut a corner";
            cost += std::sqrt(2.0);
        } else {
            cost += 1;
        }
    }
    return cost;
}

TEST(Grid, AStarMatchesDijkstraOnRandomGrids) {
    // The fixed seed repeats the engine's numbers from run to run. The real distribution used
    // below is left to the standard library, so the maps may differ between libraries.
    std::mt19937 rng(20261230);
    for (int round = 0; round < 200; ++round) {
        // Sides run from 2 to 13.
        const int32_t w = 2 + static_cast<int32_t>(rng() % 12), h = 2 + static_cast<int32_t>(rng() % 12);
        Grid g(w, h);
        // Between 0 and 49 percent of the cells are blocked on average, which gives open maps as
        // well as cut-off goals.
        const double density = (rng() % 50) / 100.0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (std::uniform_real_distribution<double>(0, 1)(rng) < density) g.SetWalkable(x, y, false);
        for (int pair = 0; pair < 5; ++pair) {
            const int32_t sx = static_cast<int32_t>(rng() % w), sy = static_cast<int32_t>(rng() % h);
            const int32_t gx = static_cast<int32_t>(rng() % w), gy = static_cast<int32_t>(rng() % h);
            std::vector<int32_t> path;
            const double expected = DijkstraCost(g, sx, sy, gx, gy);
            const bool found = g.FindPath(sx, sy, gx, gy, path);
            ASSERT_EQ(found, std::isfinite(expected)) << "round " << round;
            if (!found) {
                EXPECT_TRUE(path.empty());
                continue;
            }
            EXPECT_EQ(path.front(), g.Index(sx, sy));
            EXPECT_EQ(path.back(), g.Index(gx, gy));
            // Costs are compared, not cells, because several paths can tie for cheapest.
            EXPECT_NEAR(WalkCost(g, path), expected, 1e-9) << "round " << round;
            EXPECT_NEAR(g.LastCost(), expected, 1e-9);
        }
    }
}

TEST(Grid, WalledOffTargetAndBlockedEndsGiveNoPath) {
    Grid g(5, 5);
    for (int32_t y = 0; y < 5; ++y) g.SetWalkable(2, y, false);
    // Filled beforehand to show that a failed search empties the caller's vector.
    std::vector<int32_t> path{1, 2, 3};
    EXPECT_FALSE(g.FindPath(0, 0, 4, 4, path));
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(g.FindPath(0, 0, 2, 2, path));   // goal blocked
    EXPECT_FALSE(g.FindPath(2, 0, 0, 0, path));   // start blocked
    EXPECT_FALSE(g.FindPath(-1, 0, 0, 0, path));  // outside
    EXPECT_TRUE(g.FindPath(0, 0, 1, 4, path));    // and the grid still searches after failures
}

TEST(Grid, DiagonalNeedsBothSideCells) {
    Grid g(2, 2);
    g.SetWalkable(1, 0, false);
    std::vector<int32_t> path;
    // With (1, 0) blocked the direct diagonal is barred although the goal is open, so the path
    // goes round by (0, 1) at cost 2 instead of the square root of 2.
    ASSERT_TRUE(g.FindPath(0, 0, 1, 1, path));
    EXPECT_EQ(path, (std::vector<int32_t>{g.Index(0, 0), g.Index(0, 1), g.Index(1, 1)}));
    g.SetWalkable(0, 1, false);
    EXPECT_FALSE(g.FindPath(0, 0, 1, 1, path));
}

TEST(Grid, SamePathEveryTime) {
    Grid g(9, 9);
    std::vector<int32_t> first, again;
    // Going 8 across and 4 down takes 4 diagonal and 4 straight steps in many equally cheap
    // orders, so equal paths show that ties are settled the same way on each search.
    ASSERT_TRUE(g.FindPath(0, 0, 8, 4, first));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(g.FindPath(0, 0, 8, 4, again));
        EXPECT_EQ(again, first);
    }
}

TEST(Grid, EmptySizesAndSizesWhosePaddedCellsOverflowAreRefusedNamingTheSide) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // The cells are kept with a border one cell wide; every index must stay 32-bit.
    struct Case {
        int32_t w, h;
        const char* param;  // the side named
    };
    // 46341 squared is 2147488281, already above the 32-bit limit of 2147483647. kMax / 3 by 2
    // would fit, but with the border it becomes 715827884 by 4, which does not. Of two positive
    // sides the larger is named here, and the width on a tie.
    for (const Case& c : {Case{kMax, 1, "width"}, Case{1, kMax, "height"}, Case{46341, 46341, "width"},
                          Case{kMax / 3, 2, "width"}, Case{2, kMax / 3, "height"}, Case{0, 5, "width"},
                          Case{5, 0, "height"}, Case{5, -1, "height"}}) {
        try {
            Grid(c.w, c.h);
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << c.w << " x " << c.h << " accepted";
        } catch (const System::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), c.param) << c.w << " x " << c.h;
        }
    }
}

TEST(Grid, CellsOfWorldPoints) {
    // Cells of 0.5 from the corner (-1, -1) span x from -1 to 1 and y from -1 to 0.5. The point
    // (-0.9, 0.4) lies 0.1 and 1.4 from the corner, that is 0.2 and 2.8 cells, hence cell (0, 2).
    Grid g(4, 3, 0.5f, {-1, -1, 2});
    int32_t x = -1, y = -1;
    ASSERT_TRUE(g.CellOf({-0.9f, 0.4f, 0}, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 2);
    EXPECT_FALSE(g.CellOf({1.0f, 0, 0}, x, y));  // the right edge is outside
    // NaN compares false with any bound, so a check that only looks for "too small" or "too large"
    // would let it through.
    EXPECT_FALSE(g.CellOf({std::nanf(""), 0, 0}, x, y));
    // -1 + 1.5 * 0.5 = -0.25 on both axes; z comes from the grid's origin.
    EXPECT_EQ(g.CellCentre(1, 1), MarletEngine::Vector3(-0.25f, -0.25f, 2));
}

}  // namespace
}  // namespace Norq::Platform::Pathing
