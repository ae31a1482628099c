/*
 * Turns a sprite, the object's rectangle and the fill settings into quads for the UI mesh. A
 * setter stores its value and marks the graphic dirty only when the value differs, and
 * OnPopulateMesh later rebuilds the mesh from the stored state. That method resolves the sprite
 * once through ActiveSprite and hands it to one of three builders, which append their quads
 * through AddQuad. Border sizes and the native size both go through PixelsPerUnit, so they scale
 * alike.
 */
#include "platform/ui/image.h"

#include <cstdio>

#include "platform/engine/field_table.h"
#include "platform/ui/ui_format.h"

namespace MarletEngine::UI {

namespace {
// One quad, corners and texture coordinates as min and max.
void AddQuad(VertexHelper& vh, Vector2 min, Vector2 max, Color32 c, Vector2 uvMin, Vector2 uvMax) {
    // Read before the vertices are added, so the indices start at this quad's own corners. For a
    // second quad s is 4, and the triangles are 4, 5, 6 and 6, 7, 4.
    const int32_t s = vh.currentVertCount();
    // The corners go lower left, upper left, upper right, lower right; both triangles rely on that
    // order to wind the same way.
    vh.AddVert({min.x, min.y, 0}, c, {uvMin.x, uvMin.y});
    vh.AddVert({min.x, max.y, 0}, c, {uvMin.x, uvMax.y});
    vh.AddVert({max.x, max.y, 0}, c, {uvMax.x, uvMax.y});
    vh.AddVert({max.x, min.y, 0}, c, {uvMax.x, uvMin.y});
    vh.AddTriangle(s, s + 1, s + 2);
    vh.AddTriangle(s + 2, s + 3, s);
}

const char* TypeName(Image::Type t) {
    switch (t) {
        case Image::Type::Simple: return "simple";
        case Image::Type::Sliced: return "sliced";
        case Image::Type::Tiled: return "tiled";
        case Image::Type::Filled: return "filled";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "?";
}
}  // namespace

Image::Image() = default;
Image::~Image() = default;

void Image::SetSprite(std::shared_ptr<Sprite> v) {
    // Compares pointers, not contents: setting the same sprite object again after editing it marks
    // nothing dirty.
    if (v == sprite_) return;
    sprite_ = std::move(v);
    SetAllDirty();
}

void Image::SetOverrideSprite(std::shared_ptr<Sprite> v) {
    if (v == overrideSprite_) return;
    overrideSprite_ = std::move(v);
    SetAllDirty();
}

std::shared_ptr<Sprite> Image::ActiveSprite() const {
    // A pointer can be set and yet refer to a sprite that is no longer alive, so drawing and
    // measuring go through here and not through the fields.
    if (Alive(overrideSprite_)) return overrideSprite_;
    return Alive(sprite_) ? sprite_ : nullptr;
}

void Image::SetImageType(Type v) {
    if (v == type_) return;
    type_ = v;
    SetVerticesDirty();
}
void Image::SetFillMethod(FillMethod v) {
    if (v == fillMethod_) return;
    fillMethod_ = v;
    SetVerticesDirty();
}
void Image::SetFillOrigin(int32_t v) {
    if (v == fillOrigin_) return;
    fillOrigin_ = v;
    SetVerticesDirty();
}
void Image::SetFillAmount(float v) {
    // Clamped before the comparison, so setting 1.5 on an image already at 1 counts as no change.
    v = Mathf::Clamp01(v);
    if (v == fillAmount_) return;
    fillAmount_ = v;
    SetVerticesDirty();
}
void Image::SetFillCenter(bool v) {
    if (v == fillCenter_) return;
    fillCenter_ = v;
    SetVerticesDirty();
}
void Image::SetPreserveAspect(bool v) {
    if (v == preserveAspect_) return;
    preserveAspect_ = v;
    SetVerticesDirty();
}
void Image::SetPixelsPerUnitMultiplier(float v) {
    // PixelsPerUnit multiplies by this value and its callers divide by the result, so it must not
    // reach zero. A NaN also becomes 0.01, because std::max returns its first argument when the
    // comparison is false.
    v = std::max(0.01f, v);
    if (v == pixelsPerUnitMultiplier_) return;
    pixelsPerUnitMultiplier_ = v;
    SetVerticesDirty();
}

float Image::PixelsPerUnit() const {
    const auto sprite = ActiveSprite();
    const float spritePpu = sprite ? sprite->PixelsPerUnit() : 100.0f;
    const auto canvas = GetCanvas();
    const float reference = canvas ? canvas->ReferencePixelsPerUnit() : 100.0f;
    // A sprite of 200 pixels per unit on a canvas with reference 100 gives 2, so 64 sprite pixels
    // span 32 canvas units. A reference of zero or less is replaced by 100.
    return (reference > 0 ? spritePpu / reference : spritePpu / 100.0f) * pixelsPerUnitMultiplier_;
}

bool Image::HasBorder() const {
    const auto sprite = ActiveSprite();
    if (!sprite) return false;
    const Vector4 b = sprite->Border();
    return b.x != 0 || b.y != 0 || b.z != 0 || b.w != 0;
}

void Image::SetNativeSize() {
    const auto sprite = ActiveSprite();
    auto rt = GetRectTransform();
    if (!sprite || !rt) return;
    const float ppu = PixelsPerUnit();
    const MarletEngine::Rect r = sprite->GetRect();
    // With both anchors at one point the parent's size adds nothing, so the size delta is the
    // whole size.
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta({r.width / ppu, r.height / ppu});
}

MarletEngine::Rect Image::DrawingRect(const std::shared_ptr<Sprite>& sprite) const {
    MarletEngine::Rect r = GetPixelAdjustedRect();
    // Both ratios below need positive sizes; otherwise the full rectangle is used.
    if (!preserveAspect_ || !sprite || r.width <= 0 || r.height <= 0) return r;
    const MarletEngine::Rect s = sprite->GetRect();
    if (s.width <= 0 || s.height <= 0) return r;
    const float spriteRatio = s.width / s.height, rectRatio = r.width / r.height;
    const auto rt = GetRectTransform();
    const Vector2 pivot = rt ? rt->Pivot() : Vector2(0.5f, 0.5f);
    // The sprite is fitted inside the rectangle and the spare room is shared out by the pivot. A
    // square sprite in a 200 by 100 rectangle becomes 100 wide, and a pivot of 0.5 moves it right
    // by 50.
    if (spriteRatio > rectRatio) {
        const float h = r.width / spriteRatio;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    } else {
        const float w = r.height * spriteRatio;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    }
    return r;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    // The builders only append, so quads of an earlier build must go first.
    vh.Clear();
    const auto sprite = ActiveSprite();
    if (!sprite) {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    switch (type_) {
        case Type::Sliced:
            if (HasBorder()) {
                SlicedMesh(vh, sprite);
                return;
            }
            // Without a border the image goes to SimpleMesh, which obeys preserveAspect_, while
            // SlicedMesh does not use it.
            break;
        case Type::Filled: FilledMesh(vh, sprite); return;
        default: break;
    }
    SimpleMesh(vh, sprite);
}

void Image::SimpleMesh(VertexHelper& vh, const std::shared_ptr<Sprite>& sprite) {
    const MarletEngine::Rect r = DrawingRect(sprite);
    const Vector4 uv = sprite->OuterUV();
    AddQuad(vh, {r.x, r.y}, {r.xMax(), r.yMax()}, Color32::From(GetColor()), {uv.x, uv.y}, {uv.z, uv.w});
}

void Image::SlicedMesh(VertexHelper& vh, const std::shared_ptr<Sprite>& sprite) {
    const MarletEngine::Rect r = GetPixelAdjustedRect();
    const Vector4 outer = sprite->OuterUV(), inner = sprite->InnerUV();
    const float ppu = PixelsPerUnit();
    Vector4 b = sprite->Border();
    // Border order is left, bottom, right, top, converted here from sprite pixels to canvas units.
    b = {b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu};
    // Borders wider than the rectangle shrink in proportion.
    if (const float s = b.x + b.z; s != 0 && r.width < s) {
        // Borders of 30 and 10 in a width of 20 are halved to 15 and 5, leaving a middle column of
        // no width. The sum s is taken beforehand, so changing one side does not disturb the
        // other's factor.
        b.x *= r.width / s;
        b.z *= r.width / s;
    }
    if (const float s = b.y + b.w; s != 0 && r.height < s) {
        b.y *= r.height / s;
        b.w *= r.height / s;
    }
    // Four cuts per axis bound three columns and three rows; the texture cuts below must keep the
    // same order to stay paired with them.
    const float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
    const float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
    const float us[4] = {outer.x, inner.x, inner.z, outer.z};
    const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
    const Color32 c = Color32::From(GetColor());
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            // Cell 1, 1 is the middle one; leaving it out gives eight quads, a frame.
            if (!fillCenter_ && x == 1 && y == 1) continue;
            AddQuad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, c, {us[x], vs[y]}, {us[x + 1], vs[y + 1]});
        }
    }
}

