#include "startup/bootstrap.h"

#include <map>
#include <string>

#include "container/provider/service_provider_service_extensions.h"
#include "container/registry/container_manager.h"
#include "content/words/word_helper.h"
#include "generated/assembly_main_project_di_inject.h"
#include "network/session_service.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/task.h"
#include "platform/core/type_builder.h"
#include "platform/core/version.h"
#include "platform/crash/crash_report_client.h"
#include "platform/engine/application.h"
#include "platform/engine/camera.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/scenes.h"
#include "platform/log/engine_log.h"
#include "platform/services/online_services.h"
#include "sdk/data_point.h"
#include "startup/down_loader_assets_service.h"
#include "startup/game_version.h"
#include "startup/hotfix/hotfix_init.h"
#include "startup/opening_screen.h"
#include "startup/protocol_window.h"
#include "startup/startup_settings.h"
#include "startup/version_service.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/startup/start_up_toolbox.h"
#include "ui/helper/console_helper.h"
#include "ui/ui_manager.h"

NORQ_TYPE(Main::MainProjectInit) { b.Ctor<>(); }
NORQ_TYPE(Init) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_TYPE(AddUICamera) { b.Base<MarletEngine::Component>().Ctor<>(); }

namespace {
using Norq::Game::NorqLog;
using Get = Norq::ServiceProviderServiceExtensions;

constexpr const char* VersionRecordKey = "/version.asset";

bool classInitialised = false;
bool startInitBegun = false;
std::weak_ptr<Init>& InstanceSlot() {
    static auto* slot = new std::weak_ptr<Init>();
    return *slot;
}

// The word list loads on its own; its failure is still told once.
Norq::Platform::AsyncVoid WatchWordLibrary(System::Threading::Tasks::Task<> load) {
    try {
        co_await load;
    } catch (...) {
        NorqLog::Error("主工程", std::current_exception());
    }
}
}  // namespace

namespace Main {

MainProjectInit::ClassInit::ClassInit() {
    if (classInitialised) return;
    classInitialised = true;
    MainProjectInit::Init();
}

MainProjectInit::MainProjectInit() = default;
MainProjectInit::~MainProjectInit() = default;

void MainProjectInit::Init() {
    AssemblyMainProjectDiInject::Init();
}

void MainProjectInit::ResetClassForTests() { classInitialised = false; }

const std::shared_ptr<Network::ISessionService>& MainProjectInit::GetSessionService() {
    return sessionService_.Get(_serviceProviderField_MainProjectInit);
}

const std::shared_ptr<Norq::Game::IUIManager>& MainProjectInit::GetUIManager() {
    return uiManager_.Get(_serviceProviderField_MainProjectInit);
}

const std::shared_ptr<Servers::IDownLoaderAssetsService>& MainProjectInit::GetDownLoaderAssetsService() {
    return downLoaderAssetsService_.Get(_serviceProviderField_MainProjectInit);
}

Norq::Platform::AsyncVoid MainProjectInit::ProjectInit() {
    const auto self = System::SharedFrom(this);  // the bootstrap may go while this waits
    NorqLog::DataPoint(DataPointConfig::检查更新);
    GetSessionService()->InitNetSession();

    auto recordLoad = Norq::Platform::AssetStore::LoadAssetAsync<MainProject::GameVersion>(VersionRecordKey);
    std::shared_ptr<MainProject::GameVersion> record;
    try {
        record = co_await recordLoad;
    } catch (const System::FormatException& e) {
        // A malformed record: say which asset it is.
        const std::string message = System::ExceptionMessage(e);
        if (message.find(VersionRecordKey) != std::string::npos) throw;
        throw System::FormatException(std::string("The version record \"") + VersionRecordKey + "\" is malformed: " + message);
    }
    MainProject::GameInfo::SetGameVersion(record);

    const auto versionService = Get::GetService<Services::IVersionService>(Norq::ContainerManager::BaseProvider());
    if (!versionService) throw System::NullReferenceException();
    System::Version current;
    bool accepted = false;
    try {
        accepted = versionService->Validation(MainProject::GameInfo::GameVersion(), current);
    } catch (const System::FormatException&) {
        System::Version unused;
        if (!record || System::Version::TryParse(record->version, unused)) throw;  // the installed version's text
        throw System::FormatException(std::string("The version record \"") + VersionRecordKey + "\" holds the version \"" +
                                      record->version + "\", which is not two to four whole numbers joined by \".\".");
    }
    if (!accepted) {
        NorqLog::Debug("主工程", System::Format("版本已过时！, 当前版本 ： {0} ， 目标版本 ： {1}", current.ToString(),
                                                MainProject::GameInfo::GameVersion()->GetVersion().ToString()));
        MarletEngine::Application::OpenUrl(MainProject::Settings::DownloadPage());
        MarletEngine::Application::Quit(StartupExit::OutdatedVersion);
        co_return;
    }
    NorqLog::Debug("主工程", System::Format("当前版本 ： {0} ， 目标版本 ： {1}", current.ToString(),
                                            MainProject::GameInfo::GameVersion()->GetVersion().ToString()));
    if (MainProject::GameInfo::GameVersion()->openConsole) {
        MainProject::Helper::ConsoleHelper::ShowConsole();
    } else {
        MainProject::Helper::ConsoleHelper::CloseConsole();
    }

    try {
        auto check = GetDownLoaderAssetsService()->CheckResources(MainProject::UI::OpeningDownloadUIType(), "GameAsset");
        co_await check;
        WatchWordLibrary(WordHelper::InitWorkLibrary("/wordlibrary.txt"));
        Norq::Platform::EngineLog::Log("下載完成");
        auto uiLocations = GetUIManager()->LoadResourceLocations("UI");
        co_await uiLocations;
        auto loadingLocations = GetUIManager()->LoadResourceLocations("LoadingUI");
        co_await loadingLocations;
        auto handOver = HotfixInit::Instance()->Init();
        co_await handOver;
    } catch (...) {
        NorqLog::DataPoint(DataPointConfig::检查更失败新);
        NorqLog::Error("主工程", std::current_exception());
        throw;
    }
}

void MainProjectInit::Update() { GetSessionService()->Tick(); }

void MainProjectInit::Quit() { GetSessionService()->Dispose(); }

}  // namespace Main

