#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/http/http_client.h"
#include "platform/log/engine_log.h"
#include "sdk/ad_helper.h"
#include "sdk/ad_service.h"
#include "support/host_pump.h"
#include "support/test_http_server.h"
#include "toolbox/log/norq_log.h"

namespace Plugins {
namespace {

using Norq::Game::NorqLog;
using Norq::Platform::HttpClient;
using Norq::Testing::HttpRoute;
using Norq::Testing::PumpUntil;
using Norq::Testing::TestHttpServer;

constexpr const char* TestKey = "!#$%&()*+,-./:;<=";

// NowSecond is 123 at the start: 2022-01-01 00:02:03 UTC.
System::DateTime At123() { return System::DateTime(2022, 1, 1, 0, 2, 3, 0, System::DateTimeKind::Utc); }

class AdNoticeTest : public ::testing::Test {
protected:
    AdNoticeTest() {
        server.Route("GET", "/Api/AdReward", HttpRoute{.status = 200, .body = "ok"});
        // Lines under the empty tag are printed nowhere, but its handler sees them.
        NorqLog::GetOrCreateLogConfig("")->SetOnLogHandle(
            System::Action<std::string>([this](std::string text) { untagged.push_back(std::move(text)); }));
    }
    ~AdNoticeTest() override {
        HttpClient::Reset();
        NorqLog::Reset();
    }
    // Pumps until the client has nothing in flight.
    void Settle() { ASSERT_TRUE(PumpUntil(driver, [] { return HttpClient::InFlight() == 0; })); }
    std::vector<std::string> Targets() const {
        std::vector<std::string> targets;
        for (const auto& r : server.Requests()) targets.push_back(r.target);
        return targets;
    }

