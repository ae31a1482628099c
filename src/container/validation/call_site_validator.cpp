#include "container/validation/call_site_validator.h"

#include <vector>

#include "container/provider/service_provider_engine_scope.h"
#include "container/registration/sr.h"
#include "platform/core/exceptions.h"

namespace Norq {

using System::Type;

void CallSiteValidator::ValidateCallSite(ServiceCallSite& callSite) {
    const Type* scoped = VisitCallSite(callSite, CallSiteValidatorState{});
    if (scoped != nullptr) {
        std::lock_guard lock(mutex_);
        _scopedServices[callSite.ServiceType()] = scoped;
    }
}

void CallSiteValidator::ValidateResolution(const Type* serviceType, const ServiceProviderEngineScope& scope,
                                           const ServiceProviderEngineScope& rootScope) {
    if (&scope != &rootScope) return;
    const Type* scoped = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = _scopedServices.find(serviceType);
        if (it == _scopedServices.end()) return;
        scoped = it->second;
    }
    if (serviceType == scoped) {
        throw System::InvalidOperationException(
            SR::Format("DirectScopedResolvedFromRootException", serviceType, "scoped"));
    }
    throw System::InvalidOperationException(
        SR::Format("ScopedResolvedFromRootException", serviceType, scoped, "scoped"));
}

const Type* CallSiteValidator::VisitRootCache(ServiceCallSite& callSite, CallSiteValidatorState) {
    return VisitCallSiteMain(callSite, CallSiteValidatorState{&callSite});
}

const Type* CallSiteValidator::VisitScopeCache(ServiceCallSite& callSite, CallSiteValidatorState state) {
    // The scope factory is the root scope itself: harmless under a singleton.
    if (callSite.ServiceType() == System::TypeOf<IServiceScopeFactory>()) return nullptr;
    if (state.Singleton == nullptr) {
        VisitCallSiteMain(callSite, state);
        return callSite.ServiceType();
    }
    const std::vector<System::FormatArg> args{callSite.ServiceType(), state.Singleton->ServiceType(), "scoped",
                                              "singleton"};
    throw System::InvalidOperationException(SR::Format("ScopedInSingletonException", &args));
}

const Type* CallSiteValidator::VisitConstructor(ConstructorCallSite& callSite, CallSiteValidatorState state) {
    const Type* result = nullptr;
    for (const ServiceCallSitePtr& parameter : callSite.ParameterCallSites()) {
        const Type* scoped = VisitCallSite(*parameter, state);
        if (result == nullptr) result = scoped;
    }
    return result;
}

const Type* CallSiteValidator::VisitIEnumerable(IEnumerableCallSite& callSite, CallSiteValidatorState state) {
    const Type* result = nullptr;
    for (const ServiceCallSitePtr& item : callSite.ServiceCallSites()) {
        const Type* scoped = VisitCallSite(*item, state);
        if (result == nullptr) result = scoped;
    }
    return result;
}

const Type* CallSiteValidator::VisitConstant(ConstantCallSite&, CallSiteValidatorState) { return nullptr; }

const Type* CallSiteValidator::VisitServiceProvider(ServiceProviderCallSite&, CallSiteValidatorState) {
    return nullptr;
}

const Type* CallSiteValidator::VisitFactory(FactoryCallSite&, CallSiteValidatorState) { return nullptr; }

}  // namespace Norq
