/*
 * Describes a sprite renderer in one line of text and registers its type and properties. Parts
 * still at their default are left out, so an untouched renderer gives just "no-sprite".
 */
#include "platform/ui/sprite_renderer.h"

#include "platform/engine/field_table.h"
#include "platform/ui/ui_format.h"

namespace MarletEngine {

SpriteRenderer::SpriteRenderer() = default;
SpriteRenderer::~SpriteRenderer() = default;

std::string SpriteRenderer::DumpState() const {
    // The pointer can still hold a sprite that was destroyed, so Alive decides, and such a sprite
    // reads like an empty one.
    std::string out = Alive(sprite_) ? "sprite \"" + sprite_->Name() + "\"" : std::string("no-sprite");
    if (!(color_ == Color::white())) {
        using Norq::Platform::detail::Fixed2;
        out += " color ";
        out += Fixed2({color_.r, color_.g, color_.b, color_.a});
    }
    if (flipX_) out += " flip-x";
    if (flipY_) out += " flip-y";
    // Negative orders are written too: -2 gives " sort -2".
    if (sortingOrder_ != 0) out += " sort " + std::to_string(sortingOrder_);
    return out;
}

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::SpriteRenderer) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::SpriteRenderer) {
    using S = MarletEngine::SpriteRenderer;
    f.Property("sprite", &S::GetSprite, &S::SetSprite)
        .Property("color", &S::GetColor, &S::SetColor)
        .Property("flipX", &S::FlipX, &S::SetFlipX)
        .Property("flipY", &S::FlipY, &S::SetFlipY)
        .Property("sortingOrder", &S::SortingOrder, &S::SetSortingOrder)
        .Property("material", &S::GetMaterial, &S::SetMaterial);
}
