#pragma once
// Shared rig of the entity and world tests: component classes, systems that note
// their calls in a log, and a fixture that runs frames on the virtual driver with
// the world engine installed.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/frame_driver.h"
#include "toolbox/world/lifetime.h"
#include "toolbox/world/world.h"
#include "toolbox/world/world_engine.h"

namespace Norq::Tests::WorldTests {

using Game::ComponentBase;
using Game::ComponentEventSystem;
using Game::Entity;
using Game::World;
using Log = std::vector<std::string>;

// A : ComponentBase, B : A (stored under A's key), C and D on keys of their own.
class CompA : public ComponentBase {
    NORQ_OBJECT(CompA)
};
class CompB : public CompA {
    NORQ_OBJECT(CompB)
};
class CompC : public ComponentBase {
    NORQ_OBJECT(CompC)
};
class CompD : public ComponentBase {
    NORQ_OBJECT(CompD)
};
// No type record: its run-time type is not known below ComponentBase.
class Unrecorded : public ComponentBase {};

// The calls of one system go to the log as "<tag>.<call>:<component name>".
// `act`, when set, runs after each note (what the system does besides).
class Noter : public virtual System::Object {
public:
    Log* log = nullptr;
    std::string tag;
    std::function<void(std::string_view what, ComponentBase* component)> act;

protected:
    void Note(std::string_view what, ComponentBase* c) {
        std::string line = tag + "." + std::string(what);
        if (c) line += ":" + c->Name();
        log->push_back(std::move(line));
        if (act) act(what, c);
    }
};
struct NotesAwake : Game::IAwake, virtual Noter {
    void Awake(ComponentBase& c) override { Note("Awake", &c); }
};
struct NotesStart : Game::IStart, virtual Noter {
    void Start(ComponentBase& c) override { Note("Start", &c); }
};
struct NotesUpdate : Game::IUpdate, virtual Noter {
    void Update(ComponentBase& c) override { Note("Update", &c); }
};
struct NotesFixedUpdate : Game::IFixedUpdate, virtual Noter {
    void FixedUpdate(ComponentBase& c) override { Note("Fixed", &c); }
};
struct NotesWorldUpdate : Game::IWorldFixedUpdate, virtual Noter {
    void WorldUpdate(ComponentBase& c) override { Note("World", &c); }
};
struct NotesEnable : Game::IEnable, virtual Noter {
    void OnEnable() override { Note("Enable", nullptr); }
};
struct NotesDisable : Game::IDisable, virtual Noter {
    void OnDisable() override { Note("Disable", nullptr); }
};
struct NotesDispose : Game::IDispose, virtual Noter {
    void OnDispose(ComponentBase& c) override { Note("Dispose", &c); }
};

template <class... Parts>
class NoteSystem : public Parts... {};

using FullSystem = NoteSystem<NotesAwake, NotesStart, NotesUpdate, NotesFixedUpdate, NotesWorldUpdate, NotesEnable,
                              NotesDisable, NotesDispose>;

class WorldTest : public ::testing::Test {
protected:
    WorldTest() { Game::WorldEngine::Init(); }
    ~WorldTest() override {
        World::ResetForTests();
        ComponentEventSystem::ResetForTests();
    }

    // A system for component class C noting into `log` under `tag`.
    template <class S, class C>
    std::shared_ptr<S> Register(std::string tag) {
        auto s = std::make_shared<S>();
        s->log = &log;
        s->tag = std::move(tag);
        ComponentEventSystem::AddSystemInstance(System::TypeOf<C>(), s);
        return s;
    }
    template <class C>
    static std::shared_ptr<C> Named(std::string name) {
        auto c = std::make_shared<C>();
        c->SetName(std::move(name));
        return c;
    }
    std::shared_ptr<World> Default() { return World::DefaultWorld(); }
    // The log since the last call.
    Log Take() {
        Log out;
        out.swap(log);
        return out;
    }
    // One frame of `seconds`, returning what it logged.
    Log Frame(float seconds = 0.02f) {
        log.clear();
        driver.Step(seconds);
        return Take();
    }

    Norq::Platform::VirtualFrameDriver driver;
    Log log;
};

}  // namespace Norq::Tests::WorldTests
