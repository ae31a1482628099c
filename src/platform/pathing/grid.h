#pragma once
// The path-finding grid: square cells on the world's x-y plane, each walkable or
// blocked, and an A* search over them (8 neighbours, no corner cutting: a diagonal
// step needs both cells beside it walkable; costs 1 and sqrt 2 per cell; octile
// heuristic). Ties go to the lower f, then the lower h (nearer the goal), then the
// lower cell index, so a search always gives the same path.
//
// The search keeps its per-cell state in flat arrays stamped with a search number, so
// after the first search on a grid nothing is cleared or allocated.

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/engine/math.h"

namespace Norq::Platform::Pathing {

class Grid {
public:
    // `origin` is the world point of cell (0, 0)'s lower-left corner. Every cell walkable.
    // ArgumentOutOfRangeException when (width + 2) x (height + 2) passes 2^31 - 1.
    Grid(int32_t width, int32_t height, float cellSize = 1.0f, MarletEngine::Vector3 origin = {});

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    float CellSize() const { return cellSize_; }
    MarletEngine::Vector3 Origin() const { return origin_; }

    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // False outside the grid.
    bool Walkable(int32_t x, int32_t y) const { return Contains(x, y) && walkable_[Padded(x, y)] != 0; }
    // Ignored outside the grid.
    void SetWalkable(int32_t x, int32_t y, bool walkable);

    int32_t Index(int32_t x, int32_t y) const { return y * width_ + x; }
    // The cell holding a world point (x, y only); false outside the grid.
    bool CellOf(MarletEngine::Vector3 world, int32_t& x, int32_t& y) const;
    MarletEngine::Vector3 CellCentre(int32_t x, int32_t y) const;

    // The cheapest path from start to goal as cell indices, start and goal included;
    // false (and `path` empty) when either is blocked or outside or no path joins them.
    bool FindPath(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, std::vector<int32_t>& path);
    // The cost of the last path found (cells: 1 straight, sqrt 2 diagonal).
    double LastCost() const { return lastCost_; }

private:
    struct Open {
        double f;
        double h;
        int32_t cell;
    };
    struct Cell {
        uint32_t seen = 0;    // search stamp: cost and parent are this search's
        uint32_t closed = 0;  // search stamp: expanded
        double cost = 0;
        int32_t parent = -1;  // padded index
    };
    static bool Later(const Open& a, const Open& b);
    // Cells are kept with a blocked border one cell wide, so neighbours need no bounds test.
    int32_t Padded(int32_t x, int32_t y) const { return (y + 1) * (width_ + 2) + (x + 1); }

    int32_t width_;
    int32_t height_;
    float cellSize_;
    MarletEngine::Vector3 origin_;
    std::vector<uint8_t> walkable_;  // padded

    // Search state, valid for a cell only when its stamp is the current search's.
    uint32_t search_ = 0;
    std::vector<Cell> cells_;  // padded
    std::vector<Open> open_;   // a binary heap; stale entries are skipped when popped
    double lastCost_ = 0;
};

}  // namespace Norq::Platform::Pathing
