#pragma once
// The bootstrap component of the first scene and the main project's start-up.
//
// Constructing Init initialises MainProjectInit's class (its registrar builds the base
// provider); waking runs the shell registrar, publishes Init::Instance and starts the
// toolbox; StartInit sets up analytics, the online services and crash reports and then
// runs MainProjectInit::ProjectInit: session, version check, content download, word
// list, UI locations and the hand-over to the hot-update module.
//
// StartInit runs once per launch, and only after consent: while a consent window waits
// for its answer the bootstrap's own start leaves it to the window.

#include <cstdint>
#include <memory>

#include "container/marks/inject.h"
#include "platform/engine/async_void.h"
#include "platform/engine/scene_object.h"
#include "toolbox/task/value_task.h"

namespace MarletEngine::CrashReports {
class CrashReportClient;
}
namespace Main::Network {
class ISessionService;
}
namespace Main::Servers {
class IDownLoaderAssetsService;
}
namespace Norq::Game {
class IUIManager;
}

namespace Main {

// How the headless start-up ends when it does not hand over.
struct StartupExit {
    static constexpr int32_t Failed = 1;
    static constexpr int32_t Disagreed = 2;
    static constexpr int32_t OutdatedVersion = 3;
};

class MainProjectInit : public virtual System::Object {
    NORQ_OBJECT(MainProjectInit)
    // The class initialisation: first member, so the registrar has built the base
    // provider before the provider field reads it.
    struct ClassInit {
        ClassInit();
    };
    ClassInit classInit_;
    Norq::InjectProvider _serviceProviderField_MainProjectInit = Norq::InjectProvider::FromBaseProvider();
    Norq::InjectProperty<Network::ISessionService> sessionService_;
    Norq::InjectProperty<Norq::Game::IUIManager> uiManager_;
    Norq::InjectProperty<Servers::IDownLoaderAssetsService> downLoaderAssetsService_;

public:
    MainProjectInit();
    ~MainProjectInit() override;

    // The main project's registrar; run by the class initialisation only.
    static void Init();
    // Tests: the next constructor initialises the class again.
    static void ResetClassForTests();

    const std::shared_ptr<Network::ISessionService>& GetSessionService();
    const std::shared_ptr<Norq::Game::IUIManager>& GetUIManager();
    const std::shared_ptr<Servers::IDownLoaderAssetsService>& GetDownLoaderAssetsService();

    Norq::Platform::AsyncVoid ProjectInit();
    void Update();
    void Quit();
};

}  // namespace Main

class Init : public MarletEngine::Component {
    NORQ_OBJECT(Init)
public:
    Init();
    ~Init() override;

    // The bootstrap that woke last (empty before, or once it is gone).
    static std::shared_ptr<Init> Instance();

    // Once per launch: a second call does nothing.
    Norq::Platform::AsyncVoid StartInit();
    // Whether StartInit has begun in this launch.
    static bool HasStarted();
    // Tests: forgets Instance and the run-once latch.
    static void ResetForTests();

    const std::shared_ptr<Main::MainProjectInit>& MainProject() const { return mainProjectInit; }
    const std::shared_ptr<MarletEngine::CrashReports::CrashReportClient>& CrashReportClient() const {
        return crashReportClient;
    }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationQuit() override;

private:
    Norq::Game::ValueTask<> InitOnlineServices();
    void InitCrashReporter();

    std::shared_ptr<Main::MainProjectInit> mainProjectInit;
    std::shared_ptr<MarletEngine::CrashReports::CrashReportClient> crashReportClient;
};

// Hands its object's camera to the UI manager.
class AddUICamera : public MarletEngine::Component {
    NORQ_OBJECT(AddUICamera)
public:
    AddUICamera();
    ~AddUICamera() override;

protected:
    void Awake() override;
    void Start() override;

private:
    Norq::InjectProvider _serviceProviderField_AddUICamera;
    std::shared_ptr<Norq::Game::IUIManager> uiManager;
};
