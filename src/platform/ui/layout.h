#pragma once
// Layout groups place their active children (rectangle transforms) in the layout
// phase of the frame in which something changed: the group's settings, its rectangle,
// or its children.
//
// The grid lays cells of `cellSize` left to right, then top to bottom, from its upper
// left corner inside the padding, `spacing` apart; as many columns as fit the width
// (at least one), or a fixed count. Each child is anchored to the upper left corner.

#include <memory>

#include "platform/core/type_builder.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_behaviour.h"

namespace MarletEngine::UI {

struct RectOffset {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public EventSystems::UIBehaviour {
    NORQ_OBJECT(LayoutGroup)
public:
    ~LayoutGroup() override;
    RectOffset Padding() const { return padding_; }
    void SetPadding(RectOffset v);

    // Lays the children out now (the layout phase calls it when dirty).
    virtual void SetLayout() = 0;
    void SetDirty();

protected:
    LayoutGroup();
    void OnEnable() override;
    void OnTransformChildrenChanged() override;
    void OnRectTransformDimensionsChange() override;

private:
    RectOffset padding_;
};

class GridLayoutGroup : public LayoutGroup {
    NORQ_OBJECT(GridLayoutGroup)
public:
    enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    GridLayoutGroup();
    ~GridLayoutGroup() override;

    Vector2 CellSize() const { return cellSize_; }
    void SetCellSize(Vector2 v);
    Vector2 Spacing() const { return spacing_; }
    void SetSpacing(Vector2 v);
    Constraint GetConstraint() const { return constraint_; }
    void SetConstraint(Constraint v);
    int32_t ConstraintCount() const { return constraintCount_; }
    void SetConstraintCount(int32_t v);

    void SetLayout() override;
    std::string DumpState() const override;

private:
    Vector2 cellSize_{100.0f, 100.0f};
    Vector2 spacing_;
    Constraint constraint_ = Constraint::Flexible;
    int32_t constraintCount_ = 2;
};

}  // namespace MarletEngine::UI

NORQ_DECLARE_TYPE(MarletEngine::UI::RectOffset)
