/*
 * Registers the toolbox's singletons on the base container. Most of them come from factories that
 * wrap a parameterless constructor in Construct. LoaderHelper takes a constructor argument
 * instead, so it is registered by class and paired with an adapter stored under LoaderHelperKey.
 * Init runs Registered first and then requests the default provider.
 */
#include "generated/assembly_norq_toolbox_di_inject.h"

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "generated/generated_support.h"
#include "platform/core/exceptions.h"
#include "toolbox/assets/loader_helper.h"
#include "toolbox/pool/object_pool_manger.h"
#include "toolbox/scene/game_scene_manager.h"
#include "toolbox/web/web_net_manager.h"
#include "ui/guide/guideline_mask_manager.h"
#include "ui/guide/guideline_ui_server.h"
#include "ui/ui_event_handler.h"

namespace NorqTool::DI::AssemblyNorq {

using Norq::ServiceCollectionDescriptorExtensions;
using namespace Norq::Game;

void ToolboxDiInject::Registered(const std::shared_ptr<Norq::IServiceCollection>& collection) {
    ServiceCollectionDescriptorExtensions::TryAddSingleton<IGuidelineUIServer>(
        collection, Norq::ServiceFactory(&Norq_Game_GuidelineUIServer_0));
    // No factory is given here, so creating a LoaderHelper relies on the adapter added next; the
    // two registrations belong together.
    ServiceCollectionDescriptorExtensions::TryAddSingleton<ILoaderHelper, LoaderHelper>(collection);
    // AddConstruction rejects a key already taken, unlike TryAddSingleton, which skips quietly.
    // The try covers this one call, so after a duplicate the registrations below still run, while
    // an exception of another kind leaves them undone.
    try {
        Norq::DiInjectHelper::AddConstruction(
            LoaderHelperKey,
            Norq::ConstructionAdapter(&System_VoidNorq_Game_LoaderHelper___ctor_Norq_Game_IUIManager));
    } catch (const System::ArgumentException&) {
        // A second Init: the key is taken and the first adapter stays, as every other
        // registration of a second Init is skipped.
    }
    ServiceCollectionDescriptorExtensions::TryAddSingleton<IGuidelineMaskManager>(
        collection, Norq::ServiceFactory(&Norq_Game_GuidelineMaskManager_0));
    ServiceCollectionDescriptorExtensions::TryAddSingleton<IGameSceneManager>(collection,
                                                                              Norq::ServiceFactory(&Norq_Game_GameSceneManager_0));
    ServiceCollectionDescriptorExtensions::TryAddSingleton<IWebNetManager>(collection, Norq::ServiceFactory(&Norq_Game_WebNetManager_0));
    ServiceCollectionDescriptorExtensions::TryAddSingleton<IUIEventHandler>(
        collection, Norq::ServiceFactory(&Norq_Game_UIEventHandler_0));
    // Registered under its own class, with no interface, so callers must ask for ObjectPoolManger
    // itself.
    ServiceCollectionDescriptorExtensions::TryAddSingleton<ObjectPoolManger>(collection,
                                                                             Norq::ServiceFactory(&Norq_Game_ObjectPoolManger_0));
}

void ToolboxDiInject::Init() {
    const auto container = Norq::ContainerManager::BaseContainer();
    // The collection is filled before the provider is requested, so a provider built by that
    // request finds these services present.
    Registered(container->ServiceCollection());
    (void)container->DefaultServiceProvider();
}

// This factory and the five after it take no arguments from the container; what a constructor
// needs has to be reached while the ambient provider is set.
System::ObjectPtr ToolboxDiInject::Norq_Game_GuidelineUIServer_0(const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<GuidelineUIServer>(p);
}

System::ObjectPtr ToolboxDiInject::Norq_Game_GuidelineMaskManager_0(const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<GuidelineMaskManager>(p);
}

System::ObjectPtr ToolboxDiInject::Norq_Game_GameSceneManager_0(const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<GameSceneManager>(p);
}

System::ObjectPtr ToolboxDiInject::Norq_Game_WebNetManager_0(const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<WebNetManager>(p);
}

System::ObjectPtr ToolboxDiInject::Norq_Game_UIEventHandler_0(const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<UIEventHandler>(p);
}

System::ObjectPtr ToolboxDiInject::Norq_Game_ObjectPoolManger_0(const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<ObjectPoolManger>(p);
}

// Adapter for LoaderHelper's constructor. Its key spells the class and the parameter type, so a
// change to that constructor has to be carried into the key, this function and its argument index
// together.
System::ObjectPtr ToolboxDiInject::System_VoidNorq_Game_LoaderHelper___ctor_Norq_Game_IUIManager(
    const System::ArgumentList& arguments, const std::shared_ptr<Norq::IServiceProvider>& provider) {
    // Declared first, so the slot is also emptied when reading the argument throws.
    Norq::Generated::AmbientConstruction ambient(provider);
    // An empty argument 0 passes on as a null manager, an absent one throws the index error, and
    // an object of another type throws the invalid-cast error.
    auto uiManager = Norq::Generated::AdapterArgument<IUIManager>(arguments, 0);
    return std::make_shared<LoaderHelper>(std::move(uiManager));
}

}  // namespace NorqTool::DI::AssemblyNorq
