/*
 * Runs the start-up from launch to the hand-over and checks what it leaves outside itself: data
 * points, analytics and online-service calls, UI requests, log lines, stored preferences and exit
 * status. A test builds a rig, arranges content, settings or failures, launches, steps frames and
 * then reads those records. The arranging has to come first, since the sequence begins within the
 * stepped frames. Failures in the initial service setup are logged and raised on by a guard, and
 * the tests tell them apart from failures in the later update steps by which records are present.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "container/provider/service_provider_service_extensions.h"
#include "content/words/illegal_word_detection.h"
#include "content/words/word_helper.h"
#include "network/session_service.h"
#include "platform/assets/asset_store.h"
#include "platform/engine/application.h"
#include "platform/engine/camera.h"
#include "startup/bootstrap/startup_rig.h"
#include "toolbox/world/world_engine.h"

namespace StartupTests {
namespace {

using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(BootstrapTest, TheSequenceInOrderUpToTheHandOver) {
    StartupRig rig;  // no hot-update module in the content: the hand-over fails
    rig.Launch();
    // The suffixes below go from 0 to 1 together between Game_Start and Game_Check_Update: the
    // whole setup lies between these two points, and the update check must not begin before it is
    // done.
    ASSERT_TRUE(rig.RunToEnd());
    // Each data point with what had been set up when it went out.
    EXPECT_THAT(rig.dataPoints, ElementsAre("Game_Start a0 o0 c0", "Game_Check_Update a1 o1 c1",
                                            "Game_Start_Update a1 o1 c1", "Game_End_Update a1 o1 c1",
                                            "Game_Check_Update_Fail a1 o1 c1"));
    // The five events pair up with the five data points. The first goes out before the analytics
    // Init call, so moving Init to the front would change this order.
    EXPECT_THAT(rig.analytics.Sdk().Calls(),
                ElementsAre("Event(开始游戏, 0)", "SetBackgroundSessions(True)", "Init(<app id>, -1, )",
                            "Event(检查更新, 0)", "Event(开始更新, 0)", "Event(结束更新, 0)", "Event(检查更失败新, 0)"));
    EXPECT_EQ(rig.analytics.Sdk().AppId(), Main::MainProject::Settings::AnalyticsAppId());
    // The exact list also shows that each call is made once and that the consent check follows the
    // initialization.
    EXPECT_THAT(MarletEngine::Services::OnlineServices::Calls(),
                ElementsAre("Initialize(dev)", "CheckForRequiredConsents"));
    const auto& client = rig.bootstrap->CrashReportClient();
    // Stops the test here if there is no client, because the next lines dereference it.
    ASSERT_TRUE(client && client->IsInitialized());
    EXPECT_EQ(client->EndpointHost(), "crash-reports.invalid");
    EXPECT_EQ(client->Attributes().at("my-super-cool-attribute-name"), "attribute-value");
    // A remaining "${" would mean that a placeholder in the configured path was not filled in.
    EXPECT_EQ(client->DatabasePath().find("${"), std::string::npos);

    // The download page is loaded before it is opened, and the locations are asked for after that.
    EXPECT_THAT(rig.ui->journal, ElementsAre("load DownloadUI", "open DownloadUI", "locations UI", "locations LoadingUI"));
    // Lines picks the log lines that contain one of the given texts and keeps their order, so this
    // checks the sequence across different tags.
    EXPECT_THAT(rig.Lines({"[Debug 主工程]", "需要下载", "下載完成", "Complete", "[Error 主工程]"}),
                ElementsAre(HasSubstr("Asset: 1.0.0.0 ,Local： 1.0.0"), "[Debug 主工程] => 当前版本 ： 1.0.0.0 ， 目标版本 ： 1.0.0.0",
                            HasSubstr("需要下载游戏资源 40"), "Complete", "下載完成", HasSubstr("[Error 主工程]"),
                            HasSubstr("[Error 主工程]")));  // the hand-over's line, then the guard's
    EXPECT_EQ(MarletEngine::Preferences::GetString("Version"), "1.0.0.0");
    ASSERT_TRUE(Main::MainProject::GameInfo::GameVersion());
    EXPECT_EQ(Main::MainProject::GameInfo::HostAddress(), "127.0.0.1");
    EXPECT_FALSE(Norq::Platform::DebugConsole::LaunchButtonShown());
    EXPECT_TRUE(rig.log.Sink().Contains("敏感词词库初始化加载完成"));
    EXPECT_EQ(rig.unhandled.size(), 1u);  // the guard raised it on
    EXPECT_TRUE(Init::HasStarted());
    // The bootstrap lives across scene loads; the worlds have one ticking component.
    EXPECT_EQ(rig.bootstrap->GetSceneObject()->GetScene(), MarletEngine::Scenes::KeptScene());
    auto worldEngine = SceneObject::Find("WorldEngine");
    ASSERT_TRUE(MarletEngine::Alive(worldEngine));
    // Two components would tick the worlds twice per frame; the next check makes sure that none
    // sits on the bootstrap's own object either.
    EXPECT_EQ(worldEngine->GetComponents<Norq::Game::WorldEngine>().size(), 1u);
    EXPECT_EQ(rig.bootstrap->GetSceneObject()->GetComponents<Norq::Game::WorldEngine>().size(), 0u);
}

TEST(BootstrapTest, AWordListThatFailsToLoadIsLoggedOnceAndStartUpGoesOn) {
    StartupContent content;
    content.wordList = false;
    StartupRig rig(content);
    rig.Launch();
    ASSERT_TRUE(rig.RunToEnd());
    // A list of one matcher demands exactly one line, so a second report of the same failure from
    // a caller would break the test.
    EXPECT_THAT(rig.Lines({"/wordlibrary.txt"}), ElementsAre(AllOf(HasSubstr("[Error 主工程]"), HasSubstr("/wordlibrary.txt"))));
    // This is the last request of a normal run, so reaching it shows that the missing list held
    // nothing up.
    EXPECT_THAT(rig.ui->journal, Contains("locations LoadingUI"));
}

// The start-up leaves the word list to the content layer's own loading: from the asset
// store on the main thread, whichever thread asks, its handle kept for the run.
TEST(BootstrapTest, AfterStartUpTheWordListStillLoadsOnTheMainThread) {
    StartupRig rig;
    rig.Launch();
    ASSERT_TRUE(rig.RunToEnd());
    ASSERT_TRUE(rig.log.Sink().Contains("敏感词词库初始化加载完成"));
    // Start-up keeps handles of its own, so the checks below compare with this number instead of
    // zero.
    const size_t live = Norq::Platform::AssetStore::LiveOperationCount();

    System::Threading::Tasks::Task<> task;
    // The join waits for the call to return, not for the task to finish. It also makes reading
    // task on this thread free of a race.
    std::thread([&] { task = Main::WordHelper::InitWorkLibrary("/wordlibrary.txt"); }).join();
    EXPECT_EQ(Norq::Platform::AssetStore::LiveOperationCount(), live) << "the store is touched on the main thread only";
    // Stepping frames on this thread is what gives the queued load its chance to run; waiting on
    // the task without it could block for good.
    ASSERT_TRUE(Norq::Testing::PumpUntil(rig.driver, [&] { return task.IsCompleted(); }));
    // The task has already finished, so Wait returns at once and would rethrow a load failure.
    EXPECT_NO_THROW(task.Wait());
    EXPECT_EQ(Norq::Platform::AssetStore::LiveOperationCount(), live + 1) << "the list's handle is kept";
}

TEST(BootstrapTest, TheInitGuardStopsTheSequenceWhereItFails) {
    // Each row names a failure and how far the sequence gets. With analytics down, for instance,
    // no online service is called, no crash client exists, Game_Check_Update is not sent and one
    // [Error Init] line is logged. The failed consent check is the one row where the sequence
    // carries on to the project's own start.
    struct Case {
        const char* name;
        std::function<void(StartupRig&)> arrange;
        bool crashObject;
        std::vector<std::string> online;
        bool crashInitialised;
        bool projectInit;
        bool initErrorLine;
    } cases[] = {
        {"analytics fails", [](StartupRig& r) { r.analytics.Sdk().SetFailure("Init", "analytics down"); }, true, {},
         false, false, true},
        {"online services fail",
         [](StartupRig&) {
             MarletEngine::Services::OnlineServices::SetFailure(
                 "Initialize", std::make_exception_ptr(System::InvalidOperationException("services down")));
         },
         true, {"Initialize(dev)"}, false, false, true},
        {"consent check error is only logged",
         [](StartupRig&) {
             MarletEngine::Services::OnlineServices::SetFailure(
                 "CheckForRequiredConsents",
                 std::make_exception_ptr(MarletEngine::Services::ConsentCheckException("consent check failed")));
         },
         true, {"Initialize(dev)", "CheckForRequiredConsents"}, true, true, false},
        {"no crash-report object", [](StartupRig&) {}, false, {"Initialize(dev)", "CheckForRequiredConsents"}, false,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupRig rig;
        // The failure must be in place before the bootstrap is added, and the rig has to exist
        // before there is an SDK to set it on.
        c.arrange(rig);
        // The scene is put together piece by piece here because one row leaves this object out;
        // that row then fails with a null reference after both online calls.
        if (c.crashObject) rig.AddCrashReportObject();
        rig.AddBootstrap();
        ASSERT_TRUE(rig.RunToEnd());
        EXPECT_EQ(MarletEngine::Services::OnlineServices::Calls(), c.online);
        EXPECT_EQ(rig.bootstrap->CrashReportClient() != nullptr, c.crashInitialised);
        EXPECT_EQ(rig.Count("Game_Check_Update"), c.projectInit ? 1 : 0);
        const auto initLines = rig.Lines({"[Error Init]"});
        EXPECT_EQ(initLines.size(), c.initErrorLine ? 1u : 0u);
        if (c.initErrorLine) {
            // The guard logs the error and passes it on as well, so both records are expected.
            EXPECT_FALSE(rig.unhandled.empty());
            EXPECT_THAT(initLines[0], AnyOf(HasSubstr("System.InvalidOperationException: "),
                                            HasSubstr("System.NullReferenceException: ")));  // the full text
        }
        // For the consent row the error is swallowed after logging, so its message is looked for
        // among the plain lines, without the guard's tag.
        if (!c.initErrorLine) {
            EXPECT_THAT(Norq::Testing::PlainLines(rig.log.Sink()), Contains(HasSubstr("consent check failed")));
        }
    }
}

TEST(BootstrapTest, ARejectedRecordOpensTheDownloadPageAndQuits) {
    StartupContent content;
    content.record = R"({"version": "9.0", "state": 3})";
    StartupRig rig(content);
    rig.Launch();
    // The run quits before the hand-over, so a fixed number of frames is stepped.
    rig.Run(30);
    // The installed 1.0.0 is set against the record's 9.0; a refused version is reported with both
    // numbers.
    EXPECT_THAT(rig.Lines({"版本已过时"}),
                ElementsAre("[Debug 主工程] => 版本已过时！, 当前版本 ： 1.0.0 ， 目标版本 ： 9.0"));
    EXPECT_THAT(MarletEngine::Application::OpenedUrls(), ElementsAre(Main::MainProject::Settings::DownloadPage()));
    EXPECT_TRUE(rig.driver.HasQuit());
    // The exit status separates this quit from a refusal of consent, which has a status of its
    // own.
    EXPECT_EQ(Norq::Platform::EngineHost::ExitStatus(), Main::StartupExit::OutdatedVersion);
    EXPECT_THAT(rig.ui->journal, IsEmpty());  // no download, no locations, no hand-over
    EXPECT_EQ(rig.Count("Game_Start_Update"), 0);
    EXPECT_EQ(rig.Count("Game_Check_Update_Fail"), 0);
    // The target version is not stored when the record is rejected, so the next launch does not
    // take it for installed.
    EXPECT_FALSE(MarletEngine::Preferences::HasKey("Version"));
}

TEST(BootstrapTest, TheRecordSwitchesTheConsole) {
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        StartupContent content;
        content.record = std::string(R"({"version": "1.0", "openConsole": )") + (open ? "true" : "false") + "}";
        StartupRig rig(content);
        // Both switches start opposite to what the record asks for. Otherwise a start-up that
        // ignored the record would pass one of the two rounds.
        Norq::Platform::DebugConsole::SetLaunchButtonShown(!open);
        Norq::Platform::DebugConsole::SetGestureListening(!open);
        rig.Launch();
        ASSERT_TRUE(rig.RunToEnd());
        EXPECT_EQ(Norq::Platform::DebugConsole::LaunchButtonShown(), open);
        EXPECT_EQ(Norq::Platform::DebugConsole::GestureListening(), open);
    }
}

TEST(BootstrapTest, AnUnreadableInstalledVersionStopsWithoutTheFailurePoint) {
    StartupRig rig;
    // The suffix keeps this from being read as a version number. It has to be applied before
    // Launch, as the update check compares against it.
    rig.settings.version = "1.0-beta";
    rig.Apply();
    rig.Launch();
    rig.Run(30);
    EXPECT_EQ(rig.Count("Game_Check_Update"), 1);
    EXPECT_EQ(rig.Count("Game_Check_Update_Fail"), 0);
    EXPECT_THAT(rig.ui->journal, IsEmpty());
    // The error comes after Game_Check_Update, outside the setup guard: it reaches the unhandled
    // hook once, without an [Error line and without the failure data point.
    EXPECT_EQ(rig.unhandled.size(), 1u);
    EXPECT_THAT(rig.Lines({"[Error"}), IsEmpty());
}

TEST(BootstrapTest, TheSessionIsTickedEveryFrameAndDisposedAtQuit) {
    StartupRig rig;
    rig.Launch();
    ASSERT_TRUE(rig.RunToEnd());
    auto session = Norq::ServiceProviderServiceExtensions::GetRequiredService<Main::Network::ISessionService>(
        Norq::ContainerManager::BaseProvider());
    EXPECT_NO_THROW(session->Tick());  // a session exists
    // The quit takes effect as frames are stepped, so the disposal is looked at after two more of
    // them.
    MarletEngine::Application::Quit(0);
    rig.Run(2);
    // The type and the handle value do not matter here; the call fails because the session behind
    // the service is gone.
    EXPECT_THROW(session->SetHandle(System::TypeOf<int32_t>(), 1), System::NullReferenceException);  // disposed
}

TEST(BootstrapTest, QuitBeforeAnySessionDisposesNothing) {
    StartupRig rig;
    // This call comes just before Init in the analytics setup, so the sequence stops early and no
    // session is made. Quitting must cope with that.
    rig.analytics.Sdk().SetFailure("SetBackgroundSessions", "analytics down");
    rig.Launch();
    rig.Run(2);
    MarletEngine::Application::Quit(0);
    rig.Run(2);
    EXPECT_TRUE(rig.driver.HasQuit());
    EXPECT_EQ(rig.Count("Game_Check_Update"), 0);
}

TEST(BootstrapTest, AddUICameraHandsItsCameraToTheUiManager) {
    StartupRig rig;
    rig.Launch();
    // The camera object joins after Launch, and its component has the UI manager take the camera
    // during the run.
    auto object = SceneObject::Create("Camera");
    object->AddComponent<MarletEngine::Camera>();
    object->AddComponent<AddUICamera>();
    ASSERT_TRUE(rig.RunToEnd());
    EXPECT_THAT(rig.ui->journal, Contains("camera"));
}

TEST(BootstrapTest, AddUICameraWithoutAUiManagerFailsToWakeAndHandsNothing) {
    // Asset content and a frame driver without the rig, so no UI manager is registered for the
    // component to find.
    Norq::Testing::AssetContent content;
    std::vector<std::string> unhandled;
    // The hook refers to the local vector, so it is reset below before the vector goes out of
    // scope.
    Norq::Platform::UnhandledError::SetHook([&](std::exception_ptr e) { unhandled.push_back(System::ExceptionMessage(e)); });
    auto object = SceneObject::Create("Camera");
    object->AddComponent<MarletEngine::Camera>();
    object->AddComponent<AddUICamera>();
    content.driver.StepFrames(2);
    // Two frames give one error: the failed waking is not tried again on the next frame.
    EXPECT_EQ(unhandled.size(), 1u);
    Norq::Platform::UnhandledError::ResetHook();
    // The container is shared by the whole process; resetting it keeps this test's state out of
    // the next one.
    Norq::ContainerManager::ResetContainer();
}

}  // namespace
}  // namespace StartupTests
