/*
 * Tests how hand-built and registrar-built classes get their services through provider fields.
 * PlainUser takes the base provider, while RegistrarBuilt takes whatever provider stands in the
 * service context slot during its construction. Clocks carry the name of the container they were
 * registered in, which shows who served them, and a shared trace records the order in which
 * objects are made. The base container and the trace outlive a single test, so the fixture sets
 * them up afresh each time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/marks/inject.h"
#include "container/provider/service_provider.h"
#include "container/registration/service_collection.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace Norq::Tests {

// The local static is created on first use and then shared by every class here, so SetUp clears it
// before a test reads it.
std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}

class IClock : public virtual System::Object {
    NORQ_INTERFACE(IClock)
public:
    virtual std::string Name() const = 0;
};
class Clock : public IClock {
    NORQ_OBJECT(Clock)
public:
    explicit Clock(std::string name) : name_(std::move(name)) { Trace().push_back("Clock " + name_); }
    std::string Name() const override { return name_; }

private:
    std::string name_;
};
class IAudio : public virtual System::Object {
    NORQ_INTERFACE(IAudio)
};
class Audio : public IAudio {
    NORQ_OBJECT(Audio)
public:
    Audio() { Trace().push_back("Audio"); }
};

// Built by hand outside any registrar: takes the base provider.
class PlainUser : public virtual System::Object {
    NORQ_OBJECT(PlainUser)
    InjectProvider _serviceProviderField_PlainUser = InjectProvider::FromBaseProvider();
    // Resolved lazily: the field is handed the provider at each read and keeps what it got the
    // first time.
    InjectProperty<IAudio> _audio;

public:
    // Members are initialised in declaration order, so the provider field must stay above this
    // one; otherwise Resolve would run on an object not yet constructed. This also places the
    // clock's trace entry ahead of the constructor body's.
    std::shared_ptr<IClock> clock = _serviceProviderField_PlainUser.Resolve<IClock>();
    PlainUser() { Trace().push_back("PlainUser body"); }
    const std::shared_ptr<IAudio>& AudioService() { return _audio.Get(_serviceProviderField_PlainUser); }
    // Looks at the stored value without resolving it, so a test can check that nothing has been
    // made yet.
    bool AudioResolved() const { return _audio.Value() != nullptr; }
};

// Constructed by a registrar's factory: takes the provider resolving it, and builds a
// plain class on the way (while the slot is still set).
class RegistrarBuilt : public virtual System::Object {
    NORQ_OBJECT(RegistrarBuilt)
    InjectProvider _serviceProviderField_RegistrarBuilt = InjectProvider::FromServiceContext();

public:
    // Resolved while the object is being constructed, so the slot must be filled before
    // make_shared is called.
    std::shared_ptr<IClock> clock = _serviceProviderField_RegistrarBuilt.Resolve<IClock>();
    std::shared_ptr<PlainUser> plain;
    RegistrarBuilt() {
        Trace().push_back("RegistrarBuilt body");
        plain = std::make_shared<PlainUser>();
    }
    std::shared_ptr<IServiceProvider> Provider() const { return _serviceProviderField_RegistrarBuilt.Provider(); }
};

}  // namespace Norq::Tests

NORQ_TYPE(Norq::Tests::IClock) {}
NORQ_TYPE(Norq::Tests::Clock) { b.Interfaces<Norq::Tests::IClock>(); }
NORQ_TYPE(Norq::Tests::IAudio) {}
// Audio is registered by its type alone, so the container needs a recorded constructor to make it.
// Clock has none recorded because its factories build it directly.
NORQ_TYPE(Norq::Tests::Audio) { b.Interfaces<Norq::Tests::IAudio>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::PlainUser) {}
NORQ_TYPE(Norq::Tests::RegistrarBuilt) {}

namespace Norq::Tests {
namespace {

using Ext = ServiceCollectionDescriptorExtensions;
using System::TypeOf;

ServiceFactory MakeClock(const std::string& name) {
    return ServiceFactory([name](const std::shared_ptr<IServiceProvider>&) -> System::ObjectPtr {
        return std::make_shared<Clock>(name);
    });
}

// What a generated factory does around one construction.
ServiceFactory MakeRegistrarBuilt() {
    return ServiceFactory([](const std::shared_ptr<IServiceProvider>& provider) -> System::ObjectPtr {
        // Must come before the construction, because the provider field reads the slot as it is
        // initialised.
        DiInjectHelper::SetServiceContext(provider);
        auto made = std::make_shared<RegistrarBuilt>();
        // Emptied once the object is made, so that a class built later outside a factory doesn't
        // pick up this provider.
        DiInjectHelper::SetServiceContext(nullptr);
        return made;
    });
}

class InjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ContainerManager::ResetContainer();
        Trace().clear();
        auto base = ContainerManager::BaseContainer()->ServiceCollection();
        Ext::TryAddSingleton(base, TypeOf<IClock>(), MakeClock("base"));
        Ext::TryAddSingleton(base, TypeOf<IAudio>(), TypeOf<Audio>());
    }
    void TearDown() override { ContainerManager::ResetContainer(); }
};

TEST_F(InjectTest, FieldsResolveBeforeTheConstructorBody) {
    auto user = std::make_shared<PlainUser>();
    EXPECT_EQ(user->clock->Name(), "base");
    // The exact list also shows that no Audio was made along with the object.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Clock base", "PlainUser body"}));
}

TEST_F(InjectTest, PropertyResolvesOnItsFirstReadOnly) {
    auto user = std::make_shared<PlainUser>();
    EXPECT_FALSE(user->AudioResolved());
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "Audio"), 0);  // never read: never made
    const auto& audio = user->AudioService();
    ASSERT_NE(audio, nullptr);
    // The second read returns the same object, and the count below shows that Audio was
    // constructed just once.
    EXPECT_EQ(user->AudioService(), audio);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "Audio"), 1);
}

TEST_F(InjectTest, RegistrarBuiltClassTakesTheResolvingProvider) {
    auto own = std::make_shared<ServiceCollection>();
    // The same service as in the base container but under another name, so the clock's name
    // reveals which provider answered.
    Ext::TryAddSingleton(own, TypeOf<IClock>(), MakeClock("own"));
    Ext::TryAddSingleton(own, TypeOf<RegistrarBuilt>(), MakeRegistrarBuilt());
    auto provider = ServiceCollectionContainerBuilderExtensions::BuildServiceProvider(own);

    auto built = ServiceProviderServiceExtensions::GetRequiredService<RegistrarBuilt>(provider);
    EXPECT_EQ(built->clock->Name(), "own");
    // A singleton's factory is given the provider's Root(), so that is what the field must hold.
    // The cast brings both sides to the same base class, which makes the raw addresses comparable.
    EXPECT_EQ(built->Provider().get(),
              static_cast<IServiceProvider*>(&std::dynamic_pointer_cast<ServiceProvider>(provider)->Root()));
    // The plain class built while the slot was set still takes the base provider.
    EXPECT_EQ(built->plain->clock->Name(), "base");
    // The own collection has no IAudio, so this object can only come from the base provider, and
    // as a singleton it is the same one that GetService returns.
    EXPECT_EQ(built->plain->AudioService(),
              ContainerManager::BaseProvider()->GetService(TypeOf<IAudio>()));
}

TEST_F(InjectTest, ProviderFieldDoesNotKeepTheProviderAlive) {
    auto own = std::make_shared<ServiceCollection>();
    Ext::TryAddSingleton(own, TypeOf<IClock>(), MakeClock("own"));
    Ext::TryAddSingleton(own, TypeOf<RegistrarBuilt>(), MakeRegistrarBuilt());
    auto provider = ServiceCollectionContainerBuilderExtensions::BuildServiceProvider(own);
    auto built = ServiceProviderServiceExtensions::GetRequiredService<RegistrarBuilt>(provider);
    // A weak pointer doesn't count as an owner, so it can watch the provider without keeping it
    // alive.
    std::weak_ptr<IServiceProvider> watch = provider;
    // The test still holds built at this point. If its field owned the provider, the reset would
    // not destroy it and watch would not expire.
    provider.reset();
    EXPECT_TRUE(watch.expired());  // no cycle through the singleton's provider field

    // A field set from an owning pointer lets go of it too.
    auto other = ServiceCollectionContainerBuilderExtensions::BuildServiceProvider(std::make_shared<ServiceCollection>());
    InjectProvider field(other);
    EXPECT_EQ(field.Provider(), other);
    other.reset();
    // With the last owner gone, the field answers null instead of a dangling pointer.
    EXPECT_EQ(field.Provider(), nullptr);
}

TEST_F(InjectTest, UnresolvableMemberFailsTheConstruction) {
    // Drops the registrations made in SetUp. Resolving the clock then throws in a member
    // initialiser, so the constructor body is never reached.
    ContainerManager::ResetContainer();  // a base provider without IClock
    EXPECT_THROW(std::make_shared<PlainUser>(), System::InvalidOperationException);
    // The check for an empty trace comes first, because back() may not be called on an empty
    // vector.
    EXPECT_TRUE(Trace().empty() || Trace().back() != "PlainUser body");

    // Outside a construction the slot is empty: resolving from it is an argument error.
    EXPECT_THROW(std::make_shared<RegistrarBuilt>(), System::ArgumentNullException);
}

}  // namespace
}  // namespace Norq::Tests
