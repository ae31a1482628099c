#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "world_fixture.h"

namespace Norq::Tests::WorldTests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using EntityTest = WorldTest;

std::string DuplicateText(const System::Type* key) { return "当前Component （" + key->FullName() + "） 已拥有!"; }

TEST_F(EntityTest, BaseObjectTruthTestAndDispose) {
    auto e = std::make_shared<Entity>();
    EXPECT_TRUE(Game::Live(e));
    e->SetInstanceID(0);
    EXPECT_FALSE(Game::Live(e));
    EXPECT_FALSE(Game::Live(std::shared_ptr<Entity>()));

    // A component's test looks at the pointer only.
    auto c = std::make_shared<CompA>();
    c->Dispose();
    EXPECT_EQ(c->InstanceID(), 0);
    EXPECT_TRUE(Game::Live(c));
    EXPECT_FALSE(Game::Live(std::shared_ptr<CompA>()));
}

// The id is the first 8 bytes of a version 4 Guid read little-endian, so its top
// byte is the Guid's byte 7, whose high nibble is the version (4) whatever is drawn.
TEST_F(EntityTest, DrawnIdsAreTheGuidsFirstEightBytesLittleEndian) {
    for (int i = 0; i < 16; ++i) {
        const auto e = std::make_shared<Entity>();
        const auto id = static_cast<uint64_t>(e->InstanceID());
        EXPECT_EQ(id >> 60, 4u) << std::hex << id;
    }
}

// Keys: B : A : ComponentBase is stored under A; C under its own key.
TEST_F(EntityTest, ComponentKeysFollowTheClassBelowComponentBase) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ComponentBase>()> make;
        const System::Type* key;
    };
    const Case cases[] = {
        {"A", [] { return std::make_shared<CompA>(); }, System::TypeOf<CompA>()},
        {"B", [] { return std::make_shared<CompB>(); }, System::TypeOf<CompA>()},
        {"C", [] { return std::make_shared<CompC>(); }, System::TypeOf<CompC>()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Default()->CreateEntity();
        auto held = e->AddComponent(c.make());
        ASSERT_EQ(e->ComponentBaseMap().Count(), 1);
        EXPECT_EQ(e->ComponentBaseMap().begin()->first, c.key);
        EXPECT_EQ(e->GetComponent(c.key), held);
        EXPECT_EQ(e->GetComponent(held->GetType()), held);
        EXPECT_EQ(held->Entity(), e);
        // Any other class of the same key is refused with the key's name.
        try {
            e->AddComponent(c.make());
            FAIL() << "no error";
        } catch (const System::Exception& ex) {
            EXPECT_EQ(ex.GetType(), System::TypeOf<System::Exception>());
            EXPECT_EQ(ex.Message(), DuplicateText(c.key));
        }
        e->RemoveComponent(held->GetType());
        EXPECT_EQ(e->GetComponent(c.key), nullptr);
    }
    // A B and a plain A take one place.
    auto e = Default()->CreateEntity();
    e->AddComponent<CompB>();
    EXPECT_THROW(e->AddComponent(std::make_shared<CompA>()), System::Exception);
    EXPECT_NE(e->GetComponent<CompA>(), nullptr);
}

TEST_F(EntityTest, InvalidCastsAndClassesOutsideTheModel) {
    auto e = Default()->CreateEntity();
    auto a = e->AddComponent<CompA>();
    EXPECT_THROW(e->GetComponent<CompB>(), System::InvalidCastException);
    EXPECT_THROW(e->AddComponent<CompB>(), System::InvalidCastException);
    EXPECT_EQ(e->AddComponent<CompA>(), a);  // the held one, nothing added
    EXPECT_EQ(e->ComponentBaseMap().Count(), 1);

    // No key: ComponentBase itself, a class beside the model, a class without a record.
    const System::Type* outside[] = {System::TypeOf<ComponentBase>(), System::TypeOf<Entity>(),
                                     System::TypeOf<std::string>()};
    for (const System::Type* t : outside) {
        SCOPED_TRACE(t->FullName());
        EXPECT_THROW(e->GetComponent(t), System::ArgumentException);
        EXPECT_THROW(e->RemoveComponent(t), System::ArgumentException);
    }
    EXPECT_THROW(e->AddComponent(std::make_shared<Unrecorded>()), System::ArgumentException);
    EXPECT_THROW(e->AddComponent(std::make_shared<ComponentBase>()), System::ArgumentException);
    EXPECT_EQ(e->ComponentBaseMap().Count(), 1);
}