void Image::FilledMesh(VertexHelper& vh, const std::shared_ptr<Sprite>& sprite) {
    // The mesh was already cleared by OnPopulateMesh, so an empty fill draws nothing.
    if (fillAmount_ <= 0.0f) return;
    MarletEngine::Rect r = DrawingRect(sprite);
    Vector4 uv = sprite->OuterUV();
    if (fillMethod_ == FillMethod::Horizontal) {
        // Rectangle and texture are cut by the same fraction, so the picture is cropped and not
        // squeezed. With width 200, amount 0.25, origin 1 and texture 0 to 1, the quad covers the
        // last 50 units and starts at texture 0.75.
        const float w = r.width * fillAmount_, du = (uv.z - uv.x) * fillAmount_;
        if (fillOrigin_ == 1) {
            // The far edge depends on the width, so the start is moved before the width is
            // replaced below.
            r.x = r.xMax() - w;
            uv.x = uv.z - du;
        } else {
            uv.z = uv.x + du;
        }
        r.width = w;
    } else if (fillMethod_ == FillMethod::Vertical) {
        const float h = r.height * fillAmount_, dv = (uv.w - uv.y) * fillAmount_;
        if (fillOrigin_ == 1) {
            r.y = r.yMax() - h;
            uv.y = uv.w - dv;
        } else {
            uv.w = uv.y + dv;
        }
        r.height = h;
    }
    // The radial methods arrive here with rectangle and texture uncut. Radial360 is the default,
    // so choosing the filled type alone does not crop the image.
    AddQuad(vh, {r.x, r.y}, {r.xMax(), r.yMax()}, Color32::From(GetColor()), {uv.x, uv.y}, {uv.z, uv.w});
}

