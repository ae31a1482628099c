/*
 * Converts points between world, viewport and screen space, and keeps the list of enabled cameras
 * from which the drawing order and the main camera are worked out. The conversions pass through
 * viewport space, where 0 to 1 spans the view, and HalfExtents decides how large that view is at a
 * given depth. OnEnable and OnDisable maintain the list, AllCameras turns it into live pointers,
 * and Main and DrawIndex search that result afresh on each call. The setters end in Touch, which
 * calls the host's TouchScene.
 */
#include "platform/engine/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/application.h"
#include "platform/engine/field_table.h"
#include "platform/engine/host_internal.h"

namespace MarletEngine {

namespace {
// Entries are weak, so the list keeps no camera alive and readers must lock each one. The vector
// is never freed, which keeps it usable while other statics are destroyed at exit.
std::vector<std::weak_ptr<Camera>>& EnabledCameras() {
    static auto* list = new std::vector<std::weak_ptr<Camera>>;
    return *list;
}
void ResetCameras() { EnabledCameras().clear(); }
[[maybe_unused]] const bool registered = (Norq::Platform::detail::AddResetHook(&ResetCameras), true);
}  // namespace

Camera::Camera() = default;
Camera::~Camera() = default;

float Camera::Aspect() const {
    if (aspect_) return *aspect_;
    return PixelHeight() > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight()) : 1.0f;
}
int32_t Camera::PixelWidth() const { return Screen::Width(); }
int32_t Camera::PixelHeight() const { return Screen::Height(); }

// In perspective the half height grows with z: 60 degrees at z = 10 gives tan(30°) * 10, about
// 5.77, and an aspect of 0.5625 makes the half width about 3.25. Orthographic views ignore z.
Vector2 Camera::HalfExtents(float z) const {
    const float h = orthographic_ ? orthographicSize_ : std::tan(fieldOfView_ * 0.5f * Mathf::Deg2Rad) * z;
    return {h * Aspect(), h};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    auto t = GetTransform();
    const Vector3 p = t ? Quaternion::Inverse(t->Rotation()) * (world - t->Position()) : world;
    const Vector2 half = HalfExtents(p.z);
    // Maps -h to 0, 0 to 0.5 and h to 1. A perspective view has no extent at z = 0, so the centre
    // is returned there instead of dividing by zero.
    auto unit = [](float v, float h) { return h == 0.0f ? 0.5f : (v / h + 1.0f) * 0.5f; };
    return {unit(p.x, half.x), unit(p.y, half.y), p.z};
}

// Undoes WorldToViewportPoint: x = 0.75 with a half width of 4 becomes (1.5 - 1) * 4 = 2 to the
// right of the axis. In perspective, viewport.z = 0 collapses every point onto the camera's
// position.
Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Vector2 half = HalfExtents(viewport.z);
    const Vector3 p((viewport.x * 2.0f - 1.0f) * half.x, (viewport.y * 2.0f - 1.0f) * half.y, viewport.z);
    auto t = GetTransform();
    return t ? t->Position() + t->Rotation() * p : p;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(PixelWidth()), v.y * static_cast<float>(PixelHeight()), v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint({screen.x / static_cast<float>(PixelWidth()),
                                 screen.y / static_cast<float>(PixelHeight()), screen.z});
}

namespace {
void Touch() { Norq::Platform::detail::TouchScene(); }
}  // namespace

void Camera::SetOrthographic(bool v) { orthographic_ = v; Touch(); }
void Camera::SetOrthographicSize(float v) { orthographicSize_ = v; Touch(); }
void Camera::SetFieldOfView(float v) { fieldOfView_ = v; Touch(); }
void Camera::SetAspect(float v) { aspect_ = v; Touch(); }
void Camera::ResetAspect() { aspect_.reset(); Touch(); }
void Camera::SetNearClipPlane(float v) { near_ = v; Touch(); }
void Camera::SetFarClipPlane(float v) { far_ = v; Touch(); }
void Camera::SetDepth(float v) { depth_ = v; Touch(); }
void Camera::SetRenderType(CameraRenderType v) { renderType_ = v; Touch(); }

void Camera::AddToCameraStack(const std::shared_ptr<Camera>& overlay) {
    if (!overlay || overlay.get() == this) return;
    stack_.push_back(overlay);
    Touch();
}

void Camera::RemoveFromCameraStack(const std::shared_ptr<Camera>& overlay) {
    std::erase(stack_, overlay);
    Touch();
}

