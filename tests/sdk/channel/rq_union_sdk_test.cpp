/*
 * Drives the channel bridge against a simulated SDK on a headless Java runtime, mostly by
 * comparing the recorded Java calls, as text, with an exact expected list. Requests go from the
 * bridge into Java; results come back through a listener proxy, normally on the SDK's own thread,
 * and are relayed to the recording game callback. Tests therefore call WaitIdle before reading
 * what the game received, and ClearCalls so that a comparison covers just the step under test.
 * Override swaps the answer of one Java method where a test needs a failure or a look inside a
 * call.
 */
#include <functional>

#include "channel_fixture.h"

namespace Plugins::Tests {
namespace {

using Norq::Platform::JavaObject;

// The record writes an instance call with '#' and a static call with '.', so the '#' belongs to
// the prefix: getInstance() on the same class is not matched by it.
constexpr const char* Sdk = "com.rq.sdk.Interface.RQUnionSDK#";
constexpr const char* Interface = "com.rq.sdk.RQUnionSDKInterface#";

// On(Interface, "getGameID()") gives "com.rq.sdk.RQUnionSDKInterface#getGameID()", the form in
// which the runtime records the call.
std::string On(const char* target, const std::string& call) { return target + call; }

TEST_F(ChannelTest, InstanceIsMadeOnceAndLogsWhetherTheInterfaceObjectIsMissing) {
    auto a = RQUnionSDK::Instance();
    auto b = RQUnionSDK::Instance();
    EXPECT_EQ(a, b);
    // Two reads leave just one getInstance per class: the second read returns the stored bridge
    // without touching Java.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"com.rq.sdk.Interface.RQUnionSDK.getInstance()",
                                                 "com.rq.sdk.RQUnionSDKInterface.getInstance()"}));
    // The logged text answers whether the interface object is null, so False means it was found;
    // the next test gets True from a null reply.
    EXPECT_EQ(Lines(), std::vector<std::string>{"False"});
    EXPECT_EQ(a->CallbackListener(), nullptr);  // creation registers no listener
}

TEST_F(ChannelTest, AFailedCreationIsTriedAgainOnTheNextRead) {
    // A throw during creation must leave no half-made bridge stored. The read after it runs the
    // creation again, and this time a null interface object is accepted and merely logged.
    java->Override("com.rq.sdk.RQUnionSDKInterface", "getInstance", JavaReply::Throw("java.lang.Error", "boom"));
    EXPECT_THROW(RQUnionSDK::Instance(), JavaException);
    java->Override("com.rq.sdk.RQUnionSDKInterface", "getInstance", JavaReply::Null());
    auto bridge = RQUnionSDK::Instance();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(Lines(), std::vector<std::string>{"True"});
    // Without the interface object the identifiers fail; the requests still go out.
    EXPECT_THROW(bridge->GetGameID(), System::NullReferenceException);
    EXPECT_THROW(bridge->GetDeviceId(), System::NullReferenceException);
    java->ClearCalls();
    bridge->LoginSDK();
    bridge->SubmitAccountInfo(Plugins::RoleInfo());
    bridge->Pay(PayInfo());
    bridge->Exit();
    bridge->Logout(false);
    auto calls = Calls();
    // rfind with position 0 matches only at the start of the text. The constructor and setter
    // calls that SubmitAccountInfo and Pay make on their beans begin with other class names, so
    // the count is one per request: five.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind(Sdk, 0) == 0; }), 5);
}

TEST_F(ChannelTest, AnSdkInstalledAgainOnTheRuntimeAnswersInPlaceOfTheShutDownOne) {
    // The old SDK has to go first. A plain assignment would run Install before destroying the old
    // object, whose shutdown would then come after the new SDK was already on the runtime. The
    // bridge is read only afterwards, so it picks up the new SDK's objects.
    sdk.reset();
    sdk = SimulatedChannelSdk::Install(java);
    auto bridge = RQUnionSDK::Instance();
    bridge->SetCallback(game);
    sdk->WaitIdle();
    EXPECT_EQ(bridge->GetGameID(), "10001");
    bridge->LoginSDK();
    sdk->WaitIdle();
    EXPECT_EQ(game->Calls(), (std::vector<std::string>{"InitCallBack(true, null)", "LoginCallBack(true, 登陆成功)"}));
    EXPECT_TRUE(sdk->ListenerErrors().empty());
}

