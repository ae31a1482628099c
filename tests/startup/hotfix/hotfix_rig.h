/*
 * Sets up the surroundings of a hand-over, puts a module into the content, runs Init to its end
 * and reads back what the module logged. The constructor registers the fakes in the base
 * container; a test then packs, calls Run, and afterwards looks at the fakes, the log lines or the
 * count of new assemblies. Much of what is touched is process-wide (container, opcode map, event
 * bus, log configuration), so the destructor resets it, and two rigs must not be alive at once.
 */
#pragma once
// A hand-over rig: the asset store holding a test module (and its signature) as the
// game's content, fakes of the scene manager and the UI manager, a session service
// that records SetHandle, all in the base provider; HotfixInit runs on a virtual frame
// driver.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "network/base/opcode_type_map.h"
#include "platform/core/assembly.h"
#include "platform/hotupdate/hot_update_runtime.h"
#include "platform/log/engine_log.h"
#include "startup/hotfix/hotfix_init.h"
#include "support/asset_content.h"
#include "support/hotfix_fakes.h"
#include "toolbox/event/event_manager.h"
#include "toolbox/log/norq_log.h"

namespace Norq::Testing {

// A path that cannot be opened gives an empty vector, not an error. The stream-buffer iterators
// copy raw bytes; formatted reading would skip those that look like white space.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline std::string ModulePath(const std::string& name) { return std::string(NORQ_HOTFIX_TEST_MODULES) + "/" + name + ".so"; }

struct HotfixRig {
    // Declared first, so it is built before the other members and destroyed after them.
    Platform::ScopedLogCapture log;
    AssetContent content;
    // The rig and the container share these three objects, so a test can inspect the very
    // instances that were registered.
    std::shared_ptr<FakeSceneManager> scenes = std::make_shared<FakeSceneManager>();
    std::shared_ptr<HandOverUIManager> ui = std::make_shared<HandOverUIManager>();
    std::shared_ptr<RecordingSessionService> session = std::make_shared<RecordingSessionService>();
    std::vector<std::string> mainProjectLines;  // what the tag "主工程" writes
    std::shared_ptr<Main::HotfixInit> hotfix;
    // Taken before the constructor body runs, so modules loaded by earlier tests in the same
    // process are not counted as new.
    size_t assembliesBefore = System::Reflection::Assembly::GetAssemblies().size();

    HotfixRig() {
        Main::Network::OpcodeTypeMap::ResetForTests();
        session->InitNetSession();
        auto services = ContainerManager::BaseContainer()->ServiceCollection();
        // The casts choose the interface as the service type. TryAdd keeps a registration that is
        // already there, so the fakes take effect only if the base container has none for these
        // interfaces.
        ServiceCollectionDescriptorExtensions::TryAddSingleton(services, std::shared_ptr<Game::IGameSceneManager>(scenes));
        ServiceCollectionDescriptorExtensions::TryAddSingleton(services, std::shared_ptr<Game::IUIManager>(ui));
        ServiceCollectionDescriptorExtensions::TryAddSingleton(
            services, std::shared_ptr<Main::Network::ISessionService>(session));
        // The handler holds a raw pointer to this rig: no line may reach the tag once the rig is
        // gone, and a copied rig would not receive the lines.
        Game::NorqLog::GetOrCreateLogConfig("主工程")->SetOnLogHandle(
            System::Action<std::string>([this](std::string line) { mainProjectLines.push_back(std::move(line)); }));
    }
    ~HotfixRig() {
        hotfix.reset();
        Main::HotfixInit::ResetInstanceForTests();
        session->Dispose();
        ContainerManager::ResetContainer();
        Game::EventManager::ResetEventBus();
        Main::Network::OpcodeTypeMap::ResetForTests();
        Platform::HotUpdate::RuntimeApi::ResetForTests();
        Game::NorqLog::Reset();
    }

    // The content: the module image, its signature (the build's unless given; nullopt
    // leaves it out) and metadata images.
    void Pack(const std::vector<uint8_t>& image, std::optional<std::vector<uint8_t>> signature,
              std::vector<Platform::PackAsset> metadata = {}) {
        std::vector<Platform::PackAsset> assets;
        assets.push_back({"/hotfixproject_dll.bytes", "Assets/Hotfix/hotfixproject_dll.bytes", "MarletEngine.TextAsset",
                          {"GameAsset"}, image});
        // Only nullopt leaves the entry out; an empty vector still packs a signature of zero
        // bytes.
        if (signature) {
            assets.push_back({"/hotfixproject_dll.bytes.sig", "Assets/Hotfix/hotfixproject_dll.bytes.sig",
                              "MarletEngine.TextAsset", {"GameAsset"}, *signature});
        }
        for (auto& m : metadata) assets.push_back(std::move(m));
        content.Pack({AssetContent::Bundle("hotfix.bundle", std::move(assets))});
    }
    void PackModule(const std::string& name, std::vector<Platform::PackAsset> metadata = {}) {
        Pack(ReadFile(ModulePath(name)), ReadFile(ModulePath(name) + ".sig"), std::move(metadata));
    }

    // Runs Init to its end; the error it faulted with, or empty.
    std::exception_ptr Run() {
        hotfix = std::make_shared<Main::HotfixInit>();
        Game::ValueTask<> init = hotfix->Init();
        // EXPECT, because ASSERT cannot return from a function with a result. A run that does not
        // complete within the limit fails the test but still goes on to GetResult.
        EXPECT_TRUE(content.driver.RunUntil([&] { return init.IsCompleted(); }, 20));
        try {
            init.GetResult();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    // The module's own lines, "module: " taken off.
    std::vector<std::string> ModuleLines() {
        std::vector<std::string> out;
        for (const std::string& line : log.Sink().Texts()) {
            // Searching backwards from position 0 tests the start of the line only. The prefix has
            // 8 characters, so "module: Main" becomes "Main".
            if (line.rfind("module: ", 0) == 0) out.push_back(line.substr(8));
        }
        return out;
    }
    bool Logged(std::string_view fragment) { return log.Sink().Contains(fragment); }
    // The subtraction is unsigned, so it relies on the list never being shorter than at the start.
    size_t NewAssemblies() const { return System::Reflection::Assembly::GetAssemblies().size() - assembliesBefore; }
};

// GTEST_SKIP returns from the function it stands in, so use this directly in a test body; inside a
// helper it would leave only the helper.
#define NORQ_REQUIRE_SIGNED_MODULES()                                                    \
    if (!NORQ_BUILD_SIGNS_MODULES) GTEST_SKIP() << "NORQ_HOTFIX_PUBLIC_KEY is set: the build signs no module"

}  // namespace Norq::Testing
