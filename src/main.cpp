// The headless start-up on the bundled demo content: the first scene (bootstrap,
// consent window, crash-report object, UI manager with a canvas per layer, opening
// screen, camera), the demo game server in-process, and frames until the hot-update
// module ends the run.
//
//   norq_main [--consent=agree|disagree] [--data=<folder>] [--content=<folder>] [--timeout=<s>]
//
// Exit status: 0 the module's call succeeded; 1 an unhandled start-up error, a failed
// call or the watchdog; 2 consent refused; 3 the installed version is too old.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "demo/server/demo_endpoint.h"
#include "demo/server/demo_game_server.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/core/exceptions.h"
#include "platform/crash/crash_report_client.h"
#include "platform/engine/application.h"
#include "platform/engine/camera.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/host.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/preferences.h"
#include "platform/engine/unhandled_error.h"
#include "platform/java/headless_java_runtime.h"
#include "platform/log/engine_log.h"
#include "platform/sdks/simulated_channel_sdk.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "shell/screens/game_opening_ui.h"
#include "shell/screens/game_opening_ui_builder.h"
#include "startup/bootstrap.h"
#include "startup/protocol_window.h"
#include "startup/startup_settings.h"
#include "ui/ui_manager_component.h"

#ifndef NORQ_DEMO_CONTENT_DIR
#define NORQ_DEMO_CONTENT_DIR ""
#endif

namespace {

using MarletEngine::SceneObject;

struct Options {
    std::optional<bool> consent;  // agree: true
    std::string data;
    std::string content = NORQ_DEMO_CONTENT_DIR;
    int timeoutSeconds = 60;
};

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view name) -> std::optional<std::string> {
            if (!arg.starts_with(name)) return std::nullopt;
            return std::string(arg.substr(name.size()));
        };
        if (arg == "--consent=agree") {
            options.consent = true;
        } else if (arg == "--consent=disagree") {
            options.consent = false;
        } else if (auto v = value("--data=")) {
            options.data = *v;
        } else if (auto v = value("--content=")) {
            options.content = *v;
        } else if (auto v = value("--timeout=")) {
            try {
                options.timeoutSeconds = std::stoi(*v);
            } catch (const std::exception&) {
                return false;
            }
            if (options.timeoutSeconds <= 0) return false;
        } else {
            return false;
        }
    }
    return !options.content.empty();
}

// The engine log on a terminal: the tagged lines without their colour marks.
class TerminalSink final : public Norq::Platform::ILogSink {
public:
    void Write(Norq::Platform::LogChannel channel, std::string_view line) override {
        std::string plain;
        plain.reserve(line.size());
        for (size_t i = 0; i < line.size();) {
            const std::string_view rest = line.substr(i);
            if (rest.starts_with("<color") || rest.starts_with("</color")) {
                const size_t end = rest.find('>');
                if (end != std::string_view::npos) {
                    i += end + 1;
                    continue;
                }
            }
            plain += line[i++];
        }
        std::FILE* out = channel == Norq::Platform::LogChannel::Info ? stdout : stderr;
        std::fprintf(out, "%s\n", plain.c_str());
        std::fflush(out);
    }
};

// Asked only on a first run without --consent; no answer counts as a refusal.
bool AskConsent() {
    std::printf("用户协议：同意请输入 agree，不同意请输入 disagree\n");
    std::fflush(stdout);
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "agree" || answer == "同意" || answer == "y" || answer == "yes";
}

std::shared_ptr<MarletEngine::UI::Button> ButtonUnder(const std::shared_ptr<SceneObject>& parent, std::string name) {
    auto object = SceneObject::Create(std::move(name));
    object->GetTransform()->SetParent(parent->GetTransform());
    return object->AddComponent<MarletEngine::UI::Button>();
}

