#pragma once
// Textures, sprites and sprite atlases: assets (engine objects that can be destroyed;
// test with Alive). A sprite is a rectangle of a texture, in texture pixels, with
// borders (left, bottom, right, top) that mark the parts a sliced image keeps whole.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/scene_object.h"

namespace MarletEngine {

class Texture2D : public Object {
    NORQ_OBJECT(Texture2D)
public:
    Texture2D();
    Texture2D(std::string name, int32_t width, int32_t height);
    ~Texture2D() override;
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetSize(int32_t width, int32_t height);

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
};

class Sprite : public Object {
    NORQ_OBJECT(Sprite)
public:
    Sprite();
    ~Sprite() override;

    // `rect` in the texture's pixels (the whole texture when empty); `pivot` a fraction
    // of the rectangle; `border` left, bottom, right, top in pixels.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, MarletEngine::Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                          Vector4 border = {});

    const std::shared_ptr<Texture2D>& GetTexture() const { return texture_; }
    MarletEngine::Rect GetRect() const { return rect_; }
    Vector2 Pivot() const { return pivot_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    Vector4 Border() const { return border_; }
    // The rectangle and the region inside the borders as texture coordinates
    // (u-min, v-min, u-max, v-max); a sprite without texture covers 0..1.
    Vector4 OuterUV() const;
    Vector4 InnerUV() const;
    // Size in world units (pixels over pixels per unit).
    Vector2 Size() const;

    // A copy named "<name>(Clone)" (what an atlas hands out).
    std::shared_ptr<Sprite> Clone() const;

private:
    friend struct SpriteFields;
    std::shared_ptr<Texture2D> texture_;
    MarletEngine::Rect rect_;
    Vector2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100.0f;
    Vector4 border_;
};

// Sprites packed together. GetSprites and GetSprite hand out copies, as the engine's
// atlases do, so their names end in "(Clone)".
class SpriteAtlas : public Object {
    NORQ_OBJECT(SpriteAtlas)
public:
    SpriteAtlas();
    ~SpriteAtlas() override;

    int32_t SpriteCount() const { return static_cast<int32_t>(sprites_.size()); }
    // Fills the array from its start with copies of the atlas's sprites, as many as
    // fit; the number written.
    int32_t GetSprites(std::vector<std::shared_ptr<Sprite>>& sprites) const;
    // A copy of the first sprite named `name`, or empty.
    std::shared_ptr<Sprite> GetSprite(const std::string& name) const;
    bool CanBindTo(const std::shared_ptr<Sprite>& sprite) const;

    void Add(std::shared_ptr<Sprite> sprite);
    const std::vector<std::shared_ptr<Sprite>>& PackedSprites() const { return sprites_; }

private:
    std::vector<std::shared_ptr<Sprite>> sprites_;
};

}  // namespace MarletEngine
