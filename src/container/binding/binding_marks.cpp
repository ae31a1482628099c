/*
 * Holds the type records and constructors of the marks declared in the header. The records give
 * each mark its attribute base, and those of some marks also list constructors. The constructor
 * bodies are empty, so a mark built from a type, a name or a key is no different afterwards from
 * one built with other values.
 */
#include "container/binding/binding_marks.h"

#include "platform/core/type_builder.h"

NORQ_TYPE_EXTERN(Norq::ModelType) {}

namespace Norq {

// Both constructors are on record here, as their arguments are an enum and a bool; a new overload
// needs its own Ctor line to be listed.
NORQ_TYPE(Norq::ObservationAttribute) {
    b.Base<System::Attribute>()
        .Ctor<ModelType>({System::Param("modelType")})
        .Ctor<ModelType, bool>({System::Param("modelType"), System::Param("isInject")});
}
// Constructors taking types stay off the records: nothing builds these marks by reflection.
NORQ_TYPE(Norq::BindingAttribute) { b.Base<System::Attribute>(); }
NORQ_TYPE(Norq::BindingOnAnyDataChangeAttribute) { b.Base<System::Attribute>(); }
NORQ_TYPE(Norq::BindingTheMethodAttribute) { b.Base<System::Attribute>(); }
// This mark and the three after it take no arguments, so their constructor can go on record.
NORQ_TYPE(Norq::CustomGetBindingInstanceAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Norq::IgnoreDataAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Norq::OnBindingAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Norq::OnUnbindingAttribute) { b.Base<System::Attribute>().Ctor<>(); }

// The parameters stay unnamed because nothing reads them.
ObservationAttribute::ObservationAttribute(ModelType) {}
ObservationAttribute::ObservationAttribute(ModelType, bool) {}
BindingAttribute::BindingAttribute(const System::Type*, const std::string&) {}
BindingAttribute::BindingAttribute(const System::Type*, const std::string&, const std::string&) {}
BindingAttribute::BindingAttribute(const System::Type*, int32_t) {}
BindingAttribute::BindingAttribute(const System::Type*, int32_t, const std::string&, const System::Type*) {}
BindingOnAnyDataChangeAttribute::BindingOnAnyDataChangeAttribute(const System::Type*) {}
BindingTheMethodAttribute::BindingTheMethodAttribute(const System::Type*, const std::string&) {}
BindingTheMethodAttribute::BindingTheMethodAttribute(const System::Type*, int32_t) {}
CustomGetBindingInstanceAttribute::CustomGetBindingInstanceAttribute() = default;
IgnoreDataAttribute::IgnoreDataAttribute() = default;
OnBindingAttribute::OnBindingAttribute() = default;
OnUnbindingAttribute::OnUnbindingAttribute() = default;

}  // namespace Norq