// The first scene, in the order its objects wake.
void BuildFirstScene(const std::optional<bool>& answer) {
    SceneObject::Create("Init")->AddComponent<Init>();

    // The consent window, inactive until wired, then shown; a given answer clicks its
    // button in the first frame.
    auto windowObject = SceneObject::Create("ProtocolWindow");
    windowObject->SetActive(false);
    auto window = windowObject->AddComponent<Main::MainProject::UI::ProtocolWindow>();
    window->Agree_Btn = ButtonUnder(windowObject, "Agree_Btn");
    window->NotAgree_Btn = ButtonUnder(windowObject, "NotAgree_Btn");
    windowObject->SetActive(true);
    if (answer) {
        const auto button = *answer ? window->Agree_Btn : window->NotAgree_Btn;
        Norq::Platform::MainThread::Post([button] {
            if (MarletEngine::Alive(button)) button->OnClick()->Invoke();
        });
    }

    SceneObject::Create(Main::MainProject::Settings::CrashReportObjectName())
        ->AddComponent<MarletEngine::CrashReports::CrashReportClient>();

    // The UI manager with one canvas per layer and its own UI camera, woken once wired.
    auto uiRoot = SceneObject::Create("UIManager");
    uiRoot->SetActive(false);
    auto manager = uiRoot->AddComponent<Norq::Game::UIManager>();
    auto uiCameraObject = SceneObject::Create("UICamera");
    uiCameraObject->GetTransform()->SetParent(uiRoot->GetTransform());
    manager->uiCamera = uiCameraObject->AddComponent<MarletEngine::Camera>();
    manager->uiCamera->SetRenderType(MarletEngine::CameraRenderType::Overlay);
    for (Norq::Game::UIType layer :
         {Norq::Game::UIType::MainUI, Norq::Game::UIType::PageUI, Norq::Game::UIType::WindowUI,
          Norq::Game::UIType::FloatUI, Norq::Game::UIType::LoadingUI, Norq::Game::UIType::ControllerUI}) {
        auto layerObject = SceneObject::Create(Norq::Game::ToText(layer));
        layerObject->GetTransform()->SetParent(uiRoot->GetTransform());
        manager->_canvasList.push_back({layerObject->AddComponent<MarletEngine::Canvas>(), layer});
    }
    uiRoot->SetActive(true);

    Main::MainProject::UI::GameOpeningUIBuilder::Build();

    auto camera = SceneObject::Create("Main Camera");
    camera->AddComponent<MarletEngine::Camera>();
    camera->AddComponent<AddUICamera>();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: norq_main [--consent=agree|disagree] [--data=<folder>] [--content=<folder>] "
                     "[--timeout=<seconds>]\n");
        return 64;
    }
    Norq::Platform::EngineLog::SetSink(std::make_shared<TerminalSink>());

    const std::filesystem::path content = std::filesystem::absolute(options.content);
    MarletEngine::ApplicationSettings settings;
    settings.companyName = "Norq";
    settings.productName = "Norq";
    settings.version = Main::MainProject::Settings::AppPackageVersion();
    if (!options.data.empty()) settings.persistentDataPath = std::filesystem::absolute(options.data).string();
    settings.assetCatalogPath = (content / "catalog.json").string();
    settings.assetRemoteUrl = "file://" + (content / "remote").string();
    // A small cap, so the local download spans frames and its progress shows.
    settings.assetBytesPerFrame = 16 * 1024;
    MarletEngine::Application::Configure(settings);
    // Each run downloads afresh; preferences stay (a second run skips the consent).
    const std::filesystem::path cache = std::filesystem::path(MarletEngine::Application::PersistentDataPath()) / "AssetCache";
    std::error_code ignored;
    std::filesystem::remove_all(cache, ignored);

    // The SDKs the start-up and its data points reach.
    auto java = Norq::Platform::HeadlessJavaRuntime::Create();
    Norq::Platform::IJavaRuntime::Install(java);
    auto channel = Norq::Platform::SimulatedChannelSdk::Install(java);
    Norq::Platform::AnalyticsSdk::Install(std::make_shared<Norq::Platform::AnalyticsSdk>());

    std::optional<bool> answer = options.consent;
    if (!answer && !MarletEngine::Preferences::HasKey(Main::MainProject::UI::ProtocolWindow::OnesKey)) {
        answer = AskConsent();
    }

    // Whatever escapes the start-up ends the run.
    Norq::Platform::UnhandledError::SetHook([](std::exception_ptr error) {
        std::fprintf(stderr, "未处理的错误: %s\n", System::ExceptionText(error).c_str());
        std::fflush(stderr);
        MarletEngine::Application::Quit(Main::StartupExit::Failed);
    });
    Main::MainProject::UI::GameOpeningUI::SetTextTrace(System::Action<const std::string&>([](const std::string& text) {
        std::printf("[开场界面] %s\n", text.c_str());
        std::fflush(stdout);
    }));

    Norq::Demo::DemoGameServer server;
    Norq::Platform::FrameHook serverPump;
    Norq::Platform::FrameHook watchdog;
    const auto started = std::chrono::steady_clock::now();
    Norq::Platform::RealtimeFrameDriver driver(60);
    const int status = driver.Run([&] {
        server.Start(Norq::Demo::DemoServerPort, "127.0.0.1");
        serverPump = Norq::Platform::EngineHost::AddFramePump("DemoGameServer", [&server] { server.Tick(); });
        watchdog = Norq::Platform::EngineHost::AddFramePump("Watchdog", [&] {
            if (std::chrono::steady_clock::now() - started < std::chrono::seconds(options.timeoutSeconds)) return;
            if (MarletEngine::Application::IsQuitting()) return;
            std::fprintf(stderr, "看门狗: 启动 %d 秒内没有结束\n", options.timeoutSeconds);
            MarletEngine::Application::Quit(Main::StartupExit::Failed);
        });
        BuildFirstScene(answer);
    });
    serverPump.Remove();
    watchdog.Remove();
    Main::MainProject::UI::GameOpeningUI::SetTextTrace({});
    Norq::Platform::UnhandledError::ResetHook();
    channel.reset();
    std::fflush(stdout);
    return status;
}
