/*
 * Gives a test its own folder tree and an asset store that reads from it. The constructor creates
 * the folder and configures the application, the static helpers describe assets and bundles, and
 * Pack writes them out and initialises the store. After that a test starts its loads and steps the
 * virtual driver with RunUntilDone. The destructor deletes the whole tree, so paths taken from the
 * object are no use after it.
 */
#pragma once
// Content for asset-store tests: bundles packed into a fresh folder, the host settings
// pointing at it, and the store initialised, on a virtual frame driver.
//
//   AssetContent content;
//   content.Pack({AssetContent::Bundle("base.bundle", {AssetContent::Text("/words.txt", "Assets/words.txt", "a，b")})});
//   auto load = AssetStore::LoadAssetAsync<MarletEngine::TextAsset>("/words.txt");
//   content.RunUntilDone(load);

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/asset_packer.h"
#include "platform/assets/asset_store.h"
#include "platform/engine/application.h"
#include "platform/engine/frame_driver.h"

namespace Norq::Testing {

class AssetContent {
public:
    AssetContent() {
        std::random_device rd;
        // The process id and a random number keep test processes running side by side, and several
        // instances in one process, out of each other's folders.
        root_ = std::filesystem::temp_directory_path() /
                ("norq_assets_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(root_);
        settings.persistentDataPath = (root_ / "data").string();
        settings.assetCacheFolder = (root_ / "cache").string();
        settings.assetRemoteUrl = "file://" + (root_ / "content" / "remote").string();
        MarletEngine::Application::Configure(settings);
    }
    ~AssetContent() {
        // The overload taking an error_code reports a failed removal there instead of throwing,
        // which inside a destructor would end the test process.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // The destructor removes the folder, so a copy would delete it while the other object still
    // uses it.
    AssetContent(const AssetContent&) = delete;
    AssetContent& operator=(const AssetContent&) = delete;

    // The text becomes the asset's bytes unchanged and without a terminating zero, so UTF-8 passes
    // through as written.
    static Platform::PackAsset Text(std::string key, std::string id, std::string_view text,
                                    std::vector<std::string> labels = {}) {
        return {std::move(key), std::move(id), "MarletEngine.TextAsset", std::move(labels),
                std::vector<uint8_t>(text.begin(), text.end())};
    }
    // Like Text, but the caller names the type and supplies the content as JSON. The JSON is not
    // checked here.
    static Platform::PackAsset Of(std::string type, std::string key, std::string id, std::string_view json,
                                  std::vector<std::string> labels = {}) {
        return {std::move(key), std::move(id), std::move(type), std::move(labels),
                std::vector<uint8_t>(json.begin(), json.end())};
    }

    static Platform::PackBundle Bundle(std::string name, std::vector<Platform::PackAsset> assets, bool remote = false,
                                       std::string converter = {}) {
        Platform::PackBundle b;
        b.name = std::move(name);
        b.remote = remote;
        b.converter = std::move(converter);
        b.assets = std::move(assets);
        return b;
    }

    // Packs into <root>/content, points the settings at it and loads the catalog.
    Platform::Catalog Pack(const std::vector<Platform::PackBundle>& bundles) {
        Platform::Catalog catalog = Platform::AssetPacker::Pack(bundles, Content());
        // Initialize takes no path, so the catalog path has to be in the applied settings before
        // the store starts. Swapping these steps would start it with the earlier settings.
        settings.assetCatalogPath = (Content() / "catalog.json").string();
        Apply();
        Platform::AssetStore::Initialize();
        return catalog;
    }
    // After changing `settings`.
    void Apply() const { MarletEngine::Application::Configure(settings); }

    // The frame limit keeps a load that does not finish from hanging the test. The handle is
    // captured by reference and must outlive the call, which it does because the call is
    // synchronous.
    template <class Handle>
    bool RunUntilDone(const Handle& handle, int32_t maxFrames = 50) {
        return driver.RunUntil([&] { return handle.IsDone(); }, maxFrames);
    }

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Content() const { return root_ / "content"; }
    std::filesystem::path Remote() const { return root_ / "content" / "remote"; }
    std::filesystem::path Cache() const { return root_ / "cache"; }

    // First: the driver resets the host (and so the settings and the store).
    Platform::VirtualFrameDriver driver;
    // Edits here reach the application only when Apply or Pack passes them to Configure.
    MarletEngine::ApplicationSettings settings;

private:
    std::filesystem::path root_;
};

}  // namespace Norq::Testing
