// The headless start-up on the bundled demo content: the first scene (bootstrap,
// consent window, crash-report object, UI manager with a canvas per layer, opening
// screen, camera), the demo game server in-process, and frames until the hot-update
// module ends the run.
//
//   norq_main [--consent=agree|disagree] [--data=<folder>] [--content=<folder>] [--timeout=<s>]
//             [--server-port=<n>]
//
// The server listens on the fixed demo port unless --server-port names another (0: any
// free one, so runs side by side never collide: each run also downloads into a content
// cache of its own, and preference writes never meet).
//
// Exit status: 0 the module's call succeeded; 1 an unhandled start-up error, a failed
// call, a server that cannot listen or the watchdog; 2 consent refused; 3 the installed
// version is too old; 64 a bad option; 128 + the signal after SIGINT, SIGTERM or SIGHUP
// (a second one of a kind ends the process at once). The last line says which, in plain
// words.

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The whole text as a decimal number: digits only, no sign or spaces.
std::optional<int> Number(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

struct Options {
    std::optional<bool> consent;  // agree: true
    std::string data;
    std::string content = NORQ_DEMO_CONTENT_DIR;
    int timeoutSeconds = 60;
    uint16_t serverPort = Norq::Demo::DemoServerPort;
};

// "" when every option is understood, otherwise what is wrong.
std::string Parse(int argc, char** argv, Options& options) {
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
            if (v->empty()) return "--content wants a folder";
            options.content = *v;
        } else if (auto v = value("--timeout=")) {
            const auto seconds = Number(*v);
            if (!seconds || *seconds <= 0) return "--timeout wants a whole number of seconds above 0, not '" + *v + "'";
            options.timeoutSeconds = *seconds;
        } else if (auto v = value("--server-port=")) {
            const auto port = Number(*v);
            if (!port || *port < 0 || *port > 65535) return "--server-port wants a port from 0 to 65535, not '" + *v + "'";
            options.serverPort = static_cast<uint16_t>(*port);
        } else {
            return "unknown option '" + std::string(arg) + "'";
        }
    }
    if (options.content.empty()) return "no demo content was built in: give --content=<folder>";
    return "";
}

// Why the run ends, for its last line: the first reason given stands, as the first
// quit request's status does.
struct Ending {
    std::string reason;
    std::string login;  // the module's answer line
};
Ending& TheEnding() {
    static Ending ending;
    return ending;
}

void EndRun(int status, std::string reason) {
    if (MarletEngine::Application::IsQuitting()) return;
    TheEnding().reason = std::move(reason);
    MarletEngine::Application::Quit(status);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// SIGINT, SIGTERM and SIGHUP end the run through its normal end (summary, cache
// removed): the handler only records the signal, a frame pump ends the run. The
// handler is reset once it ran, so a second signal of the kind ends the process at once.
volatile std::sig_atomic_t caughtSignal = 0;
extern "C" void OnStopSignal(int signal) { caughtSignal = signal; }
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// `interruptReads`: a blocking read (the consent question) returns at the signal
// instead of going on waiting.
void CatchStopSignals(bool interruptReads) {
    for (const int signal : kStopSignals) {
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | (interruptReads ? 0 : SA_RESTART);
        if (caughtSignal == 0) ::sigaction(signal, &action, nullptr);
    }
}

std::string SignalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
    }
}

// The last line of the run: what happened and the exit code.
void PrintSummary(int status) {
    const Ending& ending = TheEnding();
    std::string reason = ending.reason;
    if (reason.empty()) {
        switch (status) {
        case 0: reason = ending.login.empty() ? "the start-up ended" : "the demo module logged in on the demo game server"; break;
        case Main::StartupExit::Disagreed: reason = "consent refused"; break;
        case Main::StartupExit::OutdatedVersion: {
            const auto opened = MarletEngine::Application::OpenedUrls();
            reason = "the installed version is older than the version record (/version.asset) accepts; opened the "
                     "download page " + (opened.empty() ? std::string("(none)") : opened.back());
            break;
        }
        default: reason = ending.login.empty() ? "the start-up failed (see the error above)" : "the login failed"; break;
        }
    }
    if (!ending.login.empty()) reason += " (" + ending.login + ")";
    std::FILE* out = status == 0 ? stdout : stderr;
    std::fflush(stdout);
    std::fprintf(out, "norq_main: %s: %s; exit code %d\n", status == 0 ? "done" : "stopped", reason.c_str(), status);
    std::fflush(out);
}

