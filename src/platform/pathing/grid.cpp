/*
 * Builds the walkability map, converts between world points and cells, and runs the A* search.
 * Inside, cells are addressed by padded indices that count a blocked border; callers see plain
 * ones, and FindPath converts on the way in and out. A search takes the best open entry, closes
 * its cell and offers cheaper costs to the neighbours until the goal is closed or nothing is open.
 * The per-cell state and the heap are members reused between searches, so one grid can run only
 * one search at a time.
 */
#include "platform/pathing/grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/core/exceptions.h"

namespace Norq::Platform::Pathing {

namespace {
constexpr double kDiagonal = 1.4142135623730951;

// Cost over open ground: the shorter side is walked diagonally, the rest straight. For a distance
// of 3 by 1 that is one diagonal and two straight steps, 3 + 0.4142 = 3.4142. Blocked cells can
// only lengthen a path, so this does not overestimate, which A* needs to find the cheapest one.
double Octile(int32_t x, int32_t y, int32_t gx, int32_t gy) {
    const double dx = std::abs(x - gx), dy = std::abs(y - gy);
    return dx < dy ? dy + (kDiagonal - 1.0) * dx : dx + (kDiagonal - 1.0) * dy;
}
}  // namespace

Grid::Grid(int32_t width, int32_t height, float cellSize, MarletEngine::Vector3 origin)
    : width_(width), height_(height), cellSize_(cellSize), origin_(origin) {
    if (width <= 0 || height <= 0)
        throw System::ArgumentOutOfRangeException(width <= 0 ? "width" : "height", "a grid has at least one cell");
    // Cells are indexed with 32-bit numbers, the blocked border included; the error names
    // the larger side.
    if ((int64_t{width} + 2) * (int64_t{height} + 2) > std::numeric_limits<int32_t>::max())
        throw System::ArgumentOutOfRangeException(width >= height ? "width" : "height",
                                                  "a grid of this size has more cells than 32-bit indexes reach");
    // Written as a negated comparison so that NaN is refused too.
    if (!(cellSize > 0) || !std::isfinite(cellSize))
        throw System::ArgumentOutOfRangeException("cellSize", "a cell has a positive, finite size");
    // Everything starts blocked, then the loop opens the inner cells row by row; the border stays
    // 0 because SetWalkable refuses outside coordinates.
    walkable_.assign(static_cast<size_t>(width + 2) * static_cast<size_t>(height + 2), 0);
    for (int32_t y = 0; y < height; ++y)
        std::fill_n(walkable_.begin() + Padded(0, y), width, uint8_t{1});
}

void Grid::SetWalkable(int32_t x, int32_t y, bool walkable) {
    if (Contains(x, y)) walkable_[Padded(x, y)] = walkable ? 1 : 0;
}

bool Grid::CellOf(MarletEngine::Vector3 world, int32_t& x, int32_t& y) const {
    // Floor, not a cast, which would round toward zero and put a point just left of the origin
    // into column 0.
    const float fx = std::floor((world.x - origin_.x) / cellSize_);
    const float fy = std::floor((world.y - origin_.y) / cellSize_);
    // Tested as floats before the casts, since converting an out-of-range float to an integer is
    // undefined. The negated form also refuses NaN.
    if (!(fx >= 0 && fy >= 0 && fx < static_cast<float>(width_) && fy < static_cast<float>(height_))) return false;
    x = static_cast<int32_t>(fx);
    y = static_cast<int32_t>(fy);
    return true;
}

MarletEngine::Vector3 Grid::CellCentre(int32_t x, int32_t y) const {
    return {origin_.x + (static_cast<float>(x) + 0.5f) * cellSize_,
            origin_.y + (static_cast<float>(y) + 0.5f) * cellSize_, origin_.z};
}

// True when `a` should be expanded after `b`. The standard heap keeps its greatest element in
// front, so this reversed order brings the lowest f there.
bool Grid::Later(const Open& a, const Open& b) {
    if (a.f != b.f) return a.f > b.f;
    if (a.h != b.h) return a.h > b.h;
    return a.cell > b.cell;
}

bool Grid::FindPath(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, std::vector<int32_t>& path) {
    path.clear();
    lastCost_ = 0;
    if (!Walkable(startX, startY) || !Walkable(goalX, goalY)) return false;

    // The first search allocates the state. Stamp 0 means never touched, so the search number must
    // not be 0.
    if (cells_.size() != walkable_.size()) cells_.assign(walkable_.size(), Cell{});
    if (++search_ == 0) {  // the stamp wrapped: old stamps could match again
        std::fill(cells_.begin(), cells_.end(), Cell{});
        search_ = 1;
    }
    open_.clear();

    const int32_t stride = width_ + 2;
    // With width 3 the stride is 5 and cell (0, 0) has padded index 6; going back, 6 % 5 - 1 = 0
    // and 6 / 5 - 1 = 0.
    const int32_t start = Padded(startX, startY), goal = Padded(goalX, goalY);
    cells_[start].seen = search_;
    cells_[start].cost = 0;
    cells_[start].parent = -1;
    const double h0 = Octile(startX, startY, goalX, goalY);
    open_.push_back({h0, h0, start});

    // Neighbours in a fixed order: the four straight ones, then the diagonals; a
    // diagonal's two side cells are straight neighbours `sideA` and `sideB`.
    const int32_t offset[8] = {1, -1, stride, -stride, stride + 1, stride - 1, -stride + 1, -stride - 1};
    // Entries index `offset`: for k = 5 (stride - 1) the sides are offset[1] = -1 and offset[2] =
    // stride. The straight entries are not read.
    static constexpr int32_t kSideA[8] = {0, 0, 0, 0, 0, 1, 0, 1};
    static constexpr int32_t kSideB[8] = {0, 0, 0, 0, 2, 2, 3, 3};
    static constexpr int32_t kDx[8] = {1, -1, 0, 0, 1, -1, 1, -1};
    static constexpr int32_t kDy[8] = {0, 0, 1, -1, 1, 1, -1, -1};

    const uint8_t* walkable = walkable_.data();
    Cell* cells = cells_.data();
    while (!open_.empty()) {
        std::pop_heap(open_.begin(), open_.end(), Later);
        const int32_t cell = open_.back().cell;
        open_.pop_back();
        Cell& here = cells[cell];
        if (here.closed == search_) continue;  // a stale entry
        here.closed = search_;
        if (cell == goal) break;

        const int32_t x = cell % stride - 1, y = cell / stride - 1;
        const double g = here.cost;
        for (int k = 0; k < 8; ++k) {
            const int32_t next = cell + offset[k];
            if (!walkable[next]) continue;
            if (k >= 4 && (!walkable[cell + offset[kSideA[k]]] || !walkable[cell + offset[kSideB[k]]]))
                continue;  // no corner cutting
            Cell& there = cells[next];
            if (there.closed == search_) continue;
            const double ng = g + (k < 4 ? 1.0 : kDiagonal);
            // On equal cost the earlier parent stays, which with the fixed neighbour order keeps
            // the path repeatable.
            if (there.seen == search_ && there.cost <= ng) continue;
            there.seen = search_;
            there.cost = ng;
            there.parent = cell;
            const double h = Octile(x + kDx[k], y + kDy[k], goalX, goalY);
            // A cheaper route adds a second entry instead of changing the one in the heap; the
            // closed test at the pop drops the leftover.
            open_.push_back({ng + h, h, next});
            std::push_heap(open_.begin(), open_.end(), Later);
        }
    }

    if (cells[goal].closed != search_) return false;
    lastCost_ = cells[goal].cost;
    // Parents lead from the goal back to the start, whose parent is -1, hence the reversal. When
    // start and goal are the same cell, the path is that one cell at cost 0.
    for (int32_t c = goal; c != -1; c = cells[c].parent) path.push_back(Index(c % stride - 1, c / stride - 1));
    std::reverse(path.begin(), path.end());
    return true;
}

}  // namespace Norq::Platform::Pathing
