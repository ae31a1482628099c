/*
 * Routes one call site in two steps: VisitCallSite picks a cache hook from the site's cache
 * location, and the hook's default hands over to VisitCallSiteMain, which picks the handler for
 * its kind. A constructor call site cached at Root thus passes through VisitCallSite,
 * VisitRootCache, VisitCallSiteMain and VisitConstructor. Nothing here descends into children; a
 * derived handler that does so through VisitCallSite gets the stack check and the cache dispatch
 * again at each level.
 */
#pragma once
// Base of every walk over a call-site tree: dispatches by cache location, then by
// kind. Each visitor owns a StackGuard, so a deep walk continues on a worker thread.

#include "container/callsite/service_call_site.h"
#include "container/callsite/stack_guard.h"
#include "platform/core/exceptions.h"

namespace Norq {

template <class TArgument, class TResult>
class CallSiteVisitor {
public:
    virtual ~CallSiteVisitor() = default;

    // The entry of every walk.
    virtual TResult VisitCallSite(ServiceCallSite& callSite, TArgument argument) {
        // Checked before any dispatch, so a hop restarts the same visit from the top on the
        // worker. The lambda makes a virtual call, so a derived override of VisitCallSite runs
        // there too.
        if (!_stackGuard.TryEnterOnCurrentStack()) {
            return _stackGuard.RunOnEmptyStack(
                [this](ServiceCallSite& c, TArgument& a) -> TResult { return VisitCallSite(c, a); }, callSite,
                argument);
        }
        switch (callSite.Cache().Location) {
            case CallSiteResultCacheLocation::Root:
                return VisitRootCache(callSite, argument);
            case CallSiteResultCacheLocation::Scope:
                return VisitScopeCache(callSite, argument);
            case CallSiteResultCacheLocation::Dispose:
                return VisitDisposeCache(callSite, argument);
            case CallSiteResultCacheLocation::None:
                return VisitNoCache(callSite, argument);
        }
        throw System::ArgumentOutOfRangeException();
    }

protected:
    CallSiteVisitor() = default;

    // The static casts rely on Kind() naming the concrete class. Entering here directly skips both
    // the stack check and the cache hooks.
    virtual TResult VisitCallSiteMain(ServiceCallSite& callSite, TArgument argument) {
        switch (callSite.Kind()) {
            case CallSiteKind::Factory:
                return VisitFactory(static_cast<FactoryCallSite&>(callSite), argument);
            case CallSiteKind::Constructor:
                return VisitConstructor(static_cast<ConstructorCallSite&>(callSite), argument);
            case CallSiteKind::Constant:
                return VisitConstant(static_cast<ConstantCallSite&>(callSite), argument);
            case CallSiteKind::IEnumerable:
                return VisitIEnumerable(static_cast<IEnumerableCallSite&>(callSite), argument);
            case CallSiteKind::ServiceProvider:
                return VisitServiceProvider(static_cast<ServiceProviderCallSite&>(callSite), argument);
        }
        throw System::NotSupportedException();
    }

    // An override of one of these four hooks must call VisitCallSiteMain itself if the kind's
    // handler is still to run.
    virtual TResult VisitNoCache(ServiceCallSite& callSite, TArgument argument) {
        return VisitCallSiteMain(callSite, argument);
    }
    virtual TResult VisitDisposeCache(ServiceCallSite& callSite, TArgument argument) {
        return VisitCallSiteMain(callSite, argument);
    }
    virtual TResult VisitRootCache(ServiceCallSite& callSite, TArgument argument) {
        return VisitCallSiteMain(callSite, argument);
    }
    virtual TResult VisitScopeCache(ServiceCallSite& callSite, TArgument argument) {
        return VisitCallSiteMain(callSite, argument);
    }

    virtual TResult VisitConstructor(ConstructorCallSite& callSite, TArgument argument) = 0;
    virtual TResult VisitConstant(ConstantCallSite& callSite, TArgument argument) = 0;
    virtual TResult VisitServiceProvider(ServiceProviderCallSite& callSite, TArgument argument) = 0;
    virtual TResult VisitIEnumerable(IEnumerableCallSite& callSite, TArgument argument) = 0;
    virtual TResult VisitFactory(FactoryCallSite& callSite, TArgument argument) = 0;

    // Shared by all walks through this visitor, so walks on different threads count against the
    // same hop limit.
    StackGuard _stackGuard;
};

}  // namespace Norq
