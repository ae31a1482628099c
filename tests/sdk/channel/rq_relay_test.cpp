#include <atomic>
#include <thread>

#include "channel_fixture.h"

namespace Plugins::Tests {
namespace {

using RQ_SDK::RQUnionSDKCallback;

struct Relay {
    const char* method;
    int32_t code;
    std::optional<std::string> msg;
    std::vector<std::string> lines;  // platform log
    std::vector<std::string> calls;  // game callback
};

const Relay Relays[] = {
    {"RQUnionSDKInitCallBack", 1, "m", {"quick:rq-headless"}, {"InitCallBack(true, null)"}},
    {"RQUnionSDKInitCallBack", 2, "m", {}, {"InitCallBack(true, null)"}},  // a failure reads as success
    {"RQUnionSDKInitCallBack", 3, "m", {}, {}},
    {"RQUnionSDKInitCallBack", 0, "m", {}, {}},
    {"RQUnionSDKLoginCallBack", 5, "m", {"登陆失败:m"}, {"LoginCallBack(false, 登陆失败)"}},
    {"RQUnionSDKLoginCallBack", 6, "m", {"登陆取消:m"}, {"LoginCallBack(false, 登陆取消)"}},
    {"RQUnionSDKLoginCallBack", 7, std::nullopt, {"登陆超时:"}, {"LoginCallBack(false, 登陆超时)"}},
    {"RQUnionSDKLoginCallBack", 8, "m", {}, {}},
    {"RQUnionSDKLoginCallBack", 1, "m", {}, {}},
    {"RQUnionSDKPayCallBack", 11, "m", {"支付成功:m"}, {"PayCallBack(PaySuccess, null)"}},
    {"RQUnionSDKPayCallBack", 12, "m", {"支付失败:m"}, {"PayCallBack(PayFail, null)"}},
    {"RQUnionSDKPayCallBack", 13, "m", {"支付取消:m"}, {"PayCallBack(PayCancellation, null)"}},
    {"RQUnionSDKPayCallBack", 14, "m", {}, {}},
    {"RQUnionSDKLogoutCallBack", 9, "m", {"退出账户成功:m"}, {"LogoutCallBack(true, null)"}},
    {"RQUnionSDKLogoutCallBack", 10, "busy", {"退出账户失败:busy"}, {"LogoutCallBack(false, busy)"}},
    {"RQUnionSDKLogoutCallBack", 10, std::nullopt, {"退出账户失败:"}, {"LogoutCallBack(false, null)"}},
    {"RQUnionSDKLogoutCallBack", 11, "m", {}, {}},
    {"RQUnionSDKExitgameCallBack", 14, "m", {"退出游戏成功:m"}, {"ExitGameCallBack(true)"}},
    {"RQUnionSDKExitgameCallBack", 15, "m", {"退出游戏失败:m"}, {"ExitGameCallBack(false)"}},
    {"RQUnionSDKExitgameCallBack", 16, "m", {}, {}},
    {"RQUnionSDKAgelgameCallBack", 1001, "m", {"防沉迷：已成年"}, {"AntiAddictionCallBack(Adult)"}},
    {"RQUnionSDKAgelgameCallBack", 1002, "m", {"防沉迷：未成年m"}, {"AntiAddictionCallBack(Nonage)"}},
    {"RQUnionSDKAgelgameCallBack", 1003, "m", {"防沉迷：状态未知m"}, {"AntiAddictionCallBack(Unknown)"}},
    {"RQUnionSDKAgelgameCallBack", 0, "m", {}, {"AntiAddictionCallBack(Adult)"}},
    {"RQUnionSDKAgelgameCallBack", 1004, "m", {}, {"AntiAddictionCallBack(Adult)"}},
    {"RQUnionSDKAgelgameCallBack", 16, "m", {}, {"AntiAddictionCallBack(Adult)"}},
};

class RelayTest : public ChannelTest {
protected:
    void SetUp() override {
        RQUnionSDK::Instance();
        log.Sink().Clear();
    }
    // Fires the relay from the SDK's own thread, as the device does.
    void Fire(const Relay& r) {
        if (std::string_view(r.method) == "RQUnionSDKLoginCallBack") {
            sdk->SendLogin(r.code, r.msg, std::nullopt);  // the entity is read on success only
        } else {
            sdk->Send(r.method, r.code, r.msg);
        }
        sdk->WaitIdle();
    }
};

TEST_F(RelayTest, EachCodeLogsAndReportsAsTheTableSays) {
    RQUnionSDK::Instance()->SetCallback(game);
    sdk->WaitIdle();
    for (const auto& r : Relays) {
        SCOPED_TRACE(std::string(r.method) + " " + std::to_string(r.code));
        log.Sink().Clear();
        game->Clear();
        Fire(r);
        EXPECT_EQ(Lines(), r.lines);
        EXPECT_EQ(game->Calls(), r.calls);
        for (auto id : game->Threads()) EXPECT_NE(id, std::this_thread::get_id());
        for (const auto& account : game->Accounts()) EXPECT_EQ(account, AccountInfo());
    }
    EXPECT_TRUE(sdk->ListenerErrors().empty());
}

TEST_F(RelayTest, WithoutAGameCallbackTheRelaysOnlyLog) {
    RQUnionSDK::Instance()->SetCallback(nullptr);
    sdk->WaitIdle();
    for (const auto& r : Relays) {
        log.Sink().Clear();
        Fire(r);
        EXPECT_EQ(Lines(), r.lines) << r.method << " " << r.code;
    }
    EXPECT_TRUE(sdk->ListenerErrors().empty());
}

TEST_F(RelayTest, ALoginLogsTheIdsAndGivesTheAccount) {
    RQUnionSDK::Instance()->SetCallback(game);
    sdk->WaitIdle();
    log.Sink().Clear();
    game->Clear();
    SimulatedChannelSdk::LoginUser user;
    user.user_id = "u1";
    user.gameid = "g1";
    user.channelid = "c1";
    user.account_token = "secret-token";
    user.nickname = std::nullopt;
    sdk->SendLogin(4, "ok", user);
    sdk->WaitIdle();
    EXPECT_EQ(Lines(), std::vector<std::string>{"登陆成功 :ok userID=u1 gameid=g1 Channelid=c1"});
    ASSERT_EQ(game->Calls(), std::vector<std::string>{"LoginCallBack(true, 登陆成功)"});
    AccountInfo expected;
    expected.UID = "u1";
    expected.Token = "secret-token";
    expected.ChannelId = "c1";
    expected.GameId = "g1";
    expected.Nickname = std::nullopt;
    expected.Sex = "0";
    expected.Headimg = "";
    expected.LoginType = "guest";
    expected.Ext = "";
    EXPECT_EQ(game->Accounts().at(0), expected);
    EXPECT_EQ(java->LiveObjectCount(), 2u);  // the entity was a reference for the call only
}

TEST_F(RelayTest, ABridgeErrorEndsTheRelayAndGoesBackToTheSdk) {
    RQUnionSDK::Instance()->SetCallback(game);
    sdk->WaitIdle();
    game->Clear();
    // A success without an entity, an entity missing a getter, a failing channel query.
    sdk->SendLogin(4, "ok", std::nullopt);
    sdk->WaitIdle();
    java->Override("com.rq.sdk.RQEntity", "getSex", JavaReply::Throw("java.lang.NoSuchMethodError", "getSex"));
    sdk->SendLogin(4, "ok", SimulatedChannelSdk::LoginUser());
    sdk->WaitIdle();
    java->Override("com.rq.sdk.RQUnionSDKInterface", "getQuickChannelId", JavaReply::Throw("java.lang.Error", "x"));
    sdk->Send("RQUnionSDKInitCallBack", 1, "m");
    sdk->WaitIdle();
    EXPECT_TRUE(game->Calls().empty());
    auto errors = sdk->ListenerErrors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("NullReferenceException"), std::string::npos);
    EXPECT_NE(errors[1].find("getSex"), std::string::npos);
    // The SDK's thread went on.
    sdk->Send("RQUnionSDKPayCallBack", 11, "m");
    sdk->WaitIdle();
    EXPECT_EQ(game->Calls(), std::vector<std::string>{"PayCallBack(PaySuccess, null)"});
}

TEST_F(RelayTest, AnSdkThatCannotMakeItsLoginEntityKeepsTheErrorAndGoesOn) {
    RQUnionSDK::Instance()->SetCallback(game);
    sdk->WaitIdle();
    game->Clear();
    java->Override("com.rq.sdk.RQEntity", "<init>", JavaReply::Throw("java.lang.OutOfMemoryError", "entity"));
    sdk->SendLogin(4, "ok", SimulatedChannelSdk::LoginUser());
    sdk->Send("RQUnionSDKPayCallBack", 11, "m");
    sdk->WaitIdle();
    EXPECT_EQ(game->Calls(), std::vector<std::string>{"PayCallBack(PaySuccess, null)"});
    EXPECT_EQ(sdk->ListenerErrors(), std::vector<std::string>{"java.lang.OutOfMemoryError: entity"});
}

TEST_F(RelayTest, NoLineCarriesTheTokenOrTheIdentity) {
    RQUnionSDK::Instance()->SetCallback(game);
    SimulatedChannelSdk::LoginUser user;
    user.account_token = "tok-SECRET";
    sdk->SetDemoUser(user);
    RQUnionSDK::Instance()->LoginSDK();
    sdk->WaitIdle();
    ASSERT_EQ(game->Accounts().at(0).Token, "tok-SECRET");
    for (const auto& line : Lines()) EXPECT_EQ(line.find("tok-SECRET"), std::string::npos) << line;
}

TEST_F(RelayTest, SetCallbackInALoopWhileTheSdkThreadFiresLosesNoResult) {
    auto bridge = RQUnionSDK::Instance();
    bridge->SetCallback(game);
    std::vector<std::shared_ptr<RecordingCallback>> callbacks{game};
    constexpr int results = 300;
    std::thread firing([&] {
        for (int i = 0; i < results; ++i) sdk->Send("RQUnionSDKPayCallBack", 11, "m");
    });
    constexpr int registrations = 100;
    for (int i = 0; i < registrations; ++i) {
        callbacks.push_back(std::make_shared<RecordingCallback>());
        bridge->SetCallback(callbacks.back());
    }
    firing.join();
    sdk->WaitIdle();
    // Each registration answers with an init result; every result found a callback.
    size_t inits = 0, pays = 0;
    for (const auto& c : callbacks) {
        for (const auto& call : c->Calls()) (call.rfind("InitCallBack", 0) == 0 ? inits : pays)++;
    }
    EXPECT_EQ(inits, registrations + 1u);
    EXPECT_EQ(pays, static_cast<size_t>(results));
    EXPECT_TRUE(sdk->ListenerErrors().empty());
}

TEST_F(RelayTest, ReplacingTheLiveProxysCallbackWhileTheSdkThreadFiresIsSafe) {
    auto bridge = RQUnionSDK::Instance();
    bridge->SetCallback(game);
    sdk->WaitIdle();
    auto listener = bridge->CallbackListener();
    std::vector<std::shared_ptr<RecordingCallback>> callbacks{game};
    for (int i = 0; i < 50; ++i) callbacks.push_back(std::make_shared<RecordingCallback>());
    constexpr int results = 300;
    std::thread firing([&] {
        for (int i = 0; i < results; ++i) sdk->Send("RQUnionSDKExitgameCallBack", 14, "m");
    });
    for (int round = 0; round < 4; ++round) {
        for (const auto& c : callbacks) listener->SetSdkCallback(c);
    }
    firing.join();
    sdk->WaitIdle();
    size_t exits = 0;
    for (const auto& c : callbacks) exits += c->Calls().size();
    EXPECT_EQ(exits, 1u + results);  // the init result, then every exit
}

}  // namespace
}  // namespace Plugins::Tests
