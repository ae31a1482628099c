#pragma once
// The ambient provider slot, the constructor-adapter map and the helpers that serve
// one implementation under several service types.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "container/abstractions/service_provider.h"
#include "platform/core/delegate.h"
#include "platform/core/type.h"

namespace Norq {

class IServiceCollection;

// A generated constructor adapter: builds the object from the resolved arguments (in
// parameter order) with the resolving scope as provider; empty lets reflection build it.
using ConstructionAdapter =
    System::Func<System::ObjectPtr, const System::ArgumentList&, const std::shared_ptr<IServiceProvider>&>;

class DiInjectHelper {
public:
    // The provider that is building the current object: one process-wide value, not a
    // stack. Generated factories set it around one construction and empty it after,
    // without restoring an earlier value, so a constructor reads it before it resolves
    // anything. Set it to empty to reset it.
    static std::shared_ptr<IServiceProvider> ServiceContext();
    static void SetServiceContext(std::shared_ptr<IServiceProvider> provider);

    // Stores an adapter under its constructor key; a key already present raises the
    // argument error and the first adapter stays.
    static void AddConstruction(const std::string& key, ConstructionAdapter adapter);
    // Runs the adapter of `key`; empty when there is none (or it gives nothing).
    // `found`, when given, tells whether the key has an entry.
    static System::ObjectPtr TryGetConstruction(const std::string& key, const System::ArgumentList& arguments,
                                                const std::shared_ptr<IServiceProvider>& provider,
                                                bool* found = nullptr);
    // Changes whenever an adapter is added or the map is cleared (lookup caches).
    static uint64_t ConstructionGeneration();
    // Forgets every adapter (ContainerManager::ResetContainer).
    static void ClearConstructions();

    // Registers `service` as served by whatever is registered under `implementationType`
    // (empty when nothing is).
    static void AddSingletonManyInterface(const std::shared_ptr<IServiceCollection>& collection,
                                          const System::Type* service, const System::Type* implementationType);
    static void AddTransientManyInterface(const std::shared_ptr<IServiceCollection>& collection,
                                          const System::Type* service, const System::Type* implementationType);
    static void AddScopedManyInterface(const std::shared_ptr<IServiceCollection>& collection,
                                       const System::Type* service, const System::Type* implementationType);
};

}  // namespace Norq
