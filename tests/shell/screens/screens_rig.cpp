/*
 * Registers the fake version service with its interface and default constructor.
 */
#include "screens_rig.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(ShellTests::FakeVersionService) { b.Interfaces<Main::Services::IVersionService>().Ctor<>(); }
