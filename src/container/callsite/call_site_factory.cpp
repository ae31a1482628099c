/*
 * Turns registered descriptors into call sites, the plans by which services are made. The
 * constructor copies the descriptors, checks them and files them by service type. A request by
 * type looks in the cache first, then tries an exact registration, an open generic one and an
 * enumerable, in that order. A constructor's parameters are resolved through GetCallSite again, so
 * one request walks the dependency graph recursively. The CallSiteChain passed along belongs to
 * that request and stops cycles, while the cache, keyed by service type and slot, is shared by all
 * requests.
 */
#include "container/callsite/call_site_factory.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "container/callsite/parameter_default_value.h"
#include "container/registration/sr.h"
#include "platform/core/app_context.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/system.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"

namespace Norq {

namespace {

// Removes a chain entry on every way out of a creation step.
class ChainEntry {
public:
    ChainEntry(CallSiteChain& chain, const System::Type* serviceType, const System::Type* implementationType)
        : chain_(chain), serviceType_(serviceType) {
        chain_.Add(serviceType, implementationType);
    }
    ~ChainEntry() { chain_.Remove(serviceType_); }
    // A copy would remove the same chain entry a second time, possibly while the type is still
    // being built.
    ChainEntry(const ChainEntry&) = delete;
    ChainEntry& operator=(const ChainEntry&) = delete;

private:
    CallSiteChain& chain_;
    const System::Type* serviceType_;
};

// Two threads may both find 0 and read the switch; each then stores its own reading, so no lock is
// needed.
std::atomic<int> verifyTrimmability{0};  // 0 not read yet, 1 off, 2 on

// Part of the annotation check: the implementation's requirement must be a subset of
// the service's, and a default-constructor constraint must be declared on both.
void ValidateTrimmingAnnotations(const System::Type* serviceType, const System::Type* implementationType) {
    const auto& serviceArguments = serviceType->GetGenericArguments();
    const auto& implementationArguments = implementationType->GetGenericArguments();
    // Arguments are compared by position. Make has already refused lists of different length, so
    // the double bound does not hide a missing argument there.
    for (size_t i = 0; i < serviceArguments.size() && i < implementationArguments.size(); ++i) {
        const System::Type* serviceParameter = serviceArguments[i];
        const System::Type* implementationParameter = implementationArguments[i];
        auto serviceRequirement = static_cast<uint32_t>(serviceParameter->DynamicallyAccessedMemberTypes());
        auto implementationRequirement =
            static_cast<uint32_t>(implementationParameter->DynamicallyAccessedMemberTypes());
        // With implementation bits 011 and service bits 001 the AND gives 001, which is not 011,
        // so this throws. The other way round, 001 against 011 gives 001 and passes.
        if ((implementationRequirement & serviceRequirement) != implementationRequirement) {
            throw System::ArgumentException(SR::Format("TrimmingAnnotationsDoNotMatch", implementationType->FullName(),
                                                       serviceType->FullName()));
        }
        bool serviceNew = System::HasFlag(serviceParameter->GetGenericParameterAttributes(),
                                          System::GenericParameterAttributes::DefaultConstructorConstraint);
        bool implementationNew = System::HasFlag(implementationParameter->GetGenericParameterAttributes(),
                                                 System::GenericParameterAttributes::DefaultConstructorConstraint);
        // Only a constraint that the implementation adds is an error, since the service type could
        // then be closed with an argument the implementation does not accept. One that only the
        // service has passes.
        if (implementationNew && !serviceNew) {
            throw System::ArgumentException(SR::Format("TrimmingAnnotationsDoNotMatch_NewConstraint",
                                                       implementationType->FullName(), serviceType->FullName()));
        }
    }
}

// Compares the numeric values, so the location chosen for an enumerable depends on the numbers the
// enumerators carry.
CallSiteResultCacheLocation Greater(CallSiteResultCacheLocation a, CallSiteResultCacheLocation b) {
    return static_cast<int32_t>(a) >= static_cast<int32_t>(b) ? a : b;
}

}  // namespace

// ---- ServiceDescriptorCacheItem ----

const CallSiteFactory::DescriptorPtr& CallSiteFactory::ServiceDescriptorCacheItem::operator[](int32_t index) const {
    if (index < 0 || index >= Count()) throw System::ArgumentOutOfRangeException("index");
    // The first descriptor is held apart in _item, so index 3 is _items[2].
    if (index == 0) return _item;
    return _items[static_cast<size_t>(index - 1)];
}

// Slots count back from the latest registration: of A, B, C registered in that order, A gets 2, B
// gets 1 and C gets 0. Adding a descriptor therefore moves the slots of the earlier ones up by
// one.
int32_t CallSiteFactory::ServiceDescriptorCacheItem::GetSlot(const ServiceDescriptor* descriptor) const {
    if (descriptor && descriptor == _item.get()) return Count() - 1;
    for (size_t i = 0; i < _items.size(); ++i) {
        if (_items[i].get() == descriptor) return static_cast<int32_t>(_items.size() - 1 - i);
    }
    // Reached for a null descriptor as well as for one that was never added here.
    throw System::InvalidOperationException("ServiceDescriptorNotExist");
}

// Returns an extended copy and leaves this item as it was, so the caller must store the result, as
// Make does.
CallSiteFactory::ServiceDescriptorCacheItem CallSiteFactory::ServiceDescriptorCacheItem::Add(
    const DescriptorPtr& descriptor) const {
    ServiceDescriptorCacheItem next;
    if (!_item) {
        next._item = descriptor;
    } else {
        next._item = _item;
        next._items = _items;
        next._items.push_back(descriptor);
    }
    return next;
}

// ---- CallSiteFactory ----

CallSiteFactory::CallSiteFactory(const IServiceCollection& descriptors) {
    const int32_t count = descriptors.Count();
    _descriptors.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const auto& item = descriptors[i];
        auto descriptor = std::dynamic_pointer_cast<ServiceDescriptor>(item);
        // A null item also gives a null cast but is no type mismatch; it passes here and is
        // refused by the null check in Make.
        if (item && !descriptor) throw System::InvalidCastException();
        _descriptors.push_back(std::move(descriptor));
    }
    // Runs over the finished copy. The first descriptor refused ends construction with its
    // exception.
    for (const auto& descriptor : _descriptors) Make(descriptor);
}

