#pragma once
// Canvases and canvas groups.
//
// A root canvas (one with no enabled canvas above it) places its own rectangle: the
// screen's size in canvas units, which are screen pixels. A screen-overlay canvas
// lies in the world's z = 0 plane with one world unit per pixel, so world and screen
// points agree; a camera canvas stands `planeDistance` in front of its world camera,
// turned and scaled to fill that camera's view (a camera canvas without a live camera
// is drawn as an overlay). Overlay canvases draw over camera canvases; camera canvases
// follow their cameras' drawing order; then the sorting order; then hierarchy order.
// A nested canvas with override sorting is drawn by its own sorting order among the
// canvases of its root's camera; a disabled nested canvas hides what lies under it.
//
// A canvas group's alpha multiplies down the tree, and its interactable and
// blocks-raycasts switches combine down the tree with "and", until a group that ignores
// its parents' groups. Disabled groups count for nothing.

#include <memory>

#include "platform/engine/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_behaviour.h"

namespace MarletEngine {

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1 };

class Canvas : public Component {
    NORQ_OBJECT(Canvas)
public:
    Canvas();
    ~Canvas() override;

    MarletEngine::RenderMode RenderMode() const { return renderMode_; }
    void SetRenderMode(MarletEngine::RenderMode v);
    const std::shared_ptr<Camera>& WorldCamera() const { return worldCamera_; }
    void SetWorldCamera(std::shared_ptr<Camera> v);
    float PlaneDistance() const { return planeDistance_; }
    void SetPlaneDistance(float v);
    int32_t SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int32_t v);
    bool OverrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool v);
    float ReferencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }

    // No enabled canvas above it.
    bool IsRootCanvas() const;
    // The topmost enabled canvas of this one's chain (itself when it is a root).
    std::shared_ptr<Canvas> RootCanvas() const;
    // The camera that sees this canvas's pointer events: the root's live world camera
    // in camera mode, else none.
    std::shared_ptr<Camera> EventCamera() const;

    // The nearest enabled canvas on the object or above it.
    static std::shared_ptr<Canvas> Of(const SceneObject& object);

    std::string DumpState() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

private:
    MarletEngine::RenderMode renderMode_ = MarletEngine::RenderMode::ScreenSpaceOverlay;
    std::shared_ptr<Camera> worldCamera_;
    float planeDistance_ = 100.0f;
    int32_t sortingOrder_ = 0;
    bool overrideSorting_ = false;
    float referencePixelsPerUnit_ = 100.0f;
};

class CanvasGroup : public Component {
    NORQ_OBJECT(CanvasGroup)
public:
    CanvasGroup();
    ~CanvasGroup() override;

    float Alpha() const { return alpha_; }
    void SetAlpha(float v);
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool v);
    bool BlocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v);
    bool IgnoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool v);

    // The groups over `object` (its own included), combined.
    struct Effect {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect Combined(const SceneObject& object);

    std::string DumpState() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

// A component that can refuse pointer events at a screen point for the graphics on
// its object and under it (up to the nearest override-sorting canvas).
class ICanvasRaycastFilter : public virtual System::Object {
    NORQ_INTERFACE(ICanvasRaycastFilter)
public:
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const std::shared_ptr<Camera>& eventCamera) = 0;
};

}  // namespace MarletEngine
