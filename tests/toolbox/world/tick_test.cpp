#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/scenes.h"
#include "platform/engine/unhandled_error.h"
#include "world_fixture.h"

namespace Norq::Tests::WorldTests {
// An entity whose IsActive is its own answer.
class Moody : public Entity {
    NORQ_OBJECT(Moody)
public:
    bool IsActive() const override { return answer; }
    bool answer = true;
};

}  // namespace Norq::Tests::WorldTests
NORQ_TYPE(Norq::Tests::WorldTests::Moody) { b.Base<Norq::Game::Entity>().Ctor<>(); }

namespace Norq::Tests::WorldTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Counts the reports of errors that left an engine callback.
struct Reports {
    int count = 0;
    std::string last;
    Reports() {
        Platform::UnhandledError::SetHook([this](std::exception_ptr e) {
            ++count;
            last = System::ExceptionMessage(e);
        });
    }
    ~Reports() { Platform::UnhandledError::ResetHook(); }
};

class TickTest : public WorldTest {
protected:
    // A world whose own fixed-step loop never runs in these tests.
    std::shared_ptr<World> Quiet() { return World::Create("quiet", 1000.0f); }
};

TEST_F(TickTest, FixedStepLoopPassesPerFrame) {
    struct Case {
        const char* name;
        float step;
        std::vector<float> frames;
        std::vector<int> passes;
        std::vector<float> timers;  // empty: not checked
    };
    const Case cases[] = {
        {"default", 0.02f, {0.05f, 0.005f, 0.03f}, {2, 0, 2}, {}},
        {"one long frame keeps a step", 0.02f, {0.1f}, {4}, {0.02f}},
        {"exactly one step runs nothing yet", 0.25f, {0.25f, 0.25f, 0.5f}, {0, 1, 2}, {0.25f, 0.25f, 0.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World::ResetForTests();
        ComponentEventSystem::ResetForTests();
        auto world = World::Create("w", c.step);
        Register<NotesWorldUpdate, CompA>("s");
        world->CreateEntity()->AddComponent(Named<CompA>("a"));
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(Frame(c.frames[i]).size(), static_cast<size_t>(c.passes[i])) << "frame " << i;
            if (!c.timers.empty()) {
                EXPECT_FLOAT_EQ(world->GetTimeTick()->Timer(), c.timers[i]);
            }
        }
    }
}

// A component's calls by where it was added: before a frame, from an update pass,
// from a physics step. Each frame of 0.02 s runs one physics step, then the update.
TEST_F(TickTest, FirstCallsByWhereTheComponentWasAdded) {
    struct Case {
        const char* name;
        const char* addFrom;  // "" before the first frame, else the call that adds it
        std::vector<std::vector<std::string>> frames;
    };
    const Case cases[] = {
        {"before a frame",
         "",
         {{"s.Start:x", "s.Fixed:p", "s.Fixed:x", "s.Update:p", "s.Update:x"},
          {"s.Fixed:p", "s.Fixed:x", "s.Update:p", "s.Update:x"}}},
        // Update waits two frames, ahead of the older entry; the start and fixed queues
        // were not in a pass, so the next physics step serves them.
        {"during an update pass",
         "Update",
         {{"s.Fixed:p", "s.Update:p", "s.Awake:x"},
          {"s.Start:x", "s.Fixed:p", "s.Fixed:x", "s.Update:p"},
          {"s.Fixed:p", "s.Fixed:x", "s.Update:x", "s.Update:p"}}},
        // The frame's own start pass and update pass serve it; the fixed queue waits.
        {"during a physics step",
         "Fixed",
         {{"s.Fixed:p", "s.Awake:x", "s.Start:x", "s.Update:p", "s.Update:x"},
          {"s.Fixed:p", "s.Update:p", "s.Update:x"},
          {"s.Fixed:x", "s.Fixed:p", "s.Update:p", "s.Update:x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World::ResetForTests();
        ComponentEventSystem::ResetForTests();
        auto world = Quiet();
        auto sys =
            Register<NoteSystem<NotesAwake, NotesStart, NotesUpdate, NotesFixedUpdate, NotesDispose>, CompA>("s");
        auto holder = world->CreateEntity();
        holder->AddComponent(Named<CompA>("p"));
        Frame();  // p's start
        auto target = world->CreateEntity();
        const std::string from = c.addFrom;
        bool added = false;
        if (from.empty()) {
            target->AddComponent(Named<CompA>("x"));
            Take();
        } else {
            sys->act = [&](std::string_view what, ComponentBase* comp) {
                if (added || what != from || comp->Name() != "p") return;
                added = true;
                target->AddComponent(Named<CompA>("x"));
            };
        }
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_THAT(Frame(), ElementsAreArray(c.frames[i])) << "frame " << i + 1;
        }
        // Removed, it is disposed once and every queue it joined drops it.
        target->RemoveComponent<CompA>();
        EXPECT_THAT(Take(), ElementsAre("s.Dispose:x"));
        EXPECT_THAT(Frame(), ElementsAre("s.Fixed:p", "s.Update:p"));
    }
}

TEST_F(TickTest, AwakeAtOnceThenStartOnceThenUpdates) {
    auto world = Quiet();
    Register<NoteSystem<NotesAwake, NotesStart, NotesUpdate>, CompA>("s");
    world->CreateEntity()->AddComponent(Named<CompA>("a"));
    EXPECT_THAT(Take(), ElementsAre("s.Awake:a"));
    EXPECT_THAT(Frame(), ElementsAre("s.Start:a", "s.Update:a"));
    EXPECT_THAT(Frame(), ElementsAre("s.Update:a"));
}

TEST_F(TickTest, EachSystemIsCalledOnlyForItsOwnInterfaces) {
    auto world = Quiet();
    Register<NotesUpdate, CompA>("u1");
    Register<NotesStart, CompA>("st");
    Register<NotesUpdate, CompA>("u2");
    world->CreateEntity()->AddComponent(Named<CompA>("a"));
    EXPECT_THAT(Frame(), ElementsAre("st.Start:a", "u1.Update:a", "u2.Update:a"));
    EXPECT_THAT(Frame(), ElementsAre("u1.Update:a", "u2.Update:a"));
}

// A system added later is called by the queues the component joined, not others.
TEST_F(TickTest, LaterSystemsJoinOnlyTheQueuesAlreadyJoined) {
    auto world = Quiet();
    Register<NotesUpdate, CompA>("u");
    world->CreateEntity()->AddComponent(Named<CompA>("a"));
    Frame();
    Register<NoteSystem<NotesUpdate, NotesFixedUpdate>, CompA>("late");
    EXPECT_THAT(Frame(), ElementsAre("u.Update:a", "late.Update:a"));
}

TEST_F(TickTest, InactiveAtTheStartPassMeansNoStartEver) {
    auto world = Quiet();
    Register<NoteSystem<NotesStart, NotesUpdate>, CompA>("s");
    auto e = world->CreateEntity();
    e->AddComponent(Named<CompA>("a"));
    e->SetIsActive(false);
    EXPECT_THAT(Frame(), IsEmpty());
    e->SetIsActive(true);
    EXPECT_THAT(Frame(), ElementsAre("s.Update:a"));
}

// Whether the entity's components are due is the entity's own answer: a class that
// overrides IsActive is asked, a plain one's stored flag counts, and an entity that
// died outside the registry (made by hand, then dropped) holds nothing due.
TEST_F(TickTest, DueFollowsTheEntitysIsActive) {
    enum Kind { kChild, kMoody, kByHand };
    struct Case {
        const char* name;
        Kind kind;
        std::function<void(std::shared_ptr<Entity>&)> act;  // after the first frame
        std::vector<std::string> second;
    };
    const auto moody = [](std::shared_ptr<Entity>& e) -> bool& { return static_cast<Moody&>(*e).answer; };
    const Case cases[] = {
        {"deactivated", kChild, [](std::shared_ptr<Entity>& e) { e->SetIsActive(false); }, {}},
        {"parent deactivated", kChild, [](std::shared_ptr<Entity>& e) { e->Parent()->SetIsActive(false); }, {}},
        {"reactivated", kChild,
         [](std::shared_ptr<Entity>& e) {
             e->SetIsActive(false);
             e->SetIsActive(true);
         },
         {"s.Update:a"}},
        {"override says no", kMoody, [&](std::shared_ptr<Entity>& e) { moody(e) = false; }, {}},
        {"override says yes though stored off", kMoody,
         [&](std::shared_ptr<Entity>& e) {
             e->SetIsActive(false);
             moody(e) = true;
         },
         {"s.Update:a"}},
        {"made by hand and dropped", kByHand, [](std::shared_ptr<Entity>& e) { e.reset(); }, {}},
        {"made by hand, kept", kByHand, [](std::shared_ptr<Entity>&) {}, {"s.Update:a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World::ResetForTests();
        ComponentEventSystem::ResetForTests();
        auto world = Quiet();
        Register<NotesUpdate, CompA>("s");
        std::shared_ptr<Entity> e;
        if (c.kind == kChild) {
            e = Game::EntityExtension::AddChild(world->CreateEntity(), 0);
        } else if (c.kind == kMoody) {
            e = world->CreateEntity<Moody>();
        } else {
            e = std::make_shared<Entity>();  // not in the registry: only `e` holds it
            e->SetWorld(world);
        }
        e->AddComponent(Named<CompA>("a"));
        EXPECT_THAT(Frame(), ElementsAre("s.Update:a"));
        c.act(e);
        EXPECT_THAT(Frame(), ElementsAreArray(c.second));
    }
}

TEST_F(TickTest, DisabledComponentsStayQueuedAndResume) {
    auto world = Quiet();
    Register<NotesUpdate, CompA>("s");
    auto a = world->CreateEntity()->AddComponent(Named<CompA>("a"));
    a->SetEnabled(false);
    EXPECT_THAT(Frame(), IsEmpty());
    EXPECT_THAT(Frame(), IsEmpty());
    a->SetEnabled(true);
    EXPECT_THAT(Frame(), ElementsAre("s.Update:a"));
}

TEST_F(TickTest, RemovedComponentIsDisposedAndNeverCalledAgain) {
    auto world = Quiet();
    Register<NoteSystem<NotesUpdate, NotesDispose>, CompA>("s1");
    Register<NotesDispose, CompA>("s2");
    auto e = world->CreateEntity();
    e->AddComponent(Named<CompA>("a"));
    Frame();
    e->RemoveComponent<CompA>();
    EXPECT_THAT(Take(), ElementsAre("s1.Dispose:a", "s2.Dispose:a"));
    EXPECT_THAT(Frame(), IsEmpty());
}

// Removal during a pass: the component stays usable for the rest of its calls, and
// one later in the queue is dropped.
TEST_F(TickTest, RemovalDuringAPass) {
    auto world = Quiet();
    auto first = Register<NoteSystem<NotesUpdate, NotesDispose>, CompA>("s1");
    Register<NotesUpdate, CompA>("s2");
    Register<NotesUpdate, CompC>("c");
    auto e = world->CreateEntity();
    std::weak_ptr<ComponentBase> watchA = e->AddComponent(Named<CompA>("a"));
    auto other = world->CreateEntity();
    other->AddComponent(Named<CompC>("c"));
    Frame();

    first->act = [&](std::string_view what, ComponentBase* c) {
        if (what != "Update") return;
        e->RemoveComponent<CompA>();
        other->RemoveComponent<CompC>();
        log.push_back("after:" + std::to_string(c->InstanceID()));  // still readable
    };
    EXPECT_THAT(Frame(), ElementsAre("s1.Update:a", "s1.Dispose:a", "after:0", "s2.Update:a"));
    EXPECT_TRUE(watchA.expired());  // released once the pass ended
    EXPECT_THAT(Frame(), IsEmpty());
}

TEST_F(TickTest, SystemErrorSkipsTheRestOfTheFrame) {
    Reports reports;
    auto w1 = World::Create("w1", 0.02f);
    auto w2 = World::Create("w2", 0.02f);
    auto sys = Register<NoteSystem<NotesUpdate, NotesWorldUpdate>, CompA>("s");
    for (const char* name : {"a", "b", "c"}) w1->CreateEntity()->AddComponent(Named<CompA>(name));
    w2->CreateEntity()->AddComponent(Named<CompA>("d"));
    bool fail = true;
    sys->act = [&](std::string_view what, ComponentBase* c) {
        if (fail && what == "Update" && c->Name() == "b") {
            fail = false;
            throw std::runtime_error("boom");
        }
    };
    // Frames of 0.03 s: each world's loop runs one pass.
    EXPECT_THAT(Frame(0.03f), ElementsAre("s.Update:a", "s.Update:b"));
    EXPECT_EQ(reports.count, 1);
    EXPECT_EQ(reports.last, "boom");
    // b left its queue; c was next in it; a waits in the spare queue one frame.
    EXPECT_THAT(Frame(0.03f), ElementsAre("s.Update:c", "s.World:a", "s.World:b", "s.World:c", "s.Update:d",
                                          "s.World:d"));
    EXPECT_THAT(Frame(0.03f),
                ElementsAre("s.Update:a", "s.Update:c", "s.World:a", "s.World:b", "s.World:c", "s.Update:d",
                            "s.World:d"));
}

TEST_F(TickTest, WorldsTickInCreationOrderAndAWorldMadeMidTickWaits) {
    auto w1 = World::Create("w1", 1000.0f);
    auto w2 = World::Create("w2", 1000.0f);
    auto sys = Register<NotesUpdate, CompA>("s");
    w1->CreateEntity()->AddComponent(Named<CompA>("one"));
    w2->CreateEntity()->AddComponent(Named<CompA>("two"));
    sys->act = [&](std::string_view, ComponentBase* c) {
        if (c->Name() != "one" || World::GetWorld("late")) return;
        World::Create("late", 1000.0f)->CreateEntity()->AddComponent(Named<CompA>("late"));
    };
    EXPECT_THAT(Frame(), ElementsAre("s.Update:one", "s.Update:two"));
    EXPECT_THAT(Frame(), ElementsAre("s.Update:one", "s.Update:two", "s.Update:late"));
}

// A loop that cannot take a step off its timer stops instead of hanging.
TEST_F(TickTest, FixedStepLoopEndsWhenTheStepCannotAdvanceIt) {
    auto world = World::Create("w", 0.02f);
    Register<NotesWorldUpdate, CompA>("s");
    world->CreateEntity()->AddComponent(Named<CompA>("a"));
    EXPECT_EQ(Frame(1e9f).size(), 1u);
    EXPECT_EQ(world->GetTimeTick()->Timer(), 0.0f);

    world->GetTimeTick()->WorldDeltaTime = 0.0f;  // a public field
    EXPECT_THAT(Frame(0.05f), IsEmpty());
    world->GetTimeTick()->WorldDeltaTime = 1e-9f;  // below the timer's precision
    EXPECT_EQ(Frame(0.05f).size(), 1u);
}

TEST_F(TickTest, WorldEngineIsOnePersistentComponent) {
    Game::WorldEngine::Init();  // the fixture made it already
    auto object = MarletEngine::SceneObject::Find("WorldEngine");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetScene(), MarletEngine::Scenes::KeptScene());
    EXPECT_EQ(object->GetComponents<Game::WorldEngine>().size(), 1u);
    Register<NotesUpdate, CompA>("s");
    Default()->CreateEntity()->AddComponent(Named<CompA>("a"));
    EXPECT_THAT(Frame(), ElementsAre("s.Update:a"));

    MarletEngine::Object::DestroyImmediate(object);
    EXPECT_THAT(Frame(), IsEmpty());
    Game::WorldEngine::Init();
    EXPECT_THAT(Frame(), ElementsAre("s.Update:a"));
}

}  // namespace
}  // namespace Norq::Tests::WorldTests

namespace Norq::Tests::WorldTests {
namespace {

// A system that runs the world tick again from inside a pass (a nested frame): the
// inner passes take what is queued, and the outer pass ends when its queue is empty
// instead of taking entries that are no longer there.
TEST_F(TickTest, PassEnteredAgainFromItsOwnSystem) {
    auto world = Quiet();
    auto sys = Register<NoteSystem<NotesStart, NotesUpdate>, CompA>("s");
    bool nested = false;
    sys->act = [&](std::string_view what, ComponentBase* c) {
        if (nested || what != "Start" || c->Name() != "a") return;
        nested = true;
        World::UpdateTick();
    };
    for (const char* name : {"a", "b", "c"}) world->CreateEntity()->AddComponent(Named<CompA>(name));
    // The physics step's start pass starts a, whose system runs a frame tick inside it.
    EXPECT_THAT(Frame(), ElementsAre("s.Start:a", "s.Start:b", "s.Start:c", "s.Update:a", "s.Update:b",
                                     "s.Update:c", "s.Update:a", "s.Update:b", "s.Update:c"));
    sys->act = nullptr;
    EXPECT_THAT(Frame(), ElementsAre("s.Update:a", "s.Update:b", "s.Update:c"));
    EXPECT_THAT(Frame(), ElementsAre("s.Update:a", "s.Update:b", "s.Update:c"));
}

// A system registered while the systems of a class are walked is not part of that
// walk: an awake system that registers another one neither wakes the component with
// it nor joins the queues of its interfaces; the queues joined already call it.
TEST_F(TickTest, SystemsRegisteredDuringAWalkServeFromTheNextWalk) {
    auto world = Quiet();
    auto first = Register<NoteSystem<NotesAwake, NotesUpdate>, CompA>("s1");
    std::shared_ptr<NoteSystem<NotesAwake, NotesStart, NotesUpdate>> second;
    first->act = [&](std::string_view what, ComponentBase*) {
        if (what != "Awake" || second) return;
        second = Register<NoteSystem<NotesAwake, NotesStart, NotesUpdate>, CompA>("s2");
    };
    world->CreateEntity()->AddComponent(Named<CompA>("a"));
    EXPECT_THAT(Take(), ElementsAre("s1.Awake:a"));
    EXPECT_THAT(Frame(), ElementsAre("s1.Update:a", "s2.Update:a"));  // no start queue joined

    world->CreateEntity()->AddComponent(Named<CompA>("b"));
    EXPECT_THAT(Take(), ElementsAre("s1.Awake:b", "s2.Awake:b"));
    EXPECT_THAT(Frame(), ElementsAre("s2.Start:b", "s1.Update:a", "s2.Update:a", "s1.Update:b", "s2.Update:b"));
}

// The run-once start queue: a component added during its pass is started by the next
// pass (here the frame's), not by this one; the physics step's fixed pass, which had
// not begun, already serves it.
TEST_F(TickTest, StartAddedDuringTheStartPassWaitsForTheNextPass) {
    auto world = Quiet();
    auto sys = Register<NoteSystem<NotesAwake, NotesStart, NotesFixedUpdate>, CompA>("s");
    auto other = world->CreateEntity();
    sys->act = [&](std::string_view what, ComponentBase* c) {
        if (what == "Start" && c->Name() == "a") other->AddComponent(Named<CompA>("x"));
    };
    world->CreateEntity()->AddComponent(Named<CompA>("a"));
    Take();
    EXPECT_THAT(Frame(), ElementsAre("s.Start:a", "s.Awake:x", "s.Fixed:a", "s.Fixed:x", "s.Start:x"));
    EXPECT_THAT(Frame(), ElementsAre("s.Fixed:a", "s.Fixed:x"));
}

// Every lifetime call may destroy the entity of its component: the entity, its child
// and both components go at once (the child's component, later in every queue, is
// dropped from the pass that runs), and nothing is touched after them.
TEST_F(TickTest, SystemsMayDestroyTheirComponentsEntity) {
    struct Case {
        const char* call;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"Start", {"s.Start:a", "s.Dispose:a", "s.Dispose:k"}},
        {"Fixed", {"s.Start:a", "s.Start:k", "s.Fixed:a", "s.Dispose:a", "s.Dispose:k"}},
        {"Update", {"s.Start:a", "s.Start:k", "s.Fixed:a", "s.Fixed:k", "s.Update:a", "s.Dispose:a", "s.Dispose:k"}},
        {"World",
         {"s.Start:a", "s.Start:k", "s.Fixed:a", "s.Fixed:k", "s.Update:a", "s.Update:k", "s.World:a", "s.Dispose:a",
          "s.Dispose:k"}},
        {"Disable", {"s.Disable", "s.Dispose:a", "s.Dispose:k"}},
        {"Enable", {"s.Disable", "s.Enable", "s.Dispose:a", "s.Dispose:k"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        World::ResetForTests();
        ComponentEventSystem::ResetForTests();
        auto world = World::Create("w", 0.02f);
        auto sys = Register<FullSystem, CompA>("s");
        std::weak_ptr<Entity> parent = world->CreateEntity(1);
        std::weak_ptr<ComponentBase> a = parent.lock()->AddComponent(Named<CompA>("a"));
        std::weak_ptr<Entity> child = Game::EntityExtension::AddChild(parent.lock(), 2);
        std::weak_ptr<ComponentBase> k = child.lock()->AddComponent(Named<CompA>("k"));
        const std::string call = c.call;
        bool done = false;
        sys->act = [&](std::string_view what, ComponentBase* comp) {
            if (done || what != call || (comp && comp->Name() != "a")) return;
            done = true;
            world->DestroyEntity(1);
        };
        Take();
        if (call == "Disable" || call == "Enable") {
            a.lock()->SetEnabled(false);
            if (auto held = a.lock()) held->SetEnabled(true);
            EXPECT_THAT(Take(), ElementsAreArray(c.log));
        } else {
            EXPECT_THAT(Frame(0.03f), ElementsAreArray(c.log));
        }
        for (const auto& gone : {parent.expired(), child.expired(), a.expired(), k.expired()}) EXPECT_TRUE(gone);
        EXPECT_EQ(world->GetEntity(1), nullptr);
        EXPECT_EQ(world->GetEntity(2), nullptr);
        EXPECT_THAT(Frame(0.03f), IsEmpty());
    }
}

// While its removal is announced the component is off the entity's map but still
// linked: deactivating the entity then must still make it not due.
TEST_F(TickTest, AComponentBeingRemovedFollowsItsEntityDeactivatedMeanwhile) {
    auto world = Quiet();
    Register<NotesUpdate, CompA>("s");
    auto e = world->CreateEntity();
    e->AddComponent(Named<CompA>("a"));
    EXPECT_THAT(Frame(), ElementsAre("s.Update:a"));
    Log inner;
    e->RemoveComponentEvent.AddListener([&](std::shared_ptr<ComponentBase>) {
        e->SetIsActive(false);
        inner = Frame();
    });
    e->RemoveComponent(e->GetComponent(System::TypeOf<CompA>()));
    EXPECT_THAT(inner, IsEmpty());
}

}  // namespace
}  // namespace Norq::Tests::WorldTests
