/*
 * Exercises the service collection, the extension calls that add, replace and remove descriptors
 * in it, and the text and implementation type that descriptors report. Small greeter types serve
 * as services and implementations, and their type records sit at global scope ahead of the tests.
 * Several tests attach a listener to the add event, run some calls, then compare what was stored
 * with what was announced, since the two can differ. No test here resolves a service, so factories
 * are stored and compared but not run. The enumerable test changes process-wide switches and
 * resets them at both ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "container/registration/service_collection.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registration/service_descriptor.h"
#include "container/registration/sr.h"
#include "platform/core/app_context.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace Norq::Tests {

class IGreeter : public virtual System::Object {
    NORQ_INTERFACE(IGreeter)
public:
    virtual std::string Greet() const = 0;
};

class Greeter : public IGreeter {
    NORQ_OBJECT(Greeter)
public:
    // The default word makes this constructor callable without arguments, which is the form the
    // type record lists with Ctor<>().
    explicit Greeter(std::string word = "hi") : word_(std::move(word)) {}
    std::string Greet() const override { return word_; }
    // The word is part of the text, so a descriptor that prints its instance shows which object it
    // holds, as in "Greeter(yo)".
    std::string ToString() const override { return "Greeter(" + word_ + ")"; }

private:
    std::string word_;
};

class LoudGreeter : public IGreeter {
    NORQ_OBJECT(LoudGreeter)
public:
    std::string Greet() const override { return "HI"; }
};

class IOther : public virtual System::Object {
    NORQ_INTERFACE(IOther)
};

}  // namespace Norq::Tests

NORQ_TYPE(Norq::Tests::IGreeter) {}
// Both greeters list IGreeter and an argument-free constructor, so two different implementations
// of one service are available to the tests.
NORQ_TYPE(Norq::Tests::Greeter) { b.Interfaces<Norq::Tests::IGreeter>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::LoudGreeter) { b.Interfaces<Norq::Tests::IGreeter>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::IOther) {}

namespace {

using namespace Norq;
using namespace Norq::Tests;
using System::TypeOf;
using Ext = ServiceCollectionDescriptorExtensions;

// The word is captured by value, so the factory does not depend on the caller's string staying
// alive. The lambda returns a plain ObjectPtr, so a descriptor built from it cannot know that a
// Greeter comes out; the enumerable test relies on that.
ServiceFactory Make(std::string word) {
    return ServiceFactory([word](const std::shared_ptr<IServiceProvider>&) -> System::ObjectPtr {
        return std::make_shared<Greeter>(word);
    });
}

// A collection whose add event records what it was told.
struct Recorded {
    std::shared_ptr<ServiceCollection> collection = std::make_shared<ServiceCollection>();
    std::vector<ServiceDescriptorPtr> added;
    Recorded() {
        // The handler captures this, so a Recorded has to stay where it was built. A copy would
        // share the collection, yet announcements would still land in the first object's list.
        collection->SetOnAddService(AddServiceHandler([this](const ServiceDescriptorPtr& d) { added.push_back(d); }));
    }
    // Copies the current descriptors out. Comparing the result with an expected list compares
    // pointers, so a test checks for the very same descriptors, not for equal-looking ones.
    std::vector<ServiceDescriptorPtr> Items() const { return {collection->begin(), collection->end()}; }
};

// TryAdd decides by service type alone. Four calls name IGreeter with two factories, a type and an
// instance, and only the first may get in.
TEST(ServiceCollection, TryAddKeepsTheFirstRegistrationOfAType) {
    Recorded r;
    ServiceFactory a = Make("a");
    Ext::TryAddSingleton(r.collection, TypeOf<IGreeter>(), a);
    Ext::TryAddSingleton(r.collection, TypeOf<IGreeter>(), Make("b"));
    // A different lifetime or kind does not matter either.
    Ext::TryAdd(r.collection, ServiceDescriptor::Transient(TypeOf<IGreeter>(), TypeOf<Greeter>()));
    Ext::TryAddSingleton<IGreeter>(r.collection, std::make_shared<Greeter>());

    ASSERT_EQ(r.collection->Count(), 1);
    // The surviving entry must still carry factory a, which rules out a later call having
    // overwritten it in place.
    EXPECT_TRUE((*r.collection)[0]->ImplementationFactory() == a);
    // Refused calls have to be silent as well: four attempts, one announcement.
    EXPECT_EQ(r.added.size(), 1u);
}

TEST(ServiceCollection, AddKeepsEveryRegistrationInOrderAndAnnouncesEach) {
    Recorded r;
    auto first = ServiceDescriptor::Singleton<IGreeter, Greeter>();
    auto second = ServiceDescriptor::Singleton<IGreeter, LoudGreeter>();
    Ext::Add(r.collection, first);
    // The list form must behave like the single form: it appends in order and does not look for an
    // existing IGreeter entry, unlike TryAdd.
    Ext::Add(r.collection, std::vector<ServiceDescriptor::Ptr>{second});
    EXPECT_EQ(r.Items(), (std::vector<ServiceDescriptorPtr>{first, second}));
    EXPECT_EQ(r.added, (std::vector<ServiceDescriptorPtr>{first, second}));
}

TEST(ServiceCollection, ReplaceRemovesOnlyTheFirstMatchAndAnnouncesTheNewOne) {
    Recorded r;
    auto a1 = ServiceDescriptor::Singleton<IGreeter, Greeter>();
    // An unrelated service placed between the greeters, so that a removal by position or by the
    // wrong type would show. Its factory returns an empty pointer, which does not matter because
    // nothing is resolved.
    auto b = ServiceDescriptor::Singleton<IOther>([](const auto&) { return std::shared_ptr<IOther>(); });
    auto a2 = ServiceDescriptor::Transient<IGreeter, Greeter>();
    auto a3 = ServiceDescriptor::Scoped<IGreeter, LoudGreeter>();
    for (const auto& d : {a1, b, a2}) r.collection->Add(d);
    // Drops the three announcements from the setup, so the list below holds just what Replace
    // raised.
    r.added.clear();

    Ext::Replace(r.collection, a3);
    // From a1, b, a2 the call takes out a1 and appends a3 at the end, not in the freed slot. Entry
    // a2 stays although its service type matches too, and the lifetimes play no part.
    EXPECT_EQ(r.Items(), (std::vector<ServiceDescriptorPtr>{b, a2, a3}));
    EXPECT_EQ(r.added, (std::vector<ServiceDescriptorPtr>{a3}));
}

TEST(ServiceCollection, RemovalsAndInsertsRaiseNoEvent) {
    Recorded r;
    auto a1 = ServiceDescriptor::Singleton<IGreeter, Greeter>();
    // The service is IOther while the implementation is Greeter. RemoveAll<IGreeter> must match on
    // the service type, so this entry survives it even though its implementation is a greeter.
    auto b = ServiceDescriptor::Singleton(TypeOf<IOther>(), TypeOf<Greeter>());
    auto a2 = ServiceDescriptor::Transient<IGreeter, LoudGreeter>();
    r.collection->Insert(0, a1);
    r.collection->Insert(1, b);
    // Inserting at the front shifts the others: a1, then a1 b, then a2 a1 b.
    r.collection->Insert(0, a2);
    EXPECT_TRUE(r.added.empty());
    EXPECT_EQ(r.Items(), (std::vector<ServiceDescriptorPtr>{a2, a1, b}));

    Ext::RemoveAll<IGreeter>(r.collection);
    EXPECT_EQ(r.Items(), (std::vector<ServiceDescriptorPtr>{b}));
    // Overwrites b, the one entry left, with a1. The first Remove then finds a1 and empties the
    // collection, and the second finds nothing and reports false instead of throwing.
    r.collection->SetItem(0, a1);
    EXPECT_TRUE(r.collection->Remove(a1));
    EXPECT_FALSE(r.collection->Remove(a1));
    EXPECT_TRUE(r.added.empty());
}

TEST(ServiceCollection, OnAddServiceIsAChainThatListenersJoinAndLeave) {
    auto collection = std::make_shared<ServiceCollection>();
    std::vector<std::string> calls;
    AddServiceHandler first([&](const ServiceDescriptorPtr&) { calls.push_back("first"); });
    AddServiceHandler second([&](const ServiceDescriptorPtr&) { calls.push_back("second"); });

    collection->SetOnAddService(first);
    // Joining means reading the chain, adding to it and writing it back. Setting second on its own
    // would drop first.
    collection->SetOnAddService(collection->OnAddService() + second);
    collection->Add(ServiceDescriptor::Singleton<IGreeter, Greeter>());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    // Leaving works by subtracting an equal handler, so a listener has to keep the handler it
    // joined with.
    collection->SetOnAddService(collection->OnAddService() - first);
    calls.clear();
    collection->Add(ServiceDescriptor::Singleton<IGreeter, Greeter>());
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));

    // Writing replaces the chain.
    collection->SetOnAddService(first);
    calls.clear();
    collection->Add(ServiceDescriptor::Singleton<IGreeter, Greeter>());
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST(ServiceCollection, AListenersErrorReachesTheCallerWithTheItemAdded) {
    auto collection = std::make_shared<ServiceCollection>();
    // A listener that throws stands in for one that objects to a registration.
    collection->SetOnAddService(
        AddServiceHandler([](const ServiceDescriptorPtr&) { throw System::InvalidOperationException("rejected"); }));
    auto d = ServiceDescriptor::Singleton<IGreeter, Greeter>();
    EXPECT_THROW(Ext::TryAdd(collection, d), System::InvalidOperationException);
    // The item is stored before the listeners run, and an exception does not take it out again. A
    // caller that catches the error must expect the descriptor to be present.
    ASSERT_EQ(collection->Count(), 1);
    EXPECT_EQ((*collection)[0], d);
}

TEST(ServiceCollection, AReadOnlyCollectionRefusesEveryMutatorAndStillReads) {
    auto collection = std::make_shared<ServiceCollection>();
    auto d = ServiceDescriptor::Singleton<IGreeter, Greeter>();
    collection->Add(d);
    collection->MakeReadOnly();
    ASSERT_TRUE(collection->IsReadOnly());

    // The collection holds d at index 0, so these arguments would be valid on a writable
    // collection and a failure can be put down to the read-only state. The last call uses IOther,
    // which is not registered yet; with IGreeter, TryAdd could stop at the existing entry without
    // trying to write.
    const std::vector<std::function<void()>> mutators = {
        [&] { collection->Add(d); },           [&] { collection->Insert(0, d); },
        [&] { collection->SetItem(0, d); },    [&] { collection->RemoveAt(0); },
        [&] { collection->Remove(d); },        [&] { collection->Clear(); },
        [&] { Ext::TryAddSingleton<IOther, Greeter>(collection); },
    };
    for (const auto& mutate : mutators) {
        try {
            mutate();
            // ADD_FAILURE records the problem and goes on, so one mutator that slips through does
            // not hide the rest.
            ADD_FAILURE() << "a mutator succeeded";
        } catch (const System::InvalidOperationException& e) {
            EXPECT_EQ(e.Message(), "ServiceCollectionReadOnly");
        }
    }
    EXPECT_EQ(collection->Count(), 1);
    EXPECT_TRUE(collection->Contains(d));
    EXPECT_EQ(collection->IndexOf(d), 0);
    // One item copied to index 1 just fits in two slots. Starting at index 2 leaves no room for
    // it, and the copy must be refused.
    std::vector<ServiceDescriptorPtr> copy(2);
    collection->CopyTo(copy, 1);
    EXPECT_EQ(copy[1], d);
    EXPECT_THROW(collection->CopyTo(copy, 2), System::ArgumentException);
}

TEST(ServiceCollection, IndexesOutOfRange) {
    ServiceCollection collection;
    auto d = ServiceDescriptor::Singleton<IGreeter, Greeter>();
    EXPECT_THROW(collection[0], System::ArgumentOutOfRangeException);
    // An insert position may equal the count but not exceed it. With a count of 0, position 1 is
    // refused here, while position 0 works below.
    EXPECT_THROW(collection.Insert(1, d), System::ArgumentOutOfRangeException);
    EXPECT_THROW(collection.RemoveAt(-1), System::ArgumentOutOfRangeException);
    collection.Insert(0, d);
    EXPECT_EQ(collection[0], d);
}

TEST(ServiceCollection, EmptyArgumentsAreArgumentNullErrorsWithoutAParameterName) {
    auto collection = std::make_shared<ServiceCollection>();
    // Typed variables are used for the null arguments so that overload resolution picks the
    // intended form; a bare nullptr could fit several of them.
    const System::Type* noType = nullptr;
    std::shared_ptr<IServiceCollection> noCollection;
    // Each entry passes exactly one empty argument and keeps the others valid, so the error can
    // only come from that one. The list covers constructors, static makers and extension calls.
    const std::vector<std::function<void()>> calls = {
        [&] { ServiceDescriptor(noType, TypeOf<Greeter>(), ServiceLifetime::Singleton); },
        [&] { ServiceDescriptor(TypeOf<IGreeter>(), noType, ServiceLifetime::Singleton); },
        [&] { ServiceDescriptor(TypeOf<IGreeter>(), System::ObjectPtr()); },
        [&] { ServiceDescriptor(TypeOf<IGreeter>(), ServiceFactory(), ServiceLifetime::Scoped); },
        [&] { ServiceDescriptor::Transient(TypeOf<IGreeter>(), noType); },
        [&] { ServiceDescriptor::Scoped(noType, TypeOf<Greeter>()); },
        [&] { ServiceDescriptor::Singleton<IGreeter>(std::function<std::shared_ptr<IGreeter>(
                  const std::shared_ptr<IServiceProvider>&)>()); },
        [&] { Ext::Add(noCollection, ServiceDescriptor::Singleton<IGreeter, Greeter>()); },
        [&] { Ext::Add(collection, ServiceDescriptor::Ptr()); },
        [&] { Ext::TryAdd(collection, static_cast<const Ext::Descriptors*>(nullptr)); },
        [&] { Ext::TryAddSingleton(collection, TypeOf<IGreeter>(), System::ObjectPtr()); },
        [&] { Ext::TryAddTransient(collection, noType); },
        [&] { Ext::TryAddScoped(collection, TypeOf<IGreeter>(), ServiceFactory()); },
        [&] { Ext::TryAddSingleton<IGreeter>(noCollection); },
        [&] { Ext::TryAddEnumerable(collection, ServiceDescriptor::Ptr()); },
        [&] { Ext::Replace(noCollection, ServiceDescriptor::Singleton<IGreeter, Greeter>()); },
        [&] { Ext::RemoveAll(collection, noType); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        try {
            calls[i]();
            // The index counts from 0 in the list above and is the way to find the failing entry,
            // since the calls have no names.
            ADD_FAILURE() << "call " << i << " did not fail";
        } catch (const System::ArgumentNullException& e) {
            // The parameter name must be empty, so callers cannot learn from the exception which
            // argument was missing.
            EXPECT_EQ(e.ParamName(), "") << "call " << i;
        }
    }
    // The checks have to run before any change: calls that got a usable collection must leave it
    // empty.
    EXPECT_EQ(collection->Count(), 0);
}

TEST(ServiceCollection, TryAddEnumerableTellsImplementationsApart) {
    // The switch and the cached reading of it are both process-wide. Resetting only the switch
    // would leave an answer cached by an earlier test in force.
    System::AppContext::ResetSwitches();
    SR::ResetUsingResourceKeys();
    auto collection = std::make_shared<ServiceCollection>();
    // Entries count as duplicates when service type and implementation type both match; the
    // lifetime is ignored. Singleton Greeter goes in, transient Greeter is dropped, LoudGreeter
    // goes in, and the LoudGreeter instance below is dropped, which leaves two.
    Ext::TryAddEnumerable(collection, ServiceDescriptor::Singleton<IGreeter, Greeter>());
    Ext::TryAddEnumerable(collection, ServiceDescriptor::Transient<IGreeter, Greeter>());
    Ext::TryAddEnumerable(collection, ServiceDescriptor::Singleton<IGreeter, LoudGreeter>());
    // The instance's run-time type counts as its implementation.
    Ext::TryAddEnumerable(collection, ServiceDescriptor::Singleton<IGreeter>(std::make_shared<LoudGreeter>()));
    EXPECT_EQ(collection->Count(), 2);

    struct Case {
        ServiceDescriptor::Ptr descriptor;
        const char* name;
    };
    // Neither descriptor has an implementation type that could tell it from others: in the first
    // it equals the service type, and in the second the untyped factory yields only
    // System::Object.
    const Case rejected[] = {
        {ServiceDescriptor::Singleton<Greeter, Greeter>(), "implementation is the service"},
        {ServiceDescriptor::Singleton(TypeOf<IGreeter>(), Make("x")), "untyped factory"},
    };
    for (const auto& c : rejected) {
        try {
            Ext::TryAddEnumerable(collection, c.descriptor);
            ADD_FAILURE() << c.name;
        } catch (const System::ArgumentException& e) {
            EXPECT_EQ(e.Message(), "TryAddIndistinguishableTypeToEnumerable") << c.name;
            EXPECT_EQ(e.ParamName(), "descriptor") << c.name;
        }
    }
    EXPECT_EQ(collection->Count(), 2);

    // With the switch on, the message carries its arguments after the key. The cached reading has
    // to be dropped after the switch is set, or the earlier bare form would still be used.
    System::AppContext::SetSwitch(SR::UseResourceKeysSwitch, true);
    SR::ResetUsingResourceKeys();
    try {
        Ext::TryAddEnumerable(collection, ServiceDescriptor::Singleton<Greeter, Greeter>());
        ADD_FAILURE();
    } catch (const System::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "TryAddIndistinguishableTypeToEnumerable, Norq.Tests.Greeter, Norq.Tests.Greeter");
    }
    System::AppContext::ResetSwitches();
    SR::ResetUsingResourceKeys();
}

// The reported implementation type depends on the kind of descriptor: the given type, the run-time
// type of an instance, or the type a factory was declared with. No factory is run to find out.
TEST(ServiceDescriptor, ImplementationTypeAndText) {
    auto byType = ServiceDescriptor::Singleton<IGreeter, Greeter>();
    auto byInstance = ServiceDescriptor::Singleton<IGreeter>(std::make_shared<Greeter>("yo"));
    // The second template argument declares LoudGreeter, and that is what the descriptor reports.
    auto typedFactory = ServiceDescriptor::Scoped<IGreeter, LoudGreeter>(
        [](const std::shared_ptr<IServiceProvider>&) { return std::make_shared<LoudGreeter>(); });
    // Only the service is named here, so IGreeter is reported although the lambda builds a
    // LoudGreeter.
    auto serviceTypedFactory = ServiceDescriptor::Transient<IGreeter>(
        [](const std::shared_ptr<IServiceProvider>&) { return std::make_shared<LoudGreeter>(); });
    // An untyped factory reports System::Object. Named attaches the text that ToString prints in
    // place of "lambda".
    auto untyped = ServiceDescriptor::Transient(
        TypeOf<IGreeter>(), ServiceFactory::Named([](const std::shared_ptr<IServiceProvider>&) -> System::ObjectPtr {
            return nullptr;
        }, "Registrar.CreateGreeter"));

    struct Case {
        ServiceDescriptor::Ptr descriptor;
        const System::Type* implementation;
        const char* text;
    };
    const Case cases[] = {
        {byType, TypeOf<Greeter>(),
         "ServiceType: Norq.Tests.IGreeter Lifetime: Singleton ImplementationType: Norq.Tests.Greeter"},
        {byInstance, TypeOf<Greeter>(),
         "ServiceType: Norq.Tests.IGreeter Lifetime: Singleton ImplementationInstance: Greeter(yo)"},
        {typedFactory, TypeOf<LoudGreeter>(),
         "ServiceType: Norq.Tests.IGreeter Lifetime: Scoped ImplementationFactory: lambda"},
        {serviceTypedFactory, TypeOf<IGreeter>(),
         "ServiceType: Norq.Tests.IGreeter Lifetime: Transient ImplementationFactory: lambda"},
        {untyped, TypeOf<System::Object>(),
         "ServiceType: Norq.Tests.IGreeter Lifetime: Transient ImplementationFactory: Registrar.CreateGreeter"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.descriptor->GetImplementationType(), c.implementation) << c.text;
        EXPECT_EQ(c.descriptor->ToString(), c.text);
    }
    EXPECT_EQ(byInstance->Lifetime(), ServiceLifetime::Singleton);
    // A value outside the enumeration is printed as its number instead of failing.
    EXPECT_EQ(ToText(static_cast<ServiceLifetime>(7)), "7");
}

}  // namespace
