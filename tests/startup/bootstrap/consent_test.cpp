/*
 * Checks how the consent window and the bootstrap together decide whether the start-up may begin,
 * and that it begins once even when both of them trigger it. The preference key "Ones" carries an
 * earlier consent from one launch to the next. Each test adds the window and the bootstrap in some
 * order, answers, closes or leaves the window, steps frames and reads the data points, the stored
 * key and the exit status.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/application.h"
#include "startup/bootstrap/startup_rig.h"

namespace StartupTests {
namespace {

using ::testing::IsEmpty;

// The start-up runs once per launch, and never before consent.
TEST(ConsentTest, StartsOnceAndOnlyAfterConsent) {
    struct Case {
        const char* name;
        bool keyStored;
        bool window;
        int32_t startsBeforeAnswer;
        // The default lets the rows with the usual order, window first, leave this field out.
        bool windowAfterBootstrap = false;  // the main job's order
    } cases[] = {
        {"no window, first run", false, false, 1},
        {"no window, later run", true, false, 1},
        {"window, later run: both triggers, one start", true, true, 1},
        {"window, first run: waits for the answer", false, true, 0},
        {"window after the bootstrap, later run", true, true, 1, true},
        {"window after the bootstrap, first run: waits", false, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupRig rig;
        // The presence of the key counts, not its value: agreeing stores an empty string, and this
        // other text works just as well.
        if (c.keyStored) MarletEngine::Preferences::SetString("Ones", "anything");
        rig.AddCrashReportObject();
        std::shared_ptr<Main::MainProject::UI::ProtocolWindow> window;
        if (c.window && !c.windowAfterBootstrap) window = rig.AddConsentWindow();
        rig.AddBootstrap();
        if (c.window && c.windowAfterBootstrap) window = rig.AddConsentWindow();
        if (c.startsBeforeAnswer > 0) {
            ASSERT_TRUE(rig.RunToEnd());
        } else {
            // While the window waits there is no end to run to, so a fixed stretch of 40 frames
            // shows that nothing starts by itself.
            rig.Run(40);
        }
        EXPECT_EQ(rig.Count("Game_Start"), c.startsBeforeAnswer);
        EXPECT_EQ(rig.Count("Game_Check_Update"), c.startsBeforeAnswer);
        if (c.startsBeforeAnswer == 0) {
            // Nothing is collected before consent.
            EXPECT_THAT(rig.analytics.Sdk().Calls(), IsEmpty());
            EXPECT_THAT(MarletEngine::Services::OnlineServices::Calls(), IsEmpty());
            // The window must still be there to be clicked, and the next line dereferences it.
            ASSERT_TRUE(MarletEngine::Alive(window));
            window->Agree_Btn->OnClick()->Invoke();
            ASSERT_TRUE(rig.RunToEnd());
            EXPECT_EQ(rig.Count("Game_Start"), 1);
            // The fallback tells a missing key from one stored with an empty value, which a plain
            // read could not.
            EXPECT_EQ(MarletEngine::Preferences::GetString("Ones", "<absent>"), "");
        }
        if (window) {
            // The shared pointer stays non-null after the object is destroyed, so the check asks
            // the engine whether it is alive. By now the window is gone in both cases, whether an
            // old consent or the click closed it.
            EXPECT_FALSE(MarletEngine::Alive(window));
        }
        // Checked again at the end, so that a second start by the other trigger would show up as
        // 2.
        EXPECT_EQ(rig.Count("Game_Start"), 1);
    }
}

TEST(ConsentTest, DisagreeQuitsAndStoresNothing) {
    StartupRig rig;
    rig.AddCrashReportObject();
    auto window = rig.AddConsentWindow();
    rig.AddBootstrap();
    // Lets the window and the bootstrap go through their first frames, so the refusal arrives
    // while the start-up is waiting.
    rig.Run(3);
    window->NotAgree_Btn->OnClick()->Invoke();
    rig.Run(3);
    EXPECT_TRUE(rig.driver.HasQuit());
    EXPECT_EQ(Norq::Platform::EngineHost::ExitStatus(), Main::StartupExit::Disagreed);
    // Without the key the next launch is a first run again and has to ask.
    EXPECT_FALSE(MarletEngine::Preferences::HasKey("Ones"));
    EXPECT_THAT(rig.dataPoints, IsEmpty());
    EXPECT_THAT(rig.analytics.Sdk().Calls(), IsEmpty());
}

// A refusal in the first frame, on a device where consent was given before: the window's
// start and the bootstrap's start come in the same frame and start nothing.
TEST(ConsentTest, ARefusalBeforeTheFirstStartsStartsNothing) {
    for (const bool windowFirst : {true, false}) {
        SCOPED_TRACE(windowFirst ? "window, then bootstrap" : "bootstrap, then window");
        StartupRig rig;
        // The stored key alone would allow the start-up, so what stops it here is the refusal.
        MarletEngine::Preferences::SetString("Ones", "");
        rig.AddCrashReportObject();
        std::shared_ptr<Main::MainProject::UI::ProtocolWindow> window;
        if (windowFirst) window = rig.AddConsentWindow();
        rig.AddBootstrap();
        if (!windowFirst) window = rig.AddConsentWindow();
        // Clicked before any frame is stepped, so the refusal is already known when the two starts
        // come.
        window->NotAgree_Btn->OnClick()->Invoke();
        rig.Run(3);
        EXPECT_TRUE(rig.driver.HasQuit());
        EXPECT_EQ(Norq::Platform::EngineHost::ExitStatus(), Main::StartupExit::Disagreed);
        EXPECT_THAT(rig.dataPoints, IsEmpty());
        EXPECT_THAT(rig.analytics.Sdk().Calls(), IsEmpty());
        EXPECT_THAT(MarletEngine::Services::OnlineServices::Calls(), IsEmpty());
        // Crash reporting must stay off too, even though its object is in the scene.
        EXPECT_EQ(MarletEngine::CrashReports::CrashReportClient::InitializeCount(), 0);
        EXPECT_FALSE(Init::HasStarted());
    }
}

// A window gone before its answer leaves nothing to start or end the start-up: it counts
// as a refusal at once.
TEST(ConsentTest, AWindowDestroyedBeforeItsAnswerEndsTheRunAsARefusal) {
    StartupRig rig;
    rig.AddCrashReportObject();
    auto window = rig.AddConsentWindow();
    rig.AddBootstrap();
    rig.Run(3);
    // Rules out an earlier quit, so the one checked below is due to the destruction.
    ASSERT_FALSE(rig.driver.HasQuit());
    // Destroy takes effect during the next frame, which is why one frame is enough to see the
    // quit.
    MarletEngine::Object::Destroy(window->GetSceneObject());
    rig.Run(1);
    EXPECT_TRUE(rig.driver.HasQuit());
    EXPECT_EQ(Norq::Platform::EngineHost::ExitStatus(), Main::StartupExit::Disagreed);
    EXPECT_TRUE(rig.log.Sink().Contains("The consent window was closed before it was answered: counted as a refusal."));
    // Being counted as a refusal also means that no data point is sent and no key is stored.
    EXPECT_THAT(rig.dataPoints, IsEmpty());
    EXPECT_FALSE(MarletEngine::Preferences::HasKey("Ones"));
}

TEST(ConsentTest, AWindowWithoutABootstrapFailsAfterStoringTheKey) {
    StartupRig rig;
    auto window = rig.AddConsentWindow();
    rig.Run(2);
    // Agreeing stores the key first, then needs the bootstrap and closes the window last. With no
    // bootstrap the middle step fails, so the key is there and the window remains.
    window->Agree_Btn->OnClick()->Invoke();  // its error goes to the report
    rig.Run(2);
    EXPECT_EQ(MarletEngine::Preferences::GetString("Ones", "<absent>"), "");
    EXPECT_TRUE(MarletEngine::Alive(window));  // not destroyed
    EXPECT_EQ(rig.unhandled.size(), 1u);
}

}  // namespace
}  // namespace StartupTests
