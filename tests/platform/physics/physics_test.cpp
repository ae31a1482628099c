/*
 * Checks how contacts reach collision handlers in the fixed physics steps and, separately, how
 * terrain weight maps are read and which terrain counts as active. PhysicsRig holds the frame
 * driver, a text log shared by its listeners and the errors caught by the hook; Make builds an
 * object with a collider and a Listener writing to that log. A contact test begins a contact,
 * steps the driver in multiples of 0.02 seconds and compares the log, where each side sees the
 * other with normal and velocity from its own point of view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/time.h"
#include "platform/engine/unhandled_error.h"
#include "platform/physics/physics.h"
#include "platform/physics/terrain.h"

using namespace MarletEngine;
using Strings = std::vector<std::string>;

namespace PhysicsTests {

// Records what it hears: "enter|stay <touched> n=<normal.x> v=<velocity.x> dt=<DeltaTime>".
class Listener : public Component, public ICollisionHandler {
    NORQ_OBJECT(Listener)
public:
    // Not owned, and used without a null check, so it must be set before the first contact is
    // delivered; Make does so.
    Strings* log = nullptr;
    // Optional. It runs after the line is logged, so a hook that destroys an object or throws
    // still leaves its own event in the log.
    std::function<void()> onHear;
    void OnCollisionEnter(const Collision& c) override { Hear("enter", c); }
    void OnCollisionStay(const Collision& c) override { Hear("stay", c); }

private:
    void Hear(const char* what, const Collision& c) {
        // Reads the first contact point, so a contact delivered to a listener needs at least one.
        log->push_back(GetSceneObject()->Name() + " " + what + " " + c.GetSceneObject()->Name() +
                       " n=" + System::ToText(c.GetContact(0).normal.x) + " v=" + System::ToText(c.RelativeVelocity().x) +
                       " dt=" + System::ToText(Time::DeltaTime()) + (Time::InFixedTimeStep() ? " fixed" : ""));
        if (onHear) onHear();
    }
};

}  // namespace PhysicsTests

NORQ_TYPE(PhysicsTests::Listener) { b.Base<Component>().Interfaces<ICollisionHandler>().Ctor<>(); }

namespace {

using PhysicsTests::Listener;

// The hook captures this rig's address, so a rig must stay where it was built and not be copied or
// moved.
struct PhysicsRig {
    Norq::Platform::VirtualFrameDriver driver;
    Strings log;
    Strings reports;
    PhysicsRig() {
        Norq::Platform::UnhandledError::SetHook(
            [this](std::exception_ptr e) { reports.push_back(System::ExceptionMessage(e)); });
    }
    // Runs before the members are destroyed, so the hook is gone before the list it writes to.
    ~PhysicsRig() { Norq::Platform::UnhandledError::ResetHook(); }
    struct Body {
        std::shared_ptr<SceneObject> object;
        std::shared_ptr<Collider> collider;
        std::shared_ptr<Listener> listener;
    };
    Body Make(const std::string& name) {
        Body b;
        b.object = SceneObject::Create(name);
        b.collider = b.object->AddComponent<Collider>();
        b.listener = b.object->AddComponent<Listener>();
        // Points into the rig, so a body must not hear contacts after its rig is gone.
        b.listener->log = &log;
        return b;
    }
};

TEST(PhysicsTest, EnterOnceThenStayEveryStepOnBothSidesInsideThePhysicsPhase) {
    PhysicsRig rig;
    auto ball = rig.Make("ball");
    auto floor = rig.Make("floor");
    // Normal and velocity are given as the first collider sees them; the second side gets both
    // negated, hence n=-1 and v=-3 for the floor.
    Physics::BeginContact(ball.collider, floor.collider, {{{0, 0, 0}, {1, 0, 0}}}, {3, 0, 0});
    EXPECT_TRUE(rig.log.empty());  // delivered in the next physics step, never inside the call
    // The first step brings enter to both sides and the second brings stay; within a step the
    // collider named first hears first.
    rig.driver.Step(0.04f);         // two steps of 0.02
    EXPECT_EQ(rig.log, (Strings{"ball enter floor n=1 v=3 dt=0.02 fixed", "floor enter ball n=-1 v=-3 dt=0.02 fixed",
                                "ball stay floor n=1 v=3 dt=0.02 fixed", "floor stay ball n=-1 v=-3 dt=0.02 fixed"}));
    rig.log.clear();
    Physics::EndContact(floor.collider, ball.collider);  // either order
    // Two more steps that would each log a stay if the contact were still held.
    rig.driver.Step(0.04f);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(Physics::ContactCount(), 0);
}

TEST(PhysicsTest, BeginningAgainReplacesTheContactWithoutASecondEnter) {
    PhysicsRig rig;
    auto a = rig.Make("a");
    auto b = rig.Make("b");
    Physics::BeginContact(a.collider, b.collider, {{{0, 0, 0}, {1, 0, 0}}}, {1, 0, 0});
    rig.driver.Step(0.02f);
    rig.log.clear();
    // The same pair again: the enter has been heard already, so the next step is a stay that
    // carries the new normal and velocity, and the count remains 1.
    Physics::BeginContact(a.collider, b.collider, {{{0, 0, 0}, {2, 0, 0}}}, {5, 0, 0});
    rig.driver.Step(0.02f);
    EXPECT_EQ(rig.log, (Strings{"a stay b n=2 v=5 dt=0.02 fixed", "b stay a n=-2 v=-5 dt=0.02 fixed"}));
    EXPECT_EQ(Physics::ContactCount(), 1);
}

TEST(PhysicsTest, APairEndsWhenAColliderIsDisabledOrItsObjectDeactivatedOrDestroyed) {
    struct Case {
        const char* name;
        std::function<void(PhysicsRig::Body&)> end;
    } cases[] = {
        {"disabled", [](PhysicsRig::Body& b) { b.collider->SetEnabled(false); }},
        {"deactivated", [](PhysicsRig::Body& b) { b.object->SetActive(false); }},
        {"destroyed", [](PhysicsRig::Body& b) { Object::DestroyImmediate(b.object); }},
    };
    // A new rig for each case, so a pair left over from one way of ending cannot show up in the
    // next.
    for (const auto& c : cases) {
        PhysicsRig rig;
        auto a = rig.Make("a");
        auto b = rig.Make("b");
        Physics::BeginContact(a.collider, b.collider, {{{0, 0, 0}, {1, 0, 0}}}, {});
        // Ends the pair before any physics step, so even the enter still waiting for delivery has
        // to be dropped.
        c.end(b);
        rig.driver.Step(0.02f);
        EXPECT_TRUE(rig.log.empty()) << c.name;
        EXPECT_EQ(Physics::ContactCount(), 0) << c.name;
    }
}

TEST(PhysicsTest, AHandlerMayDestroyItsOwnObjectOrTheOtherAndRaisingDoesNotStopDelivery) {
    PhysicsRig rig;
    auto a = rig.Make("a");
    auto b = rig.Make("b");
    auto c = rig.Make("c");
    Physics::BeginContact(a.collider, b.collider, {{{0, 0, 0}, {1, 0, 0}}}, {});
    // Shares b with the first pair and is begun after it, so it is delivered second; its velocity
    // of 1 tells its lines from those of a, which has 0.
    Physics::BeginContact(c.collider, b.collider, {{{0, 0, 0}, {1, 0, 0}}}, {1, 0, 0});
    a.listener->onHear = [&] { Object::DestroyImmediate(a.object); };
    c.listener->onHear = [&] { throw System::InvalidOperationException("boom"); };
    rig.driver.Step(0.02f);
    // a's destruction ends its pair before b hears it; c's error is reported and b still hears c.
    EXPECT_EQ(rig.log, (Strings{"a enter b n=1 v=0 dt=0.02 fixed", "c enter b n=1 v=1 dt=0.02 fixed",
                                "b enter c n=-1 v=-1 dt=0.02 fixed"}));
    EXPECT_EQ(rig.reports, Strings{"boom"});
}

// Ending the contact from the first side's handler ends it for both: the other side
// does not hear a contact that is over.
TEST(PhysicsTest, AHandlerThatEndsTheContactEndsItForTheOtherSide) {
    PhysicsRig rig;
    auto a = rig.Make("a");
    auto b = rig.Make("b");
    Physics::BeginContact(a.collider, b.collider, {{{0, 0, 0}, {1, 0, 0}}}, {});
    a.listener->onHear = [&] { Physics::EndContact(a.collider, b.collider); };
    // Both sides are due in this one step, a first, so a line from b would mean that the pair was
    // not looked at again between the two deliveries.
    rig.driver.Step(0.02f);
    EXPECT_EQ(rig.log, (Strings{"a enter b n=1 v=0 dt=0.02 fixed"}));
    EXPECT_EQ(Physics::ContactCount(), 0);
}

TEST(PhysicsTest, ContactArgumentsAndCollisionViews) {
    PhysicsRig rig;
    auto a = rig.Make("a");
    // A missing collider and a collider paired with itself are refused with different exception
    // types.
    EXPECT_THROW(Physics::BeginContact(a.collider, nullptr, {}, {}), System::ArgumentNullException);
    EXPECT_THROW(Physics::BeginContact(a.collider, a.collider, {}, {}), System::ArgumentException);
    // Added after the collider; the view still finds it through the collider's object.
    auto body = a.object->AddComponent<Rigidbody>();
    body->SetAngularVelocity({0.6f, 0, 0});
    // A view without contact points is valid and counts 0, but asking for point 0 is then out of
    // range.
    Collision view(a.collider, {}, {});
    EXPECT_EQ(view.GetRigidbody(), body);
    EXPECT_EQ(view.ContactCount(), 0);
    EXPECT_THROW(view.GetContact(0), System::ArgumentOutOfRangeException);
}

// A 2 x 3 map (width 2, height 3) of 2 layers: cell (row, column) weights (row, column).
std::shared_ptr<TerrainData> SmallMap() {
    auto data = std::make_shared<TerrainData>();
    // The size is set before the weights are written: width 2, height 3, 2 layers.
    data->SetAlphamapSize(2, 3, 2);
    Alphamaps block;
    block.width = 2;
    block.height = 3;
    block.layers = 2;
    // Weights lie row by row, then column, then layer. Row 2, column 1 starts at (2 * 2 + 1) * 2 =
    // 10 and holds 2 and 1, so swapped indices read a different value.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) block.weights.insert(block.weights.end(), {float(r), float(c)});
    data->SetAlphamaps(0, 0, block);
    return data;
}

TEST(TerrainTest, WeightsAreReadByRowColumnAndLayerWithinTheMap) {
    auto data = SmallMap();
    // The arguments are column, row, width and height, whereas At takes the row first.
    auto all = data->GetAlphamaps(0, 0, 2, 3);
    EXPECT_EQ(all.At(2, 1, 0), 2.0f);
    EXPECT_EQ(all.At(2, 1, 1), 1.0f);
    // At counts from the corner of the part, so its row 1, column 0 is row 2, column 1 of the map.
    auto part = data->GetAlphamaps(1, 1, 1, 2);  // column 1, rows 1..2
    EXPECT_EQ(part.At(1, 0, 0), 2.0f);
    EXPECT_EQ(part.At(1, 0, 1), 1.0f);
    // Each case puts one index just outside its range and leaves the other two valid, so each
    // bound is tested by itself.
    for (auto [r, c, l] : {std::tuple{3, 0, 0}, {0, 2, 0}, {0, 0, 2}, {-1, 0, 0}})
        EXPECT_THROW(all.At(r, c, l), System::IndexOutOfRangeException) << r << c << l;
    // Two columns from column 1 would reach column 2, past the width of 2.
    EXPECT_THROW(data->GetAlphamaps(1, 0, 2, 1), System::ArgumentException);
    // The map needs 2 * 3 * 2 = 12 weights and gets one; the mismatch is raised on reading, not
    // here.
    data->SetWeights({1.0f});  // data that does not fill the map
    EXPECT_THROW(data->GetAlphamaps(0, 0, 1, 1), System::InvalidOperationException);
}

TEST(TerrainTest, TheActiveTerrainIsTheFirstEnabledOne) {
    Norq::Platform::VirtualFrameDriver driver;
    EXPECT_FALSE(Terrain::ActiveTerrain());
    auto first = SceneObject::Create("first")->AddComponent<Terrain>();
    auto second = SceneObject::Create("second")->AddComponent<Terrain>();
    EXPECT_EQ(Terrain::ActiveTerrain(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Terrain::ActiveTerrain(), second);
    // Enabling again puts it behind the second, so the order follows when a terrain was enabled,
    // not when it was created.
    first->SetEnabled(true);
    EXPECT_EQ(Terrain::ActiveTerrain(), second);
}

}  // namespace
