/*
 * Drives MainLoadingUI frame by frame and checks what it shows while reports come in and how it
 * closes. LoadingRig builds the widgets by hand, registers them under reference names and keeps
 * pointers to them, so the tests read the same objects the panel writes. Open starts the leaves
 * and the progress routine, Report sets the target, and the bar moves towards it by 0.012 a frame.
 * Close takes effect once the bar is full and the last flower, if there is one, has opened; a fade
 * then deactivates the panel and resets its bar and percentage.
 */
#include "shell/screens/main_loading_ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "loading_screens_fixture.h"
#include "platform/engine/time.h"
#include "shell/screens/game_opening_ui_builder.h"
#include "startup/game_version.h"

namespace ShellTests {
namespace {

using Main::Ui::MainLoadingUI;
using Norq::Game::LoadingData;

constexpr int64_t kMiB = 1 << 20;

struct LoadingRig : ScreensRig {
    std::shared_ptr<MarletEngine::Canvas> canvas = LoadingCanvas();
    std::shared_ptr<MainLoadingUI> panel;
    std::shared_ptr<MarletEngine::UI::Slider> bar;
    std::shared_ptr<MarletEngine::UI::Text> percent;
    std::shared_ptr<MarletEngine::UI::Text> megabytes;
    std::shared_ptr<MarletEngine::UI::RichText> version;

    explicit LoadingRig(int flowers = 4) {
        auto record = std::make_shared<Main::MainProject::GameVersion>();
        record->version = "1.5.0";
        record->state = Main::MainProject::GameVersion::VersionState::Release;
        // The record must be set before the panel opens, because the version line is made from its
        // version and state.
        Main::MainProject::GameInfo::SetGameVersion(record);
        panel = std::make_shared<MainLoadingUI>();
        // Template also fills bar, percent, megabytes and version, so these members are null until
        // this call.
        Bind(*panel, canvas, Template(flowers));
    }
    // The game version is process-wide and would leak into the next test. This runs before the
    // base rig resets the container.
    ~LoadingRig() { Main::MainProject::GameInfo::ResetForTests(); }

