/*
 * Implements the construction, checks and release of call sites, plus the mapping from lifetime to
 * cache location. Constructors that take an implementation or a constant reject one that does not
 * fit the service type, so a finished call site can be used without repeating that check. Call
 * sites with children give them up in their destructors through ReleaseChildren, which turns the
 * teardown of a deep tree into a loop over one queue per thread.
 */
#include "container/callsite/service_call_site.h"

#include <iterator>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/system.h"
#include "platform/core/task.h"

namespace Norq {

std::string ToText(CallSiteKind kind) {
    switch (kind) {
        case CallSiteKind::Factory:
            return "Factory";
        case CallSiteKind::Constructor:
            return "Constructor";
        case CallSiteKind::Constant:
            return "Constant";
        case CallSiteKind::IEnumerable:
            return "IEnumerable";
        case CallSiteKind::ServiceProvider:
            return "ServiceProvider";
    }
    // A value outside the enumeration is shown as its number instead of failing.
    return System::ToText(static_cast<int32_t>(kind));
}

std::string ToText(CallSiteResultCacheLocation location) {
    switch (location) {
        case CallSiteResultCacheLocation::Root:
            return "Root";
        case CallSiteResultCacheLocation::Scope:
            return "Scope";
        case CallSiteResultCacheLocation::Dispose:
            return "Dispose";
        case CallSiteResultCacheLocation::None:
            return "None";
    }
    return System::ToText(static_cast<int32_t>(location));
}

CallSiteResultCacheLocation CacheLocationOf(ServiceLifetime lifetime) {
    switch (lifetime) {
        case ServiceLifetime::Singleton:
            return CallSiteResultCacheLocation::Root;
        case ServiceLifetime::Transient:
            return CallSiteResultCacheLocation::Dispose;
        case ServiceLifetime::Scoped:
            return CallSiteResultCacheLocation::Scope;
    }
    return CallSiteResultCacheLocation::None;
}

ServiceCallSite::~ServiceCallSite() = default;

namespace {
// The queue of the outermost release running on this thread.
thread_local std::vector<ServiceCallSitePtr>* releasing = nullptr;
}  // namespace

// The outermost call on a thread owns the queue and drains it; calls made by destructors during
// the drain only append to it. For a chain A, B, C with no other holders, destroying A queues B;
// resetting B runs its destructor, which queues C and returns, and the loop then resets C. The
// call depth therefore stays the same however long the chain is. A child still held elsewhere,
// such as by the factory's cache, merely loses one reference.
void ServiceCallSite::ReleaseChildren(std::vector<ServiceCallSitePtr>& children) noexcept {
    if (releasing) {
        for (auto& child : children) {
            if (child) releasing->push_back(std::move(child));
        }
        children.clear();
        return;
    }
    std::vector<ServiceCallSitePtr> queue(std::make_move_iterator(children.begin()),
                                          std::make_move_iterator(children.end()));
    children.clear();
    // Published before the first reset, since a nested call that found no queue would start its
    // own and recurse again.
    releasing = &queue;
    while (!queue.empty()) {
        // Moved out and popped before the reset, because the child's destructor may push to the
        // queue and reallocate its storage.
        ServiceCallSitePtr next = std::move(queue.back());
        queue.pop_back();
        next.reset();  // a last reference queues its children here
    }
    releasing = nullptr;
}

bool ServiceCallSite::CaptureDisposable() const {
    const System::Type* implementation = ImplementationType();
    // With a factory the class of the result is unknown until it has run, so it is treated as
    // possibly disposable.
    return implementation == nullptr || System::TypeOf<System::IDisposable>()->IsAssignableFrom(implementation) ||
           System::TypeOf<System::IAsyncDisposable>()->IsAssignableFrom(implementation);
}

ConstructorCallSite::ConstructorCallSite(ResultCache cache, const System::Type* serviceType,
                                         const System::ConstructorInfo* constructor,
                                         std::vector<ServiceCallSitePtr> parameterCallSites)
    : ServiceCallSite(cache),
      serviceType_(serviceType),
      constructor_(constructor),
      parameterCallSites_(std::move(parameterCallSites)) {
    // Both pointers are dereferenced here, so neither may be null. The declaring type may equal
    // the service type, derive from it or implement it.
    if (!serviceType->IsAssignableFrom(constructor->DeclaringType())) {
        throw System::ArgumentException(
            System::Format("ImplementationTypeCantBeConvertedToServiceType! DeclaringType is {0} , ServiceType is {1}",
                           constructor->DeclaringType(), serviceType));
    }
}

// The release has to happen in this destructor: the vector is a member of the derived class and is
// already gone when the base destructor runs.
ConstructorCallSite::~ConstructorCallSite() { ReleaseChildren(parameterCallSites_); }

FactoryCallSite::FactoryCallSite(ResultCache cache, const System::Type* serviceType, ServiceFactory factory)
    : ServiceCallSite(cache), serviceType_(serviceType), factory_(std::move(factory)) {}

// Uses no result cache, as the value is present from the start and a walk goes to VisitNoCache.
ConstantCallSite::ConstantCallSite(const System::Type* serviceType, System::ObjectPtr defaultValue)
    : ServiceCallSite(ResultCache::None()), serviceType_(serviceType) {
    if (!serviceType) throw System::ArgumentNullException("serviceType");
    // An empty constant skips the type check; SetValue then ignores it, so Value() stays empty and
    // ImplementationType falls back to the service type.
    if (defaultValue && !serviceType->IsInstanceOfType(defaultValue.get())) {
        throw System::ArgumentException(
            System::Format("ConstantCantBeConvertedToServiceType! DeclaringType is {0} , ServiceType is {1}",
                           defaultValue->GetType(), serviceType));
    }
    SetValue(std::move(defaultValue));
}

const System::Type* ConstantCallSite::ImplementationType() const {
    auto value = Value();
    return value ? value->GetType() : serviceType_;
}

// The item type must not be null, as the array type is made from it.
IEnumerableCallSite::IEnumerableCallSite(ResultCache cache, const System::Type* itemType,
                                         std::vector<ServiceCallSitePtr> serviceCallSites)
    : ServiceCallSite(cache),
      itemType_(itemType),
      serviceType_(System::Type::EnumerableOf(itemType)),
      implementationType_(itemType->MakeArrayType()),
      serviceCallSites_(std::move(serviceCallSites)) {}

IEnumerableCallSite::~IEnumerableCallSite() { ReleaseChildren(serviceCallSites_); }

ServiceProviderCallSite::ServiceProviderCallSite(const System::Type* providerType)
    : ServiceCallSite(ResultCache::None()), providerType_(providerType) {}

const System::Type* ServiceProviderCallSite::ServiceType() const { return System::TypeOf<IServiceProvider>(); }

}  // namespace Norq
