/*
 * Covers the process-wide container manager, the ambient slot through which constructors obtain
 * their provider, and the base class for services that own a scope. A container holds a
 * collection, a provider is built over it, and factories put a provider in the slot, construct the
 * object and clear the slot. Constructors therefore have to read the slot before they resolve
 * anything else. The fixture resets the manager around each test because its containers and
 * adapters would otherwise carry over.
 */
#include <gtest/gtest.h>

#include "container/provider/service_provider.h"
#include "container/provider/service_provider_service_extensions.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "container/registry/service_scoped.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace Norq::Tests {

class IUIManager : public virtual System::Object {
    NORQ_INTERFACE(IUIManager)
};
class UIManager : public IUIManager {
    NORQ_OBJECT(UIManager)
public:
    UIManager() = default;
};

class OtherContainer : public AContainer {
    NORQ_OBJECT(OtherContainer)
public:
    OtherContainer() = default;
    // Each hook appends its letter and whether the collection was set at that moment, so "B-A+"
    // means absent before and present after.
    void BuilderDefaultProviderBefore() override { hooks += collectionSeenBefore() ? "B+" : "B-"; }
    void BuilderDefaultProviderAfter() override { hooks += collectionSeenBefore() ? "A+" : "A-"; }
    bool collectionSeenBefore() const { return ServiceCollection() != nullptr; }
    std::string hooks;
};

// What a generated factory does around one construction.
template <class T>
ServiceFactory GeneratedFactory() {
    return ServiceFactory([](const std::shared_ptr<IServiceProvider>& provider) -> System::ObjectPtr {
        // The slot is filled just before construction and then set to null, not back to its former
        // value. When one factory runs inside another's constructor, the outer constructor
        // therefore finds the slot empty afterwards.
        DiInjectHelper::SetServiceContext(provider);
        auto made = std::make_shared<T>();
        DiInjectHelper::SetServiceContext(nullptr);
        return made;
    });
}

// Reads the slot after resolving another generated service (too late) ...
class ReadsLate : public virtual System::Object {
    NORQ_OBJECT(ReadsLate)
public:
    ReadsLate() {
        ServiceProviderServiceExtensions::GetRequiredService<IUIManager>(DiInjectHelper::ServiceContext());
        // By now the factory for IUIManager has run and cleared the slot, so null is stored.
        Seen = DiInjectHelper::ServiceContext();
    }
    std::shared_ptr<IServiceProvider> Seen;
};
// ... and first (as constructors must).
class ReadsFirst : public virtual System::Object {
    NORQ_OBJECT(ReadsFirst)
public:
    // The initializer runs before the body, so the provider is saved while the slot is still
    // filled, and the body can resolve through the saved pointer.
    ReadsFirst() : Seen(DiInjectHelper::ServiceContext()) {
        ServiceProviderServiceExtensions::GetRequiredService<IUIManager>(Seen);
    }
    std::shared_ptr<IServiceProvider> Seen;
};

class MyScoped : public AServiceScoped {
    NORQ_OBJECT(MyScoped)
public:
    // The call is made here because a virtual call from the base constructor would not reach this
    // override. By this point the base part is complete, so SelfServiceProvider can be used.
    MyScoped() { InjectInstanceBefore(); }
    void InjectInstanceBefore() override {
        // Recorded before the resolve on the next line, which could run a factory that clears the
        // slot.
        injectedWith = DiInjectHelper::ServiceContext();
        ui = ServiceProviderServiceExtensions::GetRequiredService<IUIManager>(SelfServiceProvider());
    }
    std::shared_ptr<IServiceProvider> injectedWith;
    std::shared_ptr<IUIManager> ui;
};

}  // namespace Norq::Tests

NORQ_TYPE(Norq::Tests::IUIManager) {}
NORQ_TYPE(Norq::Tests::UIManager) { b.Interfaces<Norq::Tests::IUIManager>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::OtherContainer) { b.Base<Norq::AContainer>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::ReadsLate) {}
NORQ_TYPE(Norq::Tests::ReadsFirst) {}
// No constructor is listed, since GeneratedFactory builds this type itself; the same goes for the
// two reader types.
NORQ_TYPE(Norq::Tests::MyScoped) { b.Base<Norq::AServiceScoped>(); }

namespace Norq::Tests {
namespace {

using Ext = ServiceCollectionDescriptorExtensions;
using Get = ServiceProviderServiceExtensions;
using System::TypeOf;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ContainerManager::ResetContainer(); }
    void TearDown() override { ContainerManager::ResetContainer(); }
};