// The engine log on a terminal: the tagged lines without their colour marks. Remembers
// the module's login answer for the summary.
class TerminalSink final : public Norq::Platform::ILogSink {
public:
    void Write(Norq::Platform::LogChannel channel, std::string_view line) override {
        if (line.starts_with("登录成功") || line.starts_with("登录失败")) TheEnding().login = FirstLine(std::string(line));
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

// Asked only on a first run without --consent; no answer counts as a refusal. Sets
// `refusal` to how the user refused.
bool AskConsent(std::string& refusal) {
    std::printf("用户协议：同意请输入 agree，不同意请输入 disagree\n");
    std::fflush(stdout);
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        if (caughtSignal != 0) return false;  // interrupted, not the end of the input
        refusal = "consent refused: the input ended at the consent question, which counts as a refusal";
        std::fprintf(stderr, "norq_main: the input ended before an answer to the consent question: counted as a refusal\n");
        return false;
    }
    if (answer == "agree" || answer == "同意" || answer == "y" || answer == "yes") return true;
    refusal = "consent refused (answer '" + answer + "'; agree, 同意, y or yes consent)";
    return false;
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

// The run's own content cache, gone with the run: a run never downloads into a folder
// another run is using or removing. In $TMPDIR, else /tmp.
class RunCache {
public:
    RunCache() {
        const char* variable = std::getenv("TMPDIR");
        const bool fromVariable = variable && *variable;
        const std::string folder = fromVariable ? variable : "/tmp";
        std::string pattern = (std::filesystem::path(folder) / "norq-content-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make the run's content cache folder in " + folder +
                                     (fromVariable ? " (named by $TMPDIR)" : "") + ": " + std::strerror(errno));
        }
        path_ = pattern;
    }
    ~RunCache() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RunCache(const RunCache&) = delete;
    RunCache& operator=(const RunCache&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

int Run(const Options& options) {
    CatchStopSignals(false);
    Norq::Platform::EngineLog::SetSink(std::make_shared<TerminalSink>());

    // The server binds first and the module learns its port from the environment,
    // written here while this is the only thread (setenv is not safe beside getenv).
    Norq::Demo::DemoGameServer server;
    try {
        server.Start(options.serverPort, "127.0.0.1");
    } catch (...) {
        const std::string port = std::to_string(options.serverPort);
        std::fprintf(stderr, "norq_main: the demo game server cannot listen on UDP port %s of 127.0.0.1: %s\n",
                     port.c_str(), FirstLine(System::ExceptionText(std::current_exception())).c_str());
        TheEnding().reason = "the demo game server cannot listen on UDP port " + port + " (" +
                             FirstLine(System::ExceptionMessage(std::current_exception())) +
                             "); choose another with --server-port=<n> (0: any free port)";
        return Main::StartupExit::Failed;
    }
    ::setenv(Norq::Demo::DemoServerPortVariable, std::to_string(server.Port()).c_str(), 1);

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

    // The SDKs the start-up and its data points reach.
    auto java = Norq::Platform::HeadlessJavaRuntime::Create();
    Norq::Platform::IJavaRuntime::Install(java);
    auto channel = Norq::Platform::SimulatedChannelSdk::Install(java);
    Norq::Platform::AnalyticsSdk::Install(std::make_shared<Norq::Platform::AnalyticsSdk>());

    std::optional<bool> answer = options.consent;
    std::string refusal = "consent refused (--consent=disagree)";
    if (!answer && !MarletEngine::Preferences::HasKey(Main::MainProject::UI::ProtocolWindow::OnesKey)) {
        CatchStopSignals(true);
        answer = AskConsent(refusal);
    }
    if (caughtSignal != 0) {
        TheEnding().reason = "interrupted by " + SignalName(caughtSignal) + " before the start-up";
        return 128 + caughtSignal;
    }
    CatchStopSignals(false);
    if (answer == false) TheEnding().reason = refusal;  // the disagree button ends the run

    // Each run downloads afresh into a cache of its own, made once the user answered;
    // preferences stay (a second run skips the consent).
    std::optional<RunCache> cache;
    try {
        cache.emplace();
    } catch (const std::exception& e) {
        TheEnding().reason = e.what();
        return Main::StartupExit::Failed;
    }
    settings.assetCacheFolder = cache->Path().string();
    MarletEngine::Application::Configure(settings);

    // Whatever escapes the start-up ends the run.
    Norq::Platform::UnhandledError::SetHook([](std::exception_ptr error) {
        const std::string text = System::ExceptionText(error);
        std::fprintf(stderr, "未处理的错误: %s\n", text.c_str());
        std::fflush(stderr);
        EndRun(Main::StartupExit::Failed, "the start-up stopped on an error: " + FirstLine(text));
    });
    Main::MainProject::UI::GameOpeningUI::SetTextTrace(System::Action<const std::string&>([](const std::string& text) {
        std::printf("[开场界面] %s\n", text.c_str());
        std::fflush(stdout);
    }));

    Norq::Platform::FrameHook serverPump;
    Norq::Platform::FrameHook watchdog;
    Norq::Platform::FrameHook signalPump;
    const auto started = std::chrono::steady_clock::now();
    Norq::Platform::RealtimeFrameDriver driver(60);
    const int status = driver.Run([&] {
        serverPump = Norq::Platform::EngineHost::AddFramePump("DemoGameServer", [&server] { server.Tick(); });
        watchdog = Norq::Platform::EngineHost::AddFramePump("Watchdog", [&] {
            if (std::chrono::steady_clock::now() - started < std::chrono::seconds(options.timeoutSeconds)) return;
            if (MarletEngine::Application::IsQuitting()) return;
            std::fprintf(stderr, "看门狗: 启动 %d 秒内没有结束\n", options.timeoutSeconds);
            EndRun(Main::StartupExit::Failed,
                   "the start-up did not end within " + std::to_string(options.timeoutSeconds) + " s (--timeout)");
        });
        signalPump = Norq::Platform::EngineHost::AddFramePump("StopSignals", [] {
            if (const int signal = caughtSignal; signal != 0) EndRun(128 + signal, "interrupted by " + SignalName(signal));
        });
        BuildFirstScene(answer);
    });
    serverPump.Remove();
    watchdog.Remove();
    signalPump.Remove();
    Main::MainProject::UI::GameOpeningUI::SetTextTrace({});
    Norq::Platform::UnhandledError::ResetHook();
    channel.reset();
    std::fflush(stdout);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::string wrong = Parse(argc, argv, options); !wrong.empty()) {
        std::fprintf(stderr,
                     "usage: norq_main [--consent=agree|disagree] [--data=<folder>] [--content=<folder>] "
                     "[--timeout=<seconds>] [--server-port=<n>]\n"
                     "norq_main: stopped: %s; exit code 64\n",
                     wrong.c_str());
        return 64;
    }
    const int status = Run(options);
    PrintSummary(status);
    return status;
}
