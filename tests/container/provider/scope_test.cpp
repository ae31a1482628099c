#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "container/callsite/stack_guard.h"
#include "container/provider/async_service_scope.h"
#include "container/registration/sr.h"
#include "fixtures.h"
#include "platform/core/exceptions.h"

namespace Norq::Tests {
namespace {

using System::TypeOf;
using System::Threading::Tasks::Task;
using System::Threading::Tasks::TaskCompletionSource;
using Entries = std::vector<std::string>;

// Three disposable singletons; C depends on B depends on A through factories.
std::shared_ptr<ServiceProvider> ThreeSingletons(const std::shared_ptr<Journal>& journal, bool bFails = false) {
    auto services = NewCollection();
    Ext::TryAddSingleton(services, TypeOf<IFoo>(), ServiceFactory([journal](const auto&) {
                             return System::ObjectPtr(std::make_shared<Tracked>("A", journal));
                         }));
    Ext::TryAddSingleton(services, TypeOf<IBar>(), ServiceFactory([journal, bFails](const auto& sp) {
                             sp->GetService(TypeOf<IFoo>());
                             return System::ObjectPtr(std::make_shared<Tracked>("B", journal, bFails));
                         }));
    Ext::TryAddSingleton(services, TypeOf<Tracked>(), ServiceFactory([journal](const auto& sp) {
                             sp->GetService(TypeOf<IBar>());
                             return System::ObjectPtr(std::make_shared<Tracked>("C", journal));
                         }));
    return Build(services);
}

TEST(ScopeTest, ProviderDisposesSingletonsNewestFirst) {
    auto journal = std::make_shared<Journal>();
    auto provider = ThreeSingletons(journal);
    provider->GetService(TypeOf<Tracked>());  // builds A, then B, then C
    provider->Dispose();
    EXPECT_EQ(journal->Entries, (Entries{"C", "B", "A"}));
    provider->Dispose();  // a second disposal does nothing
    EXPECT_EQ(journal->Entries.size(), 3u);
}

TEST(ScopeTest, ADisposalErrorDoesNotLeaveOlderObjectsUndisposed) {
    auto journal = std::make_shared<Journal>();
    auto provider = ThreeSingletons(journal, /*bFails=*/true);
    provider->GetService(TypeOf<Tracked>());
    try {
        provider->Dispose();
        FAIL() << "the error of B's disposal is raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "dispose B");
    }
    EXPECT_EQ(journal->Entries, (Entries{"C", "B", "A"}));
}

TEST(ScopeTest, AsyncDisposalAlsoGoesOnAfterAnError) {
    auto journal = std::make_shared<Journal>();
    auto provider = ThreeSingletons(journal, /*bFails=*/true);
    provider->GetService(TypeOf<Tracked>());
    Task<> done = provider->DisposeAsync();
    ASSERT_TRUE(done.IsCompleted());
    EXPECT_TRUE(done.IsFaulted());
    EXPECT_EQ(System::ExceptionMessage(done.Exception()), "dispose B");
    EXPECT_EQ(journal->Entries, (Entries{"C", "B", "A"}));
}

TEST(ScopeTest, TransientsAreTrackedByTheScopeThatResolvedThem) {
    auto journal = std::make_shared<Journal>();
    auto services = NewCollection();
    int n = 0;
    Ext::TryAddTransient(services, TypeOf<Tracked>(), ServiceFactory([journal, &n](const auto&) {
                             return System::ObjectPtr(std::make_shared<Tracked>("t" + std::to_string(++n), journal));
                         }));
    Ext::TryAddTransient(services, TypeOf<IFoo>(), TypeOf<Foo>());  // not disposable: not tracked
    auto provider = Build(services);
    auto scope = provider->CreateScope();
    auto sp = scope->ServiceProvider();
    sp->GetService(TypeOf<Tracked>());
    sp->GetService(TypeOf<Tracked>());
    sp->GetService(TypeOf<IFoo>());
    provider->GetService(TypeOf<Tracked>());  // the root's
    auto* engine = dynamic_cast<ServiceProviderEngineScope*>(scope.get());
    EXPECT_EQ(engine->Disposables().size(), 2u);

    scope->Dispose();
    EXPECT_EQ(journal->Entries, (Entries{"t2", "t1"}));
    scope->Dispose();
    EXPECT_EQ(journal->Entries.size(), 2u);
    EXPECT_THROW(sp->GetService(TypeOf<IFoo>()), System::NullReferenceException);
}

TEST(ScopeTest, AsyncOnlyObjectFailsSyncDisposalButEveryOtherIsDisposed) {
    auto journal = std::make_shared<Journal>();
    auto build = [&] {
        auto services = NewCollection();
        Ext::TryAddScoped(services, TypeOf<IFoo>(), Make<Tracked>("old", journal));
        Ext::TryAddScoped(services, TypeOf<IBar>(), Make<AsyncOnly>("async", journal));
        Ext::TryAddScoped(services, TypeOf<Tracked>(), Make<Tracked>("new", journal));
        return Build(services);
    };
    auto resolveAll = [](const std::shared_ptr<IServiceScope>& scope) {
        auto sp = scope->ServiceProvider();
        for (const System::Type* t : {TypeOf<IFoo>(), TypeOf<IBar>(), TypeOf<Tracked>()}) sp->GetService(t);
    };

    auto provider = build();
    auto scope = provider->CreateScope();
    resolveAll(scope);
    try {
        scope->Dispose();
        FAIL();
    } catch (const System::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "AsyncDisposableServiceDispose");
    }
    EXPECT_EQ(journal->Entries, (Entries{"new", "old"}));

