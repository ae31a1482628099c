#pragma once
// UI graphics: components that draw inside their rectangle. There are no pixels here:
// a graphic's mesh (vertices and triangles in its rectangle's local units) is what it
// would draw. A graphic marked dirty rebuilds its mesh through OnPopulateMesh in the
// next frame's layout phase, so subclasses fill their own mesh (the progress image).
//
// Pointer events reach a graphic when it is a raycast target, enabled and active, its
// rectangle holds the pointer, the canvas groups over it block raycasts, and every
// raycast filter on it and above it (up to the nearest override-sorting canvas) lets
// the point through.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/material.h"
#include "platform/ui/ui_behaviour.h"

namespace MarletEngine::UI {

struct UIVertex {
    Vector3 position;
    Color32 color;
    Vector4 uv0;
    static UIVertex simpleVert() { return {Vector3::zero(), Color32(255, 255, 255, 255), Vector4::zero()}; }
};

// A built mesh: vertices and triangle indices.
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<int32_t> indices;
};

// Builds a mesh; its buffers are reused from one rebuild to the next.
class VertexHelper {
public:
    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    int32_t currentVertCount() const { return static_cast<int32_t>(vertices_.size()); }
    int32_t currentIndexCount() const { return static_cast<int32_t>(indices_.size()); }
    void AddVert(Vector3 position, Color32 color, Vector4 uv0) { vertices_.push_back({position, color, uv0}); }
    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddTriangle(int32_t a, int32_t b, int32_t c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }
    // Four corners; triangles (0, 1, 2) and (2, 3, 0).
    void AddUIVertexQuad(const UIVertex (&quad)[4]);
    // Out of range: argument-out-of-range.
    void PopulateUIVertex(UIVertex& vertex, int32_t index) const;
    void SetUIVertex(const UIVertex& vertex, int32_t index);
    void FillMesh(UIMesh& mesh) const;

private:
    std::vector<UIVertex> vertices_;
    std::vector<int32_t> indices_;
};

class Graphic : public EventSystems::UIBehaviour {
    NORQ_OBJECT(Graphic)
public:
    ~Graphic() override;

    Color GetColor() const { return color_; }
    void SetColor(Color v);
    // The assigned material, or the shared default UI material.
    std::shared_ptr<Material> GetMaterial() const;
    void SetMaterial(std::shared_ptr<Material> v);
    // The material as assigned (empty for the default).
    const std::shared_ptr<Material>& AssignedMaterial() const { return material_; }
    static const std::shared_ptr<Material>& DefaultGraphicMaterial();
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v);

    std::shared_ptr<RectTransform> GetRectTransform() const;
    // The nearest enabled canvas above (or on) this graphic.
    std::shared_ptr<Canvas> GetCanvas() const;
    // The rectangle in local units (no pixel snapping here).
    MarletEngine::Rect GetPixelAdjustedRect() const;

    // The mesh is rebuilt in the next layout phase.
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    void SetAllDirty();
    bool IsVerticesDirty() const { return verticesDirty_; }
    // Rebuilds the mesh now (the layout phase calls it for dirty graphics).
    void Rebuild();
    const UIMesh& GetMesh() const { return mesh_; }
    // How many times the mesh was built.
    int32_t MeshBuilds() const { return builds_; }

    virtual void SetNativeSize() {}
    // Whether the point hits this graphic as far as the canvas groups and raycast
    // filters on it and above it decide (the rectangle is the caller's test). The walk
    // up the tree is remembered per scene revision: only the filters are called again.
    virtual bool Raycast(Vector2 screenPoint, const std::shared_ptr<Camera>& eventCamera);

    std::string DumpState() const override;

protected:
    Graphic();
    // The default fills one quad over the rectangle in the graphic's colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

private:
    // What the raycast walk found at `walkRevision_`: whether the graphic is active, and
    // the filters it calls, in order, before it ends or meets a canvas group that blocks
    // raycasts (`walkBlocked_`). First among the fields: a raycast reads them next to the component's own.
    struct WalkFilter {
        std::shared_ptr<Component> component;
        ICanvasRaycastFilter* filter;
    };
    void LearnRaycastWalk(uint64_t revision);
    uint64_t walkRevision_ = 0;
    bool walkActive_ = false;  // IsActive() at that revision
    bool walkBlocked_ = false;
    std::vector<WalkFilter> walkFilters_;

    Color color_ = Color::white();
    std::shared_ptr<Material> material_;
    bool raycastTarget_ = true;
    bool verticesDirty_ = true;
    UIMesh mesh_;
    VertexHelper helper_;
    int32_t builds_ = 0;
};

// A graphic that a mask can cut (masks are not drawn here; the flag is kept).
class MaskableGraphic : public Graphic {
    NORQ_OBJECT(MaskableGraphic)
public:
    ~MaskableGraphic() override;
    bool Maskable() const { return maskable_; }
    void SetMaskable(bool v) { maskable_ = v; }

protected:
    MaskableGraphic();

private:
    bool maskable_ = true;
};

}  // namespace MarletEngine::UI