TEST_F(RegistryTest, BaseProviderBuiltEarlySeesLaterRegistrations) {
    auto provider = ContainerManager::BaseProvider();
    // A miss for an unregistered type must not be remembered, because the same provider has to
    // find the service after the registration below.
    EXPECT_EQ(provider->GetService(TypeOf<IUIManager>()), nullptr);
    Ext::TryAddSingleton(ContainerManager::BaseContainer()->ServiceCollection(), TypeOf<IUIManager>(),
                         TypeOf<UIManager>());
    EXPECT_NE(provider->GetService(TypeOf<IUIManager>()), nullptr);
    EXPECT_EQ(ContainerManager::BaseProvider(), provider);
    EXPECT_EQ(ContainerManager::BaseContainer()->DefaultServiceProvider(), provider);
    // Given a service type, this call returns the service itself, and it must be the same
    // singleton the provider hands out.
    EXPECT_EQ(ContainerManager::BaseContainer()->CreateServiceProvider(TypeOf<IUIManager>()),
              provider->GetService(TypeOf<IUIManager>()));
}

TEST_F(RegistryTest, BaseContainerIsMadeOnceAndRegisteredByClass) {
    auto a = ContainerManager::BaseContainer();
    auto b = ContainerManager::BaseContainer();
    EXPECT_EQ(a, b);
    auto map = ContainerManager::ContainerMap();
    ASSERT_EQ(map->size(), 1u);
    // The key is the container's run-time class, which is why a second container of the same class
    // collides with the first.
    EXPECT_EQ(map->begin()->first, TypeOf<DefaultContainer>());
    EXPECT_EQ(map->begin()->second, a);
}

TEST_F(RegistryTest, SecondContainerOfOneClassIsRefused) {
    auto first = std::make_shared<OtherContainer>();
    ContainerManager::CreateCollection(first);
    EXPECT_EQ(first->hooks, "B-A+");  // the hooks run around the collection being set
    auto second = std::make_shared<OtherContainer>();
    try {
        ContainerManager::CreateCollection(second);
        FAIL();
    } catch (const System::Exception& e) {
        EXPECT_EQ(e.Message(),
                  "Current container has a instance , cannot create new instance ! Error Container is "
                  "Norq.Tests.OtherContainer");
    }
    // The refusal comes before any work on the container: it gets no collection and neither hook
    // runs.
    EXPECT_EQ(second->ServiceCollection(), nullptr);
    EXPECT_EQ(second->hooks, "");
}

TEST_F(RegistryTest, ConstructorsMustReadTheAmbientSlotFirst) {
    auto services = ContainerManager::BaseContainer()->ServiceCollection();
    Ext::TryAddSingleton(services, TypeOf<IUIManager>(), GeneratedFactory<UIManager>());
    Ext::TryAddSingleton(services, TypeOf<ReadsLate>(), GeneratedFactory<ReadsLate>());
    Ext::TryAddSingleton(services, TypeOf<ReadsFirst>(), GeneratedFactory<ReadsFirst>());
    auto provider = ContainerManager::BaseProvider();

    auto late = Get::GetRequiredService<ReadsLate>(provider);
    EXPECT_EQ(late->Seen, nullptr);  // the nested factory emptied the slot
    auto first = Get::GetRequiredService<ReadsFirst>(provider);
    // Singletons are built against the root scope, not the ServiceProvider object around it. The
    // cast to the interface makes both sides of the comparison the same pointer type.
    auto& root = std::dynamic_pointer_cast<ServiceProvider>(provider)->Root();
    EXPECT_EQ(first->Seen.get(), static_cast<IServiceProvider*>(&root));
    // An emptied slot keeps a later constructor from picking up a provider left over from this
    // one.
    EXPECT_EQ(DiInjectHelper::ServiceContext(), nullptr);
}

TEST_F(RegistryTest, ManyInterfaceServesTheImplementationsObject) {
    auto services = ContainerManager::BaseContainer()->ServiceCollection();
    auto provider = ContainerManager::BaseProvider();
    Ext::TryAddSingleton(services, TypeOf<UIManager>(), TypeOf<UIManager>());
    // The interface entry looks up the implementation's own registration, so both types yield one
    // object and not two singletons.
    DiInjectHelper::AddSingletonManyInterface(services, TypeOf<IUIManager>(), TypeOf<UIManager>());
    EXPECT_EQ(provider->GetService(TypeOf<IUIManager>()), provider->GetService(TypeOf<UIManager>()));
    // Needed beside the comparison above, which two null results would also satisfy.
    ASSERT_NE(provider->GetService(TypeOf<IUIManager>()), nullptr);
}