    std::shared_ptr<MarletEngine::SceneObject> Template(int flowers) {
        auto root = MarletEngine::SceneObject::Create("MainLoadingUI");
        auto rootRect = root->AddComponent<MarletEngine::RectTransform>();
        auto refs = root->AddComponent<Norq::Game::ReferenceManager>();
        bar = UiRect("ProgressBar", rootRect)->GetSceneObject()->AddComponent<MarletEngine::UI::Slider>();
        percent = UiRect("ProgressText", rootRect)->GetSceneObject()->AddComponent<MarletEngine::UI::Text>();
        megabytes = UiRect("DownloadProgressText", rootRect)->GetSceneObject()->AddComponent<MarletEngine::UI::Text>();
        version = UiRect("Version_Text", rootRect)->GetSceneObject()->AddComponent<MarletEngine::UI::RichText>();
        auto flowerBox = UiRect("Flower_Box", rootRect);
        // The flowers are named flower0, flower1 and so on; a count of 0 leaves the box empty.
        for (int i = 0; i < flowers; ++i) UiRect(std::string("flower").append(std::to_string(i)), flowerBox);
        auto leafBox = UiRect("Leaf_Box", rootRect);
        auto leaf = UiRect("leaf", rootRect);
        leaf->GetSceneObject()->AddComponent<MarletEngine::UI::Image>();
        // Sprites without a texture are enough, as no test here looks at the picture of a leaf.
        leaf->GetSceneObject()->AddComponent<Main::MainProject::UI::LoadingUI::LeafMono>()->LeafArr = {
            MarletEngine::Sprite::Create(nullptr, {}), MarletEngine::Sprite::Create(nullptr, {})};
        refs->AddReference("@ProgressBar", bar);
        refs->AddReference("@ProgressText", percent);
        refs->AddReference("@DownloadProgressText", megabytes);
        refs->AddReference("@Flower_Box", flowerBox->GetSceneObject());
        refs->AddReference("@Leaf_Box", leafBox->GetSceneObject());
        refs->AddReference("@StartPos", UiRect("StartPos", leafBox)->GetSceneObject());
        refs->AddReference("@EndPos", UiRect("EndPos", leafBox)->GetSceneObject());
        refs->AddReference("@leaf", leaf->GetSceneObject());
        refs->AddReference("@Version_Text", version);
        return root;
    }
    // The size is in bytes. The defaults describe a 10 MiB download that is still running.
    void Report(double progress, int64_t size = 10 * kMiB, bool done = false) {
        panel->OnLoadingUpdate(LoadingData{progress, size, done});
    }
    Norq::Game::ValueTask<> Open() { return panel->Open(); }
    float FlowerScale(size_t i) const { return panel->Flowers()[i]->GetTransform()->LocalScale().x; }
    // Frames of 0.02 s until the bar reaches `value`; how many it took (-1 past the limit).
    int FramesUntilBar(float value, int limit = 400) {
        // A frame is stepped before the bar is read, so the result is at least 1 even when the bar
        // is already there. The default limit of 400 frames is 8 s.
        for (int n = 1; n <= limit; ++n) {
            Frame();
            if (panel->BarValue() >= value) return n;
        }
        return -1;
    }
};

TEST(MainLoadingUITest, OpeningShowsTheVersionStartsTheLeavesAndClosesTheFlowers) {
    LoadingRig rig;
    // The flowers are opened by hand first, so the zero scales below can come only from Open.
    for (const auto& f : rig.panel->Flowers()) f->GetTransform()->SetLocalScale({1, 1, 1});
    auto task = rig.Open();
    EXPECT_TRUE(task.IsCompleted());  // no opening screen
    EXPECT_TRUE(rig.panel->IsActivate());
    EXPECT_EQ(rig.version->GetText(), "Version : 1.5.0-Release");
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rig.FlowerScale(i), 0.0f);
    EXPECT_EQ(rig.micro->QueuedCount(), 1u);  // the leaves' spawner
    EXPECT_EQ(rig.micro->RunningRoutines(), 1);  // the progress routine
    EXPECT_TRUE(rig.errors.empty());
}

TEST(MainLoadingUITest, OpeningFadesTheOpeningScreenAndGivesItsTask) {
    LoadingRig rig;
    auto screen = Main::MainProject::UI::GameOpeningUIBuilder::Build();
    screen->DownloadAssets(LoadingData{0.5, 10 * kMiB, false});
    // Taken before the fade, so that its destruction can still be checked afterwards.
    auto object = screen->GetSceneObject();
    auto task = rig.Open();
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_TRUE(screen->IsClosing());
    // 60 frames are 1.2 s, enough for the fade that completes the task and destroys the screen.
    rig.Frames(60);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_FALSE(MarletEngine::Alive(object));
}

TEST(MainLoadingUITest, AJumpToOneStillTakesTheBarAboutOneAndTwoThirdSeconds) {
    LoadingRig rig;
    (void)rig.Open();
    rig.Report(1.0);
    std::set<std::string> percents;
    int frames = 0;
    // The limit of 200 frames ends the loop if the bar stalls; the exact count below then fails.
    while (rig.panel->BarValue() < 1.0f && frames < 200) {
        rig.Frame();
        ++frames;
        percents.insert(rig.percent->GetText());
    }
    // 0.6 of the bar per second: 1 / (0.6 x 0.02) = 83.3 frames.
    EXPECT_EQ(frames, 84);
    // Each step can give a new text, so more than 50 different ones show that the percentage
    // climbs with the bar instead of jumping.
    EXPECT_GT(percents.size(), 50u);
    // 84 steps of 0.012 would add up to 1.008, so the last step has to be cut to the target.
    EXPECT_EQ(rig.percent->GetText(), "100.00%");
    // The text after ten steps: 10 x 0.012 = 0.12.
    EXPECT_TRUE(percents.count("12.00%"));
}

TEST(MainLoadingUITest, FourFlowersOpenAtTheirShareOfTheBar) {
    LoadingRig rig;
    (void)rig.Open();
    rig.Report(1.0);
    // Of four flowers, flower k opens at (k + 1) / 4. The last one belongs to the full bar and is
    // checked after the loop.
    const float shares[] = {0.25f, 0.5f, 0.75f};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // The bar gains 0.012 a frame, so a stop 0.02 short of the share leaves fewer than two
        // steps to it.
        ASSERT_GT(rig.FramesUntilBar(shares[k] - 0.02f), 0);
        rig.Frame();
        EXPECT_EQ(rig.FlowerScale(k), 0.0f);  // just before its share
        ASSERT_GT(rig.FramesUntilBar(shares[k]), 0);
        // A tween starts from scale 0, so it needs a little time before any growth can be seen.
        rig.Frames(2);
        EXPECT_GT(rig.FlowerScale(k), 0.0f);
        EXPECT_EQ(rig.FlowerScale(k + 1), 0.0f);
    }
    ASSERT_GT(rig.FramesUntilBar(1.0f), 0);
    EXPECT_FALSE(rig.panel->IsCloseReady());
    // 48 frames are 0.96 s, just under the second the last flower takes; the four after them make
    // 1.04 s.
    rig.Frames(48);
    EXPECT_FALSE(rig.panel->IsCloseReady());
    rig.Frames(4);  // a second after the bar filled
    EXPECT_TRUE(rig.panel->IsCloseReady());
    // Each recheck at the full bar (once a second) starts the last flower's tween anew
    // from where it stands.
    EXPECT_NEAR(rig.FlowerScale(3), 1.0f, 1e-5f);
}

