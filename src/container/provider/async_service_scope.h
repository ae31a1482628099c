#pragma once
// A scope for callers that dispose asynchronously. Used by value, like the C# struct.

#include <memory>

#include "container/abstractions/service_provider.h"
#include "platform/core/task.h"

namespace Norq {

class AsyncServiceScope final : public IServiceScope, public System::IAsyncDisposable {
    NORQ_OBJECT(AsyncServiceScope)
public:
    // Argument-null error for an empty scope.
    explicit AsyncServiceScope(std::shared_ptr<IServiceScope> serviceScope);

    std::shared_ptr<IServiceProvider> ServiceProvider() override;
    void Dispose() override;
    // The wrapped scope's asynchronous disposal, or its Dispose and a completed task
    // when it has none.
    System::Threading::Tasks::Task<> DisposeAsync() override;

private:
    std::shared_ptr<IServiceScope> _serviceScope;
};

}  // namespace Norq
