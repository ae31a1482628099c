#include <gtest/gtest.h>

#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_assets.h"
#include "support/asset_content.h"

using namespace MarletEngine;
using Norq::Platform::AssetOperation;
using Norq::Platform::AssetStore;
using Norq::Platform::AsyncOperationStatus;
using Norq::Testing::AssetContent;

namespace {

constexpr const char* kAtlas = R"({"texture": {"name": "ui", "width": 256, "height": 128},
    "sprites": [{"name": "Hero Icon", "rect": [0, 0, 64, 64]},
                {"name": "Bar", "rect": [64, 0, 64, 32], "border": [8, 4, 8, 4], "pixelsPerUnit": 200}]})";

struct Rig {
    AssetContent content;
    Rig() {
        content.Pack({AssetContent::Bundle(
            "ui.bundle",
            {AssetContent::Of("MarletEngine.SpriteAtlas", "common", "Assets/Atlas/common.spriteatlas", kAtlas, {"Sprite"}),
             AssetContent::Of("MarletEngine.Sprite", "bg", "Assets/Art/bg.png",
                              R"({"texture": {"width": 32, "height": 32}, "rect": [0, 0, 32, 32]})"),
             AssetContent::Of("MarletEngine.Material", "fade", "Assets/Materials/Fade.mat",
                              R"({"shader": "UI/Fade", "floats": {"_Size": -1}, "vectors": {"_Center": [1, 2, 3, 4]}})"),
             AssetContent::Of("MarletEngine.Font", "font", "Assets/Fonts/Song.ttf", "{}"),
             AssetContent::Of("MarletEngine.Sprite", "broken", "Assets/Art/broken.png", R"({"rect": [0, 0, 1]})"),
             AssetContent::Of("MarletEngine.SceneObject", "Card", "Assets/UI/Card.prefab", R"({
                "name": "Card", "transform": {"type": "MarletEngine.RectTransform"},
                "components": [{"type": "MarletEngine.UI.Image",
                                "fields": {"sprite": {"asset": "bg"}, "material": {"asset": "fade"}}}],
                "children": [{"name": "Title", "transform": {"type": "MarletEngine.RectTransform"},
                              "components": [{"type": "MarletEngine.UI.Text",
                                              "fields": {"text": "卡片", "font": {"asset": "font"}}}]}]})")})});
    }
    template <class T>
    std::shared_ptr<T> Load(const std::string& key) {
        auto op = AssetStore::LoadAssetAsync<T>(key);
        content.RunUntilDone(op);
        EXPECT_EQ(op.Status(), AsyncOperationStatus::Succeeded) << key;
        return op.Status() == AsyncOperationStatus::Succeeded ? op.Result() : nullptr;
    }
};

TEST(UiAssets, SpritesAtlasesMaterialsAndFontsLoadFromTheStore) {
    Rig rig;
    auto atlas = rig.Load<SpriteAtlas>("common");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->Name(), "common");
    ASSERT_EQ(atlas->SpriteCount(), 2);
    std::vector<std::shared_ptr<Sprite>> sprites(2);
    atlas->GetSprites(sprites);
    EXPECT_EQ(sprites[0]->Name(), "Hero Icon(Clone)");
    EXPECT_EQ(sprites[1]->Border(), Vector4(8, 4, 8, 4));
    EXPECT_EQ(sprites[1]->PixelsPerUnit(), 200.0f);
    EXPECT_EQ(sprites[0]->GetTexture(), sprites[1]->GetTexture()) << "one texture for the atlas";
    EXPECT_EQ(sprites[1]->OuterUV(), Vector4(0.25f, 0, 0.5f, 0.25f));

    auto material = rig.Load<Material>("fade");
    ASSERT_TRUE(material);
    EXPECT_EQ(material->ShaderName(), "UI/Fade");
    EXPECT_EQ(material->GetFloat("_Size"), -1.0f);
    EXPECT_EQ(material->GetVector("_Center"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(rig.Load<Font>("font")->Name(), "Song");

    auto broken = AssetStore::LoadAssetAsync<Sprite>("broken");
    rig.content.RunUntilDone(broken);
    ASSERT_EQ(broken.Status(), AsyncOperationStatus::Failed);
    try {
        std::rethrow_exception(broken.OperationException());
    } catch (const System::FormatException& e) {
        EXPECT_NE(std::string(e.what()).find("\"broken\""), std::string::npos) << e.what();
    }
}

TEST(UiAssets, TemplatesNameThemByKey) {
    Rig rig;
    auto made = AssetStore::InstantiateAsync("Card");
    rig.content.RunUntilDone(made);
    ASSERT_EQ(made.Status(), AsyncOperationStatus::Succeeded);
    auto card = made.Result();
    auto image = card->GetComponent<UI::Image>();
    ASSERT_TRUE(image->GetSprite());
    EXPECT_EQ(image->GetSprite()->Name(), "bg");
    EXPECT_EQ(image->AssignedMaterial()->GetFloat("_Size"), -1.0f);
    auto title = card->GetTransform()->GetChild(0)->GetSceneObject()->GetComponent<UI::Text>();
    EXPECT_EQ(title->GetText(), "卡片");
    EXPECT_EQ(title->GetFont()->Name(), "Song");
    AssetStore::Release(made);
}

}  // namespace
