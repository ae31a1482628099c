/*
 * Supplies the definitions behind a group of data components: two asset path constants, the
 * defaulted constructors and destructors, and the registrations that tie field names to members.
 * The components get no behaviour here; their contents are reached through the registered fields.
 * A new field therefore needs an entry in its type's NORQ_FIELDS block as well as a member.
 */
#include "scene/minigames/minigame_data.h"

#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"

namespace Main::MainProject::Configs {

// These strings are built during static initialisation, so a static initialiser in another source
// file must not read them: the order between files is not fixed.
const std::string LocalAssetConfig::LocalAudioPath = "assets/localassets/localaudiomaterial.asset";
const std::string LocalAssetConfig::LocalAudioTagPath = "assets/localassets/localaudiotypetag.asset";

}  // namespace Main::MainProject::Configs

namespace Main::MainProject::Game {
// Defaulted here and not inside the classes, so the code that sets up and tears down their members
// is generated in this source file.
CookingGameConfigMono::CookingGameConfigMono() = default;
CookingGameConfigMono::~CookingGameConfigMono() = default;
DollGameMono::DollGameMono() = default;
DollGameMono::~DollGameMono() = default;
VarietyGame::VarietySpriteMono::VarietySpriteMono() = default;
VarietyGame::VarietySpriteMono::~VarietySpriteMono() = default;
SundaeGame::SundaeGameMono::SundaeGameMono() = default;
SundaeGame::SundaeGameMono::~SundaeGameMono() = default;
IceCreamTruckGame::IceCreamTruckDataMono::IceCreamTruckDataMono() = default;
IceCreamTruckGame::IceCreamTruckDataMono::~IceCreamTruckDataMono() = default;
}  // namespace Main::MainProject::Game


// The registrations stand at global scope, outside the namespaces above, which is why the type
// names are written in full.
NORQ_TYPE(Main::MainProject::Game::CookingGameConfigMono) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
// The quoted name and the member pointer are separate arguments. Renaming the member stops the
// build here until the pointer is changed, while the string keeps its old text.
NORQ_FIELDS(Main::MainProject::Game::CookingGameConfigMono) { f.Field("FoodsArr", &Main::MainProject::Game::CookingGameConfigMono::FoodsArr); }

NORQ_TYPE(Main::MainProject::Game::DollGameMono) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::Game::DollGameMono) {
    using C = Main::MainProject::Game::DollGameMono;
    f.Field("Type_A", &C::Type_A).Field("Type_B", &C::Type_B).Field("Type_C", &C::Type_C).Field("Type_D", &C::Type_D);
}

NORQ_TYPE(Main::MainProject::Game::VarietyGame::VarietySpriteMono) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::Game::VarietyGame::VarietySpriteMono) {
    using C = Main::MainProject::Game::VarietyGame::VarietySpriteMono;
    // Where members share a type, two swapped pointers would still compile, so compare each string
    // with its pointer when editing such a chain.
    f.Field("SmallIndex", &C::SmallIndex).Field("BigVIndex", &C::BigVIndex).Field("BigHIndex", &C::BigHIndex);
}

NORQ_TYPE(Main::MainProject::Game::SundaeGame::SundaeGameMono) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::Game::SundaeGame::SundaeGameMono) {
    using C = Main::MainProject::Game::SundaeGame::SundaeGameMono;
    f.Field("AllDragList", &C::AllDragList)
        .Field("AllFoodsList", &C::AllFoodsList)
        .Field("JianOneList", &C::JianOneList)
        .Field("JianTwoList", &C::JianTwoList)
        .Field("YuanOneList", &C::YuanOneList)
        .Field("YuanTwoList", &C::YuanTwoList)
        .Field("DragHideList", &C::DragHideList);
}

NORQ_TYPE(Main::MainProject::Game::IceCreamTruckGame::IceCreamTruckDataMono) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::Game::IceCreamTruckGame::IceCreamTruckDataMono) {
    using C = Main::MainProject::Game::IceCreamTruckGame::IceCreamTruckDataMono;
    f.Field("AllGoods", &C::AllGoods)
        .Field("GetThisGoods", &C::GetThisGoods)
        .Field("WaterSpoon", &C::WaterSpoon)
        .Field("SolidSpoon", &C::SolidSpoon)
        .Field("FoodsInBowl", &C::FoodsInBowl);
}