// Reads the switch once per process and keeps the answer; a later change of the switch shows only
// after the reset below. A switch that is not set counts as off.
bool CallSiteFactory::VerifyOpenGenericServiceTrimmability() {
    int v = verifyTrimmability.load(std::memory_order_acquire);
    if (v == 0) {
        bool enabled = false;
        System::AppContext::TryGetSwitch(VerifyOpenGenericServiceTrimmabilitySwitch, enabled);
        v = enabled ? 2 : 1;
        verifyTrimmability.store(v, std::memory_order_release);
    }
    return v == 2;
}

void CallSiteFactory::ResetVerifyOpenGenericServiceTrimmability() { verifyTrimmability.store(0); }

void CallSiteFactory::Make(const DescriptorPtr& descriptor) {
    ThrowHelper::ThrowIfNull(descriptor);
    const System::Type* serviceType = descriptor->ServiceType();
    const System::Type* implementationType = descriptor->ImplementationType();
    // Called only after a descriptor has passed its checks, because operator[] creates an entry
    // for a new type and Lookup would then report the type as registered.
    auto addToLookup = [&] {
        auto& entry = _descriptorLookup[serviceType];
        entry = entry.Add(descriptor);
    };
    if (serviceType->IsGenericTypeDefinition()) {
        // An open generic service is closed by closing its implementation type with the same
        // arguments. An instance or a factory offers no such type, so it is refused here.
        if (!implementationType || !implementationType->IsGenericTypeDefinition()) {
            throw System::ArgumentException(
                SR::Format("OpenGenericServiceRequiresOpenGenericImplementation", serviceType), "descriptors");
        }
        // An abstract class or interface skips this block and ends at the TypeCannotBeActivated
        // error at the bottom.
        if (!implementationType->IsAbstract() && !implementationType->IsInterface()) {
            // Closing passes the service's arguments on by position, so both definitions need the
            // same number of them.
            if (serviceType->GetGenericArguments().size() != implementationType->GetGenericArguments().size()) {
                throw System::ArgumentException(
                    SR::Format("ArityOfOpenGenericServiceNotEqualArityOfOpenGenericImplementation", serviceType,
                               implementationType),
                    "descriptors");
            }
            if (VerifyOpenGenericServiceTrimmability()) ValidateTrimmingAnnotations(serviceType, implementationType);
            addToLookup();
            return;
        }
    } else if (descriptor->ImplementationInstance() || descriptor->ImplementationFactory() ||
               (!implementationType->IsGenericTypeDefinition() && !implementationType->IsAbstract() &&
                !implementationType->IsInterface())) {
        addToLookup();
        return;
    }
    throw System::ArgumentException(SR::Format("TypeCannotBeActivated", implementationType, serviceType));
}

