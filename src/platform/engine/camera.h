#pragma once
// Cameras: orthographic or perspective projection between the world and the screen
// (pixels of the host's screen, origin bottom-left; z is the distance along the
// camera's forward axis). Enabled cameras are listed in the order they were enabled.
// A base camera draws the screen by itself, then the overlay cameras of its stack in
// order; an overlay camera draws only through a base camera's stack.

#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/script_component.h"

namespace MarletEngine {

enum class CameraRenderType : int32_t { Base = 0, Overlay = 1 };

class Camera : public ScriptComponent {
    NORQ_OBJECT(Camera)
public:
    Camera();
    ~Camera() override;

    bool Orthographic() const { return orthographic_; }
    void SetOrthographic(bool v);
    // Half the view's height in world units (orthographic).
    float OrthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float v);
    // Vertical, in degrees (perspective).
    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float v);
    // Width over height; the screen's unless set.
    float Aspect() const;
    void SetAspect(float v);
    void ResetAspect();
    float NearClipPlane() const { return near_; }
    void SetNearClipPlane(float v);
    float FarClipPlane() const { return far_; }
    void SetFarClipPlane(float v);
    // Draw order among cameras (lower first).
    float Depth() const { return depth_; }
    void SetDepth(float v);
    int32_t PixelWidth() const;
    int32_t PixelHeight() const;

    CameraRenderType RenderType() const { return renderType_; }
    void SetRenderType(CameraRenderType v);
    // The overlay cameras drawn after this (base) camera, in order. Entries that are
    // destroyed or disabled are skipped when drawing.
    const std::vector<std::shared_ptr<Camera>>& CameraStack() const { return stack_; }
    void AddToCameraStack(const std::shared_ptr<Camera>& overlay);
    void RemoveFromCameraStack(const std::shared_ptr<Camera>& overlay);
    // Place among the drawn cameras: base cameras by depth (then enabling order), each
    // followed by its stack; later draws on top. -1 for a camera that draws nothing
    // (disabled, or an overlay in no enabled base camera's stack).
    int32_t DrawIndex() const;

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // The ray through a screen point: along forward from the point on the camera's
    // plane (orthographic), or from the camera through it (perspective).
    Ray ScreenPointToRay(Vector3 screen) const;

    // The first enabled camera tagged "MainCamera", or empty.
    static std::shared_ptr<Camera> Main();
    // Enabled cameras, in the order they were enabled.
    static std::vector<std::shared_ptr<Camera>> AllCameras();

protected:
    // A subclass that overrides these calls them: they keep the camera list.
    void OnEnable() override;
    void OnDisable() override;
    // Drops the stack, so two cameras naming each other do not keep each other.
    void OnDestroy() override;

private:
    // Half extents of the view at distance `z`.
    Vector2 HalfExtents(float z) const;
    bool orthographic_ = false;
    float orthographicSize_ = 5.0f;
    float fieldOfView_ = 60.0f;
    std::optional<float> aspect_;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    float depth_ = 0.0f;
    CameraRenderType renderType_ = CameraRenderType::Base;
    std::vector<std::shared_ptr<Camera>> stack_;
};

// The view's corners at a distance along the camera's forward axis.
struct CameraExtension {
    static Vector3 GetCameraPositionByLeftUpDistance(const std::shared_ptr<Camera>& cam, float distance);
    // Top-left, top-right, bottom-left, bottom-right.
    static std::vector<Vector3> GetCameraPositionByDistance(const std::shared_ptr<Camera>& cam, float distance);
};

}  // namespace MarletEngine
