#pragma once
// The provider-side interfaces the whole container speaks: what a factory is called
// with, what the built-in services are registered as.

#include <memory>

#include "platform/core/object.h"
#include "platform/core/system.h"
#include "platform/core/type.h"

namespace Norq {

class IServiceProvider : public virtual System::Object {
    NORQ_INTERFACE(IServiceProvider)
public:
    // The service of that type, or empty when none is registered.
    virtual System::ObjectPtr GetService(const System::Type* serviceType) = 0;
};

class IServiceScope : public System::IDisposable {
    NORQ_INTERFACE(IServiceScope)
public:
    virtual std::shared_ptr<IServiceProvider> ServiceProvider() = 0;
};

class IServiceScopeFactory : public virtual System::Object {
    NORQ_INTERFACE(IServiceScopeFactory)
public:
    virtual std::shared_ptr<IServiceScope> CreateScope() = 0;
};

class IServiceProviderIsService : public virtual System::Object {
    NORQ_INTERFACE(IServiceProviderIsService)
public:
    virtual bool IsService(const System::Type* serviceType) = 0;
};

}  // namespace Norq
