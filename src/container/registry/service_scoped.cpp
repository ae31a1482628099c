#include "container/registry/service_scoped.h"

#include "container/provider/service_provider_service_extensions.h"
#include "container/registry/di_inject_helper.h"
#include "platform/core/exceptions.h"
#include "platform/core/task.h"
#include "platform/core/type_builder.h"

namespace Norq {

AServiceScoped::AServiceScoped() {
    std::shared_ptr<IServiceProvider> context = DiInjectHelper::ServiceContext();
    if (!context) throw System::NullReferenceException();
    auto factory = ServiceProviderServiceExtensions::GetService<IServiceScopeFactory>(context);
    if (!factory) throw System::NullReferenceException();
    scope_ = factory->CreateScope();
    selfServiceProvider_ = scope_->ServiceProvider();
    DiInjectHelper::SetServiceContext(selfServiceProvider_);
}

AServiceScoped::~AServiceScoped() = default;

void AServiceScoped::Dispose() {
    if (!selfServiceProvider_) throw System::NullReferenceException();
    auto* async = dynamic_cast<System::IAsyncDisposable*>(selfServiceProvider_.get());
    if (async == nullptr) throw System::InvalidCastException();
    // Not awaited, as the owner expects; the scope finishes on its own.
    async->DisposeAsync();
}

}  // namespace Norq

NORQ_TYPE(Norq::AServiceScoped) { b.Interfaces<System::IDisposable>(); }
