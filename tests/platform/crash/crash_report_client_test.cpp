/*
 * Checks how the crash client is set up on a named scene object and how it refuses bad input. Each
 * Rig places an object "CrashReport" with the component; Initialize then finds it by name,
 * validates the endpoint and fills in the settings the tests read back. Failures must leave the
 * placed component uninitialised, and messages must not give away the endpoint's token.
 */
#include "platform/crash/crash_report_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/engine/application.h"
#include "platform/engine/frame_driver.h"

namespace MarletEngine::CrashReports {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// An accepted token: the refusal cases show that 63 characters or upper-case letters will not do.
const std::string kToken(64, 'a');

// Member order matters: the frame driver is built before the component and destroyed after it. The
// client's static state outlives a Rig, so it is reset at both ends.
struct Rig {
    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<CrashReportClient> placed = SceneObject::Create("CrashReport")->AddComponent<CrashReportClient>();
    Rig() {
        ApplicationSettings settings;
        settings.persistentDataPath = "/data/app";
        Application::Configure(settings);
        CrashReportClient::ResetForTests();
    }
    ~Rig() { CrashReportClient::ResetForTests(); }
};

TEST(CrashReportClientTest, InitializesTheClientOnTheNamedObject) {
    Rig rig;
    auto client = CrashReportClient::Initialize("https://submit.example/acme/" + kToken + "/json",
                                                "${persistentDataPath}/crashes", {{"k", "v"}}, "CrashReport");
    EXPECT_EQ(client, rig.placed);
    EXPECT_TRUE(client->IsInitialized());
    EXPECT_EQ(client->EndpointHost(), "submit.example");
    // The placeholder takes the path configured by Rig, "/data/app".
    EXPECT_EQ(client->DatabasePath(), "/data/app/crashes");
    EXPECT_EQ(client->Attributes().at("k"), "v");
    EXPECT_THAT(client->DumpState(), Not(HasSubstr(kToken)));
    EXPECT_EQ(CrashReportClient::InitializeCount(), 1);
}

// A refused endpoint names its host and never the token.
TEST(CrashReportClientTest, RefusedEndpointsNameTheHostOnly) {
    const std::string bad[] = {
        "http://submit.example/acme/" + kToken + "/json",           // not https
        "https://submit.example/acme/" + kToken.substr(1) + "/json",  // short token
        "https://submit.example/acme/" + std::string(64, 'A') + "/json",
        "https://submit.example/" + kToken + "/json",                // no account
        "https://submit.example/acme/" + kToken + "/json?x=1",
        "https://user:" + kToken + "@submit.example/acme/" + kToken + "/json",
    };
    for (const auto& endpoint : bad) {
        SCOPED_TRACE(endpoint.substr(0, 30));
        // A new Rig for each endpoint, so the check after the catch speaks of this attempt alone.
        Rig rig;
        try {
            CrashReportClient::Initialize(endpoint, "db", {}, "CrashReport");
            ADD_FAILURE() << "accepted";
        } catch (const System::ArgumentException& e) {
            EXPECT_THAT(e.Message(), HasSubstr("submit.example"));
            // Looking for a 16-character prefix also catches a token that is cut short in the
            // message.
            EXPECT_THAT(e.Message(), Not(HasSubstr(kToken.substr(0, 16))));
        }
        EXPECT_FALSE(rig.placed->IsInitialized());
    }
}

TEST(CrashReportClientTest, MissingObjectOrComponentAndScriptedFailures) {
    Rig rig;
    const std::string endpoint = "https://submit.example/acme/" + kToken + "/json";
    EXPECT_THROW(CrashReportClient::Initialize(endpoint, "db", {}, "Nowhere"), System::NullReferenceException);
    SceneObject::Create("Bare");
    EXPECT_THROW(CrashReportClient::Initialize(endpoint, "db", {}, "Bare"), System::NullReferenceException);
    // A scripted failure stays until it is cleared with nullopt; after that the same component
    // initialises normally.
    CrashReportClient::SetFailure("backend down");
    EXPECT_THROW(CrashReportClient::Initialize(endpoint, "db", {}, "CrashReport"), System::InvalidOperationException);
    EXPECT_FALSE(rig.placed->IsInitialized());
    CrashReportClient::SetFailure(std::nullopt);
    EXPECT_NO_THROW(CrashReportClient::Initialize(endpoint, "db", {}, "CrashReport"));
}

}  // namespace
}  // namespace MarletEngine::CrashReports
