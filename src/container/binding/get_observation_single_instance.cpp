/*
 * An empty answer from the hook is returned as it is; the base provider is not asked as a second
 * choice.
 */
#include "container/binding/get_observation_single_instance.h"

#include "container/registry/container_manager.h"

namespace Norq {

System::Func<System::ObjectPtr, const System::Type*> GetObservationSingleInstance::OnGetInstance;

System::ObjectPtr GetObservationSingleInstance::GetSingleInstance(const System::Type* type) {
    if (OnGetInstance) return OnGetInstance(type);
    return ContainerManager::BaseProvider()->GetService(type);
}

}  // namespace Norq
