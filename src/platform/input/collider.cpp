/*
 * Casts the pointer at the enabled box colliders and turns button 0 into press callbacks on the
 * object that was hit. Colliders join a shared list in OnEnable, which also makes sure the
 * pointer-phase hook is registered, and leave it in OnDisable. Each frame the hook runs
 * ProcessColliderPresses, which finds its target with HitUnder, remembers it from down to up and
 * calls handlers through Send; the UI stage, if set, runs after it.
 */
#include "platform/input/collider.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/field_table.h"
#include "platform/engine/host.h"
#include "platform/engine/host_internal.h"
#include "platform/input/input.h"
#include "platform/input/input_internal.h"

namespace MarletEngine {

namespace {

struct ColliderState {
    std::vector<std::weak_ptr<BoxCollider2D>> enabled;
    // The collider the button went down on, held weakly so that a press doesn't keep it alive.
    std::weak_ptr<BoxCollider2D> downHit;
    Norq::Platform::FrameHook pointer;
};
ColliderState& Cs() {
    static auto* s = new ColliderState;
    return *s;
}
void (*g_uiStage)() = nullptr;

void ResetColliders() {
    auto& s = Cs();
    s.pointer.Release();
    s.enabled.clear();
    s.downHit.reset();
}
[[maybe_unused]] const bool registered = (Norq::Platform::detail::AddResetHook(&ResetColliders), true);

void PointerPhase() {
    Norq::Platform::detail::ProcessColliderPresses();
    if (g_uiStage) g_uiStage();
}

template <void (IColliderPressHandler::*M)()>
void Send(const std::shared_ptr<BoxCollider2D>& collider) {
    auto o = collider->GetSceneObject();
    if (Alive(o)) o->Dispatch<IColliderPressHandler>([](IColliderPressHandler& h) { (h.*M)(); });
}

}  // namespace

BoxCollider2D::BoxCollider2D() = default;
BoxCollider2D::~BoxCollider2D() = default;

bool BoxCollider2D::OverlapPoint(Vector2 world) const {
    auto t = GetTransform();
    if (!t) return false;
    // Using the transform's own z puts the point level with the collider's centre; the box test
    // then ignores local z.
    const Vector3 local = t->InverseTransformPoint({world.x, world.y, t->Position().z});
    return std::fabs(local.x - offset_.x) <= size_.x * 0.5f && std::fabs(local.y - offset_.y) <= size_.y * 0.5f;
}

bool BoxCollider2D::Raycast(const Ray& ray, float& distance) const {
    auto t = GetTransform();
    if (!t) return false;
    const Vector3 normal = t->Forward();
    const float denom = Vector3::Dot(ray.direction, normal);
    // A ray almost parallel to the plane would make the division below blow up, so it counts as a
    // miss.
    if (std::fabs(denom) < 1e-6f) return false;
    // Measured in lengths of ray.direction: origin z -10, direction (0, 0, 1) and a plane at z 0
    // with the same normal give 10 / 1 = 10. A negative value means the plane is behind the
    // origin. `distance` is written only on a hit.
    const float d = Vector3::Dot(t->Position() - ray.origin, normal) / denom;
    if (d < 0.0f) return false;
    const Vector3 local = t->InverseTransformPoint(ray.GetPoint(d));
    if (std::fabs(local.x - offset_.x) > size_.x * 0.5f || std::fabs(local.y - offset_.y) > size_.y * 0.5f) {
        return false;
    }
    distance = d;
    return true;
}

std::shared_ptr<BoxCollider2D> BoxCollider2D::HitUnder(const std::shared_ptr<Camera>& cam, Vector2 screenPoint) {
    if (!Alive(cam)) return nullptr;
    const Ray ray = cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0.0f});
    std::shared_ptr<BoxCollider2D> best;
    float bestDistance = 0.0f;
    const auto list = Cs().enabled;
    for (const auto& w : list) {
        auto c = w.lock();
        if (!Alive(c) || !c->IsActiveAndEnabled()) continue;
        float d = 0.0f;
        // The strict comparison keeps the earlier entry on a tie, and list order is enabling
        // order; a collider disabled and enabled again moves to the end.
        if (c->Raycast(ray, d) && (!best || d < bestDistance)) {
            best = std::move(c);
            bestDistance = d;
        }
    }
    return best;
}

void BoxCollider2D::OnEnable() {
    Cs().enabled.push_back(System::SharedFrom(this));
    Norq::Platform::detail::EnsurePointerPhase();
}

void BoxCollider2D::OnDisable() {
    std::erase_if(Cs().enabled, [this](const std::weak_ptr<BoxCollider2D>& w) {
        auto c = w.lock();
        return !c || c.get() == this;
    });
}

std::string BoxCollider2D::DumpState() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "size (%.2f, %.2f) offset (%.2f, %.2f)", static_cast<double>(size_.x),
                  static_cast<double>(size_.y), static_cast<double>(offset_.x), static_cast<double>(offset_.y));
    return buf;
}

}  // namespace MarletEngine

namespace Norq::Platform::detail {

void EnsurePointerPhase() {
    auto& s = MarletEngine::Cs();
    // Runs on every enable and every injected action; the check keeps it to one hook until a reset
    // releases it.
    if (!s.pointer) s.pointer = EngineHost::AddPhaseHook(FramePhase::Pointer, &MarletEngine::PointerPhase);
}

void SetUiPointerStage(void (*stage)()) { MarletEngine::g_uiStage = stage; }

void ProcessColliderPresses() {
    using namespace MarletEngine;
    auto& s = Cs();
    const bool down = Input::GetMouseButtonDown(0), up = Input::GetMouseButtonUp(0), held = Input::GetMouseButton(0);
    // A held button without a live target needs no work, but an up always goes on, so that the
    // remembered press is cleared.
    if (!down && !up && !(held && !s.downHit.expired())) return;
    const Vector3 p = Input::mousePosition();
    if (down) {
        auto hit = BoxCollider2D::HitUnder(Camera::Main(), {p.x, p.y});
        s.downHit = hit;
        if (hit) Send<&IColliderPressHandler::OnMouseDown>(hit);
        return;
    }
    auto pressed = s.downHit.lock();
    if (up) {
        s.downHit.reset();
        if (!Alive(pressed)) return;
        // The ray is cast again at release: if another collider is now in front, or this one was
        // disabled meanwhile, only OnMouseUp follows.
        if (BoxCollider2D::HitUnder(Camera::Main(), {p.x, p.y}) == pressed) {
            Send<&IColliderPressHandler::OnMouseUpAsButton>(pressed);
        }
        // The handler that just ran may have destroyed the collider, hence the second check.
        if (Alive(pressed)) Send<&IColliderPressHandler::OnMouseUp>(pressed);
        return;
    }
    if (Alive(pressed)) Send<&IColliderPressHandler::OnMouseDrag>(pressed);
}

}  // namespace Norq::Platform::detail

NORQ_TYPE(MarletEngine::BoxCollider2D) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::BoxCollider2D) {
    using B = MarletEngine::BoxCollider2D;
    f.Property("offset", &B::Offset, &B::SetOffset)
        .Property("size", &B::Size, &B::SetSize)
        .Property("isTrigger", &B::IsTrigger, &B::SetIsTrigger);
}
NORQ_TYPE(MarletEngine::IColliderPressHandler) {}
