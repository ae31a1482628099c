#include "scene/sprites/sprite_slots.h"

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "toolbox/log/norq_log.h"

namespace Main {

using MarletEngine::Alive;

SetItemColorAndSprite::SetItemColorAndSprite() = default;
SetItemColorAndSprite::~SetItemColorAndSprite() = default;

void SetItemColorAndSprite::Start() {
    auto transform = GetTransform();
    transform->SetLocalPosition(MarletEngine::Vector3::zero());
    transform->SetLocalScale(MarletEngine::Vector3::one());
}

void SetItemColorAndSprite::SetItem(MarletEngine::Color color, std::shared_ptr<MarletEngine::Sprite> sprite) {
    if (Alive(_bg)) _bg->SetColor(color);
    if (Alive(_item)) _item->SetSprite(std::move(sprite));
}

ShowSprites::ShowSprites() = default;
ShowSprites::~ShowSprites() = default;

void ShowSprites::Awake() {
    for (auto& renderer : spriteRenderers)
        if (Alive(renderer)) renderer->SetSprite(nullptr);
}

void ShowSprites::Put(int32_t index, std::shared_ptr<MarletEngine::Sprite> sprite) {
    if (index < 0 || static_cast<size_t>(index) >= spriteRenderers.size()) throw System::IndexOutOfRangeException();
    auto& renderer = spriteRenderers[static_cast<size_t>(index)];
    if (Alive(renderer)) renderer->SetSprite(std::move(sprite));
}

void ShowSprites::SetSprites(const std::vector<ShowSpritesInfo>& infos) {
    for (const auto& info : infos) Put(info.index, info.sprite);
}

void ShowSprites::SetSprite(ShowSpritesInfo info) { Put(info.index, std::move(info.sprite)); }

void ShowSprites::RemoveSprite(int32_t index) {
    auto count = static_cast<int32_t>(spriteRenderers.size());
    if (index >= count) {
        Norq::Game::NorqLog::Error("获取精灵", System::Format("下标越界 {0} , 数组长度 {1}", index, count));
        return;
    }
    Put(index, nullptr);
}

}  // namespace Main

NORQ_TYPE(Main::SetItemColorAndSprite) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::SetItemColorAndSprite) {
    using C = Main::SetItemColorAndSprite;
    f.Field("_bg", &C::_bg).Field("_item", &C::_item);
}
NORQ_TYPE(Main::ShowSprites) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::ShowSprites) { f.Field("spriteRenderers", &Main::ShowSprites::spriteRenderers); }
NORQ_TYPE_EXTERN(Main::ShowSpritesInfo) {}
NORQ_FIELDS(Main::ShowSpritesInfo) {
    f.Field("index", &Main::ShowSpritesInfo::index).Field("sprite", &Main::ShowSpritesInfo::sprite);
}
