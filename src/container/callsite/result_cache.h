#pragma once
// Where a call site's result is kept, and the key it is kept under.

#include <cstdint>
#include <functional>
#include <string>

#include "container/registration/service_lifetime.h"
#include "platform/core/type.h"

namespace Norq {

enum class CallSiteKind : int32_t {
    Factory = 0,
    Constructor = 1,
    Constant = 2,
    IEnumerable = 3,
    ServiceProvider = 4,
};

enum class CallSiteResultCacheLocation : int32_t {
    Root = 0,     // kept in the call site itself, one per provider
    Scope = 1,    // kept per scope
    Dispose = 2,  // not kept; only tracked for disposal
    None = 3,     // neither kept nor tracked
};

std::string ToText(CallSiteKind kind);
std::string ToText(CallSiteResultCacheLocation location);

// Singleton -> Root, Transient -> Dispose, Scoped -> Scope; anything else -> None.
CallSiteResultCacheLocation CacheLocationOf(ServiceLifetime lifetime);

struct ServiceCacheKey {
    const System::Type* Type = nullptr;
    int32_t Slot = 0;

    constexpr ServiceCacheKey() = default;
    constexpr ServiceCacheKey(const System::Type* type, int32_t slot) : Type(type), Slot(slot) {}
    static constexpr ServiceCacheKey Empty() { return ServiceCacheKey(); }

    bool operator==(const ServiceCacheKey& other) const { return Type == other.Type && Slot == other.Slot; }
    // (hash of the type, or 23 for none) * 397 ^ slot, in 32 bits.
    int32_t GetHashCode() const {
        uint32_t h = Type ? static_cast<uint32_t>(Type->GetHashCode()) : 23u;
        return static_cast<int32_t>((h * 397u) ^ static_cast<uint32_t>(Slot));
    }
};

struct ResultCache {
    CallSiteResultCacheLocation Location = CallSiteResultCacheLocation::None;
    ServiceCacheKey Key;

    constexpr ResultCache() = default;
    constexpr ResultCache(CallSiteResultCacheLocation location, ServiceCacheKey key) : Location(location), Key(key) {}
    ResultCache(ServiceLifetime lifetime, const System::Type* type, int32_t slot)
        : Location(CacheLocationOf(lifetime)), Key(type, slot) {}
    static constexpr ResultCache None() { return ResultCache(); }
    bool operator==(const ResultCache& other) const = default;
};

}  // namespace Norq

template <>
struct std::hash<Norq::ServiceCacheKey> {
    size_t operator()(const Norq::ServiceCacheKey& k) const noexcept {
        return static_cast<size_t>(static_cast<uint32_t>(k.GetHashCode()));
    }
};
