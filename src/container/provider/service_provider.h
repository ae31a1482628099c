#pragma once
// The service provider: built once from a collection, it turns each requested type
// into a cached accessor over the type's call site and runs it in the requesting
// scope. It listens to its collection's add event, so services registered after it
// was built become resolvable.
//
// Threads: services may be resolved from any thread at once (a deep walk continues on
// a pool worker; the resolution's locks are ResolutionLocks, stack_guard.h). The
// provider is built, and late registrations reach it, on the main thread while
// nothing resolves.

#include <atomic>
#include <functional>
#include <memory>
#include <typeinfo>

#include "container/abstractions/service_provider.h"
#include "container/provider/concurrent_type_map.h"
#include "container/provider/service_provider_engine_scope.h"
#include "container/registration/service_collection.h"
#include "platform/core/system.h"
#include "platform/core/task.h"

namespace Norq {

class CallSiteFactory;
class CallSiteValidator;
class ServiceCallSite;

// Resolution with the resolver's required-service answer; nothing in the system
// implements it, GetRequiredService asks for it first.
class ISupportRequiredService : public virtual System::Object {
    NORQ_INTERFACE(ISupportRequiredService)
public:
    virtual System::ObjectPtr GetRequiredService(const System::Type* serviceType) = 0;
};

// A provider factory over a builder of the caller's kind; declared for callers, the
// container itself builds through ServiceCollectionContainerBuilderExtensions.
template <class TContainerBuilder>
class IServiceProviderFactory : public virtual System::Object {
public:
    virtual TContainerBuilder CreateBuilder(const std::shared_ptr<IServiceCollection>& services) = 0;
    virtual std::shared_ptr<IServiceProvider> CreateServiceProvider(TContainerBuilder containerBuilder) = 0;
};

class ServiceProviderOptions : public virtual System::Object {
    NORQ_OBJECT(ServiceProviderOptions)
public:
    ServiceProviderOptions() = default;
    // Listen to the collection's add event (late registration).
    bool IsAutoUpdateService = true;
    bool ValidateScopes = false;
    bool ValidateOnBuild = false;

    // One shared instance, made on first use; nothing changes it.
    static const std::shared_ptr<ServiceProviderOptions>& Default();
};

// Gives the object of a type for a scope.
using ServiceAccessor = std::function<System::ObjectPtr(ServiceProviderEngineScope&)>;

// A fixed object as the C++ class the first typed read asked for: the cast through
// the virtual Object base costs more than the rest of the read. Set once; readers
// match the class first, the object is in place before the class is published.
class TypedView {
public:
    TypedView() = default;
    TypedView(TypedView&& other) noexcept
        : type_(other.type_.load(std::memory_order_relaxed)), object_(other.object_.load(std::memory_order_relaxed)) {}
    TypedView& operator=(TypedView&&) = delete;

    // The object as `type`, or nullptr when it was set for another class or not yet.
    void* Get(const std::type_info& type) const {
        return type_.load(std::memory_order_acquire) == &type ? object_.load(std::memory_order_relaxed) : nullptr;
    }
    void Set(const std::type_info& type, void* object) const;

private:
    mutable std::atomic<const std::type_info*> type_{nullptr};
    mutable std::atomic<void*> object_{nullptr};
};

// What the provider keeps per requested type: an object fixed when the accessor was
// made (a singleton, or nothing), else the engine's accessor.
struct RealizedService {
    bool IsFixed = true;
    System::ObjectPtr Value;
    ServiceAccessor Accessor;
    TypedView Typed;