// Null means no descriptor is filed under exactly this type; a closed generic does not find its
// definition here. The pointer leads into the map, so it shows what Make adds to the entry later.
const CallSiteFactory::ServiceDescriptorCacheItem* CallSiteFactory::Lookup(const System::Type* serviceType) const {
    auto it = _descriptorLookup.find(serviceType);
    return it == _descriptorLookup.end() ? nullptr : &it->second;
}

// Empty when nothing is registered for the service type. When the type is known but this
// descriptor is not among its registrations, the item's GetSlot throws instead.
std::optional<int32_t> CallSiteFactory::GetSlot(const ServiceDescriptor& serviceDescriptor) const {
    const auto* item = Lookup(serviceDescriptor.ServiceType());
    if (!item) return std::nullopt;
    return item->GetSlot(&serviceDescriptor);
}

// Takes the lock shared, so lookups do not block each other. The returned pointer is a copy and
// keeps the site alive after the lock is released.
ServiceCallSitePtr CallSiteFactory::CachedCallSite(const ServiceCacheKey& key) const {
    std::shared_lock lock(callSiteCacheMutex_);
    auto it = _callSiteCache.find(key);
    return it == _callSiteCache.end() ? nullptr : it->second;
}

// Replaces a site already stored under the key; callers that still hold the old one keep it.
void CallSiteFactory::StoreCallSite(const ServiceCacheKey& key, ServiceCallSitePtr callSite) {
    std::unique_lock lock(callSiteCacheMutex_);
    _callSiteCache.insert_or_assign(key, std::move(callSite));
}

ServiceCallSitePtr CallSiteFactory::GetCallSite(const System::Type* serviceType, CallSiteChain& callSiteChain) {
    if (!serviceType) throw System::ArgumentNullException("serviceType");
    // A hit needs no cycle check: the creation steps here store a site only once it is complete.
    if (auto site = CachedCallSite(ServiceCacheKey(serviceType, DefaultSlot))) return site;
    return CreateCallSite(serviceType, callSiteChain);
}

// Resolves one particular registration instead of the latest one. The slot keeps its site apart
// from those of other descriptors of the same type. An unknown service type is logged and gives
// null.
ServiceCallSitePtr CallSiteFactory::GetCallSite(const DescriptorPtr& serviceDescriptor, CallSiteChain& callSiteChain) {
    const auto* item = Lookup(serviceDescriptor->ServiceType());
    if (!item) {
        Platform::EngineLog::LogError("_descriptorLookup didn't contain requested serviceDescriptor");
        return nullptr;
    }
    return TryCreateExact(serviceDescriptor, serviceDescriptor->ServiceType(), callSiteChain,
                          item->GetSlot(serviceDescriptor.get()));
}

// Puts a ready site in place for the type. GetCallSite by type then returns it before any
// descriptor is considered.
void CallSiteFactory::Add(const System::Type* type, ServiceCallSitePtr serviceCallSite) {
    StoreCallSite(ServiceCacheKey(type, DefaultSlot), std::move(serviceCallSite));
}

ServiceCallSitePtr CallSiteFactory::CreateCallSite(const System::Type* serviceType, CallSiteChain& callSiteChain) {
    // Nested dependencies come back to this method, so the call depth grows with the dependency
    // graph. When the stack runs short, the same call is started again on an empty one.
    if (!_stackGuard.TryEnterOnCurrentStack()) {
        return _stackGuard.RunOnEmptyStack(
            [this](const System::Type* type, CallSiteChain& chain) { return CreateCallSite(type, chain); },
            serviceType, callSiteChain);
    }
    // Must come before the creation steps, which add the type to the chain themselves; checked
    // after that, every type would look like a cycle.
    callSiteChain.CheckCircularDependency(serviceType);
    // Nested calls take this lock while an outer call holds it, so it has to be a recursive mutex.
    // Another thread may have built the site during the wait, which is why the creation steps look
    // in the cache again.
    std::lock_guard lock(creationLock_);
    // The order decides who wins: a closed generic registered exactly goes before its open
    // definition, and a registered IEnumerable<X> goes before the collection built from the
    // registrations of X.
    if (auto site = TryCreateExact(serviceType, callSiteChain)) return site;
    if (auto site = TryCreateOpenGeneric(serviceType, callSiteChain)) return site;
    return TryCreateEnumerable(serviceType, callSiteChain);
}

