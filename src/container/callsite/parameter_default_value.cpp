#include "container/callsite/parameter_default_value.h"

namespace Norq {

bool ParameterDefaultValue::TryGetDefaultValue(const System::ParameterInfo& parameter,
                                               System::ObjectPtr& defaultValue) {
    defaultValue = nullptr;
    if (!parameter.HasDefaultValue) return false;
    defaultValue = parameter.DefaultValue;
    const System::Type* type = parameter.ParameterType;
    if (!defaultValue && type && type->IsValueType() && !type->IsNullable()) defaultValue = type->GetDefaultValue();
    // A default declared for a nullable enumeration is boxed with its C++ type when
    // the record is built, so it is already of the enumeration.
    return true;
}

}  // namespace Norq
