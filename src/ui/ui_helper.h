#pragma once
// Small layout helpers of the UI framework.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "toolbox/task/value_task.h"
#include "toolbox/utility/sort_helper.h"

namespace MarletEngine {
class RectTransform;
}

namespace Norq::Game {

class UIHelper {
public:
    // Instantiates the template at address `uiPath` and places it under `parent`
    // keeping its layout; completes with its rectangle, or with the store's error. The
    // caller owns the instance (AssetStore::ReleaseInstance).
    static ValueTask<std::shared_ptr<MarletEngine::RectTransform>> LoaderUI(
        std::string uiPath, std::shared_ptr<MarletEngine::Transform> parent);
    // Reparents `self` keeping its size delta, anchored position and scale.
    static void SetUIParent(const std::shared_ptr<MarletEngine::Transform>& parent,
                            const std::shared_ptr<MarletEngine::RectTransform>& self);
    // Fits the rectangle's anchors to the screen's safe area: the anchor minimum is the
    // safe area's lower-left corner and the maximum its upper-right corner, as fractions
    // of the screen's size. Offsets are not touched. An empty rectangle is a
    // null-reference error.
    static void SelfAdaption(const std::shared_ptr<MarletEngine::RectTransform>& rect);
    // Sorts ascending by Value, then gives element i the sibling index i (isOrderBy) or
    // count - 1 - i.
    static void UIElementSort(std::vector<std::shared_ptr<IUiSort>>& uis, bool isOrderBy);
    // Whether the current event system has its default pointer (the mouse) over the UI;
    // `index` is not read.
    static bool IsClickUI(int32_t index);
    // Appends the children of `transform` in order; below a child without a T it goes
    // on into that child's children first. What lies under a child with a T is left out.
    template <class T>
    static void FindAllChildren(std::vector<std::shared_ptr<MarletEngine::Transform>>& childTransformTable,
                                const std::shared_ptr<MarletEngine::Transform>& transform) {
        if (!transform) throw System::NullReferenceException();
        const int32_t count = transform->ChildCount();
        for (int32_t i = 0; i < count; ++i) {
            auto child = transform->GetChild(i);
            childTransformTable.push_back(child);
            if (!child->template GetComponent<T>()) FindAllChildren<T>(childTransformTable, child);
        }
    }
};

}  // namespace Norq::Game
