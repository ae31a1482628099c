/*
 * Checks how a provider treats scoped services with scope validation on and off, and the JSON text
 * written for a call site tree. Small types get runtime records through NORQ_TYPE, which list the
 * constructor and parameters the container works with. A test fills a ServiceCollection, passes it
 * through Build, and compares either the text of the exception or the formatted string. The
 * expected messages are resource keys, and a process-wide switch decides whether arguments follow
 * the key, so the fixture undoes that switch after each test.
 */
#include <gtest/gtest.h>

#include "container/callsite/call_site_factory.h"
#include "container/provider/service_provider.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registration/sr.h"
#include "container/validation/call_site_json_formatter.h"
#include "platform/core/app_context.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace Norq::Tests {

class IUIManager : public virtual System::Object {
    NORQ_INTERFACE(IUIManager)
};
class ILoaderHelper : public virtual System::Object {
    NORQ_INTERFACE(ILoaderHelper)
};
class LoaderHelper : public ILoaderHelper {
    NORQ_OBJECT(LoaderHelper)
public:
    explicit LoaderHelper(std::shared_ptr<IUIManager>) {}
};
// Two arguments of one service.
class Twice : public virtual System::Object {
    NORQ_OBJECT(Twice)
public:
    Twice(std::shared_ptr<IUIManager>, std::shared_ptr<IUIManager>) {}
};
class ScopedThing : public virtual System::Object {
    NORQ_OBJECT(ScopedThing)
public:
    ScopedThing() = default;
};
// Needs a scoped service.
class NeedsScoped : public virtual System::Object {
    NORQ_OBJECT(NeedsScoped)
public:
    explicit NeedsScoped(std::shared_ptr<ScopedThing>) {}
};
class NeedsScopeFactory : public virtual System::Object {
    NORQ_OBJECT(NeedsScopeFactory)
public:
    explicit NeedsScopeFactory(std::shared_ptr<IServiceScopeFactory>) {}
};

}  // namespace Norq::Tests

using namespace Norq::Tests;
NORQ_TYPE(Norq::Tests::IUIManager) {}
NORQ_TYPE(Norq::Tests::ILoaderHelper) {}
NORQ_TYPE(Norq::Tests::LoaderHelper) {
    // The listed interface matches the formatter test, which registers LoaderHelper as the
    // implementation of ILoaderHelper.
    b.Interfaces<ILoaderHelper>().Ctor<std::shared_ptr<IUIManager>>({System::Param("uiManager")});
}
NORQ_TYPE(Norq::Tests::Twice) {
    b.Ctor<std::shared_ptr<IUIManager>, std::shared_ptr<IUIManager>>({System::Param("a"), System::Param("b")});
}
NORQ_TYPE(Norq::Tests::ScopedThing) { b.Ctor<>(); }
NORQ_TYPE(Norq::Tests::NeedsScoped) { b.Ctor<std::shared_ptr<ScopedThing>>({System::Param("thing")}); }
NORQ_TYPE(Norq::Tests::NeedsScopeFactory) {
    b.Ctor<std::shared_ptr<Norq::IServiceScopeFactory>>({System::Param("factory")});
}

namespace Norq::Tests {
namespace {

using Ext = ServiceCollectionDescriptorExtensions;
using System::TypeOf;

// The result is cast down to ServiceProvider because the tests also need CreateScope and
// CallSiteFactory. A null here would mean that the builder returned some other implementation.
std::shared_ptr<ServiceProvider> Build(const std::shared_ptr<ServiceCollection>& services, bool validateScopes) {
    return std::dynamic_pointer_cast<ServiceProvider>(
        ServiceCollectionContainerBuilderExtensions::BuildServiceProvider(services, validateScopes));
}

// Turns an expected failure into text, so that one string comparison covers both the kind of error
// and its message. An action that does not throw gives "(no error)", and an exception of another
// type passes through and fails the test.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const System::InvalidOperationException& e) {
        return e.Message();
    }
    return "(no error)";
}

class ValidationTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The switches go first and SR second, the same order in which the resource key test turns
        // the flag on, so the next test starts without it.
        System::AppContext::ResetSwitches();
        SR::ResetUsingResourceKeys();
    }
    static std::shared_ptr<ServiceCollection> Services() {
        auto services = std::make_shared<ServiceCollection>();
        Ext::TryAddScoped(services, TypeOf<ScopedThing>(), TypeOf<ScopedThing>());
        // This is the forbidden pair: a singleton whose constructor takes the scoped service
        // registered above.
        Ext::TryAddSingleton(services, TypeOf<NeedsScoped>(), TypeOf<NeedsScoped>());
        // Twice is made by a factory here, so its constructor and the unregistered IUIManager play
        // no part. The object handed back is really a NeedsScoped, which is enough for a test that
        // looks only for null.
        Ext::TryAddTransient(services, TypeOf<Twice>(), ServiceFactory([](const std::shared_ptr<IServiceProvider>& sp) {
                                 return sp->GetService(TypeOf<NeedsScoped>());  // invisible to the walk
                             }));
        Ext::TryAddSingleton(services, TypeOf<NeedsScopeFactory>(), TypeOf<NeedsScopeFactory>());
        return services;
    }
};

TEST_F(ValidationTest, ScopedServiceUnderASingletonIsRejected) {
    auto provider = Build(Services(), true);
    EXPECT_EQ(MessageOf([&] { provider->GetService(TypeOf<NeedsScoped>()); }), "ScopedInSingletonException");
    // The scope factory and a factory's own needs are not looked into.
    EXPECT_NO_THROW(provider->GetService(TypeOf<NeedsScopeFactory>()));

    // With validation off the same registrations resolve. The singleton is built around a
    // ScopedThing, and the factory of Twice can fetch that singleton.
    auto unchecked = Build(Services(), false);
    EXPECT_NE(unchecked->GetService(TypeOf<NeedsScoped>()), nullptr);
    EXPECT_NE(unchecked->GetService(TypeOf<Twice>()), nullptr);
}

TEST_F(ValidationTest, ScopedServicesAreNotResolvedFromTheRoot) {
    // A transient that needs a scoped service.
    auto s2 = std::make_shared<ServiceCollection>();
    Ext::TryAddScoped(s2, TypeOf<ScopedThing>(), TypeOf<ScopedThing>());
    // As a transient, NeedsScoped breaks no lifetime rule by itself. What matters in this test is
    // where it is resolved: the root refuses it and a child scope builds it.
    Ext::TryAddTransient(s2, TypeOf<NeedsScoped>(), TypeOf<NeedsScoped>());
    auto provider = Build(s2, true);

    // The two keys tell the cases apart: the first is for asking the root for the scoped service
    // itself, the second for asking for something that reaches one through its constructor.
    EXPECT_EQ(MessageOf([&] { provider->GetService(TypeOf<ScopedThing>()); }),
              "DirectScopedResolvedFromRootException");
    EXPECT_EQ(MessageOf([&] { provider->GetService(TypeOf<NeedsScoped>()); }), "ScopedResolvedFromRootException");
    auto child = provider->CreateScope();
    EXPECT_NE(child->ServiceProvider()->GetService(TypeOf<ScopedThing>()), nullptr);
    EXPECT_NE(child->ServiceProvider()->GetService(TypeOf<NeedsScoped>()), nullptr);
}

TEST_F(ValidationTest, ResourceKeyFlagAppendsTheArguments) {
    // The switch is set before SR is reset, and both come before the first message is made, so
    // that the messages below see the flag.
    System::AppContext::SetSwitch(SR::UseResourceKeysSwitch, true);
    SR::ResetUsingResourceKeys();
    auto s = std::make_shared<ServiceCollection>();
    Ext::TryAddScoped(s, TypeOf<ScopedThing>(), TypeOf<ScopedThing>());
    Ext::TryAddTransient(s, TypeOf<NeedsScoped>(), TypeOf<NeedsScoped>());
    Ext::TryAddSingleton(s, TypeOf<Twice>(), TypeOf<Twice>());
    // Only the scoped lifetime counts here. It puts a scoped argument under the singleton Twice,
    // and validation reports that instead of returning an object.
    Ext::TryAddScoped(s, TypeOf<IUIManager>(), ServiceFactory([](const auto&) { return System::ObjectPtr(); }));
    auto provider = Build(s, true);
    // The key is followed by the service type and the lifetime in lower case, joined with ", ".
    // The indirect case below names the requested type first and then the scoped type it reaches.
    EXPECT_EQ(MessageOf([&] { provider->GetService(TypeOf<ScopedThing>()); }),
              "DirectScopedResolvedFromRootException, Norq.Tests.ScopedThing, scoped");
    EXPECT_EQ(MessageOf([&] { provider->GetService(TypeOf<NeedsScoped>()); }),
              "ScopedResolvedFromRootException, Norq.Tests.NeedsScoped, Norq.Tests.ScopedThing, scoped");
    // The array form stays the bare key.
    EXPECT_EQ(MessageOf([&] { provider->GetService(TypeOf<Twice>()); }), "ScopedInSingletonException");
}

