/*
 * Walks an agent over a 10 by 10 grid on a virtual frame clock and checks its position, its
 * remaining distance and how often it reports arrival. AgentScene places a walker of speed 2 at
 * (0.5, 0.5, 3); the tests set a destination, step frames and read the transform back. Two
 * subclasses hook into the agent, one to count arrivals, the other to destroy its own object while
 * a frame is still running.
 */
#include "platform/pathing/grid_agent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/frame_driver.h"

namespace Norq::Platform::Pathing {
namespace {

using MarletEngine::SceneObject;
using MarletEngine::Vector3;

class CountingAgent final : public GridAgent {
public:
    int reached = 0;
    void OnTargetReached() override { ++reached; }
};

struct AgentScene {
    // Declared first, so it is constructed before the constructor body creates scene objects and
    // destroyed after the agent and grid pointers.
    VirtualFrameDriver driver;
    std::shared_ptr<Grid> grid = std::make_shared<Grid>(10, 10);
    std::shared_ptr<CountingAgent> agent;
    AgentScene() {
        auto o = SceneObject::Create("Walker");
        o->GetTransform()->SetPosition({0.5f, 0.5f, 3});
        agent = o->AddComponent<CountingAgent>();
        agent->grid = grid;
        agent->SetMaxSpeed(2);
    }
    Vector3 At() const { return agent->GetTransform()->Position(); }
};

TEST(GridAgent, WithoutPathRemainingIsInfiniteAndNothingMoves) {
    AgentScene s;
    EXPECT_TRUE(std::isinf(s.agent->RemainingDistance()));
    s.driver.StepFrames(3);
    EXPECT_EQ(s.At(), Vector3(0.5f, 0.5f, 3));
    EXPECT_EQ(s.agent->reached, 0);
}

TEST(GridAgent, WalksThePathAtMaxSpeedAndArrivesOnce) {
    AgentScene s;
    s.agent->SetDestination({4.5f, 0.5f, 0});
    s.driver.Step(0.5f);  // searched, then one unit along
    EXPECT_NEAR(s.At().x, 1.5f, 1e-5f);
    EXPECT_EQ(s.At().z, 3);  // keeps its height
    EXPECT_NEAR(s.agent->RemainingDistance(), 3.0f, 1e-5f);
    // One unit per frame covers the remaining 3 units, so the arrival falls within these three
    // frames.
    s.driver.StepFrames(3, 0.5f);
    EXPECT_EQ(s.agent->reached, 1);
    EXPECT_EQ(s.agent->RemainingDistance(), 0.0f);
    s.driver.StepFrames(3, 0.5f);
    EXPECT_EQ(s.agent->reached, 1);
    EXPECT_NEAR(s.At().x, 4.5f, 1e-5f);
    // Searched again where it stands: still the one arrival.
    s.agent->SearchPath();
    s.driver.StepFrames(2, 0.5f);
    EXPECT_EQ(s.agent->reached, 1);
    // Moved away and searched again to the same place: walking back is a new arrival.
    s.agent->GetTransform()->SetPosition({1.5f, 0.5f, 3});
    s.agent->SearchPath();
    // From 1.5 to 4.5 is 3 units, so four frames of one unit leave one to spare.
    s.driver.StepFrames(4, 0.5f);
    EXPECT_NEAR(s.At().x, 4.5f, 1e-5f);
    EXPECT_EQ(s.agent->reached, 2);
}

TEST(GridAgent, MovementStepAppliesNothing) {
    AgentScene s;
    s.agent->SetDestination({0.5f, 4.5f, 0});
    // No frame runs in this test, so the search has to be asked for by hand.
    s.agent->SearchPath();
    Vector3 p;
    MarletEngine::Quaternion r;
    // One second at speed 2 takes y from 0.5 to 2.5, but only in p; the transform stays put
    // because FinalizeMovement is not called.
    s.agent->MovementUpdate(1.0f, p, r);
    EXPECT_NEAR(p.y, 2.5f, 1e-5f);
    EXPECT_EQ(s.At(), Vector3(0.5f, 0.5f, 3));
}

TEST(GridAgent, FlagOffStopsTheFrameMovement) {
    AgentScene s;
    s.agent->SetDestination({4.5f, 0.5f, 0});
    s.agent->SetCanMove(false);
    // Long enough to walk all 4 units if the flag were ignored.
    s.driver.StepFrames(4, 0.5f);
    EXPECT_EQ(s.At(), Vector3(0.5f, 0.5f, 3));
    EXPECT_NEAR(s.agent->RemainingDistance(), 4.0f, 1e-5f);  // the search still ran
}

TEST(GridAgent, UnreachableDestinationGivesNoPathAndNoArrival) {
    AgentScene s;
    // Blocks the whole column x = 5, which cuts the goal in column 8 off from the start.
    for (int32_t y = 0; y < 10; ++y) s.grid->SetWalkable(5, y, false);
    s.agent->SetDestination({8.5f, 0.5f, 0});
    s.driver.StepFrames(10, 0.5f);
    EXPECT_FALSE(s.agent->HasPath());
    EXPECT_TRUE(std::isinf(s.agent->RemainingDistance()));
    EXPECT_EQ(s.agent->reached, 0);
    EXPECT_EQ(s.At(), Vector3(0.5f, 0.5f, 3));
}

class SelfDestroyingAgent final : public GridAgent {
public:
    void FinalizeMovement(Vector3 p, MarletEngine::Quaternion r) override {
        // The base applies the step first; after the next line control returns into a frame whose
        // agent is already destroyed.
        GridAgent::FinalizeMovement(p, r);
        MarletEngine::Object::DestroyImmediate(GetSceneObject());
    }
};

TEST(GridAgent, ApplyStepMayDestroyTheAgent) {
    VirtualFrameDriver driver;
    auto agent = SceneObject::Create("Doomed")->AddComponent<SelfDestroyingAgent>();
    agent->grid = std::make_shared<Grid>(4, 4);
    agent->SetDestination({0.5f, 0.5f, 0});  // already there: the frame would report arrival
    driver.Step();
    EXPECT_FALSE(MarletEngine::Alive(agent));
    // A further frame has to get by without the dead agent.
    driver.Step();
}

}  // namespace
}  // namespace Norq::Platform::Pathing
