/*
 * Drives a drag handle, a coin spawner and a text-sized grid cell through virtual frames and
 * checks what they leave in the scene. The tests build scene objects, inject mouse input in screen
 * pixels, step the frame driver and read back transforms, spawned objects or cell sizes. Injection
 * comes before the step and the expectations after it, since the components act during frames.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../../platform/ui/ui_fixture.h"
#include "devtools/test_scripts/test_scripts.h"
#include "platform/engine/camera.h"
#include "platform/engine/unhandled_error.h"
#include "platform/engine/random.h"
#include "platform/input/input.h"

using namespace Game_Scripts::Test;
using namespace MarletEngine;
using Norq::Platform::InputInjector;

namespace {

// An orthographic main camera along z: 100 pixels a unit, the screen's centre (540, 960)
// over the world's origin.
struct SceneRig {
    Norq::Platform::VirtualFrameDriver driver;
    SceneRig() {
        auto cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetPosition({0, 0, -10});
        auto c = cam->AddComponent<Camera>();
        c->SetOrthographic(true);
        // Half the view's height in units: 9.6 units cover the 960 pixels from the centre to the
        // edge, hence the factor of 100 in Screen.
        c->SetOrthographicSize(9.6f);
    }
    static Vector2 Screen(float x, float y) { return {540 + 100 * x, 960 + 100 * y}; }
    void Point(float x, float y) {
        InputInjector::MouseMove(Screen(x, y));
        driver.Step(0.02f);
    }
};

// The plate's turn about z in degrees, in (-180, 180].
float TurnOf(const std::shared_ptr<SceneObject>& plate) {
    // A turn of -45 may be read back as 315, which becomes 315 - 360 = -45 and so compares with
    // the signed turns in the cases.
    float z = plate->GetTransform()->LocalRotation().EulerAngles().z;
    return z > 180.0f ? z - 360.0f : z;
}

constexpr float kSin30 = 0.5f, kCos30 = 0.8660254f, kHalf = 0.70710678f;

// Each case makes two moves and measures the second. Angles count from the vertical line, 0
// straight up and 180 straight down. On one side the turn is their difference, 90 to 45 giving 45;
// across the top it is their sum, 30 + 45 = 75; across the bottom it is the sum of what is left to
// 180, 30 + 60 = 90. Clockwise is negative.
TEST(TestDragTest, TheHandleFollowsThePointerOnItsCircleAndTurnsThePlate) {
    using D = TestDrag::DirType;
    struct Case {
        const char* name;
        Vector2 from, to;  // world points the pointer goes to
        D dir;
        float turn;
        // Where the handle must end, which is not the pointer: (-2.5, 2.5) lies about 3.54 from
        // the centre, but the handle stays at radius 2.5, near (-1.77, 1.77).
        Vector3 handle;
    } cases[] = {
        {"left, upward", {-2.5f, 0}, {-2.5f, 2.5f}, D::顺时针, -45, {-2.5f * kHalf, 2.5f * kHalf, 0}},
        {"right, upward", {2.5f, 0}, {2.5f, 2.5f}, D::逆时针, 45, {2.5f * kHalf, 2.5f * kHalf, 0}},
        {"across above", {-2.5f * kSin30, 2.5f * kCos30}, {2.5f * kHalf, 2.5f * kHalf}, D::顺时针, -(30 + 45),
         {2.5f * kHalf, 2.5f * kHalf, 0}},
        {"across below", {-2.5f * kSin30, -2.5f * kCos30}, {2.5f * kCos30, -2.5f * kSin30}, D::逆时针,
         (180 - 150) + (180 - 120), {2.5f * kCos30, -2.5f * kSin30, 0}},
        {"from the vertical line", {0, 2.5f}, {2.5f * kHalf, 2.5f * kHalf}, static_cast<D>(0), -45,
         {2.5f * kHalf, 2.5f * kHalf, 0}},
        {"over the centre", {-2.5f, 0}, {0, 0}, static_cast<D>(0), 0, {0, 0, 0}},  // 90 against 90
    };
    for (const auto& c : cases) {
        SceneRig rig;
        auto plate = SceneObject::Create("PanZi");
        auto drag = SceneObject::Create("Handle")->AddComponent<TestDrag>();
        drag->PanZi = plate;
        // From the centre (on the vertical line) to the first point: the direction stays 0.
        rig.Point(c.from.x, c.from.y);
        EXPECT_EQ(drag->Direction(), static_cast<D>(0)) << c.name;
        // The first move can turn the plate too: from the centre to (0, 2.5) it goes by -90.
        // Without this reset the vertical-line case would read -135 instead of -45.
        plate->GetTransform()->SetLocalRotation(Quaternion::identity());
        rig.Point(c.to.x, c.to.y);
        EXPECT_EQ(drag->Direction(), c.dir) << c.name;
        EXPECT_NEAR(TurnOf(plate), c.turn, 0.01f) << c.name;
        const Vector3 at = drag->GetTransform()->Position();
        EXPECT_NEAR(at.x, c.handle.x, 1e-4f) << c.name;
        EXPECT_NEAR(at.y, c.handle.y, 1e-4f) << c.name;
    }
    EXPECT_EQ(TestDrag::DownTempAdd(30, 150), 180.0f);
}

// All three components run in the same frame, so three reports show that the failure of one does
// not keep the others from running.
TEST(TestScriptsTest, AMissingSceneReferenceIsReportedNotDereferenced) {
    Norq::Platform::VirtualFrameDriver driver;
    std::vector<std::string> reports;
    Norq::Platform::UnhandledError::SetHook([&](std::exception_ptr e) { reports.push_back(System::ExceptionMessage(e)); });
    SceneObject::Create("Handle")->AddComponent<TestDrag>();                 // no plate
    SceneObject::Create("Money")->AddComponent<TestMoney>();                 // no button
    SceneObject::Create("Scroll")->AddComponent<ScrollText>();               // no text
    driver.Step(0.02f);
    // The hook refers to the local vector, so it is taken off before the test returns.
    Norq::Platform::UnhandledError::ResetHook();
    EXPECT_EQ(reports.size(), 3u);
    for (const auto& r : reports) EXPECT_EQ(r, System::NullReferenceException().Message());
}

TEST(TestDragTest, AHandleOverTheCentreCountsAsNinetyDegrees) {
    SceneRig rig;
    auto plate = SceneObject::Create("PanZi");
    auto drag = SceneObject::Create("Handle")->AddComponent<TestDrag>();
    drag->PanZi = plate;
    rig.Point(0, 0);  // from the centre to the centre: 90 against 90, no turn
    EXPECT_NEAR(TurnOf(plate), 0.0f, 1e-4f);
    rig.Point(0, 2.5f);  // from 90 to 0 on the vertical line: turned as clockwise
    EXPECT_NEAR(TurnOf(plate), -90.0f, 0.01f);
    EXPECT_FALSE(std::isnan(plate->GetTransform()->LocalRotation().w));
}

struct MoneyRig : SceneRig {
    std::shared_ptr<SceneObject> coin = SceneObject::Create("Coin");
    std::shared_ptr<UI::Button> button = SceneObject::Create("Btn")->AddComponent<UI::Button>();
    std::shared_ptr<TestMoney> money;
    MoneyRig() {
        MarletEngine::Random::InitState(7);
        // Far from the pressed points and off the z = 0 plane, so a coin left at the template's
        // place would fail the position checks.
        coin->GetTransform()->SetPosition({40, 40, 5});
        auto holder = SceneObject::Create("Money");
        // The component is added while its object is inactive, so ItemObj and Btn are set before
        // activation lets it start.
        holder->SetActive(false);
        money = holder->AddComponent<TestMoney>();
        money->ItemObj = coin;
        money->Btn = button;
        holder->SetActive(true);
    }
    void Press(float x, float y) {
        InputInjector::MouseMove(Screen(x, y));
        InputInjector::MouseDown(0);
        driver.Step(0.02f);
        // Injected after the frame, so the caller sees the state of the press frame and the
        // release waits for the next step.
        InputInjector::MouseUp(0);
    }
};

TEST(TestMoneyTest, EachPressFliesTenCoinsFromThePointerToWithinTheRange) {
    MoneyRig rig;
    rig.Press(1, 2);
    // A copy of the list, which keeps the first ten items at hand after the next press has
    // replaced them.
    auto first = rig.money->SpawnedItems();
    ASSERT_EQ(first.size(), 10u);
    for (const auto& item : first) {
        EXPECT_EQ(item->GetTransform()->Parent(), rig.money->GetTransform());
        EXPECT_EQ(item->GetTransform()->Position(), (Vector3{1, 2, 0}));
    }
    rig.driver.StepFrames(40, 0.02f);  // the 0.6 s flights are over
    for (const auto& item : first) {
        const Vector3 p = item->GetTransform()->Position();
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_LE(Vector3::Distance(p, {1, 2, 0}), 6.0f + 1e-4f);
    }
    rig.Press(-1, 0);
    ASSERT_EQ(rig.money->SpawnedItems().size(), 10u);
    EXPECT_EQ(rig.money->SpawnedItems()[0]->GetTransform()->Position(), (Vector3{-1, 0, 0}));
    rig.driver.Step(0.02f);
    for (const auto& item : first) EXPECT_FALSE(Alive(item));
    rig.money->StartFly(0, {});
    EXPECT_EQ(rig.money->SpawnedItems().size(), 10u);
}

TEST(TestMoneyTest, AClickOfItsButtonCallsTheClickActionWhenSet) {
    MoneyRig rig;
    rig.driver.Step(0.02f);  // started: subscribed to the button
    rig.button->OnClick()->Invoke();  // nothing set: nothing happens
    int clicks = 0;
    rig.money->SetClickAction([&] { ++clicks; });
    rig.button->OnClick()->Invoke();
    EXPECT_EQ(clicks, 1);
    Object::DestroyImmediate(rig.money->GetSceneObject());
    rig.button->OnClick()->Invoke();  // the button outlives the component
    EXPECT_EQ(clicks, 1);
}

// The height goes in rows of 28: three lines give 4 * 28 = 112, and an empty text still gives one
// row. The width is 500 - 52 = 448, from the component's own rectangle and not from the text's
// 1000.
TEST(ScrollTextTest, TheCellIsSizedToTheTextsLinesAndTheOwnWidth) {
    struct Case {
        const char* text;
        float height;
    } cases[] = {{"one\ntwo\nthree", 112}, {"", 28}};
    for (const auto& c : cases) {
        Norq::Platform::VirtualFrameDriver driver;
        auto canvas = UiTests::MakeCanvas("Canvas");
        auto text = UiTests::MakeGraphic<UI::RichText>("Text", canvas->GetTransform(), {0, 0}, {1000, 400});
        text->SetFontSize(26);
        text->SetText(c.text);
        auto own = UiTests::MakeRect("Scroll", canvas->GetTransform(), {0, 0}, {500, 300});
        auto grid = UiTests::MakeRect("Grid", canvas->GetTransform(), {0, 0}, {500, 300})
                        ->GetSceneObject()
                        ->AddComponent<UI::GridLayoutGroup>();
        auto scroll = own->GetSceneObject()->AddComponent<ScrollText>();
        scroll->Text = text;
        scroll->CellGrid = grid;
        driver.Step(0.02f);
        EXPECT_FLOAT_EQ(grid->CellSize().x, 500 - 52) << c.text;
        EXPECT_FLOAT_EQ(grid->CellSize().y, c.height) << c.text;
    }
}

}  // namespace
