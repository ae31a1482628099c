#pragma once
// The UI's rectangle transform. Its own values are the anchors (fractions of the
// parent's rectangle), the pivot (a fraction of its own rectangle), the size delta
// (its size beyond the anchors' span) and the anchored position (the pivot's offset
// from the anchors' reference point); its local position follows from them and the
// parent's rectangle, and moves when the parent's rectangle changes. Writing the local
// or world position moves the anchored position instead. A parent that is not a
// rectangle transform counts as an empty rectangle at its origin.
//
// Units are canvas units: screen pixels under a root canvas (canvas.h).

#include <array>
#include <memory>

#include "platform/engine/application.h"
#include "platform/engine/camera.h"
#include "platform/engine/scene_object.h"

namespace MarletEngine {

class RectTransform : public Transform {
    NORQ_OBJECT(RectTransform)
public:
    enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
    enum class Edge : int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    RectTransform();
    ~RectTransform() override;

    Vector2 AnchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 AnchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    Vector2 Pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    Vector2 SizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);
    Vector2 AnchoredPosition() const { return anchored_; }
    void SetAnchoredPosition(Vector2 v);
    Vector3 AnchoredPosition3D() const { return {anchored_.x, anchored_.y, LocalPosition().z}; }
    void SetAnchoredPosition3D(Vector3 v);
    // The lower-left and upper-right corners' offsets from their anchors.
    Vector2 OffsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 OffsetMax() const;
    void SetOffsetMax(Vector2 v);

    // The rectangle in local units, relative to the pivot.
    MarletEngine::Rect GetRect() const { return rect_; }
    // Bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;
    void GetWorldCorners(Vector3 (&corners)[4]) const;

    // Sets the size along one axis, the anchors kept.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one edge of the parent, `inset` from it, with `size` along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    std::string DumpState() const override;

protected:
    void OnParentSet(bool worldPositionStays) override;
    void OnLocalPositionWritten() override;

private:
    MarletEngine::Rect ParentRect() const;
    Vector2 AnchorReference(const MarletEngine::Rect& parent) const;
    // Anchored position to local position; the rectangle; the children when it changed
    // (or always when `children`).
    void Relayout(bool children);
    // The other way: local position to anchored position.
    void DeriveAnchored(bool children);
    void UpdateRect(const MarletEngine::Rect& parent, bool children);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    Vector2 anchored_;
    MarletEngine::Rect rect_{-50.0f, -50.0f, 100.0f, 100.0f};
};

// Conversions between screen points and rectangles. A null camera means a screen
// overlay: world units are screen pixels and the ray goes straight along z.
struct RectTransformUtility {
    static Ray ScreenPointToRay(const std::shared_ptr<Camera>& cam, Vector2 screenPoint);
    static Vector2 WorldToScreenPoint(const std::shared_ptr<Camera>& cam, Vector3 world);
    // Where the ray through the screen point meets the rectangle's plane; false when it
    // misses the plane (parallel, or behind the ray's origin).
    static bool ScreenPointToWorldPointInRectangle(const std::shared_ptr<RectTransform>& rect, Vector2 screenPoint,
                                                   const std::shared_ptr<Camera>& cam, Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(const std::shared_ptr<RectTransform>& rect, Vector2 screenPoint,
                                                   const std::shared_ptr<Camera>& cam, Vector2& localPoint);
    static bool RectangleContainsScreenPoint(const std::shared_ptr<RectTransform>& rect, Vector2 screenPoint,
                                             const std::shared_ptr<Camera>& cam);
};

}  // namespace MarletEngine
