/*
 * Fills the base container with the main project's singleton services and supplies the functions
 * that create them. Init takes the container, passes its collection to Registered and then asks
 * for the default provider. Each registration ties an interface to a private factory, and each
 * factory goes through Construct, which places the requesting provider in the ambient slot while
 * the parameterless constructor runs. The shell's registrar follows the same path with an empty
 * list.
 */
#include "generated/assembly_main_project_di_inject.h"

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "content/database/db_service.h"
#include "content/localization/language_system.h"
#include "content/sprites/sprite_manager.h"
#include "generated/generated_support.h"
#include "network/session_service.h"
#include "sdk/ad_service.h"
#include "shell/screens/loading_service.h"
#include "sdk/sdk_service.h"
#include "startup/down_loader_assets_service.h"
#include "startup/version_service_impl.h"

using Norq::ServiceCollectionDescriptorExtensions;

// TryAddSingleton leaves an interface that is already registered alone, so an earlier registration
// wins and repeating the call adds no duplicates. What is handed over is a function pointer, so no
// service is constructed in this method.
void AssemblyMainProjectDiInject::Registered(const std::shared_ptr<Norq::IServiceCollection>& collection) {
    ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Services::Loading::ILoadingService>(
        collection, Norq::ServiceFactory(&Main_Services_Loading_LoadingService_0));
    ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Services::IDBService>(collection,
                                                                                      Norq::ServiceFactory(&Main_Services_DBService_0));
    ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Network::ISessionService>(
        collection, Norq::ServiceFactory(&Main_Network_SessionService_0));
    ServiceCollectionDescriptorExtensions::TryAddSingleton<NorqGame::ILanguageSystem>(
        collection, Norq::ServiceFactory(&NorqGame_LanguageSystem_0));
    // Main::Servers is a different namespace from the Main::Services used by several neighbours;
    // the interface and the class made by the factory both belong to it.
    ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Servers::IDownLoaderAssetsService>(
        collection, Norq::ServiceFactory(&Main_Servers_DownLoaderAssetsService_0));
    ServiceCollectionDescriptorExtensions::TryAddSingleton<Plugins::IAdService>(collection, Norq::ServiceFactory(&Plugins_AdService_0));
    ServiceCollectionDescriptorExtensions::TryAddSingleton<Plugins::ISDKService>(collection, Norq::ServiceFactory(&Plugins_SDKService_0));
    ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Services::IVersionService>(
        collection, Norq::ServiceFactory(&Main_Services_VersionService_0));
    ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Services::ISpriteManager>(
        collection, Norq::ServiceFactory(&Main_Services_SpriteManager_0));
}

void AssemblyMainProjectDiInject::Init() {
    const auto container = Norq::ContainerManager::BaseContainer();
    // Registration precedes the request for the provider, so if that request is the one that
    // builds it, these services are already in the collection.
    Registered(container->ServiceCollection());
    (void)container->DefaultServiceProvider();
}

// Construct returns the new object as a System::ObjectPtr, so a class named in these factories
// must derive from System::Object and have a parameterless constructor. If that constructor
// throws, the ambient slot is still emptied and the exception passes to whoever asked for the
// service.
System::ObjectPtr AssemblyMainProjectDiInject::Main_Services_Loading_LoadingService_0(
    const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<Main::Services::Loading::LoadingService>(p);
}

System::ObjectPtr AssemblyMainProjectDiInject::Main_Services_DBService_0(
    const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<Main::Services::DBService>(p);
}

System::ObjectPtr AssemblyMainProjectDiInject::Main_Network_SessionService_0(
    const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<Main::Network::SessionService>(p);
}

System::ObjectPtr AssemblyMainProjectDiInject::NorqGame_LanguageSystem_0(const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<NorqGame::LanguageSystem>(p);
}

System::ObjectPtr AssemblyMainProjectDiInject::Main_Servers_DownLoaderAssetsService_0(
    const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<Main::Servers::DownLoaderAssetsService>(p);
}

// A new service needs three matching pieces: a factory like this one, its declaration in the
// header and a TryAddSingleton line in Registered.
System::ObjectPtr AssemblyMainProjectDiInject::Plugins_AdService_0(const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<Plugins::AdService>(p);
}

System::ObjectPtr AssemblyMainProjectDiInject::Plugins_SDKService_0(const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<Plugins::SDKService>(p);
}

System::ObjectPtr AssemblyMainProjectDiInject::Main_Services_VersionService_0(
    const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<Main::Services::VersionService>(p);
}

System::ObjectPtr AssemblyMainProjectDiInject::Main_Services_SpriteManager_0(
    const std::shared_ptr<Norq::IServiceProvider>& p) {
    return Norq::Generated::Construct<Main::Services::SpriteManager>(p);
}

// Deliberately does nothing with the collection, so Init below changes no registrations.
void AssemblyShellDiInject::Registered(const std::shared_ptr<Norq::IServiceCollection>&) {}

// With nothing to register, the effect left is that the base container's default provider has been
// requested once.
void AssemblyShellDiInject::Init() {
    const auto container = Norq::ContainerManager::BaseContainer();
    Registered(container->ServiceCollection());
    (void)container->DefaultServiceProvider();
}
