/*
 * Checks a paging scroll view through its page index and normalized horizontal position, then
 * counts the log lines a second scroll view writes when a drag ends. Each paging test builds a
 * Pager, which holds the frame driver and an awake view, sets the page count, asks for a page and
 * then steps frames. The index changes at once, while the position follows over the stepped
 * frames, so the tests read the two apart.
 */
#include "shell/widgets/scroll_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/frame_driver.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "toolbox/log/norq_log.h"

namespace {

using Main::MainProject::Tools::MonoObject::LoopScrollRect;

// A 200-wide view over a 1000-wide content (800 to scroll), frames of 0.02 s.
struct Pager {
    // Declared first, so it exists before the constructor builds scene objects and outlives the
    // view.
    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<LoopScrollRect> view;

    // The view object stays inactive until the content, axis and inertia are set, so the component
    // wakes with its whole setup in place.
    Pager() {
        auto canvas = MarletEngine::SceneObject::Create("Canvas");
        canvas->AddComponent<MarletEngine::Canvas>();
        auto viewObject = MarletEngine::SceneObject::Create("Pages");
        viewObject->SetActive(false);
        auto viewRect = viewObject->AddComponent<MarletEngine::RectTransform>();
        viewRect->SetParent(canvas->GetTransform(), false);
        viewRect->SetSizeDelta({200, 100});
        auto content = MarletEngine::SceneObject::Create("Content")->AddComponent<MarletEngine::RectTransform>();
        content->SetParent(viewRect, false);
        content->SetAnchorMin({0, 0.5f});
        content->SetAnchorMax({0, 0.5f});
        content->SetPivot({0, 0.5f});
        content->SetSizeDelta({1000, 100});
        // 300 of the 800 to scroll is a position of 0.375, so a reading of 0 after waking shows
        // that waking moved the content.
        content->SetAnchoredPosition({-300, 0});  // somewhere in the middle before waking
        view = viewObject->AddComponent<LoopScrollRect>();
        view->SetContent(content);
        view->SetVertical(false);
        // Without inertia no leftover velocity adds to the tween's movement.
        view->SetInertia(false);
        viewObject->SetActive(true);
    }
    float Position() const { return view->HorizontalNormalizedPosition(); }
    // Rounds to whole frames: 0.16 s gives 8. A plain cast could lose a frame where the float
    // division lands just below a whole number.
    void Seconds(float s) { driver.StepFrames(static_cast<int32_t>(std::lround(s / 0.02f)), 0.02f); }
};

TEST(LoopScrollRectTest, WakesAtTheStartAndPagesGlideInAFifthOfASecond) {
    Pager p;
    EXPECT_FLOAT_EQ(p.Position(), 0.0f);
    p.view->SetCount(5);
    // Five pages have four gaps, so one step is 1 / 4 of the range.
    EXPECT_FLOAT_EQ(p.view->PageStep(), 0.25f);
    const float pages[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    // Mixes single steps (0 to 1, 3 to 4) with jumps of two pages in both directions; the glide
    // takes the same time for each.
    for (int32_t k : {1, 3, 4, 2, 0}) {
        p.view->SetCurrent(k);
        EXPECT_EQ(p.view->Current(), k);
        p.Seconds(0.1f);
        if (k != 0) {
            EXPECT_NE(p.Position(), pages[k]);
        }
        // With the 5 frames before, this makes 13 frames or 0.26 s: the 0.2 s glide, the frame it
        // needs to get going and some slack.
        p.Seconds(0.16f);
        EXPECT_NEAR(p.Position(), pages[k], 1e-4f) << "page " << k;
    }
}

TEST(LoopScrollRectTest, PageChangesClampAndBringADraggedViewBack) {
    Pager p;
    p.view->SetCount(5);
    p.view->SetCurrent(4);
    p.Seconds(0.3f);
    p.view->SetHorizontalNormalizedPosition(0.9f);  // dragged off the last page
    // The request for page 5 clamps to 4, the index already held. The glide must run even so, or
    // the view would stay at 0.9.
    p.view->Next();
    EXPECT_EQ(p.view->Current(), 4);
    p.Seconds(0.3f);
    EXPECT_NEAR(p.Position(), 1.0f, 1e-4f);

    p.view->SetCurrent(0);
    p.Seconds(0.3f);
    // Last steps one page back; it does not jump to the final page, which would give 4 here.
    p.view->Last();
    EXPECT_EQ(p.view->Current(), 0);
    p.view->SetCurrent(-3);
    EXPECT_EQ(p.view->Current(), 0);
}

TEST(LoopScrollRectTest, ANewPageChangeStopsTheRunningTweenWhereItIs) {
    Pager p;
    p.view->SetCount(5);
    p.view->SetCurrent(4);
    p.Seconds(0.1f);
    const float midway = p.Position();
    ASSERT_GT(midway, 0.0f);
    ASSERT_LT(midway, 1.0f);
    p.view->SetCurrent(0);
    p.Seconds(0.04f);  // the new tween starts from midway (it moves from the next frame on)
    EXPECT_LT(p.Position(), midway);
    EXPECT_GT(p.Position(), 0.0f);
    // Now 8 frames or 0.16 s after the change; the next 5 frames bring it to 0.26 s, past the end
    // of the glide.
    p.Seconds(0.12f);
    EXPECT_GT(p.Position(), 0.0f);  // the full 0.2 s, not what was left of the old one
    p.Seconds(0.1f);
    EXPECT_NEAR(p.Position(), 0.0f, 1e-4f);
}

TEST(LoopScrollRectTest, SetCountKeepsTheIndexUntilTheNextChange) {
    Pager p;
    p.view->SetCount(6);
    p.view->SetCurrent(5);
    p.Seconds(0.3f);
    // Index 5 is now outside the three pages and stays so, while the position jumps back to 0.
    // Next then asks for 6, which clamps to 2, and 2 * 0.5 puts the view at 1.
    p.view->SetCount(3);
    EXPECT_FLOAT_EQ(p.Position(), 0.0f);
    EXPECT_EQ(p.view->Current(), 5);
    p.view->Next();
    EXPECT_EQ(p.view->Current(), 2);
    p.Seconds(0.3f);
    EXPECT_NEAR(p.Position(), 1.0f, 1e-4f);
}

TEST(LoopScrollRectTest, FewerThanTwoPagesStayOnPageZeroAtZero) {
    // A single page has no gap to divide the range by, so 1 / (count - 1) has no value there; a
    // NaN step would carry over into the position.
    for (int32_t count : {0, 1}) {
        SCOPED_TRACE(count);
        Pager p;
        p.view->SetCount(count);
        EXPECT_FALSE(std::isnan(p.view->PageStep()));
        for (int32_t request : {3, 1, -1}) {
            p.view->SetCurrent(request);
            EXPECT_EQ(p.view->Current(), 0);
            p.Seconds(0.3f);
            EXPECT_FLOAT_EQ(p.Position(), 0.0f);
        }
    }
}

}  // namespace

namespace {

TEST(ActivityScrollRectTest, EachDragEndWritesOneDebugLine) {
    Norq::Platform::VirtualFrameDriver driver;
    std::vector<std::string> lines;
    Norq::Game::NorqLog::CreateLogConfig("")->SetOnLogHandle([&](std::string s) { lines.push_back(std::move(s)); });
    auto canvas = MarletEngine::SceneObject::Create("Canvas");
    canvas->AddComponent<MarletEngine::Canvas>();
    auto view = MarletEngine::SceneObject::Create("Activity")->AddComponent<Main::MainProject::UI::ActivityScrollRect>();
    view->GetTransform()->SetParent(canvas->GetTransform(), false);
    MarletEngine::EventSystems::PointerEventData drag;
    // Dragging alone writes nothing, so the two lines counted below come from the two drag ends.
    view->OnDrag(drag);
    EXPECT_TRUE(lines.empty());
    view->OnEndDrag(drag);
    view->OnEndDrag(drag);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("结束拖拽"), std::string::npos);
    Norq::Game::NorqLog::Reset();
}

}  // namespace
