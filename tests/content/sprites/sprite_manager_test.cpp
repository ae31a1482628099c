/*
 * Exercises a sprite service over atlases packed in memory: filling a table of sprites by name
 * from a label, falling back to "None", and loading single atlases by a hash of their primary key.
 * A Rig packs the assets and records untagged error lines. Loads finish only while the frame
 * driver runs, so a test starts one, runs the driver until it is done and then asks for sprites or
 * results. Single atlases need their locations queried first, and they do not feed the table of
 * names. Several tests compare the store's count of live operations to see who still holds a load.
 */
#include "content/sprites/sprite_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "container/marks/service_marks.h"
#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/ui/sprite.h"
#include "support/asset_content.h"
#include "toolbox/assets/fnv_hash_code.h"
#include "toolbox/log/norq_log.h"

namespace Main::Services {
namespace {

using MarletEngine::Sprite;
using MarletEngine::SpriteAtlas;
using Norq::Game::NorqLog;
using Norq::Platform::AssetOperation;
using Norq::Platform::AssetStore;
using Norq::Platform::AsyncOperationStatus;
using Norq::Testing::AssetContent;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds the atlas JSON with the sprites side by side, 4 units apart, so the x of a sprite tells
// its place: three names get 0, 4 and 8. Names go in unescaped and must hold no quote or
// backslash, and the texture of width 64 has room for 16.
std::string Atlas(std::initializer_list<const char*> names) {
    std::string json = R"({"texture": {"name": "t", "width": 64, "height": 64}, "sprites": [)";
    int x = 0;
    for (const char* name : names) {
        if (x) json += ", ";
        json += std::string(R"({"name": ")") + name + R"(", "rect": [)" + std::to_string(x) + ", 0, 4, 4]}";
        x += 4;
    }
    return json + "]}";
}

// The key is also part of the path and brings its own slash: "/first" gives
// "Assets/Atlases/first.spriteatlas". The default label is the one InitSpriteAtlas loads.
Norq::Platform::PackAsset AtlasAsset(std::string key, std::initializer_list<const char*> names,
                                   std::vector<std::string> labels = {"Sprite"}) {
    return AssetContent::Of("MarletEngine.SpriteAtlas", key, "Assets/Atlases" + key + ".spriteatlas", Atlas(names),
                            std::move(labels));
}

// Atlases of the label "Sprite" (the first has the fallback) and one outside it, the
// untagged error lines recorded.
struct Rig : AssetContent {
    std::vector<std::string> errors;
    // Owned through a pointer so that a test can drop the service while its loads are still
    // running.
    std::shared_ptr<SpriteManager> sprites = std::make_shared<SpriteManager>();

    explicit Rig(std::vector<Norq::Platform::PackAsset> assets = {
                     AtlasAsset("/first", {"Hero Icon", "None", "Hero Icon"}),
                     AtlasAsset("/second", {"Extra", "HeroIcon"}),
                     AtlasAsset("/single", {"Lone"}, {"Atlases"}),
                 }) {
        Pack({Bundle("sprites.bundle", std::move(assets))});
        // The handler keeps `this` in a log configuration that outlives the Rig, which is why the
        // destructor resets the log. A line written later would otherwise be pushed into a dead
        // vector.
        NorqLog::GetOrCreateLogConfig("")->SetOnLogHandle(
            System::Action<std::string>([this](std::string line) { errors.push_back(std::move(line)); }));
    }
    ~Rig() { NorqLog::Reset(); }

    // A failed ASSERT_TRUE leaves just this helper, not the test that called it; the failure is
    // recorded and the caller goes on.
    void LoadAtlases() {
        auto load = sprites->InitSpriteAtlas();
        ASSERT_TRUE(RunUntilDone(load));
    }
    // The atlas a kept sprite came from, by its place in the shared texture.
    static float X(const std::shared_ptr<Sprite>& s) { return s->GetRect().x; }
};

// Blanks go before clone marks, and the order shows in the results: "(Cl one)" first becomes
// "(Clone)" and then "". The other way round it would end as "(Clone)".
TEST(SpriteManager, NormalisesBlanksThenCloneMarksOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"Hero Icon (Clone)", "HeroIcon"},
        {"Hero(Clone)", "Hero"},
        {" a  b ", "ab"},
        {"Hero (Clone)(Clone)", "Hero"},
        {"((Clone)Clone)", "(Clone)"},       // one pass: what a removal joins stays
        {"(Cl one)", ""},                     // blanks go first
        {"Hero(clone)", "Hero(clone)"},       // case matters
        {"Hero\tIcon", "Hero\tIcon"},         // only U+0020
        {"英雄\u3000头像", "英雄\u3000头像"},  // full-width blank stays
        {"", ""},
    };
    for (const auto& [name, normal] : cases) EXPECT_EQ(SpriteManager::NormalizeName(name), normal) << name;
}

TEST(SpriteManager, KeepsTheFirstSpriteOfANameWhenTheLoadCompletes) {
    Rig rig;
    auto load = rig.sprites->InitSpriteAtlas();
    // No frame has run since the call, so the load cannot have finished yet.
    EXPECT_FALSE(load.IsDone());
    // Before completion: nothing is kept, not even the fallback.
    EXPECT_THROW(rig.sprites->GetSprite("Hero Icon"), System::KeyNotFoundException);
    // The line carries the normalised name, not the one asked for. The throw comes afterwards,
    // when "None" is missing from the table as well.
    EXPECT_THAT(rig.errors, ElementsAre("找不到 Sprite HeroIcon"));
    rig.errors.clear();

    // A completion callback registered by the caller sees the table filled.
    std::shared_ptr<Sprite> seenInCallback;
    // This callback joins after the service's own, which has to be registered inside
    // InitSpriteAtlas for the table to be full by now.
    load.Completed([&](const auto&) { seenInCallback = rig.sprites->GetSprite("Extra"); });
    ASSERT_TRUE(rig.RunUntilDone(load));
    ASSERT_TRUE(seenInCallback);
    // The table keeps clones of the packed sprites, and their names show it.
    EXPECT_EQ(seenInCallback->Name(), "Extra(Clone)");

    auto hero = rig.sprites->GetSprite("Hero Icon");
    // "Hero Icon" and "HeroIcon" share one normalised name. The first atlas has it at 0 and 8, the
    // second at 4, so an x of 0 names the winner.
    EXPECT_EQ(Rig::X(hero), 0) << "the first atlas's first sprite of the name, not the later one at 4 or 8";
    EXPECT_EQ(rig.sprites->GetSprite("HeroIcon"), hero);
    EXPECT_EQ(rig.sprites->GetSprite("Hero Icon(Clone)"), hero);
    // Checked before the next lookup, since a name that is not found adds an error line.
    EXPECT_THAT(rig.errors, IsEmpty());
    EXPECT_EQ(rig.sprites->GetSprite("Lone")->Name(), "None(Clone)") << "outside the label";
}

TEST(SpriteManager, UnknownAndDestroyedNamesFallBackToNone) {
    Rig rig;
    rig.LoadAtlases();
    auto none = rig.sprites->GetSprite("None");

    // Normalising leaves case alone, so "hero icon" becomes "heroicon" and misses the entry
    // "HeroIcon".
    EXPECT_EQ(rig.sprites->GetSprite("hero icon"), none);
    EXPECT_EQ(rig.sprites->GetSprite("a b"), none);
    EXPECT_THAT(rig.errors, ElementsAre("找不到 Sprite heroicon", "找不到 Sprite ab"));

    rig.errors.clear();
    // Destroying the sprite leaves its name in the table. The lookup finds a dead entry and hands
    // out the fallback, without the error line of an unknown name.
    MarletEngine::Object::DestroyImmediate(rig.sprites->GetSprite("Extra"));
    EXPECT_EQ(rig.sprites->GetSprite("Extra"), none);
    EXPECT_THAT(rig.errors, IsEmpty()) << "a destroyed sprite is not logged";

    // With the fallback destroyed too, it is still what is handed out.
    MarletEngine::Object::DestroyImmediate(none);
    EXPECT_EQ(rig.sprites->GetSprite("Extra"), none);
}

TEST(SpriteManager, ASecondLoadChangesNoEntry) {
    Rig rig;
    rig.LoadAtlases();
    // The rule that the first sprite of a name stays also holds across loads: the pointer must be
    // the same after the second one, not merely a sprite of equal name.
    auto hero = rig.sprites->GetSprite("HeroIcon");
    rig.LoadAtlases();
    EXPECT_EQ(rig.sprites->GetSprite("HeroIcon"), hero);
}

TEST(SpriteManager, AFailedLoadKeepsNothingAndFailsTheCallersHandle) {
    // The content "{" is no complete JSON, so one of the two atlases under the label cannot be
    // read.
    Rig rig({AtlasAsset("/good", {"None"}),
             AssetContent::Of("MarletEngine.SpriteAtlas", "/bad", "Assets/bad.spriteatlas", "{", {"Sprite"})});
    auto load = rig.sprites->InitSpriteAtlas();
    // Done covers failure too, which is why the status is checked separately. Though "/good" is
    // readable, its "None" must not reach the table.
    ASSERT_TRUE(rig.RunUntilDone(load));
    EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed);
    EXPECT_THROW(rig.sprites->GetSprite("None"), System::KeyNotFoundException);
}

