#pragma once
// The publisher bridge over the simulated publisher SDK, on a headless Java runtime.
// The login users' token, identity number and legal name never show in a failure
// message: texts that may hold them go through Redact, accounts print redacted.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/java/headless_java_runtime.h"
#include "platform/log/engine_log.h"
#include "platform/sdks/simulated_publisher_sdk.h"
#include "sdk/publisher/selvane_sdk.h"
#include "support/recording_callback.h"

namespace Plugins {

namespace Tests {

inline const char* const Secrets[][2] = {
    {"tok-SECRET-1", "<token>"},    {"ID-SECRET-2", "<identity>"},     {"NAME-SECRET-3", "<name>"},
    {"demo-token", "<demo token>"}, {"demo-identity", "<demo identity>"}, {"演示用户", "<demo name>"},
};

// The text with every test secret replaced by its label.
inline std::string Redact(std::string text) {
    for (const auto& [secret, label] : Secrets) {
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
            text.replace(at, std::string_view(secret).size(), label);
        }
    }
    return text;
}

inline const char* NameOf(Norq::Platform::LogChannel channel) {
    switch (channel) {
        case Norq::Platform::LogChannel::Info: return "Info";
        case Norq::Platform::LogChannel::Warning: return "Warning";
        case Norq::Platform::LogChannel::Error: return "Error";
    }
    return "?";
}

inline bool HoldsASecret(const std::string& text) { return Redact(text) != text; }

// A user whose token, identity number and name are the test secrets.
inline Norq::Platform::SimulatedPublisherSdk::LoginUser SecretUser() {
    Norq::Platform::SimulatedPublisherSdk::LoginUser user;
    user.uid = "u1";
    user.token = "tok-SECRET-1";
    user.login_time = 1700000000123;
    user.identity = "ID-SECRET-2";
    user.real_name = "NAME-SECRET-3";
    user.age = 31;
    return user;
}

}  // namespace Tests

// How gtest prints an account (found by argument-dependent lookup).
inline void PrintTo(const AccountInfo& a, std::ostream* os) {
    auto text = [](const std::optional<std::string>& t) { return t ? "\"" + Tests::Redact(*t) + "\"" : "null"; };
    *os << "{UID " << text(a.UID) << ", Token " << text(a.Token) << ", Login_time " << a.Login_time << ", Identity "
        << text(a.Identity) << ", Real_name " << text(a.Real_name) << ", Age " << a.Age << ", ChannelId "
        << text(a.ChannelId) << ", GameId " << text(a.GameId) << ", Nickname " << text(a.Nickname) << ", Sex "
        << text(a.Sex) << ", Headimg " << text(a.Headimg) << ", LoginType " << text(a.LoginType) << ", Ext "
        << text(a.Ext) << "}";
}

namespace Tests {

using Norq::Platform::HeadlessJavaRuntime;
using Norq::Platform::JavaException;
using Norq::Platform::JavaReply;
using Norq::Platform::LogChannel;
using Norq::Platform::ScopedJavaRuntime;
using Norq::Platform::ScopedLogCapture;
using Norq::Platform::SimulatedPublisherSdk;
using SelvaneSDK::SDKCallBack;
using SelvaneSDK::SDKGameAccountParam;
using SelvaneSDK::SDKLoginUser;
using SelvaneSDK::SDKPayParam;
using Bridge = SelvaneSDK::SelvaneSDK;

class PublisherTest : public ::testing::Test {
protected:
    void TearDown() override {
        sdk->WaitIdle();
        Bridge::ResetForTests();
    }
    std::vector<std::string> Lines() const { return log.Sink().Texts(); }
    std::vector<std::string> Calls() const { return java->CallTexts(); }
    // The bridge, made and idle, with its creation's calls and lines cleared.
    std::shared_ptr<Bridge> Made() {
        auto bridge = Bridge::Instance();
        sdk->WaitIdle();
        java->ClearCalls();
        log.Sink().Clear();
        return bridge;
    }

    std::shared_ptr<HeadlessJavaRuntime> java = HeadlessJavaRuntime::Create();
    ScopedJavaRuntime scope{java};
    std::unique_ptr<SimulatedPublisherSdk> sdk = SimulatedPublisherSdk::Install(java);
    std::shared_ptr<RecordingCallback> game = std::make_shared<RecordingCallback>();
    mutable ScopedLogCapture log;
};

}  // namespace Tests
}  // namespace Plugins
