#pragma once
// The value a constructor parameter takes when no service fills it.

#include "platform/core/type.h"

namespace Norq {

struct ParameterDefaultValue {
    // False when the parameter declares no default. An empty declared default of a
    // (non-nullable) value type becomes that type's zero value.
    static bool TryGetDefaultValue(const System::ParameterInfo& parameter, System::ObjectPtr& defaultValue);
};

}  // namespace Norq
