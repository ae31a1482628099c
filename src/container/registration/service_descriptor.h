#pragma once
// One registration: a service type, its lifetime and exactly one way to make it
// (a class to construct, a ready instance, or a factory).

#include <memory>
#include <string>
#include <type_traits>

#include "container/abstractions/service_provider.h"
#include "container/registration/service_lifetime.h"
#include "container/registration/throw_helper.h"
#include "platform/core/delegate.h"
#include "platform/core/type.h"

namespace Norq {

// A factory is called with the provider (scope) that resolves the service.
using ServiceFactory = System::Func<System::ObjectPtr, const std::shared_ptr<IServiceProvider>&>;

class IServiceDescriptor : public virtual System::Object {
    NORQ_INTERFACE(IServiceDescriptor)
public:
    virtual ServiceLifetime Lifetime() const = 0;
    virtual const System::Type* ServiceType() const = 0;
    virtual const System::Type* ImplementationType() const = 0;
    virtual const System::ObjectPtr& ImplementationInstance() const = 0;
    virtual const ServiceFactory& ImplementationFactory() const = 0;
    // The implementation type, else the instance's run-time type, else the factory's
    // declared result type.
    virtual const System::Type* GetImplementationType() const = 0;
};

class ServiceDescriptor : public IServiceDescriptor {
    NORQ_OBJECT(ServiceDescriptor)
public:
    using Ptr = std::shared_ptr<ServiceDescriptor>;

    ServiceDescriptor(const System::Type* serviceType, const System::Type* implementationType,
                      ServiceLifetime lifetime);
    ServiceDescriptor(const System::Type* serviceType, System::ObjectPtr instance);
    // `factoryResultType` is the result type the factory declares (Object when untyped).
    ServiceDescriptor(const System::Type* serviceType, ServiceFactory factory, ServiceLifetime lifetime,
                      const System::Type* factoryResultType = nullptr);

    ServiceLifetime Lifetime() const override { return lifetime_; }
    const System::Type* ServiceType() const override { return serviceType_; }
    const System::Type* ImplementationType() const override { return implementationType_; }
    const System::ObjectPtr& ImplementationInstance() const override { return implementationInstance_; }
    const ServiceFactory& ImplementationFactory() const override { return implementationFactory_; }
    const System::Type* ImplementationFactoryResultType() const { return factoryResultType_; }
    const System::Type* GetImplementationType() const override;
    // "ServiceType: Norq.Game.ILoaderHelper Lifetime: Singleton ImplementationType: Norq.Game.LoaderHelper"
    std::string ToString() const override;

    // ---- untyped helpers ----
    static Ptr Transient(const System::Type* service, const System::Type* implementationType);
    static Ptr Transient(const System::Type* service, ServiceFactory implementationFactory);
    static Ptr Scoped(const System::Type* service, const System::Type* implementationType);
    static Ptr Scoped(const System::Type* service, ServiceFactory implementationFactory);
    static Ptr Singleton(const System::Type* service, const System::Type* implementationType);
    static Ptr Singleton(const System::Type* serviceType, ServiceFactory implementationFactory);
    static Ptr Singleton(const System::Type* serviceType, System::ObjectPtr implementationInstance);
    static Ptr Describe(const System::Type* serviceType, const System::Type* implementationType,
                        ServiceLifetime lifetime);
    static Ptr Describe(const System::Type* serviceType, ServiceFactory implementationFactory,
                        ServiceLifetime lifetime);

    // ---- typed helpers ----
    template <class TService, class TImplementation>
    static Ptr Transient() {
        return Describe<TService, TImplementation>(ServiceLifetime::Transient);
    }
    template <class TService, class TImplementation>
    static Ptr Scoped() {
        return Describe<TService, TImplementation>(ServiceLifetime::Scoped);
    }
    template <class TService, class TImplementation>
    static Ptr Singleton() {
        return Describe<TService, TImplementation>(ServiceLifetime::Singleton);
    }
    template <class TService, class TImplementation>
    static Ptr Describe(ServiceLifetime lifetime) {
        return std::make_shared<ServiceDescriptor>(System::TypeOf<TService>(), System::TypeOf<TImplementation>(),
                                                   lifetime);
    }

