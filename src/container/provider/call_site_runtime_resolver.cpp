#include "container/provider/call_site_runtime_resolver.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "container/provider/concurrent_type_map.h"
#include "container/provider/name_helper.h"
#include "container/provider/service_provider.h"
#include "container/registration/throw_helper.h"
#include "container/registry/di_inject_helper.h"
#include "platform/core/boxing.h"

namespace Norq {

using System::ObjectPtr;

// What a constructor call needs to know beyond its arguments, made once per
// constructor record. The parameters' call sites have the parameters' own types, so
// the key depends on the constructor alone; records live for the whole run.
struct ConstructorFacts {
    std::string key;
    bool capture;  // the class may be (asynchronously) disposable
    // The adapter map's generation last looked up, shifted left by one, with bit 0 set
    // when an adapter was found: a class without one skips the lookup until the map
    // changes.
    std::atomic<uint64_t> adapterCheck{UINT64_MAX};

    // Whether the object may need disposal. An adapter may return a disposable kind of
    // a class that is not: then the object decides.
    bool MayNeedDisposal() const { return capture || (adapterCheck.load(std::memory_order_acquire) & 1) != 0; }
};

namespace {
ConstructorFacts& FindFacts(const ConstructorCallSite& callSite) {
    static auto* const facts =
        new detail::ConcurrentTypeMap<std::unique_ptr<ConstructorFacts>, const System::ConstructorInfo*>();
    const System::ConstructorInfo* constructor = callSite.ConstructorInfo();
    if (const auto* node = facts->Find(constructor)) return *node->value;
    auto made = std::make_unique<ConstructorFacts>();
    made->key = CallSiteRuntimeResolver::ConstructorKey(callSite);
    made->capture = callSite.CaptureDisposable();
    return *facts->GetOrAdd(constructor, std::move(made))->value;
}

// Racing first calls find the same record, so either may remember it.
ConstructorFacts& FactsOf(const ConstructorCallSite& callSite) {
    if (ConstructorFacts* known = callSite.Facts()) [[likely]] return *known;
    ConstructorFacts& facts = FindFacts(callSite);
    callSite.SetFacts(&facts);
    return facts;
}

// The call site knows when its class can never be disposable (and no adapter builds
// it): no cast needed then.
bool MayNeedDisposal(ServiceCallSite& callSite) {
    return callSite.Kind() == CallSiteKind::Constructor
               ? FactsOf(static_cast<ConstructorCallSite&>(callSite)).MayNeedDisposal()
               : callSite.CaptureDisposable();
}

// Argument lists are reused per thread, so a constructor call allocates none of its
// own; a list goes back emptied, its arguments released as soon as the call ends.
// The spare lists sit in plain static TLS (one load from this shared library, no
// call); their owner, which frees them at thread exit, is touched only when one is made.
struct SpareArgumentLists {
    static constexpr size_t kKept = 16;  // deeper nesting allocates again
    System::ArgumentList* lists[kKept];
    size_t count;
    bool gone;  // the thread is exiting (a thread-exit destructor may still resolve)
};
[[gnu::tls_model("initial-exec")]] thread_local SpareArgumentLists spareArguments{};

struct SpareArgumentListsOwner {
    ~SpareArgumentListsOwner() {
        spareArguments.gone = true;
        while (spareArguments.count != 0) delete spareArguments.lists[--spareArguments.count];
    }
};
thread_local SpareArgumentListsOwner spareArgumentsOwner;

class ReusedArguments {
public:
    explicit ReusedArguments(size_t count) {
        if (count == 0) return;
        SpareArgumentLists& spare = spareArguments;
        if (spare.count != 0) {
            list_ = spare.lists[--spare.count];
        } else {
            if (!spare.gone) static_cast<void>(&spareArgumentsOwner);  // registers the clean-up
            list_ = new System::ArgumentList();
        }
    }
    ~ReusedArguments() {
        if (list_ == nullptr) return;
        list_->clear();
        SpareArgumentLists& spare = spareArguments;
        if (!spare.gone && spare.count < SpareArgumentLists::kKept) {
            spare.lists[spare.count++] = list_;
        } else {
            delete list_;
        }
    }
    ReusedArguments(const ReusedArguments&) = delete;
    ReusedArguments& operator=(const ReusedArguments&) = delete;

