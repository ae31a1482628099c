/*
 * Keeps a list of the enabled canvases and fits each root canvas's rectangle to the screen or to
 * its camera's view. A canvas enters the list in OnEnable, where a root is also placed at once;
 * after that PlaceRootCanvases places the roots again whenever the scene revision has moved.
 * Nested canvases are never placed, and they take their event camera from their root. Canvas
 * groups hold only switches and an alpha, and Combined folds them together by climbing from an
 * object to the top of its tree.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/field_table.h"
#include "platform/engine/host_internal.h"
#include "platform/ui/ui_internal.h"

namespace MarletEngine {

using Norq::Platform::detail::HostAccess;
using Norq::Platform::detail::TouchScene;

namespace {
// Made on first use and never deleted, so it can be reached during static start-up and shutdown
// alike. The weak pointers keep no canvas alive, so readers must lock each entry and expect some
// to be gone.
std::vector<std::weak_ptr<Canvas>>& CanvasList() {
    static auto* list = new std::vector<std::weak_ptr<Canvas>>;
    return *list;
}
void ResetCanvases() { CanvasList().clear(); }
[[maybe_unused]] const bool registered = (Norq::Platform::detail::AddResetHook(&ResetCanvases), true);

// The tolerance grows with the first argument but never drops below 1e-4: around 1920 a difference
// of 0.19 still counts as equal, around 0.5 only 0.0001 does.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(a)); }
bool Near(Vector3 a, Vector3 b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }
bool Near(Vector2 a, Vector2 b) { return Near(a.x, b.x) && Near(a.y, b.y); }

// The root canvas's rectangle: the screen, placed for its render mode.
void Place(Canvas& canvas) {
    // Without a rect transform there is nothing to size, and the canvas stays as it is.
    auto rt = std::dynamic_pointer_cast<RectTransform>(canvas.GetTransform());
    if (!rt) return;
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    // Overlay placement centres the rectangle on half the screen size at one unit per pixel: a
    // 1920 x 1080 screen puts it at (960, 540, 0). A live event camera replaces position, rotation
    // and scale below.
    Vector3 position(w * 0.5f, h * 0.5f, 0.0f);
    Quaternion rotation = Quaternion::identity();
    float scale = 1.0f;
    if (auto cam = canvas.EventCamera()) {
        auto ct = cam->GetTransform();
        rotation = ct->Rotation();
        position = ct->Position() + ct->Forward() * canvas.PlaneDistance();
        // The height the camera sees at the plane distance. With a 60 degree field of view and
        // distance 100 it is 2 * tan(30°) * 100, about 115.5, so a 1080 pixel screen gets a scale
        // of about 0.107.
        const float viewHeight = cam->Orthographic()
                                     ? 2.0f * cam->OrthographicSize()
                                     : 2.0f * std::tan(cam->FieldOfView() * 0.5f * Mathf::Deg2Rad) * canvas.PlaneDistance();
        scale = h > 0.0f ? viewHeight / h : 1.0f;
    }
    // Each value is written only when it differs, so placing a canvas that already fits writes
    // nothing. Both anchors sit on one point, which makes the size delta the full size whatever
    // the parent's rectangle is.
    if (!Near(rt->AnchorMin(), Vector2::zero())) rt->SetAnchorMin(Vector2::zero());
    if (!Near(rt->AnchorMax(), Vector2::zero())) rt->SetAnchorMax(Vector2::zero());
    if (!Near(rt->Pivot(), Vector2(0.5f, 0.5f))) rt->SetPivot({0.5f, 0.5f});
    if (!Near(rt->SizeDelta(), Vector2(w, h))) rt->SetSizeDelta({w, h});
    if (!(rt->Rotation() == rotation)) rt->SetRotation(rotation);
    auto parent = rt->Parent();
    // The wanted scale is a world scale, so the parent's is divided out: under a parent scaled by
    // 2, a scale of 1 becomes a local 0.5. A parent axis of 0 gives 0 instead of a division by
    // zero.
    const Vector3 ps = parent ? parent->LossyScale() : Vector3::one();
    auto d = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    const Vector3 local(d(scale, ps.x), d(scale, ps.y), d(scale, ps.z));
    if (!Near(rt->LocalScale(), local)) rt->SetLocalScale(local);
    if (!Near(rt->Position(), position)) rt->SetPosition(position);
}
}  // namespace

// ---------------------------------------------------------------------------
// Canvas

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

void Canvas::SetRenderMode(MarletEngine::RenderMode v) {
    renderMode_ = v;
    TouchScene();
}
void Canvas::SetWorldCamera(std::shared_ptr<Camera> v) {
    worldCamera_ = std::move(v);
    TouchScene();
}
void Canvas::SetPlaneDistance(float v) {
    planeDistance_ = v;
    TouchScene();
}
void Canvas::SetSortingOrder(int32_t v) {
    sortingOrder_ = v;
    TouchScene();
}
void Canvas::SetOverrideSorting(bool v) {
    overrideSorting_ = v;
    TouchScene();
}

std::shared_ptr<Canvas> Canvas::Of(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = HostAccess::ParentOf(*o)) {
        for (const auto& c : o->Components()) {
            auto* canvas = dynamic_cast<Canvas*>(c.get());
            if (canvas && canvas->Enabled() && !c->IsDestroyed()) return System::SharedFrom(canvas);
        }
    }
    return nullptr;
}

// The search starts at the parent, so the canvas itself is not counted. A canvas without an owner
// or a parent is a root.
bool Canvas::IsRootCanvas() const {
    SceneObject* o = HostAccess::Owner(*this);
    SceneObject* p = o ? HostAccess::ParentOf(*o) : nullptr;
    return !p || !Of(*p);
}

// The climb does not stop at the first canvas found: each higher one replaces the last, which
// leaves the topmost. This canvas is the starting answer even when it is disabled itself.
std::shared_ptr<Canvas> Canvas::RootCanvas() const {
    auto root = System::SharedFrom(const_cast<Canvas*>(this));
    SceneObject* o = HostAccess::Owner(*this);
    for (SceneObject* p = o ? HostAccess::ParentOf(*o) : nullptr; p; p = HostAccess::ParentOf(*p)) {
        for (const auto& c : p->Components()) {
            auto* canvas = dynamic_cast<Canvas*>(c.get());
            if (canvas && canvas->Enabled() && !c->IsDestroyed()) root = System::SharedFrom(canvas);
        }
    }
    return root;
}

// Mode and camera are read from the root, so what a nested canvas has set for itself plays no
// part. An empty result is what makes Place fall back to the overlay layout.
std::shared_ptr<Camera> Canvas::EventCamera() const {
    auto root = RootCanvas();
    if (root->renderMode_ != MarletEngine::RenderMode::ScreenSpaceCamera) return nullptr;
    const auto& cam = root->worldCamera_;
    return Alive(cam) && cam->IsActiveAndEnabled() ? cam : nullptr;
}

// The canvas is listed before it is placed, and a root gets its rectangle here without waiting for
// the next PlaceRootCanvases.
void Canvas::OnEnable() {
    CanvasList().push_back(System::SharedFrom(this));
    TouchScene();
    Norq::Platform::detail::EnsureUiLayoutHook();
    if (IsRootCanvas()) Place(*this);
}

// Entries whose canvas has died are swept out in the same pass.
void Canvas::OnDisable() {
    std::erase_if(CanvasList(), [this](const std::weak_ptr<Canvas>& w) {
        auto c = w.lock();
        return !c || c.get() == this;
    });
    TouchScene();
}

// A new parent can turn a nested canvas into a root, which then needs a rectangle of its own. One
// that becomes nested keeps the rectangle it had.
void Canvas::OnTransformParentChanged() {
    if (IsActiveAndEnabled() && IsRootCanvas()) Place(*this);
}

std::string Canvas::DumpState() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s sort %d%s",
                  renderMode_ == MarletEngine::RenderMode::ScreenSpaceCamera ? "camera" : "overlay", sortingOrder_,
                  overrideSorting_ ? " override" : "");
    return buf;
}

// ---------------------------------------------------------------------------
// CanvasGroup

CanvasGroup::CanvasGroup() = default;
CanvasGroup::~CanvasGroup() = default;

void CanvasGroup::SetAlpha(float v) {
    alpha_ = Mathf::Clamp01(v);
    TouchScene();
}
void CanvasGroup::SetInteractable(bool v) {
    interactable_ = v;
    TouchScene();
}
void CanvasGroup::SetBlocksRaycasts(bool v) {
    blocksRaycasts_ = v;
    TouchScene();
}
void CanvasGroup::SetIgnoreParentGroups(bool v) {
    ignoreParentGroups_ = v;
    TouchScene();
}
// Combined skips disabled groups, so switching one on or off changes the result for everything
// under it.
void CanvasGroup::OnEnable() { TouchScene(); }
void CanvasGroup::OnDisable() { TouchScene(); }

// Every enabled group on an object counts before the climb may stop, including the one that
// ignores its parents. A group of alpha 0.5 under another of 0.5 gives 0.25; if the lower one
// ignores parent groups, the result is 0.5.
CanvasGroup::Effect CanvasGroup::Combined(const SceneObject& object) {
    Effect e;
    for (const SceneObject* o = &object; o; o = HostAccess::ParentOf(*o)) {
        bool stop = false;
        for (const auto& c : o->Components()) {
            auto* g = dynamic_cast<CanvasGroup*>(c.get());
            if (!g || !g->Enabled() || c->IsDestroyed()) continue;
            e.alpha *= g->alpha_;
            e.interactable = e.interactable && g->interactable_;
            e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts_;
            stop = stop || g->ignoreParentGroups_;
        }
        if (stop) break;
    }
    return e;
}

std::string CanvasGroup::DumpState() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "alpha %.2f%s%s%s", static_cast<double>(alpha_), interactable_ ? "" : " not-interactable",
                  blocksRaycasts_ ? "" : " not-blocking", ignoreParentGroups_ ? " ignore-parents" : "");
    return buf;
}

}  // namespace MarletEngine

namespace Norq::Platform::detail {

// Returns owning pointers, so the canvases stay alive for the caller even if a later step drops
// them from the list.
std::vector<std::shared_ptr<MarletEngine::Canvas>> EnabledCanvases() {
    std::vector<std::shared_ptr<MarletEngine::Canvas>> out;
    for (const auto& w : MarletEngine::CanvasList()) {
        if (auto c = w.lock(); MarletEngine::Alive(c)) out.push_back(std::move(c));
    }
    return out;
}

void PlaceRootCanvases() {
    // Nothing a placement reads (cameras, screen, the tree) changed since the last one.
    static uint64_t placedAt = 0;
    if (placedAt == SceneRevision()) return;
    // Every frame: walk the list itself (placing a canvas enables or disables none).
    auto& list = MarletEngine::CanvasList();
    for (size_t i = 0; i < list.size(); ++i) {
        auto c = list[i].lock();
        if (MarletEngine::Alive(c) && c->IsActiveAndEnabled() && c->IsRootCanvas()) MarletEngine::Place(*c);
    }
    // Read again after the loop, so that changes made by the placing itself do not cause another
    // pass next time.
    placedAt = SceneRevision();
}

}  // namespace Norq::Platform::detail

// The required RectTransform is the one Place casts the canvas's transform to.
NORQ_TYPE(MarletEngine::Canvas) {
    b.Base<MarletEngine::Component>().Ctor<>().Mark<MarletEngine::RequireComponent>(
        System::TypeOf<MarletEngine::RectTransform>());
}
NORQ_FIELDS(MarletEngine::Canvas) {
    using C = MarletEngine::Canvas;
    f.Property("renderMode", &C::RenderMode, &C::SetRenderMode)
        .Property("worldCamera", &C::WorldCamera, &C::SetWorldCamera)
        .Property("planeDistance", &C::PlaneDistance, &C::SetPlaneDistance)
        .Property("sortingOrder", &C::SortingOrder, &C::SetSortingOrder)
        .Property("overrideSorting", &C::OverrideSorting, &C::SetOverrideSorting)
        .Property("referencePixelsPerUnit", &C::ReferencePixelsPerUnit, &C::SetReferencePixelsPerUnit);
}
NORQ_TYPE(MarletEngine::CanvasGroup) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::CanvasGroup) {
    using G = MarletEngine::CanvasGroup;
    // Alpha is bound to its setter, so a value written through this table is clamped to 0..1 as
    // well.
    f.Property("alpha", &G::Alpha, &G::SetAlpha)
        .Property("interactable", &G::Interactable, &G::SetInteractable)
        .Property("blocksRaycasts", &G::BlocksRaycasts, &G::SetBlocksRaycasts)
        .Property("ignoreParentGroups", &G::IgnoreParentGroups, &G::SetIgnoreParentGroups);
}
NORQ_TYPE(MarletEngine::ICanvasRaycastFilter) {}
