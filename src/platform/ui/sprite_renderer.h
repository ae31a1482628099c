/*
 * Keeps the sprite, tint, flips, sorting order and material as plain state. Setters only store,
 * with no dirty flag or notification, so a reader has to ask the getters again to see a change.
 */
#pragma once
// A 2D sprite drawn in the world at its object's place (nothing is drawn here; the
// renderer keeps what it would draw).

#include <memory>

#include "platform/engine/script_component.h"
#include "platform/ui/material.h"
#include "platform/ui/sprite.h"

namespace MarletEngine {

class SpriteRenderer : public Component {
    NORQ_OBJECT(SpriteRenderer)
public:
    SpriteRenderer();
    ~SpriteRenderer() override;

    // The reference is to the member itself: it shows the next SetSprite and ends with the
    // renderer, so copy the pointer to keep the sprite.
    const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> v) { sprite_ = std::move(v); }
    Color GetColor() const { return color_; }
    void SetColor(Color v) { color_ = v; }
    bool FlipX() const { return flipX_; }
    void SetFlipX(bool v) { flipX_ = v; }
    bool FlipY() const { return flipY_; }
    void SetFlipY(bool v) { flipY_ = v; }
    int32_t SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int32_t v) { sortingOrder_ = v; }
    const std::shared_ptr<Material>& GetMaterial() const { return material_; }
    void SetMaterial(std::shared_ptr<Material> v) { material_ = std::move(v); }

    std::string DumpState() const override;

private:
    std::shared_ptr<Sprite> sprite_;
    // DumpState leaves the color out while it is white; a new default here needs the same change
    // there.
    Color color_ = Color::white();
    bool flipX_ = false;
    bool flipY_ = false;
    int32_t sortingOrder_ = 0;
    std::shared_ptr<Material> material_;
};

}  // namespace MarletEngine
