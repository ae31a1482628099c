/*
 * Tests where GetSingleInstance takes its answer from: the OnGetInstance hook when one is set,
 * otherwise the base container's provider. Both are static, so the fixture resets the container
 * around each test and removes the hook afterwards.
 */
#include <gtest/gtest.h>

#include "container/binding/get_observation_single_instance.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/core/boxing.h"
#include "platform/core/type_builder.h"

namespace Norq::Tests {

class Model : public virtual System::Object {
    NORQ_OBJECT(Model)
public:
    Model() = default;
};
class Unregistered : public virtual System::Object {
    NORQ_OBJECT(Unregistered)
};

// Registers the default constructor, which gives the container one to build Model with.
NORQ_TYPE(Norq::Tests::Model) { b.Ctor<>(); }
NORQ_TYPE(Norq::Tests::Unregistered) {}

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ContainerManager::ResetContainer(); }
    void TearDown() override {
        // The hook in HookAnswersFirst captures locals by reference, so it must not outlive that
        // test.
        GetObservationSingleInstance::OnGetInstance = nullptr;
        ContainerManager::ResetContainer();
    }
};

TEST_F(SingleInstanceTest, BaseProviderAnswersWithoutAHook) {
    ServiceCollectionDescriptorExtensions::TryAddSingleton(ContainerManager::BaseContainer()->ServiceCollection(),
                                                           System::TypeOf<Model>(), System::TypeOf<Model>());
    auto model = GetObservationSingleInstance::GetSingleInstance(System::TypeOf<Model>());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(GetObservationSingleInstance::GetSingleInstance(System::TypeOf<Model>()), model);
    // An unregistered type gives null and no exception.
    EXPECT_EQ(GetObservationSingleInstance::GetSingleInstance(System::TypeOf<Unregistered>()), nullptr);
}

TEST_F(SingleInstanceTest, HookAnswersFirst) {
    auto answer = System::Box(7);
    const System::Type* asked = nullptr;
    GetObservationSingleInstance::OnGetInstance = [&](const System::Type* type) {
        asked = type;
        return answer;
    };
    // Asks for a type the container does not know, so the answer can have come from the hook
    // alone. It is a boxed 7, not an Unregistered: the hook's result is passed on without a type
    // check.
    EXPECT_EQ(GetObservationSingleInstance::GetSingleInstance(System::TypeOf<Unregistered>()), answer);
    EXPECT_EQ(asked, System::TypeOf<Unregistered>());
}

}  // namespace
}  // namespace Norq::Tests