TEST_F(ChannelTest, EachOperationIsOneJavaCall) {
    auto bridge = RQUnionSDK::Instance();
    // These values come back in three rows below: true as "yes" from RQUnionSDKIsRQExitGame, false
    // as "no" from RQUnionSDKIsShowMoreGames, and 7 as "7" from RQUnionSDKIsMusic.
    sdk->SetFlags(true, false, 7);
    struct Case {
        std::function<std::string()> run;  // gives the result as text
        std::vector<std::string> calls;
        // Rows for operations without a result leave this at its default, which their lambdas
        // return as well, so one comparison serves both kinds of row.
        std::string result = "";
    } cases[] = {
        {[&] { bridge->LoginSDK(); return ""; }, {On(Sdk, "RQUnionSDKShowLoginView()")}},
        {[&] { bridge->Exit(); return ""; }, {On(Sdk, "RQUnionSDKShowExitgame()")}},
        {[&] { bridge->Logout(true); return ""; }, {On(Sdk, "RQUnionSDKLogout()")}},
        {[&] { bridge->Logout(false); return ""; }, {On(Sdk, "RQUnionSDKLogout()")}},
        {[&] { bridge->DataPoint("Game_Start", "开始游戏"); return ""; },
         {"com.marlet.player.MarletPlayerActivityRqSdk.DataBreakpoint(\"Game_Start\", \"开始游戏\")"}},
        {[&] { bridge->DataPoint(std::nullopt, ""); return ""; },
         {"com.marlet.player.MarletPlayerActivityRqSdk.DataBreakpoint(null, \"\")"}},
        {[&] { return *bridge->GetGameID(); }, {On(Interface, "getGameID()")}, "10001"},
        {[&] { return *bridge->GetChannelId(); }, {On(Interface, "getQuickChannelId()")}, "rq-headless"},
        {[&] { return *bridge->getQuickChannelId(); }, {On(Interface, "getQuickChannelId()")}, "rq-headless"},
        {[&] { return *bridge->GetRegionalId(); }, {On(Interface, "getRegionalid()")}, "cn"},
        {[&] { return *bridge->GetDeviceId(); }, {On(Interface, "getDeviceId(null)")}, "headless-device-0001"},
        {[&] { return *bridge->CpsId(); }, {On(Interface, "GetCPSID()")}, "0"},
        {[&] { bridge->RQUnionSDKShowUserCenter(); return ""; }, {On(Sdk, "RQUnionSDKShowUserCenter()")}},
        {[&] { bridge->RQUnionSDKShowWindowManager(true); return ""; }, {On(Sdk, "RQUnionSDKShowWindowManager(true)")}},
        {[&] { bridge->RQUnionSDKMoreGames(); return ""; }, {On(Sdk, "RQUnionSDKMoreGames()")}},
        {[&] { return bridge->RQUnionSDKIsRQExitGame() ? "yes" : "no"; }, {On(Sdk, "RQUnionSDKIsRQExitGame()")}, "yes"},
        {[&] { return bridge->RQUnionSDKIsShowMoreGames() ? "yes" : "no"; }, {On(Sdk, "RQUnionSDKIsShowMoreGames()")}, "no"},
        {[&] { return std::to_string(bridge->RQUnionSDKIsMusic()); }, {On(Sdk, "RQUnionSDKIsMusic()")}, "7"},
        {[&] { return *bridge->GetGameID() + *bridge->GetGameID(); },  // nothing is cached
         {On(Interface, "getGameID()"), On(Interface, "getGameID()")}, "1000110001"},
    };
    for (const auto& c : cases) {
        java->ClearCalls();
        EXPECT_EQ(c.run(), c.result);
        EXPECT_EQ(Calls(), c.calls);
        // Waiting at the end of a row keeps work that a request left on the SDK's thread from
        // adding calls to the next row's record.
        sdk->WaitIdle();
    }
    EXPECT_EQ(java->LiveObjectCount(), 2u);  // the bridge's SDK and interface objects
}

