/*
 * Draws a sliced sprite as a progress bar by building a mesh only as wide as the fill amount asks.
 * OnPopulateMesh leaves images without a sprite or of another type to the base class. For the
 * rest, BuildFilledSlicedMesh works out four x stops with matching u values, and AddQuad emits the
 * left cap, the middle and the right cap between them. Each quad spans the full height, so only
 * the left and right borders shape the mesh.
 */
#include "shell/widgets/progress_image.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(ProgressImage) { b.Base<MarletEngine::UI::Image>().Ctor<>(); }

using MarletEngine::Color32;
using MarletEngine::Vector2;
using MarletEngine::Vector4;

ProgressImage::ProgressImage() = default;
ProgressImage::~ProgressImage() = default;

void ProgressImage::OnPopulateMesh(MarletEngine::UI::VertexHelper& vh) {
    const auto sprite = ActiveSprite();
    if (!sprite || ImageType() != Type::Sliced) {
        Image::OnPopulateMesh(vh);
        return;
    }
    BuildFilledSlicedMesh(vh, *sprite);
}

void ProgressImage::BuildFilledSlicedMesh(MarletEngine::UI::VertexHelper& vh, const MarletEngine::Sprite& sprite) {
    const Vector4 outer = sprite.OuterUV();
    const Vector4 inner = sprite.InnerUV();
    const Vector4 border = sprite.Border();
    const MarletEngine::Rect r = GetPixelAdjustedRect();
    const float ppu = PixelsPerUnit();
    const Vector4 clamped = ClampBordersToRect({border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu}, r);
    const float left = clamped.x;
    const float right = clamped.z;

    // A zero width makes the threshold undefined: the comparison fails and the capped
    // branch puts every stop at r.x.
    const float threshold = (left + right) / r.width;
    const float fill = FillAmount();
    float x[4];
    float u[4];
    // Below the threshold the two caps do not fit. With width 200 and borders of 20 it is 0.2; a
    // fill of 0.1 gives stops 0, 10, 10, 20, so the middle is empty and each cap gets half.
    if (fill < threshold) {
        x[0] = 0.0f;
        x[1] = fill * 0.5f * r.width;
        x[2] = x[1];
        x[3] = 2.0f * x[1];
        // Crops the caps instead of squeezing them: 10 units of a sprite 100 wide show its first
        // and last tenth.
        const float a = fill * r.width * 0.5f / sprite.GetRect().width;
        u[0] = 0.0f;
        u[1] = a;
        u[2] = 1.0f - a;
        u[3] = outer.z;
    } else {
        x[0] = 0.0f;
        x[1] = left;
        // Both caps keep their width and the middle takes the rest: the same bar at fill 0.5 has
        // stops 0, 20, 80, 100.
        x[2] = r.width * fill - right;
        x[3] = right + x[2];
        u[0] = 0.0f;
        u[1] = inner.x;
        u[2] = inner.z;
        u[3] = outer.z;
    }
    // The stops so far count from the left edge; this moves them to the rect's position.
    for (float& stop : x) stop += r.x;
    const float y0 = r.y;
    const float y1 = r.y + r.height;
    const Color32 color = Color32::From(GetColor());

    vh.Clear();
    for (int i = 0; i < 3; ++i) AddQuad(vh, {x[i], y0}, {x[i + 1], y1}, color, {u[i], 0.0f}, {u[i + 1], 1.0f});
}

Vector4 ProgressImage::ClampBordersToRect(Vector4 border, MarletEngine::Rect rect) {
    const float horizontal = border.x + border.z;
    // Borders wider than the rect shrink in proportion: 30 and 30 in a width of 40 become 20 and
    // 20. The zero test avoids a division by zero.
    if (horizontal != 0.0f && rect.width < horizontal) {
        const float scale = rect.width / horizontal;
        border.x *= scale;
        border.z *= scale;
    }
    const float vertical = border.y + border.w;
    if (vertical != 0.0f && rect.height < vertical) {
        const float scale = rect.height / vertical;
        border.y *= scale;
        border.w *= scale;
    }
    return border;
}

void ProgressImage::AddQuad(MarletEngine::UI::VertexHelper& vh, Vector2 posMin, Vector2 posMax, Color32 color,
                            Vector2 uvMin, Vector2 uvMax) {
    // Read before the vertices are added, as the triangle indices count from this quad's first
    // vertex.
    const int32_t start = vh.currentVertCount();
    vh.AddVert({posMin.x, posMin.y, 0.0f}, color, {uvMin.x, uvMin.y, 0.0f, 0.0f});
    vh.AddVert({posMin.x, posMax.y, 0.0f}, color, {uvMin.x, uvMax.y, 0.0f, 0.0f});
    vh.AddVert({posMax.x, posMax.y, 0.0f}, color, {uvMax.x, uvMax.y, 0.0f, 0.0f});
    vh.AddVert({posMax.x, posMin.y, 0.0f}, color, {uvMax.x, uvMin.y, 0.0f, 0.0f});
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
}
