#include <gtest/gtest.h>

#include <filesystem>

#include "platform/assets/asset_store.h"
#include "platform/engine/application.h"
#include "platform/engine/frame_driver.h"

namespace Norq::Platform {
namespace {

namespace fs = std::filesystem;

// The packed demo content, as the main job's host settings name it.
struct DemoContent {
    VirtualFrameDriver driver;
    fs::path cache = fs::temp_directory_path() / ("norq_demo_cache_" + std::to_string(::getpid()));
    DemoContent() {
        MarletEngine::ApplicationSettings s;
        s.assetCatalogPath = std::string(NORQ_DEMO_CONTENT) + "/catalog.json";
        s.assetRemoteUrl = "file://" + std::string(NORQ_DEMO_CONTENT) + "/remote";
        s.assetCacheFolder = cache.string();
        s.assetBytesPerFrame = 32768;
        MarletEngine::Application::Configure(s);
        AssetStore::Initialize();
    }
    ~DemoContent() { fs::remove_all(cache); }
};

TEST(DemoContentTest, LocalAssetsLoadAndTheGameContentDownloadsOverSeveralFrames) {
    DemoContent demo;
    auto words = AssetStore::LoadAssetAsync<MarletEngine::TextAsset>("/wordlibrary.txt");
    auto scenes = AssetStore::LoadResourceLocationsAsync("Scene", System::TypeOf<SceneInstance>());
    auto size = AssetStore::GetDownloadSizeAsync("GameAsset");
    demo.driver.Step();
    ASSERT_TRUE(words.Result());
    EXPECT_EQ(words.Result()->Text(), "坏人，骗子，外挂");
    EXPECT_EQ(scenes.Result().size(), 2u);
    EXPECT_GT(size.Result(), 32768 * 3);

    auto download = AssetStore::DownloadDependenciesAsync("GameAsset");
    int frames = 0;
    while (!download.IsDone() && frames < 100) {
        demo.driver.Step();
        ++frames;
    }
    EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_GT(frames, 3);

    auto garden = AssetStore::LoadSceneAsync("Garden");
    demo.driver.StepFrames(2);
    ASSERT_EQ(garden.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(garden.Result().Scene().RootCount(), 2);
    EXPECT_EQ(MarletEngine::Scenes::ActiveScene().Name(), "Garden");
}

}  // namespace
}  // namespace Norq::Platform
