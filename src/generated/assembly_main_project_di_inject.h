#pragma once
// The main project's service registrar (run by MainProjectInit's class initialisation)
// and the shell's (run first when the bootstrap component wakes; it registers nothing).

#include <memory>

#include "container/abstractions/service_provider.h"
#include "container/registration/service_collection.h"
#include "platform/core/type.h"

class AssemblyMainProjectDiInject {
public:
    // Each with TryAddSingleton by factory, in this order: ILoadingService, IDBService,
    // ISessionService, ILanguageSystem, IDownLoaderAssetsService, IAdService,
    // ISDKService, IVersionService, ISpriteManager.
    static void Registered(const std::shared_ptr<Norq::IServiceCollection>& collection);
    // Registered on the base container's collection, then its default provider (built
    // on the first call).
    static void Init();

private:
    static System::ObjectPtr Main_Services_Loading_LoadingService_0(
        const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Main_Services_DBService_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Main_Network_SessionService_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr NorqGame_LanguageSystem_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Main_Servers_DownLoaderAssetsService_0(
        const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Plugins_AdService_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Plugins_SDKService_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Main_Services_VersionService_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Main_Services_SpriteManager_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
};

class AssemblyShellDiInject {
public:
    static void Registered(const std::shared_ptr<Norq::IServiceCollection>& collection);
    static void Init();
};
