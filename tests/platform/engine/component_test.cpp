/*
 * Pins down the life cycle and hierarchy rules of scene objects: when callbacks run, how
 * destruction is deferred or immediate, how components are found, how transforms keep their
 * placement and sibling order, and what survives a scene unload. The table at the top drives a
 * World through short scripts and compares the log its probes write with an expected list, along
 * with the number of reported errors. The later tests set up their own objects and check state
 * directly. Each test has its own VirtualFrameDriver, and frames advance only when a test steps
 * it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/application.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/host.h"
#include "platform/engine/scenes.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "probe.h"

using namespace MarletEngine;
using EngineTests::Log;
using EngineTests::Probe;
using Norq::Platform::UnhandledError;
using Norq::Platform::VirtualFrameDriver;

namespace {

// Counts reports instead of logging them.
struct ReportCounter {
    int count = 0;
    ReportCounter() {
        // The hook captures this, so the counter must stay at one address while it is installed.
        // The destructor resets the hook before the counter's memory goes away.
        UnhandledError::SetHook([this](std::exception_ptr) { ++count; });
    }
    ~ReportCounter() { UnhandledError::ResetHook(); }
};

// Member order matters: the driver and the report hook are constructed before the root object, and
// because members are destroyed in reverse, they outlive it. Errors raised while the members are
// released would still find the counter in place.
struct World {
    VirtualFrameDriver driver;
    ReportCounter reports;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<SceneObject> root = SceneObject::Create("Root");

    // Fills in the probe before attaching it, because on an active object Awake and OnEnable run
    // inside AddComponentInstance. A log, tag or failIn set afterwards would miss those callbacks,
    // and a probe disabled afterwards would already have logged OnEnable.
    std::shared_ptr<Probe> Add(const std::shared_ptr<SceneObject>& o, std::string tag = "p",
                               std::string failIn = "", bool enabled = true) {
        auto p = std::make_shared<Probe>();
        p->log = log;
        p->tag = std::move(tag);
        p->failIn = std::move(failIn);
        p->SetEnabled(enabled);
        o->AddComponentInstance(p);
        return p;
    }
    // Returns what was logged so far and leaves the log empty, mostly to drop the start-up entries
    // a case does not care about. The vector is emptied in place rather than replaced, since the
    // probes share the same Log object. The explicit clear is needed because a moved-from vector
    // has no guaranteed content.
    Log Take() {
        Log out = std::move(*log);
        log->clear();
        return out;
    }
    // One frame with exactly one physics step.
    void Frame() { driver.Step(0.02f); }
};

// What one frame adds for a started, enabled probe tagged p. Start is not part of it, so cases
// that include a first frame list it separately.
const Log kFrame = {"p.FixedUpdate", "p.Update", "p.LateUpdate"};
Log Concat(Log a, const Log& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of the table: a script, the exact log it must leave and the number of errors reported. A
// row that leaves out reports therefore also asserts that nothing was reported.
struct OrderCase {
    const char* name;
    std::function<void(World&)> act;
    Log expected;
    int reports = 0;
};
// Printed by its name, so test names stay readable and stable.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class CallbackOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(CallbackOrder, Table) {
    World w;
    GetParam().act(w);
    // The log is compared while the World still exists, so callbacks caused by its own teardown do
    // not count.
    EXPECT_EQ(*w.log, GetParam().expected);
    EXPECT_EQ(w.reports.count, GetParam().reports);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, CallbackOrder,
    testing::Values(
        OrderCase{"AddToActiveWakesAtOnceAndStartsNextFrame",
                  [](World& w) {
                      // The "added" marker separates what runs inside the call from what waits for
                      // a frame: Awake and OnEnable land before it, and Start comes after it, just
                      // ahead of the first FixedUpdate.
                      w.Add(w.root);
                      w.log->push_back("added");
                      w.Frame();
                      w.Frame();
                  },
                  Concat(Concat({"p.Awake", "p.OnEnable", "added", "p.Start"}, kFrame), kFrame)},
        OrderCase{"AddToInactiveWaitsForActivation",
                  [](World& w) {
                      w.root->SetActive(false);
                      w.Add(w.root);
                      // This frame must leave no entry: on an inactive object even Awake is held
                      // back, and the expected list begins with the "activate" marker.
                      w.Frame();
                      w.log->push_back("activate");
                      w.root->SetActive(true);
                      w.Frame();
                  },
                  Concat({"activate", "p.Awake", "p.OnEnable", "p.Start"}, kFrame)},
        OrderCase{"ChildOfInactiveParentWakesWithTheParent",
                  [](World& w) {
                      auto child = SceneObject::Create("Child");
                      child->GetTransform()->SetParent(w.root->GetTransform());
                      // The child's own active flag stays on; the inactive parent alone holds back
                      // its Awake.
                      w.root->SetActive(false);
                      w.Add(child);
                      w.log->push_back("activate");
                      w.root->SetActive(true);
                  },
                  {"activate", "p.Awake", "p.OnEnable"}},
        OrderCase{"AddedDisabledWakesButNeitherEnablesNorStarts",
                  [](World& w) {
                      auto p = w.Add(w.root, "p", "", false);
                      // Being disabled holds back OnEnable, Start and the frame callbacks but not
                      // Awake, so this frame adds nothing.
                      w.Frame();
                      w.log->push_back("enable");
                      p->SetEnabled(true);
                      w.Frame();
                  },
                  Concat({"p.Awake", "enable", "p.OnEnable", "p.Start"}, kFrame)},
        OrderCase{"DeactivationDisablesAndStopsFrames",
                  [](World& w) {
                      w.Add(w.root);
                      w.Frame();
                      w.Take();
                      w.root->SetActive(false);
                      w.Frame();
                      // Reactivation brings OnEnable but no second Awake or Start, since both run
                      // once in a component's life. The frame spent inactive leaves no trace.
                      w.root->SetActive(true);
                      w.Frame();
                  },
                  Concat({"p.OnDisable", "p.OnEnable"}, kFrame)},
        OrderCase{"DestroyWaitsForTheEndOfTheFrame",
                  [](World& w) {
                      w.Add(w.root);
                      w.Frame();
                      w.Take();
                      // The object still counts as alive after this call and gets one complete
                      // frame. OnDisable and OnDestroy follow its LateUpdate, and the last frame
                      // logs nothing.
                      Object::Destroy(w.root);
                      w.log->push_back(Alive(w.root) ? "alive" : "gone");
                      w.Frame();
                      w.log->push_back(Alive(w.root) ? "alive" : "gone");
                      w.Frame();
                  },
                  Concat(Concat({"alive"}, kFrame), {"p.OnDisable", "p.OnDestroy", "gone"})},
        OrderCase{"DestroyImmediateRunsAtOnce",
                  [](World& w) {
                      w.Add(w.root);
                      Object::DestroyImmediate(w.root);
                      w.Frame();
                  },
                  {"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnDestroy"}},
        OrderCase{"NeverWokenComponentGetsNoDestroy",
                  [](World& w) {
                      w.root->SetActive(false);
                      w.Add(w.root);
                      // OnDisable and OnDestroy are the counterparts of OnEnable and Awake. This
                      // probe never had either, so the expected log is empty.
                      Object::DestroyImmediate(w.root);
                  },
                  {}},
        OrderCase{"DestroyingAComponentLeavesTheObject",
                  [](World& w) {
                      auto p = w.Add(w.root);
                      // The request comes before the probe's first frame, yet Start and a full
                      // frame still run, because the destruction waits for the frame's end.
                      Object::Destroy(p);
                      w.Frame();
                      w.log->push_back(Alive(w.root) && !Alive(p) ? "object stays" : "wrong");
                      w.log->push_back(w.root->GetComponent<Probe>() ? "still listed" : "unlisted");
                  },
                  Concat(Concat({"p.Awake", "p.OnEnable", "p.Start"}, kFrame),
                         {"p.OnDisable", "p.OnDestroy", "object stays", "unlisted"})},
        OrderCase{"QuitCallsQuitThenTearsDownAfterTheFrame",
                  [](World& w) {
                      auto p = w.Add(w.root);
                      w.Frame();
                      w.Take();
                      p->hook = [](const std::string& what) {
                          // Quit is called in the middle of a frame, and LateUpdate still follows.
                          // After that come OnApplicationQuit and the teardown, and the status 3
                          // can be read back from the host.
                          if (what == "Update") Application::Quit(3);
                      };
                      w.Frame();
                      w.Frame();  // nothing runs after the teardown
                      w.log->push_back(Norq::Platform::EngineHost::HasQuit() ? "quit" : "running");
                      w.log->push_back(std::to_string(Norq::Platform::EngineHost::ExitStatus()));
                  },
                  Concat(kFrame, {"p.OnApplicationQuit", "p.OnDisable", "p.OnDestroy", "quit", "3"})},
        OrderCase{"ErrorInAwakeIsReportedAndTheComponentGoesOn",
                  [](World& w) {
                      // The error costs one report and nothing else: the probe is still enabled,
                      // started and updated as if Awake had returned normally.
                      w.Add(w.root, "p", "Awake");
                      w.Frame();
                  },
                  Concat({"p.Awake", "p.OnEnable", "p.Start"}, kFrame), 1},
        OrderCase{"ErrorInUpdateDoesNotStopTheOthers",
                  [](World& w) {
                      // Probe a throws in Update in both frames, which makes the two reports. In
                      // the same frame b still gets its Update, and a still gets its LateUpdate.
                      w.Add(w.root, "a", "Update");
                      w.Add(w.root, "b");
                      w.Frame();
                      w.Take();
                      w.Frame();
                  },
                  {"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}, 2},
        OrderCase{"AddedDuringUpdateStartsNextFrame",
                  [](World& w) {
                      auto a = w.Add(w.root, "a");
                      w.Frame();
                      w.Take();
                      // The hook runs again in the second frame, so the added flag, kept in the
                      // mutable lambda, limits it to one new probe. That probe wakes inside a's
                      // Update but gets no LateUpdate in this frame; its Start opens the next one.
                      a->hook = [&w, added = false](const std::string& what) mutable {
                          if (what != "Update" || added) return;
                          added = true;
                          w.Add(w.root, "b");
                      };
                      w.Frame();
                      w.Frame();
                  },
                  {"a.FixedUpdate", "a.Update", "b.Awake", "b.OnEnable", "a.LateUpdate", "b.Start", "a.FixedUpdate",
                   "b.FixedUpdate", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}},
        OrderCase{"DisabledBeforeItsFirstFrameStartsWhenEnabledAgain",
                  [](World& w) {
                      auto p = w.Add(w.root);
                      // Start is put off, not lost: the frame spent disabled does not use it up,
                      // and it runs in the first frame after the probe is enabled again.
                      p->SetEnabled(false);
                      w.Frame();
                      p->SetEnabled(true);
                      w.Frame();
                  },
                  Concat({"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnEnable", "p.Start"}, kFrame)},
        OrderCase{"ComponentDestroyingItsOwnObjectInUpdate",
                  [](World& w) {
                      auto p = w.Add(w.root);
                      w.Frame();
                      w.Take();
                      // A strong reference here would form a cycle, from the object to its probe,
                      // to the hook and back to the object, and would keep both from being freed.
                      // The weak one is locked just for the call.
                      p->hook = [weak = std::weak_ptr<SceneObject>(w.root)](const std::string& what) {
                          if (what == "Update") Object::DestroyImmediate(weak.lock());
                      };
                      // The scene holds the only references now: the object and the
                      // probe are freed inside the probe's own callback.
                      p.reset();
                      w.root.reset();
                      // The frame loop must cope with a component that vanishes during its own
                      // Update: the log ends at OnDestroy, with no LateUpdate and nothing from the
                      // second frame.
                      w.Frame();
                      w.Frame();
                  },
                  {"p.FixedUpdate", "p.Update", "p.OnDisable", "p.OnDestroy"}},
        OrderCase{"ChildDestroyingItsParentFromItsOwnDestroy",
                  [](World& w) {
                      w.Add(w.root, "a");
                      auto child = SceneObject::Create("Child");
                      child->GetTransform()->SetParent(w.root->GetTransform());
                      auto b = w.Add(child, "b");
                      // No reference of any kind to the parent is left outside the
                      // scene, so destroying it frees it inside the child's destruction.
                      b->hook = [parent = w.root.get()](const std::string& what) {
                          if (what == "OnDestroy") Object::DestroyImmediate(System::SharedFrom(parent));
                      };
                      w.root.reset();
                      // The destructions nest: b's OnDestroy starts the parent's, which reaches
                      // the half-destroyed child again. The expected log shows b's callbacks once,
                      // then a's, and no root left in the scene.
                      Object::DestroyImmediate(child);
                      w.log->push_back(Alive(child) ? "child alive" : "child gone");
                      w.log->push_back(std::to_string(Scenes::ActiveScene().RootCount()) + " roots");
                  },
                  {"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "b.OnDisable", "b.OnDestroy", "a.OnDisable",
                   "a.OnDestroy", "child gone", "0 roots"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST(EngineObjects, AliveTreatsEmptyAndDestroyedAlike) {
    VirtualFrameDriver driver;
    std::shared_ptr<SceneObject> none;
    EXPECT_FALSE(Alive(none));
    auto o = SceneObject::Create("o");
    auto p = o->AddComponent<Probe>();
    std::shared_ptr<System::Object> asObject = p;
    EXPECT_TRUE(Alive(o));
    EXPECT_TRUE(Alive(asObject.get()));
    Object::DestroyImmediate(o);
    // The shared pointers are still non-null here, so a plain null test would miss the
    // destruction. Alive has to be asked, and it also works through a raw System::Object pointer.
    EXPECT_FALSE(Alive(o));
    EXPECT_FALSE(Alive(p));
    EXPECT_FALSE(Alive(asObject.get()));
    EXPECT_EQ(p->GetSceneObject(), nullptr);
}

TEST(EngineObjects, NamesTagsLayersAndFind) {
    VirtualFrameDriver driver;
    auto a = SceneObject::Create("Player");
    auto b = SceneObject::Create("Hand");
    b->GetTransform()->SetParent(a->GetTransform());
    b->SetTag("Grip");
    b->SetLayer(5);
    auto p = b->AddComponent<Probe>();
    EXPECT_EQ(p->Name(), "Hand");
    EXPECT_TRUE(p->CompareTag("Grip"));
    EXPECT_EQ(SceneObject::Find("Hand"), b);
    EXPECT_EQ(SceneObject::Find("Player/Hand"), b);
    // Path segments run from parent to child, so the reversed path finds nothing even though both
    // names exist.
    EXPECT_EQ(SceneObject::Find("Hand/Player"), nullptr);
    EXPECT_EQ(SceneObject::FindWithTag("Grip"), b);
    b->SetActive(false);
    EXPECT_EQ(SceneObject::Find("Hand"), nullptr) << "inactive objects are not found";
    EXPECT_EQ(b->Layer(), 5);
    // The object is still inactive at this point: a lookup through the parent transform finds it,
    // unlike the scene-wide SceneObject::Find.
    EXPECT_EQ(a->GetTransform()->Find("Hand"), b->GetTransform());
}

// The virtual base lets a class combine this interface with other types that inherit
// System::Object virtually and still have a single Object part.
struct IPing : public virtual System::Object {
    virtual void Ping(int n) = 0;
};
struct Pinged : public ScriptComponent, public IPing {
    std::vector<int> got;
    std::function<void()> onPing;
    void Ping(int n) override {
        // The number is stored before the callback runs, because onPing may destroy the object
        // this component belongs to.
        got.push_back(n);
        if (onPing) onPing();
    }
};

TEST(EngineObjects, ComponentsByClassOrInterface) {
    VirtualFrameDriver driver;
    auto o = SceneObject::Create("o");
    auto probe = o->AddComponent<Probe>();
    auto pinged = o->AddComponent<Pinged>();
    EXPECT_EQ(o->GetComponent<Probe>(), probe);
    EXPECT_EQ(o->GetComponent<IPing>(), pinged);
    // The object has three components, but its transform is not a ScriptComponent, so two are
    // returned.
    EXPECT_EQ(o->GetComponents<ScriptComponent>().size(), 2u);
    EXPECT_EQ(o->GetComponent<Transform>(), o->GetTransform());
    EXPECT_EQ(o->GetComponent(System::TypeOf<Transform>()), o->GetTransform());

    auto child = SceneObject::Create("child");
    child->GetTransform()->SetParent(o->GetTransform());
    auto inChild = child->AddComponent<Pinged>();
    EXPECT_EQ(child->GetComponentInParent<Probe>(), probe);
    EXPECT_EQ(o->GetComponentsInChildren<IPing>().size(), 2u);
    child->SetActive(false);
    // The search leaves out the components of inactive children unless true is passed, so the
    // count drops from 2 to 1 and comes back with the flag.
    EXPECT_EQ(o->GetComponentsInChildren<IPing>().size(), 1u);
    EXPECT_EQ(o->GetComponentsInChildren<IPing>(true).size(), 2u);
}

TEST(EngineObjects, DispatchByInterfaceSkipsDisabledAndSurvivesDestruction) {
    VirtualFrameDriver driver;
    ReportCounter reports;
    auto o = SceneObject::Create("o");
    auto first = o->AddComponent<Pinged>();
    auto second = o->AddComponent<Pinged>();
    auto third = o->AddComponent<Pinged>();
    third->SetEnabled(false);
    // The first destroys the whole object while the walk is on.
    first->onPing = [o] { Object::DestroyImmediate(o); };
    // The second component is enabled when the walk starts but destroyed before its turn, so the
    // walk has to check each target just before calling it. The third is passed over as disabled.
    // One delivered call is enough for a true result.
    EXPECT_TRUE(o->Dispatch<IPing>([](IPing& p) { p.Ping(7); }));
    EXPECT_EQ(first->got, std::vector<int>{7});
    EXPECT_TRUE(second->got.empty());
    EXPECT_TRUE(third->got.empty());
    EXPECT_EQ(reports.count, 0);
}

// A component with a required one, declared on its type record.
struct Needed : public ScriptComponent {
    NORQ_OBJECT(Needed)
public:
    Needed() = default;
};
struct Needing : public ScriptComponent {
    NORQ_OBJECT(Needing)
public:
    Needing() = default;
};

}  // namespace

NORQ_TYPE(Needed) { b.Base<ScriptComponent>().Ctor<>(); }
// The requirement is recorded as a mark holding the type of Needed. AddComponent acts on it
// whether the component is named by class or by type record.
NORQ_TYPE(Needing) { b.Base<ScriptComponent>().Ctor<>().Mark<RequireComponent>(System::TypeOf<Needed>()); }

namespace {

TEST(EngineObjects, RequiredComponentsComeFirstAndOnlyOnce) {
    VirtualFrameDriver driver;
    auto o = SceneObject::Create("o");
    o->AddComponent<Needing>();
    // The first add brings in Needed ahead of Needing. The second finds Needed already there and
    // adds just another Needing: 1 transform + 1 + 2 = 4.
    auto byRecord = o->AddComponent(System::TypeOf<Needing>());
    EXPECT_NE(std::dynamic_pointer_cast<Needing>(byRecord), nullptr);
    ASSERT_EQ(o->Components().size(), 4u);  // transform, needed, needing, needing
    EXPECT_NE(std::dynamic_pointer_cast<Needed>(o->Components()[1]), nullptr);
    EXPECT_THROW(o->AddComponent(System::TypeOf<System::Object>()), System::ArgumentException);
    EXPECT_THROW(o->AddComponent(nullptr), System::ArgumentNullException);
}

TEST(EngineTransforms, WorldPlacementAndParenting) {
    VirtualFrameDriver driver;
    auto parent = SceneObject::Create("parent")->GetTransform();
    auto child = SceneObject::Create("child")->GetTransform();
    parent->SetPosition({10, 0, 0});
    parent->SetRotation(Quaternion::Euler(0, 0, 90));
    parent->SetLocalScale({2, 2, 2});
    child->SetPosition({10, 2, 0});

    // The child is (0, 2, 0) away from the parent. Undoing the 90 degree turn gives (2, 0, 0), and
    // dividing by the scale of 2 gives the local position (1, 0, 0).
    child->SetParent(parent);  // keeps its world placement
    EXPECT_EQ(child->Position(), Vector3(10, 2, 0));
    EXPECT_EQ(child->LocalPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(child->LossyScale(), Vector3(1, 1, 1));
    EXPECT_EQ(child->Rotation(), Quaternion::identity());
    EXPECT_EQ(parent->Right(), Vector3(0, 1, 0));
    EXPECT_EQ(parent->Up(), Vector3(-1, 0, 0));
    EXPECT_EQ(parent->Forward(), Vector3(0, 0, 1));
    EXPECT_EQ(parent->InverseTransformPoint(parent->TransformPoint({3, 4, 5})), Vector3(3, 4, 5));

    child->SetParent(nullptr, false);  // keeps its local placement
    // With false the local values are kept, so the old local position (1, 0, 0) becomes the world
    // position and the child jumps.
    EXPECT_EQ(child->Position(), Vector3(1, 0, 0));
    EXPECT_THROW(parent->SetParent(parent), System::InvalidOperationException);
    child->SetParent(parent);
    // The child already hangs under the parent, so this would close a loop and is refused, just
    // like a transform parented to itself.
    EXPECT_THROW(parent->SetParent(child), System::InvalidOperationException);
    EXPECT_EQ(child->Root(), parent);
    EXPECT_TRUE(child->IsChildOf(parent));
}

TEST(EngineTransforms, SiblingIndicesStayRightAsSiblingsComeGoAndMove) {
    VirtualFrameDriver driver;
    auto parent = SceneObject::Create("parent")->GetTransform();
    auto other = SceneObject::Create("other")->GetTransform();
    std::vector<std::shared_ptr<Transform>> kids;
    for (int i = 0; i < 6; ++i) {
        kids.push_back(SceneObject::Create("k" + std::to_string(i))->GetTransform());
        kids.back()->SetParent(parent);
    }
    // Compares the index each child reports with the place it really holds. A move shifts the
    // siblings in between too, so all children are checked after each change.
    auto check = [&](const char* step) {
        for (int32_t i = 0; i < parent->ChildCount(); ++i) {
            EXPECT_EQ(parent->GetChild(i)->GetSiblingIndex(), i) << step;
        }
    };
    check("built");
    // By number the order goes from 0 1 2 3 4 5 to 0 5 1 2 3 4, then 5 1 2 3 4 0. After 3 leaves
    // and 1 is destroyed it is 5 2 4 0, and 3 comes back in front.
    kids[5]->SetSiblingIndex(1);
    check("moved forward");
    kids[0]->SetAsLastSibling();
    check("moved to the end");
    kids[3]->SetParent(other);
    check("one left");
    Object::DestroyImmediate(kids[1]->GetSceneObject());
    check("one destroyed");
    kids[3]->SetParent(parent);
    kids[3]->SetSiblingIndex(0);
    check("back at the front");
    EXPECT_EQ(kids[3]->GetSiblingIndex(), 0);
    EXPECT_EQ(other->ChildCount(), 0);
}

TEST(EngineTransforms, ChildrenRevisionMovesWithEveryChangeOfTheChildren) {
    VirtualFrameDriver driver;
    auto parent = SceneObject::Create("parent")->GetTransform();
    auto other = SceneObject::Create("other")->GetTransform();
    std::vector<std::shared_ptr<Transform>> kids;
    for (int i = 0; i < 4; ++i) kids.push_back(SceneObject::Create("k" + std::to_string(i))->GetTransform());
    struct Step {
        const char* name;
        std::function<void()> run;
        bool changes;
    };
    // The steps run in order on the same children, and later ones rely on earlier ones: child 1 is
    // at index 1 and child 3 is last only until "a move" has run.
    const std::vector<Step> steps = {
        {"children added", [&] { for (const auto& k : kids) k->SetParent(parent); }, true},
        {"a move to its own place", [&] { kids[1]->SetSiblingIndex(1); }, false},
        {"already last", [&] { kids[3]->SetAsLastSibling(); }, false},
        {"a move", [&] { kids[0]->SetAsLastSibling(); }, true},
        {"a child's own children", [&] { SceneObject::Create("grandchild")->GetTransform()->SetParent(kids[2]); }, false},
        {"a child leaving", [&] { kids[1]->SetParent(other); }, true},
        {"a child destroyed at once", [&] { Object::DestroyImmediate(kids[2]->GetSceneObject()); }, true},
        {"a child destroyed at the frame's end", [&] {
             Object::Destroy(kids[3]->GetSceneObject());
             // Destroy takes effect at the end of a frame, so the step has to run one before the
             // revision is compared.
             driver.Step();
         }, true},
        {"a copy placed under it", [&] { (void)Object::Instantiate(kids[0]->GetSceneObject(), parent); }, true},
    };
    for (const auto& step : steps) {
        const uint64_t before = parent->ChildrenRevision();
        step.run();
        // Just a difference is tested, not its size, so one operation may raise the revision more
        // than once.
        EXPECT_EQ(parent->ChildrenRevision() != before, step.changes) << step.name;
    }
}

TEST(EngineTransforms, SiblingOrder) {
    VirtualFrameDriver driver;
    auto parent = SceneObject::Create("parent")->GetTransform();
    std::vector<std::shared_ptr<Transform>> kids;
    for (const char* n : {"a", "b", "c"}) {
        kids.push_back(SceneObject::Create(n)->GetTransform());
        kids.back()->SetParent(parent);
    }
    kids[0]->SetAsLastSibling();
    EXPECT_EQ(parent->GetChild(0)->Name(), "b");
    EXPECT_EQ(parent->GetChild(2)->Name(), "a");
    kids[0]->SetSiblingIndex(-5);  // clamped
    EXPECT_EQ(kids[0]->GetSiblingIndex(), 0);
    // An index past the end is clamped as well: 99 becomes 2, the last place among three children.
    kids[2]->SetSiblingIndex(99);
    EXPECT_EQ(kids[2]->GetSiblingIndex(), 2);
    EXPECT_EQ(parent->ChildCount(), 3);
    // Reading is stricter than moving: an index equal to the child count throws instead of being
    // clamped.
    EXPECT_THROW(parent->GetChild(3), System::ArgumentOutOfRangeException);
}

// Records the notices the UI host builds on.
struct Notices : public ScriptComponent {
    std::shared_ptr<Log> log = std::make_shared<Log>();
    void OnTransformParentChanged() override { log->push_back(Name() + ".parent"); }
    void OnTransformChildrenChanged() override { log->push_back(Name() + ".children"); }
    void OnSiblingIndexChanged() override { log->push_back(Name() + ".sibling"); }
    void OnActiveInHierarchyChanged() override { log->push_back(Name() + ".active"); }
};

TEST(EngineTransforms, HierarchyNotices) {
    VirtualFrameDriver driver;
    auto log = std::make_shared<Log>();
    auto make = [&](const char* name) {
        auto o = SceneObject::Create(name);
        // Replaces the component's private log with the shared one, so that the order of notices
        // across objects can be seen. This happens before any parenting, so no notice is missed.
        o->AddComponent<Notices>()->log = log;
        return o;
    };
    auto p = make("p");
    auto a = make("a");
    auto b = make("b");
    a->GetTransform()->SetParent(p->GetTransform());
    b->GetTransform()->SetParent(p->GetTransform());
    b->GetTransform()->SetAsFirstSibling();
    p->SetActive(false);
    // The moved child is told before its parent. Moving b to the front also shifts a, yet just b
    // gets the sibling notice. Deactivation runs from the parent down in the current sibling
    // order, so b comes before a.
    EXPECT_EQ(*log, (Log{"a.parent", "p.children", "b.parent", "p.children", "b.sibling", "p.children", "p.active",
                         "b.active", "a.active"}));
}

// A transform kind replacing the plain one.
struct BoxTransform : public Transform {};

TEST(EngineTransforms, ATransformKindReplacesThePlainOne) {
    VirtualFrameDriver driver;
    auto o = SceneObject::Create("o");
    auto child = SceneObject::Create("child");
    child->GetTransform()->SetParent(o->GetTransform());
    auto plain = o->GetTransform();
    plain->SetLocalPosition({1, 2, 3});
    // The new transform takes over the old one's local position, its children and its first place
    // in the component list, and the old one is destroyed. Pointers to the earlier transform, such
    // as plain, are dead from here on.
    auto box = o->AddComponent<BoxTransform>();
    EXPECT_EQ(o->GetTransform(), box);
    EXPECT_EQ(o->Components().front(), box);
    EXPECT_EQ(box->LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(box->ChildCount(), 1);
    EXPECT_FALSE(Alive(plain));
    EXPECT_THROW(o->AddComponent<BoxTransform>(), System::InvalidOperationException);
    // The transform cannot go alone.
    Norq::Platform::ScopedLogCapture capture;
    // Destroying just the transform is refused with a log entry instead of an exception, and the
    // transform stays alive.
    Object::DestroyImmediate(box);
    EXPECT_TRUE(Alive(box));
    EXPECT_TRUE(capture.Sink().Contains("transform"));
}

TEST(EngineScenes, KeptObjectsSurviveUnloadAndTheTreeDumpShowsThem) {
    VirtualFrameDriver driver;
    auto log = std::make_shared<Log>();
    auto first = Scenes::ActiveScene();
    // Creating a scene does not make it active, so the objects made below still go into the first
    // scene.
    auto second = Scenes::CreateScene("Second", "scenes/second");
    auto keep = SceneObject::Create("Keep");
    auto child = SceneObject::Create("Child");
    child->GetTransform()->SetParent(keep->GetTransform());
    auto gone = SceneObject::Create("Gone");
    auto probe = std::make_shared<Probe>();
    probe->log = log;
    gone->AddComponentInstance(probe);
    Scenes::KeepAcrossLoads(child);  // its root goes
    EXPECT_EQ(keep->GetScene(), Scenes::KeptScene());

    std::vector<std::string> events;
    Scenes::SceneUnloaded() += System::Action<Scene>([&](Scene s) { events.push_back("unloaded " + s.Name()); });
    Scenes::ActiveSceneChanged() += System::Action<Scene, Scene>(
        [&](Scene a, Scene b) { events.push_back("active " + a.Name() + " -> " + b.Name()); });
    EXPECT_TRUE(Scenes::UnloadScene(first));
    // The active scene is switched before the old one is reported as unloaded, so listeners to the
    // unload already see the new active scene.
    EXPECT_EQ(events, (std::vector<std::string>{"active Main -> Second", "unloaded Main"}));
    EXPECT_FALSE(Alive(gone));
    EXPECT_EQ(*log, (Log{"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnDestroy"}));
    EXPECT_TRUE(Alive(child));
    {
        Norq::Platform::ScopedLogCapture capture;
        EXPECT_FALSE(Scenes::UnloadScene(second)) << "the last scene stays";
    }
    child->SetActive(false);
    // The dump lists the active scene and the kept one, indents two spaces per level and marks
    // inactive objects. The unloaded scene is gone from it.
    EXPECT_EQ(Norq::Platform::EngineHost::DumpTree(),
              "Scene \"Second\" (active)\n"
              "Scene \"KeepAcrossLoads\"\n"
              "  Keep: MarletEngine.Transform\n"
              "    Child (inactive): MarletEngine.Transform\n");
}

}  // namespace
