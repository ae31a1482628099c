#include "container/registration/service_descriptor.h"

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"

namespace Norq {

std::string ToText(ServiceLifetime lifetime) {
    switch (lifetime) {
        case ServiceLifetime::Singleton:
            return "Singleton";
        case ServiceLifetime::Transient:
            return "Transient";
        case ServiceLifetime::Scoped:
            return "Scoped";
    }
    return System::ToText(static_cast<int32_t>(lifetime));
}

ServiceDescriptor::ServiceDescriptor(const System::Type* serviceType, const System::Type* implementationType,
                                     ServiceLifetime lifetime)
    : lifetime_(lifetime), serviceType_(serviceType) {
    ThrowHelper::ThrowIfNull(serviceType);
    ThrowHelper::ThrowIfNull(implementationType);
    implementationType_ = implementationType;
}

ServiceDescriptor::ServiceDescriptor(const System::Type* serviceType, System::ObjectPtr instance)
    : lifetime_(ServiceLifetime::Singleton), serviceType_(serviceType) {
    ThrowHelper::ThrowIfNull(serviceType);
    ThrowHelper::ThrowIfNull(instance);
    implementationInstance_ = std::move(instance);
}

ServiceDescriptor::ServiceDescriptor(const System::Type* serviceType, ServiceFactory factory,
                                     ServiceLifetime lifetime, const System::Type* factoryResultType)
    : lifetime_(lifetime), serviceType_(serviceType) {
    ThrowHelper::ThrowIfNull(serviceType);
    ThrowHelper::ThrowIfNull(factory);
    implementationFactory_ = std::move(factory);
    factoryResultType_ = factoryResultType ? factoryResultType : System::TypeOf<System::Object>();
}

const System::Type* ServiceDescriptor::GetImplementationType() const {
    if (implementationType_) return implementationType_;
    if (implementationInstance_) return implementationInstance_->GetType();
    if (implementationFactory_) return factoryResultType_;
    throw System::Exception("ImplementationType, ImplementationInstance or ImplementationFactory must be non null");
}

std::string ServiceDescriptor::ToString() const {
    std::string text = System::Format("{0}: {1} {2}: {3} ", "ServiceType", serviceType_, "Lifetime", ToText(lifetime_));
    if (implementationType_) return text + System::Format("{0}: {1}", "ImplementationType", implementationType_);
    if (implementationFactory_) {
        return text + System::Format("{0}: {1}", "ImplementationFactory", implementationFactory_.MethodName());
    }
    return text + System::Format("{0}: {1}", "ImplementationInstance", implementationInstance_);
}

ServiceDescriptor::Ptr ServiceDescriptor::Transient(const System::Type* service, const System::Type* implementationType) {
    ThrowHelper::ThrowIfNull(service);
    ThrowHelper::ThrowIfNull(implementationType);
    return Describe(service, implementationType, ServiceLifetime::Transient);
}

ServiceDescriptor::Ptr ServiceDescriptor::Transient(const System::Type* service, ServiceFactory implementationFactory) {
    ThrowHelper::ThrowIfNull(service);
    ThrowHelper::ThrowIfNull(implementationFactory);
    return Describe(service, std::move(implementationFactory), ServiceLifetime::Transient);
}

ServiceDescriptor::Ptr ServiceDescriptor::Scoped(const System::Type* service, const System::Type* implementationType) {
    return Describe(service, implementationType, ServiceLifetime::Scoped);
}

ServiceDescriptor::Ptr ServiceDescriptor::Scoped(const System::Type* service, ServiceFactory implementationFactory) {
    ThrowHelper::ThrowIfNull(service);
    ThrowHelper::ThrowIfNull(implementationFactory);
    return Describe(service, std::move(implementationFactory), ServiceLifetime::Scoped);
}

ServiceDescriptor::Ptr ServiceDescriptor::Singleton(const System::Type* service, const System::Type* implementationType) {
    ThrowHelper::ThrowIfNull(service);
    ThrowHelper::ThrowIfNull(implementationType);
    return Describe(service, implementationType, ServiceLifetime::Singleton);
}

ServiceDescriptor::Ptr ServiceDescriptor::Singleton(const System::Type* serviceType, ServiceFactory implementationFactory) {
    ThrowHelper::ThrowIfNull(serviceType);
    ThrowHelper::ThrowIfNull(implementationFactory);
    return Describe(serviceType, std::move(implementationFactory), ServiceLifetime::Singleton);
}

ServiceDescriptor::Ptr ServiceDescriptor::Singleton(const System::Type* serviceType,
                                                    System::ObjectPtr implementationInstance) {
    ThrowHelper::ThrowIfNull(serviceType);
    ThrowHelper::ThrowIfNull(implementationInstance);
    return std::make_shared<ServiceDescriptor>(serviceType, std::move(implementationInstance));
}

ServiceDescriptor::Ptr ServiceDescriptor::Describe(const System::Type* serviceType,
                                                   const System::Type* implementationType, ServiceLifetime lifetime) {
    return std::make_shared<ServiceDescriptor>(serviceType, implementationType, lifetime);
}

ServiceDescriptor::Ptr ServiceDescriptor::Describe(const System::Type* serviceType,
                                                   ServiceFactory implementationFactory, ServiceLifetime lifetime) {
    return std::make_shared<ServiceDescriptor>(serviceType, std::move(implementationFactory), lifetime);
}

}  // namespace Norq

NORQ_TYPE(Norq::IServiceDescriptor) {}
NORQ_TYPE(Norq::ServiceDescriptor) { b.Interfaces<Norq::IServiceDescriptor>(); }
