#include "container/registry/di_inject_helper.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "platform/core/exceptions.h"

namespace Norq {

namespace {
struct AmbientSlot {
    std::mutex mutex;
    std::shared_ptr<IServiceProvider> provider;
};
AmbientSlot& Ambient() {
    static AmbientSlot slot;
    return slot;
}

struct ConstructionMap {
    std::shared_mutex mutex;
    std::atomic<uint64_t> generation{0};
    std::unordered_map<std::string, ConstructionAdapter> adapters;
};
ConstructionMap& Constructions() {
    static ConstructionMap map;
    return map;
}
// Serves a type with whatever the resolving provider holds under another.
ServiceFactory ForwardTo(const System::Type* implementationType) {
    return ServiceFactory::Named(
        [implementationType](const std::shared_ptr<IServiceProvider>& provider) {
            return provider->GetService(implementationType);
        },
        "DiInjectHelper.ManyInterface");
}
}  // namespace

std::shared_ptr<IServiceProvider> DiInjectHelper::ServiceContext() {
    auto& slot = Ambient();
    std::lock_guard lock(slot.mutex);
    return slot.provider;
}

void DiInjectHelper::SetServiceContext(std::shared_ptr<IServiceProvider> provider) {
    auto& slot = Ambient();
    std::shared_ptr<IServiceProvider> old;
    {
        std::lock_guard lock(slot.mutex);
        old = std::exchange(slot.provider, std::move(provider));
    }
    // `old` may be the last owner of a scope: let it go outside the lock.
}

void DiInjectHelper::AddConstruction(const std::string& key, ConstructionAdapter adapter) {
    auto& map = Constructions();
    std::unique_lock lock(map.mutex);
    if (!map.adapters.try_emplace(key, std::move(adapter)).second) {
        throw System::ArgumentException("An item with the same key has already been added. Key: " + key);
    }
    map.generation.fetch_add(1, std::memory_order_acq_rel);
}

System::ObjectPtr DiInjectHelper::TryGetConstruction(const std::string& key, const System::ArgumentList& arguments,
                                                     const std::shared_ptr<IServiceProvider>& provider, bool* found) {
    ConstructionAdapter adapter;
    {
        auto& map = Constructions();
        std::shared_lock lock(map.mutex);
        auto it = map.adapters.find(key);
        if (found != nullptr) *found = it != map.adapters.end();
        if (it == map.adapters.end()) return nullptr;
        adapter = it->second;
    }
    // Called outside the lock: an adapter resolves and constructs further objects.
    if (adapter.IsEmpty()) return nullptr;
    return adapter(arguments, provider);
}

uint64_t DiInjectHelper::ConstructionGeneration() {
    return Constructions().generation.load(std::memory_order_acquire);
}

void DiInjectHelper::ClearConstructions() {
    auto& map = Constructions();
    std::unordered_map<std::string, ConstructionAdapter> old;
    {
        std::unique_lock lock(map.mutex);
        old.swap(map.adapters);
        map.generation.fetch_add(1, std::memory_order_acq_rel);
    }
}

void DiInjectHelper::AddSingletonManyInterface(const std::shared_ptr<IServiceCollection>& collection,
                                               const System::Type* service, const System::Type* implementationType) {
    ServiceCollectionDescriptorExtensions::TryAddSingleton(collection, service, ForwardTo(implementationType));
}

void DiInjectHelper::AddTransientManyInterface(const std::shared_ptr<IServiceCollection>& collection,
                                               const System::Type* service, const System::Type* implementationType) {
    ServiceCollectionDescriptorExtensions::TryAddTransient(collection, service, ForwardTo(implementationType));
}

void DiInjectHelper::AddScopedManyInterface(const std::shared_ptr<IServiceCollection>& collection,
                                            const System::Type* service, const System::Type* implementationType) {
    ServiceCollectionDescriptorExtensions::TryAddScoped(collection, service, ForwardTo(implementationType));
}

}  // namespace Norq
