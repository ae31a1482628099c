/*
 * Drives the opening screen through a loading panel and checks its texts, bar and fade frame by
 * frame. OpeningRig sets the text trace before building the screen, so the trace starts with the
 * lines written on waking. Reports enter through the panel's OnLoadingUpdate, which passes them to
 * the current screen; the figures appear on the next frame, so the tests step before reading them.
 * Closing is followed both by the returned task and by whether the scene object is still alive.
 */
#include "shell/screens/game_opening_ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_host.h"
#include "screens_rig.h"
#include "shell/screens/game_opening_ui_builder.h"

namespace ShellTests {
namespace {

using Main::MainProject::UI::GameOpeningUI;
using Main::MainProject::UI::GameOpeningUIBuilder;
using Main::MainProject::UI::LoadingUI::DownloadUI;
using Norq::Game::LoadingData;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int64_t kMiB = 1 << 20;

// The panel as the loader helper drives it: opened, then fed through OnLoadingUpdate.
class OpenDownloadUI : public DownloadUI {
public:
    void Open() { (void)OpenUI(); }
};

// Runs the given function at the moment the awaited task completes, so a test can note the state
// at that point. The parameters are taken by value because the coroutine may suspend and needs its
// own copies; whatever the function captures by reference must outlive the wait.
Norq::Game::ValueTask<> AwaitThen(Norq::Game::ValueTask<> task, std::function<void()> after) {
    co_await task;
    after();
}

struct OpeningRig : ScreensRig {
    std::vector<std::string> trace;
    std::shared_ptr<GameOpeningUI> screen;
    std::shared_ptr<OpenDownloadUI> panel = std::make_shared<OpenDownloadUI>();

