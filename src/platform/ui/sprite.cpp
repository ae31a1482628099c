/*
 * Cuts sprites out of textures, turns their rectangles into texture coordinates and hands out
 * copies from an atlas. Create replaces an empty rectangle or an unusable scale, and Clone goes
 * through it too, so copies follow the same rules. The atlas holds the sprites it was given and
 * returns clones, which share the source's texture object.
 */
#include "platform/ui/sprite.h"

#include <algorithm>

#include "platform/core/type_builder.h"

namespace MarletEngine {

Texture2D::Texture2D() = default;
Texture2D::Texture2D(std::string name, int32_t width, int32_t height)
    : Object(std::move(name)), width_(width), height_(height) {}
Texture2D::~Texture2D() = default;
void Texture2D::SetSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
}

Sprite::Sprite() = default;
Sprite::~Sprite() = default;

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, MarletEngine::Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    auto s = std::make_shared<Sprite>();
    // A width or height of 0 or less takes the whole texture and drops x and y as well: {5, 5, 0,
    // 10} on a 64 x 32 texture becomes {0, 0, 64, 32}. The size is read once, so a later SetSize
    // leaves the rectangle as it was.
    if (rect.width <= 0 || rect.height <= 0) {
        rect = texture ? MarletEngine::Rect(0, 0, static_cast<float>(texture->Width()),
                                            static_cast<float>(texture->Height()))
                       : MarletEngine::Rect();
    }
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    // Size divides by this, so 0, a negative number or NaN becomes 100.
    s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    s->border_ = border;
    return s;
}

Vector4 Sprite::OuterUV() const {
    const float w = texture_ ? static_cast<float>(texture_->Width()) : 0.0f;
    const float h = texture_ ? static_cast<float>(texture_->Height()) : 0.0f;
    if (w <= 0 || h <= 0) return {0, 0, 1, 1};
    // On a 64 x 64 texture the rectangle {16, 0, 32, 32} gives {0.25, 0, 0.75, 0.5}.
    return {rect_.x / w, rect_.y / h, rect_.xMax() / w, rect_.yMax() / h};
}

Vector4 Sprite::InnerUV() const {
    const float w = texture_ ? static_cast<float>(texture_->Width()) : 0.0f;
    const float h = texture_ ? static_cast<float>(texture_->Height()) : 0.0f;
    if (w <= 0 || h <= 0) {
        // With no usable texture the rectangle itself spans 0..1, so borders are scaled by its own
        // size: a left border of 10 on a width of 100 gives 0.1. The 1 stands in for an empty side
        // to avoid dividing by zero.
        const float rw = rect_.width > 0 ? rect_.width : 1.0f, rh = rect_.height > 0 ? rect_.height : 1.0f;
        return {border_.x / rw, border_.y / rh, 1.0f - border_.z / rw, 1.0f - border_.w / rh};
    }
    return {(rect_.x + border_.x) / w, (rect_.y + border_.y) / h, (rect_.xMax() - border_.z) / w,
            (rect_.yMax() - border_.w) / h};
}

Vector2 Sprite::Size() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }

std::shared_ptr<Sprite> Sprite::Clone() const {
    auto s = Create(texture_, rect_, pivot_, pixelsPerUnit_, border_);
    s->SetName(Name() + "(Clone)");
    return s;
}

SpriteAtlas::SpriteAtlas() = default;
SpriteAtlas::~SpriteAtlas() = default;

int32_t SpriteAtlas::GetSprites(std::vector<std::shared_ptr<Sprite>>& sprites) const {
    // The vector's size is the limit, not its capacity: an empty vector receives nothing and the
    // result is 0.
    const size_t n = std::min(sprites.size(), sprites_.size());
    for (size_t i = 0; i < n; ++i) sprites[i] = sprites_[i]->Clone();
    return static_cast<int32_t>(n);
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& name) const {
    for (const auto& s : sprites_) {
        if (s->Name() == name) return s->Clone();
    }
    return nullptr;
}

bool SpriteAtlas::CanBindTo(const std::shared_ptr<Sprite>& sprite) const {
    if (!sprite) return false;
    for (const auto& s : sprites_) {
        // Clones are separate objects, so texture and rectangle are compared too; that is how a
        // sprite from GetSprite still matches.
        if (s == sprite || (s->GetTexture() == sprite->GetTexture() && s->GetRect() == sprite->GetRect())) return true;
    }
    return false;
}

void SpriteAtlas::Add(std::shared_ptr<Sprite> sprite) {
    // Empty pointers are dropped here, which lets the loops above dereference each entry
    // unchecked.
    if (sprite) sprites_.push_back(std::move(sprite));
}

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::Texture2D) { b.Base<MarletEngine::Object>().Ctor<>(); }
NORQ_TYPE(MarletEngine::Sprite) { b.Base<MarletEngine::Object>().Ctor<>(); }
NORQ_TYPE(MarletEngine::SpriteAtlas) { b.Base<MarletEngine::Object>().Ctor<>(); }
