/*
 * Builds the opening screen's object tree in code and returns the finished component. The root
 * stretches over its parent, and the texts and bar hang from its bottom centre. The two helpers
 * make the fixed-size pieces; Build then links them to GameOpeningUI and activates the root, which
 * lets the screen wake.
 */
#include "shell/screens/game_opening_ui_builder.h"

#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace Main::MainProject::UI {

namespace {

using MarletEngine::RectTransform;
using MarletEngine::Vector2;

// Both anchors get the same point, so the size is the rect's own and does not follow the parent's.
std::shared_ptr<RectTransform> MakeRect(const std::string& name, const std::shared_ptr<MarletEngine::Transform>& parent,
                                        Vector2 anchor, Vector2 position, Vector2 size) {
    auto object = MarletEngine::SceneObject::Create(name);
    auto rect = object->AddComponent<RectTransform>();
    rect->SetParent(parent, false);
    rect->SetAnchorMin(anchor);
    rect->SetAnchorMax(anchor);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect;
}

std::shared_ptr<MarletEngine::UI::RichText> MakeText(const std::string& name,
                                                     const std::shared_ptr<MarletEngine::Transform>& parent,
                                                     Vector2 anchor, Vector2 position, Vector2 size, float fontSize) {
    auto text = MakeRect(name, parent, anchor, position, size)->GetSceneObject()->AddComponent<MarletEngine::UI::RichText>();
    text->SetFontSize(fontSize);
    // The texts are for display and should not catch pointer input.
    text->SetRaycastTarget(false);
    return text;
}

}  // namespace

std::shared_ptr<GameOpeningUI> GameOpeningUIBuilder::Build(const std::shared_ptr<MarletEngine::Transform>& parent) {
    std::shared_ptr<MarletEngine::Transform> under = parent;
    // Without a parent the screen gets its own canvas. Closing destroys the screen's object and
    // not this canvas above it.
    if (!under) {
        auto canvasObject = MarletEngine::SceneObject::Create("GameOpeningCanvas");
        canvasObject->AddComponent<MarletEngine::Canvas>();
        under = canvasObject->GetTransform();
    }

    // Inactive while it is put together, so the screen wakes with its references set.
    auto root = MarletEngine::SceneObject::Create("GameOpeningUI");
    root->SetActive(false);
    auto rect = root->AddComponent<RectTransform>();
    rect->SetParent(under, false);
    // Anchors at opposite corners with a zero size delta make the root fill its parent.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
    // Close looks this group up on the same object to fade the screen and throws without it.
    root->AddComponent<MarletEngine::CanvasGroup>();

    // Bottom centre: the y offsets 260, 200, 150 and 60 below count upward from the lower edge.
    const Vector2 bottom{0.5f, 0.0f};
    auto loaderText = MakeText("LoaderText", rect, bottom, {0, 260}, {900, 60}, 36);
    auto downloadText = MakeText("DownloadText", rect, bottom, {0, 200}, {900, 50}, 30);

    auto barRect = MakeRect("DownloadScrollbar", rect, bottom, {0, 150}, {900, 24});
    barRect->GetSceneObject()->AddComponent<MarletEngine::UI::Image>()->SetRaycastTarget(false);
    auto handle = MakeRect("Handle", barRect, {0, 0}, {0, 0}, {0, 0});
    // Made with a single anchor point, then stretched across its parent by moving the upper
    // anchor.
    handle->SetAnchorMax({1, 1});
    handle->GetSceneObject()->AddComponent<MarletEngine::UI::Image>()->SetRaycastTarget(false);
    auto scrollbar = barRect->GetSceneObject()->AddComponent<MarletEngine::UI::Scrollbar>();
    scrollbar->SetHandleRect(handle);
    // The bar shows progress, so the player cannot drag it; Refresh sets its size.
    scrollbar->SetInteractable(false);
    scrollbar->SetSize(0.0f);

    auto versionText = MakeText("VersionText", rect, bottom, {0, 60}, {900, 40}, 24);

    auto screen = root->AddComponent<GameOpeningUI>();
    screen->_loaderText = loaderText;
    screen->_downloadScrollbar = scrollbar;
    screen->_downloadText = downloadText;
    screen->_versionText = versionText;
    // Activation comes last because Awake writes the loader and version texts and hides the bar
    // and download text, throwing if one of these references is empty.
    root->SetActive(true);
    return screen;
}

}  // namespace Main::MainProject::UI
