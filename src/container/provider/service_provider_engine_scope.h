#pragma once
// A scope: owns the scoped services it resolved and every disposable object the
// container built for it, and disposes them newest first. The provider's root scope
// owns the singletons. A scope is also the IServiceProvider that factories, adapters
// and constructors receive during resolution.
//
// Two kinds of reference: its owners (what CreateScope returns, ServiceProvider()) and
// the handles its objects are given (ProviderHandle). When the last owner goes, the
// scope lets go of its objects without disposing them and refuses every request; a
// handle keeps only that empty scope, so an object that outlives its scope gets the
// null-reference error of a disposed scope, and a service holding its scope's handle
// makes no cycle.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "container/abstractions/service_provider.h"
#include "container/callsite/result_cache.h"
#include "container/callsite/stack_guard.h"
#include "platform/core/system.h"
#include "platform/core/task.h"

namespace Norq {

class ServiceProvider;

class ServiceProviderEngineScope final : public IServiceScope,
                                         public IServiceProvider,
                                         public System::IAsyncDisposable,
                                         public IServiceScopeFactory {
    NORQ_OBJECT(ServiceProviderEngineScope)
public:
    using ResolvedServiceMap = std::unordered_map<ServiceCacheKey, System::ObjectPtr>;

    ServiceProviderEngineScope(Norq::ServiceProvider* provider, bool isRootScope);
    ~ServiceProviderEngineScope() override;

    // Makes the first owner of a new scope; when the owners are gone, the scope lets go.
    static std::shared_ptr<IServiceScope> Own(const std::shared_ptr<ServiceProviderEngineScope>& scope);

    // The scope itself, as an owner while it has owners (a handle otherwise: the root).
    std::shared_ptr<IServiceProvider> ServiceProvider() override;
    System::ObjectPtr GetService(const System::Type* serviceType) override;
    // A new child of the provider (scopes do not nest).
    std::shared_ptr<IServiceScope> CreateScope() override;

    // Disposes every captured object, newest first. An error does not stop the walk:
    // the first one is raised after the last object was disposed.
    void Dispose() override;
    // The same with each object's asynchronous disposal where it has one; the result
    // completes with the first error after the walk.
    System::Threading::Tasks::Task<> DisposeAsync() override;

    // Tracks a disposable object built for this scope; on a disposed scope the object
    // is disposed at once and the null-reference error raised.
    System::ObjectPtr CaptureDisposable(System::ObjectPtr service);

    bool IsRootScope() const { return isRootScope_; }
    bool IsDisposed() const { return disposed_.load(std::memory_order_acquire); }
    // The provider that made the scope; empty once that provider is gone.
    Norq::ServiceProvider* RootProvider() const { return rootProvider_; }
    // The objects tracked for disposal, in capture order (a copy).
    std::vector<System::ObjectPtr> Disposables() const;

    // The scoped services by cache key; guarded by Sync(), which a scoped build holds
    // while it runs (recursive: nested scoped builds of the same resolution take it
    // again, also from the worker of a hop).
    ResolvedServiceMap& ResolvedServices() { return resolvedServices_; }
    ResolutionLock& Sync() const { return sync_; }

    // The scope as the provider handed to the objects it builds. It keeps the scope
    // object, not what the scope holds (see above).
    std::shared_ptr<IServiceProvider> ProviderHandle() { return System::SharedFrom<IServiceProvider>(this); }

    // Lets go of every object without disposing it and refuses requests from now on:
    // when the last owner goes, and for the root scope when its provider goes.
    void Release() noexcept;

private:
    friend class Norq::ServiceProvider;
    std::optional<std::vector<System::ObjectPtr>> BeginDispose();

    std::atomic<bool> disposed_{false};
    std::vector<System::ObjectPtr> disposables_;
    ResolvedServiceMap resolvedServices_;
    mutable ResolutionLock sync_;
    // Guards the disposed flag's change and the capture list. Apart from sync_, so a
    // disposal does not wait for a scoped build under way; the flag decides its capture.
    mutable std::mutex disposeMutex_;
    bool isRootScope_;
    Norq::ServiceProvider* rootProvider_;
    // A child scope sees its provider through a weak link (the provider may own the
    // scope's owner); the root scope is owned by the provider, which empties
    // rootProvider_ when it goes.
    std::weak_ptr<Norq::ServiceProvider> providerLink_;
    bool linked_ = false;
    std::weak_ptr<void> owner_;  // the owners' share, while there are owners
};

}  // namespace Norq