    // With build false, screen stays null and DownloadLine and Bar must not be called. The trace
    // is set first, or the two lines written on waking would be lost.
    explicit OpeningRig(bool build = true) {
        GameOpeningUI::SetTextTrace([this](const std::string& line) { trace.push_back(line); });
        panel->Open();
        if (build) screen = GameOpeningUIBuilder::Build();
    }
    void Report(double progress, int64_t size, bool done = false) {
        panel->OnLoadingUpdate(LoadingData{progress, size, done});
    }
    std::string DownloadLine() const { return screen->_downloadText->GetText(); }
    float Bar() const { return screen->_downloadScrollbar->Size(); }
};

TEST(GameOpeningUITest, WakesCheckingWithTheInstalledVersion) {
    OpeningRig rig;
    EXPECT_THAT(rig.errors, ::testing::IsEmpty());
    EXPECT_EQ(GameOpeningUI::Instance(), rig.screen);
    EXPECT_EQ(rig.screen->_loaderText->GetText(), "正在检查游戏资源......");
    EXPECT_EQ(rig.screen->_versionText->GetText(), "Version : 1.5.2");
    EXPECT_FALSE(rig.screen->_downloadText->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(rig.screen->_downloadScrollbar->GetSceneObject()->ActiveSelf());
    EXPECT_THAT(rig.trace, ElementsAre("正在检查游戏资源......", "Version : 1.5.2"));
    rig.Frames(3);
    EXPECT_EQ(rig.trace.size(), 2u);  // nothing refreshes while checking
    Norq::Platform::UiHost::Layout();
    const std::string dump = Norq::Platform::UiHost::Dump();
    EXPECT_THAT(dump, HasSubstr("LoaderText"));
    EXPECT_THAT(dump, HasSubstr("\"Version : 1.5.2\""));
    // The dump leaves inactive objects out, and the download text is still hidden at this point.
    EXPECT_THAT(dump, ::testing::Not(HasSubstr("DownloadText")));
}

TEST(GameOpeningUITest, DownloadFigures) {
    struct Case {
        double progress;
        int64_t size;
        const char* line;
        float bar;
    };
    // Megabytes are rounded to two places while the percent is cut: a quarter of 1.5 MiB is 0.375
    // and prints as 0.38, but 99.9 percent prints as 99.
    const Case cases[] = {
        {0.5, 10 * kMiB, "5.00Mb / 10.00Mb  ... 50% ", 0.5f},
        {0.999, 10 * kMiB, "9.99Mb / 10.00Mb  ... 99% ", 0.999f},  // truncated, not rounded
        {0.0, 3 * kMiB, "0.00Mb / 3.00Mb  ... 0% ", 0.0f},
        {0.25, 1536 * 1024, "0.38Mb / 1.50Mb  ... 25% ", 0.25f},
        {1.5, 10 * kMiB, "15.00Mb / 10.00Mb  ... 150% ", 1.0f},  // the percent is not clamped, the bar is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case needs a new screen, because the switch to downloading belongs to the first
        // report. The reset at the end of the loop clears the static state before the next rig.
        OpeningRig rig;
        rig.Report(c.progress, c.size);
        rig.Frame();
        // Reaching 1 ends the download even though done was not set. Of these cases only the 1.5
        // one does, with its bar clamped to 1; 0.999 goes on.
        EXPECT_EQ(rig.screen->IsDownloading(), c.bar < 1.0f);
        EXPECT_EQ(rig.screen->_loaderText->GetText(), "正在下载游戏资源......");
        EXPECT_TRUE(rig.screen->_downloadText->GetSceneObject()->ActiveSelf());
        EXPECT_TRUE(rig.screen->_downloadScrollbar->GetSceneObject()->ActiveSelf());
        EXPECT_EQ(rig.DownloadLine(), c.line);
        EXPECT_FLOAT_EQ(rig.Bar(), c.bar);
        GameOpeningUI::ResetForTests();
    }
}

TEST(GameOpeningUITest, TheFinalReportKeepsThePreviousMegabytesAndStopsTheRefresh) {
    OpeningRig rig;
    rig.Report(0.5, 10 * kMiB);
    rig.Frame();
    rig.Report(0.98, 10 * kMiB);
    rig.Frame();
    // The last report carries a size of 0, so figures computed from it would read 0.00Mb. The
    // megabytes of the 98 percent report stay (0.98 * 10 = 9.80) and the percent alone moves to
    // 100.
    rig.Report(1.0, 0, true);
    rig.Frame();
    EXPECT_EQ(rig.DownloadLine(), "9.80Mb / 10.00Mb  ... 100% ");
    EXPECT_FLOAT_EQ(rig.Bar(), 1.0f);
    EXPECT_FALSE(rig.screen->IsDownloading());
    // Stopped: a stored report no longer shows.
    rig.screen->UpdateDownload(LoadingData{0.1, 10 * kMiB, false});
    // If the refresh were still running, this frame would show 1.00Mb / 10.00Mb.
    rig.Frame();
    EXPECT_EQ(rig.DownloadLine(), "9.80Mb / 10.00Mb  ... 100% ");
    EXPECT_THAT(rig.trace, ElementsAre("正在检查游戏资源......", "Version : 1.5.2", "正在下载游戏资源......",
                                       "5.00Mb / 10.00Mb  ... 50% ", "9.80Mb / 10.00Mb  ... 98% ",
                                       "9.80Mb / 10.00Mb  ... 100% "));
}

TEST(GameOpeningUITest, TheTraceHasOneLinePerChangeNotPerFrame) {
    OpeningRig rig;
    rig.Report(0.5, 10 * kMiB);
    rig.Frames(5);
    rig.Report(0.5, 10 * kMiB);
    rig.Frames(5);
    // Two lines from waking, one for the switch to downloading and one with figures. The ten
    // frames and the equal second report add nothing.
    EXPECT_EQ(rig.trace.size(), 4u);
}

TEST(GameOpeningUITest, TheFirstReportSwitchesAndIsStoredLaterOnesOnlyStore) {
    OpeningRig rig;
    rig.Report(0.2, 10 * kMiB);
    rig.Report(0.3, 10 * kMiB);  // the same frame
    rig.Frame();
    // The second report replaced the first before a frame could show it, so the line reads 0.3 *
    // 10 = 3.00 and the 20 percent is not seen.
    EXPECT_EQ(rig.DownloadLine(), "3.00Mb / 10.00Mb  ... 30% ");
    EXPECT_EQ(std::count(rig.trace.begin(), rig.trace.end(), "正在下载游戏资源......"), 1);
}

TEST(GameOpeningUITest, CloseWithoutADownloadCompletesAtOnceAndStillFades) {
    OpeningRig rig;
    auto group = rig.screen->GetComponent<MarletEngine::CanvasGroup>();
    // The rig keeps its own references to the group and the object, so both can still be asked
    // once the screen has been destroyed.
    auto object = rig.screen->GetSceneObject();
    auto task = rig.screen->Close();
    // No download ran, so there is nothing for a caller to wait for; the fade goes on by itself
    // after the task has completed.
    EXPECT_TRUE(task.IsCompleted());
    rig.Frames(25);  // half a second
    EXPECT_GT(group->Alpha(), 0.0f);
    EXPECT_LT(group->Alpha(), 1.0f);
    // Together with the 25 frames before, this makes 49 frames or 0.98 s, just short of the end of
    // the fade. The three frames after it pass that end.
    rig.Frames(24);
    EXPECT_TRUE(MarletEngine::Alive(object));
    rig.Frames(3);
    EXPECT_FALSE(MarletEngine::Alive(object));
    EXPECT_FALSE(GameOpeningUI::Instance());
    EXPECT_TRUE(rig.errors.empty());
}

TEST(GameOpeningUITest, CloseAfterADownloadCompletesOnlyOnceTheScreenIsGone) {
    OpeningRig rig;
    rig.Report(0.5, 10 * kMiB);
    rig.Frame();
    auto object = rig.screen->GetSceneObject();
    auto task = rig.screen->Close();
    EXPECT_FALSE(task.IsCompleted());
    bool destroyedFirst = false;
    // The waiter looks at the object in the moment of completion. A check made after stepping the
    // frames could not tell whether the task or the destruction came first.
    auto waiter = AwaitThen(task, [&] { destroyedFirst = !MarletEngine::Alive(object); });
    rig.Frames(49);  // 0.98 s
    EXPECT_FALSE(task.IsCompleted());
    rig.Frames(3);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_TRUE(waiter.IsCompleted());
    EXPECT_TRUE(destroyedFirst);
}

TEST(GameOpeningUITest, ALateReportDuringTheFadeKeepsTheTaskCloseAwaits) {
    OpeningRig rig;
    rig.Report(0.98, 10 * kMiB);
    rig.Frame();
    rig.Report(1.0, 0, true);
    rig.Frame();
    ASSERT_FALSE(rig.screen->IsDownloading());
    auto task = rig.screen->Close();
    rig.Frames(10);
    // A report below full progress puts the screen back into the downloading state while it fades.
    // The next Close must still hand out the same task, or the first caller would be left waiting
    // on one that had been replaced.
    rig.Report(0.5, 10 * kMiB);  // back to downloading, mid-fade
    rig.Frame();
    EXPECT_TRUE(rig.screen->IsDownloading());
    EXPECT_EQ(rig.screen->Close(), task);
    rig.Frames(60);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_TRUE(rig.errors.empty());
}

TEST(GameOpeningUITest, ASecondCloseWhileFadingStartsNothing) {
    OpeningRig rig;
    rig.Report(0.5, 10 * kMiB);
    rig.Frame();
    auto first = rig.screen->Close();
    rig.Frames(20);
    auto second = rig.screen->Close();
    EXPECT_EQ(first, second);
    // One active tween shows that the second Close did not start another fade beside the first.
    EXPECT_EQ(Norq::Platform::Tweening::Tweens::ActiveCount(), 1);
    rig.Frames(60);
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_TRUE(rig.errors.empty());
}

TEST(GameOpeningUITest, DestroyedFromOutsideMidFadeStillCompletesTheTask) {
    OpeningRig rig;
    rig.Report(0.5, 10 * kMiB);
    rig.Frame();
    auto task = rig.screen->Close();
    rig.Frames(10);
    // This cuts the fade short, so its normal end cannot complete the task; the destruction has to
    // do it, and at once, as no frame runs before the check. The frames after that show that
    // nothing still touches the dead screen.
    MarletEngine::Object::DestroyImmediate(rig.screen->GetSceneObject());
    EXPECT_TRUE(task.IsCompleted());
    rig.Frames(60);
    EXPECT_TRUE(rig.errors.empty());
}

TEST(GameOpeningUITest, ReportsWithoutAScreenDoNothing) {
    {
        // The inner block ends this rig before the next one is made, since both use the same
        // static trace and screen instance.
        OpeningRig rig(false);  // a scene without an opening screen
        rig.Report(0.5, 10 * kMiB);
        rig.Frame();
        EXPECT_TRUE(rig.trace.empty());
    }
    OpeningRig rig;
    // The rig's shared pointer keeps the component itself in memory after its scene object is
    // destroyed, so IsDownloading can still be asked below, while Instance is already empty.
    MarletEngine::Object::DestroyImmediate(rig.screen->GetSceneObject());
    EXPECT_FALSE(GameOpeningUI::Instance());
    rig.Report(0.5, 10 * kMiB);
    rig.Frame();
    EXPECT_EQ(rig.trace.size(), 2u);
    EXPECT_FALSE(rig.screen->IsDownloading());
}

TEST(GameOpeningUITest, ATraceMayDestroyTheScreen) {
    OpeningRig rig;
    auto object = rig.screen->GetSceneObject();
    rig.screen.reset();  // only the scene holds it
    // Replaces the rig's trace with one that destroys the screen from inside its own call, at the
    // switch to downloading. As the rig has dropped its reference, the screen has to stay alive
    // until the method that called the trace returns, or the rest of that method would run on a
    // freed object.
    GameOpeningUI::SetTextTrace([&rig](const std::string& line) {
        rig.trace.push_back(line);
        if (line == "正在下载游戏资源......") MarletEngine::Object::DestroyImmediate(GameOpeningUI::Instance()->GetSceneObject());
    });
    rig.Report(0.5, 10 * kMiB);
    rig.Frames(3);
    EXPECT_FALSE(MarletEngine::Alive(object));
    EXPECT_FALSE(GameOpeningUI::Instance());
    EXPECT_TRUE(rig.errors.empty());
}

}  // namespace
}  // namespace ShellTests
