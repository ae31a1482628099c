#include "container/abstractions/service_provider.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::IServiceProvider) {}
NORQ_TYPE(Norq::IServiceScope) { b.Interfaces<System::IDisposable>(); }
NORQ_TYPE(Norq::IServiceScopeFactory) {}
NORQ_TYPE(Norq::IServiceProviderIsService) {}
