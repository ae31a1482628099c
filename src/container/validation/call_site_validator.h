#pragma once
// The scope rules, checked only by providers built with ValidateScopes: a scoped
// service must not be captured by a singleton, nor resolved from the root scope.

#include <memory>
#include <mutex>
#include <unordered_map>

#include "container/callsite/call_site_visitor.h"

namespace Norq {

class ServiceProviderEngineScope;

struct CallSiteValidatorState {
    // The singleton call site the walk is under, or empty.
    ServiceCallSite* Singleton = nullptr;
};

class CallSiteValidator final : public CallSiteVisitor<CallSiteValidatorState, const System::Type*> {
public:
    CallSiteValidator() = default;

    // Records the first scoped service in the call site's tree; the error
    // "ScopedInSingletonException" for a scoped service under a singleton.
    void ValidateCallSite(ServiceCallSite& callSite);
    // Errors "DirectScopedResolvedFromRootException" / "ScopedResolvedFromRootException"
    // for a type recorded above resolved from the root scope itself.
    void ValidateResolution(const System::Type* serviceType, const ServiceProviderEngineScope& scope,
                            const ServiceProviderEngineScope& rootScope);

protected:
    const System::Type* VisitRootCache(ServiceCallSite& callSite, CallSiteValidatorState state) override;
    const System::Type* VisitScopeCache(ServiceCallSite& callSite, CallSiteValidatorState state) override;
    const System::Type* VisitConstructor(ConstructorCallSite& callSite, CallSiteValidatorState state) override;
    const System::Type* VisitConstant(ConstantCallSite& callSite, CallSiteValidatorState state) override;
    const System::Type* VisitServiceProvider(ServiceProviderCallSite& callSite, CallSiteValidatorState state) override;
    const System::Type* VisitIEnumerable(IEnumerableCallSite& callSite, CallSiteValidatorState state) override;
    const System::Type* VisitFactory(FactoryCallSite& callSite, CallSiteValidatorState state) override;

private:
    std::mutex mutex_;
    std::unordered_map<const System::Type*, const System::Type*> _scopedServices;
};

}  // namespace Norq
