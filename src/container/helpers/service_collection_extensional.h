#pragma once
// An extension entry on a service collection that does nothing.

#include <memory>

#include "container/registration/service_collection.h"

namespace Norq::Extensional {

class ServiceCollectionExtensional {
public:
    static void TryAdd(const std::shared_ptr<IServiceCollection>& serviceCollection, const System::ObjectPtr& obj);
};

}  // namespace Norq::Extensional
