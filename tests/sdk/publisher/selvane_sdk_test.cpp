/*
 * Tests the bridge itself: how its one instance is made and registers a proxy with Java, which
 * static Java call a request turns into, what is refused and how outcomes come back. Requests are
 * compared with the recorded Java calls, while outcomes arrive on the simulated SDK's thread and
 * are read after waiting for it to go idle. Making the bridge already causes an initSuccess, so a
 * test that counts calls or results has to let that pass before it sets the game's callback. The
 * last test reaches the same bridge through SDKService.
 */
#include <functional>
#include <thread>

#include "publisher_fixture.h"
#include "sdk/sdk_service.h"

namespace Plugins::Tests {
namespace {

// Recorded once per attempt to make the bridge, including an attempt that fails.
constexpr const char* Registration =
    "com.marlet.player.SelvaneActivity.setSDKCallback(proxy com.marlet.player.SelvaneCallback)";

// The recorded form of a static call on the SDK's helper: Helper("exit()") gives
// "com.tarnwick.sdk.SDKHelper.exit()".
std::string Helper(const std::string& call) { return "com.tarnwick.sdk.SDKHelper." + call; }

TEST_F(PublisherTest, InstanceIsMadeOnceAndRegistersItsProxyOnce) {
    auto a = Bridge::Instance();
    auto b = Bridge::Instance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(Calls(), std::vector<std::string>{Registration});
    auto proxy = sdk->Listener();
    ASSERT_NE(proxy, nullptr);
    // SetCallback only hands the game's callback to that proxy.
    a->SetCallback(game);
    // Null takes the game's callback away but leaves the proxy registered with Java.
    a->SetCallback(nullptr);
    a->SetCallback(game);
    EXPECT_EQ(Calls(), std::vector<std::string>{Registration});
    EXPECT_EQ(sdk->Listener(), proxy);
    // The proxy Java knows is the C++ SDKCallBack object itself, and it holds the callback that
    // was set last.
    EXPECT_EQ(std::dynamic_pointer_cast<SDKCallBack>(proxy)->SdkCallback(), game);
}

TEST_F(PublisherTest, FirstReadsFromSeveralThreadsAtOnceMakeOneBridge) {
    // Sized up front, so each thread can write its own slot through a reference that stays valid,
    // without a lock.
    std::vector<std::shared_ptr<Bridge>> seen(4);
    std::vector<std::thread> readers;
    for (auto& s : seen) readers.emplace_back([&s] { s = Bridge::Instance(); });
    for (auto& r : readers) r.join();
    for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
    // The equal pointers alone would not reveal a second bridge that was made and thrown away; its
    // extra registration would.
    EXPECT_EQ(Calls(), std::vector<std::string>{Registration});
}

TEST_F(PublisherTest, AFailedCreationIsTriedAgainOnTheNextRead) {
    bool refuse = true;
    java->Override("com.marlet.player.SelvaneActivity", "setSDKCallback", [&](Norq::Platform::HeadlessCall&) {
        // std::exchange hands back the old value and stores false, so the first registration
        // throws and later ones go through.
        if (std::exchange(refuse, false)) throw JavaException("java.lang.IllegalStateException", "activity not ready");
        return Norq::Platform::HeadlessValue();
    });
    EXPECT_THROW(Bridge::Instance(), JavaException);
    auto bridge = Bridge::Instance();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(Bridge::Instance(), bridge);
    // One refused and one accepted registration; the third read found the finished bridge and
    // added none.
    EXPECT_EQ(Calls(), (std::vector<std::string>{Registration, Registration}));
}

TEST_F(PublisherTest, CreationFailsWhileTheSdkIsMissing) {
    // A runtime on which no SDK has been installed.
    auto bare = HeadlessJavaRuntime::Create();
    {
        // Takes the place of the fixture's runtime until the block ends, after which the same read
        // succeeds.
        ScopedJavaRuntime other(bare);
        EXPECT_THROW(Bridge::Instance(), JavaException);
    }
    EXPECT_NE(Bridge::Instance(), nullptr);
}

TEST_F(PublisherTest, AnSdkInstalledAgainOnTheRuntimeAnswersInPlaceOfTheShutDownOne) {
    // The old SDK must be gone before the new one is installed. A plain assignment would run
    // Install first and destroy the old one afterwards.
    sdk.reset();
    sdk = SimulatedPublisherSdk::Install(java);
    auto bridge = Bridge::Instance();
    EXPECT_EQ(Calls(), std::vector<std::string>{Registration});
    EXPECT_NE(sdk->Listener(), nullptr);
    sdk->WaitIdle();  // the registration's initSuccess comes before the game's callback
    bridge->SetCallback(game);
    bridge->Logout(true);
    sdk->WaitIdle();
    EXPECT_EQ(game->Calls(), std::vector<std::string>{"LogoutCallBack(true, null)"});
    EXPECT_EQ(sdk->ListenerErrors(), std::vector<std::string>{});
}

TEST_F(PublisherTest, EachRequestIsOneStaticCallOrNone) {
    auto bridge = Made();
    // Login and LoginSDK make the same call, as do Logout(true) and QuickLogout, and Logout
    // without an argument acts as Logout(false). An empty list means that nothing may reach Java,
    // as for DataPoint and SetCallback.
    struct Case {
        std::function<void()> run;
        std::vector<std::string> calls;
    } cases[] = {
        {[&] { bridge->LoginSDK(); }, {Helper("login()")}},
        {[&] { bridge->Login(); }, {Helper("login()")}},
        {[&] { bridge->Exit(); }, {Helper("exit()")}},
        {[&] { bridge->Logout(true); }, {Helper("quickLogout()")}},
        {[&] { bridge->Logout(false); }, {Helper("logout()")}},
        {[&] { bridge->Logout(); }, {Helper("logout()")}},
        {[&] { bridge->QuickLogout(); }, {Helper("quickLogout()")}},
        {[&] { bridge->Chat("你好"); }, {Helper("chat(\"你好\")")}},
        {[&] { bridge->Chat(std::nullopt); }, {Helper("chat(null)")}},
        {[&] { bridge->DataPoint("Game_Start", "开始游戏"); }, {}},
        {[&] { bridge->DataPoint(std::nullopt, std::nullopt); }, {}},
        {[&] { bridge->SetCallback(game); }, {}},
        {[&] { bridge->SetCallback(nullptr); }, {}},
    };
    for (const auto& c : cases) {
        java->ClearCalls();
        c.run();
        // Without the wait, a login's reads of the user bean could land in the list of the next
        // case.
        sdk->WaitIdle();
        // Less the login relay's reads of the user bean, made from the SDK's thread.
        std::vector<std::string> calls;
        for (const auto& call : Calls()) {
            // rfind with position 0 matches at the start of the text only, so this drops calls on
            // the beans and keeps those on the helper.
            if (call.rfind("com.tarnwick.sdk.bean.", 0) != 0) calls.push_back(call);
        }
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(PublisherTest, TheIdentifiersAreEmptyTextsAtAnyTime) {
    auto bridge = Made();
    auto expectEmpty = [&] {
        // The getters share one signature, so they can be looped over as member pointers.
        for (auto get : {&Bridge::GetGameID, &Bridge::GetChannelId, &Bridge::GetRegionalId, &Bridge::GetDeviceId,
                         &Bridge::CpsId}) {
            // The result is an empty text, which is not the same as an absent one.
            EXPECT_EQ(((*bridge).*get)(), std::optional<std::string>(""));
        }
    };
    expectEmpty();
    bridge->SetCallback(game);
    bridge->LoginSDK();
    sdk->WaitIdle();
    ASSERT_EQ(game->Calls(), std::vector<std::string>{"LoginCallBack(true, null)"});
    java->ClearCalls();
    // Asked again after a login, which must not change the answers; the list below shows that Java
    // is not asked either.
    expectEmpty();
    EXPECT_EQ(Calls(), std::vector<std::string>{});
}

TEST_F(PublisherTest, AnEmptyBeanIsANullReferenceBeforeAnyJavaCall) {
    auto bridge = Made();
    EXPECT_THROW(bridge->GameAccount(nullptr), System::NullReferenceException);
    // The typed null picks the overload that takes a bean, since Pay also accepts a PayInfo.
    EXPECT_THROW(bridge->Pay(std::shared_ptr<SDKPayParam>()), System::NullReferenceException);
    EXPECT_EQ(Calls(), std::vector<std::string>{});
}

TEST_F(PublisherTest, ACallbackThatIsNotAJavaProxyIsRefused) {
    // Implements the whole callback interface but is no Java proxy, so Java would have nothing to
    // call.
    class Plain : public SelvaneSDK::SelvaneCallback {
    public:
        std::shared_ptr<ISDKCallback> SdkCallback() const override { return nullptr; }
        void SetSdkCallback(std::shared_ptr<ISDKCallback>) override {}
        void initSuccess() override {}
        void initFailed(int32_t, const std::optional<std::string>&) override {}
        void loginSuccess(const Norq::Platform::JavaObject&) override {}
        void loginFailed(int32_t, const std::optional<std::string>&) override {}
        void gameAccountSuccess() override {}
        void gameAccountFailed(int32_t, const std::optional<std::string>&) override {}
        void chatSuccess() override {}
        void chatFailed(int32_t, const std::optional<std::string>&) override {}
        void logoutSuccess() override {}
        void logoutFailed(int32_t, const std::optional<std::string>&) override {}
        void paySuccess(const std::optional<std::string>&) override {}
        void payFailed(int32_t, const std::optional<std::string>&) override {}
        void exit() override {}
    };
    auto bridge = Made();
    // Mind the capital B: SetCallBack registers a listener with Java, while SetCallback hands over
    // the game's callback. The refusal comes before any Java call.
    EXPECT_THROW(bridge->SetCallBack(std::make_shared<Plain>()), System::ArgumentException);
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    // A second proxy may be registered by hand; Java then calls that one.
    auto second = std::make_shared<SDKCallBack>();
    bridge->SetCallBack(second);
    EXPECT_EQ(sdk->Listener(), second);
}

TEST_F(PublisherTest, ARequestsOutcomeComesBackFromTheSdkThread) {
    auto bridge = Made();
    bridge->SetCallback(game);
    // Applies to the next request of that kind and to no later one: the payment for o-1 fails and
    // the one for o-2 succeeds, and likewise Logout(true) fails and Logout(false) succeeds.
    sdk->FailNext(SimulatedPublisherSdk::Request::Pay, 3, "余额不足");
    sdk->FailNext(SimulatedPublisherSdk::Request::Chat, 8, "禁言中");
    sdk->FailNext(SimulatedPublisherSdk::Request::Logout, 1, "未登录");
    PayInfo order;
    order.OrderId = "o-1";
    bridge->LoginSDK();
    bridge->SubmitAccountInfo(RoleInfo());
    bridge->Pay(order);
    order.OrderId = "o-2";
    bridge->Pay(order);
    bridge->Chat("hi");
    bridge->Logout(true);
    bridge->Logout(false);
    bridge->Exit();
    sdk->WaitIdle();
    // Outcomes come back in the order of the requests. Eight requests give seven calls, because
    // the chat failure is logged and not reported to the game.
    EXPECT_EQ(game->Calls(), (std::vector<std::string>{
                                 "LoginCallBack(true, null)", "UpdateAccount(true, null)",
                                 "PayCallBack(PayFail, 余额不足)", "PayCallBack(PaySuccess, o-2)",
                                 "LogoutCallBack(false, 未登录)", "LogoutCallBack(true, null)",
                                 "ExitGameCallBack(true)"}));
    for (auto id : game->Threads()) EXPECT_NE(id, std::this_thread::get_id());
    // The user that the simulated SDK logs in when a login is requested through the bridge.
    AccountInfo demo;
    demo.UID = "selvane_demo";
    demo.Token = "demo-token";
    demo.Login_time = 1700000000000;
    demo.Identity = "demo-identity";
    demo.Real_name = "演示用户";
    demo.Age = 24;
    EXPECT_EQ(game->Accounts().at(0), demo);
    EXPECT_TRUE(log.Sink().Contains("上传聊天失败：code=8  msg=禁言中"));
    for (const auto& line : Lines()) EXPECT_FALSE(HoldsASecret(line)) << Redact(line);
    EXPECT_EQ(java->LiveObjectCount(), 0u);
    EXPECT_EQ(sdk->ListenerErrors(), std::vector<std::string>{});
}

TEST_F(PublisherTest, AnSdkServiceBoundToThisBridgeReachesThePublisher) {
    SDKService service(Bridge::Instance());
    // The bridge is first made on the line above, so its initSuccess has to pass before the
    // callback is added, or the game could record an InitCallBack too.
    sdk->WaitIdle();
    // Drops the registration from the list, leaving what the service causes.
    java->ClearCalls();
    service.AddCallback(game);
    service.DataPoint("Game_Start", "开始游戏");
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    service.Logout(true);
    EXPECT_EQ(service.GetChannelId(), "");
    sdk->WaitIdle();
    // One call, although GetChannelId was asked as well: the identifier is answered without Java.
    EXPECT_EQ(Calls(), std::vector<std::string>{Helper("quickLogout()")});
    EXPECT_EQ(game->Calls(), std::vector<std::string>{"LogoutCallBack(true, null)"});
}

}  // namespace
}  // namespace Plugins::Tests