// The refused component must not claim the entity: its Enabled writes would dispatch
// for a component the entity does not hold.
TEST_F(EntityTest, RefusedDuplicateKeepsNoLink) {
    Register<NoteSystem<NotesAwake, NotesEnable, NotesDisable>, CompA>("s");
    auto e = Default()->CreateEntity();
    auto first = e->AddComponent(Named<CompA>("first"));
    auto second = Named<CompB>("second");
    Take();
    EXPECT_THROW(e->AddComponent(second), System::Exception);
    EXPECT_EQ(second->Entity(), nullptr);
    second->SetEnabled(false);
    second->SetEnabled(true);
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_EQ(e->GetComponent<CompA>(), first);
    EXPECT_EQ(Default()->GetEntityComponent(second->InstanceID()), nullptr);
}

TEST_F(EntityTest, AddComponentRefusesWhatItCannotRegister) {
    auto world = Default();
    auto a = world->CreateEntity();
    auto b = world->CreateEntity();
    auto held = a->AddComponent<CompA>();
    // Held by another entity.
    EXPECT_THROW(b->AddComponent(held), System::InvalidOperationException);
    EXPECT_EQ(held->Entity(), a);
    EXPECT_EQ(b->ComponentBaseMap().Count(), 0);
    // An id the world holds already.
    auto twin = std::make_shared<CompC>();
    twin->SetInstanceID(held->InstanceID());
    EXPECT_THROW(b->AddComponent(twin), System::ArgumentException);
    EXPECT_EQ(twin->Entity(), nullptr);
    EXPECT_EQ(b->ComponentBaseMap().Count(), 0);
    // An entity in no world.
    auto loose = std::make_shared<Entity>();
    auto c = std::make_shared<CompC>();
    EXPECT_THROW(loose->AddComponent(c), System::InvalidOperationException);
    EXPECT_EQ(c->Entity(), nullptr);
    EXPECT_THROW(a->AddComponent(nullptr), System::ArgumentNullException);
}

TEST_F(EntityTest, ComponentEventsAndTheirOrderAgainstDisposal) {
    Register<NotesDispose, CompA>("s");
    Register<NotesDispose, CompC>("s");
    auto e = Default()->CreateEntity();
    e->AddComponentEvent.AddListener([&](std::shared_ptr<ComponentBase> c) { log.push_back("added:" + c->Name()); });
    e->RemoveComponentEvent.AddListener(
        [&](std::shared_ptr<ComponentBase> c) { log.push_back("removed:" + c->Name()); });
    e->AddComponent(Named<CompA>("a"));
    e->AddComponent(Named<CompC>("c"));
    EXPECT_THAT(Take(), ElementsAre("added:a", "added:c"));

    e->RemoveComponent<CompD>();  // absent: nothing, no event
    EXPECT_THAT(Take(), IsEmpty());

    // RemoveComponent raises the event first; RemoveAllComponent disposes first.
    e->RemoveComponent<CompA>();
    EXPECT_THAT(Take(), ElementsAre("removed:a", "s.Dispose:a"));
    e->AddComponent(Named<CompA>("a2"));
    Take();
    e->RemoveAllComponent();
    EXPECT_THAT(Take(), ElementsAre("s.Dispose:c", "removed:c", "s.Dispose:a2", "removed:a2"));
    EXPECT_EQ(e->ComponentBaseMap().Count(), 0);
}

TEST_F(EntityTest, MapKeepsInsertionOrderAcrossRemovals) {
    auto e = Default()->CreateEntity();
    e->AddComponent(Named<CompA>("a"));
    e->AddComponent(Named<CompC>("c"));
    e->AddComponent(Named<CompD>("d"));
    e->RemoveComponent<CompA>();
    e->AddComponent(Named<CompB>("b"));
    std::vector<std::string> names;
    for (const auto& [key, c] : e->ComponentBaseMap()) names.push_back(c->Name());
    EXPECT_THAT(names, ElementsAre("c", "d", "b"));
}

TEST_F(EntityTest, RemovedComponentIsDisposedAndUnlinked) {
    auto e = Default()->CreateEntity();
    auto a = e->AddComponent<CompA>();
    const int64_t id = a->InstanceID();
    ASSERT_NE(Default()->GetEntityComponent(id), nullptr);
    e->RemoveComponent(a);
    EXPECT_EQ(a->InstanceID(), 0);
    EXPECT_EQ(a->Entity(), nullptr);
    EXPECT_EQ(Default()->GetEntityComponent(id), nullptr);
}

