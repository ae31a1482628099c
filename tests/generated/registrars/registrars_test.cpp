/*
 * Checks that the registrars' Init calls fill the shared base container in a fixed order and that
 * services can be built from it. While a constructor runs, the ServiceContext slot holds the
 * provider; afterwards it is empty again, also when the constructor throws. Container and slot are
 * static state shared by the tests, so each test declares a Rig first, whose destructor resets the
 * container.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "container/provider/service_provider_service_extensions.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "generated/assembly_main_project_di_inject.h"
#include "generated/assembly_norq_toolbox_di_inject.h"
#include "generated/generated_support.h"
#include "startup/down_loader_assets_service.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/frame_driver.h"
#include "support/fake_ui_manager.h"
#include "toolbox/assets/loader_helper.h"
#include "ui/guide/guideline_mask_manager.h"
#include "ui/guide/guideline_ui_server.h"

namespace RegistrarTests {

using Get = Norq::ServiceProviderServiceExtensions;
using Norq::ContainerManager;
using Norq::DiInjectHelper;

// Lists the registered service names in registration order, repeats included, so an entry added
// twice would show.
std::vector<std::string> ServiceNames() {
    std::vector<std::string> names;
    for (const auto& d : *ContainerManager::BaseContainer()->ServiceCollection()) names.push_back(d->ServiceType()->Name());
    return names;
}

struct Rig {
    Norq::Platform::VirtualFrameDriver driver;
    // Runs at every exit from a test, so registrations do not leak into the next. The driver
    // member is destroyed after this body and is still there while the container is reset.
    ~Rig() { ContainerManager::ResetContainer(); }
};

TEST(RegistrarsTest, EntriesInOrderAndASecondInitAddsNothing) {
    Rig rig;
    AssemblyMainProjectDiInject::Init();
    // Taken between the registrars, to check at the end that later registrations keep the same
    // provider.
    auto provider = ContainerManager::BaseProvider();
    AssemblyShellDiInject::Init();
    NorqTool::DI::AssemblyNorq::ToolboxDiInject::Init();
    const auto names = ServiceNames();
    // ElementsAre checks order and number, sixteen entries in all, so a new registration has to be
    // entered here at its place.
    EXPECT_THAT(names, ::testing::ElementsAre("ILoadingService", "IDBService", "ISessionService", "ILanguageSystem",
                                              "IDownLoaderAssetsService", "IAdService", "ISDKService",
                                              "IVersionService", "ISpriteManager", "IGuidelineUIServer", "ILoaderHelper",
                                              "IGuidelineMaskManager", "IGameSceneManager", "IWebNetManager", "IUIEventHandler",
                                              "ObjectPoolManger"));
    AssemblyMainProjectDiInject::Init();
    NorqTool::DI::AssemblyNorq::ToolboxDiInject::Init();
    EXPECT_EQ(ServiceNames(), names);
    EXPECT_EQ(ContainerManager::BaseProvider(), provider);
}

TEST(RegistrarsTest, FactoriesRunOnFirstResolutionWithTheSlotEmptiedAfter) {
    Rig rig;
    AssemblyMainProjectDiInject::Init();
    auto provider = ContainerManager::BaseProvider();
    auto downloads = Get::GetRequiredService<Main::Servers::IDownLoaderAssetsService>(provider);
    EXPECT_NE(downloads, nullptr);
    EXPECT_EQ(Get::GetRequiredService<Main::Servers::IDownLoaderAssetsService>(provider), downloads);
    EXPECT_EQ(DiInjectHelper::ServiceContext(), nullptr);
}

// Reads the slot, then fails.
class Throwing : public virtual System::Object {
public:
    // Static because the constructor throws: no object is left whose member the test could read.
    static inline std::shared_ptr<Norq::IServiceProvider> seen;
    Throwing() {
        seen = DiInjectHelper::ServiceContext();
        throw std::runtime_error("constructor failed");
    }
};

class Plain : public virtual System::Object {
public:
    // Member initialisers run as part of construction, so this keeps what the slot held at that
    // moment.
    std::shared_ptr<Norq::IServiceProvider> seen = DiInjectHelper::ServiceContext();
};

TEST(RegistrarsTest, TheSlotIsEmptiedEvenWhenTheConstructorThrows) {
    Rig rig;
    auto provider = ContainerManager::BaseProvider();
    EXPECT_THROW(Norq::Generated::Construct<Throwing>(provider), std::runtime_error);
    EXPECT_EQ(Throwing::seen, provider);
    EXPECT_EQ(DiInjectHelper::ServiceContext(), nullptr);
    // A construction after the failed one sees the provider again, so the failure does not block
    // the next.
    auto plain = std::dynamic_pointer_cast<Plain>(Norq::Generated::Construct<Plain>(provider));
    EXPECT_EQ(plain->seen, provider);
    EXPECT_EQ(DiInjectHelper::ServiceContext(), nullptr);
    // The static would otherwise hold the provider beyond the Rig's reset and into later tests.
    Throwing::seen.reset();
}

TEST(RegistrarsTest, LoaderHelperIsBuiltThroughItsAdapter) {
    Rig rig;
    NorqTool::DI::AssemblyNorq::ToolboxDiInject::Init();
    auto provider = ContainerManager::BaseProvider();
    // Without the UI service the resolution fails.
    EXPECT_ANY_THROW(Get::GetRequiredService<Norq::Game::ILoaderHelper>(provider));

    auto ui = std::make_shared<Norq::Testing::FakeUIManager>();
    // Registered after the provider was obtained and after a failed resolution; the same provider
    // still finds it, so neither fixes the outcome.
    Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<Norq::Game::IUIManager>(
        ContainerManager::BaseContainer()->ServiceCollection(), std::shared_ptr<Norq::Game::IUIManager>(ui));
    auto helper = Get::GetRequiredService<Norq::Game::ILoaderHelper>(provider);
    EXPECT_NE(std::dynamic_pointer_cast<Norq::Game::LoaderHelper>(helper), nullptr);
    EXPECT_EQ(DiInjectHelper::ServiceContext(), nullptr);
}

// Calls the adapter by its key with hand-made argument lists: an empty list is an index error, a
// boxed string in place of the UI manager is a cast error, and a null is accepted. The slot must
// be empty after both failures.
TEST(RegistrarsTest, AdapterArgumentsAreChecked) {
    Rig rig;
    NorqTool::DI::AssemblyNorq::ToolboxDiInject::Init();
    auto provider = ContainerManager::BaseProvider();
    const std::string key = NorqTool::DI::AssemblyNorq::ToolboxDiInject::LoaderHelperKey;
    EXPECT_THROW(DiInjectHelper::TryGetConstruction(key, {}, provider), System::IndexOutOfRangeException);
    EXPECT_EQ(DiInjectHelper::ServiceContext(), nullptr);
    EXPECT_THROW(DiInjectHelper::TryGetConstruction(key, {System::Box(std::string("not a UI"))}, provider),
                 System::InvalidCastException);
    EXPECT_EQ(DiInjectHelper::ServiceContext(), nullptr);
    // An empty argument stays empty.
    auto helper = DiInjectHelper::TryGetConstruction(key, {System::ObjectPtr()}, provider);
    EXPECT_NE(std::dynamic_pointer_cast<Norq::Game::LoaderHelper>(helper), nullptr);
}

}  // namespace RegistrarTests

namespace RegistrarTests {

// The mask service resolves from the toolbox's registrations alone, while the guide's server fails
// for lack of a UI manager. The slot is empty after either outcome.
TEST(RegistrarsTest, TheMaskServiceIsBuiltWithTheSlotSet) {
    Rig rig;
    NorqTool::DI::AssemblyNorq::ToolboxDiInject::Init();
    auto masks = Get::GetRequiredService<Norq::Game::IGuidelineMaskManager>(ContainerManager::BaseProvider());
    EXPECT_NE(std::dynamic_pointer_cast<Norq::Game::GuidelineMaskManager>(masks), nullptr);
    EXPECT_EQ(DiInjectHelper::ServiceContext(), nullptr);
    // The guide needs the UI manager's registration first: without it, the container's error.
    EXPECT_ANY_THROW(Get::GetRequiredService<Norq::Game::IGuidelineUIServer>(ContainerManager::BaseProvider()));
    EXPECT_EQ(DiInjectHelper::ServiceContext(), nullptr);
}

}  // namespace RegistrarTests
