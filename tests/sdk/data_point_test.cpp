/*
 * Follows a data point from the log call, made by key, to its two receivers: the SDK service,
 * which gets the key and its description, and the analytics, which get the description alone.
 * InitDataPoint puts a hook on the log configuration of each key; a hooked point is sent on
 * instead of printed. Most tests use a service over a recording control, resolved through the
 * container, while the last one runs the service over the simulated channel SDK. Container and log
 * settings are global, so they have to be reset between tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/java/headless_java_runtime.h"
#include "platform/log/engine_log.h"
#include "platform/sdks/simulated_channel_sdk.h"
#include "sdk/channel/rq_union_sdk.h"
#include "sdk/data_point.h"
#include "sdk/sdk_service.h"
#include "support/recording_control.h"

namespace Main {
namespace {

using Norq::Game::NorqLog;
using Norq::Platform::LogChannel;
using Plugins::Tests::RecordingControl;

class DataPointTest : public ::testing::Test {
protected:
    // The reset comes first because a TryAdd registration does not replace one that is already
    // there; a service left behind would go on reporting to another test's control.
    void SetUp() override {
        Norq::ContainerManager::ResetContainer();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<Plugins::ISDKService>(
            Norq::ContainerManager::BaseContainer()->ServiceCollection(),
            std::make_shared<Plugins::SDKService>(control));
    }
    // Resetting the log drops the installed hooks and the disabled switch. The test of early
    // points depends on this, as it expects Game_Start to have no hook at first.
    void TearDown() override {
        NorqLog::Reset();
        Norq::ContainerManager::ResetContainer();
    }
    std::vector<std::string> Lines() { return log.Sink().Texts(); }
    std::vector<std::string> Events() { return analytics.Sdk().EventNames(); }

    std::shared_ptr<RecordingControl> control = std::make_shared<RecordingControl>();
    // The scoped analytics and log capture are members, so they are in place before SetUp and go
    // only after TearDown, which keeps both covered by the capture.
    Norq::Platform::ScopedAnalyticsSdk analytics;
    Norq::Platform::ScopedLogCapture log;
};

TEST_F(DataPointTest, KnownKeysGoToTheBridgeAndTheAnalyticsInsteadOfTheLog) {
    DataPointConfig::InitDataPoint();
    struct Case {
        std::function<void()> send;
        std::string sent;   // to the bridge
        std::string event;  // to the analytics
    } cases[] = {
        {[] { NorqLog::DataPoint("Game_Start"); }, "DataPoint(\"Game_Start\", \"开始游戏\")", "开始游戏"},
        {[] { NorqLog::DataPoint("Game_Start", "some context"); }, "DataPoint(\"Game_Start\", \"开始游戏\")", "开始游戏"},
        {[] { NorqLog::DataPoint(DataPointConfig::开始游戏); }, "DataPoint(\"Game_Start\", \"开始游戏\")", "开始游戏"},
        {[] { NorqLog::DataPoint("Game_4_Dialogue1_Start"); }, "DataPoint(\"Game_4_Dialogue1_Start\", \" 剧情对话\")",
         " 剧情对话"},
        {[] { NorqLog::DataPoint("Game_User_Login_Fail"); }, "DataPoint(\"Game_User_Login_Fail\", \"账号登录失败\")",
         "账号登录失败"},
        {[] { NorqLog::DataPoint("Game_Get_Server_List"); }, "DataPoint(\"Game_Get_Server_List\", \"获取服務器公告列表\")",
         "获取服務器公告列表"},
        {[] { NorqLog::DataPoint(DataPointConfig::点击搜索鼠鼠); }, "DataPoint(\"Game_18\", \"点击搜索鼠鼠\")",
         "点击搜索鼠鼠"},
        {[] { NorqLog::DataPoint("Game_44_Single_Click"); }, "DataPoint(\"Game_44_Single_Click\", \" 点击单身公寓\")",
         " 点击单身公寓"},
    };
    size_t eventsAtTheBridge = 0;
    // Runs inside the bridge call and notes how many analytics events exist at that moment. If it
    // equals the count from before the send, the event had not gone out yet; on the first row both
    // are 0, and the count becomes 1 only afterwards.
    control->onDataPoint = [&] { eventsAtTheBridge = Events().size(); };
    for (const auto& c : cases) {
        control->calls.clear();
        const size_t events = Events().size();
        c.send();
        EXPECT_EQ(control->calls, std::vector<std::string>{c.sent});
        EXPECT_EQ(eventsAtTheBridge, events);  // the bridge first, then the analytics event
        // An assertion rather than an expectation, because back() below needs at least one event.
        ASSERT_EQ(Events().size(), events + 1);
        EXPECT_EQ(Events().back(), c.event);
    }
    EXPECT_EQ(analytics.Sdk().Calls().front(), "Event(开始游戏, 0)");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DataPointTest, UnknownKeysAndEarlyPointsArePrintedAndNotSent) {
    NorqLog::DataPoint("Game_Start");  // before the hook
    DataPointConfig::InitDataPoint();
    NorqLog::DataPoint("game_start");  // keys are exact
    NorqLog::DataPoint("Not_A_Key", "ctx");
    auto lines = Lines();
    // Stops the test here on a wrong count, since the lines are indexed next.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("[DataPoint  Game_Start]"), std::string::npos);
    EXPECT_NE(lines[1].find("[DataPoint  game_start]"), std::string::npos);
    EXPECT_NE(lines[2].find("ctx"), std::string::npos);
    EXPECT_TRUE(control->calls.empty());
    EXPECT_TRUE(Events().empty());
}

TEST_F(DataPointTest, OtherLevelsAndDisabledPointsAreNeitherWrittenNorSent) {
    DataPointConfig::InitDataPoint();
    std::vector<std::string> handled;
    // The handler sits on the same configuration that InitDataPoint has hooked, so it shows which
    // texts got that far although nothing is printed.
    NorqLog::GetOrCreateLogConfig("Game_Start")->SetOnLogHandle(
        System::Action<std::string>([&](std::string text) { handled.push_back(std::move(text)); }));
    // The hook suppresses printing for the whole key and not just for data points, so even the
    // info and error texts stay out of the log. Only points of the data point level are sent on.
    NorqLog::Info("Game_Start", "info");
    NorqLog::Error("Game_Start", "error");
    NorqLog::SetIsDisabledDataPointLog(true);
    NorqLog::DataPoint("Game_Start");
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(control->calls.empty());
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(handled, (std::vector<std::string>{"info", "error"}));  // the line handler still sees them
}

TEST_F(DataPointTest, SharedDescriptionsKeepTheirOwnKeys) {
    DataPointConfig::InitDataPoint();
    // Three keys with one description: the bridge can tell them apart by key, while the analytics
    // see three equal events.
    for (const char* key : {"Game_16_Food_Make", "Game_23_Flower_Make", "Game_30_Sew_Make"}) NorqLog::DataPoint(key);
    EXPECT_EQ(control->calls, (std::vector<std::string>{"DataPoint(\"Game_16_Food_Make\", \" 点击制作\")",
                                                        "DataPoint(\"Game_23_Flower_Make\", \" 点击制作\")",
                                                        "DataPoint(\"Game_30_Sew_Make\", \" 点击制作\")"}));
    EXPECT_EQ(Events(), (std::vector<std::string>(3, " 点击制作")));
}

TEST_F(DataPointTest, TheTableKeepsItsOrderAndEveryKeyCarriesOneHook) {
    const auto& contexts = DataPointHandle::contexts();
    ASSERT_EQ(contexts.Count(), 92u);
    EXPECT_EQ(contexts.begin()->first, "Game_Start");
    // Offset 26 is row 27, counted from 1; together with the first and last key it pins the order
    // of the table, not just its size.
    EXPECT_EQ((contexts.begin() + 26)->first, "Game_Check_Update_init");
    EXPECT_EQ((contexts.end() - 1)->first, "Game_44_Single_Click");
    int spaced = 0;
    // The comparison adds 1 for each description that starts with a space. Rows 52 to 92 inclusive
    // make 92 - 52 + 1 = 41.
    for (const auto& [key, description] : contexts) spaced += description.front() == ' ';
    EXPECT_EQ(spaced, 41);  // rows 52 to 92
    EXPECT_EQ(contexts["Game_2_Name_Submit"], "起名完成_点击_确定");
    // Reading an absent key throws instead of adding an entry, so a wrongly cased key cannot grow
    // the table.
    EXPECT_THROW(contexts["game_start"], System::KeyNotFoundException);

    DataPointConfig::InitDataPoint();
    auto first = NorqLog::GetLogConfig("Game_Start")->LogExpansionCapabilities();
    DataPointConfig::InitDataPoint();  // a new hook everywhere
    auto second = NorqLog::GetLogConfig("Game_Start")->LogExpansionCapabilities();
    EXPECT_NE(first, second);
    // One hook object serves all the table's keys, and the second InitDataPoint must have replaced
    // the old one on each of them.
    for (const auto& entry : contexts) {
        EXPECT_EQ(NorqLog::GetLogConfig(entry.first)->LogExpansionCapabilities(), second) << entry.first;
    }
    NorqLog::DataPoint("Game_Start");
    // After two installations a point still makes one bridge call; hooks that piled up would make
    // two.
    EXPECT_EQ(control->calls.size(), 1u);
}

// A field is named by the description of the key it holds, so sending a field's key
// hands the bridge the field's own name.
TEST_F(DataPointTest, EachFieldSendsTheDescriptionItIsNamedBy) {
// Pairs a field's address with its own spelling: FIELD(检查更新) becomes {&DataPointConfig::检查更新,
// "检查更新"}. The expected description therefore follows the field's name, and renaming a field
// without its table entry fails the test.
#define FIELD(name) {&DataPointConfig::name, #name}
    const std::pair<const std::string*, const char*> fields[] = {
        FIELD(开始游戏), FIELD(检查更新), FIELD(检查更失败新), FIELD(初始化更新), FIELD(开始更新),
        FIELD(结束更新), FIELD(更新失败), FIELD(获取公告), FIELD(获取服務器公告列表), FIELD(选择服务器),
        FIELD(账号登录), FIELD(账号登录失败), FIELD(角色创建), FIELD(角色创建失败), FIELD(角色登录),
        FIELD(角色登录失败), FIELD(角色引导开启), FIELD(角色引导关闭), FIELD(隐私弹窗确认), FIELD(隐私弹窗拒绝),
        FIELD(授权确认), FIELD(授权拒绝), FIELD(点击开始游戏), FIELD(弹出注册界面), FIELD(起名),
        FIELD(起名完成_点击_确定), FIELD(确认名称_点击_准备好了), FIELD(领取福袋), FIELD(玩家内购),
        FIELD(点击兑换松果1), FIELD(点击兑换松果2), FIELD(点击兑换松果3), FIELD(点击兑换松果4),
        FIELD(点击今日限定), FIELD(点击小窝同乐), FIELD(点击家具套装购买键), FIELD(点击摇椰子游戏),
        FIELD(点击购买), FIELD(点击赠送), FIELD(点击购买1个桔子), FIELD(点击购买5个桔子),
        FIELD(点击购买10个桔子), FIELD(点击购买50个桔子), FIELD(点击立刻到货), FIELD(点击游戏异常_Bug),
        FIELD(点击办理同居), FIELD(点击搜索鼠鼠),
    };
#undef FIELD
    DataPointConfig::InitDataPoint();
    std::set<std::string> keys;
    for (const auto& [field, name] : fields) {
        control->calls.clear();
        NorqLog::DataPoint(*field);
        // The field supplies the key and the macro's text the description, so a field holding
        // another row's key shows up as a mismatch here.
        EXPECT_EQ(control->calls, std::vector<std::string>{"DataPoint(\"" + *field + "\", \"" + name + "\")"}) << name;
        keys.insert(*field);
    }
    EXPECT_EQ(keys.size(), std::size(fields));  // no two fields share a key
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DataPointTest, TheFieldsAreReadWhenTheHookIsInstalled) {
    // The field is a changeable static shared with the other tests. It is put back directly after
    // the installation, before an assertion could end the test early and leave the changed key
    // behind.
    const std::string saved = DataPointConfig::检查更新;
    DataPointConfig::检查更新 = "Renamed_Key";
    DataPointConfig::InitDataPoint();
    DataPointConfig::检查更新 = saved;
    // A configuration under the changed key can come only from reading the field's current value
    // during InitDataPoint.
    ASSERT_NE(NorqLog::GetLogConfig("Renamed_Key"), nullptr);
    EXPECT_NE(NorqLog::GetLogConfig("Renamed_Key")->LogExpansionCapabilities(), nullptr);
    // A hooked key without a description is dropped.
    NorqLog::DataPoint("Renamed_Key");
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(control->calls.empty());
}

TEST_F(DataPointTest, TheHooksTextsAreAsGiven) {
    DataPointHandle hook;
    EXPECT_TRUE(hook.NotPrint());
    auto& writer = NorqLog::Writer(Norq::Game::LogType::DataPoint);
    // The hook is called directly here, without a NorqLog::DataPoint call, so the writer is given
    // its configuration by hand.
    writer.SetLogConfig(std::make_shared<Norq::Game::LogConfig>("Game_Start", false));
    EXPECT_EQ(hook.RemakeLog(writer, "Game_Start", System::Box(std::string("开始游戏"))),
              "<color=#8BE9FD>[DataPoint  Game_Start]</color> => <color=#999999>数据打点 : 开始游戏</color>");
    // Preprocessing depends on the writer's level: for an info writer it yields null, for the data
    // point writer the key's description, even though no context is passed.
    EXPECT_EQ(hook.LogPreprocessing(NorqLog::Writer(Norq::Game::LogType::Info), "Game_Start", nullptr), nullptr);
    EXPECT_EQ(System::ToText(hook.LogPreprocessing(writer, "Game_Start", nullptr)), "开始游戏");
}

// A failing bridge, a missing service or a failing analytics SDK: one error line with
// the error's full text, the other call still made, and the sender goes on.
TEST_F(DataPointTest, AFailureIsOneErrorLineAndNeverReachesTheSender) {
    DataPointConfig::InitDataPoint();
    struct Case {
        std::function<void()> arrange;
        std::string errorFragment;
        size_t bridgeCalls;
        size_t events;
    } cases[] = {
        {[&] { control->failDataPoint = true; }, "System.InvalidOperationException: bridge down", 1, 1},
        {[&] {
             // The cases run in order on the same fixture, so the bridge failure of the first has
             // to be undone before the analytics are made to fail alone.
             control->failDataPoint = false;
             analytics.Sdk().SetFailure("Event", "analytics down");
         },
         "System.InvalidOperationException: analytics down", 1, 0},
    };
    for (const auto& c : cases) {
        c.arrange();
        control->calls.clear();
        log.Sink().Clear();
        // Events add up over the cases, so the check is against this starting count: the first
        // case adds 1 despite the failed bridge, the second adds 0 because the event itself fails.
        const size_t events = Events().size();
        EXPECT_NO_THROW(NorqLog::DataPoint("Game_Check_Update_Fail"));
        auto lines = log.Sink().Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].channel, LogChannel::Error);
        EXPECT_NE(lines[0].text.find(c.errorFragment), std::string::npos) << lines[0].text;
        EXPECT_EQ(control->calls.size(), c.bridgeCalls);
        EXPECT_EQ(Events().size(), events + c.events);
    }
}

TEST_F(DataPointTest, AMissingServiceIsOneErrorLineAndTheEventStillGoes) {
    // Removes the service that SetUp registered, so resolving it fails while the hook and the
    // analytics still work.
    Norq::ContainerManager::ResetContainer();  // nothing registered
    DataPointConfig::InitDataPoint();
    EXPECT_NO_THROW(NorqLog::DataPoint("Game_Start"));
    auto lines = log.Sink().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, LogChannel::Error);
    EXPECT_NE(lines[0].text.find(" NoServiceRegistered Plugins.ISDKService"), std::string::npos) << lines[0].text;
    EXPECT_EQ(Events(), std::vector<std::string>{"开始游戏"});
}

TEST(DataPointOnTheChannel, AThrowingDataBreakpointLeavesTheSenderAlone) {
    // This test runs without the fixture, so it has to clear the shared state itself, here and
    // again at the end.
    Norq::ContainerManager::ResetContainer();
    auto java = Norq::Platform::HeadlessJavaRuntime::Create();
    Norq::Platform::ScopedJavaRuntime scope(java);
    auto channel = Norq::Platform::SimulatedChannelSdk::Install(java);
    Norq::Platform::ScopedAnalyticsSdk analytics;
    Norq::Platform::ScopedLogCapture log;
    Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(
        Norq::ContainerManager::BaseContainer()->ServiceCollection(), System::TypeOf<Plugins::ISDKService>(),
        Norq::ServiceFactory([](const std::shared_ptr<Norq::IServiceProvider>&) -> System::ObjectPtr {
            return std::make_shared<Plugins::SDKService>();
        }));
    DataPointConfig::InitDataPoint();
    // Sending one good point first keeps creation out of the failure: the override below then
    // affects only the second point, and the cleared log holds nothing from the setup.
    NorqLog::DataPoint("Game_Start");  // resolves the service and makes the channel bridge
    java->Override("com.marlet.player.MarletPlayerActivityRqSdk", "DataBreakpoint",
                   Norq::Platform::JavaReply::Throw("java.lang.IllegalStateException", "activity gone"));
    log.Sink().Clear();
    EXPECT_NO_THROW(NorqLog::DataPoint("Game_Check_Update"));
    auto lines = log.Sink().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, Norq::Platform::LogChannel::Error);
    // Position 0 requires the error line to begin with the Java exception's type and message;
    // whatever follows them is left open.
    EXPECT_EQ(lines[0].text.rfind("Norq.Platform.JavaException: java.lang.IllegalStateException: activity gone", 0), 0u)
        << lines[0].text;
    // Both events went out, so the exception thrown in the second bridge call did not stop the
    // analytics.
    EXPECT_EQ(analytics.Sdk().EventNames(), (std::vector<std::string>{"开始游戏", "检查更新"}));
    auto calls = java->CallTexts();
    EXPECT_EQ(std::count(calls.begin(), calls.end(),
                         "com.marlet.player.MarletPlayerActivityRqSdk.DataBreakpoint(\"Game_Start\", \"开始游戏\")"),
              1);
    NorqLog::Reset();
    Norq::ContainerManager::ResetContainer();
    // The bridge is a shared instance holding objects of this test's Java runtime, so it must not
    // survive into a test that sets up another one.
    Plugins::RQ_SDK::RQUnionSDK::ResetForTests();
}

}  // namespace
}  // namespace Main