    // Factory forms: the factory returns shared_ptr<TService> (or of TImplementation).
    template <class TService, class F>
        requires std::is_invocable_v<F&, const std::shared_ptr<IServiceProvider>&>
    static Ptr Transient(F&& factory) {
        return Typed<TService, TService>(std::forward<F>(factory), ServiceLifetime::Transient);
    }
    template <class TService, class TImplementation, class F>
        requires std::is_invocable_v<F&, const std::shared_ptr<IServiceProvider>&>
    static Ptr Transient(F&& factory) {
        return Typed<TService, TImplementation>(std::forward<F>(factory), ServiceLifetime::Transient);
    }
    template <class TService, class F>
        requires std::is_invocable_v<F&, const std::shared_ptr<IServiceProvider>&>
    static Ptr Scoped(F&& factory) {
        return Typed<TService, TService>(std::forward<F>(factory), ServiceLifetime::Scoped);
    }
    template <class TService, class TImplementation, class F>
        requires std::is_invocable_v<F&, const std::shared_ptr<IServiceProvider>&>
    static Ptr Scoped(F&& factory) {
        return Typed<TService, TImplementation>(std::forward<F>(factory), ServiceLifetime::Scoped);
    }
    template <class TService, class F>
        requires std::is_invocable_v<F&, const std::shared_ptr<IServiceProvider>&>
    static Ptr Singleton(F&& factory) {
        return Typed<TService, TService>(std::forward<F>(factory), ServiceLifetime::Singleton);
    }
    template <class TService, class TImplementation, class F>
        requires std::is_invocable_v<F&, const std::shared_ptr<IServiceProvider>&>
    static Ptr Singleton(F&& factory) {
        return Typed<TService, TImplementation>(std::forward<F>(factory), ServiceLifetime::Singleton);
    }
    template <class TService>
    static Ptr Singleton(const std::shared_ptr<TService>& implementationInstance) {
        ThrowHelper::ThrowIfNull(implementationInstance);
        return std::make_shared<ServiceDescriptor>(System::TypeOf<TService>(),
                                                   std::static_pointer_cast<System::Object>(implementationInstance));
    }

    // A typed factory as a ServiceFactory; a ServiceFactory passes through unchanged.
    template <class TResult, class F>
    static ServiceFactory ToServiceFactory(F&& factory) {
        using D = std::decay_t<F>;
        if constexpr (std::is_same_v<D, ServiceFactory>) {
            return factory;
        } else {
            if constexpr (std::is_constructible_v<bool, const D&>) {
                if (!static_cast<bool>(factory)) return ServiceFactory();
            }
            return ServiceFactory([f = D(std::forward<F>(factory))](const std::shared_ptr<IServiceProvider>& sp)
                                      -> System::ObjectPtr { return std::shared_ptr<TResult>(f(sp)); });
        }
    }

private:
    template <class TService, class TResult, class F>
    static Ptr Typed(F&& factory, ServiceLifetime lifetime) {
        ServiceFactory f = ToServiceFactory<TResult>(std::forward<F>(factory));
        ThrowHelper::ThrowIfNull(f);
        return std::make_shared<ServiceDescriptor>(System::TypeOf<TService>(), std::move(f), lifetime,
                                                   System::TypeOf<TResult>());
    }

    ServiceLifetime lifetime_;
    const System::Type* serviceType_;
    const System::Type* implementationType_ = nullptr;
    System::ObjectPtr implementationInstance_;
    ServiceFactory implementationFactory_;
    const System::Type* factoryResultType_ = nullptr;
};

}  // namespace Norq