TEST(MainLoadingUITest, TheBarWaitsWhileTheReportIsBehindIt) {
    LoadingRig rig;
    (void)rig.Open();
    rig.Report(0.35);
    ASSERT_GT(rig.FramesUntilBar(0.35f), 0);
    rig.Frames(2);
    // Read instead of assumed: 29 steps give 0.348, so the thirtieth either stops at 0.35 or
    // passes it. The checks below work from the value found.
    const float bar = rig.panel->BarValue();
    const std::string percent = rig.percent->GetText();
    const std::string megabytes = rig.megabytes->GetText();
    rig.Report(0.3);
    // At full speed 20 frames would move the bar by 0.24, so a bar that did not wait would be
    // noticed.
    rig.Frames(20);
    EXPECT_EQ(rig.panel->BarValue(), bar);
    EXPECT_EQ(rig.percent->GetText(), percent);
    EXPECT_EQ(rig.megabytes->GetText(), megabytes);
    // The megabyte line shows the bar's share of the size.
    EXPECT_EQ(megabytes, System::Format("{0:0.00}Mb / {1:0.00}Mb", 10.0f * bar, 10.0f));
}

TEST(MainLoadingUITest, ACloseWaitsForTheFullBarAndTheLastFlowerThenFades) {
    LoadingRig rig;
    (void)rig.Open();
    rig.Report(1.0, 10 * kMiB, true);
    rig.Frames(10);
    // The bar stands at about 0.12 here, so the request has to be remembered until the panel is
    // ready.
    rig.panel->Close();
    EXPECT_TRUE(rig.panel->IsActivate());
    ASSERT_GT(rig.FramesUntilBar(1.0f), 0);
    rig.Frames(52);  // the last flower opens in 1 s; the next pass starts the fade
    ASSERT_TRUE(rig.panel->IsCloseReady());
    EXPECT_TRUE(rig.panel->IsActivate());
    // From here the alpha holds for 0.3 s, has dropped by 0.4 s, and the panel is inactive by 0.6
    // s.
    rig.Frames(15);  // 0.3 s: still opaque
    EXPECT_FLOAT_EQ(rig.panel->CanvasGroup()->Alpha(), 1.0f);
    rig.Frames(5);
    EXPECT_LT(rig.panel->CanvasGroup()->Alpha(), 1.0f);
    rig.Frames(10);
    EXPECT_FALSE(rig.panel->IsActivate());
    EXPECT_EQ(rig.percent->GetText(), "0%");
    EXPECT_EQ(rig.bar->Value(), 0.0f);
    EXPECT_EQ(rig.panel->BarValue(), 0.0f);
    EXPECT_EQ(rig.micro->RunningRoutines(), 0);
    // The leaf spawner gets two frames to leave the queue after the panel has stopped it.
    rig.Frames(2);
    EXPECT_EQ(rig.micro->QueuedCount(), 0u);  // the leaves stopped
    EXPECT_TRUE(rig.errors.empty());
}

