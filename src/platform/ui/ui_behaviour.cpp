/*
 * Gives the component base its out-of-line destructor and registers ScriptComponent as its base
 * type.
 */
#include "platform/ui/ui_behaviour.h"

#include "platform/core/type_builder.h"

namespace MarletEngine::EventSystems {
UIBehaviour::~UIBehaviour() = default;
}  // namespace MarletEngine::EventSystems

NORQ_TYPE(MarletEngine::EventSystems::UIBehaviour) { b.Base<MarletEngine::ScriptComponent>(); }
