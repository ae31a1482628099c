#include "shell/widgets/template_widgets.h"

#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "platform/input/input.h"
#include "platform/tween/tween.h"
#include "toolbox/log/norq_log.h"

NORQ_TYPE(Main::MainProject::SetSprites) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::SetSprites) { f.Field("spriteRenderers", &Main::MainProject::SetSprites::spriteRenderers); }
NORQ_TYPE(Main::MainProject::Tools::MonoObject::SetSpriteGroup) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::Tools::MonoObject::SetSpriteGroup) {
    f.Field("spriteRenderers", &Main::MainProject::Tools::MonoObject::SetSpriteGroup::spriteRenderers);
}
NORQ_TYPE(Main::MainProject::Tools::MonoObject::ChangeHeadPortrait) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::Tools::MonoObject::ChangeHeadPortrait) {
    using C = Main::MainProject::Tools::MonoObject::ChangeHeadPortrait;
    f.Field("heads", &C::heads).Field("playerImage", &C::playerImage);
}
NORQ_TYPE(Main::MainProject::Tools::MonoObject::LongTouchTrigger) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_TYPE(Main::MainProject::Tools::TagComponent) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::Tools::TagComponent) {
    f.Field("type", &Main::MainProject::Tools::TagComponent::type).Field("ID", &Main::MainProject::Tools::TagComponent::ID);
}
NORQ_TYPE(Main::MainProject::UI::VembleText) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::UI::VembleText) {
    using V = Main::MainProject::UI::VembleText;
    f.Field("EaseBig", &V::EaseBig).Field("EaseSmall", &V::EaseSmall).Field("speed", &V::speed);
}

namespace Main::MainProject {

SetSprites::SetSprites() = default;
SetSprites::~SetSprites() = default;

void SetSprites::Set(const std::shared_ptr<MarletEngine::Sprite>& sprite) {
    for (const auto& renderer : spriteRenderers) {
        if (!renderer) throw System::NullReferenceException();
        renderer->SetSprite(sprite);
    }
}

}  // namespace Main::MainProject

namespace Main::MainProject::Tools::MonoObject {

SetSpriteGroup::SetSpriteGroup() = default;
SetSpriteGroup::~SetSpriteGroup() = default;

void SetSpriteGroup::Awake() { sprites_.assign(spriteRenderers.size(), nullptr); }

void SetSpriteGroup::Set() {
    if (sprites_.size() < spriteRenderers.size()) {
        throw System::IndexOutOfRangeException("Index was outside the bounds of the array.");
    }
    for (size_t i = 0; i < spriteRenderers.size(); ++i) {
        if (!spriteRenderers[i]) throw System::NullReferenceException();
        spriteRenderers[i]->SetSprite(sprites_[i]);
    }
}

ChangeHeadPortrait::ChangeHeadPortrait() = default;
ChangeHeadPortrait::~ChangeHeadPortrait() = default;

void ChangeHeadPortrait::HideAllHeads() {
    for (const auto& head : heads) {
        if (!head) throw System::NullReferenceException();
        head->GetSceneObject()->SetActive(false);
    }
}

void ChangeHeadPortrait::ChangeHead(const HeadPortraitChangeInfo& info) {
    HideAllHeads();
    for (size_t i = 0; i < heads.size(); ++i) {
        const auto& layers = info.headPortraitSpriteLayers;
        const auto sprite = i < layers.size() ? layers[i] : nullptr;
        if (!MarletEngine::Alive(sprite)) continue;
        heads[i]->GetSceneObject()->SetActive(true);
        heads[i]->SetSprite(sprite);
    }
    if (!playerImage) throw System::NullReferenceException();
    playerImage->SetSprite(info.playerSprite);
}

void ChangeHeadPortrait::SetHead(int32_t index, const std::shared_ptr<MarletEngine::Sprite>& sprite) {
    Norq::Game::NorqLog::Debug("Set Sprite , " + (sprite ? sprite->Name() : std::string()));
    if (index < 0 || static_cast<size_t>(index) >= heads.size()) throw System::ArgumentOutOfRangeException("index");
    const auto& head = heads[static_cast<size_t>(index)];
    if (!head) throw System::NullReferenceException();
    if (!MarletEngine::Alive(sprite)) {
        head->GetSceneObject()->SetActive(false);
        return;
    }
    head->GetSceneObject()->SetActive(true);
    head->SetSprite(sprite);
}

LongTouchTrigger::LongTouchTrigger() = default;
LongTouchTrigger::~LongTouchTrigger() = default;

}  // namespace Main::MainProject::Tools::MonoObject

namespace Main::MainProject::Tools {
TagComponent::TagComponent() = default;
TagComponent::~TagComponent() = default;
}  // namespace Main::MainProject::Tools

namespace Main::MainProject::UI {

VembleText::VembleText() = default;
VembleText::~VembleText() = default;

void VembleText::Update() {
    auto self = System::SharedFrom(this);
    if (MarletEngine::Input::GetKeyDown(MarletEngine::KeyCode::A)) {
        Norq::Game::NorqLog::Debug("按下");
        Punch();
    }
    if (MarletEngine::Alive(self) && MarletEngine::Input::GetMouseButtonDown(0)) {
        Norq::Game::NorqLog::Debug("按下");
        Punch();
    }
}

void VembleText::Punch() {
    std::weak_ptr<VembleText> weak = System::SharedFrom(this);
    Norq::Platform::Tweening::Tweens::Scale(GetTransform(), 1.3f, speed)->SetEase(EaseBig)->OnComplete([weak] {
        if (auto text = weak.lock(); MarletEngine::Alive(text)) text->ScaleBack();
    });
}

void VembleText::ScaleBack() { Norq::Platform::Tweening::Tweens::Scale(GetTransform(), 1.0f, speed)->SetEase(EaseSmall); }

}  // namespace Main::MainProject::UI