TEST(MainLoadingUITest, AProgressRoutineWithoutDoneStopsAtTheFadeAndAReopenRunsOne) {
    LoadingRig rig;
    (void)rig.Open();
    rig.Report(1.0);  // never done
    ASSERT_GT(rig.FramesUntilBar(1.0f), 0);
    rig.panel->Close();
    // 100 frames are 2 s, which cover the second for the last flower and the fade of about 0.6 s.
    rig.Frames(100);
    ASSERT_FALSE(rig.panel->IsActivate());
    EXPECT_EQ(rig.micro->RunningRoutines(), 0);

    // Reopened: the percentage keeps "0%" until the bar moves, then one routine drives it.
    (void)rig.Open();
    // Replaces the 1.0 kept from the previous load, so the bar has nothing to move towards yet.
    rig.Report(0.0);
    rig.Frames(5);
    EXPECT_EQ(rig.percent->GetText(), "0%");
    EXPECT_EQ(rig.micro->RunningRoutines(), 1);
    rig.Report(1.0);
    // A routine left over from the first opening would move the bar twice a frame and fill it in
    // about 42 frames.
    EXPECT_EQ(rig.FramesUntilBar(1.0f), 84);
}

TEST(MainLoadingUITest, WithoutFlowersTheCloseIsReadyAtAFullBar) {
    LoadingRig rig(0);
    (void)rig.Open();
    // With size 0 both numbers of the megabyte line stay 0.00, even at a full bar.
    rig.Report(1.0, 0, true);
    rig.panel->Close();
    ASSERT_GT(rig.FramesUntilBar(1.0f), 0);
    // 40 frames are 0.8 s: enough for the fade, but not for a fade after a second of waiting for a
    // flower.
    rig.Frames(40);
    EXPECT_FALSE(rig.panel->IsActivate());
    EXPECT_EQ(rig.megabytes->GetText(), "0.00Mb / 0.00Mb");
    EXPECT_TRUE(rig.errors.empty());
}

TEST(MainLoadingUITest, TheMegabyteLineShowsWhenTheStoredReportIsADownload) {
    LoadingRig rig;
    (void)rig.Open();
    EXPECT_FALSE(rig.megabytes->GetSceneObject()->ActiveSelf());  // nothing stored: size 0
    rig.Report(1.0, 10 * kMiB, true);
    rig.panel->Close();
    // About 84 frames fill the bar, 50 open the last flower and 30 fade the panel, 164 in all.
    rig.Frames(200);
    ASSERT_FALSE(rig.panel->IsActivate());
    (void)rig.Open();  // reads the report of the previous load
    // No report has come since the reopening, so the line is visible because of the stored size of
    // 10 MiB.
    EXPECT_TRUE(rig.megabytes->GetSceneObject()->ActiveSelf());
}

}  // namespace
}  // namespace ShellTests
