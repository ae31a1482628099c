/*
 * Pins TryAdd as a call without effect: the collection still counts zero entries after a boxed
 * value is offered, and null arguments raise no error.
 */
#include <gtest/gtest.h>

#include "container/helpers/service_collection_extensional.h"
#include "platform/core/boxing.h"

namespace Norq::Tests {
namespace {

TEST(ServiceCollectionExtensional, TryAddDoesNothing) {
    auto collection = std::make_shared<ServiceCollection>();
    Extensional::ServiceCollectionExtensional::TryAdd(collection, System::Box(1));
    Extensional::ServiceCollectionExtensional::TryAdd(nullptr, nullptr);
    EXPECT_EQ(collection->Count(), 0);
}

}  // namespace
}  // namespace Norq::Tests
