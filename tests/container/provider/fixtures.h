/*
 * Provides services and shortcuts for provider tests: plain ones, one with a dependency, one that
 * keeps its provider, and disposable ones that write to a journal. A test usually fills a
 * collection from NewCollection, adds factories from Make and turns it into a provider with Build.
 * When services are disposed of, their names land in the shared Journal in the order of disposal,
 * which a test can then compare.
 */
#pragma once
// Small services for the provider and scope tests.

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "container/abstractions/service_provider.h"
#include "container/provider/service_provider.h"
#include "container/provider/service_provider_service_extensions.h"
#include "container/registration/service_collection.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "platform/core/system.h"
#include "platform/core/task.h"

namespace Norq::Tests {

using Ext = ServiceCollectionDescriptorExtensions;
using Get = ServiceProviderServiceExtensions;

class IFoo : public virtual System::Object {
    NORQ_INTERFACE(IFoo)
};
class Foo : public IFoo {
    NORQ_OBJECT(Foo)
public:
    Foo();
};
// Counts every Foo constructed in the test program, and being atomic it stays right when several
// threads construct them. Nothing here sets it back, so a test should reset it or compare with an
// earlier reading.
extern std::atomic<int> FoosMade;

class IBar : public virtual System::Object {
    NORQ_INTERFACE(IBar)
};
class Bar : public IBar {
    NORQ_OBJECT(Bar)
public:
    explicit Bar(std::shared_ptr<IFoo> foo) : Foo(std::move(foo)) {}
    // Inside Bar this member hides the class Foo, so the plain name means the field here.
    std::shared_ptr<IFoo> Foo;
};

class IMissing : public virtual System::Object {
    NORQ_INTERFACE(IMissing)
};

// Keeps the provider it was built with, as services holding a provider do.
class NeedsProvider : public virtual System::Object {
    NORQ_OBJECT(NeedsProvider)
public:
    explicit NeedsProvider(std::shared_ptr<IServiceProvider> provider) : Provider(std::move(provider)) {}
    // An owning pointer: while this object lives, so does the provider it was given.
    std::shared_ptr<IServiceProvider> Provider;
};

// Records its disposal in a shared journal; can fail on disposal.
class Journal {
public:
    std::vector<std::string> Entries;
};

class Tracked : public System::IDisposable {
    NORQ_OBJECT(Tracked)
public:
    // Used when the container builds the type itself. Log is then null, and Dispose records
    // nothing.
    Tracked() = default;
    Tracked(std::string name, std::shared_ptr<Journal> journal, bool fail = false)
        : Name(std::move(name)), Log(std::move(journal)), Fail(fail) {}
    void Dispose() override {
        // The name is written before the failure below is raised, so a disposal that throws still
        // shows in the journal.
        if (Log) Log->Entries.push_back(Name);
        if (Fail) throw std::runtime_error("dispose " + Name);
    }
    std::string Name;
    std::shared_ptr<Journal> Log;
    bool Fail = false;
};

class AsyncOnly : public System::IAsyncDisposable {
    NORQ_OBJECT(AsyncOnly)
public:
    AsyncOnly(std::string name, std::shared_ptr<Journal> journal) : Name(std::move(name)), Log(std::move(journal)) {}
    System::Threading::Tasks::Task<> DisposeAsync() override {
        // There is no null check as in Tracked, so a journal must be passed to the constructor.
        Log->Entries.push_back(Name);
        // The work is already done by now, so the caller gets a finished task and has nothing to
        // wait for.
        return System::Threading::Tasks::Task<>::CompletedTask();
    }
    std::string Name;
    std::shared_ptr<Journal> Log;
};

inline std::shared_ptr<ServiceCollection> NewCollection() { return std::make_shared<ServiceCollection>(); }

inline std::shared_ptr<ServiceProvider> Build(const std::shared_ptr<ServiceCollection>& services,
                                              std::shared_ptr<ServiceProviderOptions> options = nullptr) {
    auto provider = ServiceCollectionContainerBuilderExtensions::BuildServiceProvider(
        services, options ? options : ServiceProviderOptions::Default());
    // Gives tests the concrete class, with members such as Root() that the interface pointer
    // doesn't offer. The result would be null if the builder returned another kind of provider.
    return std::dynamic_pointer_cast<ServiceProvider>(provider);
}

// A factory of a named, journalled object.
template <class T>
ServiceFactory Make(std::string name, std::shared_ptr<Journal> journal) {
    // Name and journal are captured by value, so the factory keeps the journal alive after the
    // caller lets go of it. Each call makes a new T, which needs a constructor taking these two
    // arguments; a Tracked made this way doesn't fail on disposal.
    return ServiceFactory([name, journal](const std::shared_ptr<IServiceProvider>&) -> System::ObjectPtr {
        return std::make_shared<T>(name, journal);
    });
}

}  // namespace Norq::Tests
