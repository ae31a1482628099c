#include "platform/engine/script_component.h"

#include "platform/core/type_builder.h"
#include "platform/engine/host_internal.h"

namespace MarletEngine {

using Norq::Platform::detail::HostAccess;

YieldInstruction::~YieldInstruction() = default;

Routine::Routine(Key, ScriptComponent* owner, System::Collections::IEnumeratorPtr enumerator)
    : owner_(owner), enumerator_(std::move(enumerator)) {}
Routine::~Routine() = default;

ScriptComponent::~ScriptComponent() = default;

std::shared_ptr<Routine> ScriptComponent::StartRoutine(System::Collections::IEnumeratorPtr routine) {
    return HostAccess::StartRoutine(*this, std::move(routine));
}

void ScriptComponent::StopRoutine(const std::shared_ptr<Routine>& routine) {
    if (routine && routine->Owner() == this) HostAccess::StopRoutine(routine);
}

void ScriptComponent::StopRoutine(const System::Collections::IEnumeratorPtr& routine) {
    if (routine) HostAccess::StopRoutineByEnumerator(*this, routine);
}

void ScriptComponent::StopAllRoutines() { HostAccess::StopRoutines(*this); }

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::YieldInstruction) {}
NORQ_TYPE(MarletEngine::WaitSeconds) { b.Base<MarletEngine::YieldInstruction>(); }
NORQ_TYPE(MarletEngine::Routine) { b.Base<MarletEngine::YieldInstruction>(); }
NORQ_TYPE(MarletEngine::ScriptComponent) { b.Base<MarletEngine::Component>(); }
