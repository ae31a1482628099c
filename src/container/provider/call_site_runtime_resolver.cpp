#include "container/provider/call_site_runtime_resolver.h"

#include <mutex>
#include <string>

#include "container/provider/name_helper.h"
#include "container/provider/service_provider.h"
#include "container/registry/di_inject_helper.h"
#include "platform/core/boxing.h"

namespace Norq {

using System::ObjectPtr;

namespace {
ObjectPtr Capture(ServiceCallSite& callSite, ServiceProviderEngineScope& scope, ObjectPtr service) {
    // The call site knows when its class can never be disposable: no cast needed then.
    return callSite.CaptureDisposable() ? scope.CaptureDisposable(std::move(service)) : service;
}
}  // namespace

CallSiteRuntimeResolver& CallSiteRuntimeResolver::Instance() {
    static CallSiteRuntimeResolver* const instance = new CallSiteRuntimeResolver();
    return *instance;
}

ObjectPtr CallSiteRuntimeResolver::Resolve(ServiceCallSite& callSite, ServiceProviderEngineScope& scope) {
    if (scope.IsRootScope()) {
        if (ObjectPtr value = callSite.Value()) return value;
    }
    return VisitCallSite(callSite, RuntimeResolverContext{&scope, RuntimeResolverLock::None});
}

ObjectPtr CallSiteRuntimeResolver::VisitDisposeCache(ServiceCallSite& callSite, RuntimeResolverContext context) {
    return Capture(callSite, *context.Scope, VisitCallSiteMain(callSite, context));
}

ObjectPtr CallSiteRuntimeResolver::VisitRootCache(ServiceCallSite& callSite, RuntimeResolverContext context) {
    if (ObjectPtr value = callSite.Value()) return value;
    std::lock_guard lock(callSite.Lock());
    if (ObjectPtr value = callSite.Value()) return value;
    // A singleton is built in the root scope and owned by it, whichever scope asked.
    ServiceProviderEngineScope& root = context.Scope->RootProvider()->Root();
    ObjectPtr resolved =
        VisitCallSiteMain(callSite, RuntimeResolverContext{&root, context.AcquiredLocks | RuntimeResolverLock::Root});
    resolved = Capture(callSite, root, std::move(resolved));
    callSite.SetValue(resolved);
    return resolved;
}

ObjectPtr CallSiteRuntimeResolver::VisitScopeCache(ServiceCallSite& callSite, RuntimeResolverContext context) {
    if (context.Scope->IsRootScope()) return VisitRootCache(callSite, context);
    return VisitCache(callSite, context, *context.Scope, RuntimeResolverLock::Scope);
}

ObjectPtr CallSiteRuntimeResolver::VisitCache(ServiceCallSite& callSite, RuntimeResolverContext context,
                                              ServiceProviderEngineScope& serviceProviderEngine,
                                              RuntimeResolverLock lockType) {
    std::unique_lock lock(serviceProviderEngine.Sync(), std::defer_lock);
    if (!HasFlag(context.AcquiredLocks, lockType)) lock.lock();
    const ServiceCacheKey key = callSite.Cache().Key;
    {
        auto& resolved = serviceProviderEngine.ResolvedServices();
        if (auto it = resolved.find(key); it != resolved.end()) return it->second;
    }
    ObjectPtr service = VisitCallSiteMain(
        callSite, RuntimeResolverContext{&serviceProviderEngine, context.AcquiredLocks | lockType});
    service = Capture(callSite, serviceProviderEngine, std::move(service));
    serviceProviderEngine.ResolvedServices().emplace(key, service);
    return service;
}

std::string CallSiteRuntimeResolver::ConstructorKey(const ConstructorCallSite& callSite) {
    std::string text = callSite.ConstructorInfo()->DeclaringType()->FullName();
    text += '_';
    for (const ServiceCallSitePtr& parameter : callSite.ParameterCallSites()) {
        if (parameter && parameter->ServiceType()) text += parameter->ServiceType()->FullName();
    }
    return NameHelper::GetConstructorName(text);
}

ObjectPtr CallSiteRuntimeResolver::VisitConstructor(ConstructorCallSite& callSite, RuntimeResolverContext context) {
    const auto& parameters = callSite.ParameterCallSites();
    System::ArgumentList arguments;
    arguments.reserve(parameters.size());
    for (const ServiceCallSitePtr& parameter : parameters) arguments.push_back(VisitCallSite(*parameter, context));

    const System::Type* declaringType = callSite.ConstructorInfo()->DeclaringType();
    ObjectPtr made = DiInjectHelper::TryGetConstruction(ConstructorKey(callSite), arguments,
                                                        context.Scope->ProviderHandle());
    // Two constructors can share a key ("A.B_C" and "A_B.C" normalise alike): an
    // adapter's object that is not of the class asked for belongs to the other one.
    if (made && declaringType->IsInstanceOfType(made.get())) return made;
    return callSite.ConstructorInfo()->Invoke(arguments);
}

ObjectPtr CallSiteRuntimeResolver::VisitConstant(ConstantCallSite& callSite, RuntimeResolverContext) {
    return callSite.DefaultValue();
}

ObjectPtr CallSiteRuntimeResolver::VisitServiceProvider(ServiceProviderCallSite&, RuntimeResolverContext context) {
    return context.Scope->ProviderHandle();
}

ObjectPtr CallSiteRuntimeResolver::VisitIEnumerable(IEnumerableCallSite& callSite, RuntimeResolverContext context) {
    std::vector<ObjectPtr> items;
    items.reserve(callSite.ServiceCallSites().size());
    for (const ServiceCallSitePtr& item : callSite.ServiceCallSites()) items.push_back(VisitCallSite(*item, context));
    return std::make_shared<System::Array>(callSite.ItemType(), std::move(items));
}

ObjectPtr CallSiteRuntimeResolver::VisitFactory(FactoryCallSite& callSite, RuntimeResolverContext context) {
    return callSite.Factory()(context.Scope->ProviderHandle());
}

}  // namespace Norq
