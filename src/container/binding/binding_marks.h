/*
 * Declares an enum and a family of attribute classes that differ only in name and in the
 * constructor arguments they accept. Every class derives directly from System::Attribute and adds
 * no fields. Their type records are in the .cpp, so a new mark needs an entry there as well as a
 * class here.
 */
#pragma once
// Marks of observer links, for a code generator; each takes its arguments and keeps
// none. Nothing in the running system carries or reads them.

#include <cstdint>
#include <string>

#include "platform/core/system.h"
#include "platform/core/type_builder.h"

namespace Norq {

// The numbers are written out and the width is fixed, so reordering the names does not change a
// value.
enum class ModelType : int32_t {
    SingleInstance = 0,
    NumerousInstance = 1,
    ScopedInstance = 2,
};

class ObservationAttribute : public System::Attribute {
    NORQ_OBJECT(ObservationAttribute)
public:
    // Explicit, so a bare ModelType does not turn into a mark by itself.
    explicit ObservationAttribute(ModelType modelType);
    ObservationAttribute(ModelType modelType, bool isInject);
};

class BindingAttribute : public System::Attribute {
    NORQ_OBJECT(BindingAttribute)
public:
    BindingAttribute(const System::Type* targetType, const std::string& targetTypeMemberName);
    BindingAttribute(const System::Type* targetType, const std::string& targetTypeMemberName,
                     const std::string& bindingToSelfMemberName);
    // Names the member by number instead of by text. A scoped enum value has to be cast to int32_t
    // to reach this overload.
    BindingAttribute(const System::Type* targetType, int32_t targetTypeMemberName);
    BindingAttribute(const System::Type* targetType, int32_t targetTypeMemberName,
                     const std::string& bindingToSelfMemberName, const System::Type* type);
};

class BindingOnAnyDataChangeAttribute : public System::Attribute {
    NORQ_OBJECT(BindingOnAnyDataChangeAttribute)
public:
    explicit BindingOnAnyDataChangeAttribute(const System::Type* type);
};

class BindingTheMethodAttribute : public System::Attribute {
    NORQ_OBJECT(BindingTheMethodAttribute)
public:
    BindingTheMethodAttribute(const System::Type* type, const std::string& propertyName);
    BindingTheMethodAttribute(const System::Type* type, int32_t key);
};

class CustomGetBindingInstanceAttribute : public System::Attribute {
    NORQ_OBJECT(CustomGetBindingInstanceAttribute)
public:
    CustomGetBindingInstanceAttribute();
};

class IgnoreDataAttribute : public System::Attribute {
    NORQ_OBJECT(IgnoreDataAttribute)
public:
    IgnoreDataAttribute();
};

class OnBindingAttribute : public System::Attribute {
    NORQ_OBJECT(OnBindingAttribute)
public:
    OnBindingAttribute();
};

class OnUnbindingAttribute : public System::Attribute {
    NORQ_OBJECT(OnUnbindingAttribute)
public:
    OnUnbindingAttribute();
};

}  // namespace Norq

// Stands outside the namespace with the qualified name, like the matching NORQ_TYPE_EXTERN in the
// .cpp.
NORQ_DECLARE_TYPE(Norq::ModelType)
