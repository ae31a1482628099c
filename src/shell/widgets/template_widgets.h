#pragma once
// Small components of UI templates and scene objects: sprite setters, the layered head
// portrait, two marker components and the press-punch text effect.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/script_component.h"
#include "platform/tween/ease.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/sprite_renderer.h"

namespace Main::MainProject {

// Puts one sprite on every renderer of its list.
class SetSprites : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(SetSprites)
public:
    SetSprites();
    ~SetSprites() override;
    std::vector<std::shared_ptr<MarletEngine::SpriteRenderer>> spriteRenderers;
    // Empty clears them.
    void Set(const std::shared_ptr<MarletEngine::Sprite>& sprite);
};

}  // namespace Main::MainProject

namespace Main::MainProject::Tools::MonoObject {

// Puts sprite i on renderer i.
class SetSpriteGroup : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(SetSpriteGroup)
public:
    SetSpriteGroup();
    ~SetSpriteGroup() override;
    std::vector<std::shared_ptr<MarletEngine::SpriteRenderer>> spriteRenderers;

    const std::vector<std::shared_ptr<MarletEngine::Sprite>>& Sprites() const { return sprites_; }
    void SetSprites(std::vector<std::shared_ptr<MarletEngine::Sprite>> value) { sprites_ = std::move(value); }
    // Needs at least one sprite per renderer (index-out-of-range otherwise, nothing
    // changed); extra sprites are ignored.
    void Set();

protected:
    // One empty slot per renderer.
    void Awake() override;

private:
    std::vector<std::shared_ptr<MarletEngine::Sprite>> sprites_;
};

struct HeadPortraitChangeInfo {
    // Entry i for layer image i; missing or empty hides that layer.
    std::vector<std::shared_ptr<MarletEngine::Sprite>> headPortraitSpriteLayers;
    std::shared_ptr<MarletEngine::Sprite> playerSprite;
};

// A head portrait of stacked image layers plus the player's image.
class ChangeHeadPortrait : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(ChangeHeadPortrait)
public:
    ChangeHeadPortrait();
    ~ChangeHeadPortrait() override;
    std::vector<std::shared_ptr<MarletEngine::UI::Image>> heads;
    std::shared_ptr<MarletEngine::UI::Image> playerImage;

    // Shows layer i with its sprite, hides the layers without one, and sets the player
    // image's sprite (also to none).
    void ChangeHead(const HeadPortraitChangeInfo& info);
    // One layer; an index outside `heads` is an argument-out-of-range error.
    void SetHead(int32_t index, const std::shared_ptr<MarletEngine::Sprite>& sprite);

private:
    void HideAllHeads();
};

// A mark the game looks for; no data, no behaviour.
class LongTouchTrigger : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(LongTouchTrigger)
public:
    LongTouchTrigger();
    ~LongTouchTrigger() override;
};

}  // namespace Main::MainProject::Tools::MonoObject

namespace Main::MainProject::Tools {

// Marks a scene object with two numbers the game reads.
class TagComponent : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(TagComponent)
public:
    TagComponent();
    ~TagComponent() override;
    int32_t type = 0;
    int32_t ID = 0;
};

}  // namespace Main::MainProject::Tools

namespace Main::MainProject::UI {

// Swells its object to 1.3 and back whenever key A or the primary mouse button goes
// down (anywhere on the screen); each press adds its own pair of tweens.
class VembleText : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(VembleText)
public:
    VembleText();
    ~VembleText() override;
    Norq::Platform::Tweening::Ease EaseBig = Norq::Platform::Tweening::Ease::Unset;
    Norq::Platform::Tweening::Ease EaseSmall = Norq::Platform::Tweening::Ease::Unset;
    // Seconds of each half of the punch.
    float speed = 0.2f;

protected:
    void Update() override;

private:
    void Punch();
    void ScaleBack();
};

}  // namespace Main::MainProject::UI
