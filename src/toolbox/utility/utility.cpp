/*
 * Gives sibling indices to sorted elements and raises one transform to another's index, and
 * registers the two sort interfaces' types.
 */
#include "platform/core/type_builder.h"
#include "toolbox/utility/hierarchy_helper.h"
#include "toolbox/utility/sort_helper.h"

namespace Norq::Game {

void SortHelper::QuickSort(std::vector<std::shared_ptr<IUiSort>>& arr, bool isOrderBy) {
    Sort(arr, [](const std::shared_ptr<IUiSort>& e) { return e->Value(); });
    const int32_t count = static_cast<int32_t>(arr.size());
    for (int32_t i = 0; i < count; ++i) {
        // With three elements and isOrderBy false the loop hands out 2, 1, 0, so the smallest key
        // gets the highest index.
        arr[static_cast<size_t>(i)]->Transform()->SetSiblingIndex(isOrderBy ? i : count - 1 - i);
    }
}

void HierarchyHelper::ChangeHierarchy(const std::shared_ptr<MarletEngine::Transform>& front,
                                      const std::shared_ptr<MarletEngine::Transform>& back) {
    if (!MarletEngine::Alive(front) || !MarletEngine::Alive(back)) return;
    const int32_t target = back->GetSiblingIndex();
    // Front at 1 and back at 4 puts front at 4; front at 5 stays.
    if (front->GetSiblingIndex() < target) front->SetSiblingIndex(target);
}

}  // namespace Norq::Game

NORQ_TYPE(Norq::Game::ISort) {}
NORQ_TYPE(Norq::Game::IUiSort) { b.Interfaces<Norq::Game::ISort>(); }