TEST_F(ChannelTest, APurchaseSendsPriceAndCountButNeitherOrderIdNorExtra) {
    PayInfo order;
    order.Amount = "6";
    order.GoodsId = "g1";
    order.GoodsDesc = "desc";
    order.GoodsName = "name";
    order.OrderId = "order-77";
    order.CoinNum = "60";
    // The count is a number here but Java takes text, so 2 arrives as setBuyNum("2"); Amount
    // travels as the price.
    order.Count = 2;
    order.Ext = "extra-data";
    auto bridge = RQUnionSDK::Instance();
    java->ClearCalls();
    bridge->Pay(order);
    // The list is compared whole and in order. An order id passed on would show up as an
    // additional call or value, and setExtension(null) proves that Ext is not forwarded even
    // though it is set. Unset fields still get their setter call, with null.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "new com.rq.sdk.RQPayGoods()",
                           "com.rq.sdk.RQPayGoods#setGoodsid(\"g1\")",
                           "com.rq.sdk.RQPayGoods#setGoodsName(\"name\")",
                           "com.rq.sdk.RQPayGoods#setGoodsDesc(\"desc\")",
                           "com.rq.sdk.RQPayGoods#setPrice(\"6\")",
                           "com.rq.sdk.RQPayGoods#setCoinNum(\"60\")",
                           "com.rq.sdk.RQPayGoods#setBuyNum(\"2\")",
                           "com.rq.sdk.RQPayGoods#setCurrency(null)",
                           "com.rq.sdk.RQPayGoods#setRate(null)",
                           "com.rq.sdk.RQPayGoods#setExtension(null)",
                           On(Sdk, "RQUnionSDKPay(com.rq.sdk.RQPayGoods)"),
                       }));
    // RQUnionSDKPay is the last recorded call and the goods object its first argument, so this
    // reads what the SDK was actually handed. The nine fields counted below match the nine
    // setters, nulls included.
    auto goods = java->Calls().back().args.at(0).AsObject();
    EXPECT_EQ(goods->Get("Price").AsString(), "6");
    EXPECT_EQ(goods->Get("BuyNum").AsString(), "2");
    EXPECT_EQ(goods->Fields().size(), 9u);
    EXPECT_EQ(java->LiveObjectCount(), 2u);  // the goods object went with the call
}

TEST_F(ChannelTest, ARoleReportSendsTheReasonAsANumberAndNeitherLevelNorCreationTime) {
    auto bridge = RQUnionSDK::Instance();
    Plugins::RoleInfo role;
    role.RoleType = RoleInfoType::ENTER_GAME;
    role.RoleId = "r1";
    role.RoleName = "鼠鼠";
    // Level 30 and the creation time below are set so that their absence can be seen: Java still
    // receives "0" for both setRolelevel and setRoleCreateTime.
    role.RoleLevel = 30;
    role.ServerName = "s1";
    role.ServerId = "7";
    role.Create_role_time = "1700000000";
    java->ClearCalls();
    bridge->SubmitAccountInfo(role);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "new com.rq.sdk.RoleInfo()",
                           "com.rq.sdk.RoleInfo#setSendtype(\"1\")",
                           "com.rq.sdk.RoleInfo#setRoleid(\"r1\")",
                           "com.rq.sdk.RoleInfo#setRolename(\"鼠鼠\")",
                           "com.rq.sdk.RoleInfo#setRolelevel(\"0\")",
                           "com.rq.sdk.RoleInfo#setViplevel(\"0\")",
                           "com.rq.sdk.RoleInfo#setServerid(\"7\")",
                           "com.rq.sdk.RoleInfo#setLaborunion(\"0\")",
                           "com.rq.sdk.RoleInfo#setServername(\"s1\")",
                           "com.rq.sdk.RoleInfo#setRoleCreateTime(\"0\")",
                           "com.rq.sdk.RoleInfo#setRoleLevelMTime(\"0\")",
                           On(Sdk, "RQUnionSDKRoleInfo(com.rq.sdk.RoleInfo)"),
                       }));
    // Any stored reason travels as its number, the missing member 3 included.
    const std::pair<int32_t, const char*> reasons[] = {{0, "0"}, {2, "2"}, {3, "3"}, {4, "4"}, {-1, "-1"}, {9, "9"}};
    // FromRoleInfo does no range check: -1 and 9 are turned into text like the others. The value 1
    // is covered by ENTER_GAME in the call list above.
    for (const auto& [value, text] : reasons) {
        role.RoleType = static_cast<RoleInfoType>(value);
        EXPECT_EQ(RQ_SDK::RoleInfo::FromRoleInfo(role).SendType, text);
    }
}