    journal->Entries.clear();
    auto asyncScope = AsyncServiceScope(provider->CreateScope());
    resolveAll(std::shared_ptr<IServiceScope>(std::shared_ptr<void>(), &asyncScope));
    Task<> done = asyncScope.DisposeAsync();
    ASSERT_TRUE(done.IsCompleted());
    EXPECT_FALSE(done.IsFaulted());
    EXPECT_EQ(journal->Entries, (Entries{"new", "async", "old"}));
}

// Completes its asynchronous disposal only when the test says so.
class SlowAsync : public System::IAsyncDisposable {
public:
    SlowAsync(std::string name, std::shared_ptr<Journal> journal) : Name(std::move(name)), Log(std::move(journal)) {}
    Task<> DisposeAsync() override {
        Log->Entries.push_back(Name + " started");
        return Gate.GetTask();
    }
    std::string Name;
    std::shared_ptr<Journal> Log;
    TaskCompletionSource<> Gate;
};

TEST(ScopeTest, AsyncDisposalWaitsForEachObjectBeforeTheOlderOnes) {
    auto journal = std::make_shared<Journal>();
    auto slow = std::make_shared<SlowAsync>("slow", journal);
    auto scope = std::make_shared<ServiceProviderEngineScope>(nullptr, false);
    scope->CaptureDisposable(std::make_shared<Tracked>("old", journal));
    scope->CaptureDisposable(slow);
    scope->CaptureDisposable(std::make_shared<Tracked>("new", journal));

    Task<> done = scope->DisposeAsync();
    EXPECT_FALSE(done.IsCompleted());
    EXPECT_EQ(journal->Entries, (Entries{"new", "slow started"}));
    slow->Gate.SetException(std::make_exception_ptr(std::runtime_error("slow failed")));
    ASSERT_TRUE(done.IsCompleted());
    EXPECT_EQ(journal->Entries, (Entries{"new", "slow started", "old"}));
    EXPECT_EQ(System::ExceptionMessage(done.Exception()), "slow failed");
}

TEST(ScopeTest, CaptureOnADisposedScopeDisposesTheObjectAndFails) {
    auto journal = std::make_shared<Journal>();
    auto scope = std::make_shared<ServiceProviderEngineScope>(nullptr, false);
    auto plain = std::make_shared<Foo>();
    EXPECT_EQ(scope->CaptureDisposable(plain), plain);  // never tracked
    EXPECT_TRUE(scope->Disposables().empty());
    scope->Dispose();

    EXPECT_THROW(scope->CaptureDisposable(std::make_shared<Tracked>("late", journal)), System::NullReferenceException);
    EXPECT_THROW(scope->CaptureDisposable(std::make_shared<AsyncOnly>("late async", journal)),
                 System::NullReferenceException);
    EXPECT_EQ(journal->Entries, (Entries{"late", "late async"}));
    // The scope itself is never tracked.
    EXPECT_NO_THROW(scope->CaptureDisposable(scope));
}

TEST(ScopeTest, ScopesDoNotNest) {
    auto journal = std::make_shared<Journal>();
    auto services = NewCollection();
    Ext::TryAddScoped(services, TypeOf<Tracked>(), Make<Tracked>("s", journal));
    auto provider = Build(services);
    auto first = provider->CreateScope();
    auto sibling = Get::CreateScope(first->ServiceProvider());
    auto viaFactory = dynamic_cast<IServiceScopeFactory*>(first.get())->CreateScope();
    auto a = first->ServiceProvider()->GetService(TypeOf<Tracked>());
    auto b = sibling->ServiceProvider()->GetService(TypeOf<Tracked>());
    EXPECT_NE(a, b);
    first->Dispose();
    EXPECT_EQ(journal->Entries, (Entries{"s"}));
    EXPECT_EQ(sibling->ServiceProvider()->GetService(TypeOf<Tracked>()), b);  // still live
    EXPECT_NE(viaFactory->ServiceProvider()->GetService(TypeOf<Tracked>()), nullptr);
}

TEST(ScopeTest, AsyncScopeOverAScopeWithoutAsyncDisposal) {
    class SyncOnly : public IServiceScope {
    public:
        std::shared_ptr<IServiceProvider> ServiceProvider() override { return nullptr; }
        void Dispose() override { ++disposed; }
        int disposed = 0;
    };
    auto inner = std::make_shared<SyncOnly>();
    AsyncServiceScope scope(inner);
    Task<> done = scope.DisposeAsync();
    EXPECT_TRUE(done.IsCompleted());
    EXPECT_EQ(inner->disposed, 1);
    EXPECT_THROW(AsyncServiceScope(nullptr), System::ArgumentNullException);
}

}  // namespace
}  // namespace Norq::Tests

