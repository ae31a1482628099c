/*
 * Checks that a switch can be set, overwritten and forgotten through AppContext's static store.
 */
#include <gtest/gtest.h>

#include "platform/core/app_context.h"

namespace {

using System::AppContext;

TEST(AppContext, SwitchesAreSetReadAndForgotten) {
    bool enabled = true;
    EXPECT_FALSE(AppContext::TryGetSwitch("Norq.Tests.Switch", enabled));
    // A failed lookup writes false to its output, which is why enabled starts as true.
    EXPECT_FALSE(enabled);
    AppContext::SetSwitch("Norq.Tests.Switch", true);
    EXPECT_TRUE(AppContext::TryGetSwitch("Norq.Tests.Switch", enabled));
    EXPECT_TRUE(enabled);
    AppContext::SetSwitch("Norq.Tests.Switch", false);
    EXPECT_TRUE(AppContext::TryGetSwitch("Norq.Tests.Switch", enabled));
    EXPECT_FALSE(enabled);
    // Clears the store, so the switch is unknown again.
    AppContext::ResetSwitches();
    EXPECT_FALSE(AppContext::TryGetSwitch("Norq.Tests.Switch", enabled));
}

}  // namespace