TEST_F(ChannelTest, BeansStartWithTheirDefaultsAndReadBackFromJava) {
    RQ_SDK::RoleInfo role;
    // The two ids start as null while the eight fields below start as "0", so an unset id stays
    // distinguishable from a zero.
    EXPECT_EQ(role.RoleId, std::nullopt);
    EXPECT_EQ(role.ServerId, std::nullopt);
    for (const auto* v : {&role.SendType, &role.RoleName, &role.RoleLevel, &role.VipLevel, &role.Laborunion,
                          &role.ServerName, &role.RoleCreateTime, &role.RoleLevelMTime}) {
        EXPECT_EQ(*v, "0");
    }
    RQ_SDK::RQPayGoods goods;
    for (const auto* v : {&goods.GoodsId, &goods.GoodsName, &goods.GoodsDesc, &goods.Price, &goods.CoinNum,
                          &goods.BuyNum, &goods.Currency, &goods.Rate, &goods.Extension}) {
        EXPECT_EQ(*v, std::nullopt);
    }
    goods.Price = "6";
    goods.Rate = "";
    // ToJavaObject writes the fields to a Java object and the constructor reads them back. A
    // GoodsId that was never set must return as null, not as some text standing for null.
    RQ_SDK::RQPayGoods back{goods.ToJavaObject()};
    EXPECT_EQ(back.Price, "6");
    EXPECT_EQ(back.Rate, "");
    EXPECT_EQ(back.GoodsId, std::nullopt);
    role.RoleId = "r";
    RQ_SDK::RoleInfo roleBack{role.ToJavaObject()};
    EXPECT_EQ(roleBack.RoleId, "r");
    EXPECT_EQ(roleBack.ServerId, std::nullopt);
    EXPECT_EQ(roleBack.VipLevel, "0");
}

TEST_F(ChannelTest, SetCallbackRegistersANewProxyEachTimeAndTheInitResultReachesTheGame) {
    auto bridge = RQUnionSDK::Instance();
    java->ClearCalls();
    bridge->SetCallback(game);
    auto first = bridge->CallbackListener();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->SdkCallback(), game);
    // The registration makes the SDK deliver its init result from its own thread; reading the
    // calls or the game's record before that is done would race with it.
    sdk->WaitIdle();
    // The registration, then the init relay reading the channel id from the SDK's thread.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"com.marlet.player.MarletPlayerActivityRqSdk.SetMarletCallback("
                                                 "proxy com.rq.sdk.RQUnionSDKListener)",
                                                 On(Interface, "getQuickChannelId()")}));
    EXPECT_EQ(game->Calls(), std::vector<std::string>{"InitCallBack(true, null)"});
    EXPECT_EQ(Lines().back(), "quick:rq-headless");

    // A null callback does not unregister anything: a fresh proxy still goes to Java and replaces
    // the first one, but it has no game callback to relay to.
    bridge->SetCallback(nullptr);
    auto second = bridge->CallbackListener();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->SdkCallback(), nullptr);
    // The SDK keeps its listener as a JavaProxy, another base of the same object, hence the cast
    // before the pointers are compared.
    EXPECT_EQ(std::dynamic_pointer_cast<Norq::Platform::JavaProxy>(second), sdk->Listener());
    sdk->WaitIdle();
    EXPECT_EQ(game->Calls().size(), 1u);  // the second proxy only logs
    EXPECT_EQ(Lines().back(), "quick:rq-headless");
}

