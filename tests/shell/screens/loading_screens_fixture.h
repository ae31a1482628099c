#pragma once
// Templates of the loading screens as the editor makes them (a reference manager on the
// root binding the screen's keys), built under a canvas and bound to a panel as the UI
// manager binds a loaded template.

#include <memory>
#include <string>

#include "platform/engine/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "screens_rig.h"
#include "ui/reference_manager.h"

namespace ShellTests {

inline std::shared_ptr<MarletEngine::RectTransform> UiRect(const std::string& name,
                                                           const std::shared_ptr<MarletEngine::Transform>& parent) {
    auto rect = MarletEngine::SceneObject::Create(name)->AddComponent<MarletEngine::RectTransform>();
    rect->SetParent(parent, false);
    rect->SetSizeDelta({100, 100});
    return rect;
}

inline std::shared_ptr<MarletEngine::Canvas> LoadingCanvas() {
    auto o = MarletEngine::SceneObject::Create("LoadingUI");
    return o->AddComponent<MarletEngine::Canvas>();
}

// Binds a template to the panel and runs its InitUI, as the UI manager does after the load.
template <class Panel>
void Bind(Panel& panel, const std::shared_ptr<MarletEngine::Canvas>& canvas,
          const std::shared_ptr<MarletEngine::SceneObject>& root) {
    (void)panel.LoadUIAsset(canvas);  // no location here: only the flags
    root->GetTransform()->SetParent(canvas->GetTransform(), false);
    panel.InitUIObject(root);
    auto init = panel.InitUI();
    ASSERT_TRUE(init.IsCompleted());
}

}  // namespace ShellTests
