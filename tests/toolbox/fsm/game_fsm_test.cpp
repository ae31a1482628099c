/*
 * Drives the state machine frame by frame with probe states and scripted transitions that record
 * or count what the machine asks of them. Adding a state hands it the shared data and a handle to
 * the machine, StartFSM enters the current state, and Update ticks that state and then tests its
 * transitions in the order they were added. Probes write to one journal, so a single comparison
 * checks both which calls were made and their order. Messages are caught in two separate places:
 * NorqLog lines go to the fixture's warnings, and engine log lines to a scoped capture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/log/engine_log.h"
#include "toolbox/fsm/game_fsm.h"
#include "toolbox/log/norq_log.h"

namespace Norq::Tests {
// Stands in a named namespace, outside the unnamed one below, because its full name appears in the
// log lines the tests expect.
struct Blackboard {
    int value = 0;
};
}  // namespace Norq::Tests
NORQ_DECLARE_TYPE(Norq::Tests::Blackboard)
NORQ_TYPE_EXTERN(Norq::Tests::Blackboard) {}

namespace {

using namespace Norq::Game;
using Norq::Tests::Blackboard;
using State = IFsmState<Blackboard>;
using StatePtr = std::shared_ptr<State>;
using Fsm = GameFsm<Blackboard>;

// A state that records what the machine does to it into a shared journal.
class Probe : public State, public IFsmStateUpdate, public IFsmStateFixedUpdate {
public:
    // The journal may be null, as it is for the states that are built by class; such a probe runs
    // silently.
    Probe(std::string name, std::vector<std::string>* journal) : name(std::move(name)), journal(journal) {}

    std::shared_ptr<Blackboard> Data() const override { return data; }
    void SetData(std::shared_ptr<Blackboard> d) override { data = std::move(d); }
    IGameFsmHandle<Blackboard>* Handle() const override { return handle; }
    // Keeps a plain pointer back to the machine and does not own it, so it must not be used once
    // the machine is destroyed.
    void SetHandle(IGameFsmHandle<Blackboard>* h) override { handle = h; }
    void InitState() override { Note("init"); }
    void Enter(const StatePtr& last) override {
        // The note is written before the hook runs, here and in the other calls, because a hook
        // may destroy the machine. The journal then still shows how far the operation got.
        Note("enter(" + NameOf(last) + ")");
        if (onEnter) onEnter();
    }
    void Exit(const StatePtr& next) override {
        Note("exit(" + NameOf(next) + ")");
        if (onExit) onExit();
    }
    void OnUpdate() override {
        Note("update");
        if (onUpdate) onUpdate();
    }
    void OnFixedUpdate() override { Note("fixed"); }
    void Dispose() override {}

    // Gives "null" for no state and "?" for a state that is not a Probe, such as a nested machine.
    static std::string NameOf(const StatePtr& s) {
        auto* p = dynamic_cast<Probe*>(s.get());
        return p ? p->name : (s ? "?" : "null");
    }
    void Note(const std::string& what) {
        if (journal) journal->push_back(name + "." + what);
    }

    std::string name;
    std::vector<std::string>* journal;
    std::shared_ptr<Blackboard> data;
    IGameFsmHandle<Blackboard>* handle = nullptr;
    // Optional hooks, skipped while empty. They let a test act from inside the machine's own
    // calls.
    std::function<void()> onUpdate, onEnter, onExit;
};

// This class and the next differ only in type, which is enough to give them different class ids.
// They need no constructor arguments, so AddState can build them from the class alone.
class PlainState : public Probe {
public:
    PlainState() : Probe("plain", nullptr) {}
};
class OtherState : public Probe {
public:
    OtherState() : Probe("other", nullptr) {}
};

// A transition object with scripted answers that counts its calls.
class ScriptedTransition : public IFsmStateTransition<Blackboard> {
public:
    ScriptedTransition(bool condition, std::vector<bool> completions)
        : condition(condition), completions(std::move(completions)) {}
    bool Condition(const StatePtr& a, const StatePtr& b) override {
        ++conditionCalls;
        lastA = a;
        lastB = b;
        return condition;
    }
    bool Transition(const StatePtr&, const StatePtr&) override {
        // Answers by call number and reports done once the script runs out. With {false, true},
        // call 0 gives false, call 1 gives true, and so does every later call. An empty script is
        // done at once.
        const bool done = transitionCalls < completions.size() ? completions[transitionCalls] : true;
        ++transitionCalls;
        return done;
    }
    void Dispose() override {}

    bool condition;
    std::vector<bool> completions;
    int conditionCalls = 0;
    size_t transitionCalls = 0;
    StatePtr lastA, lastB;
};

// A transition object whose two answers come from functions.
class HookTransition : public IFsmStateTransition<Blackboard> {
public:
    HookTransition(std::function<bool()> condition, std::function<bool()> transition)
        : condition(std::move(condition)), transition(std::move(transition)) {}
    bool Condition(const StatePtr&, const StatePtr&) override { return condition(); }
    bool Transition(const StatePtr&, const StatePtr&) override { return transition(); }
    void Dispose() override {}
    std::function<bool()> condition, transition;
};

class GameFsmTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures the fixture, so TearDown has to reset the log before the fixture
        // goes away.
        NorqLog::CreateLogConfig("")->SetOnLogHandle(
            System::Action<std::string>([this](std::string line) { warnings.push_back(std::move(line)); }));
    }
    void TearDown() override { NorqLog::Reset(); }

    // Returns the new probe whatever the machine decides: if the id is already taken, the machine
    // keeps another state and this probe is not part of it.
    std::shared_ptr<Probe> Add(Fsm& fsm, const std::string& name, int32_t id) {
        auto probe = std::make_shared<Probe>(name, &journal);
        fsm.AddState(probe, id);
        return probe;
    }

    // Empties the journal as it returns it, so each check sees only the calls made since the last
    // one.
    std::vector<std::string> TakeJournal() { return std::exchange(journal, {}); }

    std::vector<std::string> journal;
    std::vector<std::string> warnings;
    Norq::Platform::ScopedLogCapture engineLog;
};

TEST_F(GameFsmTest, ClassIdsCountUpFromTheSmallestInt) {
    // The counter is shared by the whole process, so without a reset the ids would depend on which
    // tests ran before.
    detail::ResetFsmTypeIds();
    // Counting starts at INT32_MIN + 1. INT32_MIN itself is never handed out, because AddState
    // takes it as the request for an automatic id.
    EXPECT_EQ(GetTypeId<PlainState>::Id(), -2147483647);
    EXPECT_EQ(GetTypeId<OtherState>::Id(), -2147483646);
    // Asking again returns the id already given and does not advance the counter.
    EXPECT_EQ(GetTypeId<PlainState>::Id(), -2147483647);
    EXPECT_EQ(Fsm::GetTypeID<OtherState>(), -2147483646);
}

TEST_F(GameFsmTest, FirstStateIsCurrentAndStartEntersIt) {
    auto data = std::make_shared<Blackboard>();
    Fsm fsm(data);
    auto x = Add(fsm, "X", 1);
    auto y = Add(fsm, "Y", 2);
    // The first state added becomes current straight away but is not entered: the journal holds
    // only the init calls until StartFSM.
    EXPECT_EQ(fsm.CurrentState(), x);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"X.init", "Y.init"}));
    EXPECT_EQ(x->data, data);
    EXPECT_EQ(y->handle, &fsm);
    // The line names the state interface and not the concrete class, so the two differ only by id.
    EXPECT_EQ(engineLog.Sink().Texts(),
              (std::vector<std::string>{"Norq.Game.IFsmState`1[Norq.Tests.Blackboard] => 1",
                                        "Norq.Game.IFsmState`1[Norq.Tests.Blackboard] => 2"}));

    // Null means start from the state that is already current.
    fsm.StartFSM(nullptr);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"X.enter(null)"}));
    // A start is not a switch: X gets no exit call, and Y is entered with null as its previous
    // state.
    fsm.StartFSM(y);
    EXPECT_EQ(fsm.CurrentState(), y);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Y.enter(null)"}));
}

TEST_F(GameFsmTest, DuplicateIdKeepsTheFirstState) {
    Fsm fsm;
    auto x = Add(fsm, "X", 1);
    auto late = std::make_shared<Probe>("late", &journal);
    // The call returns the state already held under the id. The late one is neither initialised
    // nor given a handle.
    EXPECT_EQ(fsm.AddState(late, 1), x);
    EXPECT_EQ(warnings, (std::vector<std::string>{"重复的状态机ID : 1"}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"X.init"}));
    EXPECT_EQ(late->handle, nullptr);
    EXPECT_EQ(fsm.FindState(1), x);
}

TEST_F(GameFsmTest, AutomaticIdsDoNotCollide) {
    // Two states added at once: each gets its own id from the counter, never the clock.
    detail::ResetFsmTypeIds();
    Fsm fsm;
    // INT32_MIN asks for an automatic id, so passing it twice is not a duplicate.
    auto a = Add(fsm, "A", INT32_MIN);
    auto b = Add(fsm, "B", INT32_MIN);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A.init", "B.init"}));
    EXPECT_EQ(fsm.FindState(-2147483647), a);
    EXPECT_EQ(fsm.FindState(-2147483646), b);
    // Class ids come from the same counter, so they stay apart from automatic ids.
    EXPECT_EQ(GetTypeId<PlainState>::Id(), -2147483645);
    // The log line shows the id as it was passed in, not the automatic one the state received.
    EXPECT_EQ(engineLog.Sink().Texts().back(), "Norq.Game.IFsmState`1[Norq.Tests.Blackboard] => -2147483648");
}

TEST_F(GameFsmTest, FirstTransitionWhoseConditionHoldsWins) {
    struct Case {
        std::vector<bool> conditions;  // transitions X -> T0, T1, T2
        std::string target;
        std::vector<int> asked;  // conditions tested
    };
    const Case cases[] = {
        {{false, true, true}, "T1", {1, 1, 0}},
        {{true, true, false}, "T0", {1, 0, 0}},
        {{false, false, true}, "T2", {1, 1, 1}},
        {{false, false, false}, "X", {1, 1, 1}},
    };
    // In the first case T0 refuses, T1 accepts and T2 is not asked, giving {1, 1, 0}. The counts
    // prove that the walk stops at the first condition that holds.
    for (const Case& c : cases) {
        Fsm fsm;
        auto x = Add(fsm, "X", 1);
        std::vector<std::shared_ptr<Probe>> targets;
        std::vector<int> asked(3, 0);
        for (int i = 0; i < 3; ++i) {
            targets.push_back(Add(fsm, "T" + std::to_string(i), 10 + i));
            const bool holds = c.conditions[static_cast<size_t>(i)];
            // The index and answer are copied because they end with the loop pass, while the
            // counters are shared by reference with the check below.
            fsm.AddTransition(x, targets.back(), Fsm::TransitionFunc([&asked, i, holds](StatePtr, StatePtr) {
                                  ++asked[static_cast<size_t>(i)];
                                  return holds;
                              }));
        }
        fsm.StartFSM(nullptr);
        // Drops the init and enter lines, along with anything a previous case left behind.
        TakeJournal();
        fsm.Update();
        EXPECT_EQ(Probe::NameOf(fsm.CurrentState()), c.target);
        EXPECT_EQ(asked, c.asked);
        if (c.target != "X") {
            EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"X.update", "X.exit(" + c.target + ")",
                                                               c.target + ".enter(X)"}));
        }
    }
}

TEST_F(GameFsmTest, NextFrameWalksTheNewStatesQueueInTheSameOrder) {
    Fsm fsm;
    auto x = Add(fsm, "X", 1);
    auto y = Add(fsm, "Y", 2);
    auto z = Add(fsm, "Z", 3);
    bool toY = false;
    fsm.AddTransition(x, y, Fsm::TransitionFunc([&](StatePtr, StatePtr) { return toY; }));
    fsm.AddTransition(x, z, Fsm::TransitionFunc([](StatePtr, StatePtr) { return true; }));
    fsm.AddTransition(z, x, Fsm::TransitionFunc([](StatePtr, StatePtr) { return true; }));
    fsm.StartFSM(nullptr);
    // One Update makes one move: it goes from X to Z and leaves Z's own transition, which also
    // holds, for the next frame.
    fsm.Update();
    EXPECT_EQ(fsm.CurrentState(), z);
    fsm.Update();
    EXPECT_EQ(fsm.CurrentState(), x);
    // X's queue kept its order through the walk: the first transition still comes first.
    toY = true;
    // Both of X's conditions hold now. Y wins only if the earlier walk left X's queue starting
    // with the same transition; a queue left rotated would give Z again.
    fsm.Update();
    EXPECT_EQ(fsm.CurrentState(), y);
}

TEST_F(GameFsmTest, TransitionWithoutObjectOrFunctionFiresAtOnce) {
    Fsm fsm;
    auto x = Add(fsm, "X", 1);
    auto y = Add(fsm, "Y", 2);
    // With nothing to ask, the transition counts as fulfilled the first time it is tested.
    fsm.AddTransition(1, 2, Fsm::TransitionFunc());
    fsm.StartFSM(nullptr);
    fsm.Update();
    EXPECT_EQ(fsm.CurrentState(), y);
}

TEST_F(GameFsmTest, TransitionObjectReportsCompletionInLaterFrames) {
    Fsm fsm;
    auto x = Add(fsm, "X", 1);
    auto y = Add(fsm, "Y", 2);
    auto there = std::make_shared<ScriptedTransition>(true, std::vector<bool>{false, true});
    // Never fires, so Y stays current while this object counts the frames in which Y's transitions
    // are tested.
    auto back = std::make_shared<ScriptedTransition>(false, std::vector<bool>{});
    fsm.AddTransition(x, y, there);
    fsm.AddTransition(y, x, back);
    fsm.StartFSM(nullptr);

    // Frame 1: the condition holds and Y becomes current at once, but Transition is not asked
    // until the next frame.
    fsm.Update();
    EXPECT_EQ(fsm.CurrentState(), y);
    EXPECT_EQ(there->lastA, x);
    EXPECT_EQ(there->lastB, y);
    EXPECT_TRUE(fsm.IsTransition());
    EXPECT_EQ(there->transitionCalls, 0u);

    fsm.Update();  // asked once: not done yet
    EXPECT_TRUE(fsm.IsTransition());
    fsm.Update();  // done
    EXPECT_FALSE(fsm.IsTransition());
    EXPECT_EQ(there->transitionCalls, 2u);
    // Once it has reported completion, the object is not asked again.
    fsm.Update();
    EXPECT_EQ(there->transitionCalls, 2u);
    // Asked in frames 2, 3 and 4, so Y's transitions are tested even while the move into Y is
    // still incomplete.
    EXPECT_EQ(back->conditionCalls, 3);
}

TEST_F(GameFsmTest, SwitchStateExitsAndEnters) {
    Fsm fsm;
    auto x = Add(fsm, "X", 1);
    auto y = Add(fsm, "Y", 2);
    fsm.StartFSM(nullptr);
    TakeJournal();
    // Switching to the current state makes no exit or enter call; it only writes a line to the
    // engine log.
    fsm.SwitchState(x);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(engineLog.Sink().Texts().back(), "当前状态与目标状态相同");

    fsm.SwitchState(2);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"X.exit(Y)", "Y.enter(X)"}));
    // An unknown id is reported as a warning and leaves Y current, whereas a null state, below,
    // raises.
    fsm.SwitchState(99);
    EXPECT_EQ(fsm.CurrentState(), y);
    EXPECT_EQ(warnings, (std::vector<std::string>{"没有找到目标状态 , 99"}));
    EXPECT_THROW(fsm.SwitchState(StatePtr()), System::ArgumentNullException);
}

TEST_F(GameFsmTest, StateSwitchingFromItsOwnUpdateWalksTheNewStatesTransitions) {
    Fsm fsm;
    auto x = Add(fsm, "X", 1);
    auto y = Add(fsm, "Y", 2);
    auto z = Add(fsm, "Z", 3);
    auto w = Add(fsm, "W", 4);
    // Would fire at once if the machine walked the queue of the state it began the frame with, so
    // ending in Z rules that out.
    fsm.AddTransition(x, w, Fsm::TransitionFunc());
    fsm.AddTransition(y, z, Fsm::TransitionFunc());
    x->onUpdate = [&] { x->handle->SwitchState(2); };
    fsm.StartFSM(nullptr);
    TakeJournal();
    // X's update switches to Y, and the same frame then walks Y's transitions and moves on to Z. Y
    // is entered and left without an update of its own.
    fsm.Update();
    EXPECT_EQ(fsm.CurrentState(), z);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"X.update", "X.exit(Y)", "Y.enter(X)", "Y.exit(Z)",
                                                       "Z.enter(Y)"}));
}

TEST_F(GameFsmTest, PauseStopsBothTicks) {
    Fsm fsm;
    auto x = Add(fsm, "X", 1);
    auto y = Add(fsm, "Y", 2);
    fsm.AddTransition(x, y, Fsm::TransitionFunc());
    fsm.StartFSM(nullptr);
    TakeJournal();
    // The transition to Y would fire in any running frame, so X staying current shows that a
    // paused Update tests no transitions.
    fsm.SetPause(true);
    fsm.Update();
    fsm.FixedUpdate();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(fsm.CurrentState(), x);
    fsm.SetPause(false);
    // A fixed tick reaches the state but tests no transitions: the journal has no exit from X,
    // although its transition is ready.
    fsm.FixedUpdate();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"X.fixed"}));
}

TEST_F(GameFsmTest, NestedMachineIsPausedWhileItsHolderIsElsewhere) {
    auto data = std::make_shared<Blackboard>();
    Fsm outer(data);
    auto idle = Add(outer, "idle", 1);
    auto inner = std::make_shared<Fsm>();
    // A machine is itself a state, so it receives data and a handle like any other.
    outer.AddState(inner, 2);
    EXPECT_EQ(inner->Data(), data);
    EXPECT_EQ(inner->Handle(), &outer);
    auto a = Add(*inner, "a", 1);
    EXPECT_EQ(a->data, data);  // states of the nested machine share the holder's data
    inner->StartFSM(nullptr);

    outer.StartFSM(nullptr);
    outer.SwitchState(2);
    EXPECT_FALSE(inner->Pause());
    TakeJournal();
    inner->Update();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a.update"}));

    // Leaving the nested machine pauses it, so ticking it directly does nothing. Its own current
    // state gets no exit call: the journal holds only idle's enter.
    outer.SwitchState(1);
    EXPECT_TRUE(inner->Pause());
    inner->Update();
    inner->FixedUpdate();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"idle.enter(?)"}));

    // Clears what the holder had given, the data and the handle, but keeps the nested machine's
    // current state.
    inner->Dispose();
    EXPECT_EQ(inner->Data(), nullptr);
    EXPECT_EQ(inner->Handle(), nullptr);
    EXPECT_EQ(inner->CurrentState(), a);
}

TEST_F(GameFsmTest, MissingIdsWarn) {
    Fsm fsm;
    Add(fsm, "X", 1);
    EXPECT_EQ(fsm.FindState(7), nullptr);
    EXPECT_EQ(warnings, (std::vector<std::string>{"沒有找到狀態 id=7"}));
    warnings.clear();
    // An unknown source cannot key the transition table.
    EXPECT_THROW(fsm.AddTransition(8, 1, Fsm::TransitionFunc()), System::ArgumentNullException);
    // The failed lookup warns first, and the null source it yields then makes AddTransition raise.
    EXPECT_EQ(warnings, (std::vector<std::string>{"沒有找到狀態 id=8"}));
}

TEST_F(GameFsmTest, TransitionToAnUnknownTargetFailsWhenItFires) {
    Fsm fsm;
    auto x = Add(fsm, "X", 1);
    // An unknown target is accepted here, unlike an unknown source; the failure comes only when
    // the transition fires.
    fsm.AddTransition(1, 9, Fsm::TransitionFunc());
    fsm.StartFSM(nullptr);
    EXPECT_THROW(fsm.Update(), System::NullReferenceException);
    // The current state had already been replaced by the missing target when the error was raised,
    // so the machine is left without one.
    EXPECT_EQ(fsm.CurrentState(), nullptr);
    fsm.Update();  // no current state: nothing
}

// A condition that raises leaves Update, but the state keeps every transition, in order.
TEST_F(GameFsmTest, RaisingConditionKeepsTheStatesTransitions) {
    Fsm fsm;
    auto x = Add(fsm, "X", 1);
    auto y = Add(fsm, "Y", 2);
    auto z = Add(fsm, "Z", 3);
    auto w = Add(fsm, "W", 4);
    int askedY = 0;
    bool raise = true;
    // Counts the call and is never true, since the counter only grows from 0.
    fsm.AddTransition(x, y, Fsm::TransitionFunc([&](StatePtr, StatePtr) { return ++askedY < 0; }));
    fsm.AddTransition(x, z, Fsm::TransitionFunc([&](StatePtr, StatePtr) -> bool {
                          if (raise) throw System::InvalidOperationException("condition failed");
                          return true;
                      }));
    fsm.AddTransition(x, w, Fsm::TransitionFunc());
    fsm.StartFSM(nullptr);
    EXPECT_THROW(fsm.Update(), System::InvalidOperationException);
    EXPECT_EQ(fsm.CurrentState(), x);
    raise = false;
    fsm.Update();
    // Y's condition was asked first in both frames. Z then wins over W, which would fire at once,
    // so the failed walk neither lost nor reordered a transition.
    EXPECT_EQ(askedY, 2);
    EXPECT_EQ(fsm.CurrentState(), z);
}

TEST_F(GameFsmTest, RemoveStateDropsItAndItsTransitions) {
    Fsm fsm;
    auto x = Add(fsm, "X", 1);
    auto y = Add(fsm, "Y", 2);
    fsm.AddTransition(x, y, Fsm::TransitionFunc());
    // Removes the state from lookup and drops its transitions, but does not replace it as the
    // current state, so Update stays in X.
    fsm.RemoveState(1);
    EXPECT_EQ(fsm.CurrentState(), x);
    fsm.Update();
    EXPECT_EQ(fsm.CurrentState(), x);
    EXPECT_EQ(fsm.FindState(1), nullptr);
    fsm.RemoveState(1);  // unknown: nothing
}

TEST_F(GameFsmTest, StatesByClass) {
    Fsm fsm;
    // Without an explicit id the state is stored under its class id, which is what the lookups and
    // calls by class below rely on.
    auto plain = fsm.AddState<PlainState>();
    auto other = fsm.AddState<OtherState>();
    EXPECT_EQ(fsm.FindState(Fsm::GetTypeID<PlainState>()), plain);
    fsm.AddTransition<PlainState, OtherState>(Fsm::TransitionFunc([](StatePtr, StatePtr) { return true; }));
    fsm.StartFSM(nullptr);
    fsm.Update();
    EXPECT_EQ(fsm.CurrentState(), other);
    fsm.SwitchState<PlainState>();
    EXPECT_EQ(fsm.CurrentState(), plain);
    fsm.RemoveState<OtherState>();
    EXPECT_EQ(fsm.FindState(Fsm::GetTypeID<OtherState>()), nullptr);
    // The class id is taken: adding another class under it returns the first state.
    EXPECT_THROW(fsm.AddState<OtherState>(Fsm::GetTypeID<PlainState>()), System::InvalidCastException);
}

// A state may end the level that owns the machine from any call the machine makes:
// the machine's operation stops there and reads nothing of the freed machine.
TEST_F(GameFsmTest, CallsThatDestroyTheMachineEndItsOperation) {
    struct Case {
        const char* hook;
        std::vector<std::string> journal;
    };
    // Each journal ends with the last call made before or during the destruction. For "exit", for
    // example, Y.enter is missing because the machine was gone before it could enter Y.
    const std::vector<Case> cases = {
        {"update", {"X.update"}},
        {"condition", {"X.update"}},
        {"exit", {"X.update", "X.exit(Y)"}},
        {"enter", {"X.update", "X.exit(Y)", "Y.enter(X)"}},
        {"transition", {"X.update", "X.exit(Y)", "Y.enter(X)", "Y.update"}},
        {"switch", {"X.exit(Y)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        const std::string hook = c.hook;
        auto fsm = std::make_unique<Fsm>();
        auto x = Add(*fsm, "X", 1);
        auto y = Add(*fsm, "Y", 2);
        fsm->StartFSM(nullptr);
        TakeJournal();
        // Runs the machine's destructor while one of its own methods is still on the stack.
        auto endLevel = [&fsm] { fsm.reset(); };
        if (hook == "update") x->onUpdate = endLevel;
        if (hook == "exit" || hook == "switch") x->onExit = endLevel;
        if (hook == "enter") y->onEnter = endLevel;
        if (hook == "transition") y->onUpdate = [] {};
        // The test keeps its own references to the transition and both states, so the function
        // being run is not freed along with the machine.
        auto transition = std::make_shared<HookTransition>(
            [&] {
                if (hook == "condition") endLevel();
                return hook != "condition";
            },
            [&] {
                if (hook == "transition") endLevel();
                return true;
            });
        fsm->AddTransition(x, y, transition);
        // Keeps Y current through the second frame, in which the "transition" case is reached.
        fsm->AddTransition(y, x, Fsm::TransitionFunc([](StatePtr, StatePtr) { return false; }));
        // The "switch" case calls SwitchState directly, so the journal has no X.update.
        if (hook == "switch") {
            fsm->SwitchState(y);
        } else {
            fsm->Update();
            // Only the "transition" case still has a machine here: its first frame moves to Y, and
            // Transition is asked in the second.
            if (fsm) fsm->Update();
        }
        EXPECT_EQ(fsm, nullptr);
        EXPECT_EQ(TakeJournal(), c.journal);
    }
}

TEST_F(GameFsmTest, StartWithoutAnyStateRaises) {
    Fsm fsm;
    // With no state given and none added there is nothing to enter, so the start raises instead of
    // passing silently.
    EXPECT_THROW(fsm.StartFSM(nullptr), System::InvalidOperationException);
}

}  // namespace
