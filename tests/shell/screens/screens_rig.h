#pragma once
// A virtual host with the toolbox runners, a scripted version service in the base
// container, and every process-wide value the screens touch reset afterwards.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "shell/screens/game_opening_ui.h"
#include "startup/version_service.h"
#include "toolbox/log/norq_log.h"

namespace ShellTests {

class FakeVersionService final : public Main::Services::IVersionService {
    NORQ_OBJECT(FakeVersionService)
public:
    FakeVersionService() = default;
    bool Validation(const std::shared_ptr<Main::MainProject::GameVersion>&, System::Version& current) override {
        current = installed;
        return true;
    }
    System::Version TryGetCurrentVersion() override { return installed; }
    System::Version installed = System::Version(1, 5, 2);
};

struct ScreensRig {
    Norq::Platform::ScopedLogCapture capture;
    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<FakeVersionService> versions = [] {
        auto service = std::make_shared<FakeVersionService>();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Services::IVersionService>(
            Norq::ContainerManager::BaseContainer()->ServiceCollection(), service);
        return service;
    }();
    std::vector<std::string> errors;

    ScreensRig() {
        Norq::Platform::UnhandledError::SetHook([this](std::exception_ptr e) { errors.push_back(System::ExceptionMessage(e)); });
    }
    ~ScreensRig() {
        Norq::Platform::UnhandledError::ResetHook();
        Main::MainProject::UI::GameOpeningUI::ResetForTests();
        Norq::Game::NorqLog::Reset();
        Norq::ContainerManager::ResetContainer();
    }

    void Frame(float dt = 0.02f) { driver.Step(dt); }
    void Frames(int n, float dt = 0.02f) { driver.StepFrames(n, dt); }
};

}  // namespace ShellTests
