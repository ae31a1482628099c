/*
 * Registers the version-check interface with the type system, describing no members.
 */
#include "startup/version_service.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(Main::Services::IVersionService) {}
