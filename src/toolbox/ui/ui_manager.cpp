/*
 * Registers the UI service interface with the type system, without members.
 */
#include "toolbox/ui/ui_manager.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Game::IUIManager) {}