ServiceCallSitePtr CallSiteFactory::TryCreateExact(const System::Type* serviceType, CallSiteChain& callSiteChain) {
    const auto* item = Lookup(serviceType);
    if (!item) return nullptr;
    // A request for a single service gets the latest registration; earlier ones are reached
    // through an enumerable or by descriptor.
    return TryCreateExact(item->Last(), serviceType, callSiteChain, DefaultSlot);
}

ServiceCallSitePtr CallSiteFactory::TryCreateOpenGeneric(const System::Type* serviceType,
                                                         CallSiteChain& callSiteChain) {
    if (!serviceType->IsConstructedGenericType()) return nullptr;
    const auto* item = Lookup(serviceType->GetGenericTypeDefinition());
    if (!item) return nullptr;
    // True lets a constraint violation reach the caller, since no other registration is tried for
    // a single service.
    return TryCreateOpenGeneric(item->Last(), serviceType, callSiteChain, DefaultSlot, true);
}

ServiceCallSitePtr CallSiteFactory::TryCreateEnumerable(const System::Type* serviceType,
                                                        CallSiteChain& callSiteChain) {
    const ServiceCacheKey callSiteKey(serviceType, DefaultSlot);
    if (auto site = CachedCallSite(callSiteKey)) return site;

    // Entered before the items are built, so an item whose constructor asks for this same
    // enumerable is reported as a cycle. For a type that is no enumerable the entry goes away
    // again on return.
    ChainEntry entry(callSiteChain, serviceType, nullptr);
    if (!serviceType->IsConstructedGenericType() ||
        serviceType->GetGenericTypeDefinition() != System::Type::EnumerableDefinition()) {
        return nullptr;
    }
    const System::Type* itemType = serviceType->GetGenericArguments()[0];
    // Starts at Root and moves only when an item ranks higher, so an enumerable without items
    // stays at Root.
    auto location = CallSiteResultCacheLocation::Root;
    std::vector<ServiceCallSitePtr> callSites;

    const auto* item = Lookup(itemType);
    // A closed generic item may come from exact and open registrations mixed, and only the full
    // descriptor list has their common order. An item type with no registration also comes this
    // way, matches nothing and gives an empty collection instead of null.
    if (itemType->IsConstructedGenericType() || !item) {
        // Exact and open generic registrations of the copy, last first, then put back
        // in registration order.
        int32_t slot = 0;
        for (auto it = _descriptors.rbegin(); it != _descriptors.rend(); ++it) {
            auto site = TryCreateExact(*it, itemType, callSiteChain, slot);
            // False makes an open registration whose constraints do not fit this item type drop
            // out of the collection without an error.
            if (!site) site = TryCreateOpenGeneric(*it, itemType, callSiteChain, slot, false);
            if (site) {
                location = Greater(location, site->Cache().Location);
                callSites.push_back(std::move(site));
                // Moves only on a match, so skipped descriptors leave no gap. For matches A, B, C
                // the walk gives C slot 0, B slot 1 and A slot 2, and the reversal restores A, B,
                // C.
                ++slot;
            }
        }
        std::reverse(callSites.begin(), callSites.end());
    } else {
        // Late registrations are seen only here, through the lookup.
        const int32_t count = item->Count();
        callSites.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            // Same numbering as GetSlot: with three registrations i = 0 gets slot 2 and i = 2 gets
            // slot 0. An item therefore shares its cached site with requests made by descriptor.
            const int32_t slot = count - 1 - i;
            auto site = TryCreateExact((*item)[i], itemType, callSiteChain, slot);
            if (!site) continue;
            location = Greater(location, site->Cache().Location);
            callSites.push_back(std::move(site));
        }
    }

    // The collection is kept no more widely than its highest ranked item allows: one scoped item
    // among root ones makes the whole collection scoped. Any location other than these two means
    // the collection itself is not cached.
    ResultCache resultCache = (location == CallSiteResultCacheLocation::Root ||
                               location == CallSiteResultCacheLocation::Scope)
                                  ? ResultCache(location, callSiteKey)
                                  : ResultCache::None();
    auto callSite = std::make_shared<IEnumerableCallSite>(resultCache, itemType, std::move(callSites));
    // Stores the plan, even when the collections made from it are not kept.
    StoreCallSite(callSiteKey, callSite);
    return callSite;
}