    System::ArgumentList& List() { return list_ != nullptr ? *list_ : none_; }

private:
    System::ArgumentList* list_ = nullptr;
    System::ArgumentList none_;  // for a constructor without parameters
};

ObjectPtr Capture(bool capture, ServiceProviderEngineScope& scope, ObjectPtr service) {
    if (capture) return scope.CaptureDisposable(std::move(service));
    return service;
}
}  // namespace

CallSiteRuntimeResolver& CallSiteRuntimeResolver::Instance() {
    static CallSiteRuntimeResolver* const instance = new CallSiteRuntimeResolver();
    return *instance;
}

ObjectPtr CallSiteRuntimeResolver::Resolve(ServiceCallSite& callSite, ServiceProviderEngineScope& scope) {
    // Only singletons and constants hold a value; a constant keeps no cache, so a
    // transient skips asking its kind.
    const CallSiteResultCacheLocation location = callSite.Cache().Location;
    if (scope.IsRootScope() && (location == CallSiteResultCacheLocation::Root ||
                                (location == CallSiteResultCacheLocation::None &&
                                 callSite.Kind() == CallSiteKind::Constant))) {
        if (ObjectPtr value = callSite.Value()) return value;
    }
    return VisitCallSite(callSite, RuntimeResolverContext{&scope, RuntimeResolverLock::None});
}

ObjectPtr CallSiteRuntimeResolver::VisitDisposeCache(ServiceCallSite& callSite, RuntimeResolverContext context) {
    if (callSite.Kind() == CallSiteKind::Constructor) {
        // The transients' road: what VisitCallSiteMain would do, with the facts looked up once.
        auto& constructor = static_cast<ConstructorCallSite&>(callSite);
        ConstructorFacts& facts = FactsOf(constructor);
        ObjectPtr made = Construct(constructor, context, facts);
        return Capture(facts.MayNeedDisposal(), *context.Scope, std::move(made));
    }
    return Capture(callSite.CaptureDisposable(), *context.Scope, VisitCallSiteMain(callSite, context));
}

ObjectPtr CallSiteRuntimeResolver::VisitRootCache(ServiceCallSite& callSite, RuntimeResolverContext context) {
    if (ObjectPtr value = callSite.Value()) return value;
    std::lock_guard lock(callSite.Lock());
    if (ObjectPtr value = callSite.Value()) return value;
    // A singleton is built in the root scope and owned by it, whichever scope asked.
    ServiceProviderEngineScope& root = context.Scope->RootProvider()->Root();
    ObjectPtr resolved =
        VisitCallSiteMain(callSite, RuntimeResolverContext{&root, context.AcquiredLocks | RuntimeResolverLock::Root});
    resolved = Capture(MayNeedDisposal(callSite), root, std::move(resolved));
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
    service = Capture(MayNeedDisposal(callSite), serviceProviderEngine, std::move(service));
    // A scope let go meanwhile (its last owner went) keeps nothing more.
    if (serviceProviderEngine.IsDisposed()) ThrowHelper::ThrowObjectDisposedException();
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
    return Construct(callSite, context, FactsOf(callSite));
}

ObjectPtr CallSiteRuntimeResolver::Construct(ConstructorCallSite& callSite, RuntimeResolverContext context,
                                             ConstructorFacts& facts) {
    const auto& parameters = callSite.ParameterCallSites();
    ReusedArguments reused(parameters.size());
    System::ArgumentList& arguments = reused.List();
    for (const ServiceCallSitePtr& parameter : parameters) arguments.push_back(VisitCallSite(*parameter, context));

    const uint64_t generation = DiInjectHelper::ConstructionGeneration();
    const uint64_t checked = facts.adapterCheck.load(std::memory_order_acquire);
    if ((checked >> 1) != generation || (checked & 1) != 0) {
        bool found = false;
        ObjectPtr made = DiInjectHelper::TryGetConstruction(facts.key, arguments, context.Scope->ProviderHandle(), &found);
        facts.adapterCheck.store((generation << 1) | (found ? 1 : 0),
                                                                std::memory_order_release);
        // Two constructors can share a key ("A.B_C" and "A_B.C" normalise alike): an
        // adapter's object that is not of the class asked for belongs to the other one.
        if (made && callSite.ConstructorInfo()->DeclaringType()->IsInstanceOfType(made.get())) return made;
    }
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
