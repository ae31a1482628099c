/*
 * Sets up a simulated game host for one test and takes it down again. Building the struct
 * registers a pool, creates one scene object carrying the runners and routes unhandled errors into
 * a list. The test then steps frames and looks at the components, the log capture and the reports.
 * The state behind it is shared by the process, so one rig should end before the next begins.
 */
#pragma once
// A virtual host with the toolbox object's three runners (Timer first, so a wait that
// ends in a frame resumes its routine in that frame's pass), the pool service in the
// base container, and every process-wide value these touch reset afterwards.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/time.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/pool/object_pool_manger.h"
#include "toolbox/time/micro_coroutine.h"
#include "toolbox/time/norq_wait_for_seconds.h"
#include "toolbox/time/time_tween.h"
#include "toolbox/time/timer.h"

namespace ToolboxTests {

using Log = std::vector<std::string>;

struct ToolboxRig {
    Norq::Platform::ScopedLogCapture capture;
    Norq::Platform::VirtualFrameDriver driver;
    // Members are initialised in declaration order, so the pool is registered before the
    // components below are added.
    std::shared_ptr<Norq::Game::ObjectPoolManger> pools = [] {
        auto pools = std::make_shared<Norq::Game::ObjectPoolManger>();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(
            Norq::ContainerManager::BaseContainer()->ServiceCollection(), pools);
        return pools;
    }();
    std::shared_ptr<MarletEngine::SceneObject> toolbox = MarletEngine::SceneObject::Create("GameToolbox");
    std::shared_ptr<Norq::Game::Timer> timer = toolbox->AddComponent<Norq::Game::Timer>();
    std::shared_ptr<Norq::Game::MicroCoroutine> micro = toolbox->AddComponent<Norq::Game::MicroCoroutine>();
    std::shared_ptr<Norq::Game::TimeTween> tween = toolbox->AddComponent<Norq::Game::TimeTween>();
    std::vector<std::string> reports;

    ToolboxRig() {
        // The hook keeps a bare this pointer, so the rig has to stay at one address until the
        // destructor takes the hook off. Errors are stored as message text in order of arrival.
        Norq::Platform::UnhandledError::SetHook([this](std::exception_ptr e) { reports.push_back(System::ExceptionMessage(e)); });
    }
    ~ToolboxRig() {
        // This body runs before the members are destroyed, so the components and the log capture
        // still exist during the resets.
        Norq::Platform::UnhandledError::ResetHook();
        Norq::Game::Timer::ResetForTests();
        Norq::Game::NorqWaitForSeconds::ResetPoolForTests();
        Norq::Game::NorqLog::Reset();
        Norq::ContainerManager::ResetContainer();
    }

    void Frame(float dt = 0.02f) { driver.Step(dt); }
    void Frames(int n, float dt = 0.02f) { driver.StepFrames(n, dt); }
    int32_t FrameCount() const { return MarletEngine::Time::FrameCount(); }
    bool Warned(const std::string& fragment) { return capture.Sink().Contains(fragment); }
};

}  // namespace ToolboxTests
