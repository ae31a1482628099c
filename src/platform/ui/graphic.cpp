/*
 * Keeps a graphic's mesh in step with its colour and rectangle, and decides whether a point passes
 * the groups and filters over it. A changed colour or size marks the vertices dirty and queues the
 * graphic; Rebuild then runs OnPopulateMesh into the reused helper and copies the result to the
 * mesh. Raycast replays a remembered walk up the tree, which LearnRaycastWalk redoes when the
 * scene revision has moved. The tables at the end tie field names to getters and setters.
 */
#include "platform/ui/graphic.h"

#include <cstdio>

#include "platform/core/exceptions.h"
#include "platform/engine/field_table.h"
#include "platform/engine/host_internal.h"
#include "platform/ui/ui_cast.h"
#include "platform/ui/ui_format.h"
#include "platform/ui/ui_internal.h"

namespace MarletEngine::UI {

using Norq::Platform::detail::HostAccess;

// ---------------------------------------------------------------------------
// VertexHelper

void VertexHelper::AddUIVertexQuad(const UIVertex (&quad)[4]) {
    // Taken before the corners are added, so the indices are relative to this quad: with 4
    // vertices already present the triangles are (4, 5, 6) and (6, 7, 4).
    const int32_t s = currentVertCount();
    for (const auto& v : quad) AddVert(v);
    AddTriangle(s, s + 1, s + 2);
    AddTriangle(s + 2, s + 3, s);
}

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int32_t index) const {
    if (index < 0 || index >= currentVertCount()) throw System::ArgumentOutOfRangeException("index");
    vertex = vertices_[static_cast<size_t>(index)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int32_t index) {
    if (index < 0 || index >= currentVertCount()) throw System::ArgumentOutOfRangeException("index");
    vertices_[static_cast<size_t>(index)] = vertex;
}

void VertexHelper::FillMesh(UIMesh& mesh) const {
    // Copies rather than moves, so the helper keeps its buffers for the next rebuild.
    mesh.vertices.assign(vertices_.begin(), vertices_.end());
    mesh.indices.assign(indices_.begin(), indices_.end());
}

// ---------------------------------------------------------------------------
// Graphic

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

const std::shared_ptr<Material>& Graphic::DefaultGraphicMaterial() {
    // The pointer is allocated once and never deleted, so the returned reference stays valid even
    // while other statics are destroyed at exit.
    static auto* material = [] {
        auto m = std::make_shared<Material>("UI/Default");
        m->SetName("Default UI Material");
        return new std::shared_ptr<Material>(std::move(m));
    }();
    return *material;
}

void Graphic::SetColor(Color v) {
    if (v == color_) return;
    color_ = v;
    SetVerticesDirty();
}

std::shared_ptr<Material> Graphic::GetMaterial() const {
    // A destroyed material counts as none here, though AssignedMaterial still returns it.
    return Alive(material_) ? material_ : DefaultGraphicMaterial();
}

void Graphic::SetMaterial(std::shared_ptr<Material> v) {
    // Compares pointers, so changing the parameters of the material already assigned does not pass
    // this test.
    if (v == material_) return;
    material_ = std::move(v);
    SetMaterialDirty();
}

void Graphic::SetRaycastTarget(bool v) {
    if (v == raycastTarget_) return;
    raycastTarget_ = v;
    Norq::Platform::detail::TouchScene();
}

std::shared_ptr<RectTransform> Graphic::GetRectTransform() const {
    return std::dynamic_pointer_cast<RectTransform>(GetTransform());
}

std::shared_ptr<Canvas> Graphic::GetCanvas() const {
    SceneObject* o = HostAccess::Owner(*this);
    return o ? Canvas::Of(*o) : nullptr;
}

MarletEngine::Rect Graphic::GetPixelAdjustedRect() const {
    auto rt = GetRectTransform();
    return rt ? rt->GetRect() : MarletEngine::Rect();
}

void Graphic::SetVerticesDirty() {
    // The flag is set even when inactive, but only an active graphic is queued. One changed while
    // disabled is queued by OnEnable, which marks everything dirty again.
    verticesDirty_ = true;
    if (IsActive()) Norq::Platform::detail::QueueMeshRebuild(System::SharedFrom(this));
}

void Graphic::SetMaterialDirty() {}

void Graphic::SetAllDirty() {
    SetMaterialDirty();
    SetVerticesDirty();
}

void Graphic::Rebuild() {
    helper_.Clear();
    // Cleared before OnPopulateMesh, so that an override which marks the graphic dirty again is
    // not overwritten.
    verticesDirty_ = false;
    OnPopulateMesh(helper_);
    helper_.FillMesh(mesh_);
    ++builds_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const MarletEngine::Rect r = GetPixelAdjustedRect();
    const Color32 c = Color32::From(color_);
    // The triangles below use absolute indices 0 to 3, so the helper must be empty. An override
    // that calls this base version must do so before adding its own vertices, or it loses them.
    vh.Clear();
    vh.AddVert({r.x, r.y, 0}, c, {0, 0});
    vh.AddVert({r.x, r.yMax(), 0}, c, {0, 1});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {1, 1});
    vh.AddVert({r.xMax(), r.y, 0}, c, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

bool Graphic::Raycast(Vector2 screenPoint, const std::shared_ptr<Camera>& eventCamera) {
    // Activity, groups, canvases and the set of enabled components move the scene
    // revision: what the walk found stays true until it moves.
    if (const uint64_t revision = Norq::Platform::detail::SceneRevision(); walkRevision_ != revision) {
        LearnRaycastWalk(revision);
    }
    if (!walkActive_) return false;
    // By index over the live list: a filter may change the scene, and this graphic
    // learn its walk again meanwhile. Each filter is held for its call, with its object.
    for (size_t i = 0; i < walkFilters_.size(); ++i) {
        // A copy, not a reference: learning the walk again clears the list, and the copy's shared
        // pointer keeps the raw filter pointer valid.
        const WalkFilter step = walkFilters_[i];
        SceneObject* o = HostAccess::Owner(*step.component);
        // An earlier filter in this same loop may have disabled or destroyed this one.
        if (!o || !step.component->Enabled() || step.component->IsDestroyed()) continue;
        const auto keepObject = System::SharedFrom(o);
        if (!step.filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
        if (IsDestroyed() || o->IsDestroyed()) return false;
    }
    // A blocking group is reported only after the filters found below it have run, so those are
    // called even when the answer will be false.
    return !walkBlocked_;
}

void Graphic::LearnRaycastWalk(uint64_t revision) {
    // Stamped before the early return too, so an inactive graphic costs no new walk until the
    // revision moves.
    walkRevision_ = revision;
    walkBlocked_ = false;
    walkFilters_.clear();
    walkActive_ = IsActive();
    if (!walkActive_) return;
    bool ignoreParentGroups = false;
    for (SceneObject* o = HostAccess::Owner(*this); o; o = HostAccess::ParentOf(*o)) {
        bool goOn = true;
        for (const auto& component : o->Components()) {
            Component* c = component.get();
            if (!c->Enabled() || c->IsDestroyed()) continue;
            using Norq::Platform::detail::UiCast;
            // Only the climb to the parent stops here; the remaining components of the canvas's
            // own object are still examined.
            if (auto* canvas = UiCast<Canvas>(c); canvas && canvas->OverrideSorting()) goOn = false;
            if (auto* group = UiCast<CanvasGroup>(c)) {
                // A group that ignores its parents is still tested itself, but later ones are
                // skipped. With such a group on a button letting raycasts block, a panel above it
                // with blocking off does not make the button unhittable. Filters further up are
                // still collected.
                if (ignoreParentGroups) continue;
                if (group->IgnoreParentGroups()) ignoreParentGroups = true;
                if (!group->BlocksRaycasts()) {
                    walkBlocked_ = true;
                    // Filters above the blocking group are not needed, since the answer is already
                    // false.
                    return;
                }
                continue;
            }
            if (auto* filter = UiCast<ICanvasRaycastFilter>(c)) walkFilters_.push_back({component, filter});
        }
        if (!goOn) break;
    }
}

void Graphic::OnEnable() {
    // Requested before SetAllDirty queues the first rebuild.
    Norq::Platform::detail::EnsureUiLayoutHook();
    SetAllDirty();
}

void Graphic::OnDisable() {}

void Graphic::OnRectTransformDimensionsChange() { SetVerticesDirty(); }

// Lists only what stands out: a white graphic with no material of its own gives just "raycast", or
// an empty string when it is not a raycast target.
std::string Graphic::DumpState() const {
    using Norq::Platform::detail::Fixed2;
    std::string out;
    auto add = [&](const std::string& part) {
        if (!out.empty()) out += ' ';
        out += part;
    };
    if (!(color_ == Color::white())) {
        add("color " + Fixed2({color_.r, color_.g, color_.b, color_.a}));
    }
    if (raycastTarget_) add("raycast");
    if (Alive(material_)) {
        const std::string params = material_->DumpParameters();
        add("material \"" + material_->Name() + "\"" + (params.empty() ? "" : " " + params));
    }
    return out;
}

MaskableGraphic::MaskableGraphic() = default;
MaskableGraphic::~MaskableGraphic() = default;

}  // namespace MarletEngine::UI

NORQ_TYPE(MarletEngine::UI::Graphic) {
    b.Base<MarletEngine::EventSystems::UIBehaviour>().Mark<MarletEngine::RequireComponent>(
        System::TypeOf<MarletEngine::RectTransform>());
}
NORQ_FIELDS(MarletEngine::UI::Graphic) {
    using G = MarletEngine::UI::Graphic;
    // Setting a field goes through the same setters as code does, so a new colour queues a
    // rebuild. The material is read as assigned, which keeps the shared default from appearing as
    // an explicit choice.
    f.Property("color", &G::GetColor, &G::SetColor)
        .Property("material", &G::AssignedMaterial, &G::SetMaterial)
        .Property("raycastTarget", &G::RaycastTarget, &G::SetRaycastTarget);
}
NORQ_TYPE(MarletEngine::UI::MaskableGraphic) { b.Base<MarletEngine::UI::Graphic>(); }
NORQ_FIELDS(MarletEngine::UI::MaskableGraphic) {
    using G = MarletEngine::UI::MaskableGraphic;
    f.Property("maskable", &G::Maskable, &G::SetMaskable);
}
