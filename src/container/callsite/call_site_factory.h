#pragma once
// Turns registrations into call sites on demand (one factory per provider): caches
// them by (service type, slot), selects constructors, fills defaulted parameters,
// finds circular dependencies and accepts registrations made after the provider was
// built (Make).
//
// Threads: call sites are made and cached for resolutions on any thread; Make runs on
// the main thread while nothing resolves.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "container/abstractions/service_provider.h"
#include "container/callsite/call_site_chain.h"
#include "container/callsite/service_call_site.h"
#include "container/callsite/stack_guard.h"
#include "container/registration/service_collection.h"
#include "container/registration/service_descriptor.h"

namespace Norq {

// The member-access requirement a generic type parameter may declare (flags).
enum class DynamicallyAccessedMemberTypes : int32_t {
    None = 0,
    PublicParameterlessConstructor = 1,
    PublicConstructors = 3,
    NonPublicConstructors = 4,
    PublicMethods = 8,
    NonPublicMethods = 16,
    PublicFields = 32,
    NonPublicFields = 64,
    PublicNestedTypes = 128,
    NonPublicNestedTypes = 256,
    PublicProperties = 512,
    NonPublicProperties = 1024,
    PublicEvents = 2048,
    NonPublicEvents = 4096,
    All = -1,
};

class CallSiteFactory : public IServiceProviderIsService {
    NORQ_OBJECT(CallSiteFactory)
public:
    using DescriptorPtr = std::shared_ptr<ServiceDescriptor>;
    static constexpr int32_t DefaultSlot = 0;

    // Every registration of one service type, in registration order. The last one
    // has slot 0, the first slot Count - 1.
    struct ServiceDescriptorCacheItem {
        DescriptorPtr _item;
        std::vector<DescriptorPtr> _items;

        int32_t Count() const { return _item ? 1 + static_cast<int32_t>(_items.size()) : 0; }
        const DescriptorPtr& Last() const { return _items.empty() ? _item : _items.back(); }
        // Argument-out-of-range ("index") past the end.
        const DescriptorPtr& operator[](int32_t index) const;
        // Invalid-operation "ServiceDescriptorNotExist" for a descriptor not in the item.
        int32_t GetSlot(const ServiceDescriptor* descriptor) const;
        ServiceDescriptorCacheItem Add(const DescriptorPtr& descriptor) const;
    };

    // Copies the collection and makes a lookup entry for every descriptor; an invalid
    // registration aborts the construction. Elements must be ServiceDescriptors
    // (invalid-cast error otherwise).
    explicit CallSiteFactory(const IServiceCollection& descriptors);

    const std::vector<DescriptorPtr>& Descriptors() const { return _descriptors; }

    // Checks one registration and adds it to the lookup; it becomes the last one of
    // its service type. Called by the provider for registrations made later too.
    void Make(const DescriptorPtr& descriptor);

    // The call site of a service type (slot 0), created on first request; empty when
    // the type cannot be provided.
    ServiceCallSitePtr GetCallSite(const System::Type* serviceType, CallSiteChain& callSiteChain);
    // The call site of one registration (validation on build).
    ServiceCallSitePtr GetCallSite(const DescriptorPtr& serviceDescriptor, CallSiteChain& callSiteChain);
    // Stores a call site under (type, 0), replacing any (the provider's built-in services).
    void Add(const System::Type* type, ServiceCallSitePtr serviceCallSite);

    bool IsService(const System::Type* serviceType) override;
    // Empty when the lookup has no entry for the descriptor's service type.
    std::optional<int32_t> GetSlot(const ServiceDescriptor& serviceDescriptor) const;

    // Whether open generic registrations check the member-access annotations of their
    // generic parameters: read once from the host switch below (off unless set).
    static constexpr std::string_view VerifyOpenGenericServiceTrimmabilitySwitch =
        "Norq.VerifyOpenGenericServiceTrimmability";
    static bool VerifyOpenGenericServiceTrimmability();
    static void ResetVerifyOpenGenericServiceTrimmability();  // read the switch again (tests)

private:
    ServiceCallSitePtr CreateCallSite(const System::Type* serviceType, CallSiteChain& callSiteChain);
    ServiceCallSitePtr TryCreateExact(const System::Type* serviceType, CallSiteChain& callSiteChain);
    ServiceCallSitePtr TryCreateOpenGeneric(const System::Type* serviceType, CallSiteChain& callSiteChain);
    ServiceCallSitePtr TryCreateEnumerable(const System::Type* serviceType, CallSiteChain& callSiteChain);
    ServiceCallSitePtr TryCreateExact(const DescriptorPtr& descriptor, const System::Type* serviceType,
                                      CallSiteChain& callSiteChain, int32_t slot);
    ServiceCallSitePtr TryCreateOpenGeneric(const DescriptorPtr& descriptor, const System::Type* serviceType,
                                            CallSiteChain& callSiteChain, int32_t slot,
                                            bool throwOnConstraintViolation);
    ServiceCallSitePtr CreateConstructorCallSite(ResultCache lifetime, const System::Type* serviceType,
                                                 const System::Type* implementationType,
                                                 CallSiteChain& callSiteChain);
    std::optional<std::vector<ServiceCallSitePtr>> CreateArgumentCallSites(
        const System::Type* implementationType, CallSiteChain& callSiteChain,
        const std::vector<System::ParameterInfo>& parameters, bool throwIfCallSiteNotFound);

    ServiceCallSitePtr CachedCallSite(const ServiceCacheKey& key) const;
    void StoreCallSite(const ServiceCacheKey& key, ServiceCallSitePtr callSite);
    const ServiceDescriptorCacheItem* Lookup(const System::Type* serviceType) const;

    std::vector<DescriptorPtr> _descriptors;
    mutable std::shared_mutex callSiteCacheMutex_;
    std::unordered_map<ServiceCacheKey, ServiceCallSitePtr> _callSiteCache;
    // Written only by Make, on the main thread while nothing resolves.
    std::unordered_map<const System::Type*, ServiceDescriptorCacheItem> _descriptorLookup;
    // Creation runs under one lock for all types, held by the resolution (a hop's
    // worker takes it again): with a lock per type, two threads creating the two ends
    // of a cycle at once would each wait for the other's type instead of meeting the
    // circular-dependency error. Creation builds no objects, so the wait is short.
    ResolutionLock creationLock_;
    StackGuard _stackGuard;
};

}  // namespace Norq
