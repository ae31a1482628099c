#pragma once
// A first scene on the headless host: packed content (the version record, the word
// list, a remote "GameAsset" bundle; no hot-update module unless a test adds one), a
// recording UI service and SDK bridge, the analytics, online-services and crash-report
// stand-ins, and a journal of the data points with what had happened when each was sent.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "network/base/opcode_type_map.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/console/debug_console.h"
#include "platform/crash/crash_report_client.h"
#include "platform/engine/host.h"
#include "platform/engine/preferences.h"
#include "platform/engine/scenes.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "platform/services/online_services.h"
#include "platform/ui/selectable.h"
#include "sdk/sdk_service.h"
#include "shell/screens/game_opening_ui.h"
#include "startup/bootstrap.h"
#include "startup/game_version.h"
#include "startup/hotfix/hotfix_init.h"
#include "startup/protocol_window.h"
#include "startup/startup_settings.h"
#include "startup/support/log_lines.h"
#include "support/asset_content.h"
#include "support/fake_ui_manager.h"
#include "support/host_pump.h"
#include "support/recording_control.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/startup/start_up_toolbox.h"
#include "toolbox/time/timer.h"

namespace StartupTests {

using MarletEngine::SceneObject;

struct StartupContent {
    std::string record = R"({"version": "1.0.0.0", "state": 0, "openConsole": false, "Hosts": ["127.0.0.1"], "Index": 0})";
    bool remoteGameAsset = true;
    bool wordList = true;
};

struct StartupRig : Norq::Testing::AssetContent {
    Norq::Platform::ScopedLogCapture log;
    Norq::Platform::ScopedAnalyticsSdk analytics;
    std::shared_ptr<Plugins::Tests::RecordingControl> control = std::make_shared<Plugins::Tests::RecordingControl>();
    std::shared_ptr<Norq::Testing::FakeUIManager> ui = std::make_shared<Norq::Testing::FakeUIManager>();
    std::vector<std::string> unhandled;
    // "Game_Start a0 o0 c0": the key, then whether analytics, online services and the
    // crash-report client were initialised when it was sent.
    std::vector<std::string> dataPoints;
    std::shared_ptr<Init> bootstrap;

    explicit StartupRig(const StartupContent& content = StartupContent()) {
        std::vector<Norq::Platform::PackAsset> base{
            Of("Main.MainProject.GameVersion", "/version.asset", "Assets/version.asset", content.record)};
        if (content.wordList) base.push_back(Text("/wordlibrary.txt", "Assets/wordlibrary.txt", "坏词，脏话"));
        std::vector<Norq::Platform::PackBundle> bundles{Bundle("base.bundle", base)};
        if (content.remoteGameAsset) {
            bundles.push_back(Bundle("game.bundle", {Text("/far.txt", "Assets/far.txt", std::string(40000, 'f'), {"GameAsset"})}, true));
        }
        Pack(bundles);
        settings.assetBytesPerFrame = 10000;
        Apply();
        Norq::Platform::UnhandledError::SetHook([this](std::exception_ptr e) { unhandled.push_back(System::ExceptionMessage(e)); });
        MarletEngine::Services::OnlineServices::ResetForTests();
        MarletEngine::CrashReports::CrashReportClient::ResetForTests();
        Norq::Platform::DebugConsole::ResetForTests();
        control->onDataPoint = [this] {
            const std::string& call = control->calls.back();  // DataPoint("Game_Start", "开始游戏")
            const std::string key = call.substr(11, call.find('"', 11) - 11);
            dataPoints.push_back(key + " a" + std::to_string(analytics.Sdk().Initialized()) + " o" +
                                 std::to_string(MarletEngine::Services::OnlineServices::Initialized()) + " c" +
                                 std::to_string(MarletEngine::CrashReports::CrashReportClient::InitializeCount()));
        };
        const auto& collection = Norq::ContainerManager::BaseContainer()->ServiceCollection();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<Plugins::ISDKService>(
            collection, std::make_shared<Plugins::SDKService>(control));
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<Norq::Game::IUIManager>(
            collection, std::shared_ptr<Norq::Game::IUIManager>(ui));
    }
    ~StartupRig() {
        bootstrap.reset();
        Init::ResetForTests();
        Main::HotfixInit::ResetInstanceForTests();
        Main::MainProject::GameInfo::ResetForTests();
        Main::MainProject::UI::GameOpeningUI::ResetForTests();
        Norq::StartUpToolbox::ResetForTests();
        Norq::Game::Timer::ResetForTests();
        Main::Network::OpcodeTypeMap::ResetForTests();
        Norq::Game::NorqLog::Reset();
        Norq::ContainerManager::ResetContainer();
        Norq::Platform::UnhandledError::ResetHook();
        MarletEngine::Services::OnlineServices::ResetForTests();
        MarletEngine::CrashReports::CrashReportClient::ResetForTests();
        Norq::Platform::DebugConsole::ResetForTests();
    }

    void AddCrashReportObject() {
        SceneObject::Create(Main::MainProject::Settings::CrashReportObjectName())
            ->AddComponent<MarletEngine::CrashReports::CrashReportClient>();
    }
    // The consent window with its two buttons, woken once wired.
    std::shared_ptr<Main::MainProject::UI::ProtocolWindow> AddConsentWindow() {
        auto object = SceneObject::Create("ProtocolWindow");
        object->SetActive(false);
        auto window = object->AddComponent<Main::MainProject::UI::ProtocolWindow>();
        window->Agree_Btn = SceneObject::Create("Agree")->AddComponent<MarletEngine::UI::Button>();
        window->NotAgree_Btn = SceneObject::Create("NotAgree")->AddComponent<MarletEngine::UI::Button>();
        object->SetActive(true);
        return window;
    }
    void AddBootstrap() { bootstrap = SceneObject::Create("Init")->AddComponent<Init>(); }
    // The usual first scene: crash-report object, then the bootstrap.
    void Launch() {
        AddCrashReportObject();
        AddBootstrap();
    }
    void Run(int32_t frames) { driver.StepFrames(frames); }
    // Frames until the start-up has stopped (an unhandled error or a quit) and the word
    // list, when it started loading, has been built (on a worker, so real time passes).
    bool RunToEnd() {
        const bool ended = Norq::Testing::PumpUntil(driver, [&] {
            const bool stopped = !unhandled.empty() || driver.HasQuit();
            const bool wordsSettled = !log.Sink().Contains("下載完成") || log.Sink().Contains("敏感词词库初始化加载完成") ||
                                      log.Sink().Contains("/wordlibrary.txt");
            return stopped && wordsSettled;
        });
        driver.StepFrames(2);  // what waits on a finished worker task resumes at a frame start
        return ended;
    }
    std::vector<std::string> Lines(const std::vector<std::string>& fragments) {
        return Norq::Testing::LinesWith(log.Sink(), fragments);
    }
    int32_t Count(const std::string& key) {
        int32_t n = 0;
        for (const auto& d : dataPoints) n += d.starts_with(key + " ");
        return n;
    }
};

}  // namespace StartupTests