    System::ObjectPtr operator()(ServiceProviderEngineScope& scope) const {
        return IsFixed ? Value : Accessor(scope);
    }
};

class ServiceProviderEngine : public virtual System::Object {
public:
    virtual ServiceAccessor RealizeService(const std::shared_ptr<ServiceCallSite>& callSite) = 0;
};

class RuntimeServiceProviderEngine final : public ServiceProviderEngine {
public:
    static RuntimeServiceProviderEngine& Instance();
    ServiceAccessor RealizeService(const std::shared_ptr<ServiceCallSite>& callSite) override;
};

class ServiceProvider final : public IServiceProvider, public System::IDisposable, public System::IAsyncDisposable {
    NORQ_OBJECT(ServiceProvider)
public:
    // Builds the call-site factory (an invalid registration raises here) and, with
    // IsAutoUpdateService, joins the collection's add event (the collection must then
    // be a ServiceCollection: invalid-cast otherwise). Hold it in a shared_ptr.
    ServiceProvider(const std::shared_ptr<IServiceCollection>& services,
                    const std::shared_ptr<ServiceProviderOptions>& options);
    // Leaves the add event; does not dispose (the C# provider is never finalised into
    // a disposal either).
    ~ServiceProvider() override;

    System::ObjectPtr GetService(const System::Type* serviceType) override;
    System::ObjectPtr GetService(const System::Type* serviceType, ServiceProviderEngineScope& scope);
    std::shared_ptr<IServiceScope> CreateScope();
    // What GetService gives for the type, seen as `target` (`cast` finds that base),
    // when it is a singleton made already and the call needs no check beyond the
    // disposed one (no scope validation); empty otherwise.
    std::shared_ptr<void> FindSingleton(const System::Type* serviceType, const std::type_info& target,
                                        void* (*cast)(System::Object*)) const {
        if (IsDisposed() || callSiteValidator_) return nullptr;
        const auto* node = realizedServices_.Find(serviceType);
        if (node == nullptr || !node->value.IsFixed || !node->value.Value) return nullptr;
        const RealizedService& service = node->value;
        if (void* object = service.Typed.Get(target)) return std::shared_ptr<void>(service.Value, object);
        return CastSingleton(service, target, cast);
    }

    // Stops listening, then disposes the root scope (singletons newest first).
    void Dispose() override;
    System::Threading::Tasks::Task<> DisposeAsync() override;

    // The add-event handler: drops the type's accessor and registers the descriptor.
    void UpdateService(const ServiceDescriptorPtr& descriptor);

    Norq::CallSiteFactory& CallSiteFactory() const { return *callSiteFactory_; }
    ServiceProviderEngineScope& Root() const { return *root_; }
    bool IsDisposed() const { return disposed_.load(std::memory_order_acquire); }

    // The host switch read by the call-site factory when it accepts open generics.
    static bool VerifyOpenGenericServiceTrimmability();

private:
    RealizedService CreateServiceAccessor(const System::Type* serviceType);
    static std::shared_ptr<void> CastSingleton(const RealizedService& service, const std::type_info& target,
                                               void* (*cast)(System::Object*));
    void ValidateService(const std::shared_ptr<ServiceDescriptor>& descriptor);
    void DisposeCore();

    // Declared first, destroyed last: the objects that die with the provider may still
    // reach their scope while they go.
    std::shared_ptr<ServiceProviderEngineScope> root_;
    std::unique_ptr<CallSiteValidator> callSiteValidator_;
    ServiceProviderEngine* engine_;
    std::atomic<bool> disposed_{false};
    detail::ConcurrentTypeMap<RealizedService> realizedServices_;
    std::shared_ptr<Norq::CallSiteFactory> callSiteFactory_;
    std::shared_ptr<ServiceCollection> serviceCollection_;
    AddServiceHandler updateHandler_;
};

class ServiceCollectionContainerBuilderExtensions {
public:
    static std::shared_ptr<IServiceProvider> BuildServiceProvider(const std::shared_ptr<IServiceCollection>& services);
    static std::shared_ptr<IServiceProvider> BuildServiceProvider(const std::shared_ptr<IServiceCollection>& services,
                                                                  bool validateScopes);
    static std::shared_ptr<IServiceProvider> BuildServiceProvider(
        const std::shared_ptr<IServiceCollection>& services, const std::shared_ptr<ServiceProviderOptions>& options);
};

}  // namespace Norq
