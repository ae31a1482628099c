/*
 * Checks the marks that describe services. One test covers the values a ServiceAttribute keeps: a
 * singleton lifetime, no interfaces and not custom unless told otherwise. The other walks over the
 * mark types and checks through their type records that each derives from Attribute and sits in
 * the Norq namespace.
 */
#include <gtest/gtest.h>

#include "container/marks/service_marks.h"

namespace Norq::Tests {
namespace {

TEST(ServiceAttribute, KeepsLifetimeAndInterfaces) {
    ServiceAttribute plain;
    EXPECT_EQ(plain.Lifetime(), ServiceLifetime::Singleton);
    EXPECT_TRUE(plain.AppointInterfaces().empty());
    EXPECT_FALSE(plain.IsCustom());

    ServiceAttribute scoped(ServiceLifetime::Scoped, {System::TypeOf<System::Object>()});
    EXPECT_EQ(scoped.Lifetime(), ServiceLifetime::Scoped);
    // An assertion rather than an expectation, so the test stops here if the interface list has
    // another size.
    ASSERT_EQ(scoped.AppointInterfaces().size(), 1u);
    scoped.SetIsCustom(true);
    EXPECT_TRUE(scoped.IsCustom());
}

TEST(ServiceMarks, AreAttributesARecordCanCarry) {
    const System::Type* attribute = System::TypeOf<System::Attribute>();
    for (const System::Type* t : {System::TypeOf<ServiceAttribute>(), System::TypeOf<InjectAttribute>(),
                                  System::TypeOf<CodeGeneratorPointAttribute>(), System::TypeOf<ILLockAttribute>(),
                                  System::TypeOf<InContainerAttribute>(), System::TypeOf<SystemLifetimeAttribute>()}) {
        EXPECT_TRUE(attribute->IsAssignableFrom(t)) << t->FullName();
        EXPECT_EQ(t->Namespace(), "Norq");
    }
    // Creating the mark from its type record, without arguments, must give the same default
    // lifetime as constructing it directly.
    auto made = System::TypeOf<ServiceAttribute>()->CreateInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<ServiceAttribute>(made)->Lifetime(), ServiceLifetime::Singleton);
}

}  // namespace
}  // namespace Norq::Tests
