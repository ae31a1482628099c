#pragma once
// How code registers services. The system itself always uses the TryAdd family:
// add unless the service type is already registered.

#include <memory>
#include <type_traits>
#include <vector>

#include "container/registration/service_collection.h"
#include "container/registration/service_descriptor.h"

namespace Norq {

class ServiceCollectionDescriptorExtensions {
public:
    using Collection = std::shared_ptr<IServiceCollection>;
    using Descriptor = std::shared_ptr<ServiceDescriptor>;
    using Descriptors = std::vector<Descriptor>;

    static Collection Add(const Collection& collection, const Descriptor& descriptor);
    static Collection Add(const Collection& collection, const Descriptors* descriptors);
    static Collection Add(const Collection& collection, const Descriptors& descriptors) {
        return Add(collection, &descriptors);
    }

    // Skipped when any registration of the descriptor's service type exists.
    static void TryAdd(const Collection& collection, const Descriptor& descriptor);
    static void TryAdd(const Collection& collection, const Descriptors* descriptors);
    static void TryAdd(const Collection& collection, const Descriptors& descriptors) {
        TryAdd(collection, &descriptors);
    }

    static void TryAddTransient(const Collection& collection, const System::Type* service);
    static void TryAddTransient(const Collection& collection, const System::Type* service,
                                const System::Type* implementationType);
    static void TryAddTransient(const Collection& collection, const System::Type* service,
                                ServiceFactory implementationFactory);
    static void TryAddScoped(const Collection& collection, const System::Type* service);
    static void TryAddScoped(const Collection& collection, const System::Type* service,
                             const System::Type* implementationType);
    static void TryAddScoped(const Collection& collection, const System::Type* service,
                             ServiceFactory implementationFactory);
    static void TryAddSingleton(const Collection& collection, const System::Type* service);
    static void TryAddSingleton(const Collection& collection, const System::Type* service,
                                const System::Type* implementationType);
    static void TryAddSingleton(const Collection& collection, const System::Type* service,
                                ServiceFactory implementationFactory);
    static void TryAddSingleton(const Collection& collection, const System::Type* service,
                                System::ObjectPtr implementationObject);

    template <class TService>
    static void TryAddTransient(const Collection& collection) {
        ThrowHelper::ThrowIfNull(collection);
        TryAddTransient(collection, System::TypeOf<TService>(), System::TypeOf<TService>());
    }
    template <class TService, class TImplementation>
    static void TryAddTransient(const Collection& collection) {
        ThrowHelper::ThrowIfNull(collection);
        TryAddTransient(collection, System::TypeOf<TService>(), System::TypeOf<TImplementation>());
    }
    template <class TService, class F>
        requires std::is_invocable_v<F&, const std::shared_ptr<IServiceProvider>&>
    static void TryAddTransient(const Collection& collection, F&& implementationFactory) {
        TryAdd(collection, ServiceDescriptor::Transient<TService>(std::forward<F>(implementationFactory)));
    }
    template <class TService>
    static void TryAddScoped(const Collection& collection) {
        ThrowHelper::ThrowIfNull(collection);
        TryAddScoped(collection, System::TypeOf<TService>(), System::TypeOf<TService>());
    }
    template <class TService, class TImplementation>
    static void TryAddScoped(const Collection& collection) {
        ThrowHelper::ThrowIfNull(collection);
        TryAddScoped(collection, System::TypeOf<TService>(), System::TypeOf<TImplementation>());
    }
    template <class TService, class F>
        requires std::is_invocable_v<F&, const std::shared_ptr<IServiceProvider>&>
    static void TryAddScoped(const Collection& collection, F&& implementationFactory) {
        TryAdd(collection, ServiceDescriptor::Scoped<TService>(std::forward<F>(implementationFactory)));
    }
    template <class TService>
    static void TryAddSingleton(const Collection& collection) {
        ThrowHelper::ThrowIfNull(collection);
        TryAddSingleton(collection, System::TypeOf<TService>(), System::TypeOf<TService>());
    }
    template <class TService, class TImplementation>
    static void TryAddSingleton(const Collection& collection) {
        ThrowHelper::ThrowIfNull(collection);
        TryAddSingleton(collection, System::TypeOf<TService>(), System::TypeOf<TImplementation>());
    }
    template <class TService, class F>
        requires std::is_invocable_v<F&, const std::shared_ptr<IServiceProvider>&>
    static void TryAddSingleton(const Collection& collection, F&& implementationFactory) {
        TryAdd(collection, ServiceDescriptor::Singleton<TService>(std::forward<F>(implementationFactory)));
    }
    template <class TService>
    static void TryAddSingleton(const Collection& collection, const std::shared_ptr<TService>& instance) {
        ThrowHelper::ThrowIfNull(collection);
        ThrowHelper::ThrowIfNull(instance);
        TryAdd(collection, ServiceDescriptor::Singleton<TService>(instance));
    }

    // Skipped when a registration with the same service and implementation type
    // exists; an implementation type that cannot be told apart (Object, or the
    // service type itself) is an argument error.
    static void TryAddEnumerable(const Collection& services, const Descriptor& descriptor);
    static void TryAddEnumerable(const Collection& services, const Descriptors* descriptors);
    static void TryAddEnumerable(const Collection& services, const Descriptors& descriptors) {
        TryAddEnumerable(services, &descriptors);
    }

    // Removes the first registration of the service type (no event), then adds.
    static Collection Replace(const Collection& collection, const Descriptor& descriptor);
    // Removes every registration of the service type (no event).
    static Collection RemoveAll(const Collection& collection, const System::Type* serviceType);
    template <class T>
    static Collection RemoveAll(const Collection& collection) {
        return RemoveAll(collection, System::TypeOf<T>());
    }
};

}  // namespace Norq
