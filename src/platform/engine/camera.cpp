#include "platform/engine/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/application.h"
#include "platform/engine/field_table.h"
#include "platform/engine/host_internal.h"

namespace MarletEngine {

namespace {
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

Vector2 Camera::HalfExtents(float z) const {
    const float h = orthographic_ ? orthographicSize_ : std::tan(fieldOfView_ * 0.5f * Mathf::Deg2Rad) * z;
    return {h * Aspect(), h};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    auto t = GetTransform();
    const Vector3 p = t ? Quaternion::Inverse(t->Rotation()) * (world - t->Position()) : world;
    const Vector2 half = HalfExtents(p.z);
    auto unit = [](float v, float h) { return h == 0.0f ? 0.5f : (v / h + 1.0f) * 0.5f; };
    return {unit(p.x, half.x), unit(p.y, half.y), p.z};
}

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

void Camera::OnEnable() { EnabledCameras().push_back(System::SharedFrom(this)); }
void Camera::OnDisable() {
    auto& list = EnabledCameras();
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
    f.Property("orthographic", &C::Orthographic, &C::SetOrthographic)
        .Property("orthographicSize", &C::OrthographicSize, &C::SetOrthographicSize)
        .Property("fieldOfView", &C::FieldOfView, &C::SetFieldOfView)
        .Property("nearClipPlane", &C::NearClipPlane, &C::SetNearClipPlane)
        .Property("farClipPlane", &C::FarClipPlane, &C::SetFarClipPlane)
        .Property("depth", &C::Depth, &C::SetDepth);
}
