/*
 * Gives the interface a type record with nothing added to it.
 */
#include "container/helpers/numerical_center.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::INumericalCenter) {}
