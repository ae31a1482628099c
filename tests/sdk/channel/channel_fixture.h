#pragma once
// The channel bridge over the simulated channel SDK, on a headless Java runtime.

#include <gtest/gtest.h>

#include "platform/java/headless_java_runtime.h"
#include "platform/log/engine_log.h"
#include "platform/sdks/simulated_channel_sdk.h"
#include "sdk/channel/rq_union_sdk.h"
#include "support/recording_callback.h"

namespace Plugins::Tests {

using Norq::Platform::HeadlessJavaRuntime;
using Norq::Platform::JavaException;
using Norq::Platform::JavaReply;
using Norq::Platform::ScopedJavaRuntime;
using Norq::Platform::ScopedLogCapture;
using Norq::Platform::SimulatedChannelSdk;
using RQ_SDK::RQUnionSDK;

class ChannelTest : public ::testing::Test {
protected:
    void TearDown() override {
        sdk->WaitIdle();
        RQUnionSDK::ResetForTests();
    }
    std::vector<std::string> Lines() const { return log.Sink().Texts(); }
    std::vector<std::string> Calls() const { return java->CallTexts(); }

    std::shared_ptr<HeadlessJavaRuntime> java = HeadlessJavaRuntime::Create();
    ScopedJavaRuntime scope{java};
    std::unique_ptr<SimulatedChannelSdk> sdk = SimulatedChannelSdk::Install(java);
    std::shared_ptr<RecordingCallback> game = std::make_shared<RecordingCallback>();
    mutable ScopedLogCapture log;
};

}  // namespace Plugins::Tests
