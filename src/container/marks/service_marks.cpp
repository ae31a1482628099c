/*
 * Defines the type records and constructors of the service marks. ServiceAttribute is the one mark
 * here that stores its arguments; the others exist to be named on a class or member. The records
 * tie each mark to System::Attribute.
 */
#include "container/marks/service_marks.h"

namespace Norq {

// Only parameterless constructors are on the records: nothing builds these marks by reflection.
NORQ_TYPE(Norq::ServiceAttribute) {
    b.Base<System::Attribute>().Ctor<>();
}
NORQ_TYPE(Norq::InjectAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Norq::CodeGeneratorPointAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Norq::ILLockAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Norq::ScopedAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Norq::ContainerAttribute) { b.Base<System::Attribute>().Ctor<>(); }
// This mark and the three after it have no parameterless constructor, so their records name the
// base alone.
NORQ_TYPE(Norq::InContainerAttribute) { b.Base<System::Attribute>(); }
NORQ_TYPE(Norq::IgnoreServiceInterfaceAttribute) { b.Base<System::Attribute>(); }
NORQ_TYPE(Norq::GraftingSystemLifetimeAttribute) { b.Base<System::Attribute>(); }
NORQ_TYPE(Norq::SystemLifetimeAttribute) { b.Base<System::Attribute>(); }

ServiceAttribute::ServiceAttribute() = default;
// The interface list stays empty with this constructor, and without a lifetime argument the
// default is Singleton.
ServiceAttribute::ServiceAttribute(ServiceLifetime lifetime) : lifetime_(lifetime) {}
ServiceAttribute::ServiceAttribute(ServiceLifetime lifetime, std::vector<const System::Type*> appointInterfaces)
    : lifetime_(lifetime), appointInterfaces_(std::move(appointInterfaces)) {}

InjectAttribute::InjectAttribute() = default;
CodeGeneratorPointAttribute::CodeGeneratorPointAttribute() = default;
ILLockAttribute::ILLockAttribute() = default;
ScopedAttribute::ScopedAttribute() = default;
ContainerAttribute::ContainerAttribute() = default;
// The argument is left unnamed because nothing is kept from it; the same holds for the three
// constructors below.
InContainerAttribute::InContainerAttribute(const System::Type*) {}
IgnoreServiceInterfaceAttribute::IgnoreServiceInterfaceAttribute(const std::vector<const System::Type*>&) {}
GraftingSystemLifetimeAttribute::GraftingSystemLifetimeAttribute(const System::Type*) {}
SystemLifetimeAttribute::SystemLifetimeAttribute(const System::Type*) {}

}  // namespace Norq