TEST_F(ValidationTest, FormatterWritesTheCallSiteTree) {
    auto services = std::make_shared<ServiceCollection>();
    Ext::TryAddSingleton(services, TypeOf<ILoaderHelper>(), TypeOf<LoaderHelper>());
    // The name given to the factory is what the formatter prints as "method". The null result does
    // no harm, because this test builds call sites and does not resolve IUIManager.
    Ext::TryAddSingleton(services, TypeOf<IUIManager>(),
                         ServiceFactory::Named([](const auto&) { return System::ObjectPtr(); }, "MakeUIManager"));
    Ext::TryAddTransient(services, TypeOf<Twice>(), TypeOf<Twice>());
    auto provider = Build(services, false);
    auto& factory = provider->CallSiteFactory();
    auto callSiteOf = [&](const System::Type* type) {
        CallSiteChain chain;
        return factory.GetCallSite(type, chain);
    };
    auto& formatter = CallSiteJsonFormatter::Instance();

    // Singletons show the cache "Root", and the constructor's argument is written in full inside
    // "arguments".
    EXPECT_EQ(formatter.Format(*callSiteOf(TypeOf<ILoaderHelper>())),
              "{\"serviceType\": \"Norq.Tests.ILoaderHelper\",\"kind\": \"Constructor\",\"cache\": \"Root\","
              "\"implementationType\": \"Norq.Tests.LoaderHelper\",\"arguments\":[{\"serviceType\": "
              "\"Norq.Tests.IUIManager\",\"kind\": \"Factory\",\"cache\": \"Root\",\"method\": \"MakeUIManager\"}]}");

    // A transient shows the cache "Dispose". Both parameters are the same service, so the first is
    // written out and the second becomes a "ref" to it by name.
    EXPECT_EQ(formatter.Format(*callSiteOf(TypeOf<Twice>())),
              "{\"serviceType\": \"Norq.Tests.Twice\",\"kind\": \"Constructor\",\"cache\": \"Dispose\","
              "\"implementationType\": \"Norq.Tests.Twice\",\"arguments\":[{\"serviceType\": "
              "\"Norq.Tests.IUIManager\",\"kind\": \"Factory\",\"cache\": \"Root\",\"method\": \"MakeUIManager\"},"
              "{\"ref\": \"Norq.Tests.IUIManager\"}]}");

    // ScopedThing is not registered in this collection, so its enumerable is an empty call site of
    // size 0 rather than null.
    const System::Type* none = System::Type::EnumerableOf(TypeOf<ScopedThing>());
    EXPECT_EQ(formatter.Format(*callSiteOf(none)),
              "{\"serviceType\": \"" + none->FullName() +
                  "\",\"kind\": \"IEnumerable\",\"cache\": \"Root\",\"itemType\": \"Norq.Tests.ScopedThing\","
                  "\"size\": \"0\"}");

    auto& constant = *callSiteOf(TypeOf<IServiceProviderIsService>());
    EXPECT_EQ(formatter.Format(constant),
              "{\"serviceType\": \"Norq.IServiceProviderIsService\",\"kind\": \"Constant\",\"cache\": \"None\","
              "\"value\": \"Norq.CallSiteFactory\"}");
    // Nobody registered IServiceProvider either; its call site has a kind and a cache but no
    // arguments or value.
    EXPECT_EQ(formatter.Format(*callSiteOf(TypeOf<IServiceProvider>())),
              "{\"serviceType\": \"Norq.IServiceProvider\",\"kind\": \"ServiceProvider\",\"cache\": \"None\"}");
}

}  // namespace
}  // namespace Norq::Tests
