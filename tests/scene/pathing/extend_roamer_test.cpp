/*
 * Runs ExtendRoamer on a small grid under a virtual frame clock, so distances follow from speed
 * times frame time. RoamerScene prepares the object while it is inactive, because the wake copies
 * the current maximum speed into the base speed. Tests then either call FinalizeMovement directly,
 * for facing and the movement threshold, or set a destination and step frames. SpeedUpMove and
 * Simulation start routines that do their work as frames are stepped. Arrival sets the maximum
 * speed back to the base speed and calls onTargetReached.
 */
#include "scene/pathing/extend_roamer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "platform/engine/frame_driver.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"

namespace {

using MarletEngine::Quaternion;
using MarletEngine::SceneObject;
using MarletEngine::Vector3;
using Norq::Platform::Pathing::Grid;

constexpr float kInf = std::numeric_limits<float>::infinity();

// A 10 x 10 grid of unit cells; the roamer starts at (0.5, 0.5) with an editor speed
// of 2, its destination four cells along +x.
struct RoamerScene {
    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<ExtendRoamer> roamer;
    int arrivals = 0;

    explicit RoamerScene(float editorSpeed = 2) {
        Norq::Game::NorqLog::Reset();
        auto o = SceneObject::Create("Walker");
        o->GetTransform()->SetPosition({0.5f, 0.5f, 0});
        o->SetActive(false);  // editor values come before the wake
        roamer = o->AddComponent<ExtendRoamer>();
        roamer->grid = std::make_shared<Grid>(10, 10);
        roamer->SetMaxSpeed(editorSpeed);
        o->SetActive(true);
    }
    void GoRight() { roamer->SetDestination({4.5f, 0.5f, 0}); }
    Vector3 At() const { return roamer->GetTransform()->Position(); }
    float ScaleX() const { return roamer->GetTransform()->LocalScale().x; }
};

TEST(ExtendRoamer, WakeTakesTheEditorSpeedAsBase) {
    RoamerScene s(2.5f);
    EXPECT_EQ(s.roamer->BaseSpeed(), 2.5f);
    EXPECT_EQ(s.roamer->DefaultOrientation, 1);
    // SetSpeed changes the base speed along with the maximum; SetMaxSpeed after the wake leaves
    // the base alone, which other tests use to tell a restored speed from a temporary one.
    s.roamer->SetSpeed(3);
    EXPECT_EQ(s.roamer->BaseSpeed(), 3.0f);
    EXPECT_EQ(s.roamer->MaxSpeed(), 3.0f);
}

struct FacingCase {
    const char* name;
    int32_t orientation;
    Vector3 to;
    float scaleX;
};
void PrintTo(const FacingCase& c, std::ostream* os) { *os << c.name; }

class ExtendRoamerFacing : public ::testing::TestWithParam<FacingCase> {};

// Motion toward +x gives the x scale DefaultOrientation, other motion its negative, even with no x
// part. The size is replaced, not kept: scale 5 becomes 1 or -1. AlongY shows that direction is
// taken from the transform's x, 0.5 to 0.5, and not from the last position at the origin, which
// would read as rightward.
TEST_P(ExtendRoamerFacing, MirrorsXScaleByHorizontalMotion) {
    RoamerScene s;
    s.roamer->DefaultOrientation = GetParam().orientation;
    s.roamer->GetTransform()->SetLocalScale({5, 5, 5});
    s.roamer->FinalizeMovement(GetParam().to, Quaternion::identity());
    EXPECT_EQ(s.roamer->GetTransform()->LocalScale(), Vector3(GetParam().scaleX, 1, 1));
    EXPECT_EQ(s.At(), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Moves, ExtendRoamerFacing,
                         ::testing::Values(FacingCase{"TowardPlusX", 1, {1.5f, 0.5f, 0}, 1},
                                           FacingCase{"TowardMinusX", 1, {-0.5f, 0.5f, 0}, -1},
                                           FacingCase{"AlongY", 1, {0.5f, 2.5f, 0}, -1},
                                           FacingCase{"AlongZ", 1, {0.5f, 0.5f, 1}, -1},
                                           FacingCase{"FlippedTowardPlusX", -1, {1.5f, 0.5f, 0}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExtendRoamer, MovesWithinTheThresholdApplyNothing) {
    RoamerScene s;
    const auto rotated = Quaternion::Euler({0, 0, 90});
    // A new roamer's last position is the origin: a first move there is skipped.
    s.roamer->FinalizeMovement({0, 0, 0}, rotated);
    // The transform stands at (0.5, 0.5), but the move is measured from the last position, so its
    // length is zero and neither position nor rotation is applied.
    EXPECT_EQ(s.At(), Vector3(0.5f, 0.5f, 0));
    EXPECT_EQ(s.roamer->GetTransform()->Rotation(), Quaternion::identity());

    s.roamer->FinalizeMovement({1, 1, 0}, Quaternion::identity());
    const float justUnder = 7e-6f;  // squared 4.9e-11 summed twice: below 9.99999944e-11
    s.roamer->FinalizeMovement({1 + justUnder, 1 + justUnder, 0}, rotated);
    EXPECT_EQ(s.roamer->LastPosition(), Vector3(1, 1, 0));
    EXPECT_EQ(s.roamer->GetTransform()->Rotation(), Quaternion::identity());
    // The skipped move did not become the last position, so the distance still counts from (1, 1):
    // about 1e-10 for each of two axes, 2e-10 together, is over the limit. Small steps thus add up
    // until one is applied.
    s.roamer->FinalizeMovement({1 + 1e-5f, 1 + 1e-5f, 0}, rotated);
    EXPECT_EQ(s.roamer->LastPosition(), Vector3(1 + 1e-5f, 1 + 1e-5f, 0));
}

TEST(ExtendRoamer, ArrivalRestoresBaseSpeedAndCallsBack) {
    RoamerScene s;
    s.roamer->onTargetReached = [&] { ++s.arrivals; };
    s.roamer->SetMaxSpeed(8);
    s.GoRight();
    s.driver.StepFrames(4, 0.25f);
    EXPECT_EQ(s.arrivals, 1);
    EXPECT_EQ(s.roamer->MaxSpeed(), 2.0f);
    EXPECT_NEAR(s.At().x, 4.5f, 1e-5f);
    // Frames left over at the target must not turn the roamer: a zero horizontal move, if applied,
    // would give -1.
    EXPECT_EQ(s.ScaleX(), 1);

    s.roamer->onTargetReached = nullptr;  // without a callback only the speed changes
    s.roamer->SetMaxSpeed(8);
    s.roamer->SetDestination({0.5f, 0.5f, 0});
    s.driver.StepFrames(4, 0.25f);
    EXPECT_EQ(s.roamer->MaxSpeed(), 2.0f);
    EXPECT_EQ(s.ScaleX(), -1);
}

TEST(ExtendRoamer, ArrivalIsOncePerDestinationWhateverSearchesFollow) {
    RoamerScene s;
    s.roamer->onTargetReached = [&] { ++s.arrivals; };
    s.GoRight();
    // Four units at 2 units per second and 0.25 s a frame take 8 frames; the other two would
    // expose a repeated arrival.
    s.driver.StepFrames(10, 0.25f);
    ASSERT_EQ(s.arrivals, 1);
    // Each of these searches the path again to the same destination.
    s.roamer->SpeedUpMove(1);
    s.driver.StepFrames(4, 0.25f);
    s.roamer->Simulation(0.5f);
    s.driver.StepFrames(4, 0.25f);
    s.roamer->SearchPath();
    s.driver.StepFrames(2, 0.25f);
    EXPECT_EQ(s.arrivals, 1);
    // A new destination is a new arrival.
    s.roamer->SetDestination({0.5f, 0.5f, 0});
    s.driver.StepFrames(10, 0.25f);
    EXPECT_EQ(s.arrivals, 2);
}

TEST(ExtendRoamer, SpeedUpMoveOfZeroOnlyRestoresTheBaseSpeed) {
    RoamerScene s;
    s.roamer->SetMaxSpeed(9);
    s.roamer->SpeedUpMove(0);
    EXPECT_EQ(s.roamer->MaxSpeed(), 2.0f);
    EXPECT_EQ(s.roamer->RunningRoutines(), 0);
}

struct SpeedUpCase {
    const char* name;
    bool reachable;
    Vector3 destination;
    float save;
    float speed;  // after the routine
    bool logs;
    float editorSpeed = 2;
};
void PrintTo(const SpeedUpCase& c, std::ostream* os) { *os << c.name; }

class ExtendRoamerSpeedUp : public ::testing::TestWithParam<SpeedUpCase> {};

// The new speed is distance over the time left after the saving: 4 units at speed 2 take 2 s, so
// saving 1 gives 4 / 1 = 4 and saving -2 gives 4 / 4 = 1. When the time left is zero, negative or
// not a number, the speed stays and the line is not logged. At speed 0 the travel time is
// infinite, and infinity less infinity is not a number.
TEST_P(ExtendRoamerSpeedUp, SetsTheSpeedThatSavesTheTime) {
    const auto& c = GetParam();
    RoamerScene s(c.editorSpeed);
    // Closing all ten rows of column 3 cuts the start off from cell 8, so no path exists.
    if (!c.reachable)
        for (int32_t y = 0; y < 10; ++y) s.roamer->grid->SetWalkable(3, y, false);
    s.roamer->SetCanMove(false);  // the distance stays what the search gave
    s.roamer->SetDestination(c.destination);
    Norq::Platform::ScopedLogCapture capture;
    s.roamer->SpeedUpMove(c.save);
    s.driver.StepFrames(3);
    EXPECT_EQ(s.roamer->RunningRoutines(), 0);
    if (std::isnan(c.speed)) {
        EXPECT_TRUE(std::isnan(s.roamer->MaxSpeed()));
    } else {
        EXPECT_EQ(s.roamer->MaxSpeed(), c.speed);
    }
    EXPECT_EQ(s.roamer->BaseSpeed(), c.editorSpeed);
    EXPECT_EQ(capture.Sink().Contains("初始的错误"), c.logs) << ::testing::PrintToString(capture.Sink().Texts());
}

// Four cells at speed 2 is 2 s of travel.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtendRoamerSpeedUp,
    ::testing::Values(SpeedUpCase{"SavesOneSecond", true, {4.5f, 0.5f, 0}, 1, 4, true},
                      SpeedUpCase{"SavesMoreThanLeft", true, {4.5f, 0.5f, 0}, 3, 2, false},
                      SpeedUpCase{"SavesExactlyAllTime", true, {4.5f, 0.5f, 0}, 2, 2, false},
                      SpeedUpCase{"NegativeSlowsDown", true, {4.5f, 0.5f, 0}, -2, 1, true},
                      SpeedUpCase{"NaNTime", true, {4.5f, 0.5f, 0}, std::nanf(""), 2, false},
                      // Infinite travel time less infinite time to save: no number either.
                      SpeedUpCase{"InfiniteSaveAtSpeedZero", true, {4.5f, 0.5f, 0}, kInf, 0, false, 0},
                      SpeedUpCase{"AlreadyThere", true, {0.5f, 0.5f, 0}, 1, 2, false},
                      SpeedUpCase{"NoPath", false, {8.5f, 0.5f, 0}, 1, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtendRoamer, SpeedUpLineText) {
    RoamerScene s;
    s.roamer->SetCanMove(false);
    s.GoRight();
    Norq::Platform::ScopedLogCapture capture;
    s.roamer->SpeedUpMove(0.5f);
    s.driver.StepFrames(3);
    EXPECT_EQ(s.roamer->MaxSpeed(), 4.0f / 1.5f);
    EXPECT_TRUE(capture.Sink().Contains(" Walker 初始的错误 ：2  time : 0.5  当前最大速度 ： 2.6666667 , newtime : 1.5"))
        << ::testing::PrintToString(capture.Sink().Texts());
}

struct SimulationCase {
    const char* name;
    float time;
    float frame;
    float expectedX;  // after the fast-forward
};
void PrintTo(const SimulationCase& c, std::ostream* os) { *os << c.name; }

class ExtendRoamerSimulation : public ::testing::TestWithParam<SimulationCase> {};

// A pass moves 2 * 0.25 = 0.5 units, and passes run while the counted time is not above the
// request. One second covers 0, 0.25, 0.5, 0.75 and 1: five passes, 0.5 + 5 * 0.5 = 3. Zero still
// gets one pass; a negative or NaN request gets none. A zero frame time could never advance the
// count, so no pass runs.
TEST_P(ExtendRoamerSimulation, FastForwardsWithinOneFrameAndTurnsTheFlagOn) {
    const auto& c = GetParam();
    RoamerScene s;
    s.roamer->onTargetReached = [&] { ++s.arrivals; };
    s.roamer->SetCanMove(false);  // off before: on afterwards
    s.GoRight();
    s.roamer->Simulation(c.time);
    s.driver.Step(c.frame);
    EXPECT_EQ(s.roamer->RunningRoutines(), 0);
    EXPECT_TRUE(s.roamer->CanMove());
    EXPECT_NEAR(s.At().x, c.expectedX, 1e-5f);
    EXPECT_EQ(s.arrivals, c.expectedX == 4.5f ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Times, ExtendRoamerSimulation,
    ::testing::Values(SimulationCase{"ZeroIsOneStep", 0, 0.25f, 1.0f},
                      SimulationCase{"OneSecondIsFiveSteps", 1, 0.25f, 3.0f},
                      SimulationCase{"NegativeMovesNothing", -1, 0.25f, 0.5f},
                      SimulationCase{"NaNMovesNothing", std::nanf(""), 0.25f, 0.5f},
                      SimulationCase{"InfiniteRunsToArrival", kInf, 0.25f, 4.5f},
                      SimulationCase{"ZeroFrameTimeRunsNoPass", 1, 0.0f, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtendRoamer, InfiniteFastForwardThatCannotArriveStillEnds) {
    RoamerScene s;
    s.GoRight();
    s.roamer->SetMaxSpeed(0);
    s.roamer->Simulation(kInf);
    // At speed 0 no pass brings the roamer nearer, and an infinite request never runs out, so
    // neither arrival nor time can end the loop. Without another stop this step would hang.
    s.driver.StepFrames(2);
    EXPECT_EQ(s.roamer->RunningRoutines(), 0);
    EXPECT_TRUE(s.roamer->CanMove());
}

TEST(ExtendRoamer, ArrivalCallbackMayDestroyTheRoamerMidFastForward) {
    RoamerScene s;
    s.GoRight();
    // The callback runs inside the fast-forward, with most of the 100 s still to go, so the
    // routine has to stop once its object is gone. The shared pointer in the scene keeps the C++
    // object in memory; Alive asks about the engine's destruction.
    s.roamer->onTargetReached = [&] { MarletEngine::Object::DestroyImmediate(s.roamer->GetSceneObject()); };
    s.roamer->SetCanMove(false);
    s.roamer->Simulation(100);
    s.driver.Step(0.25f);
    EXPECT_FALSE(MarletEngine::Alive(s.roamer));
}

}  // namespace