    Norq::Platform::VirtualFrameDriver driver{At123()};
    TestHttpServer server;
    AdHelper::ScopedSettings settings{server.Url(), TestKey};
    Norq::Platform::ScopedLogCapture log;
    std::vector<std::string> untagged;
};

TEST_F(AdNoticeTest, TheServerReceivesTheSortedSignedQuery) {
    // Signatures computed apart, over the hashed text (each "%26" as "&") and the test key.
    struct Case {
        int64_t user;
        std::optional<int32_t> id, furnId;
        const char* target;
    } cases[] = {
        {42, 3, 7,
         "/Api/AdReward?extra=id=3%26furnId=7&reward_amount=1&reward_name=Ad&trans_id=123&user_id=42"
         "&sign=dcb5da6d39ff9c852c9056c6909384a1"},
        {42, std::nullopt, std::nullopt,
         "/Api/AdReward?extra=&reward_amount=1&reward_name=Ad&trans_id=123&user_id=42"
         "&sign=0921f5d4c8cbfd8aa0cbbddf491b3035"},
        {-5, std::nullopt, 7,
         "/Api/AdReward?extra=%26furnId=7&reward_amount=1&reward_name=Ad&trans_id=123&user_id=-5"
         "&sign=1aa3d29d9dd87681201b819a74455908"},
        {42, 3, std::nullopt,
         "/Api/AdReward?extra=id=3&reward_amount=1&reward_name=Ad&trans_id=123&user_id=42"
         "&sign=3a9c8a84d8bc58e56dfbf9da0bfbe754"},
    };
    for (const auto& c : cases) {
        const size_t before = server.RequestCount();
        AdHelper::NotificationServerWatchAdSuccess(c.user, c.id, c.furnId);
        Settle();
        ASSERT_EQ(server.RequestCount(), before + 1);
        auto request = server.Requests().back();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.body, "");
    }
    EXPECT_EQ(log.Sink().Texts(), std::vector<std::string>(4, "200"));  // the status, bare
}

TEST_F(AdNoticeTest, NoticesSentTogetherCarryTheirOwnPairsAndSignatures) {
    AdHelper::NotificationServerWatchAdSuccess(1);
    AdHelper::NotificationServerWatchAdSuccess(2, 5);
    Settle();
    auto targets = Targets();
    ASSERT_EQ(targets.size(), 2u);
    std::sort(targets.begin(), targets.end());
    for (const auto& t : targets) {
        EXPECT_EQ(std::count(t.begin(), t.end(), '&'), 5) << t;  // five pairs, then the signature
        const std::string sign = t.substr(t.find("&sign=") + 6);
        EXPECT_EQ(sign.size(), 32u);
        EXPECT_EQ(sign.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    EXPECT_NE(targets[0].substr(targets[0].find("&sign=")), targets[1].substr(targets[1].find("&sign=")));
}

TEST_F(AdNoticeTest, OnlyTheStatusAndUnprintedLinesWithoutTheQueryAreWritten) {
    server.Route("GET", "/Api/AdReward", HttpRoute{.status = 500, .body = "down"});
    AdHelper::NotificationServerWatchAdSuccess(42, 3, 7);
    Settle();
    EXPECT_EQ(log.Sink().Texts(), std::vector<std::string>{"500"});
    EXPECT_EQ(untagged, (std::vector<std::string>{"field.Name => user_id", "field.Name => trans_id",
                                                  "field.Name => reward_amount", "field.Name => reward_name",
                                                  "field.Name => extra", "URL : " + server.Url("/Api/AdReward")}));
    for (const auto& line : untagged) EXPECT_EQ(line.find(TestKey), std::string::npos);
}

TEST_F(AdNoticeTest, ARefusedConnectionWritesNothingAndRaisesNothing) {
    AdHelper::ScopedSettings closed{"http://127.0.0.1:" + std::to_string(TestHttpServer::ClosedPort()), TestKey};
    EXPECT_NO_THROW(AdHelper::NotificationServerWatchAdSuccess(42));
    Settle();
    EXPECT_TRUE(log.Sink().Texts().empty());
}

// A server that accepts and never answers: the notice ends at the client's default
// time-out, writing nothing.
TEST_F(AdNoticeTest, ASilentServerEndsTheNoticeAtTheDefaultTimeOut) {
    HttpClient::SetDefaultTimeout(1);
    server.Route("GET", "/Api/AdReward", HttpRoute{.delay = std::chrono::hours(1)});
    AdHelper::NotificationServerWatchAdSuccess(42);
    EXPECT_EQ(HttpClient::InFlight(), 1u);
    Settle();
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(log.Sink().Texts().empty());
}

TEST_F(AdNoticeTest, ABadAddressOrNoKeyFailsBeforeAnythingIsSent) {
    {
        AdHelper::ScopedSettings bad{"not an address", TestKey};
        EXPECT_THROW(AdHelper::NotificationServerWatchAdSuccess(42), System::FormatException);
    }
    {
        AdHelper::ScopedSettings noKey{server.Url(), ""};
        try {
            AdHelper::NotificationServerWatchAdSuccess(42);
            FAIL();
        } catch (const System::InvalidOperationException& e) {
            EXPECT_EQ(e.Message(), "The ad-reward signing key is not set");
        }
    }
    EXPECT_EQ(HttpClient::InFlight(), 0u);
    Settle();
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(log.Sink().Texts().empty());
}

TEST(AdHelperSign, IsLowerCaseMd5AsInRfc1321) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : vectors) EXPECT_EQ(AdHelper::Sign(text), hex);
}

TEST(AdHelperSettings, AKeyOfTheWrongFormIsRefusedWithoutShowingIt) {
    for (const char* key : {"short!", "abcdefghijklmnopq", "!#$%&()*+,-./:;<=>"}) {
        try {
            AdHelper::ScopedSettings s{"http://127.0.0.1:1", key};
            FAIL() << "accepted";
        } catch (const System::ArgumentException& e) {
            EXPECT_EQ(std::string(e.what()).find(key), std::string::npos);
        }
    }
    EXPECT_EQ(AdHelper::BaseUrl().rfind("http://", 0), 0u);
}

class FailingHandle : public ILoadAdAfterHandle, public IWatchAdAfterHandle {
public:
    std::optional<std::string> AdConfig() const override { ADD_FAILURE(); return std::nullopt; }
    void LoadedAdComplete() override { ADD_FAILURE(); }
    void LoadedAdFail() override { ADD_FAILURE(); }
    void LoadedAdFail(const std::optional<std::string>&) override { ADD_FAILURE(); }
    void WatchAdComplete() override { ADD_FAILURE(); }
    void WatchAdCancel() override { ADD_FAILURE(); }
    void WatchAdError(const std::optional<std::string>&) override { ADD_FAILURE(); }
};

TEST(AdServiceTest, TouchesNoHandle) {
    auto handle = std::make_shared<FailingHandle>();
    AdService service;
    service.InitAd();
    service.LoadAd(handle);
    service.WatchAd(handle);
    EXPECT_EQ(handle.use_count(), 1);
}

}  // namespace
}  // namespace Plugins