TEST_F(ChannelTest, AResultDeliveredInsideTheRegistrationReachesTheGame) {
    // Some activities replay the init result to a listener as soon as it is registered.
    java->Override("com.marlet.player.MarletPlayerActivityRqSdk", "SetMarletCallback",
                   [](Norq::Platform::HeadlessCall& call) {
                       // The proxy is called while SetMarletCallback is still running, on the
                       // caller's thread, so no WaitIdle is needed. It must already hold the
                       // game's callback when it is registered, or this result would be lost. Code
                       // 2 reaches the game as true, and the text "replayed" as null.
                       call.runtime.CallProxy(call.args[0].AsProxy(), "RQUnionSDKInitCallBack", {2, "replayed"});
                       return Norq::Platform::HeadlessValue();
                   });
    RQUnionSDK::Instance()->SetCallback(game);
    EXPECT_EQ(game->Calls(), std::vector<std::string>{"InitCallBack(true, null)"});
}

// Asks the SDK for the game id when it goes, as a game object may on its release.
class AskingOnRelease : public RecordingCallback {
public:
    explicit AskingOnRelease(std::shared_ptr<std::optional<std::string>> asked) : asked_(std::move(asked)) {}
    ~AskingOnRelease() override {
        // An exception leaving a destructor would end the program, so a failure is stored as text
        // and then shows up in the test's comparison.
        try {
            *asked_ = Norq::Platform::JavaClass("com.rq.sdk.RQUnionSDKInterface")
                         .CallStatic<JavaObject>("getInstance")
                         .Call<std::optional<std::string>>("getGameID");
        } catch (const std::exception& e) {
            *asked_ = e.what();
        }
    }

private:
    // Shared with the test, because the answer is read after this object has been destroyed.
    std::shared_ptr<std::optional<std::string>> asked_;
};

TEST_F(ChannelTest, AListenerTheSdkReplacesIsReleasedOutsideItsLock) {
    auto asked = std::make_shared<std::optional<std::string>>();
    Norq::Platform::JavaClass activity("com.marlet.player.MarletPlayerActivityRqSdk");
    auto first = std::make_shared<RQ_SDK::RQUnionSDKCallback>();
    first->SetSdkCallback(std::make_shared<AskingOnRelease>(asked));
    activity.CallStatic("SetMarletCallback", first);
    // The init result must be finished first, so that the SDK's thread no longer uses the listener
    // when the references are counted down.
    sdk->WaitIdle();
    first.reset();
    java->ClearCalls();  // the record of the call held it too: now the SDK holds it alone
    // Replacing the listener drops the last reference to the first one, which in turn releases its
    // callback. That destructor calls back into the SDK for the game id during this very call, so
    // the release must not happen while the SDK's lock is held.
    activity.CallStatic("SetMarletCallback", std::make_shared<RQ_SDK::RQUnionSDKCallback>());
    EXPECT_EQ(*asked, "10001");
}

// A listener the game wrote itself, which Java cannot hold.
class PlainListener : public RQ_SDK::RQUnionSDKListener {
public:
    // Empty bodies are enough here: the setter refuses this type before a call could reach it.
    void RQUnionSDKInitCallBack(int32_t, const std::optional<std::string>&) override {}
    void RQUnionSDKLoginCallBack(int32_t, const std::optional<std::string>&, const JavaObject&) override {}
    void RQUnionSDKPayCallBack(int32_t, const std::optional<std::string>&) override {}
    void RQUnionSDKLogoutCallBack(int32_t, const std::optional<std::string>&) override {}
    void RQUnionSDKExitgameCallBack(int32_t, const std::optional<std::string>&) override {}
    void RQUnionSDKAgelgameCallBack(int32_t, const std::optional<std::string>&) override {}
    std::shared_ptr<ISDKCallback> SdkCallback() const override { return nullptr; }
    void SetSdkCallback(std::shared_ptr<ISDKCallback>) override {}
};

