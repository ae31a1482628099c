#include "container/registry/container_manager.h"

#include <functional>
#include <utility>

#include "container/provider/service_provider.h"
#include "container/registry/di_inject_helper.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace Norq {

namespace {

// A value made once on first access. Reset drops it; the next access makes a new one.
template <class T>
class LazySlot {
public:
    explicit LazySlot(std::function<std::shared_ptr<T>()> make) : make_(std::move(make)) {}

    std::shared_ptr<T> Get() {
        std::lock_guard lock(mutex_);
        if (!value_) value_ = make_();
        return value_;
    }
    // The old value, to be let go by the caller outside the lock.
    std::shared_ptr<T> Reset() {
        std::lock_guard lock(mutex_);
        return std::exchange(value_, nullptr);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<T> value_;
    std::function<std::shared_ptr<T>()> make_;
};

struct Registry {
    LazySlot<ContainerManager::ContainerMapType> containerMap{
        [] { return std::make_shared<ContainerManager::ContainerMapType>(); }};
    LazySlot<DefaultContainer> baseContainer{[] {
        auto container = std::make_shared<DefaultContainer>();
        ContainerManager::CreateCollection(container);
        return container;
    }};
    LazySlot<IServiceProvider> baseProvider{[] { return ContainerManager::BaseContainer()->DefaultServiceProvider(); }};
};

Registry& TheRegistry() {
    static Registry* const registry = new Registry();  // never destroyed: read by static destructors
    return *registry;
}

}  // namespace

AContainer::~AContainer() = default;

std::shared_ptr<IServiceProvider> AContainer::DefaultServiceProvider() {
    std::lock_guard lock(providerMutex_);
    if (!_defaultServiceProvider) {
        _defaultServiceProvider = ServiceCollectionContainerBuilderExtensions::BuildServiceProvider(serviceCollection_);
    }
    return _defaultServiceProvider;
}

System::ObjectPtr AContainer::CreateServiceProvider(const System::Type* type) {
    return ContainerManager::BaseProvider()->GetService(type);
}

void AContainer::DestroyServiceProvider() {}
void AContainer::BuilderDefaultProviderBefore() {}
void AContainer::BuilderDefaultProviderAfter() {}

std::shared_ptr<DefaultContainer> ContainerManager::BaseContainer() { return TheRegistry().baseContainer.Get(); }

std::shared_ptr<IServiceProvider> ContainerManager::BaseProvider() { return TheRegistry().baseProvider.Get(); }

std::shared_ptr<ContainerManager::ContainerMapType> ContainerManager::ContainerMap() {
    return TheRegistry().containerMap.Get();
}

std::shared_ptr<IServiceCollection> ContainerManager::CreateCollection(const std::shared_ptr<AContainer>& container) {
    auto collection = std::make_shared<Norq::ServiceCollection>();
    const System::Type* type = container->GetType();
    auto map = ContainerMap();
    if (map->count(type) != 0) {
        throw System::Exception("Current container has a instance , cannot create new instance ! Error Container is " +
                                type->FullName());
    }
    map->emplace(type, container);
    container->BuilderDefaultProviderBefore();
    container->serviceCollection_ = collection;
    container->BuilderDefaultProviderAfter();
    return container->serviceCollection_;
}

void ContainerManager::ResetContainer() {
    auto& registry = TheRegistry();
    // Old values die here, after every lock is let go: their destructors may read the
    // registry again.
    auto oldContainer = registry.baseContainer.Reset();
    auto oldProvider = registry.baseProvider.Reset();
    auto oldMap = registry.containerMap.Reset();
    DiInjectHelper::ClearConstructions();
    DiInjectHelper::SetServiceContext(nullptr);
}

}  // namespace Norq

NORQ_TYPE(Norq::AContainer) {}
NORQ_TYPE(Norq::DefaultContainer) { b.Base<Norq::AContainer>().Ctor<>(); }
