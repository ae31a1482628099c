#pragma once
// The process-wide registry of containers: the base container, whose collection every
// module's registrar fills, and the base provider built from it, from which every
// subsystem resolves its services.
//
// Threads: the base provider may be read, and resolved from, on any thread (it is
// built once, under a lock); registrars fill the collection, and tests reset it, on
// the main thread while nothing resolves.

#include <memory>
#include <mutex>
#include <unordered_map>

#include "container/abstractions/service_provider.h"
#include "container/registration/service_collection.h"
#include "platform/core/type.h"

namespace Norq {


// Base of containers; each container class exists once (ContainerManager::ContainerMap).
class AContainer : public virtual System::Object {
    NORQ_OBJECT(AContainer)
public:
    ~AContainer() override;

    // Set only by ContainerManager::CreateCollection.
    const std::shared_ptr<IServiceCollection>& ServiceCollection() const { return serviceCollection_; }
    // Built from ServiceCollection() on the first read with the default options (late
    // registration on, no validation); the same provider afterwards.
    std::shared_ptr<IServiceProvider> DefaultServiceProvider();

    // Resolves the type from ContainerManager::BaseProvider(), whatever container this is.
    virtual System::ObjectPtr CreateServiceProvider(const System::Type* type);
    virtual void DestroyServiceProvider();
    // Run by CreateCollection before and after the collection is set.
    virtual void BuilderDefaultProviderBefore();
    virtual void BuilderDefaultProviderAfter();

protected:
    AContainer() = default;

private:
    friend class ContainerManager;
    std::shared_ptr<IServiceCollection> serviceCollection_;
    std::mutex providerMutex_;
    std::shared_ptr<IServiceProvider> _defaultServiceProvider;
};

class DefaultContainer final : public AContainer {
    NORQ_OBJECT(DefaultContainer)
public:
    DefaultContainer() = default;
};

class ContainerManager {
public:
    using ContainerMapType = std::unordered_map<const System::Type*, std::shared_ptr<AContainer>>;

    // Each made once on first access (also under concurrent first access).
    static std::shared_ptr<DefaultContainer> BaseContainer();
    static std::shared_ptr<IServiceProvider> BaseProvider();
    static std::shared_ptr<ContainerMapType> ContainerMap();

    // Registers the container under its class and gives it a new collection; the
    // general error when a container of that class exists.
    static std::shared_ptr<IServiceCollection> CreateCollection(const std::shared_ptr<AContainer>& container);

    // Forgets the registry (and every constructor adapter and the ambient provider);
    // the next reads make fresh values. The old provider is not disposed.
    static void ResetContainer();
};

}  // namespace Norq
