/*
 * Keeps three things in step: the anchor settings, the local position and the cached rectangle.
 * Setters change the settings and call Relayout, which computes the position; a position written
 * directly goes the other way through DeriveAnchored. Both end in UpdateRect, which stores the
 * rectangle, notifies the object's UI components and passes the change down to child rectangles.
 * RectTransformUtility then uses the resulting geometry to map screen points onto a rectangle.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/field_table.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/unhandled_error.h"
#include "platform/ui/ui_behaviour.h"

namespace MarletEngine {

using Norq::Platform::detail::HostAccess;

namespace {
Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
}  // namespace

RectTransform::RectTransform() = default;
RectTransform::~RectTransform() = default;

void RectTransform::SetAnchorMin(Vector2 v) {
    anchorMin_ = v;
    Relayout(false);
}
void RectTransform::SetAnchorMax(Vector2 v) {
    anchorMax_ = v;
    Relayout(false);
}
void RectTransform::SetPivot(Vector2 v) {
    pivot_ = v;
    Relayout(false);
}
void RectTransform::SetSizeDelta(Vector2 v) {
    sizeDelta_ = v;
    Relayout(false);
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchored_ = v;
    Relayout(false);
}
void RectTransform::SetAnchoredPosition3D(Vector3 v) {
    anchored_ = {v.x, v.y};
    const Vector3 p = LocalPosition();
    // Only z matters in this write: Relayout recomputes x and y from the anchored position and
    // keeps the z it finds.
    WriteLocalPosition({p.x, p.y, v.z});
    Relayout(false);
}

// Distance of the lower left corner from the lower left anchor. With anchored x 10, size delta 100
// and pivot 0.5 the offsets are -40 and 60.
Vector2 RectTransform::OffsetMin() const { return anchored_ - Mul(sizeDelta_, pivot_); }
Vector2 RectTransform::OffsetMax() const { return anchored_ + Mul(sizeDelta_, Vector2::one() - pivot_); }

// Moves the lower left corner and leaves the opposite one in place. From offsets -40 and 60,
// setting x to -20 shrinks the size delta to 80 and moves the anchored x from 10 to 20, so the
// maximum stays 60.
void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 offset = v - OffsetMin();
    sizeDelta_ -= offset;
    anchored_ += Mul(offset, Vector2::one() - pivot_);
    Relayout(false);
}

// The mirror case: growth is weighted by the pivot itself, so the lower left corner stays.
void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 offset = v - OffsetMax();
    sizeDelta_ += offset;
    anchored_ += Mul(offset, pivot_);
    Relayout(false);
}

// Starts at the lower left and goes through upper left and upper right to lower right, relative to
// the pivot.
std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    const auto& r = rect_;
    return {Vector3(r.x, r.y, 0), Vector3(r.x, r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
            Vector3(r.xMax(), r.y, 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto corners = GetLocalCorners();
    for (auto& c : corners) c = TransformPoint(c);
    return corners;
}

void RectTransform::GetWorldCorners(Vector3 (&corners)[4]) const {
    const auto w = GetWorldCorners();
    for (int i = 0; i < 4; ++i) corners[i] = w[static_cast<size_t>(i)];
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    const MarletEngine::Rect parent = ParentRect();
    const float parentSize = i == 0 ? parent.width : parent.height;
    // The share of the parent covered between the anchors already counts towards the size. With a
    // parent of 400 and anchors at 0.25 and 0.75 that is 200, so a size of 300 needs a delta of
    // 100.
    const float span = i == 0 ? anchorMax_.x - anchorMin_.x : anchorMax_.y - anchorMin_.y;
    (i == 0 ? sizeDelta_.x : sizeDelta_.y) = size - parentSize * span;
    Relayout(false);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const bool horizontal = edge == Edge::Left || edge == Edge::Right;
    const bool fromEnd = edge == Edge::Right || edge == Edge::Top;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    if (horizontal) {
        anchorMin_.x = anchorMax_.x = anchor;
        sizeDelta_.x = size;
        // The anchored position is that of the pivot, so the part of the size between pivot and
        // edge is added to the inset. From the right edge, inset 10, size 100 and pivot 0.5 give
        // -60, a span from -110 to -10.
        anchored_.x = fromEnd ? -inset - size * (1.0f - pivot_.x) : inset + size * pivot_.x;
    } else {
        anchorMin_.y = anchorMax_.y = anchor;
        sizeDelta_.y = size;
        anchored_.y = fromEnd ? -inset - size * (1.0f - pivot_.y) : inset + size * pivot_.y;
    }
    Relayout(false);
}

// Gives an empty rectangle when there is no parent or its transform is of another kind; the size
// delta is then the whole size.
MarletEngine::Rect RectTransform::ParentRect() const {
    SceneObject* o = HostAccess::Owner(*this);
    SceneObject* p = o ? HostAccess::ParentOf(*o) : nullptr;
    if (!p) return {};
    const auto* pr = dynamic_cast<const RectTransform*>(p->GetTransform().get());
    return pr ? pr->rect_ : MarletEngine::Rect();
}

// The point the anchored position is measured from: it lies between the two anchors at the pivot's
// fraction, in the parent's local space.
Vector2 RectTransform::AnchorReference(const MarletEngine::Rect& parent) const {
    const Vector2 at = anchorMin_ + Mul(anchorMax_ - anchorMin_, pivot_);
    return {parent.x + parent.width * at.x, parent.y + parent.height * at.y};
}

// Settings decide and the position follows. The flag forces the children to be laid out even if
// the rectangle stays the same.
void RectTransform::Relayout(bool children) {
    const MarletEngine::Rect parent = ParentRect();
    const Vector2 ref = AnchorReference(parent);
    const Vector3 p = LocalPosition();
    WriteLocalPosition({ref.x + anchored_.x, ref.y + anchored_.y, p.z});
    UpdateRect(parent, children);
}

// The reverse of Relayout: the position is kept and the anchored position is worked out from it.
void RectTransform::DeriveAnchored(bool children) {
    const MarletEngine::Rect parent = ParentRect();
    const Vector2 ref = AnchorReference(parent);
    const Vector3 p = LocalPosition();
    anchored_ = {p.x - ref.x, p.y - ref.y};
    UpdateRect(parent, children);
}

void RectTransform::UpdateRect(const MarletEngine::Rect& parent, bool children) {
    const Vector2 size(parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                       parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y);
    // The local origin is the pivot, so a size of 100 by 40 with pivot (0.5, 0) starts at (-50,
    // 0).
    const MarletEngine::Rect next(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
    const bool changed = !(next == rect_);
    // Stored before the notices and the children's layout, since both may read the new rectangle.
    rect_ = next;
    SceneObject* o = HostAccess::Owner(*this);
    if (!o) return;
    if (changed) {
        // Notices go to this object's UI components; each may change the tree.
        const auto components = o->Components();
        // The list is a copy, so a notice may add or remove components without upsetting the loop.
        for (const auto& c : components) {
            auto* ui = dynamic_cast<EventSystems::UIBehaviour*>(c.get());
            // Checked on each turn, because an earlier notice may have destroyed a later
            // component.
            if (!ui || c->IsDestroyed()) continue;
            try {
                ui->OnRectTransformDimensionsChange();
            } catch (...) {
                Norq::Platform::UnhandledError::Report(std::current_exception());
            }
        }
    }
    // Children depend on this rectangle and not on where it stands, so a mere move stops here.
    if (!changed && !children) return;
    if (HostAccess::Owner(*this) != o) return;  // destroyed by a notice
    const auto kids = HostAccess::Children(*o);
    for (const auto& child : kids) {
        // A child passes the change on only if its own rectangle changes; one with both anchors at
        // one point may move but keeps its size.
        if (auto* rt = dynamic_cast<RectTransform*>(child->GetTransform().get())) rt->Relayout(false);
    }
}

void RectTransform::OnParentSet(bool worldPositionStays) {
    if (worldPositionStays) {
        // Both branches pass true, so the children are laid out after a change of parent even when
        // the rectangle is equal.
        DeriveAnchored(true);
    } else {
        Relayout(true);
    }
}

// Without this the next Relayout would put the object back at its old anchored position.
void RectTransform::OnLocalPositionWritten() { DeriveAnchored(false); }

std::string RectTransform::DumpState() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "anchored (%.2f, %.2f) size (%.2f, %.2f)", static_cast<double>(anchored_.x),
                  static_cast<double>(anchored_.y), static_cast<double>(rect_.width),
                  static_cast<double>(rect_.height));
    return buf;
}

// ---------------------------------------------------------------------------
// RectTransformUtility

Ray RectTransformUtility::ScreenPointToRay(const std::shared_ptr<Camera>& cam, Vector2 screenPoint) {
    if (cam) return cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0.0f});
    // Without a camera, screen and world coordinates are the same, and the ray starts at z -100,
    // so a rectangle behind that depth is not hit.
    return Ray({screenPoint.x, screenPoint.y, -100.0f}, Vector3::forward());
}

Vector2 RectTransformUtility::WorldToScreenPoint(const std::shared_ptr<Camera>& cam, Vector3 world) {
    if (!cam) return {world.x, world.y};
    const Vector3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const std::shared_ptr<RectTransform>& rect,
                                                              Vector2 screenPoint,
                                                              const std::shared_ptr<Camera>& cam,
                                                              Vector3& worldPoint) {
    // Set before the first early return, so a failed call leaves zero and not an old value.
    worldPoint = Vector3::zero();
    if (!rect) return false;
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    const Vector3 normal = rect->Rotation() * Vector3::back();
    const float denom = Vector3::Dot(ray.direction, normal);
    // The ray runs almost parallel to the plane, and the division below would be meaningless.
    if (std::fabs(denom) < 1e-6f) return false;
    // The normal appears above and below the line, so its sign cancels out. Without a camera, an
    // unrotated rectangle at z 0 gives t = 100.
    const float t = Vector3::Dot(rect->Position() - ray.origin, normal) / denom;
    if (t < 0.0f) return false;
    worldPoint = ray.GetPoint(t);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const std::shared_ptr<RectTransform>& rect,
                                                              Vector2 screenPoint,
                                                              const std::shared_ptr<Camera>& cam,
                                                              Vector2& localPoint) {
    localPoint = Vector2::zero();
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = {local.x, local.y};
    // True means the rectangle's endless plane was hit; the point may lie outside the rectangle
    // itself.
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const std::shared_ptr<RectTransform>& rect,
                                                        Vector2 screenPoint, const std::shared_ptr<Camera>& cam) {
    Vector2 local;
    // The local point and GetRect are both relative to the pivot, so they can be compared
    // directly.
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local) && rect->GetRect().Contains(local);
}

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::RectTransform) { b.Base<MarletEngine::Transform>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::RectTransform) {
    using R = MarletEngine::RectTransform;
    f.Property("anchorMin", &R::AnchorMin, &R::SetAnchorMin)
        .Property("anchorMax", &R::AnchorMax, &R::SetAnchorMax)
        .Property("pivot", &R::Pivot, &R::SetPivot)
        .Property("sizeDelta", &R::SizeDelta, &R::SetSizeDelta)
        .Property("anchoredPosition", &R::AnchoredPosition, &R::SetAnchoredPosition);
}