TEST(SpriteManager, LocationsByHashedPrimaryKeyFirstOneStays) {
    // "/Shared" carries both labels, so the second query meets a key that the first has already
    // stored; "/other" is new to it.
    Rig rig({AtlasAsset("/Shared", {"A"}, {"One", "Two"}), AtlasAsset("/other", {"B"}, {"Two"})});
    auto one = rig.sprites->LoadResourceLocation("One");
    rig.driver.RunUntil([&] { return one.IsCompleted(); }, 20);
    // Rethrows if the query failed, so a fault shows here and not as a missing atlas further down.
    one.GetResult();
    // Measured after the first query and compared after the second; a query that kept its
    // operation would raise the count.
    const size_t operations = AssetStore::LiveOperationCount();
    auto two = rig.sprites->LoadResourceLocation("Two");
    rig.driver.RunUntil([&] { return two.IsCompleted(); }, 20);
    two.GetResult();
    EXPECT_EQ(AssetStore::LiveOperationCount(), operations) << "queries hold nothing and are released";

    // The key is the primary key as the store gives it: case kept.
    auto missing = rig.sprites->LoadSpriteAtlas(Norq::FNVHashCode::GetStableHash64("/shared"));
    ASSERT_TRUE(missing.IsCompleted()) << "an unknown key completes at once";
    EXPECT_EQ(missing.Result(), nullptr);
    EXPECT_THAT(rig.errors, ElementsAre("没有找到对应图集"));

    auto shared = rig.sprites->LoadSpriteAtlas(Norq::FNVHashCode::GetStableHash64("/Shared"));
    auto other = rig.sprites->LoadSpriteAtlas(Norq::FNVHashCode::GetStableHash64("/other"));
    rig.driver.RunUntil([&] { return shared.IsCompleted() && other.IsCompleted(); }, 20);
    ASSERT_TRUE(shared.Result());
    EXPECT_EQ(shared.Result()->SpriteCount(), 1);
    EXPECT_EQ(other.Result()->PackedSprites()[0]->Name(), "B");
    // InitSpriteAtlas was not called here, so the table lacks even "None" and the lookup throws.
    EXPECT_THROW(rig.sprites->GetSprite("B"), System::KeyNotFoundException) << "a single atlas adds no sprites";
}