std::string Image::DumpState() const {
    const auto sprite = ActiveSprite();
    std::string out = sprite ? "\"" + sprite->Name() + "\"" : std::string("no-sprite");
    out += ' ';
    out += TypeName(type_);
    // For other types the amount is printed only when it differs from its default of 1.
    if (type_ == Type::Filled || fillAmount_ != 1.0f) out += " fill " + Norq::Platform::detail::Fixed2(fillAmount_);
    const std::string graphic = Graphic::DumpState();
    return graphic.empty() ? out : out + ' ' + graphic;
}

}  // namespace MarletEngine::UI

NORQ_TYPE(MarletEngine::UI::Image) { b.Base<MarletEngine::UI::MaskableGraphic>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::UI::Image) {
    using I = MarletEngine::UI::Image;
    // The setters are bound, not the fields, so values written by name get the same clamping and
    // dirty marking.
    f.Property("sprite", &I::GetSprite, &I::SetSprite)
        .Property("overrideSprite", &I::OverrideSprite, &I::SetOverrideSprite)
        .Property("type", &I::ImageType, &I::SetImageType)
        .Property("fillMethod", &I::GetFillMethod, &I::SetFillMethod)
        .Property("fillOrigin", &I::FillOrigin, &I::SetFillOrigin)
        .Property("fillAmount", &I::FillAmount, &I::SetFillAmount)
        .Property("fillCenter", &I::FillCenter, &I::SetFillCenter)
        .Property("preserveAspect", &I::PreserveAspect, &I::SetPreserveAspect)
        .Property("pixelsPerUnitMultiplier", &I::PixelsPerUnitMultiplier, &I::SetPixelsPerUnitMultiplier);
}