namespace Norq::Tests {
namespace {

// A scoped service whose constructor needs a disposable transient: the scoped build
// holds the scope's cache lock while the transient is captured.
class HoldsTracked : public virtual System::Object {
public:
    explicit HoldsTracked(std::shared_ptr<Tracked> tracked) : Held(std::move(tracked)) {}
    std::shared_ptr<Tracked> Held;
};

TEST(ScopeTest, CaptureOnAWorkerHopDoesNotWaitForTheBlockedScopeLock) {
    auto services = NewCollection();
    Ext::TryAddTransient(services, TypeOf<Tracked>(), TypeOf<Tracked>());
    Ext::TryAddScoped(services, TypeOf<IFoo>(), ServiceFactory([](const std::shared_ptr<IServiceProvider>& sp) {
                          return System::ObjectPtr(std::make_shared<HoldsTracked>(
                              Get::GetRequiredService<Tracked>(sp)));
                      }));
    auto provider = Build(services);
    provider->CreateScope()->ServiceProvider()->GetService(TypeOf<IFoo>());  // call sites built

    // From now on the stack of the test's thread "runs short" below the first walk, so
    // the transient is built and captured on a worker while this thread waits holding
    // the scope's cache lock.
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> asked{0};
    StackGuard::SetStackQuery([&] { return std::this_thread::get_id() != mainThread || asked++ == 0; });
    auto scope = provider->CreateScope();
    auto holder = scope->ServiceProvider()->GetService(TypeOf<IFoo>());
    StackGuard::ResetStackQuery();
    EXPECT_NE(holder, nullptr);
    EXPECT_GE(asked.load(), 2);
    EXPECT_EQ(dynamic_cast<ServiceProviderEngineScope*>(scope.get())->Disposables().size(), 1u);
}

}  // namespace
}  // namespace Norq::Tests

