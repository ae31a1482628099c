#include <gtest/gtest.h>

#include "hotfix_rig.h"
#include "platform/core/exceptions.h"
#include "platform/hotupdate/metadata_image.h"

namespace Norq::Testing {
namespace {

using Strings = std::vector<std::string>;

std::string KindOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const System::Exception& e) {
        return e.GetType()->FullName();
    } catch (...) {
        return "?";
    }
}

// One entry-point variant of the test modules and what the hand-over makes of it.
struct EntryCase {
    const char* module;
    Strings lines;        // the module's lines, in order
    const char* error;    // the error kind's full name, or nullptr
    const char* message;  // part of its message
    bool hasUpdate;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.module; }

class HandOverTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(HandOverTest, EntryPointsRunInOrderBeforeTheScan) {
    NORQ_REQUIRE_SIGNED_MODULES();
    const EntryCase& c = GetParam();
    HotfixRig rig;
    rig.PackModule(c.module);
    std::exception_ptr error = rig.Run();

    EXPECT_EQ(rig.ModuleLines(), c.lines);
    EXPECT_TRUE(rig.Logged("scenes: Scene"));
    EXPECT_EQ(rig.NewAssemblies(), 1u) << "the module stays loaded whatever follows";
    ASSERT_NE(rig.hotfix->HotfixAssembly(), nullptr);
    EXPECT_EQ(rig.hotfix->HotfixUpdate() != nullptr, c.hasUpdate);
    if (!c.error) {
        EXPECT_FALSE(error);
        EXPECT_TRUE(rig.mainProjectLines.empty());
        return;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(KindOf(error), c.error);
    const std::string message = System::ExceptionMessage(error);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // The guard's one line: the message, a line feed, the stack trace.
    ASSERT_EQ(rig.mainProjectLines.size(), 1u);
    EXPECT_NE(rig.mainProjectLines[0].find(message + "\n"), std::string::npos) << rig.mainProjectLines[0];
}

const EntryCase kEntryCases[] = {
    {"hotfix_entries", {"StartUp", "Main", "scanned"}, nullptr, nullptr, true},
    {"hotfix_entries_no_startup", {"Main", "scanned"}, nullptr, nullptr, true},
    {"hotfix_entries_no_update", {"StartUp", "Main", "scanned"}, nullptr, nullptr, false},
    {"hotfix_entries_hidden", {"StartUp", "scanned"}, nullptr, nullptr, false},
    {"hotfix_entries_no_main_type", {}, "System.NullReferenceException", "Hotfix.HotfixMain", false},
    {"hotfix_entries_overloaded_main", {"StartUp"}, "System.Reflection.AmbiguousMatchException", "Ambiguous", false},
    {"hotfix_entries_main_throws", {"StartUp"}, "Hotfix.GameRuleException", "the garden is closed", false},
};
INSTANTIATE_TEST_SUITE_P(Modules, HandOverTest, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.module); });

TEST(HandOverTest, UpdateCallsTheModulesUpdateOnlyWhenItHasOne) {
    NORQ_REQUIRE_SIGNED_MODULES();
    HotfixRig rig;
    rig.PackModule("hotfix_entries");
    ASSERT_FALSE(rig.Run());
    rig.hotfix->Update();
    rig.hotfix->Update();
    EXPECT_EQ(rig.ModuleLines(), (Strings{"StartUp", "Main", "scanned", "Update", "Update"}));
}

TEST(HandOverTest, WithoutAnUpdateEntryUpdateDoesNothing) {
    NORQ_REQUIRE_SIGNED_MODULES();
    HotfixRig rig;
    rig.PackModule("hotfix_entries_no_update");
    ASSERT_FALSE(rig.Run());
    rig.hotfix->Update();
    EXPECT_EQ(rig.ModuleLines(), (Strings{"StartUp", "Main", "scanned"}));
}