// The activity switch descends only through entities whose flag differs.
TEST_F(EntityTest, ActivitySwitchStopsAtChildrenThatHaveTheValue) {
    Register<NoteSystem<NotesEnable, NotesDisable>, CompA>("s");
    auto world = Default();
    auto p = world->CreateEntity();
    auto c = world->CreateEntity();
    auto d = world->CreateEntity();
    p->AddChild(c);
    c->AddChild(d);
    for (auto* x : {&p, &c, &d}) (*x)->AddComponent<CompA>();
    c->SetIsActive(false);  // takes D along
    d->SetIsActive(true);
    Take();

    struct Step {
        bool setP;
        bool p, c, d;
        size_t dispatches;
    };
    const Step steps[] = {
        {false, false, false, true, 1},  // only P's component: C already inactive, D not visited
        {true, true, true, true, 2},     // P and C; D stays active, no dispatch
        {true, true, true, true, 0},     // same value: nothing
    };
    for (const auto& s : steps) {
        p->SetIsActive(s.setP);
        EXPECT_EQ(p->IsActive(), s.p);
        EXPECT_EQ(c->IsActive(), s.c);
        EXPECT_EQ(d->IsActive(), s.d);
        EXPECT_EQ(Take().size(), s.dispatches);
    }
}

TEST_F(EntityTest, EnabledDispatchesOnlyForChangesUnderAnActiveEntity) {
    Register<NoteSystem<NotesEnable, NotesDisable>, CompA>("a");
    Register<NoteSystem<NotesEnable, NotesDisable>, CompC>("c");
    auto e = Default()->CreateEntity();
    auto a = e->AddComponent<CompA>();
    auto c = e->AddComponent<CompC>();
    a->SetEnabled(true);  // unchanged
    EXPECT_THAT(Take(), IsEmpty());
    a->SetEnabled(false);
    EXPECT_THAT(Take(), ElementsAre("a.Disable"));

    e->SetIsActive(false);  // only the enabled C
    EXPECT_THAT(Take(), ElementsAre("c.Disable"));
    a->SetEnabled(true);  // inactive entity: the flag alone
    c->SetEnabled(false);
    EXPECT_THAT(Take(), IsEmpty());
    e->SetIsActive(true);  // enabled at that time: A only
    EXPECT_THAT(Take(), ElementsAre("a.Enable"));

    // Without components or children only the flag changes.
    auto bare = Default()->CreateEntity();
    bare->SetIsActive(false);
    EXPECT_FALSE(bare->IsActive());
}

// Dispatch callees may change the map: a component removed before its turn is not
// dispatched, one added meanwhile is not either, and the entity may be destroyed.
TEST_F(EntityTest, ActivitySwitchSurvivesChangesMadeByItsSystems) {
    auto world = Default();
    auto e = world->CreateEntity();
    e->AddComponent(Named<CompA>("a"));
    e->AddComponent(Named<CompC>("c"));
    auto onA = Register<NotesDisable, CompA>("a");
    Register<NotesDisable, CompC>("c");
    Register<NotesDisable, CompD>("d");
    onA->act = [&](std::string_view, ComponentBase*) {
        e->RemoveComponent<CompC>();
        e->AddComponent(Named<CompD>("d"));
    };
    e->SetIsActive(false);
    EXPECT_THAT(Take(), ElementsAre("a.Disable"));

    auto doomed = world->CreateEntity();
    doomed->AddComponent<CompA>();
    doomed->AddComponent<CompC>();
    const int64_t id = doomed->InstanceID();
    onA->act = [&](std::string_view, ComponentBase*) { world->DestroyEntity(id); };
    std::weak_ptr<Entity> watch = doomed;
    doomed.reset();
    world->GetEntity(id)->SetIsActive(false);
    EXPECT_THAT(Take(), ElementsAre("a.Disable"));
    EXPECT_TRUE(watch.expired());
}