Init::Init() : mainProjectInit(std::make_shared<Main::MainProjectInit>()) {}
Init::~Init() = default;

std::shared_ptr<Init> Init::Instance() { return InstanceSlot().lock(); }

bool Init::HasStarted() { return startInitBegun; }

void Init::ResetForTests() {
    InstanceSlot().reset();
    startInitBegun = false;
    Main::MainProjectInit::ResetClassForTests();
}

void Init::Awake() {
    AssemblyShellDiInject::Init();
    InstanceSlot() = System::SharedFrom(this);
    Norq::StartUpToolbox::Start();
}

void Init::Start() {
    // Nothing is collected before consent: a waiting consent window starts it itself.
    if (Main::MainProject::UI::ProtocolWindow::AwaitingConsent()) return;
    const auto instance = Instance();
    if (!instance) throw System::NullReferenceException();
    instance->StartInit();
}

void Init::Update() { mainProjectInit->Update(); }

void Init::OnApplicationQuit() { mainProjectInit->Quit(); }

Norq::Platform::AsyncVoid Init::StartInit() {
    // One start-up per launch: a second one would load a second module and register
    // its opcodes twice. After a refusal (or any quit request) none of it runs: no data
    // point is sent and no SDK is set up.
    if (startInitBegun || MarletEngine::Application::IsQuitting()) co_return;
    startInitBegun = true;
    const auto self = System::SharedFrom(this);

    NorqLog::Info("游戏开始启动");
    Main::DataPointConfig::InitDataPoint();
    NorqLog::DataPoint(Main::DataPointConfig::开始游戏);
    MarletEngine::Scenes::KeepAcrossLoads(GetSceneObject());

    try {
        const auto analytics = Norq::Platform::AnalyticsSdk::Current();
        analytics->SetBackgroundSessions(true);
        analytics->Init(Main::MainProject::Settings::AnalyticsAppId(), "-1", "");
        auto online = InitOnlineServices();
        co_await online;
        InitCrashReporter();
        mainProjectInit->ProjectInit();
    } catch (...) {
        NorqLog::Error("Init", std::current_exception());
        throw;
    }
}

Norq::Game::ValueTask<> Init::InitOnlineServices() {
    try {
        MarletEngine::Services::InitializationOptions options;
        options.SetEnvironmentName("dev");
        auto initialise = MarletEngine::Services::OnlineServices::InitializeAsync(options);
        co_await initialise;
        auto consents = MarletEngine::Services::OnlineServices::CheckForRequiredConsents();
        (void)co_await consents;
    } catch (const MarletEngine::Services::ConsentCheckException& e) {
        Norq::Platform::EngineLog::LogError(e.ToString());
    }
}

void Init::InitCrashReporter() {
    const std::map<std::string, std::string> attributes{{"my-super-cool-attribute-name", "attribute-value"}};
    crashReportClient = MarletEngine::CrashReports::CrashReportClient::Initialize(
        Main::MainProject::Settings::CrashReportEndpoint(), Main::MainProject::Settings::CrashReportDatabasePath(),
        attributes, Main::MainProject::Settings::CrashReportObjectName());
}

AddUICamera::AddUICamera() = default;
AddUICamera::~AddUICamera() = default;

void AddUICamera::Awake() {
    _serviceProviderField_AddUICamera = Norq::InjectProvider::FromBaseProvider();
    uiManager = _serviceProviderField_AddUICamera.Resolve<Norq::Game::IUIManager>();
}

void AddUICamera::Start() {
    auto camera = GetComponent<MarletEngine::Camera>();
    if (uiManager) uiManager->SetToMainCamera(camera);
}
