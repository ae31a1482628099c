/*
 * Instantiates panel templates, places them under a parent with their layout kept, and offers
 * small helpers for anchors, sibling order and pointer tests. LoaderUI relies on SetUIParent for
 * the placing.
 */
#include "ui/ui_helper.h"

#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/engine/application.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace Norq::Game {

// Both arguments are taken by value, since the coroutine still needs them after the wait.
ValueTask<std::shared_ptr<MarletEngine::RectTransform>> UIHelper::LoaderUI(
    std::string uiPath, std::shared_ptr<MarletEngine::Transform> parent) {
    const auto instantiate = Platform::AssetStore::InstantiateAsync(uiPath, nullptr, false, true);
    std::shared_ptr<MarletEngine::SceneObject> instance = co_await instantiate;
    auto rect = std::dynamic_pointer_cast<MarletEngine::RectTransform>(instance->GetTransform());
    if (!rect) {
        throw System::InvalidCastException("The template '" + uiPath + "' has no rectangle transform.");
    }
    SetUIParent(parent, rect);
    co_return rect;
}

void UIHelper::SetUIParent(const std::shared_ptr<MarletEngine::Transform>& parent,
                           const std::shared_ptr<MarletEngine::RectTransform>& self) {
    if (!self) throw System::NullReferenceException();
    // Read before SetParent and written back after it, so the numbers the template had are applied
    // unchanged relative to the new parent.
    const auto sizeDelta = self->SizeDelta();
    const auto anchored = self->AnchoredPosition3D();
    const auto scale = self->LocalScale();
    self->SetParent(parent);
    self->SetSizeDelta(sizeDelta);
    self->SetAnchoredPosition3D(anchored);
    self->SetLocalScale(scale);
}

void UIHelper::SelfAdaption(const std::shared_ptr<MarletEngine::RectTransform>& rect) {
    if (!rect) throw System::NullReferenceException();
    const MarletEngine::Rect safe = MarletEngine::Screen::SafeArea();
    const float w = static_cast<float>(MarletEngine::Screen::Width());
    const float h = static_cast<float>(MarletEngine::Screen::Height());
    // On a 1000 by 2000 screen with a safe area from (0, 100) to (1000, 1900), the anchors become
    // (0, 0.05) and (1, 0.95).
    rect->SetAnchorMin({safe.x / w, safe.y / h});
    rect->SetAnchorMax({safe.xMax() / w, safe.yMax() / h});
}

void UIHelper::UIElementSort(std::vector<std::shared_ptr<IUiSort>>& uis, bool isOrderBy) {
    SortHelper::QuickSort(uis, isOrderBy);
}

// Without a current event system the answer is false.
bool UIHelper::IsClickUI(int32_t) {
    const auto system = MarletEngine::EventSystems::EventSystem::current();
    return system && system->IsPointerOverGameObject();
}

}  // namespace Norq::Game