// Systems and listeners may destroy the entity whose operation called them.
TEST_F(EntityTest, CalleesMayDestroyTheCallingEntity) {
    auto world = Default();
    auto awake = Register<NoteSystem<NotesAwake, NotesDispose>, CompA>("s");
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<Entity>&)> run;
    };
    const Case cases[] = {
        {"awake system", [](const std::shared_ptr<Entity>& e) { e->AddComponent(Named<CompA>("a")); }},
        {"remove listener",
         [](const std::shared_ptr<Entity>& e) {
             e->AddComponent(Named<CompC>("c"));
             e->RemoveComponent<CompC>();
         }},
        {"dispose system during RemoveAllComponent",
         [](const std::shared_ptr<Entity>& e) {
             e->AddComponent(Named<CompC>("c"));
             e->RemoveAllComponent();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = world->CreateEntity();
        const int64_t id = e->InstanceID();
        auto destroy = [&world, id](auto&&...) { world->DestroyEntity(id); };
        awake->act = [destroy](std::string_view what, ComponentBase*) {
            if (what == "Awake") destroy();
        };
        Register<NotesDispose, CompC>("c")->act = [destroy](std::string_view, ComponentBase*) { destroy(); };
        e->RemoveComponentEvent.AddListener([destroy](std::shared_ptr<ComponentBase>) { destroy(); });
        std::weak_ptr<Entity> watch = e;
        c.run(std::exchange(e, nullptr));
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(world->GetEntity(id), nullptr);
        ComponentEventSystem::ResetForTests();
        awake = Register<NoteSystem<NotesAwake, NotesDispose>, CompA>("s");
    }
}

// A dispose system that destroys its component's entity (a common clean-up) would
// re-enter the cascade without end; the inner call does nothing.
TEST_F(EntityTest, CascadesEnteredAgainByTheirCalleesDoNotRecurse) {
    auto world = Default();
    auto sys = Register<NotesDispose, CompA>("s");
    auto e = world->CreateEntity(3);
    e->AddComponent(Named<CompA>("a"));
    sys->act = [&](std::string_view, ComponentBase*) { world->DestroyEntity(3); };
    world->DestroyEntity(e);
    EXPECT_THAT(Take(), ElementsAre("s.Dispose:a"));
    EXPECT_EQ(e->InstanceID(), 0);
    EXPECT_EQ(world->GetEntity(3), nullptr);

    // The same for a component unregistered again by its own dispose system.
    auto other = world->CreateEntity();
    auto a = other->AddComponent(Named<CompA>("b"));
    sys->act = [&](std::string_view, ComponentBase* c) { world->RemoveEntityComponent(c->InstanceID()); };
    other->RemoveComponent(a);
    EXPECT_THAT(Take(), ElementsAre("s.Dispose:b"));
    EXPECT_EQ(world->GetEntityComponent(a->InstanceID()), nullptr);
}

TEST_F(EntityTest, DisposeWithoutComponentsOrChildrenAndTwice) {
    Register<NotesDispose, CompA>("s");
    auto world = Default();
    auto bare = world->CreateEntity();
    bare->Dispose();
    EXPECT_EQ(bare->InstanceID(), 0);
    bare->Dispose();

    auto e = world->CreateEntity();
    e->AddComponent(Named<CompA>("a"));
    e->RemoveComponentEvent.AddListener([&](std::shared_ptr<ComponentBase>) { log.push_back("event"); });
    e->Dispose();
    e->Dispose();
    EXPECT_THAT(Take(), ElementsAre("s.Dispose:a"));  // once, and no remove event
    EXPECT_EQ(e->ComponentBaseMap().Count(), 0);
}

TEST_F(EntityTest, DisposeCascadesOverThreeLevels) {
    Register<NotesDispose, CompA>("s");
    auto world = Default();
    auto root = world->CreateEntity(1);
    std::vector<std::shared_ptr<Entity>> all{root};
    for (int64_t i = 0; i < 3; ++i) {
        auto child = Game::EntityExtension::AddChild(root, 10 + i);
        child->AddComponent(Named<CompA>("child" + std::to_string(i)));
        all.push_back(child);
        for (int64_t j = 0; j < 2; ++j) {
            auto grandchild = Game::EntityExtension::AddChild(child, 100 + 10 * i + j);
            grandchild->AddComponent(Named<CompA>("grandchild" + std::to_string(i) + std::to_string(j)));
            all.push_back(grandchild);
        }
    }
    root->AddComponent(Named<CompA>("root"));
    Take();

    world->DestroyEntity(root);
    // Depth first through each child's own cascade.
    EXPECT_THAT(Take(), ElementsAre("s.Dispose:root", "s.Dispose:child0", "s.Dispose:grandchild00",
                                    "s.Dispose:grandchild01", "s.Dispose:child1", "s.Dispose:grandchild10",
                                    "s.Dispose:grandchild11", "s.Dispose:child2", "s.Dispose:grandchild20",
                                    "s.Dispose:grandchild21"));
    for (const auto& e : all) {
        EXPECT_EQ(e->InstanceID(), 0);
        EXPECT_EQ(e->GetChildLength(), 0);
        EXPECT_EQ(e->Parent(), nullptr);
    }
    for (int64_t id : {1, 10, 11, 12, 100, 101, 121}) EXPECT_EQ(world->GetEntity(id), nullptr) << id;
}

// Kept as it is: a direct Dispose leaves the entity listed under its old id and in
// its parent's list.
TEST_F(EntityTest, DirectDisposeStaysRegisteredAndListed) {
    auto world = Default();
    auto parent = world->CreateEntity();
    auto child = Game::EntityExtension::AddChild(parent, 42);
    child->Dispose();
    EXPECT_EQ(world->GetEntity(42), child);
    EXPECT_EQ(parent->GetChild(0), child);
    world->DestroyEntity(child);  // disposed already: nothing
    EXPECT_EQ(world->GetEntity(42), child);
}

TEST_F(EntityTest, ChildrenMoveBetweenParentsAndKeepTheirParentWhenRemoved) {
    auto world = Default();
    auto p1 = world->CreateEntity();
    auto p2 = world->CreateEntity();
    auto x = world->CreateEntity(7);

    p1->AddChild(x);
    p2->AddChild(x);  // moves
    EXPECT_EQ(p1->GetChildLength(), 0);
    EXPECT_EQ(x->Parent(), p2);
    p2->AddChild(x);  // listed twice, no check
    EXPECT_EQ(p2->GetChildLength(), 2);

    p2->RemoveChild(x);
    EXPECT_EQ(p2->GetChildLength(), 1);
    EXPECT_EQ(x->Parent(), p2);
    p2->RemoveAllChild();
    EXPECT_EQ(p2->GetChildLength(), 0);
    EXPECT_EQ(x->Parent(), p2);

    // The property leaves the old parent's list but joins no new one.
    p1->AddChild(x);
    x->set_Parent(p2);
    EXPECT_EQ(p1->GetChildLength(), 0);
    EXPECT_EQ(p2->GetChildLength(), 0);
    EXPECT_EQ(x->Parent(), p2);

    // By id in the entity's world; an unknown id and an empty entity do nothing.
    auto y = world->CreateEntity();
    y->SetParent(int64_t{7});
    EXPECT_EQ(y->Parent(), x);
    EXPECT_EQ(x->GetChild(0), y);
    y->SetParent(int64_t{12345});
    y->SetParent(std::shared_ptr<Entity>());
    EXPECT_EQ(y->Parent(), x);
    y->SetParent(p1);
    EXPECT_EQ(y->Parent(), p1);
    EXPECT_EQ(x->GetChildLength(), 0);
}

TEST_F(EntityTest, GetChildOutOfRange) {
    auto e = Default()->CreateEntity();
    EXPECT_EQ(e->GetChildLength(), 0);
    EXPECT_THROW(e->GetChild(0), System::IndexOutOfRangeException);
    Game::EntityExtension::AddChild(e, 0);
    EXPECT_NO_THROW(e->GetChild(0));
    EXPECT_THROW(e->GetChild(1), System::IndexOutOfRangeException);
    EXPECT_THROW(e->GetChild(-1), System::ArgumentOutOfRangeException);
}

TEST_F(EntityTest, WorldLinkIgnoresEmptyCurrentAndDisposedWorlds) {
    auto w1 = Default();
    auto w2 = World::Create("other", 0.02f);
    auto e = w1->CreateEntity();
    EXPECT_EQ(e->World(), w1);
    e->SetWorld(nullptr);
    EXPECT_EQ(e->World(), w1);
    w2->SetInstanceID(0);
    e->SetWorld(w2);
    EXPECT_EQ(e->World(), w1);
    w2->SetInstanceID(5);
    e->SetWorld(w2);
    EXPECT_EQ(e->World(), w2);
}

TEST_F(EntityTest, ExtensionCreatesChildrenInTheEntitysWorld) {
    auto world = World::Create("w", 0.02f);
    auto parent = world->CreateEntity();
    auto plain = Game::EntityExtension::AddChild(parent, 77);
    auto typed = Game::EntityExtension::AddChild<Entity>(parent, 78);
    EXPECT_EQ(world->GetEntity(77), plain);
    EXPECT_EQ(world->GetEntity(78), typed);
    EXPECT_EQ(typed->World(), world);
    EXPECT_EQ(parent->GetChildLength(), 2);
    EXPECT_THROW(Game::EntityExtension::AddChild(std::make_shared<Entity>(), 0), System::InvalidOperationException);
}

}  // namespace
}  // namespace Norq::Tests::WorldTests
