#pragma once
// Walks a call site to produce its object in a scope: singletons are built once in the
// root scope, scoped services once per scope, and everything disposable the walk
// builds is tracked by the scope that owns it.

#include <cstdint>

#include "container/callsite/call_site_visitor.h"
#include "container/provider/service_provider_engine_scope.h"
#include "platform/core/flags.h"

namespace Norq {

enum class RuntimeResolverLock : int32_t {
    None = 0,
    Scope = 1,
    Root = 2,
};
NORQ_FLAGS(RuntimeResolverLock)

struct RuntimeResolverContext {
    ServiceProviderEngineScope* Scope = nullptr;
    RuntimeResolverLock AcquiredLocks = RuntimeResolverLock::None;
};

class CallSiteRuntimeResolver final : public CallSiteVisitor<RuntimeResolverContext, System::ObjectPtr> {
public:
    // One for the process, so one recursion guard counts every resolution's hops.
    static CallSiteRuntimeResolver& Instance();

    System::ObjectPtr Resolve(ServiceCallSite& callSite, ServiceProviderEngineScope& scope);

    // The key of a constructor adapter: the class's full name, "_", the parameters'
    // service type full names without separator, normalised by NameHelper.
    static std::string ConstructorKey(const ConstructorCallSite& callSite);

protected:
    System::ObjectPtr VisitDisposeCache(ServiceCallSite& callSite, RuntimeResolverContext context) override;
    System::ObjectPtr VisitRootCache(ServiceCallSite& callSite, RuntimeResolverContext context) override;
    System::ObjectPtr VisitScopeCache(ServiceCallSite& callSite, RuntimeResolverContext context) override;
    System::ObjectPtr VisitConstructor(ConstructorCallSite& callSite, RuntimeResolverContext context) override;
    System::ObjectPtr VisitConstant(ConstantCallSite& callSite, RuntimeResolverContext context) override;
    System::ObjectPtr VisitServiceProvider(ServiceProviderCallSite& callSite, RuntimeResolverContext context) override;
    System::ObjectPtr VisitIEnumerable(IEnumerableCallSite& callSite, RuntimeResolverContext context) override;
    System::ObjectPtr VisitFactory(FactoryCallSite& callSite, RuntimeResolverContext context) override;

private:
    CallSiteRuntimeResolver() = default;
    System::ObjectPtr Construct(ConstructorCallSite& callSite, RuntimeResolverContext context,
                                ConstructorFacts& facts);
    System::ObjectPtr VisitCache(ServiceCallSite& callSite, RuntimeResolverContext context,
                                 ServiceProviderEngineScope& serviceProviderEngine, RuntimeResolverLock lockType);
};

}  // namespace Norq
