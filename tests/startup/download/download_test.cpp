#include "startup/down_loader_assets_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "generated/assembly_norq_toolbox_di_inject.h"
#include "generated/generated_support.h"
#include "platform/log/engine_log.h"
#include "startup/support/log_lines.h"
#include "support/asset_content.h"
#include "support/fake_ui_manager.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/time/micro_coroutine.h"

namespace Main::Servers {
namespace {

using Norq::ContainerManager;
using Norq::Testing::AssetContent;
using Norq::Testing::FakeUIManager;
using Norq::Testing::LinesWith;
using Norq::Testing::RecordingLoadingPanel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::vector<std::string> kMarks{"需要下载游戏资源", "[DataPoint", "Complete", "[Error"};

// A remote "GameAsset" bundle spread over frames, the toolbox's loader helper from its
// registrar, a recording UI service, and the service built by its factory form.
struct Rig : AssetContent {
    Norq::Platform::ScopedLogCapture log;
    std::shared_ptr<FakeUIManager> ui = std::make_shared<FakeUIManager>();
    std::shared_ptr<MarletEngine::SceneObject> toolbox = MarletEngine::SceneObject::Create("GameToolbox");
    std::shared_ptr<Norq::Game::MicroCoroutine> micro = toolbox->AddComponent<Norq::Game::MicroCoroutine>();
    std::shared_ptr<DownLoaderAssetsService> service;

    Rig() {
        Pack({Bundle("base.bundle", {Text("/local.txt", "Assets/local.txt", "local", {"LocalOnly"})}),
              Bundle("game.bundle", {Text("/far.txt", "Assets/far.txt", std::string(64000, 'f'), {"GameAsset"})},
                     true)});
        settings.assetBytesPerFrame = 16000;
        Apply();
        const auto& collection = ContainerManager::BaseContainer()->ServiceCollection();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(collection, micro);
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<Norq::Game::IUIManager>(
            collection, std::shared_ptr<Norq::Game::IUIManager>(ui));
        NorqTool::DI::AssemblyNorq::ToolboxDiInject::Init();
        service = std::dynamic_pointer_cast<DownLoaderAssetsService>(
            Norq::Generated::Construct<DownLoaderAssetsService>(ContainerManager::BaseProvider()));
    }
    ~Rig() {
        Norq::Game::NorqLog::Reset();
        ContainerManager::ResetContainer();
    }
    std::shared_ptr<RecordingLoadingPanel> Panel() { return ui->Panel<RecordingLoadingPanel>(); }
    template <class Task>
    bool Finish(Task& task, int32_t frames = 200) {
        return driver.RunUntil([&] { return task.IsCompleted(); }, frames);
    }
};

TEST(DownloadTest, NothingToDownloadLoadsThePanelAndStops) {
    Rig rig;
    auto task = rig.service->CheckResources<RecordingLoadingPanel>("LocalOnly");
    ASSERT_TRUE(rig.Finish(task));
    EXPECT_NO_THROW(task.GetResult());
    EXPECT_THAT(LinesWith(rig.log.Sink(), kMarks), ElementsAre(HasSubstr("[Info 主工程] => 需要下载游戏资源 0")));
    EXPECT_THAT(rig.ui->journal, ElementsAre("load RecordingLoadingPanel"));
    EXPECT_FALSE(rig.Panel()->IsOpen());
}

TEST(DownloadTest, DownloadSendsItsDataPointsAndFeedsTheOpenPanel) {
    Rig rig;
    auto task = rig.service->CheckResources<RecordingLoadingPanel>("GameAsset");
    ASSERT_TRUE(rig.Finish(task));
    EXPECT_NO_THROW(task.GetResult());
    auto lines = LinesWith(rig.log.Sink(), kMarks);
    EXPECT_THAT(lines, ElementsAre(HasSubstr("需要下载游戏资源 64"), HasSubstr("[DataPoint  Game_Start_Update]"),
                                   "Complete", HasSubstr("[DataPoint  Game_End_Update]")));
    auto panel = rig.Panel();
    EXPECT_TRUE(panel->IsOpen());                 // stays open
    ASSERT_GE(panel->reports.size(), 3u);         // progress over several frames
    EXPECT_TRUE(panel->reports.back().isComplete);
    EXPECT_TRUE(std::filesystem::exists(rig.Cache() / "game.bundle"));
}

// A store that cannot deliver the bundle: missing on the server, or cut short.
TEST(DownloadTest, AFailedDownloadFaultsAfterTheLoaderCompletes) {
    for (const bool truncate : {false, true}) {
        SCOPED_TRACE(truncate ? "truncated" : "missing");
        Rig rig;
        const auto bundle = rig.Remote() / "game.bundle";
        if (truncate) {
            std::filesystem::resize_file(bundle, std::filesystem::file_size(bundle) / 2);
        } else {
            std::filesystem::remove(bundle);
        }
        auto task = rig.service->CheckResources<RecordingLoadingPanel>("GameAsset");
        ASSERT_TRUE(rig.Finish(task));
        EXPECT_ANY_THROW(task.GetResult());
        auto lines = LinesWith(rig.log.Sink(), kMarks);
        ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
        EXPECT_THAT(lines[1], HasSubstr("Game_Start_Update"));
        EXPECT_EQ(lines[2], "Complete");
        EXPECT_THAT(lines[3], HasSubstr("Game_End_Update"));
        EXPECT_THAT(lines[4], HasSubstr("[Error 主工程]"));
        EXPECT_THAT(lines[4], HasSubstr("game.bundle"));  // the store's error names the bundle
        EXPECT_FALSE(std::filesystem::exists(rig.Cache() / "game.bundle"));
    }
}

TEST(DownloadTest, AnUnloadablePanelFaultsBeforeTheSizeQuery) {
    Rig rig;
    rig.ui->failLoad = "no template for the panel";
    auto task = rig.service->CheckResources<RecordingLoadingPanel>("GameAsset");
    ASSERT_TRUE(rig.Finish(task));
    EXPECT_THROW(task.GetResult(), System::InvalidOperationException);
    EXPECT_THAT(LinesWith(rig.log.Sink(), kMarks),
                ElementsAre(AllOf(HasSubstr("[Error 主工程]"), HasSubstr("no template for the panel"))));
}

TEST(DownloadTest, CloseLoadingUiBeforeAnyLoaderDoesNothing) {
    Rig rig;
    rig.service->CloseLoadingUI();
    EXPECT_TRUE(rig.ui->journal.empty());
}

}  // namespace
}  // namespace Main::Servers
