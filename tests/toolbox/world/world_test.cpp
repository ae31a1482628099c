/*
 * Checks the static world registry and what hangs on it: worlds by name, entities and components
 * by instance id, and systems listed per component class. Worlds and system lists are reached
 * through static calls, so a test works on state that outlives its local pointers, and some tests
 * call World::ResetForTests midway to start again with no worlds. Error cases compare the exact
 * exception class and often its text, so a changed message fails here. The type registrations at
 * the end supply the reflection data for the two classes declared at the top.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "world_fixture.h"

namespace Norq::Tests::WorldTests {

// Adds nothing to Entity, so the tests can tell a class from its base: a lookup as SceneLike
// accepts the entity made as one and refuses a plain Entity.
class SceneLike : public Entity {
    NORQ_OBJECT(SceneLike)
};
// A system class marked with the component class it serves.
class MarkedSystem : public NotesUpdate {
    NORQ_OBJECT(MarkedSystem)
};

namespace {

using ::testing::ElementsAre;

using WorldRegistryTest = WorldTest;

TEST_F(WorldRegistryTest, WorldsByNameInCreationOrder) {
    auto a = World::Create("a", 0.1f);
    // The first call creates the default world, between a and b, which is why it stands second in
    // GameWorlds; later calls return the same one.
    auto def = World::DefaultWorld();
    auto b = World::Create("b", 0.5f);
    EXPECT_EQ(World::DefaultWorld(), def);
    EXPECT_EQ(def->Name(), "default");
    EXPECT_FLOAT_EQ(def->DeltaTime, 0.02f);
    EXPECT_FLOAT_EQ(def->GetTimeTick()->WorldDeltaTime, 0.02f);
    EXPECT_THAT(World::GameWorlds(), ElementsAre(a, def, b));
    EXPECT_EQ(World::GetWorld("b"), b);
    EXPECT_EQ(World::GetWorld("c"), nullptr);
    // A world is its own world (a weak link: nothing keeps it alive but the registry).
    EXPECT_EQ(static_cast<Entity&>(*a).World(), a);
    std::weak_ptr<World> watch = a;
    // The local pointer is an owner too, so it has to go before the reset or the weak pointer
    // could not expire.
    a.reset();
    World::ResetForTests();
    EXPECT_TRUE(watch.expired());
}

TEST_F(WorldRegistryTest, TakenNamesAreAGeneralError) {
    World::DefaultWorld();
    try {
        World::Create("default", 0.02f);
        FAIL() << "no error";
    } catch (const System::Exception& e) {
        // The handler would also catch a derived class; comparing the exact type keeps a taken
        // name apart from an argument error.
        EXPECT_EQ(e.GetType(), System::TypeOf<System::Exception>());
    }
    EXPECT_EQ(World::GameWorlds().size(), 1u);

    World::ResetForTests();
    // The reset frees the name, so Create may take "default" with another step. DefaultWorld then
    // throws rather than adopt that world or add a second.
    World::Create("default", 0.5f);
    EXPECT_THROW(World::DefaultWorld(), System::Exception);
    EXPECT_EQ(World::GameWorlds().size(), 1u);
}

// A step that is not above 0 would never leave the fixed-step loop.
TEST_F(WorldRegistryTest, CreateRefusesStepsThatCannotAdvance) {
    // NaN compares false with everything, so a guard written as step <= 0 would let it through.
    // -0.0f equals 0 and is refused as well.
    const float steps[] = {0.0f, -0.0f, -0.02f, std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::infinity()};
    for (float step : steps) {
        SCOPED_TRACE(step);
        try {
            World::Create("w", step);
            FAIL() << "no error";
        } catch (const System::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "fixedUpdateDeltaTime");
        }
        // A refused world must not stay under its name, or the next step in the loop would fail on
        // the taken name with another exception.
        EXPECT_EQ(World::GetWorld("w"), nullptr);
    }
}

TEST_F(WorldRegistryTest, DuplicateEntityIdsByOverload) {
    auto world = Default();
    world->CreateEntity(5);
    struct Case {
        const char* name;
        std::function<void()> create;
        const char* text;
    };
    // The texts differ by overload and are compared exactly: two spaces before the equals sign for
    // a given entity, one for a bare id, and no number for a class.
    const Case cases[] = {
        {"entity", [&] { world->CreateEntity(std::make_shared<Entity>(), 5); }, "重复的 Entity InstanceID  = 5"},
        {"id", [&] { world->CreateEntity(5); }, "重复的 Entity InstanceID = 5"},
        {"class", [&] { world->CreateEntity<SceneLike>(5); }, "重复的 Entity InstanceID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.create();
            FAIL() << "no error";
        } catch (const System::Exception& e) {
            EXPECT_EQ(e.GetType(), System::TypeOf<System::Exception>());
            EXPECT_EQ(e.Message(), c.text);
        }
    }
    // The refused creations have not displaced the first holder of id 5, which is still a plain
    // Entity.
    EXPECT_EQ(world->GetEntity(5)->GetType(), System::TypeOf<Entity>());
}

TEST_F(WorldRegistryTest, EntitiesByIdAndClass) {
    auto world = Default();
    auto scene = world->CreateEntity<SceneLike>(9);
    EXPECT_EQ(scene->World(), world);
    EXPECT_EQ(world->GetEntity<SceneLike>(9), scene);
    auto plain = world->CreateEntity(10);
    // The typed lookup keeps two failures apart: a wrong class throws, an unknown id gives null.
    EXPECT_THROW(world->GetEntity<SceneLike>(10), System::InvalidCastException);
    EXPECT_EQ(world->GetEntity<SceneLike>(11), nullptr);

    // An existing entity keeps its drawn id unless one is given.
    auto own = std::make_shared<Entity>();
    const int64_t drawn = own->InstanceID();
    // An id of 0 counts as none given.
    world->CreateEntity(own, 0);
    EXPECT_EQ(world->GetEntity(drawn), own);
    auto random = world->CreateEntity();
    EXPECT_EQ(world->GetEntity(random->InstanceID()), random);

    // A null entity and an unknown id are both ignored. The explicit types pick the overload.
    world->DestroyEntity(std::shared_ptr<Entity>());
    world->DestroyEntity(int64_t{12345});
    world->DestroyEntity(10);
    EXPECT_EQ(world->GetEntity(10), nullptr);
    // Destroying sets the entity's own id to 0, which is still visible through the pointer held
    // here.
    EXPECT_EQ(plain->InstanceID(), 0);
}

TEST_F(WorldRegistryTest, ComponentRegistry) {
    auto world = Default();
    auto e = world->CreateEntity();
    auto a = e->AddComponent<CompA>();
    EXPECT_EQ(world->GetEntityComponent<CompA>(a->InstanceID()), a);
    EXPECT_THROW(world->GetEntityComponent<CompB>(a->InstanceID()), System::InvalidCastException);
    try {
        // AddComponent has already registered the component under its id, so adding it by hand is
        // a duplicate key.
        world->AddEntityComponent(a);
        FAIL() << "no error";
    } catch (const System::ArgumentException& ex) {
        EXPECT_EQ(ex.Message(),
                  "An item with the same key has already been added. Key: " + std::to_string(a->InstanceID()));
    }
    world->RemoveEntityComponent(424242);  // not registered: nothing
    EXPECT_EQ(world->GetEntityComponent(a->InstanceID()), a);
}

TEST_F(WorldRegistryTest, SystemsAreRegisteredPerExactClass) {
    EXPECT_EQ(ComponentEventSystem::GetSystem(System::TypeOf<CompA>()), nullptr);
    auto s1 = Register<FullSystem, CompA>("s1");
    auto s2 = Register<NotesUpdate, CompA>("s2");
    ComponentEventSystem::AddSystemInstance(System::TypeOf<CompA>(), s1);  // no duplicate check
    const auto* list = ComponentEventSystem::GetSystem(System::TypeOf<CompA>());
    ASSERT_NE(list, nullptr);
    // Registration order is kept and the repeated entry stays, giving s1, s2, s1.
    EXPECT_THAT(*list, ElementsAre(std::static_pointer_cast<System::Object>(s1),
                                   std::static_pointer_cast<System::Object>(s2),
                                   std::static_pointer_cast<System::Object>(s1)));
    EXPECT_EQ(ComponentEventSystem::GetSystem(System::TypeOf<CompB>()), nullptr);

    // A's systems do not serve a B.
    auto e = Default()->CreateEntity();
    auto b = e->AddComponent(Named<CompB>("b"));
    EXPECT_EQ(ComponentEventSystem::GetSystem(*b), nullptr);
    Frame();
    EXPECT_TRUE(log.empty());
}

TEST_F(WorldRegistryTest, FindSystemOnlyEnsuresTheList) {
    // CompA names no component to serve, so the answer is false. MarkedSystem is marked with
    // CompC: the answer is true and CompC gets an empty list, where an unregistered class would
    // give null.
    EXPECT_FALSE(ComponentEventSystem::FindSystem(System::TypeOf<CompA>()));
    EXPECT_TRUE(ComponentEventSystem::FindSystem(System::TypeOf<MarkedSystem>()));
    const auto* list = ComponentEventSystem::GetSystem(System::TypeOf<CompC>());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty());
}

}  // namespace
}  // namespace Norq::Tests::WorldTests

NORQ_TYPE(Norq::Tests::WorldTests::SceneLike) { b.Base<Norq::Game::Entity>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::WorldTests::MarkedSystem) {
    b.Mark<Norq::Game::ComponentLifetimeSystemAttribute>(System::TypeOf<Norq::Tests::WorldTests::CompC>())
        .Mark<Norq::Game::UpdateAttribute>();
}
