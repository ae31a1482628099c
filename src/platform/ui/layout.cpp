/*
 * Queues layout groups that need work and computes the grid's cell positions. Changed settings,
 * enabling, changed children and a changed rectangle all lead to SetDirty, which queues the group
 * instead of moving anything at once. SetLayout later does the work by writing anchors, size and
 * position to each child's RectTransform.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/field_table.h"
#include "platform/engine/host_internal.h"
#include "platform/ui/ui_internal.h"

namespace MarletEngine::UI {

using Norq::Platform::detail::HostAccess;

LayoutGroup::LayoutGroup() = default;
LayoutGroup::~LayoutGroup() = default;

void LayoutGroup::SetPadding(RectOffset v) {
    padding_ = v;
    SetDirty();
}

void LayoutGroup::SetDirty() {
    // An inactive group is not queued; OnEnable calls SetDirty again, which covers settings
    // changed in the meantime.
    if (IsActive()) Norq::Platform::detail::QueueLayout(System::SharedFrom(this));
}

void LayoutGroup::OnEnable() {
    Norq::Platform::detail::EnsureUiLayoutHook();
    SetDirty();
}
void LayoutGroup::OnTransformChildrenChanged() { SetDirty(); }
void LayoutGroup::OnRectTransformDimensionsChange() { SetDirty(); }

GridLayoutGroup::GridLayoutGroup() = default;
GridLayoutGroup::~GridLayoutGroup() = default;

void GridLayoutGroup::SetCellSize(Vector2 v) {
    cellSize_ = v;
    SetDirty();
}
void GridLayoutGroup::SetSpacing(Vector2 v) {
    spacing_ = v;
    SetDirty();
}
void GridLayoutGroup::SetConstraint(Constraint v) {
    constraint_ = v;
    SetDirty();
}
void GridLayoutGroup::SetConstraintCount(int32_t v) {
    // SetLayout divides by this count in fixed row mode, so it is kept at 1 or more.
    constraintCount_ = std::max(1, v);
    SetDirty();
}

void GridLayoutGroup::SetLayout() {
    auto self = std::dynamic_pointer_cast<RectTransform>(GetTransform());
    SceneObject* o = HostAccess::Owner(*this);
    if (!self || !o) return;
    std::vector<std::shared_ptr<RectTransform>> cells;
    // Cells are gathered before any is placed, because the row mode needs their number. The shared
    // pointers also keep them alive while the setters below send out change notices. Inactive
    // children take no cell, so they leave no gap.
    for (const auto& child : HostAccess::Children(*o)) {
        if (!child->ActiveSelf()) continue;
        if (auto rt = std::dynamic_pointer_cast<RectTransform>(child->GetTransform())) cells.push_back(std::move(rt));
    }
    if (cells.empty()) return;
    const RectOffset pad = Padding();
    const float width = self->GetRect().width - static_cast<float>(pad.left + pad.right);
    int32_t columns = 1;
    const auto n = static_cast<int32_t>(cells.size());
    if (constraint_ == Constraint::FixedColumnCount) {
        columns = constraintCount_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        // Rounds up so that the rows suffice: 7 cells in 3 rows give (7 + 2) / 3 = 3 columns.
        columns = (n + constraintCount_ - 1) / constraintCount_;
    } else if (cellSize_.x + spacing_.x > 0) {
        // The last column needs no spacing after it, so one spacing is added to the width. Width
        // 320 with cells of 100 and spacing 10 gives 330 / 110 = 3 columns; the small 0.001 keeps
        // a rounding error from losing the third.
        columns = static_cast<int32_t>(std::floor((width + spacing_.x + 0.001f) / (cellSize_.x + spacing_.x)));
    }
    // A width too small for one cell gives zero or less, and the loop divides by this number.
    columns = std::max(1, columns);
    for (int32_t i = 0; i < n; ++i) {
        const auto& rt = cells[static_cast<size_t>(i)];
        const int32_t col = i % columns, row = i / columns;
        const Vector2 pivot = rt->Pivot();
        // Both anchors sit at one corner, so the size delta written below is the cell's full size,
        // whatever the group's size.
        rt->SetAnchorMin({0.0f, 1.0f});
        rt->SetAnchorMax({0.0f, 1.0f});
        rt->SetSizeDelta(cellSize_);
        // Places the child's pivot, not its corner, and y is negative because it grows upwards.
        // With cells of 100, spacing 10, no padding, a centred pivot and 3 columns, cell 4 is at
        // column 1, row 1 and lands at (160, -160).
        rt->SetAnchoredPosition({static_cast<float>(pad.left) + static_cast<float>(col) * (cellSize_.x + spacing_.x) +
                                     cellSize_.x * pivot.x,
                                 -(static_cast<float>(pad.top) + static_cast<float>(row) * (cellSize_.y + spacing_.y) +
                                   cellSize_.y * (1.0f - pivot.y))});
    }
}

std::string GridLayoutGroup::DumpState() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "cell (%.2f, %.2f) spacing (%.2f, %.2f)", static_cast<double>(cellSize_.x),
                  static_cast<double>(cellSize_.y), static_cast<double>(spacing_.x), static_cast<double>(spacing_.y));
    return buf;
}

}  // namespace MarletEngine::UI

NORQ_TYPE_EXTERN(MarletEngine::UI::RectOffset) {}
NORQ_FIELDS(MarletEngine::UI::RectOffset) {
    using R = MarletEngine::UI::RectOffset;
    f.Field("left", &R::left).Field("right", &R::right).Field("top", &R::top).Field("bottom", &R::bottom);
}
// No constructor is registered because the class is abstract.
NORQ_TYPE(MarletEngine::UI::LayoutGroup) { b.Base<MarletEngine::EventSystems::UIBehaviour>(); }
NORQ_FIELDS(MarletEngine::UI::LayoutGroup) {
    using L = MarletEngine::UI::LayoutGroup;
    f.Property("padding", &L::Padding, &L::SetPadding);
}
NORQ_TYPE(MarletEngine::UI::GridLayoutGroup) {
    // SetLayout does nothing on an object whose transform is not a RectTransform, hence the
    // requirement.
    b.Base<MarletEngine::UI::LayoutGroup>().Ctor<>().Mark<MarletEngine::RequireComponent>(
        System::TypeOf<MarletEngine::RectTransform>());
}
NORQ_FIELDS(MarletEngine::UI::GridLayoutGroup) {
    using G = MarletEngine::UI::GridLayoutGroup;
    f.Property("cellSize", &G::CellSize, &G::SetCellSize)
        .Property("spacing", &G::Spacing, &G::SetSpacing)
        .Property("constraint", &G::GetConstraint, &G::SetConstraint)
        .Property("constraintCount", &G::ConstraintCount, &G::SetConstraintCount);
}
