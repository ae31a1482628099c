/*
 * Exercises a dependency injection container through its public calls. The provider tests fill a
 * service collection, build a provider from it, resolve services from the root or from a child
 * scope, and check object identity, lifetime, disposal or the exception raised. Small classes
 * declared first supply the shapes the shared fixtures lack, and their type descriptions must
 * precede the tests that resolve them by reflection. Construction adapters and the stack query are
 * set through static calls, outside any one provider, so they have to be undone between tests.
 * Weak pointers, disposal counters and a shared journal show what the container still owns after
 * an object or scope has gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "container/callsite/stack_guard.h"
#include "container/provider/call_site_runtime_resolver.h"
#include "container/provider/name_helper.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "fixtures.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace Norq::Tests {

// Two classes whose constructor keys normalise alike: "Norq.Tests.A_B" and "Norq.Tests.A.B".
class A_B : public virtual System::Object {
    NORQ_OBJECT(A_B)
public:
    A_B() = default;
};
namespace A {
class B : public virtual System::Object {
    NORQ_OBJECT(B)
public:
    B() = default;
};
}  // namespace A

// A disposable kind of the non-disposable Bar, as an adapter or factory may return.
class DisposableBar : public Bar, public System::IDisposable {
    NORQ_OBJECT(DisposableBar)
public:
    explicit DisposableBar(std::shared_ptr<IFoo> foo) : Bar(std::move(foo)) {}
    void Dispose() override { ++Disposals; }
    // Stays readable after disposal because the test holds its own shared pointer; a count rather
    // than a flag also reveals a second disposal.
    int Disposals = 0;
};

// A transient with a transient, disposable dependency.
class NeedsTracked : public virtual System::Object {
    NORQ_OBJECT(NeedsTracked)
public:
    explicit NeedsTracked(std::shared_ptr<Tracked> tracked) : Held(std::move(tracked)) {}
    std::shared_ptr<Tracked> Held;
};

// Built by a factory that registers services while it runs.
class SelfRegistering : public virtual System::Object {
    NORQ_OBJECT(SelfRegistering)
public:
    SelfRegistering() = default;
};

}  // namespace Norq::Tests

NORQ_TYPE(Norq::Tests::A_B) { b.Ctor<>(); }
// Describes the base and the interface but no constructor, since the tests create these objects
// themselves with make_shared. The interface entry matters: disposal is decided from the object's
// type, not from the Bar that was registered.
NORQ_TYPE(Norq::Tests::DisposableBar) { b.Base<Norq::Tests::Bar>().Interfaces<System::IDisposable>(); }
NORQ_TYPE(Norq::Tests::A::B) { b.Ctor<>(); }
NORQ_TYPE(Norq::Tests::SelfRegistering) {}
NORQ_TYPE(Norq::Tests::NeedsTracked) { b.Ctor<std::shared_ptr<Norq::Tests::Tracked>>({System::Param("tracked")}); }

namespace Norq::Tests {
namespace {

using System::TypeOf;

class ProviderTest : public ::testing::Test {
protected:
    // Runs after the test body, also when a fatal assertion ended it early. Adapters added by the
    // tests capture locals by reference, and those locals are gone by now. Two tests also add an
    // adapter under the same Bar key, and adding a key twice throws, so nothing added may carry
    // over to the next test.
    void TearDown() override { ContainerManager::ResetContainer(); }
};

TEST_F(ProviderTest, LifetimesKeepTheirIdentityAcrossRootAndChildScopes) {
    auto services = NewCollection();
    Ext::TryAddSingleton(services, TypeOf<IFoo>(), TypeOf<Foo>());
    Ext::TryAddScoped(services, TypeOf<IBar>(), TypeOf<Bar>());
    Ext::TryAddTransient(services, TypeOf<Tracked>(), TypeOf<Tracked>());
    auto provider = Build(services);
    auto scope1 = provider->CreateScope();
    auto scope2 = provider->CreateScope();
    auto sp1 = scope1->ServiceProvider();
    auto sp2 = scope2->ServiceProvider();

    auto foo = Get::GetRequiredService<IFoo>(provider);
    // The root made the singleton first, so a child that built or cached its own copy would show
    // up here as a different pointer.
    EXPECT_EQ(foo, Get::GetRequiredService<IFoo>(sp1));
    EXPECT_EQ(foo, Get::GetRequiredService<IFoo>(sp2));

    auto bar1 = Get::GetRequiredService<IBar>(sp1);
    EXPECT_EQ(bar1, Get::GetRequiredService<IBar>(sp1));
    EXPECT_NE(bar1, Get::GetRequiredService<IBar>(sp2));
    // A scoped service's singleton dependency is the root's.
    EXPECT_EQ(std::dynamic_pointer_cast<Bar>(bar1)->Foo, foo);

    auto t1 = Get::GetRequiredService<Tracked>(sp1);
    auto t2 = Get::GetRequiredService<Tracked>(sp1);
    EXPECT_NE(t1, t2);
    // Transients must differ across scopes as well as within one; t1 came from the first child and
    // this one comes from the root.
    EXPECT_NE(t1, Get::GetRequiredService<Tracked>(provider));
}

TEST_F(ProviderTest, LateRegistrationBecomesResolvable) {
    auto services = NewCollection();
    auto provider = Build(services);
    // Asking before anything is registered is part of the test: this null answer must not be
    // remembered, or the registration that follows would stay invisible to the provider.
    EXPECT_EQ(provider->GetService(TypeOf<IFoo>()), nullptr);

    Ext::TryAddSingleton(services, TypeOf<IFoo>(), TypeOf<Foo>());
    auto foo = Get::GetService<IFoo>(provider);
    ASSERT_NE(foo, nullptr);

    // Resolved once, a later Add of the same type changes nothing.
    Ext::Add(services, ServiceDescriptor::Singleton(TypeOf<IFoo>(), ServiceFactory([](const auto&) {
                                                        return System::ObjectPtr(std::make_shared<Foo>());
                                                    })));
    // The added factory would make a new Foo, so an equal pointer proves that the singleton
    // already made is still the one handed out.
    EXPECT_EQ(Get::GetService<IFoo>(provider), foo);

    // Insert is not announced.
    services->Insert(0, ServiceDescriptor::Singleton(TypeOf<IBar>(), TypeOf<Bar>()));
    // The collection now holds a descriptor for IBar, yet the answer is null: the provider learns
    // of late services by being told of them, not by searching the collection again on each
    // request.
    EXPECT_EQ(provider->GetService(TypeOf<IBar>()), nullptr);
}

// Argument lists are reused between calls: one must hold none of its arguments back,
// and a thread that resolved and exits must leave nothing behind.
TEST_F(ProviderTest, ATransientsArgumentsLiveNoLongerThanIt) {
    auto services = NewCollection();
    Ext::TryAddTransient(services, TypeOf<IFoo>(), TypeOf<Foo>());
    Ext::TryAddTransient(services, TypeOf<IBar>(), TypeOf<Bar>());
    auto provider = Build(services);
    // The lambda returns nothing, which ASSERT_NE needs; a failure there leaves only this lambda,
    // not the test. Each call resolves one Bar with its own transient Foo.
    auto resolveAndDrop = [&] {
        std::weak_ptr<IFoo> foo;
        {
            auto bar = std::dynamic_pointer_cast<Bar>(Get::GetRequiredService<IBar>(provider));
            ASSERT_NE(bar, nullptr);
            // A weak pointer watches the Foo without owning it. Inside the block Bar is its
            // rightful owner; once the block ends, anything still keeping it alive must be
            // something the container left behind, such as an argument list not cleared.
            foo = bar->Foo;
            EXPECT_FALSE(foo.expired());
        }
        EXPECT_TRUE(foo.expired());
    };
    resolveAndDrop();
    resolveAndDrop();  // now with a reused list
    // A new thread starts without what the calling thread has already used, so this covers a first
    // resolution and the thread's exit. Joining at once keeps the provider, captured by reference,
    // alive for the whole run.
    std::thread(resolveAndDrop).join();
}

TEST_F(ProviderTest, SingletonNeedingTheProviderGetsTheRootScopeEvenFromAChild) {
    auto services = NewCollection();
    Ext::TryAddSingleton(services, TypeOf<NeedsProvider>(), TypeOf<NeedsProvider>());
    auto provider = Build(services);
    auto child = provider->CreateScope();

    // The singleton is first built on request of a child. If it received that child as its
    // provider, it would be left with a scope that can end long before the singleton does.
    auto needs = Get::GetRequiredService<NeedsProvider>(child->ServiceProvider());
    EXPECT_EQ(needs->Provider.get(), static_cast<IServiceProvider*>(&provider->Root()));

    // IServiceProvider itself resolves to the scope asked.
    auto fromChild = Get::GetRequiredService<IServiceProvider>(child->ServiceProvider());
    EXPECT_EQ(fromChild.get(), child->ServiceProvider().get());
    // The scope factory is the root scope.
    auto factory = Get::GetRequiredService<IServiceScopeFactory>(child->ServiceProvider());
    // The factory comes back as an interface pointer, so it is cast to the concrete scope class
    // before the addresses are compared; pointers to different bases of one object need not be
    // equal.
    EXPECT_EQ(dynamic_cast<ServiceProviderEngineScope*>(factory.get()), &provider->Root());
}

TEST_F(ProviderTest, ServicesHoldingTheProviderDoNotKeepItAlive) {
    std::weak_ptr<NeedsProvider> kept;
    std::weak_ptr<IServiceScope> child;
    std::weak_ptr<IServiceProvider> ownedScope;
    {
        auto services = NewCollection();
        Ext::TryAddSingleton(services, TypeOf<NeedsProvider>(), TypeOf<NeedsProvider>());
        Ext::TryAddSingleton(services, TypeOf<Tracked>(), TypeOf<Tracked>());
        Ext::TryAddSingleton(services, TypeOf<IFoo>(), ServiceFactory([](const std::shared_ptr<IServiceProvider>& sp) {
                                 // A factory that keeps what it is given and the scope factory.
                                 auto holder = std::make_shared<NeedsProvider>(sp);
                                 Get::GetRequiredService<IServiceScopeFactory>(sp);
                                 return System::ObjectPtr(std::make_shared<Foo>());
                             }));
        // A singleton owning a child scope (as an AServiceScoped does).
        Ext::TryAddSingleton(services, TypeOf<IBar>(), ServiceFactory([](const std::shared_ptr<IServiceProvider>& sp) {
                                 auto scope = Get::CreateScope(sp);
                                 // The scope variable is local to the factory, so after the return
                                 // only the provider pointer stored in NeedsProvider refers to the
                                 // child scope. The singleton therefore owns a scope of the very
                                 // provider that owns the singleton.
                                 return System::ObjectPtr(std::make_shared<NeedsProvider>(scope->ServiceProvider()));
                             }));
        auto provider = Build(services);
        kept = Get::GetRequiredService<NeedsProvider>(provider);
        Get::GetRequiredService<Tracked>(provider);
        Get::GetRequiredService<IFoo>(provider);
        // IBar is served here by a NeedsProvider, which is no IBar, so the untyped GetService is
        // used; the typed form would throw InvalidCastException.
        ownedScope = std::dynamic_pointer_cast<NeedsProvider>(provider->GetService(TypeOf<IBar>()))->Provider;
        auto scope = provider->CreateScope();
        child = scope;
        Get::GetRequiredService<NeedsProvider>(scope->ServiceProvider());
    }
    // Nothing was disposed explicitly: the block's locals simply went out of scope. An ownership
    // cycle between the provider and a service holding it would leave at least one of these weak
    // pointers alive.
    EXPECT_TRUE(kept.expired());
    EXPECT_TRUE(child.expired());
    EXPECT_TRUE(ownedScope.expired());
}

TEST_F(ProviderTest, ChildScopeOutlivingItsProviderFailsWithNullReference) {
    std::shared_ptr<IServiceScope> scope;
    {
        auto services = NewCollection();
        Ext::TryAddSingleton(services, TypeOf<IFoo>(), TypeOf<Foo>());
        // The provider returned by Build is a temporary, destroyed at the end of this statement,
        // while the child scope it created lives on in the outer variable.
        scope = Build(services)->CreateScope();
    }
    EXPECT_THROW(scope->ServiceProvider()->GetService(TypeOf<IFoo>()), System::NullReferenceException);
}

TEST_F(ProviderTest, AdapterBuildsTheObjectAndEmptyFallsBackToReflection) {
    const std::string key = "Norq_Tests_Bar_Norq_Tests_IFoo";
    // The key is the implementation type, an underscore and the parameter type, with dots turned
    // into underscores: Norq.Tests.Bar and Norq.Tests.IFoo give Norq_Tests_Bar_Norq_Tests_IFoo.
    // The service type IBar takes no part in it, so an adapter belongs to a constructor, whatever
    // service it is registered for.
    EXPECT_EQ(CallSiteRuntimeResolver::ConstructorKey(ConstructorCallSite(
                  ResultCache::None(), TypeOf<IBar>(), TypeOf<Bar>()->GetConstructors()[0],
                  {std::make_shared<ConstantCallSite>(TypeOf<IFoo>(), std::make_shared<Foo>())})),
              key);

    auto services = NewCollection();
    Ext::TryAddSingleton(services, TypeOf<IFoo>(), TypeOf<Foo>());
    Ext::TryAddTransient(services, TypeOf<IBar>(), TypeOf<Bar>());
    auto provider = Build(services);

    std::vector<System::ArgumentList> seen;
    std::vector<IServiceProvider*> providers;
    bool giveNothing = false;
    DiInjectHelper::AddConstruction(
        key, ConstructionAdapter([&](const System::ArgumentList& args, const std::shared_ptr<IServiceProvider>& sp) {
            // Stores a copy, because the argument list passed in is reused for later calls and its
            // contents do not outlast this one.
            seen.push_back(args);
            providers.push_back(sp.get());
            // An empty pointer means the adapter declines, and the resolver then builds the object
            // by reflection. The flag is captured by reference, so the test can switch the
            // behavior after the adapter was added.
            if (giveNothing) return System::ObjectPtr();
            return System::ObjectPtr(std::make_shared<Bar>(std::make_shared<Foo>()));
        }));

    auto foo = Get::GetRequiredService<IFoo>(provider);
    auto child = provider->CreateScope();
    auto bar = std::dynamic_pointer_cast<Bar>(Get::GetRequiredService<IBar>(child->ServiceProvider()));
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].size(), 1u);
    EXPECT_EQ(seen[0][0], foo);                                   // the resolved argument
    EXPECT_EQ(providers[0], child->ServiceProvider().get());      // the resolving scope
    EXPECT_NE(bar->Foo, foo);                                     // the adapter's own object

    giveNothing = true;
    bar = std::dynamic_pointer_cast<Bar>(Get::GetRequiredService<IBar>(provider));
    // The count rises from 1 to 2 although the object comes from reflection: the adapter is still
    // asked first on each build, and only its empty answer leads to the fallback.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(bar->Foo, foo);  // built by reflection from the resolved argument
}

TEST_F(ProviderTest, DuplicateAdapterKeyFailsAndTheFirstStays) {
    int first = 0;
    // Foo's constructor takes no arguments, so its key ends right after the underscore that would
    // separate the type from its parameters.
    DiInjectHelper::AddConstruction("Norq_Tests_Foo_", ConstructionAdapter([&](const auto&, const auto&) {
                                        ++first;
                                        return System::ObjectPtr(std::make_shared<Foo>());
                                    }));
    EXPECT_THROW(DiInjectHelper::AddConstruction("Norq_Tests_Foo_", ConstructionAdapter([](const auto&, const auto&) {
                                                     return System::ObjectPtr();
                                                 })),
                 System::ArgumentException);
    // TryGetConstruction does not merely look the adapter up, it runs it and returns the object,
    // which is why the counter is 1 afterwards. A non-null result also proves that the first
    // adapter answered, since the rejected one returns nothing.
    EXPECT_NE(DiInjectHelper::TryGetConstruction("Norq_Tests_Foo_", {}, nullptr), nullptr);
    EXPECT_EQ(first, 1);
    // An unknown key gives null instead of an exception, the same answer as from an adapter that
    // declines.
    EXPECT_EQ(DiInjectHelper::TryGetConstruction("Norq_Tests_Nothing_", {}, nullptr), nullptr);
}

// The declared class Bar is not disposable, but what an adapter or a factory returns
// for it may be: the scope decides from the object and disposes it.
TEST_F(ProviderTest, DisposableObjectOfANonDisposableClassIsTracked) {
    const std::string key = "Norq_Tests_Bar_Norq_Tests_IFoo";
    // Added once, ahead of the loop, because a second add under the same key would throw. The
    // three adapter cases share it, while the factory case bypasses Bar's constructor and
    // therefore the adapter.
    DiInjectHelper::AddConstruction(key, ConstructionAdapter([](const System::ArgumentList& args, const auto&) {
                                        return System::ObjectPtr(
                                            std::make_shared<DisposableBar>(System::Unbox<std::shared_ptr<IFoo>>(args[0])));
                                    }));
    struct Case {
        const char* name;
        ServiceLifetime lifetime;
        bool viaFactory;
    };
    for (const Case& c : {Case{"adapter, transient", ServiceLifetime::Transient, false},
                          Case{"adapter, scoped", ServiceLifetime::Scoped, false},
                          Case{"adapter, singleton", ServiceLifetime::Singleton, false},
                          Case{"factory, transient", ServiceLifetime::Transient, true}}) {
        SCOPED_TRACE(c.name);
        auto services = NewCollection();
        Ext::TryAddTransient(services, TypeOf<IFoo>(), TypeOf<Foo>());
        if (c.viaFactory) {
            services->Add(ServiceDescriptor::Describe(TypeOf<Bar>(), ServiceFactory([](const auto&) {
                return System::ObjectPtr(std::make_shared<DisposableBar>(std::make_shared<Foo>()));
            }), c.lifetime));
        } else {
            services->Add(ServiceDescriptor::Describe(TypeOf<Bar>(), TypeOf<Bar>(), c.lifetime));
        }
        auto provider = Build(services);
        auto scope = provider->CreateScope();
        // Bar is resolved untyped and then cast down, so the assertion below fails if reflection
        // had built a plain Bar instead of the adapter's or factory's object.
        auto bar = std::dynamic_pointer_cast<DisposableBar>(scope->ServiceProvider()->GetService(TypeOf<Bar>()));
        ASSERT_NE(bar, nullptr);
        // Both owners are disposed in turn. A transient or scoped object belongs to the child
        // scope and a singleton to the root, so in each case exactly one of the two calls disposes
        // it. A total of 1 rules out both a missed and a double disposal.
        scope->Dispose();
        provider->Dispose();
        EXPECT_EQ(bar->Disposals, 1);
    }
}

// A transient's dependencies, resolved again after the type's accessor was made: an
// adapter added since reaches the nested constructor, the nested object is tracked by
// the asking scope, and a nested level short of stack still continues on a worker.
TEST_F(ProviderTest, ANestedTransientFollowsLaterAdaptersScopesAndTheStackGuard) {
    auto services = NewCollection();
    Ext::TryAddTransient(services, TypeOf<NeedsTracked>(), TypeOf<NeedsTracked>());
    Ext::TryAddTransient(services, TypeOf<Tracked>(), TypeOf<Tracked>());
    auto provider = Build(services);
    auto first = std::dynamic_pointer_cast<NeedsTracked>(provider->GetService(TypeOf<NeedsTracked>()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->Held, nullptr);
    // The empty name marks a Tracked made by its default constructor, as no adapter exists yet.
    // Resolving once here also sets up the accessor that the later requests go through.
    EXPECT_EQ(first->Held->Name, "");

    auto journal = std::make_shared<Journal>();
    int made = 0;
    // Each object made gets the next number, late1 and then late2, and shares the journal, so
    // names tell which request made it and the journal shows which scope disposed it.
    DiInjectHelper::AddConstruction("Norq_Tests_Tracked_", ConstructionAdapter([&](const auto&, const auto&) {
                                        return System::ObjectPtr(
                                            std::make_shared<Tracked>("late" + std::to_string(++made), journal));
                                    }));
    auto scope = provider->CreateScope();
    auto second = std::dynamic_pointer_cast<NeedsTracked>(scope->ServiceProvider()->GetService(TypeOf<NeedsTracked>()));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Held->Name, "late1");

    // Only the first question on this thread finds enough stack: the dependency hops.
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> asked{0};
    std::atomic<bool> hopped{false};
    // True means enough stack. On the test's thread the first question sees asked at 0 and gets
    // true; the second sees 1 and gets false, which moves the nested build to a worker. Workers
    // are told true, so the build finishes there without hopping again.
    StackGuard::SetStackQuery([&] {
        if (std::this_thread::get_id() != mainThread) {
            hopped = true;
            return true;
        }
        return asked++ == 0;
    });
    System::ObjectPtr third;
    try {
        third = scope->ServiceProvider()->GetService(TypeOf<NeedsTracked>());
    } catch (...) {
        // The query captures locals by reference and is installed through a static call, so it
        // must be removed on the error path too, before those locals are destroyed by the rethrown
        // exception.
        StackGuard::ResetStackQuery();
        throw;
    }
    StackGuard::ResetStackQuery();
    EXPECT_TRUE(hopped);
    EXPECT_EQ(asked, 2);
    auto hoppedOne = std::dynamic_pointer_cast<NeedsTracked>(third);
    ASSERT_NE(hoppedOne, nullptr);
    EXPECT_EQ(hoppedOne->Held->Name, "late2");

    scope->Dispose();
    // The scope disposes newest first, so late2 precedes late1. That late2 appears at all shows
    // that an object built on a worker is still tracked by the scope that asked for it.
    EXPECT_EQ(journal->Entries, (std::vector<std::string>{"late2", "late1"}));
}

TEST_F(ProviderTest, AdapterObjectOfAnotherClassSharingTheKeyIsIgnored) {
    // Both classes normalise to this key; the adapter was written for A_B.
    const std::string key = "Norq_Tests_A_B_";
    ASSERT_EQ(NameHelper::GetConstructorName("Norq.Tests.A.B_"), key);
    ASSERT_EQ(NameHelper::GetConstructorName("Norq.Tests.A_B_"), key);
    int calls = 0;
    DiInjectHelper::AddConstruction(key, ConstructionAdapter([&](const auto&, const auto&) {
                                        ++calls;
                                        return System::ObjectPtr(std::make_shared<A_B>());
                                    }));
    auto services = NewCollection();
    Ext::TryAddTransient(services, TypeOf<A::B>(), TypeOf<A::B>());
    Ext::TryAddTransient(services, TypeOf<A_B>(), TypeOf<A_B>());
    auto provider = Build(services);

    // The adapter returns an A_B for this request as well. It does not fit A::B, so it is dropped
    // and the constructor is run by reflection; without that check the cast would give null.
    EXPECT_NE(std::dynamic_pointer_cast<A::B>(provider->GetService(TypeOf<A::B>())), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<A_B>(provider->GetService(TypeOf<A_B>())), nullptr);
    // One call per resolved type: the adapter is asked for A::B too, and its object is judged only
    // after it was made.
    EXPECT_EQ(calls, 2);
}

TEST(NameHelperTest, NormalisesConstructorTexts) {
    struct Case {
        const char* text;
        const char* key;
    };
    // Dots and opening parentheses become one underscore, "::" becomes two, and blanks and closing
    // parentheses vanish. So "LoaderHelper::.ctor(" turns into "LoaderHelper___ctor_": two
    // underscores from the colons, one from the dot and one from the parenthesis. A single colon
    // is left as it is.
    const Case cases[] = {
        {"Norq.Game.LoaderHelper_Norq.Game.IUIManager", "Norq_Game_LoaderHelper_Norq_Game_IUIManager"},
        {"Norq.Game.ObjectPoolManger_", "Norq_Game_ObjectPoolManger_"},
        {"System.Void Norq.Game.LoaderHelper::.ctor(Norq.Game.IUIManager)",
         "System_VoidNorq_Game_LoaderHelper___ctor_Norq_Game_IUIManager"},
        {"a : :b", "a__b"},  // blanks go before "::" is replaced
        {"a:b", "a:b"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NameHelper::GetConstructorName(c.text), c.key) << c.text;
}

TEST_F(ProviderTest, RequiredServiceMessagesAndCasts) {
    auto provider = Build(NewCollection());
    try {
        Get::GetRequiredService(provider, TypeOf<IMissing>());
        FAIL();
    } catch (const System::InvalidOperationException& e) {
        // The leading blank is part of the expected message; the comparison is exact.
        EXPECT_EQ(e.Message(), " NoServiceRegistered Norq.Tests.IMissing");
    }
    EXPECT_THROW(Get::GetRequiredService(std::shared_ptr<IServiceProvider>(), TypeOf<IFoo>()),
                 System::ArgumentNullException);
    EXPECT_EQ(Get::GetService<IMissing>(provider), nullptr);
}

TEST_F(ProviderTest, TypedAccessRejectsAnObjectOfTheWrongKind) {
    auto services = NewCollection();
    // IBar served by a Foo: the registration is accepted, the typed read is not.
    Ext::TryAddSingleton(services, TypeOf<IBar>(), ServiceFactory([](const auto&) {
                             return System::ObjectPtr(std::make_shared<Foo>());
                         }));
    auto provider = Build(services);
    // A wrong object is an error even for GetService, which gives null only when there is nothing
    // to return. Callers can thus tell a missing service from a badly registered one.
    EXPECT_THROW(Get::GetService<IBar>(provider), System::InvalidCastException);
    EXPECT_THROW(Get::GetRequiredService<IBar>(provider), System::InvalidCastException);
}

TEST_F(ProviderTest, TypedReadsOfAMadeSingletonMatchTheGeneralPath) {
    auto services = NewCollection();
    auto foo = std::make_shared<Foo>();
    // The same Foo is registered as a ready-made object under two service types, so the typed
    // reads must adjust one object to two different static types.
    Ext::Add(services, ServiceDescriptor::Singleton(TypeOf<IFoo>(), System::ObjectPtr(foo)));
    Ext::Add(services, ServiceDescriptor::Singleton(TypeOf<Foo>(), System::ObjectPtr(foo)));
    auto provider = Build(services);
    std::shared_ptr<IServiceProvider> asProvider = provider;
    ASSERT_EQ(provider->GetService(TypeOf<IFoo>()).get(), static_cast<System::Object*>(foo.get()));

    // Once made, each type's object read as its own class: first read, then remembered.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Get::GetRequiredService<IFoo>(asProvider).get(), static_cast<IFoo*>(foo.get()));
        // The raw pointer and shared pointer forms of the provider argument are separate ways in,
        // and both are tried for each read.
        EXPECT_EQ(Get::GetService<IFoo>(asProvider.get()).get(), static_cast<IFoo*>(foo.get()));
        EXPECT_EQ(Get::GetRequiredService<Foo>(asProvider.get()), foo);
        EXPECT_EQ(Get::GetService<Foo>(asProvider), foo);
    }

    // Threads racing the first typed read of another made singleton all see it.
    Ext::TryAddSingleton(services, TypeOf<IBar>(), TypeOf<Bar>());
    // The singleton is made through the untyped call, so the threads below compete only over the
    // first typed read and not over building the object.
    auto bar = provider->GetService(TypeOf<IBar>());
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<std::shared_ptr<IBar>> got(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes its own element of a vector sized beforehand, so no lock is
            // needed; the joins make the results visible to the test's thread.
            got[i] = Get::GetRequiredService<IBar>(asProvider);
        });
    }
    for (auto& t : threads) t.join();
    // Both sides are compared as System::Object pointers, because an IBar pointer to the same
    // object may hold a different address.
    for (const auto& g : got) EXPECT_EQ(dynamic_cast<System::Object*>(g.get()), bar.get());

    // A disposed provider hands out nothing it made before.
    provider->Dispose();
    // The test still holds foo, so the object itself is alive. The exception shows that a
    // remembered typed result is not handed out past disposal.
    EXPECT_THROW(Get::GetRequiredService<IFoo>(asProvider), System::NullReferenceException);
    EXPECT_THROW(Get::GetService<Foo>(asProvider), System::NullReferenceException);
}

TEST_F(ProviderTest, EnumerablesInRegistrationOrder) {
    auto services = NewCollection();
    auto journal = std::make_shared<Journal>();
    Ext::Add(services, ServiceDescriptor::Singleton(TypeOf<Tracked>(), Make<Tracked>("a", journal)));
    // Add keeps both descriptors for the one service type, which is what the enumeration and the
    // last-one-wins lookup depend on.
    Ext::Add(services, ServiceDescriptor::Singleton(TypeOf<Tracked>(), Make<Tracked>("b", journal)));
    auto provider = Build(services);
    auto all = Get::GetServices<Tracked>(provider);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->Name, "a");
    EXPECT_EQ(all[1]->Name, "b");
    EXPECT_EQ(Get::GetRequiredService<Tracked>(provider)->Name, "b");  // the last one wins
    // Asking for all services of an unregistered type gives an empty list, not null and not an
    // error.
    EXPECT_EQ(Get::GetServices(provider, TypeOf<IMissing>()).size(), 0u);
}

TEST_F(ProviderTest, SingletonFactoryGivingNothingKeepsResolvingToNothing) {
    auto services = NewCollection();
    int calls = 0;
    Ext::TryAddSingleton(services, TypeOf<IFoo>(), ServiceFactory([&](const auto&) {
                             ++calls;
                             return System::ObjectPtr();
                         }));
    Ext::TryAddTransient(services, TypeOf<IBar>(), TypeOf<Bar>());
    auto provider = Build(services);
    EXPECT_EQ(provider->GetService(TypeOf<IFoo>()), nullptr);
    EXPECT_EQ(provider->GetService(TypeOf<IFoo>()), nullptr);
    // The empty result counts as made for direct requests: two requests, one factory run.
    EXPECT_EQ(calls, 1);
    // Walks from another service run the factory again.
    provider->GetService(TypeOf<IBar>());
    provider->GetService(TypeOf<IBar>());
    // One run from the direct requests plus one for each of the two IBar walks makes 3. IBar is
    // transient, so each request walks to its IFoo dependency again.
    EXPECT_EQ(calls, 3);
}

TEST_F(ProviderTest, DisposedProviderRaisesNullReferenceAndStopsListening) {
    auto services = NewCollection();
    Ext::TryAddSingleton(services, TypeOf<IFoo>(), TypeOf<Foo>());
    auto provider = Build(services);
    auto scope = provider->CreateScope();
    provider->Dispose();
    EXPECT_THROW(provider->GetService(TypeOf<IFoo>()), System::NullReferenceException);
    EXPECT_THROW(provider->CreateScope(), System::NullReferenceException);
    // The child scope is live, but its provider is not.
    EXPECT_THROW(scope->ServiceProvider()->GetService(TypeOf<IFoo>()), System::NullReferenceException);
    // The add event tests false when it has no subscribers, so this proves that disposal removed
    // the provider's handler; one left behind would be called by the registration below.
    EXPECT_FALSE(services->OnAddService());
    Ext::TryAddSingleton(services, TypeOf<IBar>(), TypeOf<Bar>());  // reaches no one
}

TEST_F(ProviderTest, BuildChecksItsArguments) {
    using B = ServiceCollectionContainerBuilderExtensions;
    try {
        B::BuildServiceProvider(nullptr, ServiceProviderOptions::Default());
        FAIL();
    } catch (const System::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "services");
    }
    try {
        B::BuildServiceProvider(NewCollection(), std::shared_ptr<ServiceProviderOptions>());
        FAIL();
    } catch (const System::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "options");
    }
}

TEST_F(ProviderTest, ValidateOnBuildCollectsEveryFailure) {
    auto services = NewCollection();
    Ext::TryAddSingleton(services, TypeOf<IBar>(), TypeOf<Bar>());  // IFoo is missing
    // IFoo is registered after the IBar that depends on it. Validation must still pass, as it
    // looks at the complete collection and not just at what came earlier.
    Ext::TryAddSingleton(services, TypeOf<IFoo>(), TypeOf<Foo>());
    Ext::TryAddTransient(services, TypeOf<Bar>(), TypeOf<Bar>());
    auto options = std::make_shared<ServiceProviderOptions>();
    options->ValidateOnBuild = true;
    // With IFoo registered everything builds.
    EXPECT_NO_THROW(Build(services, options));

    auto broken = NewCollection();
    Ext::TryAddSingleton(broken, TypeOf<IBar>(), TypeOf<Bar>());
    Ext::TryAddTransient(broken, TypeOf<Bar>(), TypeOf<Bar>());
    try {
        Build(broken, options);
        FAIL();
    } catch (const System::AggregateException& e) {
        EXPECT_EQ(e.Message(), "Some services are not able to be constructed");
        // Both descriptors lack IFoo, and both failures are reported: validation goes on after the
        // first one and keeps registration order, so IBar's error is at index 0.
        ASSERT_EQ(e.InnerExceptions().size(), 2u);
        EXPECT_EQ(System::ExceptionMessage(e.InnerExceptions()[0]),
                  "Error while validating the service descriptor 'ServiceType: Norq.Tests.IBar Lifetime: Singleton "
                  "ImplementationType: Norq.Tests.Bar': CannotResolveService , parameterType : Norq.Tests.IFoo ,  "
                  "implementationType : Norq.Tests.Bar ");
    }
    // The failed provider left the collection's add event alone.
    EXPECT_FALSE(broken->OnAddService());
}

TEST_F(ProviderTest, FactoryMayRegisterServicesWhileItRuns) {
    auto services = NewCollection();
    // The collection holds the descriptor and the descriptor holds this factory, so capturing a
    // shared pointer would make the collection keep itself alive.
    std::weak_ptr<ServiceCollection> weak = services;
    // Registers a batch of new types (the accessor map grows) and its own type again
    // (its accessor is dropped) while its own accessor runs.
    Ext::TryAddTransient(services, TypeOf<SelfRegistering>(), ServiceFactory([weak](const std::shared_ptr<IServiceProvider>& sp) {
                             auto collection = weak.lock();
                             Ext::TryAddSingleton(collection, TypeOf<IFoo>(), TypeOf<Foo>());
                             Get::GetRequiredService<IFoo>(sp);
                             Ext::TryAddSingleton(collection, TypeOf<IBar>(), TypeOf<Bar>());
                             Get::GetRequiredService<IBar>(sp);
                             for (const System::Type* t :
                                  {TypeOf<Tracked>(), TypeOf<A_B>(), TypeOf<A::B>(), TypeOf<NeedsProvider>()}) {
                                 Ext::TryAddSingleton(collection, t, t);
                                 // Resolving each type right after adding it makes an accessor for
                                 // it, which is what grows the map while the outer accessor is
                                 // still running.
                                 sp->GetService(t);
                             }
                             // From here on the provider has dropped the accessor being executed,
                             // yet the factory still has to return its object, so the running call
                             // must not depend on the map entry it came from.
                             Ext::Add(collection, ServiceDescriptor::Transient(TypeOf<SelfRegistering>(),
                                                                               TypeOf<SelfRegistering>()));
                             return System::ObjectPtr(std::make_shared<SelfRegistering>());
                         }));
    auto provider = Build(services);
    EXPECT_NE(provider->GetService(TypeOf<SelfRegistering>()), nullptr);
    EXPECT_NE(provider->GetService(TypeOf<IBar>()), nullptr);
}

TEST_F(ProviderTest, ThreadsBuildOneSingletonOnce) {
    auto services = NewCollection();
    // FoosMade is a counter shared with other tests, so only its growth during this test means
    // anything.
    int before = FoosMade.load();
    std::atomic<int> factoryRuns{0};
    Ext::TryAddSingleton(services, TypeOf<IFoo>(), TypeOf<Foo>());
    Ext::TryAddSingleton(services, TypeOf<IBar>(), ServiceFactory([&](const std::shared_ptr<IServiceProvider>& sp) {
                             ++factoryRuns;
                             // The pause keeps the first factory run open long enough for the
                             // other threads to arrive while the singleton is still unfinished.
                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                             return System::ObjectPtr(std::make_shared<Bar>(Get::GetRequiredService<IFoo>(sp)));
                         }));
    auto provider = Build(services);
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<System::ObjectPtr> got(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Each thread asks through a child scope of its own, created before the barrier, so
            // the requests start together and meet only at the root's singleton.
            auto scope = provider->CreateScope();
            start.arrive_and_wait();
            got[i] = Get::GetRequiredService(scope->ServiceProvider(), TypeOf<IBar>());
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, got[0]);
    EXPECT_EQ(factoryRuns.load(), 1);
    // The factory resolves IFoo while IBar is still being built, so the nested singleton must come
    // out single as well.
    EXPECT_EQ(FoosMade.load() - before, 1);
}

}  // namespace
}  // namespace Norq::Tests
