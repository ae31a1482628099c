#include "toolbox/assets/addressable_get_path_helper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"
#include "support/asset_content.h"
#include "toolbox/assets/fnv_hash_code.h"
#include "toolbox/log/norq_log.h"
#include "ui/gui_base.h"

namespace PathTests {
class ShopMainUI : public System::Object {
    NORQ_OBJECT(ShopMainUI)
};
class Shop_MainUI : public System::Object {
    NORQ_OBJECT(Shop_MainUI)
};
class InventoryPanel : public System::Object {
    NORQ_OBJECT(InventoryPanel)
};
class BigInventoryPanel final : public InventoryPanel {
    NORQ_OBJECT(BigInventoryPanel)
};
class Words : public System::Object {
    NORQ_OBJECT(Words)
};
}  // namespace PathTests

NORQ_TYPE(PathTests::ShopMainUI) {}
NORQ_TYPE(PathTests::Shop_MainUI) {}
NORQ_TYPE(PathTests::InventoryPanel) { b.Mark<Norq::Game::UIRenameAttribute>("Bag"); }
NORQ_TYPE(PathTests::BigInventoryPanel) { b.Base<PathTests::InventoryPanel>(); }
NORQ_TYPE(PathTests::Words) {}

namespace Norq::Game {
namespace {

using Testing::AssetContent;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

Platform::PackAsset Template(std::string key, std::string id, std::vector<std::string> labels) {
    return AssetContent::Of("MarletEngine.SceneObject", std::move(key), std::move(id), R"({"name": "T"})",
                            std::move(labels));
}

// Lines written without a tag (not printed, but handed to the empty tag's handle).
struct UntaggedLines {
    std::vector<std::string> lines;
    UntaggedLines() {
        NorqLog::GetOrCreateLogConfig("")->SetOnLogHandle(
            System::Action<std::string>([this](std::string line) { lines.push_back(std::move(line)); }));
    }
    ~UntaggedLines() { NorqLog::Reset(); }
};

struct Rig : AssetContent {
    Platform::ScopedLogCapture engineLog;
    UntaggedLines untagged;
    AddressableGetPathHelper helper;
    Rig() {
        Pack({Bundle("ui.bundle", {Template("a", "Assets/UI/Shop_Main-UI.prefab", {"UI"}),
                                   Template("b", "Assets/UI/Bag.prefab", {"UI"}),
                                   Template("c", "Assets/UI/BigInventoryPanel.prefab", {"LoadingUI"}),
                                   Text("d", "Assets/UI/Words.txt", "not a template", {"UI"})})});
    }
    void Load(const std::string& tag, const System::Type* type = nullptr) {
        auto task = helper.LoadResourceLocations(tag, type);
        driver.RunUntil([&] { return task.IsCompleted(); }, 10);
        task.GetResult();
    }
};

TEST(AddressableGetPathHelperTest, ClassesFindTheirTemplatesByTheKeyScheme) {
    Rig rig;
    rig.Load("UI");
    rig.Load("LoadingUI");
    struct Case {
        const System::Type* type;
        const char* internalId;  // nullptr: not found
        const char* errorEnd;
    };
    const Case cases[] = {
        {System::TypeOf<PathTests::ShopMainUI>(), "Assets/UI/Shop_Main-UI.prefab", nullptr},
        // Nothing is removed on the class side: an underscore is never found.
        {System::TypeOf<PathTests::Shop_MainUI>(), nullptr, "shop_mainui"},
        // Renamed to Bag, whatever the class is called.
        {System::TypeOf<PathTests::InventoryPanel>(), "Assets/UI/Bag.prefab", nullptr},
        // The mark is the class's own: a subclass goes by its own name.
        {System::TypeOf<PathTests::BigInventoryPanel>(), "Assets/UI/BigInventoryPanel.prefab", nullptr},
        // A text asset of the label is no template.
        {System::TypeOf<PathTests::Words>(), nullptr, "words"},
    };
    for (const Case& c : cases) {
        rig.engineLog.Sink().Clear();
        auto location = rig.helper.GetIResourceLocation(c.type);
        if (c.internalId) {
            ASSERT_TRUE(location) << c.type->Name();
            EXPECT_EQ(location->InternalId(), c.internalId);
            EXPECT_TRUE(rig.engineLog.Sink().Lines().empty());
        } else {
            EXPECT_FALSE(location) << c.type->Name();
            ASSERT_EQ(rig.engineLog.Sink().Lines().size(), 1u);
            EXPECT_EQ(rig.engineLog.Sink().Lines()[0].channel, Platform::LogChannel::Error);
            EXPECT_EQ(rig.engineLog.Sink().Lines()[0].text, std::string("没有找到对应的资源 对象名称 ") + c.errorEnd);
        }
    }
    PathTests::ShopMainUI shop;
    PathTests::Shop_MainUI missing;
    EXPECT_EQ(rig.helper.GetPath(shop), "a");
    EXPECT_EQ(rig.helper.GetPath(missing), "");
}

TEST(AddressableGetPathHelperTest, TheStoreSideRemovesBlanksUnderscoresAndHyphens) {
    EXPECT_EQ(AddressableGetPathHelper::IgnoreChar("Main_UI-Panel x"), "MainUIPanelx");
    Platform::AssetLocation location("Assets/UI/Main_UI-Panel.prefab.bak", "k", nullptr);
    // The last extension goes, then lower case, then the three characters.
    EXPECT_EQ(AddressableGetPathHelper::KeyOf(location), FNVHashCode::GetStableHash64("mainuipanel.prefab"));
    Platform::AssetLocation plain("Main_UI-Panel.prefab", "k", nullptr);
    EXPECT_EQ(AddressableGetPathHelper::KeyOf(plain), FNVHashCode::GetStableHash64("mainuipanel"));
}

TEST(AddressableGetPathHelperTest, ADuplicateKeyKeepsTheFirstLocationWithOneWarningEach) {
    AssetContent content;
    Platform::ScopedLogCapture engineLog;
    UntaggedLines untagged;
    content.Pack({AssetContent::Bundle("ui.bundle", {Template("first", "Assets/A/ShopUI.prefab", {"UI"}),
                                                     Template("second", "Assets/B/Shop_UI.prefab", {"UI"})})});
    AddressableGetPathHelper helper;
    auto load = [&] {
        auto task = helper.LoadResourceLocations("UI", nullptr);
        content.driver.RunUntil([&] { return task.IsCompleted(); }, 10);
    };
    load();
    const std::string key = std::to_string(FNVHashCode::GetStableHash64("shopui"));
    ASSERT_EQ(untagged.lines.size(), 1u);
    EXPECT_EQ(untagged.lines[0], "重复的资源 , Assets/B/Shop_UI.prefab ,重复的Key " + key +
                                     " , 缓存的资源 InternalId : Assets/A/ShopUI.prefab , PrimaryKey : first");
    EXPECT_EQ(helper.Count(), 1u);

    // Loading the label again: one warning per location, each naming the kept one.
    untagged.lines.clear();
    load();
    ASSERT_EQ(untagged.lines.size(), 2u);
    EXPECT_THAT(untagged.lines[0], HasSubstr(" , Assets/A/ShopUI.prefab ,重复的Key"));
    EXPECT_THAT(untagged.lines[0], EndsWith("InternalId : Assets/A/ShopUI.prefab , PrimaryKey : first"));
    EXPECT_THAT(untagged.lines[1], HasSubstr(" , Assets/B/Shop_UI.prefab ,重复的Key"));
    EXPECT_EQ(Platform::AssetStore::LiveOperationCount(), 0u);  // the location requests are released
}

TEST(AddressableGetPathHelperTest, AFailingStoreIsLoggedAndTheTaskStillCompletes) {
    AssetContent content;
    UntaggedLines untagged;
    std::ofstream(content.Root() / "broken.json") << "{ not json";
    content.settings.assetCatalogPath = (content.Root() / "broken.json").string();
    content.Apply();
    AddressableGetPathHelper helper;
    auto task = helper.LoadResourceLocations("Scene", System::TypeOf<Platform::SceneInstance>());
    EXPECT_FALSE(task.IsCompleted());
    content.driver.RunUntil([&] { return task.IsCompleted(); }, 10);
    EXPECT_EQ(task.AwaiterState(), AwaiterState::Succeeded);
    ASSERT_EQ(untagged.lines.size(), 1u);
    EXPECT_THAT(untagged.lines[0], HasSubstr("System.FormatException"));
    EXPECT_EQ(helper.Count(), 0u);
}

}  // namespace
}  // namespace Norq::Game