TEST(SpriteManager, AFailedSingleLoadFaultsItsTask) {
    Rig rig({AssetContent::Of("MarletEngine.SpriteAtlas", "/bad", "Assets/bad.spriteatlas", "{", {"Atlases"})});
    auto locations = rig.sprites->LoadResourceLocation("Atlases");
    rig.driver.RunUntil([&] { return locations.IsCompleted(); }, 20);
    // The location query succeeds because it does not read the atlas. The broken content shows in
    // this load, and its FormatException is thrown again when the result is taken.
    auto atlas = rig.sprites->LoadSpriteAtlas(Norq::FNVHashCode::GetStableHash64("/bad"));
    rig.driver.RunUntil([&] { return atlas.IsCompleted(); }, 20);
    EXPECT_THROW(atlas.Result(), System::FormatException);
}

TEST(SpriteManager, ReleaseDropsTheSingleLoadsButNeitherTheKeptSpritesNorTheCallersHandle) {
    Rig rig;
    auto load = rig.sprites->InitSpriteAtlas();
    ASSERT_TRUE(rig.RunUntilDone(load));
    auto locations = rig.sprites->LoadResourceLocation("Atlases");
    rig.driver.RunUntil([&] { return locations.IsCompleted(); }, 20);
    auto single = rig.sprites->LoadSpriteAtlas(Norq::FNVHashCode::GetStableHash64("/single"));
    rig.driver.RunUntil([&] { return single.IsCompleted(); }, 20);
    // Counts both the label's load and the single one, so the drop by one below means that just
    // the single atlas was let go.
    const size_t operations = AssetStore::LiveOperationCount();
    auto extra = rig.sprites->GetSprite("Extra");
    auto none = rig.sprites->GetSprite("None");

    rig.sprites->ReleaseSpriteAtlas();
    EXPECT_EQ(AssetStore::LiveOperationCount(), operations - 1);
    EXPECT_TRUE(load.IsValid()) << "the caller releases its own handle";
    EXPECT_EQ(rig.sprites->GetSprite("Extra"), extra) << "the kept sprites stay while their atlases are loaded";
    rig.sprites->ReleaseSpriteAtlas();  // nothing left: nothing happens

    // Nor after the caller's release of the label's load: the names stay known (a
    // destroyed one would fall back to "None"), never a missing-key error.
    AssetStore::Release(load);
    EXPECT_EQ(rig.sprites->GetSprite("Extra"), extra);
    EXPECT_EQ(rig.sprites->GetSprite("None"), none);
    EXPECT_THAT(rig.errors, IsEmpty());

    // The locations stayed.
    auto again = rig.sprites->LoadSpriteAtlas(Norq::FNVHashCode::GetStableHash64("/single"));
    rig.driver.RunUntil([&] { return again.IsCompleted(); }, 20);
    EXPECT_TRUE(again.Result());
}

