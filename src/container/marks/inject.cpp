/*
 * Makes provider fields from the ambient service context or the base provider, whichever is
 * current at the moment of the call.
 */
#include "container/marks/inject.h"

#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"

namespace Norq {

InjectProvider InjectProvider::FromServiceContext() { return InjectProvider(DiInjectHelper::ServiceContext()); }

InjectProvider InjectProvider::FromBaseProvider() { return InjectProvider(ContainerManager::BaseProvider()); }

}  // namespace Norq