ServiceCallSitePtr CallSiteFactory::TryCreateExact(const DescriptorPtr& descriptor, const System::Type* serviceType,
                                                   CallSiteChain& callSiteChain, int32_t slot) {
    // Null means only that this descriptor does not apply; the enumerable walk then tries it as an
    // open generic.
    if (!descriptor || serviceType != descriptor->ServiceType()) return nullptr;
    const ServiceCacheKey callSiteKey(serviceType, slot);
    if (auto site = CachedCallSite(callSiteKey)) return site;

    const ResultCache lifetime(descriptor->Lifetime(), serviceType, slot);
    ServiceCallSitePtr callSite;
    if (descriptor->ImplementationInstance()) {
        // The instance exists already, so the descriptor's lifetime is not passed on.
        callSite = std::make_shared<ConstantCallSite>(descriptor->ServiceType(), descriptor->ImplementationInstance());
    } else if (descriptor->ImplementationFactory()) {
        callSite =
            std::make_shared<FactoryCallSite>(lifetime, descriptor->ServiceType(), descriptor->ImplementationFactory());
    } else if (descriptor->ImplementationType()) {
        callSite = CreateConstructorCallSite(lifetime, descriptor->ServiceType(), descriptor->ImplementationType(),
                                             callSiteChain);
    } else {
        throw System::InvalidOperationException("InvalidServiceDescriptor");
    }
    // Reached only when creation succeeded. After an exception nothing is stored, and the next
    // request tries again.
    StoreCallSite(callSiteKey, callSite);
    return callSite;
}

ServiceCallSitePtr CallSiteFactory::TryCreateOpenGeneric(const DescriptorPtr& descriptor,
                                                         const System::Type* serviceType, CallSiteChain& callSiteChain,
                                                         int32_t slot, bool throwOnConstraintViolation) {
    if (!descriptor || !serviceType->IsConstructedGenericType() ||
        serviceType->GetGenericTypeDefinition() != descriptor->ServiceType()) {
        return nullptr;
    }
    // The key holds the closed type, so each set of type arguments gets a site of its own.
    const ServiceCacheKey callSiteKey(serviceType, slot);
    if (auto site = CachedCallSite(callSiteKey)) return site;

    const System::Type* closedType = nullptr;
    // Only the closing of the type is guarded. Errors from building the constructor site below,
    // such as a cycle, come out whatever the flag says.
    try {
        closedType = descriptor->ImplementationType()->MakeGenericType(serviceType->GetGenericArguments());
    } catch (const System::ArgumentException&) {
        if (throwOnConstraintViolation) throw;
        return nullptr;
    }
    auto callSite = CreateConstructorCallSite(ResultCache(descriptor->Lifetime(), serviceType, slot), serviceType,
                                              closedType, callSiteChain);
    StoreCallSite(callSiteKey, callSite);
    return callSite;
}

