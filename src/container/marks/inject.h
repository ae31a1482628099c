#pragma once
// The wiring rule of marked service references, written by hand in each class:
//
//   class AudioPool {
//       Norq::InjectProvider _serviceProviderField_AudioPool = Norq::InjectProvider::FromBaseProvider();
//       Norq::InjectProperty<ObjectPoolManger> _objectPoolManger;           // a marked property
//       std::shared_ptr<ITimer> _timer = _serviceProviderField_AudioPool.Resolve<ITimer>();  // a marked field
//   public:
//       const std::shared_ptr<ObjectPoolManger>& ObjectPoolManger() {
//           return _objectPoolManger.Get(_serviceProviderField_AudioPool);
//       }
//   };
//
// The provider field is declared before the marked fields, so it is set first and the
// fields resolve in declaration order, after the base constructor and before the
// constructor body. Classes a registrar constructs take FromServiceContext(), every
// other class FromBaseProvider(); components resolve their fields when they wake.

#include <memory>

#include "container/abstractions/service_provider.h"
#include "container/provider/service_provider_service_extensions.h"

namespace Norq {

// The provider field. It never owns the provider, which owns the singletons that keep
// one: a pointer with an owner (the container's scope handles too) is kept weakly, and
// one that owns nothing is kept as it is.
class InjectProvider {
public:
    InjectProvider() = default;
    explicit InjectProvider(const std::shared_ptr<IServiceProvider>& provider) {
        if (provider && provider.use_count() == 0) {
            unowned_ = provider;
        } else {
            provider_ = provider;
        }
    }

    // The ambient slot DiInjectHelper::ServiceContext(): the provider building this object.
    static InjectProvider FromServiceContext();
    // ContainerManager::BaseProvider().
    static InjectProvider FromBaseProvider();

    // Empty when none was set or it is gone.
    std::shared_ptr<IServiceProvider> Provider() const { return unowned_ ? unowned_ : provider_.lock(); }

    // GetRequiredService of T on the provider; its error when T cannot be resolved.
    template <class T>
    std::shared_ptr<T> Resolve() const {
        return ServiceProviderServiceExtensions::GetRequiredService<T>(Provider());
    }

private:
    std::weak_ptr<IServiceProvider> provider_;
    std::shared_ptr<IServiceProvider> unowned_;  // owns nothing
};

// A marked property: resolves on its first read and keeps the service.
template <class T>
class InjectProperty {
public:
    const std::shared_ptr<T>& Get(const InjectProvider& provider) {
        if (!_value) _value = provider.template Resolve<T>();
        return _value;
    }
    // The kept service, without resolving (empty before the first read).
    const std::shared_ptr<T>& Value() const { return _value; }

private:
    std::shared_ptr<T> _value;
};

}  // namespace Norq
