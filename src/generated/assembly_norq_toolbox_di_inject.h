#pragma once
// The toolbox's service registrar (run first by StartUpToolbox::Start).

#include <memory>

#include "container/abstractions/service_provider.h"
#include "container/registration/service_collection.h"
#include "platform/core/type.h"

namespace NorqTool::DI::AssemblyNorq {

class ToolboxDiInject {
public:
    // Each with TryAddSingleton, in this order: IGuidelineUIServer, ILoaderHelper (by
    // class, plus its constructor adapter), IGuidelineMaskManager, IGameSceneManager,
    // IWebNetManager, IUIEventHandler, ObjectPoolManger.
    static void Registered(const std::shared_ptr<Norq::IServiceCollection>& collection);
    // Registered on the base container's collection, then its default provider.
    static void Init();

    // The constructor key of LoaderHelper(IUIManager).
    static constexpr const char* LoaderHelperKey = "Norq_Game_LoaderHelper_Norq_Game_IUIManager";

private:
    static System::ObjectPtr Norq_Game_GuidelineUIServer_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Norq_Game_GuidelineMaskManager_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Norq_Game_GameSceneManager_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Norq_Game_WebNetManager_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Norq_Game_UIEventHandler_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr Norq_Game_ObjectPoolManger_0(const std::shared_ptr<Norq::IServiceProvider>& provider);
    static System::ObjectPtr System_VoidNorq_Game_LoaderHelper___ctor_Norq_Game_IUIManager(
        const System::ArgumentList& arguments, const std::shared_ptr<Norq::IServiceProvider>& provider);
};

}  // namespace NorqTool::DI::AssemblyNorq
