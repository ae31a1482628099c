#pragma once
// Marks by which each module declares its services (on the class) and the service
// references of its classes (on fields and properties). The registrars register the
// marked services and the wiring rule (inject.h) fills the marked members; nothing
// reads a mark at run time.

#include <vector>

#include "container/registration/service_lifetime.h"
#include "platform/core/system.h"
#include "platform/core/type_builder.h"

namespace Norq {

class ServiceAttribute : public System::Attribute {
    NORQ_OBJECT(ServiceAttribute)
public:
    ServiceAttribute();
    explicit ServiceAttribute(ServiceLifetime lifetime);
    ServiceAttribute(ServiceLifetime lifetime, std::vector<const System::Type*> appointInterfaces);

    ServiceLifetime Lifetime() const { return lifetime_; }
    const std::vector<const System::Type*>& AppointInterfaces() const { return appointInterfaces_; }
    bool IsCustom() const { return isCustom_; }
    void SetIsCustom(bool value) { isCustom_ = value; }

private:
    ServiceLifetime lifetime_ = ServiceLifetime::Singleton;
    std::vector<const System::Type*> appointInterfaces_;
    bool isCustom_ = false;
};

// The marks below keep nothing; a Type argument is taken and dropped.
class InjectAttribute : public System::Attribute {
    NORQ_OBJECT(InjectAttribute)
public:
    InjectAttribute();
};

class CodeGeneratorPointAttribute : public System::Attribute {
    NORQ_OBJECT(CodeGeneratorPointAttribute)
public:
    CodeGeneratorPointAttribute();
};

class ILLockAttribute : public System::Attribute {
    NORQ_OBJECT(ILLockAttribute)
public:
    ILLockAttribute();
};

class ScopedAttribute : public System::Attribute {
    NORQ_OBJECT(ScopedAttribute)
public:
    ScopedAttribute();
};

class ContainerAttribute : public System::Attribute {
    NORQ_OBJECT(ContainerAttribute)
public:
    ContainerAttribute();
};

class InContainerAttribute : public System::Attribute {
    NORQ_OBJECT(InContainerAttribute)
public:
    explicit InContainerAttribute(const System::Type* type);
};

class IgnoreServiceInterfaceAttribute : public System::Attribute {
    NORQ_OBJECT(IgnoreServiceInterfaceAttribute)
public:
    explicit IgnoreServiceInterfaceAttribute(const std::vector<const System::Type*>& appointInterfaces);
};

class GraftingSystemLifetimeAttribute : public System::Attribute {
    NORQ_OBJECT(GraftingSystemLifetimeAttribute)
public:
    explicit GraftingSystemLifetimeAttribute(const System::Type* targetLifetimeInterface);
};

class SystemLifetimeAttribute : public System::Attribute {
    NORQ_OBJECT(SystemLifetimeAttribute)
public:
    explicit SystemLifetimeAttribute(const System::Type* type);
};

}  // namespace Norq
