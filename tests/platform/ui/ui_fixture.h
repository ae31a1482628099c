#pragma once
// Small UI trees for the tests: a root canvas (overlay unless a camera is given) and
// rectangles placed under it.

#include <memory>
#include <string>

#include "platform/engine/frame_driver.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_host.h"

namespace UiTests {

using namespace MarletEngine;

inline std::shared_ptr<Canvas> MakeCanvas(const std::string& name, int32_t sortingOrder = 0,
                                          const std::shared_ptr<Camera>& camera = nullptr) {
    auto o = SceneObject::Create(name);
    auto canvas = o->AddComponent<Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    if (camera) {
        canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(camera);
    }
    Norq::Platform::UiHost::Layout();  // placed for its render mode
    return canvas;
}

// A rectangle under `parent`, anchored and sized as given (pivot in the middle).
inline std::shared_ptr<RectTransform> MakeRect(const std::string& name, const std::shared_ptr<Transform>& parent,
                                               Vector2 anchoredPosition, Vector2 size,
                                               Vector2 anchorMin = {0.5f, 0.5f}, Vector2 anchorMax = {0.5f, 0.5f}) {
    auto o = SceneObject::Create(name);
    auto rt = o->AddComponent<RectTransform>();
    rt->SetParent(parent, false);
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(anchoredPosition);
    return rt;
}

template <class G = UI::Image>
std::shared_ptr<G> MakeGraphic(const std::string& name, const std::shared_ptr<Transform>& parent,
                               Vector2 anchoredPosition, Vector2 size) {
    auto rt = MakeRect(name, parent, anchoredPosition, size);
    return rt->GetSceneObject()->template AddComponent<G>();
}

}  // namespace UiTests
