#include "container/registration/service_collection_descriptor_extensions.h"

#include "container/registration/sr.h"
#include "platform/core/exceptions.h"

namespace Norq {

using Ext = ServiceCollectionDescriptorExtensions;

Ext::Collection Ext::Add(const Collection& collection, const Descriptor& descriptor) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(descriptor);
    collection->Add(descriptor);
    return collection;
}

Ext::Collection Ext::Add(const Collection& collection, const Descriptors* descriptors) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(descriptors);
    for (const auto& d : *descriptors) collection->Add(d);
    return collection;
}

void Ext::TryAdd(const Collection& collection, const Descriptor& descriptor) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(descriptor);
    const int32_t count = collection->Count();
    for (int32_t i = 0; i < count; ++i) {
        const auto& item = (*collection)[i];
        if (item && item->ServiceType() == descriptor->ServiceType()) return;
    }
    collection->Add(descriptor);
}

void Ext::TryAdd(const Collection& collection, const Descriptors* descriptors) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(descriptors);
    for (const auto& d : *descriptors) TryAdd(collection, d);
}

void Ext::TryAddTransient(const Collection& collection, const System::Type* service) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(service);
    TryAdd(collection, ServiceDescriptor::Transient(service, service));
}
void Ext::TryAddTransient(const Collection& collection, const System::Type* service,
                          const System::Type* implementationType) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(service);
    ThrowHelper::ThrowIfNull(implementationType);
    TryAdd(collection, ServiceDescriptor::Transient(service, implementationType));
}
void Ext::TryAddTransient(const Collection& collection, const System::Type* service,
                          ServiceFactory implementationFactory) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(service);
    ThrowHelper::ThrowIfNull(implementationFactory);
    TryAdd(collection, ServiceDescriptor::Transient(service, std::move(implementationFactory)));
}

void Ext::TryAddScoped(const Collection& collection, const System::Type* service) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(service);
    TryAdd(collection, ServiceDescriptor::Scoped(service, service));
}
void Ext::TryAddScoped(const Collection& collection, const System::Type* service,
                       const System::Type* implementationType) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(service);
    ThrowHelper::ThrowIfNull(implementationType);
    TryAdd(collection, ServiceDescriptor::Scoped(service, implementationType));
}
void Ext::TryAddScoped(const Collection& collection, const System::Type* service,
                       ServiceFactory implementationFactory) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(service);
    ThrowHelper::ThrowIfNull(implementationFactory);
    TryAdd(collection, ServiceDescriptor::Scoped(service, std::move(implementationFactory)));
}

void Ext::TryAddSingleton(const Collection& collection, const System::Type* service) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(service);
    TryAdd(collection, ServiceDescriptor::Singleton(service, service));
}
void Ext::TryAddSingleton(const Collection& collection, const System::Type* service,
                          const System::Type* implementationType) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(service);
    ThrowHelper::ThrowIfNull(implementationType);
    TryAdd(collection, ServiceDescriptor::Singleton(service, implementationType));
}
void Ext::TryAddSingleton(const Collection& collection, const System::Type* service,
                          ServiceFactory implementationFactory) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(service);
    ThrowHelper::ThrowIfNull(implementationFactory);
    TryAdd(collection, ServiceDescriptor::Singleton(service, std::move(implementationFactory)));
}
void Ext::TryAddSingleton(const Collection& collection, const System::Type* service,
                          System::ObjectPtr implementationObject) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(service);
    ThrowHelper::ThrowIfNull(implementationObject);
    TryAdd(collection, ServiceDescriptor::Singleton(service, std::move(implementationObject)));
}

void Ext::TryAddEnumerable(const Collection& services, const Descriptor& descriptor) {
    ThrowHelper::ThrowIfNull(services);
    ThrowHelper::ThrowIfNull(descriptor);
    const System::Type* implementationType = descriptor->GetImplementationType();
    if (implementationType == System::TypeOf<System::Object>() || implementationType == descriptor->ServiceType()) {
        throw System::ArgumentException(
            SR::Format("TryAddIndistinguishableTypeToEnumerable", implementationType, descriptor->ServiceType()),
            "descriptor");
    }
    const int32_t count = services->Count();
    for (int32_t i = 0; i < count; ++i) {
        const auto& item = (*services)[i];
        if (item && item->ServiceType() == descriptor->ServiceType() &&
            item->GetImplementationType() == implementationType) {
            return;
        }
    }
    services->Add(descriptor);
}

void Ext::TryAddEnumerable(const Collection& services, const Descriptors* descriptors) {
    ThrowHelper::ThrowIfNull(services);
    ThrowHelper::ThrowIfNull(descriptors);
    for (const auto& d : *descriptors) TryAddEnumerable(services, d);
}

Ext::Collection Ext::Replace(const Collection& collection, const Descriptor& descriptor) {
    ThrowHelper::ThrowIfNull(collection);
    ThrowHelper::ThrowIfNull(descriptor);
    const int32_t count = collection->Count();
    for (int32_t i = 0; i < count; ++i) {
        const auto& item = (*collection)[i];
        if (item && item->ServiceType() == descriptor->ServiceType()) {
            collection->RemoveAt(i);
            break;
        }
    }
    collection->Add(descriptor);
    return collection;
}

Ext::Collection Ext::RemoveAll(const Collection& collection, const System::Type* serviceType) {
    ThrowHelper::ThrowIfNull(serviceType);
    if (!collection) throw System::NullReferenceException();
    for (int32_t i = collection->Count() - 1; i >= 0; --i) {
        const auto& item = (*collection)[i];
        if (item && item->ServiceType() == serviceType) collection->RemoveAt(i);
    }
    return collection;
}

}  // namespace Norq
