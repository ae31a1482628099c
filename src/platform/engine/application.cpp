/*
 * Answers queries about the application, device and screen from one shared settings object, which
 * Configure replaces as a whole and ResetApplication returns to its defaults. Quit requests go to
 * the engine host, while opened URLs are only recorded and logged. A separate list of hooks lets
 * other code be reset as well.
 */
#include "platform/engine/application.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <mutex>

#include "platform/engine/host.h"
#include "platform/engine/host_internal.h"
#include "platform/log/engine_log.h"

namespace MarletEngine {

namespace {
struct AppState {
    std::mutex mutex;
    ApplicationSettings settings;
    std::vector<std::string> urls;
};
AppState& App() {
    // Not deleted, so it stays usable while static objects are being destroyed at exit.
    static AppState* a = new AppState;
    return *a;
}
}  // namespace

void Application::Quit(int32_t exitCode) { Norq::Platform::detail::RequestQuit(exitCode); }
bool Application::IsQuitting() { return Norq::Platform::EngineHost::QuitRequested(); }

void Application::OpenUrl(const std::string& url) {
    {
        // Held only for the append; the log call runs after it is released.
        std::lock_guard lock(App().mutex);
        App().urls.push_back(url);
    }
    Norq::Platform::EngineLog::Log("Application.OpenURL: " + url);
}

std::vector<std::string> Application::OpenedUrls() {
    std::lock_guard lock(App().mutex);
    // The copy is made before the lock is released.
    return App().urls;
}

const std::string& Application::CompanyName() { return App().settings.companyName; }
const std::string& Application::ProductName() { return App().settings.productName; }
const std::string& Application::Version() { return App().settings.version; }
const std::string& Application::Culture() { return App().settings.culture; }

// A configured path wins, then HOME: with /home/u, company A and product B it gives
// /home/u/.local/share/A/B. The directory is not created here.
std::string Application::PersistentDataPath() {
    const auto& s = App().settings;
    if (!s.persistentDataPath.empty()) return s.persistentDataPath;
    // An empty HOME counts as unset; otherwise the path would start at the file system's root.
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.local/share/" + s.companyName + "/" + s.productName;
    }
    return "./data";
}

const ApplicationSettings& Application::Settings() { return App().settings; }
void Application::Configure(ApplicationSettings settings) {
    App().settings = std::move(settings);
    Norq::Platform::detail::TouchScene();
}

namespace {
struct Uname {
    std::string machine;
    std::string system;
};
const Uname& FromUname() {
    // Asked once, on first use; a failed call leaves "unknown" for both values from then on.
    static const Uname value = [] {
        utsname u{};
        if (uname(&u) != 0) return Uname{"unknown", "unknown"};
        return Uname{u.machine, std::string(u.sysname) + " " + u.release};
    }();
    return value;
}
}  // namespace

std::string SystemInfo::DeviceModel() {
    const auto& s = App().settings;
    return s.deviceModel.empty() ? FromUname().machine : s.deviceModel;
}

std::string SystemInfo::OperatingSystem() {
    const auto& s = App().settings;
    return s.operatingSystem.empty() ? FromUname().system : s.operatingSystem;
}

int32_t Screen::Width() { return App().settings.screenWidth; }
int32_t Screen::Height() { return App().settings.screenHeight; }
Rect Screen::SafeArea() {
    const auto& s = App().settings;
    // A width or height of zero or less means no safe area is set, so a 1920 by 1080 screen
    // returns all of itself.
    if (s.safeArea.width <= 0 || s.safeArea.height <= 0) {
        return Rect(0, 0, static_cast<float>(s.screenWidth), static_cast<float>(s.screenHeight));
    }
    return s.safeArea;
}

}  // namespace MarletEngine

namespace Norq::Platform::detail {

// Does not run the hooks below; RunResetHooks is a separate call.
void ResetApplication() {
    auto& a = MarletEngine::App();
    std::lock_guard lock(a.mutex);
    a.settings = {};
    a.urls.clear();
}

namespace {
std::vector<void (*)()>& ResetHooks() {
    // Made on first use, so static initialisers in other source files can add hooks whatever the
    // order they run in.
    static auto* hooks = new std::vector<void (*)()>;
    return *hooks;
}
}  // namespace

void AddResetHook(void (*reset)()) { ResetHooks().push_back(reset); }
void RunResetHooks() {
    // Runs in the order added, and a hook added twice runs twice. A hook must not add another,
    // since growing the vector would invalidate this loop.
    for (auto* h : ResetHooks()) h();
}

}  // namespace Norq::Platform::detail
