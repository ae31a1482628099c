/*
 * Wraps a service scope and forwards provider access and disposal to it, choosing the asynchronous
 * road when the wrapped scope has one.
 */
#include "container/provider/async_service_scope.h"

#include "container/registration/throw_helper.h"
#include "platform/core/type_builder.h"

namespace Norq {

AsyncServiceScope::AsyncServiceScope(std::shared_ptr<IServiceScope> serviceScope)
    : _serviceScope(std::move(serviceScope)) {
    // Checks the member, since the parameter has already been moved from.
    ThrowHelper::ThrowIfNull(_serviceScope);
}

std::shared_ptr<IServiceProvider> AsyncServiceScope::ServiceProvider() { return _serviceScope->ServiceProvider(); }

void AsyncServiceScope::Dispose() { _serviceScope->Dispose(); }

System::Threading::Tasks::Task<> AsyncServiceScope::DisposeAsync() {
    // The scope's run-time type decides; otherwise disposal finishes synchronously before the
    // completed task is returned.
    if (auto* async = dynamic_cast<System::IAsyncDisposable*>(_serviceScope.get())) return async->DisposeAsync();
    _serviceScope->Dispose();
    return System::Threading::Tasks::Task<>::CompletedTask();
}

}  // namespace Norq

NORQ_TYPE(Norq::AsyncServiceScope) {
    b.Interfaces<Norq::IServiceScope, System::IDisposable, System::IAsyncDisposable>().Sealed();
}
