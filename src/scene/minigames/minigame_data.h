#pragma once
// Data holders of the mini games: lists the scene editor fills and the hot-update
// module reads; nothing here gives them meaning. Also the asset keys of the two local
// audio tables, kept for the hot-update module.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/script_component.h"
#include "platform/ui/sprite.h"

namespace Main::MainProject::Configs {

class LocalAssetConfig {
public:
    static const std::string LocalAudioPath;     // the AudioMaterial table
    static const std::string LocalAudioTagPath;  // the AudioTypeTag table
};

}  // namespace Main::MainProject::Configs

namespace Main::MainProject::Game {

using SceneObjectList = std::vector<std::shared_ptr<MarletEngine::SceneObject>>;
using SpriteList = std::vector<std::shared_ptr<MarletEngine::Sprite>>;

class CookingGameConfigMono final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(CookingGameConfigMono)
public:
    CookingGameConfigMono();
    ~CookingGameConfigMono() override;
    SceneObjectList FoodsArr;
};

class DollGameMono final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(DollGameMono)
public:
    DollGameMono();
    ~DollGameMono() override;
    SpriteList Type_A;
    SpriteList Type_B;
    SpriteList Type_C;
    SpriteList Type_D;
};

}  // namespace Main::MainProject::Game

namespace Main::MainProject::Game::VarietyGame {

class VarietySpriteMono final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(VarietySpriteMono)
public:
    VarietySpriteMono();
    ~VarietySpriteMono() override;
    SpriteList SmallIndex;
    SpriteList BigVIndex;
    SpriteList BigHIndex;
};

}  // namespace Main::MainProject::Game::VarietyGame

namespace Main::MainProject::Game::SundaeGame {

class SundaeGameMono final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(SundaeGameMono)
public:
    SundaeGameMono();
    ~SundaeGameMono() override;
    SceneObjectList AllDragList;
    SceneObjectList AllFoodsList;
    SceneObjectList JianOneList;
    SceneObjectList JianTwoList;
    SceneObjectList YuanOneList;
    SceneObjectList YuanTwoList;
    SceneObjectList DragHideList;
};

}  // namespace Main::MainProject::Game::SundaeGame

namespace Main::MainProject::Game::IceCreamTruckGame {

class IceCreamTruckDataMono final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(IceCreamTruckDataMono)
public:
    IceCreamTruckDataMono();
    ~IceCreamTruckDataMono() override;
    SceneObjectList AllGoods;
    SceneObjectList GetThisGoods;
    SceneObjectList WaterSpoon;
    SceneObjectList SolidSpoon;
    SceneObjectList FoodsInBowl;
};

}  // namespace Main::MainProject::Game::IceCreamTruckGame