TEST(HandOverTest, TheMainProjectTagKeepsOnlyErrorsFromTheHandOverOn) {
    NORQ_REQUIRE_SIGNED_MODULES();
    HotfixRig rig;
    rig.PackModule("hotfix_entries");
    ASSERT_FALSE(rig.Run());
    Game::NorqLog::Info("主工程", "需要下载游戏资源 1");
    Game::NorqLog::Warning("主工程", "warning");
    Game::NorqLog::Error("主工程", "an error");
    Game::NorqLog::Fatal("主工程", "a fatal one");
    ASSERT_EQ(rig.mainProjectLines.size(), 2u);
    EXPECT_NE(rig.mainProjectLines[0].find("an error"), std::string::npos);
    EXPECT_NE(rig.mainProjectLines[1].find("a fatal one"), std::string::npos);
}

TEST(HandOverTest, TheHandOverFinishesWhenItsObjectIsDroppedWhileItWaits) {
    NORQ_REQUIRE_SIGNED_MODULES();
    HotfixRig rig;
    rig.PackModule("hotfix_entries");
    Game::ValueTask<> init = std::make_shared<Main::HotfixInit>()->Init();  // waits for the store
    ASSERT_FALSE(init.IsCompleted());
    EXPECT_TRUE(rig.content.driver.RunUntil([&] { return init.IsCompleted(); }, 20));
    EXPECT_NO_THROW(init.GetResult());
    EXPECT_EQ(rig.ModuleLines(), (Strings{"StartUp", "Main", "scanned"}));
}

TEST(HandOverTest, InstanceIsMadeOnceFromTheBaseProvider) {
    HotfixRig rig;
    const auto& first = Main::HotfixInit::Instance();
    EXPECT_EQ(Main::HotfixInit::Instance(), first);
    Main::HotfixInit::ResetInstanceForTests();
    // Without a scene manager the constructor raises the resolution error.
    ContainerManager::ResetContainer();
    EXPECT_THROW(Main::HotfixInit::Instance(), System::Exception);
}

// Content whose module must be refused before any of it runs.
struct RefusedContent {
    const char* name;
    std::optional<std::vector<uint8_t>> (*signature)(const std::vector<uint8_t>& image);
    std::vector<uint8_t> (*image)(std::vector<uint8_t> image);
    const char* why;
};

std::vector<uint8_t> Same(std::vector<uint8_t> image) { return image; }
std::optional<std::vector<uint8_t>> BuildSignature(const std::vector<uint8_t>&) {
    return ReadFile(ModulePath("hotfix_entries") + ".sig");
}

const RefusedContent kRefused[] = {
    {"no signature asset", [](const std::vector<uint8_t>&) -> std::optional<std::vector<uint8_t>> { return std::nullopt; },
     Same, "no signature asset \"/hotfixproject_dll.bytes.sig\""},
    {"empty signature asset",
     [](const std::vector<uint8_t>&) -> std::optional<std::vector<uint8_t>> { return std::vector<uint8_t>(); }, Same,
     "is empty"},
    {"a byte of the module changed", BuildSignature,
     [](std::vector<uint8_t> image) {
         image[image.size() / 2] ^= 0x40;
         return image;
     },
     "does not match"},
    {"another module's signature",
     [](const std::vector<uint8_t>&) -> std::optional<std::vector<uint8_t>> {
         return ReadFile(ModulePath("hotfix_entries_no_update") + ".sig");
     },
     Same, "does not match"},
};