namespace Norq::Tests {
namespace {

// The stack query of the hop tests below: on every thread the first `enough` questions
// are answered "enough", every later one "short", so nested walks hop. Counted per
// query: the pool's workers outlive a test.
StackGuard::StackQuery EnoughFirst(int enough) {
    struct Asked {
        std::mutex mutex;
        std::map<std::thread::id, int> perThread;
    };
    auto asked = std::make_shared<Asked>();
    return [asked, enough] {
        std::lock_guard lock(asked->mutex);
        return ++asked->perThread[std::this_thread::get_id()] <= enough;
    };
}

// An object resolved from a child scope keeps the provider it was given (a constructor
// asking for IServiceProvider, a factory keeping its argument) and outlives the scope:
// its next request is the null-reference error of a disposed scope, disposed or not.
TEST(ScopeTest, ProviderKeptPastItsScopeRefusesRequests) {
    for (const bool viaFactory : {false, true}) {
        for (const bool disposeFirst : {true, false}) {
            SCOPED_TRACE(std::string(viaFactory ? "factory" : "constructor") + (disposeFirst ? ", disposed" : ""));
            auto services = NewCollection();
            if (viaFactory) {
                Ext::TryAddTransient(services, TypeOf<NeedsProvider>(), ServiceFactory([](const auto& sp) {
                                         return System::ObjectPtr(std::make_shared<NeedsProvider>(sp));
                                     }));
            } else {
                Ext::TryAddTransient(services, TypeOf<NeedsProvider>(), TypeOf<NeedsProvider>());
            }
            Ext::TryAddTransient(services, TypeOf<IFoo>(), TypeOf<Foo>());
            auto provider = Build(services);
            std::shared_ptr<NeedsProvider> kept;
            {
                auto scope = provider->CreateScope();
                kept = Get::GetRequiredService<NeedsProvider>(scope->ServiceProvider());
                EXPECT_NE(kept->Provider->GetService(TypeOf<IFoo>()), nullptr);
                if (disposeFirst) scope->Dispose();
            }
            EXPECT_THROW(kept->Provider->GetService(TypeOf<IFoo>()), System::NullReferenceException);
            EXPECT_THROW(Get::CreateScope(kept->Provider), System::NullReferenceException);
        }
    }
}

// A scoped service keeping its provider makes no cycle: the scope lets go of it when
// the scope's last owner goes, disposed or not.
TEST(ScopeTest, ScopeDroppedWithoutDisposalReleasesServicesHoldingIt) {
    auto services = NewCollection();
    Ext::TryAddScoped(services, TypeOf<NeedsProvider>(), TypeOf<NeedsProvider>());
    Ext::TryAddScoped(services, TypeOf<Tracked>(), TypeOf<Tracked>());
    auto provider = Build(services);
    std::weak_ptr<NeedsProvider> held;
    std::weak_ptr<Tracked> tracked;
    {
        auto scope = provider->CreateScope();
        held = Get::GetRequiredService<NeedsProvider>(scope->ServiceProvider());
        tracked = Get::GetRequiredService<Tracked>(held.lock()->Provider);
    }
    EXPECT_TRUE(held.expired());
    EXPECT_TRUE(tracked.expired());
}

// A factory may drop the last reference to the scope it is resolving in (it closes the
// screen owning the scope): the request runs to its end on the scope it began with.
TEST(ScopeTest, FactoryMayDropTheLastOwnerOfItsScope) {
    std::shared_ptr<IServiceScope> scope;
    auto services = NewCollection();
    Ext::TryAddTransient(services, TypeOf<IFoo>(), ServiceFactory([&scope](const auto&) {
                             scope.reset();
                             return System::ObjectPtr(std::make_shared<Foo>());
                         }));
    Ext::TryAddTransient(services, TypeOf<IBar>(), TypeOf<Bar>());
    auto provider = Build(services);
    scope = provider->CreateScope();
    IServiceProvider* asked = scope->ServiceProvider().get();  // the scope stays its only owner
    auto bar = std::dynamic_pointer_cast<Bar>(asked->GetService(TypeOf<IBar>()));
    EXPECT_EQ(scope, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->Foo, nullptr);
}

// Runs `work` on a thread of its own and tells whether it ended within a minute; a
// deadlock leaves that thread blocked rather than hanging the test run.
bool EndsInTime(std::function<void()> work) {
    auto done = std::make_shared<std::promise<void>>();
    auto ended = done->get_future();
    std::thread([work = std::move(work), done] {
        work();
        done->set_value();
    }).detach();
    return ended.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
}

class HoldsScoped : public virtual System::Object {
public:
    explicit HoldsScoped(std::shared_ptr<Tracked> tracked) : Held(std::move(tracked)) {}
    std::shared_ptr<Tracked> Held;
};

TEST(ScopeTest, AFactoryOnAWorkerHopResolvesFromTheScopeItsWaitingThreadHoldsLocked) {
    // The scoped factory runs while the scope's cache lock is held; the scoped service
    // it asks for is built on a worker, which takes the same lock for the same resolution.
    auto services = NewCollection();
    Ext::TryAddScoped(services, TypeOf<Tracked>(), TypeOf<Tracked>());
    Ext::TryAddScoped(services, TypeOf<IFoo>(), ServiceFactory([](const std::shared_ptr<IServiceProvider>& sp) {
                          return System::ObjectPtr(std::make_shared<HoldsScoped>(Get::GetRequiredService<Tracked>(sp)));
                      }));
    auto provider = Build(services);
    provider->CreateScope()->ServiceProvider()->GetService(TypeOf<IFoo>());  // call sites built

    StackGuard::SetStackQuery(EnoughFirst(1));
    auto scope = provider->CreateScope();
    std::shared_ptr<HoldsScoped> holder;
    const bool ended = EndsInTime([&] {
        holder = std::dynamic_pointer_cast<HoldsScoped>(scope->ServiceProvider()->GetService(TypeOf<IFoo>()));
    });
    StackGuard::ResetStackQuery();
    ASSERT_TRUE(ended) << "the worker waited for the lock of the thread waiting for it";
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Held, scope->ServiceProvider()->GetService(TypeOf<Tracked>()));
}

TEST(ScopeTest, ASingletonMetAgainThroughAFactoryAfterAHopEndsInTheStackError) {
    // Bar needs IFoo, whose factory asks for IBar again: each round hops, re-entering the
    // singleton's lock on a worker, until the guard gives up.
    auto services = NewCollection();
    Ext::TryAddSingleton(services, TypeOf<IBar>(), TypeOf<Bar>());
    Ext::TryAddTransient(services, TypeOf<IFoo>(), ServiceFactory([](const std::shared_ptr<IServiceProvider>& sp) {
                             return sp->GetService(TypeOf<IBar>());
                         }));
    auto provider = Build(services);

    StackGuard::SetStackQuery(EnoughFirst(2));
    bool stackError = false;
    const bool ended = EndsInTime([&] {
        try {
            provider->GetService(TypeOf<IBar>());
        } catch (const System::InsufficientExecutionStackException&) {
            stackError = true;
        }
    });
    StackGuard::ResetStackQuery();
    ASSERT_TRUE(ended) << "a worker waited for the singleton's lock held by the thread waiting for it";
    EXPECT_TRUE(stackError);
}

}  // namespace
}  // namespace Norq::Tests
