#include "container/provider/service_provider_service_extensions.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "container/provider/service_provider.h"
#include "container/registration/throw_helper.h"
#include "platform/core/exceptions.h"

namespace Norq {

using System::ObjectPtr;

namespace detail {
namespace {
constexpr std::ptrdiff_t kNoBase = PTRDIFF_MIN;  // the complete type has no such base

struct CastEntry {
    const std::type_info* from;
    const std::type_info* to;
    std::ptrdiff_t offset;
};

struct CastCache {
    static constexpr size_t kSlots = 256;
    std::atomic<const CastEntry*> slots[kSlots] = {};
    std::mutex mutex;
    // Owns every entry, one per pair; the slots only point at them.
    std::map<std::pair<const std::type_info*, const std::type_info*>, std::unique_ptr<CastEntry>> entries;
};

CastCache& Casts() {
    static CastCache* const cache = new CastCache();
    return *cache;
}

size_t SlotOf(const std::type_info* from, const std::type_info* to) {
    auto bits = reinterpret_cast<uintptr_t>(from) * 31 + reinterpret_cast<uintptr_t>(to);
    return static_cast<size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 56);
}
}  // namespace

// The last pair each thread met, in front of the shared table (most lookups repeat).
// libnorq is loaded with the program, so its thread-locals can use the fast model.
struct LastCast {
    const std::type_info* from = nullptr;
    const std::type_info* to = nullptr;
    std::ptrdiff_t offset = 0;
};
__attribute__((tls_model("initial-exec"))) thread_local LastCast lastCast;

void* Apply(System::Object* object, std::ptrdiff_t offset) {
    return offset == kNoBase ? nullptr : reinterpret_cast<char*>(object) + offset;
}

void* CastToBase(System::Object* object, const std::type_info& target, void* (*cast)(System::Object*)) {
    const std::type_info* from = &typeid(*object);
    LastCast& last = lastCast;
    if (last.from == from && last.to == &target) return Apply(object, last.offset);
    auto& cache = Casts();
    std::atomic<const CastEntry*>& slot = cache.slots[SlotOf(from, &target)];
    const CastEntry* hit = slot.load(std::memory_order_acquire);
    if (hit != nullptr && hit->from == from && hit->to == &target) {
        last = LastCast{hit->from, hit->to, hit->offset};
        return Apply(object, hit->offset);
    }
    void* result = cast(object);
    std::lock_guard lock(cache.mutex);
    auto& entry = cache.entries[{from, &target}];
    if (!entry) {
        std::ptrdiff_t offset =
            result == nullptr ? kNoBase : reinterpret_cast<char*>(result) - reinterpret_cast<char*>(object);
        entry = std::make_unique<CastEntry>(CastEntry{from, &target, offset});
    }
    slot.store(entry.get(), std::memory_order_release);
    last = LastCast{entry->from, entry->to, entry->offset};
    return result;
}
}  // namespace detail

void ServiceProviderServiceExtensions::ThrowInvalidCast() { throw System::InvalidCastException(); }

void ServiceProviderServiceExtensions::ThrowIfNull(const IServiceProvider* provider) {
    ThrowHelper::ThrowIfNull(provider);
}

ObjectPtr ServiceProviderServiceExtensions::GetRequiredService(IServiceProvider* provider,
                                                               const System::Type* serviceType) {
    ThrowHelper::ThrowIfNull(provider);
    ThrowHelper::ThrowIfNull(serviceType);
    ObjectPtr service;
    const std::type_info& kind = typeid(*provider);
    if (kind == typeid(ServiceProvider) || kind == typeid(ServiceProviderEngineScope)) {
        // The container's own providers: they have no required-service answer of their own.
        service = provider->GetService(serviceType);
        if (!service) throw System::InvalidOperationException(" NoServiceRegistered " + serviceType->FullName());
        return service;
    }
    void* asRequired = detail::CastToBase(provider, typeid(ISupportRequiredService), [](System::Object* o) -> void* {
        return dynamic_cast<ISupportRequiredService*>(o);
    });
    if (auto* required = static_cast<ISupportRequiredService*>(asRequired)) {
        service = required->GetRequiredService(serviceType);
    } else {
        service = provider->GetService(serviceType);
    }
    if (!service) throw System::InvalidOperationException(" NoServiceRegistered " + serviceType->FullName());
    return service;
}

ObjectPtr ServiceProviderServiceExtensions::GetRequiredService(const std::shared_ptr<IServiceProvider>& provider,
                                                               const System::Type* serviceType) {
    return GetRequiredService(provider.get(), serviceType);
}

std::vector<ObjectPtr> ServiceProviderServiceExtensions::GetServices(const std::shared_ptr<IServiceProvider>& provider,
                                                                     const System::Type* serviceType) {
    ThrowHelper::ThrowIfNull(serviceType);
    ObjectPtr all = GetRequiredService(provider, System::Type::EnumerableOf(serviceType));
    return System::Unbox<std::vector<ObjectPtr>>(all);
}

std::shared_ptr<IServiceScope> ServiceProviderServiceExtensions::CreateScope(
    const std::shared_ptr<IServiceProvider>& provider) {
    return GetRequiredService<IServiceScopeFactory>(provider)->CreateScope();
}

AsyncServiceScope ServiceProviderServiceExtensions::CreateAsyncScope(const std::shared_ptr<IServiceProvider>& provider) {
    return AsyncServiceScope(CreateScope(provider));
}

AsyncServiceScope ServiceProviderServiceExtensions::CreateAsyncScope(
    const std::shared_ptr<IServiceScopeFactory>& serviceScopeFactory) {
    ThrowHelper::ThrowIfNull(serviceScopeFactory);
    return AsyncServiceScope(serviceScopeFactory->CreateScope());
}

}  // namespace Norq
