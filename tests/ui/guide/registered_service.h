#pragma once
// Registers a service as the toolbox registrar does: a factory that sets the ambient
// provider slot around the constructor.

#include <memory>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"

namespace Norq::GuideTests {

template <class TService, class TImplementation>
void AddRegisteredSingleton() {
    ServiceCollectionDescriptorExtensions::TryAddSingleton<TService>(
        ContainerManager::BaseContainer()->ServiceCollection(), [](const std::shared_ptr<IServiceProvider>& provider) {
            DiInjectHelper::SetServiceContext(provider);
            struct Reset {
                ~Reset() { DiInjectHelper::SetServiceContext(nullptr); }
            } reset;
            return std::shared_ptr<TService>(std::make_shared<TImplementation>());
        });
}

}  // namespace Norq::GuideTests
