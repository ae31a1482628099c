/*
 * Starts the toolbox on a built container and checks what comes out of it: a runner service
 * becomes a component of one kept scene object at its first resolution, and the pool service is
 * registered a single time. Both tests build a Rig, call Start and then resolve through the base
 * provider. The container is shared by the whole process, so the Rig's destructor resets it for
 * the next test.
 */
#include "toolbox/startup/start_up_toolbox.h"

#include <gtest/gtest.h>

#include "container/provider/service_provider_service_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/scenes.h"
#include "toolbox/pool/object_pool_manger.h"
#include "toolbox/time/micro_coroutine.h"
#include "toolbox/time/time_tween.h"
#include "toolbox/time/timer.h"
#include "toolbox/world/world_engine.h"

namespace Norq {
namespace {

using Get = ServiceProviderServiceExtensions;

struct Rig {
    // As a member it is built before the constructor body runs and destroyed after the destructor
    // body, so the three resets still have a frame driver.
    Platform::VirtualFrameDriver driver;
    Rig() { (void)ContainerManager::BaseProvider(); }  // start-up finds the provider built
    ~Rig() {
        StartUpToolbox::ResetForTests();
        Game::Timer::ResetForTests();
        ContainerManager::ResetContainer();
    }
};

TEST(StartUpToolboxTest, RunnersJoinTheToolboxObjectOnFirstResolution) {
    Rig rig;
    StartUpToolbox::Start();
    const auto& toolbox = StartUpToolbox::GameToolbox();
    ASSERT_TRUE(MarletEngine::Alive(toolbox));
    EXPECT_EQ(toolbox->Name(), "GameToolbox");
    EXPECT_EQ(toolbox->GetScene(), MarletEngine::Scenes::KeptScene());
    EXPECT_TRUE(MarletEngine::Alive(MarletEngine::SceneObject::Find("WorldEngine")));
    EXPECT_EQ(toolbox->GetComponents<Game::Timer>().size(), 0u);

    auto provider = ContainerManager::BaseProvider();
    auto timer = Get::GetRequiredService<Game::Timer>(provider);
    EXPECT_EQ(Get::GetRequiredService<Game::Timer>(provider), timer);
    EXPECT_EQ(toolbox->GetComponents<Game::Timer>().size(), 1u);
    EXPECT_EQ(Game::Timer::Instance(), timer);  // woke when added
    // Resolving the timer must not bring in the other runners: their counts stay 0 until they are
    // asked for below.
    EXPECT_EQ(toolbox->GetComponents<Game::MicroCoroutine>().size(), 0u);
    EXPECT_EQ(toolbox->GetComponents<Game::TimeTween>().size(), 0u);

    auto micro = Get::GetRequiredService<Game::MicroCoroutine>(provider);
    EXPECT_EQ(toolbox->GetComponent<Game::MicroCoroutine>(), micro);
    EXPECT_EQ(toolbox->GetComponent<Game::TimeTween>(), Get::GetRequiredService<Game::TimeTween>(provider));
}

TEST(StartUpToolboxTest, PoolServiceAndSceneServicesComeFromTheRegistrar) {
    Rig rig;
    StartUpToolbox::Start();
    auto provider = ContainerManager::BaseProvider();
    auto pools = Get::GetRequiredService<Game::ObjectPoolManger>(provider);
    EXPECT_EQ(Get::GetRequiredService<Game::ObjectPoolManger>(provider), pools);
    const auto& collection = ContainerManager::BaseContainer()->ServiceCollection();
    // Two equal resolutions would not reveal a duplicate registration, so the descriptors
    // themselves are counted.
    int poolRegistrations = 0;
    for (const auto& d : *collection) {
        if (d->ServiceType() == System::TypeOf<Game::ObjectPoolManger>()) ++poolRegistrations;
    }
    EXPECT_EQ(poolRegistrations, 1);
}

}  // namespace
}  // namespace Norq