TEST(SpriteManager, LoadsMayOutliveTheService) {
    Rig rig;
    auto load = rig.sprites->InitSpriteAtlas();
    auto locations = rig.sprites->LoadResourceLocation("Atlases");
    // Both loads are still pending here. Their completions run during the frames below and must
    // not rely on the service being alive.
    rig.sprites.reset();
    ASSERT_TRUE(rig.RunUntilDone(load));  // ASan: the completion touches nothing freed
    rig.driver.RunUntil([&] { return locations.IsCompleted(); }, 20);
    EXPECT_TRUE(locations.IsCompleted());
    locations.GetResult();
}

TEST(SpriteManager, IsAServiceMadeWithoutArguments) {
    // The service is found and built through type data: it has to carry the service mark, be
    // creatable with no arguments and convert to its interface. The full names are checked as
    // text, so moving a class to another namespace breaks this test.
    const System::Type* type = System::TypeOf<SpriteManager>();
    EXPECT_TRUE(type->IsDefined(System::TypeOf<Norq::ServiceAttribute>()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ISpriteManager>(type->CreateInstance()));
    EXPECT_EQ(type->FullName(), "Main.Services.SpriteManager");
    EXPECT_EQ(System::TypeOf<ISpriteManager>()->FullName(), "Main.Services.ISpriteManager");
}

}  // namespace
}  // namespace Main::Services