ServiceCallSitePtr CallSiteFactory::CreateConstructorCallSite(ResultCache lifetime, const System::Type* serviceType,
                                                              const System::Type* implementationType,
                                                              CallSiteChain& callSiteChain) {
    // The entry lasts until this method returns or throws, so it covers the resolving of all
    // parameters.
    ChainEntry entry(callSiteChain, serviceType, implementationType);

    const auto& constructors = implementationType->GetConstructors();
    if (constructors.empty()) {
        throw System::InvalidOperationException(SR::Format("NoConstructorMatch", implementationType));
    }
    if (constructors.size() == 1) {
        const System::ConstructorInfo* constructor = constructors[0];
        const auto& parameters = constructor->GetParameters();
        std::vector<ServiceCallSitePtr> parameterCallSites;
        if (!parameters.empty()) {
            // With true as the last argument a missing parameter throws instead of giving an empty
            // optional, so the result can be dereferenced directly.
            parameterCallSites = *CreateArgumentCallSites(implementationType, callSiteChain, parameters, true);
        }
        return std::make_shared<ConstructorCallSite>(lifetime, serviceType, constructor,
                                                     std::move(parameterCallSites));
    }

    // Most parameters first; among equal counts registration order stays.
    std::vector<const System::ConstructorInfo*> ordered(constructors.begin(), constructors.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
        return a->GetParameters().size() > b->GetParameters().size();
    });

    const System::ConstructorInfo* bestConstructor = nullptr;
    std::vector<ServiceCallSitePtr> parameterCallSites;
    std::unordered_set<const System::Type*> bestConstructorParameterTypes;
    for (const System::ConstructorInfo* constructor : ordered) {
        const auto& parameters = constructor->GetParameters();
        // False only turns an unresolvable parameter into a skipped constructor; a cycle found on
        // the way still throws.
        auto currentParameterCallSites = CreateArgumentCallSites(implementationType, callSiteChain, parameters, false);
        if (!currentParameterCallSites) continue;
        if (!bestConstructor) {
            // Because of the sorting, the first constructor that resolves has the most parameters
            // of all that can be resolved.
            bestConstructor = constructor;
            parameterCallSites = std::move(*currentParameterCallSites);
            for (const auto& p : bestConstructor->GetParameters()) bestConstructorParameterTypes.insert(p.ParameterType);
            continue;
        }
        // Later resolvable constructors must use only parameter types the best one has. With (A,
        // B) as best, (A) is fine, while (A, C) throws because neither constructor covers the
        // other.
        for (const auto& p : parameters) {
            if (!bestConstructorParameterTypes.count(p.ParameterType)) {
                throw System::InvalidOperationException(SR::Format("AmbiguousConstructorException", implementationType) +
                                                        "\n" + bestConstructor->ToString() + "\n" +
                                                        constructor->ToString());
            }
        }
    }
    if (!bestConstructor) {
        throw System::InvalidOperationException(SR::Format("UnableToActivateTypeException", implementationType));
    }
    return std::make_shared<ConstructorCallSite>(lifetime, serviceType, bestConstructor,
                                                 std::move(parameterCallSites));
}

// Gives one site per parameter in declaration order. An empty parameter list gives an empty
// vector, not an empty optional, so a parameterless constructor counts as resolvable.
std::optional<std::vector<ServiceCallSitePtr>> CallSiteFactory::CreateArgumentCallSites(
    const System::Type* implementationType, CallSiteChain& callSiteChain,
    const std::vector<System::ParameterInfo>& parameters, bool throwIfCallSiteNotFound) {
    std::vector<ServiceCallSitePtr> parameterCallSites;
    parameterCallSites.reserve(parameters.size());
    for (const auto& parameter : parameters) {
        const System::Type* parameterType = parameter.ParameterType;
        auto callSite = GetCallSite(parameterType, callSiteChain);
        // The default value is a fallback: a parameter whose type can be resolved gets the service
        // even if it declares a default.
        if (!callSite) {
            System::ObjectPtr defaultValue;
            if (ParameterDefaultValue::TryGetDefaultValue(parameter, defaultValue)) {
                callSite = std::make_shared<ConstantCallSite>(parameterType, std::move(defaultValue));
            }
        }
        if (!callSite) {
            if (!throwIfCallSiteNotFound) return std::nullopt;
            throw System::InvalidOperationException(System::Format(
                "CannotResolveService , parameterType : {0} ,  implementationType : {1} ", parameterType->FullName(),
                implementationType->FullName()));
        }
        parameterCallSites.push_back(std::move(callSite));
    }
    return parameterCallSites;
}

// Answers from the registrations without building a site, so true does not promise that the
// service can be constructed. A type given a site through Add alone is not found.
bool CallSiteFactory::IsService(const System::Type* serviceType) {
    if (!serviceType) throw System::ArgumentNullException("serviceType");
    // An open definition cannot be requested as it stands, even when it is registered.
    if (serviceType->IsGenericTypeDefinition()) return false;
    if (Lookup(serviceType)) return true;
    if (serviceType->IsConstructedGenericType()) {
        const System::Type* definition = serviceType->GetGenericTypeDefinition();
        // Any closed IEnumerable counts as a service, because one without registered items still
        // resolves to an empty collection.
        return definition == System::Type::EnumerableDefinition() || Lookup(definition) != nullptr;
    }
    // These types count as services without a descriptor.
    return serviceType == System::TypeOf<IServiceProvider>() || serviceType == System::TypeOf<IServiceScopeFactory>() ||
           serviceType == System::TypeOf<IServiceProviderIsService>();
}

}  // namespace Norq

// Puts the interface on the type's record, outside the namespace and with qualified names.
NORQ_TYPE(Norq::CallSiteFactory) { b.Interfaces<Norq::IServiceProviderIsService>(); }
