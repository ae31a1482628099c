/*
 * Gives the screen tests a world in which time moves only when a test steps it. ScreensRig fills
 * the base container with fakes and real toolbox components, routes random draws to a script and
 * collects unhandled errors as text. A test derives from it or creates it, sets the scripted
 * values, calls Frame or Frames and then reads the state. Construction order matters: the members
 * come first, then the constructor body registers them, and only then can a derived rig resolve
 * services.
 */
#pragma once
// A virtual host with the toolbox runners, a scripted version service in the base
// container, and every process-wide value the screens touch reset afterwards.

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "shell/screens/game_opening_ui.h"
#include "startup/version_service.h"
#include "platform/engine/random.h"
#include "platform/random/random.h"
#include "shell/screens/loading_service.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/pool/object_pool_manger.h"
#include "toolbox/time/micro_coroutine.h"
#include "toolbox/time/time_tween.h"
#include "toolbox/time/timer.h"

namespace ShellTests {

class FakeVersionService final : public Main::Services::IVersionService {
    NORQ_OBJECT(FakeVersionService)
public:
    FakeVersionService() = default;
    // The record is not read, so any argument, null included, is accepted; `current` receives the
    // installed version.
    bool Validation(const std::shared_ptr<Main::MainProject::GameVersion>&, System::Version& current) override {
        current = installed;
        return true;
    }
    System::Version TryGetCurrentVersion() override { return installed; }
    // Public, so that a test can change the reported version; both methods read it at the time of
    // the call.
    System::Version installed = System::Version(1, 5, 2);
};

// Random draws as scripted: each NextDouble and Next(min, max) takes the next value of
// its list (the last one repeats; 0 when none).
class ScriptedRandom final : public System::Random {
public:
    std::vector<double> doubles;
    std::vector<int32_t> ints;
    size_t nextDouble = 0;
    size_t nextInt = 0;
    double NextDouble() override {
        // This check must come first: for an empty list size() - 1 would wrap round to a huge
        // index.
        if (doubles.empty()) return 0.0;
        // The counter keeps growing past the end while the index stays on the last entry: {0.5,
        // 0.0} gives 0.5, 0.0, 0.0 and so on.
        return doubles[std::min(nextDouble++, doubles.size() - 1)];
    }
    // The bounds are ignored, so a scripted value outside the requested range is handed out as it
    // is.
    int32_t Next(int32_t, int32_t) override {
        if (ints.empty()) return 0;
        return ints[std::min(nextInt++, ints.size() - 1)];
    }
};

// The share of Random::Range(min, max) that gives `value`.
inline double ShareOf(float value, float min, float max) { return (value - min) / (max - min); }

// Members are destroyed in reverse order after the destructor body has run, so the frame driver
// and the log capture, declared first, outlive the components.
struct ScreensRig {
    Norq::Platform::ScopedLogCapture capture;
    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<FakeVersionService> versions = [] {
        auto service = std::make_shared<FakeVersionService>();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Services::IVersionService>(
            Norq::ContainerManager::BaseContainer()->ServiceCollection(), service);
        return service;
    }();
    std::shared_ptr<Norq::Game::ObjectPoolManger> pools = [] {
        auto pools = std::make_shared<Norq::Game::ObjectPoolManger>();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(
            Norq::ContainerManager::BaseContainer()->ServiceCollection(), pools);
        return pools;
    }();
    // The three runners below sit on this one object, which therefore has to be declared before
    // them.
    std::shared_ptr<MarletEngine::SceneObject> toolbox = MarletEngine::SceneObject::Create("GameToolbox");
    std::shared_ptr<Norq::Game::Timer> timer = toolbox->AddComponent<Norq::Game::Timer>();
    std::shared_ptr<Norq::Game::MicroCoroutine> micro = toolbox->AddComponent<Norq::Game::MicroCoroutine>();
    std::shared_ptr<Norq::Game::TimeTween> timeTween = toolbox->AddComponent<Norq::Game::TimeTween>();
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    std::vector<std::string> errors;

    ScreensRig() {
        auto services = Norq::ContainerManager::BaseContainer()->ServiceCollection();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(services, micro);
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(services, timeTween);
        // As the main project's registrar builds it: the ambient provider around the constructor.
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Services::Loading::ILoadingService>(
            services, [](const std::shared_ptr<Norq::IServiceProvider>& provider) {
                // The constructor of LoadingService runs inside make_shared, so the provider must
                // be set before it; it is cleared afterwards so that later objects do not pick it
                // up.
                Norq::DiInjectHelper::SetServiceContext(provider);
                auto service = std::make_shared<Main::Services::Loading::LoadingService>();
                Norq::DiInjectHelper::SetServiceContext(nullptr);
                return service;
            });
        // The script is shared with the engine's random source, so a test can fill `random` at any
        // time before the draw.
        MarletEngine::Random::SetSource(random);
        // The hook holds a pointer to this rig and must not outlive it, which is why the
        // destructor removes it first.
        Norq::Platform::UnhandledError::SetHook([this](std::exception_ptr e) { errors.push_back(System::ExceptionMessage(e)); });
    }
    ~ScreensRig() {
        Norq::Platform::UnhandledError::ResetHook();
        Main::MainProject::UI::GameOpeningUI::ResetForTests();
        Norq::Game::Timer::ResetForTests();
        Norq::Game::NorqLog::Reset();
        Norq::ContainerManager::ResetContainer();
    }

    // The default step makes 50 frames a second: 25 frames are 0.5 s.
    void Frame(float dt = 0.02f) { driver.Step(dt); }
    void Frames(int n, float dt = 0.02f) { driver.StepFrames(n, dt); }
};

}  // namespace ShellTests
