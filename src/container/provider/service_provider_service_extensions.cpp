#include "container/provider/service_provider_service_extensions.h"

#include <typeinfo>

#include "container/provider/service_provider.h"
#include "container/registration/throw_helper.h"
#include "platform/core/exceptions.h"

namespace Norq {

using System::ObjectPtr;

void ServiceProviderServiceExtensions::ThrowInvalidCast() { throw System::InvalidCastException(); }

void ServiceProviderServiceExtensions::ThrowIfNull(const IServiceProvider* provider) {
    ThrowHelper::ThrowIfNull(provider);
}

std::shared_ptr<void> ServiceProviderServiceExtensions::FindSingleton(IServiceProvider* provider,
                                                                      const System::Type* serviceType,
                                                                      const std::type_info& target,
                                                                      void* (*cast)(System::Object*)) {
    if (provider == nullptr || typeid(*provider) != typeid(ServiceProvider)) return nullptr;
    return static_cast<ServiceProvider*>(provider)->FindSingleton(serviceType, target, cast);
}

ObjectPtr ServiceProviderServiceExtensions::GetRequiredService(IServiceProvider* provider,
                                                               const System::Type* serviceType) {
    ThrowHelper::ThrowIfNull(provider);
    ThrowHelper::ThrowIfNull(serviceType);
    ObjectPtr service;
    const std::type_info& kind = typeid(*provider);
    if (kind == typeid(ServiceProvider) || kind == typeid(ServiceProviderEngineScope)) {
        // The container's own providers have no required-service answer of their own.
        service = provider->GetService(serviceType);
        if (!service) throw System::InvalidOperationException(" NoServiceRegistered " + serviceType->FullName());
        return service;
    }
    void* asRequired = System::detail::CastFromObject(provider, typeid(ISupportRequiredService),
                                                      [](System::Object* o) -> void* {
                                                          return dynamic_cast<ISupportRequiredService*>(o);
                                                      });
    if (auto* required = static_cast<ISupportRequiredService*>(asRequired)) {
        service = required->GetRequiredService(serviceType);
    } else {
        service = provider->GetService(serviceType);
    }
    if (!service) throw System::InvalidOperationException(" NoServiceRegistered " + serviceType->FullName());
    return service;
}

ObjectPtr ServiceProviderServiceExtensions::GetRequiredService(const std::shared_ptr<IServiceProvider>& provider,
                                                               const System::Type* serviceType) {
    return GetRequiredService(provider.get(), serviceType);
}

std::vector<ObjectPtr> ServiceProviderServiceExtensions::GetServices(const std::shared_ptr<IServiceProvider>& provider,
                                                                     const System::Type* serviceType) {
    ThrowHelper::ThrowIfNull(serviceType);
    ObjectPtr all = GetRequiredService(provider, System::Type::EnumerableOf(serviceType));
    return System::Unbox<std::vector<ObjectPtr>>(all);
}

std::shared_ptr<IServiceScope> ServiceProviderServiceExtensions::CreateScope(
    const std::shared_ptr<IServiceProvider>& provider) {
    return GetRequiredService<IServiceScopeFactory>(provider)->CreateScope();
}

AsyncServiceScope ServiceProviderServiceExtensions::CreateAsyncScope(const std::shared_ptr<IServiceProvider>& provider) {
    return AsyncServiceScope(CreateScope(provider));
}

AsyncServiceScope ServiceProviderServiceExtensions::CreateAsyncScope(
    const std::shared_ptr<IServiceScopeFactory>& serviceScopeFactory) {
    ThrowHelper::ThrowIfNull(serviceScopeFactory);
    return AsyncServiceScope(serviceScopeFactory->CreateScope());
}

}  // namespace Norq
