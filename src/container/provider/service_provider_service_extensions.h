#pragma once
// How the rest of the system asks a provider for services.

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "container/abstractions/service_provider.h"
#include "container/provider/async_service_scope.h"
#include "platform/core/boxing.h"
#include "platform/core/type.h"

namespace Norq {

class ServiceProviderServiceExtensions {
public:
    // The service, or the invalid-operation error " NoServiceRegistered " + the type's
    // full name when the provider gives nothing.
    static System::ObjectPtr GetRequiredService(const std::shared_ptr<IServiceProvider>& provider,
                                                const System::Type* serviceType);
    static System::ObjectPtr GetRequiredService(IServiceProvider* provider, const System::Type* serviceType);

    // The same as a T (invalid-cast when the object is not a T).
    template <class T>
    static std::shared_ptr<T> GetRequiredService(const std::shared_ptr<IServiceProvider>& provider) {
        return GetRequiredService<T>(provider.get());
    }
    template <class T>
    static std::shared_ptr<T> GetRequiredService(IServiceProvider* provider) {
        if (auto singleton = FindSingleton<T>(provider)) return singleton;
        return Cast<T>(GetRequiredService(provider, System::TypeOf<T>()));
    }

    // The service as a T, or empty (invalid-cast when the object is not a T).
    template <class T>
    static std::shared_ptr<T> GetService(const std::shared_ptr<IServiceProvider>& provider) {
        return GetService<T>(provider.get());
    }
    template <class T>
    static std::shared_ptr<T> GetService(IServiceProvider* provider) {
        if (auto singleton = FindSingleton<T>(provider)) return singleton;
        ThrowIfNull(provider);
        return Cast<T>(provider->GetService(System::TypeOf<T>()));
    }

    // Every registration of the type, in registration order.
    static std::vector<System::ObjectPtr> GetServices(const std::shared_ptr<IServiceProvider>& provider,
                                                      const System::Type* serviceType);
    template <class T>
    static std::vector<std::shared_ptr<T>> GetServices(const std::shared_ptr<IServiceProvider>& provider) {
        return System::Unbox<std::vector<std::shared_ptr<T>>>(
            GetRequiredService(provider, System::Type::EnumerableOf(System::TypeOf<T>())));
    }

    static std::shared_ptr<IServiceScope> CreateScope(const std::shared_ptr<IServiceProvider>& provider);
    static AsyncServiceScope CreateAsyncScope(const std::shared_ptr<IServiceProvider>& provider);
    static AsyncServiceScope CreateAsyncScope(const std::shared_ptr<IServiceScopeFactory>& serviceScopeFactory);

private:
    static void ThrowIfNull(const IServiceProvider* provider);
    // The typed reads' short way: the singleton the container's own provider has made
    // for the type already, as a T; empty otherwise (then the general path decides).
    static std::shared_ptr<void> FindSingleton(IServiceProvider* provider, const System::Type* serviceType,
                                               const std::type_info& target, void* (*cast)(System::Object*));
    template <class T>
    static std::shared_ptr<T> FindSingleton(IServiceProvider* provider) {
        return std::static_pointer_cast<T>(
            FindSingleton(provider, System::TypeOf<T>(), typeid(T), [](System::Object* o) -> void* {
                return const_cast<void*>(static_cast<const void*>(dynamic_cast<T*>(o)));
            }));
    }
    template <class T>
    static std::shared_ptr<T> Cast(System::ObjectPtr service) {
        if constexpr (std::is_same_v<T, System::Object>) {
            return service;
        } else {
            if (!service) return nullptr;
            auto cast = System::detail::CastObject<T>(std::move(service));
            if (!cast) ThrowInvalidCast();
            return cast;
        }
    }
    [[noreturn]] static void ThrowInvalidCast();
};

}  // namespace Norq
