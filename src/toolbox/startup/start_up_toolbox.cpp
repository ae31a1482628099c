/*
 * Fills one shared slot with the "GameToolbox" object and registers factories that use this slot
 * later. Start runs the registrar and creates the object before it touches the container, because
 * a service resolved from here on adds its component to whatever the slot then holds.
 */
#include "toolbox/startup/start_up_toolbox.h"

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "generated/assembly_norq_toolbox_di_inject.h"
#include "platform/engine/scenes.h"
#include "toolbox/pool/object_pool_manger.h"
#include "toolbox/time/micro_coroutine.h"
#include "toolbox/time/time_tween.h"
#include "toolbox/time/timer.h"
#include "toolbox/world/world_engine.h"

namespace Norq {
namespace {
std::shared_ptr<MarletEngine::SceneObject>& GameToolboxSlot() {
    // The shared_ptr itself is allocated once and not deleted, so references to it stay valid even
    // while other statics are destroyed at exit.
    static auto* slot = new std::shared_ptr<MarletEngine::SceneObject>();
    return *slot;
}

// Adds the component on the first resolution; the provider is not used.
template <class T>
std::shared_ptr<T> AddToToolbox(const std::shared_ptr<IServiceProvider>&) {
    // Dereferences the slot unchecked: resolving one of these services needs Start to have run,
    // with no ResetForTests since.
    return GameToolboxSlot()->AddComponent<T>();
}
}  // namespace

const std::shared_ptr<MarletEngine::SceneObject>& StartUpToolbox::GameToolbox() { return GameToolboxSlot(); }

void StartUpToolbox::Start() {
    NorqTool::DI::AssemblyNorq::ToolboxDiInject::Init();
    GameToolboxSlot() = MarletEngine::SceneObject::Create("GameToolbox");
    Game::WorldEngine::Init();
    MarletEngine::Scenes::KeepAcrossLoads(GameToolboxSlot());

    const auto& collection = ContainerManager::BaseContainer()->ServiceCollection();
    using Ext = ServiceCollectionDescriptorExtensions;
    Ext::TryAddSingleton<Game::Timer>(collection, &AddToToolbox<Game::Timer>);
    Ext::TryAddSingleton<Game::TimeTween>(collection, &AddToToolbox<Game::TimeTween>);
    Ext::TryAddSingleton<Game::MicroCoroutine>(collection, &AddToToolbox<Game::MicroCoroutine>);
    // Already registered by the registrar above, so this one is skipped.
    Ext::TryAddSingleton<Game::ObjectPoolManger>(
        collection, [](const std::shared_ptr<IServiceProvider>&) {
            return std::make_shared<Game::ObjectPoolManger>();
        });
}

// Clears the slot but leaves the container registrations made by Start in place.
void StartUpToolbox::ResetForTests() { GameToolboxSlot().reset(); }

}  // namespace Norq
