#include "platform/pathing/grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/exceptions.h"

namespace Norq::Platform::Pathing {

namespace {
constexpr double kDiagonal = 1.4142135623730951;

double Octile(int32_t x, int32_t y, int32_t gx, int32_t gy) {
    const double dx = std::abs(x - gx), dy = std::abs(y - gy);
    return dx < dy ? dy + (kDiagonal - 1.0) * dx : dx + (kDiagonal - 1.0) * dy;
}
}  // namespace

Grid::Grid(int32_t width, int32_t height, float cellSize, MarletEngine::Vector3 origin)
    : width_(width), height_(height), cellSize_(cellSize), origin_(origin) {
    if (width <= 0 || height <= 0) throw System::ArgumentOutOfRangeException("width", "a grid has at least one cell");
    if (!(cellSize > 0) || !std::isfinite(cellSize))
        throw System::ArgumentOutOfRangeException("cellSize", "a cell has a positive, finite size");
    walkable_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 1);
}

void Grid::SetWalkable(int32_t x, int32_t y, bool walkable) {
    if (Contains(x, y)) walkable_[Index(x, y)] = walkable ? 1 : 0;
}

bool Grid::CellOf(MarletEngine::Vector3 world, int32_t& x, int32_t& y) const {
    const float fx = std::floor((world.x - origin_.x) / cellSize_);
    const float fy = std::floor((world.y - origin_.y) / cellSize_);
    if (!(fx >= 0 && fy >= 0 && fx < static_cast<float>(width_) && fy < static_cast<float>(height_))) return false;
    x = static_cast<int32_t>(fx);
    y = static_cast<int32_t>(fy);
    return true;
}

MarletEngine::Vector3 Grid::CellCentre(int32_t x, int32_t y) const {
    return {origin_.x + (static_cast<float>(x) + 0.5f) * cellSize_,
            origin_.y + (static_cast<float>(y) + 0.5f) * cellSize_, origin_.z};
}

bool Grid::Later(const Open& a, const Open& b) {
    if (a.f != b.f) return a.f > b.f;
    if (a.h != b.h) return a.h > b.h;
    return a.cell > b.cell;
}

bool Grid::FindPath(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, std::vector<int32_t>& path) {
    path.clear();
    lastCost_ = 0;
    if (!Walkable(startX, startY) || !Walkable(goalX, goalY)) return false;

    const size_t cells = walkable_.size();
    if (seen_.size() != cells) {
        seen_.assign(cells, 0);
        closed_.assign(cells, 0);
        cost_.resize(cells);
        parent_.resize(cells);
    }
    if (++search_ == 0) {  // the stamp wrapped: old stamps could match again
        std::fill(seen_.begin(), seen_.end(), 0);
        std::fill(closed_.begin(), closed_.end(), 0);
        search_ = 1;
    }
    open_.clear();

    const int32_t start = Index(startX, startY), goal = Index(goalX, goalY);
    seen_[start] = search_;
    cost_[start] = 0;
    parent_[start] = -1;
    const double h0 = Octile(startX, startY, goalX, goalY);
    open_.push_back({h0, h0, start});

    // Neighbours in a fixed order: the four straight ones, then the diagonals.
    static constexpr int32_t kDx[8] = {1, -1, 0, 0, 1, -1, 1, -1};
    static constexpr int32_t kDy[8] = {0, 0, 1, -1, 1, 1, -1, -1};

    while (!open_.empty()) {
        std::pop_heap(open_.begin(), open_.end(), Later);
        const Open top = open_.back();
        open_.pop_back();
        const int32_t cell = top.cell;
        if (closed_[cell] == search_) continue;  // a stale entry
        closed_[cell] = search_;
        if (cell == goal) break;

        const int32_t x = cell % width_, y = cell / width_;
        const double g = cost_[cell];
        for (int k = 0; k < 8; ++k) {
            const int32_t nx = x + kDx[k], ny = y + kDy[k];
            if (!Walkable(nx, ny)) continue;
            if (k >= 4 && (!Walkable(nx, y) || !Walkable(x, ny))) continue;  // no corner cutting
            const int32_t next = Index(nx, ny);
            if (closed_[next] == search_) continue;
            const double ng = g + (k < 4 ? 1.0 : kDiagonal);
            if (seen_[next] == search_ && cost_[next] <= ng) continue;
            seen_[next] = search_;
            cost_[next] = ng;
            parent_[next] = cell;
            const double h = Octile(nx, ny, goalX, goalY);
            open_.push_back({ng + h, h, next});
            std::push_heap(open_.begin(), open_.end(), Later);
        }
    }

    if (closed_[goal] != search_) return false;
    lastCost_ = cost_[goal];
    for (int32_t c = goal; c != -1; c = parent_[c]) path.push_back(c);
    std::reverse(path.begin(), path.end());
    return true;
}

}  // namespace Norq::Platform::Pathing
