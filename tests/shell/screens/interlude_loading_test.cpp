/*
 * Follows the interlude screen by the _Size value of its background material, which rises from -1
 * to 0 on opening and from there to 1 on closing. InterludeRig builds the template in memory,
 * binds it to the panel and keeps its own pointer to the material, so the value can still be read
 * after the panel has closed. A full rise of 1 takes half a second, or 25 frames of 0.02 s.
 */
#include "shell/screens/interlude_loading.h"

#include <gtest/gtest.h>

#include <memory>

#include "loading_screens_fixture.h"
#include "platform/ui/material.h"

namespace ShellTests {
namespace {

using Main::InterludeLoading;

struct InterludeRig : ScreensRig {
    std::shared_ptr<MarletEngine::Canvas> canvas = LoadingCanvas();
    std::shared_ptr<InterludeLoading> panel = std::make_shared<InterludeLoading>();
    std::shared_ptr<MarletEngine::Material> material = std::make_shared<MarletEngine::Material>("UI/Interlude");

    InterludeRig() {
        auto root = MarletEngine::SceneObject::Create("InterludeLoading");
        auto rect = root->AddComponent<MarletEngine::RectTransform>();
        auto bg = UiRect("BG", rect)->GetSceneObject()->AddComponent<MarletEngine::UI::Image>();
        // Size() sees the animation because the image and the rig share this one material.
        bg->SetMaterial(material);
        root->AddComponent<Norq::Game::ReferenceManager>()->AddReference("BG", bg);
        // Binding runs the panel's InitUI, so the BG key has to be registered before it.
        Bind(*panel, canvas, root);
    }
    float Size() const { return material->GetFloat("_Size"); }
};

TEST(InterludeLoadingTest, OpenRisesFromMinusOneToZeroInHalfASecond) {
    InterludeRig rig;
    rig.Frame();  // a frame of 0.02 s before the open
    // Opening at once uses the 0.02 s of the frame before it: 1 / 0.5 s * 0.02 s = 0.04, so _Size
    // goes from -1 to -0.96.
    auto task = rig.panel->Open();
    // The first step ran inside the open.
    EXPECT_FLOAT_EQ(rig.Size(), -0.96f);
    EXPECT_FALSE(task.IsCompleted());
    // With the step inside Open these make 24 steps, 24 * 0.04 = 0.96, which leaves _Size at -0.04
    // and the task open. The next two frames finish it.
    rig.Frames(23);
    EXPECT_FALSE(task.IsCompleted());
    rig.Frames(2);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(rig.Size(), 0.0f);
    EXPECT_TRUE(rig.panel->IsActivate());
}

TEST(InterludeLoadingTest, CloseRisesToOneAndOnlyThenCloses) {
    InterludeRig rig;
    (void)rig.panel->Open();
    rig.Frames(30);
    rig.panel->Close();
    rig.Frames(20);
    EXPECT_GT(rig.Size(), 0.0f);
    EXPECT_LT(rig.Size(), 1.0f);
    // The panel has to stay active while the value is still rising, or the effect would be cut
    // off.
    EXPECT_TRUE(rig.panel->IsActivate());
    rig.Frames(6);
    EXPECT_EQ(rig.Size(), 1.0f);
    EXPECT_FALSE(rig.panel->IsActivate());
    EXPECT_FALSE(rig.panel->IsShow());
    EXPECT_TRUE(rig.errors.empty());
}

TEST(InterludeLoadingTest, ALongFrameFinishesInTheFirstStep) {
    InterludeRig rig;
    // A single frame of 0.5 s covers the whole rise, so Open returns a task that is already
    // complete.
    rig.Frame(0.5f);
    auto task = rig.panel->Open();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(rig.Size(), 0.0f);
}

TEST(InterludeLoadingTest, ACloseDuringTheOpenCompletesTheOpenAndClosesFromWhereItStood) {
    InterludeRig rig;
    auto open = rig.panel->Open();
    rig.Frames(10);
    const float midway = rig.Size();
    ASSERT_LT(midway, 0.0f);
    rig.panel->Close();
    // Close ends the opening early, so it must also complete the opening's task, or its awaiter
    // would wait for good.
    EXPECT_TRUE(open.IsCompleted());
    // The close takes its first step at once and goes on from the current value instead of jumping
    // to 0.
    EXPECT_GT(rig.Size(), midway);
    rig.Frames(26);
    EXPECT_EQ(rig.Size(), 1.0f);
    EXPECT_FALSE(rig.panel->IsActivate());
    // An opening routine left running would go on writing _Size against the closing one.
    EXPECT_EQ(rig.micro->RunningRoutines(), 0);
    EXPECT_TRUE(rig.errors.empty());
}

TEST(InterludeLoadingTest, ReportsChangeNothing) {
    InterludeRig rig;
    (void)rig.panel->Open();
    rig.Frames(30);
    rig.panel->OnLoadingUpdate(Norq::Game::LoadingData{0.5, 100, false});
    rig.Frames(5);
    EXPECT_EQ(rig.Size(), 0.0f);
}

}  // namespace
}  // namespace ShellTests
