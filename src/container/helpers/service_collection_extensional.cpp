/*
 * Takes a collection and an object and leaves both untouched.
 */
#include "container/helpers/service_collection_extensional.h"

namespace Norq::Extensional {

void ServiceCollectionExtensional::TryAdd(const std::shared_ptr<IServiceCollection>&, const System::ObjectPtr&) {}

}  // namespace Norq::Extensional
