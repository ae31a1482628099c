/*
 * Checks the asset pipeline at three levels: the JSON catalog, the binary bundle file, and the
 * packer that writes both from manifest folders. The catalog tests build valid JSON with small
 * helpers, spoil one detail at a time, and match a fragment of the refusal message. The bundle
 * tests write bytes with BundleFile::Write and read them back, patched, padded or cut short. The
 * packer tests put real source files and manifests into an AssetContent tree, then look at the
 * returned Catalog and at the files on disk.
 */
#include "platform/assets/asset_catalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "platform/assets/asset_packer.h"
#include "platform/core/exceptions.h"
#include "support/asset_content.h"

namespace Norq::Platform {
namespace {

using Json = nlohmann::json;
using ::testing::HasSubstr;

// A SHA-256 digest is 32 bytes, so its hex form has 64 digits. Only the form matters here: Parse
// is given no bundle bytes to compare it with.
const std::string kHash(64, 'a');

// Every field is valid except possibly the name, so a refusal can be traced to the name or to
// whatever the test changed afterwards.
Json Bundle(std::string name) {
    return {{"name", std::move(name)}, {"size", 10}, {"sha256", kHash}, {"remote", false}, {"converter", ""}};
}
// The default bundle matches the "base.bundle" that most tests declare; a test passes another name
// to point the asset elsewhere.
Json Asset(std::string key, std::string bundle = "base.bundle") {
    return {{"key", std::move(key)}, {"id", "Assets/a.txt"}, {"type", "MarletEngine.TextAsset"},
            {"labels", {"GameAsset"}}, {"bundle", std::move(bundle)}};
}
Json CatalogWith(Json bundles, Json assets) {
    return {{"version", 1}, {"bundles", std::move(bundles)}, {"assets", std::move(assets)}};
}

// Turns the outcome into text so one matcher covers both failures: a wrongly accepted catalog
// yields "accepted", which contains none of the expected fragments. Other exception types are not
// caught and fail the test.
std::string Refusal(const std::string& text) {
    try {
        Catalog::Parse(text);
    } catch (const System::FormatException& e) {
        return e.Message();
    }
    return "accepted";
}

TEST(CatalogTest, ParsesAndIndexesKeysLabelsAndNames) {
    Json assets = Json::array({Asset("/words.txt"), Asset("ui", "ui.bundle")});
    assets[1]["id"] = "Assets/UI/Shop_Main-UI.prefab";
    // The repeated "UI" must not index the asset twice: byLabel.at("UI") is expected to hold index
    // 1 once.
    assets[1]["labels"] = {"UI", "GameAsset", "UI"};
    Catalog c = Catalog::Parse(CatalogWith({Bundle("base.bundle"), Bundle("ui.bundle")}, assets).dump());
    ASSERT_EQ(c.assets.size(), 2u);
    EXPECT_EQ(c.byKey.at("ui"), 1u);
    // The indexes hold positions in assets, in catalog order, not copies of the entries.
    EXPECT_EQ(c.byLabel.at("GameAsset"), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(c.byLabel.at("UI"), std::vector<size_t>{1});
    // The name is the id without its folders and its extension.
    EXPECT_EQ(c.assets[1].name, "Shop_Main-UI");
    // The bundle name from the JSON is resolved to a position in bundles; "ui.bundle" is the
    // second entry, hence 1.
    EXPECT_EQ(c.assets[1].bundle, 1u);
    // Round trip through the packer's form.
    Catalog again = Catalog::Parse(c.ToJson());
    EXPECT_EQ(again.assets[1].internalId, "Assets/UI/Shop_Main-UI.prefab");
    EXPECT_EQ(again.bundles[0].sha256, kHash);
}

TEST(CatalogTest, BundleNamesThatWouldLeaveTheFolderAreRefused) {
    // Backslash and drive forms are listed beside the slash ones, so the rule must hold whichever
    // separator the running platform uses.
    for (const char* name : {"../evil", "..", "a/b", "/etc/passwd", "a\\b", "C:x", "", ".", "x\nb", "sub/../x"}) {
        const std::string why = Refusal(CatalogWith({Bundle(name)}, Json::array()).dump());
        EXPECT_THAT(why, HasSubstr("Asset catalog: bundle 0")) << name;
    }
    // Two dots in a row are refused even inside a longer name, where they would not be a parent
    // folder step.
    EXPECT_THAT(Refusal(CatalogWith({Bundle("a..bundle")}, Json::array()).dump()), HasSubstr("bundle 0"));
    // The name another bundle downloads into: its start would remove this one.
    EXPECT_THAT(Refusal(CatalogWith({Bundle("pics.bundle.download")}, Json::array()).dump()),
                HasSubstr("Asset catalog: bundle 0 \"pics.bundle.download\": the file name may not end in \".download\""));
    EXPECT_EQ(Refusal(CatalogWith({Bundle("base-1.bundle")}, Json::array()).dump()), "accepted");
}

TEST(CatalogTest, MalformedCatalogsAreRefusedWholeNamingTheEntry) {
    struct Case {
        const char* what;
        std::string text;
        const char* names;
    };
    // Each spoiled entry starts from a valid one and breaks a single field, so the message can
    // only be about that field.
    Json badSize = Bundle("base.bundle");
    badSize["size"] = -1;
    Json badHash = Bundle("base.bundle");
    badHash["sha256"] = "xyz";
    Json noId = Asset("k");
    noId.erase("id");
    Json badLabels = Asset("k");
    badLabels["labels"] = {1, 2};
    // For duplicates the later entry is blamed: two equal bundles report bundle 1, two equal keys
    // report asset 1.
    const Case cases[] = {
        {"not JSON", "{\"version\": 1, ", "malformed JSON"},
        {"no version", Json{{"bundles", Json::array()}, {"assets", Json::array()}}.dump(), "\"version\""},
        {"bundles not a list", Json{{"version", 1}, {"bundles", 3}, {"assets", Json::array()}}.dump(), "\"bundles\""},
        {"negative size", CatalogWith({badSize}, Json::array()).dump(), "bundle 0 \"base.bundle\""},
        {"bad hash", CatalogWith({badHash}, Json::array()).dump(), "sha256"},
        {"duplicate bundle", CatalogWith({Bundle("base.bundle"), Bundle("base.bundle")}, Json::array()).dump(),
         "bundle 1 \"base.bundle\""},
        {"unknown bundle", CatalogWith({Bundle("base.bundle")}, {Asset("k", "other.bundle")}).dump(), "asset 0 \"k\""},
        {"duplicate key", CatalogWith({Bundle("base.bundle")}, {Asset("k"), Asset("k")}).dump(), "asset 1 \"k\""},
        {"missing id", CatalogWith({Bundle("base.bundle")}, {noId}).dump(), "asset 0 \"k\": \"id\""},
        {"labels not texts", CatalogWith({Bundle("base.bundle")}, {badLabels}).dump(), "labels"},
    };
    for (const Case& c : cases) EXPECT_THAT(Refusal(c.text), HasSubstr(c.names)) << c.what;
}

TEST(BundleFileTest, RoundTripsItsIndex) {
    std::vector<uint8_t> bytes = BundleFile::Write({{"a.txt", {1, 2, 3}}, {"b/c.json", {}}, {"好.txt", {9}}});
    auto index = BundleFile::ReadIndex(bytes);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[0].id, "a.txt");
    EXPECT_EQ(index[0].length, 3u);
    // Offsets count from the start of the file, not of the payload area, so offset + 2 lands on
    // the third byte of {1, 2, 3}.
    EXPECT_EQ(bytes[index[0].offset + 2], 3);
    EXPECT_EQ(index[1].length, 0u);
    EXPECT_EQ(index[2].id, "好.txt");
    EXPECT_EQ(bytes[index[2].offset], 9);
    // Padding after the payloads (a block converter's zeros) is harmless.
    bytes.resize(bytes.size() + 12, 0);
    EXPECT_EQ(BundleFile::ReadIndex(bytes).size(), 3u);
}

TEST(BundleFileTest, EveryOffsetAndLengthIsCheckedAgainstTheBytes) {
    const std::vector<uint8_t> good = BundleFile::Write({{"a", {1, 2, 3, 4}}});
    // Overwrites bytes in a copy, leaving good intact for the next case. Nothing checks the range,
    // so at plus the patch length must stay within good.
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> b = good;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // Layout: magic 0-3, version 4-7, count 8-11, id length 12-13, id 14, offset 15-22, length 23-30.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Numbers are little-endian, so the count patch reads as 2147483647. The wrapping length is
    // 2^64 - 1: added to an offset of 31 it overflows to 30, which a plain offset + length
    // comparison would let through. The cut at 20 bytes ends in the middle of the offset field.
    const Case cases[] = {
        {"empty", {}},
        {"wrong magic", patched(0, {'X'})},
        {"unknown version", patched(4, {2})},
        {"count beyond the bytes", patched(8, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"id longer than the index", patched(12, {0xFF, 0xFF})},
        {"offset past the end", patched(15, {0xFF, 0, 0, 0, 0, 0, 0, 0})},
        {"offset inside the index", patched(15, {1, 0, 0, 0, 0, 0, 0, 0})},
        {"length past the end", patched(23, {5, 0, 0, 0, 0, 0, 0, 0})},
        {"length that wraps", patched(23, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"cut in the index", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"cut in a payload", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    };
    for (const Case& c : cases) EXPECT_THROW(BundleFile::ReadIndex(c.bytes), System::FormatException) << c.what;
    // Ids must be unique within a bundle. Write runs inside the expectation too, so the exception
    // may come from either call.
    EXPECT_THROW(BundleFile::ReadIndex(BundleFile::Write({{"a", {1}}, {"a", {2}}})), System::FormatException);
}

TEST(AssetPackerTest, PacksAManifestFolderIntoLocalAndRemoteBundles) {
    Testing::AssetContent content;
    const auto src = content.Root() / "src";
    std::filesystem::create_directories(src / "texts");
    // The temporary stream closes at the end of the statement, so the file is flushed before the
    // packer reads it.
    std::ofstream(src / "texts" / "words.txt") << "春，夏";
    std::ofstream(src / "texts" / "big.txt") << "remote";
    // The first bundle leaves out "remote" and its asset leaves out "id", to exercise the
    // defaults; the second gives both.
    std::ofstream(src / "manifest.json") << R"({ "bundles": [
        { "name": "base.bundle", "assets": [ { "file": "texts/words.txt", "key": "/wordlibrary.txt", "labels": ["Words"] } ] },
        { "name": "extra.bundle", "remote": true,
          "assets": [ { "file": "texts/big.txt", "key": "big", "id": "Assets/Big.txt", "labels": ["GameAsset"] } ] } ] })";
    // Only the content folder is passed, yet the remote bundle is expected under Remote().
    Catalog c = AssetPacker::PackManifest(src / "manifest.json", content.Content());
    EXPECT_TRUE(std::filesystem::exists(content.Content() / "catalog.json"));
    EXPECT_TRUE(std::filesystem::exists(content.Content() / "base.bundle"));
    EXPECT_TRUE(std::filesystem::exists(content.Remote() / "extra.bundle"));
    // Without an "id" the asset takes its manifest file path as the id.
    EXPECT_EQ(c.assets[0].internalId, "texts/words.txt");
    EXPECT_EQ(c.assets[0].typeName, "MarletEngine.TextAsset");
    EXPECT_EQ(c.bundles[1].size, static_cast<int64_t>(std::filesystem::file_size(content.Remote() / "extra.bundle")));

    std::ofstream(src / "escape.json") << R"({ "bundles": [ { "name": "x", "assets": [ { "file": "../secret", "key": "k" } ] } ] })";
    EXPECT_THROW(AssetPacker::PackManifest(src / "escape.json", content.Root() / "out"), System::FormatException);
    // A refused manifest must leave no output folder behind, so checking has to come before any
    // writing.
    EXPECT_FALSE(std::filesystem::exists(content.Root() / "out"));
    // Pack receives ready bundles without a manifest, so the bundle name rule has to hold on this
    // path as well.
    EXPECT_THROW(AssetPacker::Pack({Testing::AssetContent::Bundle("../x", {})}, content.Root() / "out"), System::FormatException);
    EXPECT_FALSE(std::filesystem::exists(content.Root() / "out"));
}

TEST(AssetPackerTest, MalformedManifestsAreRefusedWithAFormatErrorNamingTheEntry) {
    Testing::AssetContent content;
    const auto src = content.Root() / "src";
    std::filesystem::create_directories(src);
    std::ofstream(src / "words.txt") << "words";
    const struct {
        const char* bundle;  // the members of the one bundle, besides its name and assets
        const char* named;
    } cases[] = {
        {R"("remote": [1])", R"(bundle "b": "remote" must be true or false)"},
        {R"("remote": "yes")", R"(bundle "b": "remote" must be true or false)"},
        {R"("remote": null)", R"(bundle "b": "remote" must be true or false)"},
    };
    for (const auto& c : cases) {
        // The file is rewritten for each case; words.txt exists, so "remote" is the only thing
        // wrong.
        std::ofstream(src / "manifest.json", std::ios::trunc)
            << R"({ "bundles": [ { "name": "b", )" << c.bundle
            << R"(, "assets": [ { "file": "words.txt", "key": "k" } ] } ] })";
        // Catching by hand allows the message to be checked. The second handler reports any other
        // standard exception, such as a JSON library type error, against its case and lets the
        // loop go on.
        try {
            AssetPacker::ReadManifest(src / "manifest.json");
            ADD_FAILURE() << c.bundle << " accepted";
        } catch (const System::FormatException& e) {
            EXPECT_THAT(e.Message(), HasSubstr(c.named)) << c.bundle;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.bundle << ": " << e.what();
        }
    }
}

TEST(AssetPackerTest, SeveralManifestsPackIntoOneContentEachReadFromItsOwnFolder) {
    Testing::AssetContent content;
    // The two folders differ in depth and neither holds the other's source file, so resolving both
    // manifests against one folder would fail.
    const auto a = content.Root() / "a", b = content.Root() / "b" / "built";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    std::ofstream(a / "words.txt") << "words";
    std::ofstream(b / "module.so") << "module";
    std::ofstream(a / "manifest.json") << R"({ "bundles": [
        { "name": "base.bundle", "assets": [ { "file": "words.txt", "key": "/words.txt" } ] } ] })";
    std::ofstream(b / "module.json") << R"({ "bundles": [ { "name": "module.bundle", "remote": true,
        "assets": [ { "file": "module.so", "key": "/module.bytes", "labels": ["GameAsset"] } ] } ] })";
    Catalog c = AssetPacker::PackManifests({a / "manifest.json", b / "module.json"}, content.Content());
    ASSERT_EQ(c.assets.size(), 2u);
    // Assets follow the order in which the manifests are passed.
    EXPECT_EQ(c.assets[0].key, "/words.txt");
    EXPECT_EQ(c.assets[1].key, "/module.bytes");
    EXPECT_TRUE(std::filesystem::exists(content.Content() / "base.bundle"));
    EXPECT_TRUE(std::filesystem::exists(content.Remote() / "module.bundle"));
    // A bundle name twice over the manifests is the catalog's error, as within one.
    EXPECT_THROW(AssetPacker::PackManifests({a / "manifest.json", a / "manifest.json"}, content.Root() / "out"),
                 System::FormatException);
}

}  // namespace
}  // namespace Norq::Platform