// Walks the drawing order and counts until it meets this camera. With base P at depth 0 stacking
// overlays Q and R, and base S at depth 1, the results are P 0, Q 1, R 2, S 3; if Q is disabled, R
// moves to 1. An overlay in several stacks gets its earliest place.
int32_t Camera::DrawIndex() const {
    auto cameras = AllCameras();
    std::vector<std::shared_ptr<Camera>> bases;
    for (auto& c : cameras) {
        if (c->renderType_ == CameraRenderType::Base) bases.push_back(c);
    }
    // The sort must be stable, since equal depths keep their enabling order.
    std::stable_sort(bases.begin(), bases.end(), [](const auto& a, const auto& b) { return a->depth_ < b->depth_; });
    int32_t index = 0;
    for (const auto& b : bases) {
        if (b.get() == this) return index;
        ++index;
        for (const auto& o : b->stack_) {
            if (!Alive(o) || !o->IsActiveAndEnabled() || o->renderType_ != CameraRenderType::Overlay) continue;
            if (o.get() == this) return index;
            ++index;
        }
    }
    return -1;
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    auto t = GetTransform();
    const Vector3 forward = t ? t->Forward() : Vector3::forward();
    if (orthographic_) return Ray(ScreenToWorldPoint({screen.x, screen.y, 0.0f}), forward);
    const Vector3 origin = t ? t->Position() : Vector3::zero();
    // At depth 0 every pixel maps to the camera's own position, so the point at depth 1 supplies
    // the direction.
    return Ray(origin, ScreenToWorldPoint({screen.x, screen.y, 1.0f}) - origin);
}

void Camera::OnDestroy() { stack_.clear(); }

void Camera::OnEnable() {
    EnabledCameras().push_back(System::SharedFrom(this));
    Touch();
}
void Camera::OnDisable() {
    Touch();
    auto& list = EnabledCameras();
    // Expired entries are dropped in the same pass as this camera.
    std::erase_if(list, [this](const std::weak_ptr<Camera>& w) {
        auto c = w.lock();
        return !c || c.get() == this;
    });
}

std::vector<std::shared_ptr<Camera>> Camera::AllCameras() {
    std::vector<std::shared_ptr<Camera>> out;
    for (const auto& w : EnabledCameras()) {
        if (auto c = w.lock(); Alive(c)) out.push_back(std::move(c));
    }
    return out;
}

std::shared_ptr<Camera> Camera::Main() {
    for (auto& c : AllCameras()) {
        if (c->CompareTag("MainCamera")) return c;
    }
    return nullptr;
}

Vector3 CameraExtension::GetCameraPositionByLeftUpDistance(const std::shared_ptr<Camera>& cam, float distance) {
    return GetCameraPositionByDistance(cam, distance)[0];
}

std::vector<Vector3> CameraExtension::GetCameraPositionByDistance(const std::shared_ptr<Camera>& cam, float distance) {
    // Distance widens only a perspective view; an orthographic one keeps its size.
    const float h = cam->Orthographic() ? cam->OrthographicSize()
                                        : std::tan(cam->FieldOfView() * 0.5f * 0.017453292f) * distance;
    const float w = cam->Aspect() * h;
    // The vectors are read afresh for each corner.
    auto corner = [&](float sx, float sy) {
        auto t = cam->GetTransform();
        return t->Position() + t->Right() * (sx * w) + t->Up() * (sy * h) + t->Forward() * distance;
    };
    return {corner(-1, 1), corner(1, 1), corner(-1, -1), corner(1, -1)};
}

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::Camera) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::Camera) {
    using C = MarletEngine::Camera;
    // Going through the setters makes a filled or copied camera call Touch as well. The aspect
    // override and the stack have no entry, so a table copy leaves both as they were.
    f.Property("orthographic", &C::Orthographic, &C::SetOrthographic)
        .Property("orthographicSize", &C::OrthographicSize, &C::SetOrthographicSize)
        .Property("fieldOfView", &C::FieldOfView, &C::SetFieldOfView)
        .Property("nearClipPlane", &C::NearClipPlane, &C::SetNearClipPlane)
        .Property("farClipPlane", &C::FarClipPlane, &C::SetFarClipPlane)
        .Property("depth", &C::Depth, &C::SetDepth)
        .Property("renderType", &C::RenderType, &C::SetRenderType);
}