TEST_F(ChannelTest, TheListenerSetterHandsTheProxyToJavaBeforeItStoresIt) {
    auto bridge = RQUnionSDK::Instance();
    // Collects what the bridge reports as its listener from inside the Java call. A single null
    // entry shows both that there was one registration and that the store had not happened yet.
    std::vector<std::shared_ptr<RQ_SDK::RQUnionSDKListener>> storedDuringTheCall;
    java->Override("com.marlet.player.MarletPlayerActivityRqSdk", "SetMarletCallback",
                   [&](Norq::Platform::HeadlessCall&) {
                       storedDuringTheCall.push_back(bridge->CallbackListener());
                       return Norq::Platform::HeadlessValue();
                   });
    auto proxy = std::make_shared<RQ_SDK::RQUnionSDKCallback>();
    java->ClearCalls();
    bridge->SetCallbackListener(proxy);
    EXPECT_EQ(Calls(), std::vector<std::string>{"com.marlet.player.MarletPlayerActivityRqSdk.SetMarletCallback("
                                                "proxy com.rq.sdk.RQUnionSDKListener)"});
    EXPECT_EQ(storedDuringTheCall, std::vector<std::shared_ptr<RQ_SDK::RQUnionSDKListener>>{nullptr});
    EXPECT_EQ(bridge->CallbackListener(), proxy);

    // Refused by Java: nothing is stored. Not a proxy: nothing reaches Java.
    java->Override("com.marlet.player.MarletPlayerActivityRqSdk", "SetMarletCallback",
                   JavaReply::Throw("java.lang.IllegalStateException", "no activity"));
    // Since the store follows the call, an exception from Java leaves the earlier proxy in place.
    EXPECT_THROW(bridge->SetCallbackListener(std::make_shared<RQ_SDK::RQUnionSDKCallback>()), JavaException);
    EXPECT_EQ(bridge->CallbackListener(), proxy);
    java->ClearCalls();
    EXPECT_THROW(bridge->SetCallbackListener(std::make_shared<PlainListener>()), System::ArgumentException);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(bridge->CallbackListener(), proxy);
}

TEST_F(ChannelTest, ARequestsOutcomeComesBackFromTheSdkThread) {
    auto bridge = RQUnionSDK::Instance();
    bridge->SetCallback(game);
    sdk->WaitIdle();
    // Drops the InitCallBack entry left by the registration, so the list below starts with the
    // login.
    game->Clear();
    // The script applies to one payment only: of the two Pay calls the first is reported as
    // PayCancellation and the second as PaySuccess. The text given here does not reach the game,
    // which gets null.
    sdk->ScriptNext(SimulatedChannelSdk::Request::Pay, 13, "用户取消");
    bridge->LoginSDK();
    bridge->Pay(PayInfo());
    bridge->Pay(PayInfo());
    bridge->Logout(true);
    bridge->Exit();
    sdk->WaitIdle();
    // The five requests are sent without waiting in between, so this order also shows that results
    // arrive in the order of the requests.
    EXPECT_EQ(game->Calls(), (std::vector<std::string>{"LoginCallBack(true, 登陆成功)", "PayCallBack(PayCancellation, null)",
                                                       "PayCallBack(PaySuccess, null)", "LogoutCallBack(true, null)",
                                                       "ExitGameCallBack(true)"}));
    for (auto id : game->Threads()) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(game->Accounts().at(0).UID, "demo_user");
    EXPECT_TRUE(sdk->ListenerErrors().empty());
}

}  // namespace
}  // namespace Plugins::Tests