TEST(HandOverTest, ARefusedModuleStopsTheHandOverAndNothingOfItLoads) {
    NORQ_REQUIRE_SIGNED_MODULES();
    const std::vector<uint8_t> image = ReadFile(ModulePath("hotfix_entries"));
    for (const RefusedContent& c : kRefused) {
        SCOPED_TRACE(c.name);
        HotfixRig rig;
        rig.Pack(c.image(image), c.signature(image));
        std::exception_ptr error = rig.Run();
        ASSERT_TRUE(error);
        EXPECT_EQ(KindOf(error), "System.Security.Cryptography.CryptographicException");
        const std::string message = System::ExceptionMessage(error);
        EXPECT_EQ(message.rfind("hot-update module refused: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
        ASSERT_EQ(rig.mainProjectLines.size(), 1u);
        EXPECT_NE(rig.mainProjectLines[0].find(message), std::string::npos);
        EXPECT_EQ(rig.NewAssemblies(), 0u);
        EXPECT_EQ(rig.hotfix->HotfixAssembly(), nullptr);
        EXPECT_TRUE(rig.ModuleLines().empty());
        EXPECT_FALSE(rig.Logged("LoadMetadataForAOTAssembly"));
    }
}

TEST(HandOverTest, AMissingModuleAssetFailsTheHandOver) {
    HotfixRig rig;
    rig.content.Pack({AssetContent::Bundle("empty.bundle", {AssetContent::Text("/other.txt", "Assets/other.txt", "x")})});
    std::exception_ptr error = rig.Run();
    ASSERT_TRUE(error);
    EXPECT_EQ(rig.mainProjectLines.size(), 1u);
    EXPECT_EQ(rig.NewAssemblies(), 0u);
}

Platform::PackAsset MetadataAsset(const std::string& file, std::vector<uint8_t> bytes) {
    return {"/metadata/" + file, "Assets/Metadata/" + file + ".bytes", "MarletEngine.TextAsset", {"Metadata"},
            std::move(bytes)};
}
std::vector<uint8_t> MetadataImage(std::string_view name) {
    const std::string payload = "generic instances";
    return Platform::HotUpdate::MetadataImageFormat::Build(name,
                                                           std::vector<uint8_t>(payload.begin(), payload.end()));
}

TEST(HandOverTest, MetadataImagesAreRegisteredInStoreOrderAndRejectionsOnlyReported) {
    NORQ_REQUIRE_SIGNED_MODULES();
    HotfixRig rig;
    std::vector<uint8_t> broken = MetadataImage("System");
    broken[1] = 'X';
    rig.PackModule("hotfix_entries", {MetadataAsset("mscorlib", MetadataImage("mscorlib")),
                                      MetadataAsset("broken", broken),
                                      MetadataAsset("again", MetadataImage("mscorlib"))});
    ASSERT_FALSE(rig.Run());
    Strings registrations;
    for (const std::string& line : rig.log.Sink().Texts()) {
        if (line.rfind("LoadMetadataForAOTAssembly", 0) == 0) registrations.push_back(line);
    }
    EXPECT_EQ(registrations, (Strings{"LoadMetadataForAOTAssembly:mscorlib. ret:OK",
                                      "LoadMetadataForAOTAssembly:broken. ret:BAD_MAGIC",
                                      "LoadMetadataForAOTAssembly:again. ret:ALREADY_REGISTERED"}));
    auto images = Platform::HotUpdate::RuntimeApi::RegisteredMetadata();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].mode, Platform::HotUpdate::HomologousImageMode::SuperSet);
    EXPECT_EQ(rig.ModuleLines(), (Strings{"StartUp", "Main", "scanned"}));
}

TEST(HandOverTest, WithoutMetadataNothingIsRegisteredAndTheHandOverGoesOn) {
    NORQ_REQUIRE_SIGNED_MODULES();
    HotfixRig rig;
    rig.PackModule("hotfix_entries");
    ASSERT_FALSE(rig.Run());
    EXPECT_FALSE(rig.Logged("LoadMetadataForAOTAssembly"));
    EXPECT_TRUE(Platform::HotUpdate::RuntimeApi::RegisteredMetadata().empty());
    EXPECT_EQ(rig.ModuleLines(), (Strings{"StartUp", "Main", "scanned"}));
}

}  // namespace
}  // namespace Norq::Testing
