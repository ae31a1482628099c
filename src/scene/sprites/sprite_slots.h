#pragma once
// Sprite components the scene templates carry and the hot-update module fills: a
// two-renderer item tile and a row of indexed sprite slots. A renderer the scene left
// empty (or that was destroyed) is skipped.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/type_builder.h"
#include "platform/engine/script_component.h"
#include "platform/ui/sprite_renderer.h"

namespace Main {

class SetItemColorAndSprite final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(SetItemColorAndSprite)
public:
    SetItemColorAndSprite();
    ~SetItemColorAndSprite() override;

    // Tints the background and shows the item's picture.
    void SetItem(MarletEngine::Color color, std::shared_ptr<MarletEngine::Sprite> sprite);

    // Set in the scene.
    std::shared_ptr<MarletEngine::SpriteRenderer> _bg;
    std::shared_ptr<MarletEngine::SpriteRenderer> _item;

protected:
    // Once, before the first frame: the tile sits at its parent's origin, unscaled.
    void Start() override;
};

struct ShowSpritesInfo {
    int32_t index = 0;
    std::shared_ptr<MarletEngine::Sprite> sprite;  // empty clears the slot
};

class ShowSprites final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(ShowSprites)
public:
    ShowSprites();
    ~ShowSprites() override;

    // In list order; a later record for the same slot wins. A bad index raises
    // index-out-of-range after the records before it were applied.
    void SetSprites(const std::vector<ShowSpritesInfo>& infos);
    // Index-out-of-range for an index outside the slots.
    void SetSprite(ShowSpritesInfo info);
    // Past the last slot: an error line, nothing changes; negative: index-out-of-range.
    void RemoveSprite(int32_t index);

    // Set in the scene; slot i is element i.
    std::vector<std::shared_ptr<MarletEngine::SpriteRenderer>> spriteRenderers;

protected:
    // Every slot starts empty, whatever the scene gave the renderers.
    void Awake() override;

private:
    void Put(int32_t index, std::shared_ptr<MarletEngine::Sprite> sprite);
};

}  // namespace Main

NORQ_DECLARE_TYPE(Main::ShowSpritesInfo)
