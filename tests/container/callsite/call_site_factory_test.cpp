/*
 * Tests how CallSiteFactory turns service registrations into call sites, the descriptions of how a
 * service is to be produced. A test builds a factory from a list of descriptors with BuildFactory,
 * asks for a service type through CallSiteOf, and inspects the kind, implementation type, and
 * cache location and key of the result. The factory keeps the sites it has built, so repeated
 * requests are compared by pointer, while failed requests are repeated to show that they left
 * nothing behind. Registration order matters throughout: the last one for a type answers for it.
 * Tests that depend on AppContext switches reset them first, because these are shared by the whole
 * process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "container/registration/service_descriptor.h"
#include "container/registration/sr.h"
#include "fixtures.h"
#include "platform/core/app_context.h"
#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/log/engine_log.h"

namespace {

using namespace Norq;
using namespace Norq::Tests;
using System::TypeOf;

template <class S, class I>
ServiceDescriptor::Ptr Singleton() {
    return ServiceDescriptor::Singleton<S, I>();
}

// Returns a marker when nothing is thrown, so a comparison with an expected message fails instead
// of passing unnoticed. Exceptions outside System::Exception go through to gtest.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const System::Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

TEST(CallSiteFactory, ConstructorSelection) {
    struct Case {
        const char* name;
        // The last entry is the service that gets requested; the ones before it merely supply
        // constructor parameters. Keep that order when adding a case.
        std::vector<ServiceDescriptor::Ptr> registrations;
        const System::Type* implementation;
        size_t parameters;  // of the chosen constructor
    };
    // TwoCtors shows the rule from both sides: with IA and IB registered its two-parameter
    // constructor is chosen, and without IB the one-parameter constructor is.
    const Case cases[] = {
        {"longest resolvable wins, its parameters cover the shorter one",
         {Singleton<IA, A>(), Singleton<IB, B>(), Singleton<TwoCtors, TwoCtors>()}, TypeOf<TwoCtors>(), 2},
        {"longest is skipped when a parameter does not resolve",
         {Singleton<IA, A>(), Singleton<TwoCtors, TwoCtors>()}, TypeOf<TwoCtors>(), 1},
        {"a shorter constructor with other types when the longer cannot resolve",
         {Singleton<IA, A>(), Singleton<IC, C>(), Singleton<Fallback, Fallback>()}, TypeOf<Fallback>(), 1},
        {"parameterless", {Singleton<IA, A>()}, TypeOf<A>(), 0},
    };
    for (const auto& c : cases) {
        auto factory = BuildFactory(c.registrations);
        auto site = CallSiteOf(*factory, c.registrations.back()->ServiceType());
        ASSERT_NE(site, nullptr) << c.name;
        // Must stop the test on a mismatch, since the static_cast below is unchecked and would
        // misread a site of another kind.
        ASSERT_EQ(site->Kind(), CallSiteKind::Constructor) << c.name;
        auto& ctor = static_cast<ConstructorCallSite&>(*site);
        EXPECT_EQ(ctor.ImplementationType(), c.implementation) << c.name;
        EXPECT_EQ(ctor.ConstructorInfo()->GetParameters().size(), c.parameters) << c.name;
        EXPECT_EQ(ctor.ParameterCallSites().size(), c.parameters) << c.name;
        // Every registration in the table is a singleton, so the result belongs to the root.
        EXPECT_EQ(ctor.Cache().Location, CallSiteResultCacheLocation::Root) << c.name;
    }
}

TEST(CallSiteFactory, ConstructorSelectionErrors) {
    struct Case {
        const char* name;
        std::vector<ServiceDescriptor::Ptr> registrations;
        std::string message;
    };
    // In the first case both (IA, IB) and (IA, IC) can be resolved and neither covers the other's
    // parameters, so the error lists the two. A class with a single constructor gets an error
    // naming the missing parameter, while one with several gets the general activation error.
    const Case cases[] = {
        {"two resolvable constructors with different parameter types",
         {Singleton<IA, A>(), Singleton<IB, B>(), Singleton<IC, C>(), Singleton<Ambiguous, Ambiguous>()},
         "AmbiguousConstructorException\nVoid .ctor(Norq.Tests.IA, Norq.Tests.IB)\nVoid .ctor(Norq.Tests.IA, "
         "Norq.Tests.IC)"},
        {"the only constructor needs an unregistered service",
         {Singleton<NeedsX, NeedsX>()},
         "CannotResolveService , parameterType : Norq.Tests.IX ,  implementationType : Norq.Tests.NeedsX "},
        {"several constructors, none resolvable",
         {Singleton<IA, A>(), Singleton<NoneResolve, NoneResolve>()}, "UnableToActivateTypeException"},
        {"no public constructor", {Singleton<Hidden, Hidden>()}, "NoConstructorMatch"},
    };
    for (const auto& c : cases) {
        auto factory = BuildFactory(c.registrations);
        const System::Type* type = c.registrations.back()->ServiceType();
        // Stays empty when nothing is thrown, which then fails the comparison below. An exception
        // of another type is not caught and fails the test.
        std::string message;
        try {
            CallSiteOf(*factory, type);
        } catch (const System::InvalidOperationException& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, c.message) << c.name;
        // Nothing was cached and nothing stays in a chain: the same request fails the same way.
        EXPECT_EQ(MessageOf([&] { CallSiteOf(*factory, type); }), c.message) << c.name;
    }
}

TEST(CallSiteFactory, DefaultedParametersBecomeConstants) {
    // None of the parameter types is registered, so each parameter has to be met by its default
    // or, for the sequence, by an empty one.
    auto factory = BuildFactory({Singleton<Defaults, Defaults>()});
    auto site = CallSiteOf(*factory, TypeOf<Defaults>());
    auto& ctor = static_cast<ConstructorCallSite&>(*site);
    ASSERT_EQ(ctor.ParameterCallSites().size(), 4u);

    auto& count = *ctor.ParameterCallSites()[0];
    ASSERT_EQ(count.Kind(), CallSiteKind::Constant);
    EXPECT_EQ(System::Unbox<int32_t>(count.Value()), 0);  // a null default of a value type is its zero
    // A constant site already holds its value, so there is no result to cache.
    EXPECT_EQ(count.Cache().Location, CallSiteResultCacheLocation::None);

    auto& x = *ctor.ParameterCallSites()[1];
    ASSERT_EQ(x.Kind(), CallSiteKind::Constant);
    EXPECT_EQ(x.Value(), nullptr);
    // A null value has no type of its own, so the site reports the parameter's type.
    EXPECT_EQ(x.ImplementationType(), TypeOf<IX>());

    EXPECT_EQ(System::Unbox<int32_t>(ctor.ParameterCallSites()[2]->Value()), 5);
    // A sequence needs no default: it is an empty enumerable.
    EXPECT_EQ(ctor.ParameterCallSites()[3]->Kind(), CallSiteKind::IEnumerable);

    // Passes the values from the call sites to the real constructor, which shows that they have
    // the form it accepts. The sequence is given as an empty IA array because its site holds no
    // ready value.
    auto built = ctor.ConstructorInfo()->Invoke({count.Value(), x.Value(), ctor.ParameterCallSites()[2]->Value(),
                                                 std::make_shared<System::Array>(TypeOf<IA>(),
                                                                                 std::vector<System::ObjectPtr>{})});
    EXPECT_EQ(std::dynamic_pointer_cast<Defaults>(built)->five, 5);
}

TEST(CallSiteFactory, LastRegistrationWinsAndEnumerablesKeepRegistrationOrder) {
    auto first = Singleton<IA, A>();
    auto second = ServiceDescriptor::Transient<IA, A2>();
    auto factory = BuildFactory({first, second});

    auto single = CallSiteOf(*factory, TypeOf<IA>());
    EXPECT_EQ(single->ImplementationType(), TypeOf<A2>());
    // Slots count back from the last registration: A2, registered last, has slot 0 and A has slot
    // 1. A later registration therefore shifts the slots of the earlier ones.
    EXPECT_EQ(single->Cache().Key, ServiceCacheKey(TypeOf<IA>(), 0));
    // The cache location follows the lifetime: a transient result is not shared but still goes to
    // the place that tracks disposal.
    EXPECT_EQ(single->Cache().Location, CallSiteResultCacheLocation::Dispose);

    auto all = CallSiteOf(*factory, System::Type::EnumerableOf(TypeOf<IA>()));
    ASSERT_EQ(all->Kind(), CallSiteKind::IEnumerable);
    auto& items = static_cast<IEnumerableCallSite&>(*all).ServiceCallSites();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->ImplementationType(), TypeOf<A>());
    EXPECT_EQ(items[0]->Cache().Key.Slot, 1);
    EXPECT_EQ(items[1], single);  // slot 0 is the call site of the type itself
    // A transient item: the enumerable is rebuilt on every resolution.
    EXPECT_EQ(all->Cache().Location, CallSiteResultCacheLocation::None);
    // The service type is the sequence that was asked for, while the implementation type is the
    // array that will hold it.
    EXPECT_EQ(all->ServiceType(), System::Type::EnumerableOf(TypeOf<IA>()));
    EXPECT_EQ(all->ImplementationType(), TypeOf<IA>()->MakeArrayType());
    // The location None concerns the resolved array. The call site itself is still kept, and the
    // same one comes back.
    EXPECT_EQ(CallSiteOf(*factory, System::Type::EnumerableOf(TypeOf<IA>())), all);

    EXPECT_EQ(factory->GetSlot(*first), 1);
    EXPECT_EQ(factory->GetSlot(*second), 0);
    // A descriptor the factory was never given has no slot, which is reported as nullopt and not
    // as an error.
    EXPECT_EQ(factory->GetSlot(*Singleton<IB, B>()), std::nullopt);
}

TEST(CallSiteFactory, EnumerableOfAnUnregisteredTypeIsAnEmptySingleton) {
    auto factory = BuildFactory({Singleton<IA, A>()});
    auto all = CallSiteOf(*factory, System::Type::EnumerableOf(TypeOf<IB>()));
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(static_cast<IEnumerableCallSite&>(*all).ServiceCallSites().empty());
    // An item with a shorter lifetime would lower the location, as the transient one does in the
    // test above. With no items it stays at the root.
    EXPECT_EQ(all->Cache().Location, CallSiteResultCacheLocation::Root);
    EXPECT_EQ(all->Cache().Key, ServiceCacheKey(System::Type::EnumerableOf(TypeOf<IB>()), 0));
    // Asking for the element type itself gives null, so an unregistered type differs from an
    // unregistered sequence.
    EXPECT_EQ(CallSiteOf(*factory, TypeOf<IB>()), nullptr);
}

TEST(CallSiteFactory, CircularDependencyNamesThePath) {
    System::AppContext::ResetSwitches();
    // The message is compared in full below, and a setting left by another test could change its
    // text.
    SR::ResetUsingResourceKeys();
    auto factory = BuildFactory({Singleton<Cycle::A, Cycle::A>(), Singleton<Cycle::IB, Cycle::B>()});
    // A step whose service and implementation are the same type is written once, as for Cycle::A;
    // otherwise the implementation follows in brackets, as for IB.
    const std::string expected =
        "CircularDependencyException\nNorq.Tests.Cycle.A -> Norq.Tests.Cycle.IB(Norq.Tests.Cycle.B) -> "
        "Norq.Tests.Cycle.A";
    EXPECT_EQ(MessageOf([&] { CallSiteOf(*factory, TypeOf<Cycle::A>()); }), expected);
    // The second request must report the same path. Had the first one left entries in a chain or a
    // half-built site, this text would differ.
    EXPECT_EQ(MessageOf([&] { CallSiteOf(*factory, TypeOf<Cycle::A>()); }), expected);
    // Entering the cycle at IB gives the same loop starting from there: the path begins with the
    // requested type and ends where it repeats.
    EXPECT_EQ(MessageOf([&] { CallSiteOf(*factory, TypeOf<Cycle::IB>()); }),
              "CircularDependencyException\nNorq.Tests.Cycle.IB(Norq.Tests.Cycle.B) -> Norq.Tests.Cycle.A -> "
              "Norq.Tests.Cycle.IB");
}

TEST(CallSiteFactory, LateRegistrations) {
    auto factory = BuildFactory({Singleton<IA, A>()});
    auto before = CallSiteOf(*factory, TypeOf<IA>());
    factory->Make(Singleton<IA, A2>());
    factory->Make(Singleton<IB, B>());
    // A call site already built stays; a type never built gets the new registration.
    EXPECT_EQ(CallSiteOf(*factory, TypeOf<IA>()), before);
    EXPECT_EQ(CallSiteOf(*factory, TypeOf<IB>())->ImplementationType(), TypeOf<B>());
    // Enumerables see late registrations through the lookup.
    auto all = CallSiteOf(*factory, System::Type::EnumerableOf(TypeOf<IA>()));
    auto& items = static_cast<IEnumerableCallSite&>(*all).ServiceCallSites();
    ASSERT_EQ(items.size(), 2u);
    // The first registration now has slot 1 and gets a call site of its own; slot 0
    // is the call site built before the late registration.
    EXPECT_EQ(items[0]->ImplementationType(), TypeOf<A>());
    EXPECT_NE(items[0], before);
    // The site for IA at slot 0 was built while A was the sole registration. It now answers for
    // that slot, so A2 does not appear in this sequence.
    EXPECT_EQ(items[1], before);
    // Late registrations reach the lookup but not this list, which still holds just the descriptor
    // given at construction.
    EXPECT_EQ(factory->Descriptors().size(), 1u);
}

TEST(CallSiteFactory, OpenGenericRegistrations) {
    TypeOf<Repo<int32_t>>();  // C++ names the instantiation, which gives it its constructors
    TypeOf<ClassRepo<std::string>>();
    // Order decides the results below: the scoped ClassRepo is last and so answers a single
    // request, whereas the singleton Repo can be reached through a sequence.
    auto factory = BuildFactory({ServiceDescriptor::Singleton(IRepoDefinition(), RepoDefinition()),
                                 ServiceDescriptor::Scoped(IRepoDefinition(), ClassRepoDefinition())});

    // The last registration closes over std::string.
    auto text = CallSiteOf(*factory, TypeOf<IRepo<std::string>>());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->ImplementationType(), TypeOf<ClassRepo<std::string>>());
    EXPECT_EQ(text->Cache().Location, CallSiteResultCacheLocation::Scope);

    // The last registration cannot close over int: its constraint error propagates...
    EXPECT_THROW(CallSiteOf(*factory, TypeOf<IRepo<int32_t>>()), System::ArgumentException);
    // ...while an enumerable skips the registrations that cannot close.
    auto all = CallSiteOf(*factory, System::Type::EnumerableOf(TypeOf<IRepo<int32_t>>()));
    auto& items = static_cast<IEnumerableCallSite&>(*all).ServiceCallSites();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->ImplementationType(), TypeOf<Repo<int32_t>>());
    // Repo was registered first but has slot 0 here, because a registration that cannot close
    // takes up no slot.
    EXPECT_EQ(items[0]->Cache().Key, ServiceCacheKey(TypeOf<IRepo<int32_t>>(), 0));
}

TEST(CallSiteFactory, MakeRejectsRegistrationsThatCannotBeActivated) {
    System::AppContext::ResetSwitches();
    CallSiteFactory::ResetVerifyOpenGenericServiceTrimmability();
    struct Case {
        const char* name;
        ServiceDescriptor::Ptr descriptor;
        std::string message;
        std::string paramName;
    };
    // The rows differ in where the mismatch lies: an open service needs an open implementation of
    // the same arity, and whatever is to be constructed must be neither an interface, nor
    // abstract, nor left open under a closed service.
    const Case cases[] = {
        {"open generic service, closed implementation",
         ServiceDescriptor::Singleton(IRepoDefinition(), TypeOf<A>()),
         "OpenGenericServiceRequiresOpenGenericImplementation", "descriptors"},
        {"open generic service, factory",
         ServiceDescriptor::Singleton(IRepoDefinition(),
                                      ServiceFactory([](const std::shared_ptr<IServiceProvider>&) -> System::ObjectPtr {
                                          return nullptr;
                                      })),
         "OpenGenericServiceRequiresOpenGenericImplementation", "descriptors"},
        {"arity", ServiceDescriptor::Singleton(IRepoDefinition(), PairDefinition()),
         "ArityOfOpenGenericServiceNotEqualArityOfOpenGenericImplementation", "descriptors"},
        {"interface implementation", ServiceDescriptor::Singleton(TypeOf<IA>(), TypeOf<IB>()), "TypeCannotBeActivated",
         ""},
        {"open generic implementation of a closed service", ServiceDescriptor::Singleton(TypeOf<IA>(), RepoDefinition()),
         "TypeCannotBeActivated", ""},
        {"abstract open generic implementation",
         ServiceDescriptor::Singleton(IRepoDefinition(), AbstractRepoDefinition()), "TypeCannotBeActivated", ""},
    };
    for (const auto& c : cases) {
        auto factory = BuildFactory({});
        try {
            factory->Make(c.descriptor);
            // Reached when Make accepts the descriptor. It records the failure without ending the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << c.name;
        } catch (const System::ArgumentException& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
            EXPECT_EQ(e.ParamName(), c.paramName) << c.name;
        }
        // A rejected descriptor must not have been stored. The rows with a closed service show
        // this, since an open definition gives false even when it is registered.
        EXPECT_FALSE(factory->IsService(c.descriptor->ServiceType())) << c.name;
        // The same registration aborts the construction of a factory.
        EXPECT_THROW(BuildFactory({c.descriptor}), System::ArgumentException) << c.name;
    }
}

TEST(CallSiteFactory, AnnotationCheckOnlyWithTheSwitch) {
    auto wide = ServiceDescriptor::Singleton(IAnnotatedDefinition(), WideAnnotatedDefinition());
    auto needsNew = ServiceDescriptor::Singleton(IAnnotatedDefinition(), NewAnnotatedDefinition());
    System::AppContext::ResetSwitches();
    CallSiteFactory::ResetVerifyOpenGenericServiceTrimmability();
    // With the switch off, both mismatched registrations are accepted.
    EXPECT_NO_THROW(BuildFactory({wide, needsNew}));

    System::AppContext::SetSwitch(CallSiteFactory::VerifyOpenGenericServiceTrimmabilitySwitch, true);
    // The build above ran with the switch off, so the factory has to be made to take up the new
    // value before the next one.
    CallSiteFactory::ResetVerifyOpenGenericServiceTrimmability();
    EXPECT_EQ(MessageOf([&] { BuildFactory({wide}); }), "TrimmingAnnotationsDoNotMatch");
    EXPECT_EQ(MessageOf([&] { BuildFactory({needsNew}); }), "TrimmingAnnotationsDoNotMatch_NewConstraint");
    // Puts the process-wide state back; otherwise later tests would build their factories with the
    // check turned on.
    System::AppContext::ResetSwitches();
    CallSiteFactory::ResetVerifyOpenGenericServiceTrimmability();
}

TEST(CallSiteFactory, IsService) {
    auto factory = BuildFactory({Singleton<IA, A>(), ServiceDescriptor::Singleton(IRepoDefinition(), RepoDefinition())});
    struct Case {
        const System::Type* type;
        bool expected;
    };
    // A closed generic counts as a service through its open registration, and a sequence does so
    // even when its element type is unregistered. The three container interfaces count without any
    // registration here.
    const Case cases[] = {
        {TypeOf<IA>(), true},
        {TypeOf<IB>(), false},
        {IRepoDefinition(), false},  // an open definition, even when registered
        {TypeOf<IRepo<int32_t>>(), true},
        {System::Type::EnumerableOf(TypeOf<IB>()), true},
        {TypeOf<Pair<int32_t, int32_t>>(), false},
        {TypeOf<IServiceProvider>(), true},
        {TypeOf<IServiceScopeFactory>(), true},
        {TypeOf<IServiceProviderIsService>(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(factory->IsService(c.type), c.expected) << c.type->FullName();
    EXPECT_THROW(CallSiteOf(*factory, nullptr), System::ArgumentNullException);
    try {
        factory->IsService(nullptr);
        ADD_FAILURE();
    } catch (const System::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "serviceType");
    }
}

TEST(CallSiteFactory, CallSitesOfDescriptorsAndBuiltIns) {
    auto first = Singleton<IA, A>();
    auto second = Singleton<IA, A2>();
    auto factory = BuildFactory({first, second});
    CallSiteChain chain;
    // Asking by descriptor gives that registration's own site, with slot 1, although a request for
    // IA by type would be answered by A2.
    auto site = factory->GetCallSite(first, chain);
    EXPECT_EQ(site->ImplementationType(), TypeOf<A>());
    EXPECT_EQ(site->Cache().Key, ServiceCacheKey(TypeOf<IA>(), 1));

    Platform::ScopedLogCapture capture;
    // A descriptor unknown to the factory gives null and a log entry, not an exception.
    EXPECT_EQ(factory->GetCallSite(Singleton<IB, B>(), chain), nullptr);
    EXPECT_TRUE(capture.Sink().Contains("_descriptorLookup didn't contain requested serviceDescriptor"));

    auto provider = std::make_shared<ServiceProviderCallSite>(TypeOf<A>());
    // Stores a ready-made site for a type that has no descriptor; a request by type then returns
    // that very object.
    factory->Add(TypeOf<IServiceProvider>(), provider);
    EXPECT_EQ(CallSiteOf(*factory, TypeOf<IServiceProvider>()), provider);
}

TEST(CallSiteFactory, InstancesAndFactories) {
    auto instance = std::make_shared<A>();
    // Serves for comparison and is not run, because building a call site does not resolve the
    // service.
    ServiceFactory make([](const std::shared_ptr<IServiceProvider>&) -> System::ObjectPtr { return nullptr; });
    // The last entry offers an A as IC. The cast to Object hides its type, and the factory is
    // still built without complaint: the mismatch comes to light when the site for IC is
    // requested.
    auto factory = BuildFactory({ServiceDescriptor::Singleton<IA>(instance), ServiceDescriptor::Scoped(TypeOf<IB>(), make),
                                 ServiceDescriptor::Singleton(TypeOf<IC>(), std::static_pointer_cast<System::Object>(instance))});
    auto constant = CallSiteOf(*factory, TypeOf<IA>());
    EXPECT_EQ(constant->Kind(), CallSiteKind::Constant);
    EXPECT_EQ(constant->Value(), instance);
    EXPECT_EQ(constant->ImplementationType(), TypeOf<A>());

    auto made = CallSiteOf(*factory, TypeOf<IB>());
    ASSERT_EQ(made->Kind(), CallSiteKind::Factory);
    EXPECT_TRUE(static_cast<FactoryCallSite&>(*made).Factory() == make);
    EXPECT_EQ(made->Cache(), ResultCache(CallSiteResultCacheLocation::Scope, ServiceCacheKey(TypeOf<IB>(), 0)));
    // What a factory function will return is not known in advance, so there is no implementation
    // type, unlike for an instance, whose own type is used.
    EXPECT_EQ(made->ImplementationType(), nullptr);

    // An instance that is not of its service type.
    EXPECT_EQ(MessageOf([&] { CallSiteOf(*factory, TypeOf<IC>()); }),
              "ConstantCantBeConvertedToServiceType! DeclaringType is Norq.Tests.A , ServiceType is Norq.Tests.IC");
}

TEST(CallSiteFactory, ConcurrentRequestsShareOneCallSite) {
    auto factory = BuildFactory({Singleton<IA, A>(), Singleton<IB, B>(), Singleton<TwoCtors, TwoCtors>()});
    constexpr int kThreads = 8;
    std::vector<ServiceCallSitePtr> seen(kThreads);
    // Holds the threads back until all of them have been started, so that their requests overlap
    // as far as possible.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            // Each thread writes to its own element of a vector sized beforehand, so no lock is
            // needed. The results are read after the joins.
            seen[static_cast<size_t>(i)] = CallSiteOf(*factory, TypeOf<TwoCtors>());
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    // Pointer equality shows that the racing requests did not each receive a site of their own.
    for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
}

}  // namespace