TEST_F(RegistryTest, ManyInterfaceResolvedBeforeItsImplementationStaysEmpty) {
    auto services = ContainerManager::BaseContainer()->ServiceCollection();
    auto provider = ContainerManager::BaseProvider();
    DiInjectHelper::AddSingletonManyInterface(services, TypeOf<IUIManager>(), TypeOf<UIManager>());
    // Here the interface is registered, so the empty answer is the result of a real resolve and is
    // kept. That differs from a type with no registration, whose miss is looked up again.
    EXPECT_EQ(provider->GetService(TypeOf<IUIManager>()), nullptr);
    Ext::TryAddSingleton(services, TypeOf<UIManager>(), TypeOf<UIManager>());
    EXPECT_NE(provider->GetService(TypeOf<UIManager>()), nullptr);
    EXPECT_EQ(provider->GetService(TypeOf<IUIManager>()), nullptr);  // its accessor kept the first answer
}

TEST_F(RegistryTest, ResetGivesAFreshEmptyProviderAndForgetsAdapters) {
    Ext::TryAddSingleton(ContainerManager::BaseContainer()->ServiceCollection(), TypeOf<IUIManager>(),
                         TypeOf<UIManager>());
    auto old = ContainerManager::BaseProvider();
    // Registers a key before the reset; the same key is added again at the end to show that the
    // reset forgot it.
    DiInjectHelper::AddConstruction("Norq_Tests_UIManager_", ConstructionAdapter());
    ContainerManager::ResetContainer();
    auto fresh = ContainerManager::BaseProvider();
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->GetService(TypeOf<IUIManager>()), nullptr);
    EXPECT_NE(old->GetService(TypeOf<IUIManager>()), nullptr);  // neither disposed nor emptied
    EXPECT_NO_THROW(DiInjectHelper::AddConstruction("Norq_Tests_UIManager_", ConstructionAdapter()));
}

TEST_F(RegistryTest, ServiceScopedMakesItsOwnScope) {
    // With nothing in the slot there is no provider to make a scope from, so construction fails.
    EXPECT_THROW(MyScoped(), System::NullReferenceException);
    {
        // A foreign provider that serves something else as the scope factory.
        struct OddProvider : IServiceProvider {
            // Answers every request with a UIManager, so the object received as scope factory
            // cannot be cast to one.
            System::ObjectPtr GetService(const System::Type*) override { return std::make_shared<UIManager>(); }
        };
        DiInjectHelper::SetServiceContext(std::make_shared<OddProvider>());
        EXPECT_THROW(MyScoped(), System::InvalidCastException);
        // Cleared by hand, because no factory is involved here to do it.
        DiInjectHelper::SetServiceContext(nullptr);
    }

    auto services = ContainerManager::BaseContainer()->ServiceCollection();
    Ext::TryAddScoped(services, TypeOf<IUIManager>(), TypeOf<UIManager>());
    // A singleton that uses a scoped service: its IUIManager comes from the scope it makes for
    // itself, not from the root.
    Ext::TryAddSingleton(services, TypeOf<MyScoped>(), GeneratedFactory<MyScoped>());
    auto provider = ContainerManager::BaseProvider();
    auto scoped = Get::GetRequiredService<MyScoped>(provider);

    // The cast gives null for any other kind of provider, so the assertion must come before the
    // scope is used.
    auto* scope = dynamic_cast<ServiceProviderEngineScope*>(scoped->SelfServiceProvider().get());
    ASSERT_NE(scope, nullptr);
    EXPECT_FALSE(scope->IsRootScope());
    EXPECT_EQ(scoped->injectedWith, scoped->SelfServiceProvider());  // the slot held the new scope
    // Its scoped service is its own, not the one of another scope.
    auto other = Get::CreateScope(provider);
    EXPECT_NE(Get::GetRequiredService<IUIManager>(other->ServiceProvider()), scoped->ui);

    // What its services are given as their provider refuses requests once it is disposed.
    auto given = Get::GetRequiredService<IServiceProvider>(scoped->SelfServiceProvider());
    scoped->Dispose();
    EXPECT_TRUE(scope->IsDisposed());
    // Use after disposal shows up as NullReferenceException, the same type ThrowHelper raises for
    // disposed objects.
    EXPECT_THROW(given->GetService(TypeOf<IUIManager>()), System::NullReferenceException);
}

}  // namespace
}  // namespace Norq::Tests
