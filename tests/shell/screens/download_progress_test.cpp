// The opening screen fed by the loader helper over a real (paced) download, as the
// start-up's content check drives it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "platform/core/format.h"
#include "platform/log/engine_log.h"
#include "screens_rig.h"
#include "shell/screens/game_opening_ui.h"
#include "shell/screens/game_opening_ui_builder.h"
#include "support/asset_content.h"
#include "support/ui_manager_stub.h"
#include "toolbox/assets/loader_helper.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/time/micro_coroutine.h"

namespace ShellTests {
namespace {

using Main::MainProject::UI::GameOpeningUI;
using Norq::ContainerManager;
using Norq::Game::LoaderType;
using Norq::Platform::AssetStore;

// Gives the test a public way to call OpenUI and drops the task it returns.
class OpenDownloadUI : public Main::MainProject::UI::LoadingUI::DownloadUI {
public:
    void Open() { (void)OpenUI(); }
};

// Members are built in the order they are declared, so toolbox must stay above micro, which is a
// component on it. The helper stays null until the constructor has registered the services.
struct DownloadRig : Norq::Testing::AssetContent {
    Norq::Platform::ScopedLogCapture log;
    std::shared_ptr<MarletEngine::SceneObject> toolbox = MarletEngine::SceneObject::Create("GameToolbox");
    std::shared_ptr<Norq::Game::MicroCoroutine> micro = toolbox->AddComponent<Norq::Game::MicroCoroutine>();
    std::shared_ptr<Norq::Game::LoaderHelper> helper;
    std::shared_ptr<OpenDownloadUI> panel = std::make_shared<OpenDownloadUI>();
    std::vector<std::string> trace;

    DownloadRig() {
        Pack({Bundle("game.bundle", {Text("/module", "Assets/module.bytes", std::string(200000, 'm'), {"GameAsset"})},
                     true)});
        // At 40000 bytes per frame the 200000-byte asset takes at least five frames (200000 /
        // 40000), so there are reports between the start and the end to look at.
        settings.assetBytesPerFrame = 40000;
        Apply();
        auto services = ContainerManager::BaseContainer()->ServiceCollection();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(services, micro);
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Services::IVersionService>(
            services, std::make_shared<FakeVersionService>());
        // The helper is handed only the UI manager, so the context must be set while it is built,
        // after the services have been registered.
        Norq::DiInjectHelper::SetServiceContext(ContainerManager::BaseProvider());
        helper = std::make_shared<Norq::Game::LoaderHelper>(std::make_shared<Norq::Testing::UIManagerStub>());
        Norq::DiInjectHelper::SetServiceContext(nullptr);
        // The hook is static and captures this rig, so it must not outlive it. That is why the
        // destructor resets GameOpeningUI.
        GameOpeningUI::SetTextTrace([this](const std::string& line) { trace.push_back(line); });
    }
    ~DownloadRig() {
        GameOpeningUI::ResetForTests();
        Norq::Game::NorqLog::Reset();
        ContainerManager::ResetContainer();
    }
};

// Follows one download from the asset store through the helper's Loader and the panel to the
// screen's text. The screen is built first, so that the trace begins with its checking line and
// the version.
TEST(DownloadProgressTest, ADownloadShowsItsMegabyteLinesUpToAHundredPercent) {
    DownloadRig rig;
    auto screen = Main::MainProject::UI::GameOpeningUIBuilder::Build();
    auto download = AssetStore::DownloadDependenciesAsync("GameAsset");
    rig.helper->AddAsyncOperationHandle(download);
    rig.driver.Step();  // the size is known once the download started
    const int64_t total = download.GetDownloadStatus().TotalBytes;
    // The bundle is larger than its payload. The check also stops the test early if the size is
    // not known yet, since the expected lines are built from it.
    ASSERT_GT(total, 200000);
    rig.panel->Open();
    auto task = rig.helper->Loader(rig.panel->OnLoadingUpdate, LoaderType::Download);
    // The limit of 100 makes a loader that never finishes fail the next assertion instead of
    // hanging the test.
    rig.driver.RunUntil([&] { return task.IsCompleted(); }, 100);
    ASSERT_TRUE(task.IsCompleted());
    // The screen shows a report on a frame of its own, so a few more frames let the last one
    // appear.
    rig.driver.StepFrames(3);

    // 0x1p-20f is 1 / 1048576, which turns bytes into megabytes: 200000 bytes would print as
    // 0.19Mb.
    const std::string totalText = System::Format("{0:0.00}Mb", static_cast<float>(total) * 0x1p-20f);
    // Three fixed lines and at least three progress lines.
    ASSERT_GE(rig.trace.size(), 6u);
    EXPECT_EQ(rig.trace[0], "正在检查游戏资源......");
    EXPECT_EQ(rig.trace[1], "Version : 1.5.2");
    EXPECT_EQ(rig.trace[2], "正在下载游戏资源......");
    int lastPercent = -1;
    for (size_t i = 3; i < rig.trace.size(); ++i) {
        SCOPED_TRACE(rig.trace[i]);
        EXPECT_THAT(rig.trace[i], ::testing::HasSubstr(" / " + totalText + "  ... "));
        // The percent starts four characters after the last "... ", and stoi stops at the percent
        // sign: "0.08Mb / 0.19Mb  ... 40% " gives 40.
        const auto dots = rig.trace[i].rfind("... ");
        const int percent = std::stoi(rig.trace[i].substr(dots + 4));
        // Equal values are allowed, because two lines may differ in their megabytes alone. The
        // start value of -1 lets a first line of 0 percent pass.
        EXPECT_GE(percent, lastPercent);
        lastPercent = percent;
    }
    EXPECT_THAT(rig.trace.back(), ::testing::EndsWith("  ... 100% "));
    EXPECT_FALSE(screen->IsDownloading());
    EXPECT_FLOAT_EQ(screen->_downloadScrollbar->Size(), 1.0f);
}

}  // namespace
}  // namespace ShellTests
