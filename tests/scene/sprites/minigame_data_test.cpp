/*
 * Pins two fixed audio table paths and checks that loading a JSON scene fills the component lists,
 * with each ref in a field turned into the scene object of that id.
 */
#include "scene/minigames/minigame_data.h"

#include <gtest/gtest.h>

#include "platform/engine/frame_driver.h"
#include "platform/engine/scene_description.h"

namespace {

using namespace MarletEngine;

// The paths are spelled out in full, so a change to either constant fails here.
TEST(LocalAssetConfig, HoldsTheTwoAudioTableKeys) {
    using Main::MainProject::Configs::LocalAssetConfig;
    EXPECT_EQ(LocalAssetConfig::LocalAudioPath, "assets/localassets/localaudiomaterial.asset");
    EXPECT_EQ(LocalAssetConfig::LocalAudioTagPath, "assets/localassets/localaudiotypetag.asset");
}

// Object 2 is listed twice, once in each sundae list. JianOneList has no entry in the JSON and
// stays empty rather than failing the load.
TEST(MiniGameData, ListsFillFromSceneData) {
    Norq::Platform::VirtualFrameDriver driver;
    Norq::Platform::SceneDescription::Load(R"({ "name": "Sundae", "objects": [
        { "id": 1, "name": "Cup" }, { "id": 2, "name": "Spoon" },
        { "id": 3, "name": "Data", "components": [
          { "id": 4, "type": "Main.MainProject.Game.SundaeGame.SundaeGameMono",
            "fields": { "AllDragList": [ { "ref": 1 }, { "ref": 2 } ], "DragHideList": [ { "ref": 2 } ] } },
          { "id": 5, "type": "Main.MainProject.Game.IceCreamTruckGame.IceCreamTruckDataMono",
            "fields": { "FoodsInBowl": [ { "ref": 1 } ] } } ] } ] })",
                                           LoadSceneMode::Single);
    auto data = SceneObject::Find("Data");
    ASSERT_TRUE(data);
    auto sundae = data->GetComponent<Main::MainProject::Game::SundaeGame::SundaeGameMono>();
    ASSERT_TRUE(sundae);
    // The assertion stops the test before index 1 is read from a list that came out short.
    ASSERT_EQ(sundae->AllDragList.size(), 2u);
    EXPECT_EQ(sundae->AllDragList[1]->Name(), "Spoon");
    EXPECT_EQ(sundae->DragHideList.size(), 1u);
    EXPECT_TRUE(sundae->JianOneList.empty());
    auto truck = data->GetComponent<Main::MainProject::Game::IceCreamTruckGame::IceCreamTruckDataMono>();
    ASSERT_TRUE(truck);
    EXPECT_EQ(truck->FoodsInBowl.at(0)->Name(), "Cup");
}

}  // namespace
