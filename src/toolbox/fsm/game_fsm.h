#pragma once
// GameFsm<T>: a finite-state machine whose states share one data object of type T.
// States are registered under integer ids (explicit, or the class id of GetTypeId);
// transitions are queued per source state and tested each frame in the order they
// were added, and at most one fires per frame. A machine is itself a state, so
// machines nest: a nested machine is paused while its holder has left it.
//
// Every call into a state or transition may end whatever owns the machine: the machine
// holds the objects it calls for the call and stops at once when it was destroyed.

#include <cstdint>
#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/liveness.h"
#include "platform/core/system.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"

namespace Norq::Game {

namespace detail {
// The class id of a C++ type: the shared counter after incrementing it, taken the
// first time the type is asked for (process-wide).
int32_t FsmTypeId(const std::type_info& type);
// The next value of the same counter, for states added without an id of their own.
int32_t NextFsmId();
// Tests: forgets every class id and restarts the counter.
void ResetFsmTypeIds();
[[noreturn]] void ThrowNoCurrentState();
}  // namespace detail

// Class ids: -2147483647, -2147483646, ... in the order classes are first asked for.
template <class T>
struct GetTypeId {
    static int32_t Id() { return detail::FsmTypeId(typeid(T)); }
};

template <class T>
class IGameFsmHandle;

template <class T>
class IFsmState : public virtual System::IDisposable {
public:
    virtual std::shared_ptr<T> Data() const = 0;
    virtual void SetData(std::shared_ptr<T> data) = 0;
    // The machine that holds the state (not owned).
    virtual IGameFsmHandle<T>* Handle() const = 0;
    virtual void SetHandle(IGameFsmHandle<T>* handle) = 0;
    virtual void InitState() = 0;
    virtual void Enter(const std::shared_ptr<IFsmState<T>>& lastState) = 0;
    virtual void Exit(const std::shared_ptr<IFsmState<T>>& nextState) = 0;

    static void NorqBuild(System::TypeBuilder<IFsmState>& b) { b.template Interfaces<System::IDisposable>(); }
};
const System::Type* IFsmStateDefinition();

// Called every frame while the state is current.
class IFsmStateUpdate : public virtual System::Object {
    NORQ_INTERFACE(IFsmStateUpdate)
public:
    virtual void OnUpdate() = 0;
};

// Called every physics step while the state is current.
class IFsmStateFixedUpdate : public virtual System::Object {
    NORQ_INTERFACE(IFsmStateFixedUpdate)
public:
    virtual void OnFixedUpdate() = 0;
};

template <class T>
class IFsmStateTransition : public virtual System::IDisposable {
public:
    using StatePtr = std::shared_ptr<IFsmState<T>>;
    // May the transition fire?
    virtual bool Condition(const StatePtr& stateA, const StatePtr& stateB) = 0;
    // Has the fired transition completed?
    virtual bool Transition(const StatePtr& stateA, const StatePtr& stateB) = 0;

    static void NorqBuild(System::TypeBuilder<IFsmStateTransition>& b) { b.template Interfaces<System::IDisposable>(); }
};
const System::Type* IFsmStateTransitionDefinition();

template <class T>
class IGameFsmHandle : public virtual System::IDisposable {
public:
    using StatePtr = std::shared_ptr<IFsmState<T>>;
    virtual bool Pause() const = 0;
    virtual void SetPause(bool pause) = 0;
    virtual StatePtr CurrentState() const = 0;
    virtual void SwitchState(int32_t id) = 0;
    virtual void SwitchState(const StatePtr& state) = 0;
    template <class TState>
    void SwitchState() {
        SwitchState(GetTypeId<TState>::Id());
    }

    static void NorqBuild(System::TypeBuilder<IGameFsmHandle>& b) { b.template Interfaces<System::IDisposable>(); }
};
const System::Type* IGameFsmHandleDefinition();

// One transition: an object, or a function, or neither (always fires).
template <class T>
struct StateNode {
    using StatePtr = std::shared_ptr<IFsmState<T>>;
    using TransitionFunc = System::Func<bool, StatePtr, StatePtr>;

    StateNode(std::shared_ptr<IFsmStateTransition<T>> transition, StatePtr stateA, StatePtr stateB)
        : transition(std::move(transition)), stateA(std::move(stateA)), stateB(std::move(stateB)) {}
    StateNode(StatePtr stateA, StatePtr stateB, TransitionFunc onTransition)
        : stateA(std::move(stateA)), stateB(std::move(stateB)), onTransition(std::move(onTransition)) {}

    bool Condition() const {
        if (transition) return transition->Condition(stateA, stateB);
        if (onTransition) return onTransition(stateA, stateB);
        return true;
    }
    bool Transition() const { return transition ? transition->Transition(stateA, stateB) : true; }

    std::shared_ptr<IFsmStateTransition<T>> transition;
    StatePtr stateA;
    StatePtr stateB;
    TransitionFunc onTransition;
};

template <class T>
class GameFsm : public IGameFsmHandle<T>, public IFsmState<T> {
    NORQ_GENERIC_OBJECT(GameFsm)
public:
    using StatePtr = std::shared_ptr<IFsmState<T>>;
    using TransitionFunc = typename StateNode<T>::TransitionFunc;

    GameFsm() : data(std::make_shared<T>()) {}
    explicit GameFsm(std::shared_ptr<T> data) : data(std::move(data)) {}

    template <class TState>
    static int32_t GetTypeID() {
        return GetTypeId<TState>::Id();
    }

    // ---- states

    // Registers state under staticId (int32 minimum: a fresh automatic id) and gives it
    // the shared data and this machine. An id in use keeps its first state, which is
    // returned. The first state becomes current without being entered.
    StatePtr AddState(StatePtr state, int32_t staticId) {
        Platform::EngineLog::Log(System::Format("{0} => {1}", System::TypeOf<IFsmState<T>>()->FullName(), staticId));
        // The id counter, not the clock: two states added within one tick must not collide.
        if (staticId == INT32_MIN) staticId = detail::NextFsmId();
        if (auto it = stateMap.find(staticId); it != stateMap.end()) {
            NorqLog::Warning(System::Format("重复的状态机ID : {0}", staticId));
            return it->second;
        }
        if (!state) throw System::ArgumentNullException("state");
        System::Liveness::Watch watch(liveness_);
        state->SetData(data);
        if (watch.Destroyed()) return state;
        state->SetHandle(this);
        if (watch.Destroyed()) return state;
        state->InitState();
        if (watch.Destroyed()) return state;
        stateMap.emplace(staticId, state);
        if (!currentState_) currentState_ = state;
        return state;
    }
    template <class TState>
    std::shared_ptr<TState> AddState() {
        return AddState<TState>(GetTypeID<TState>());
    }
    template <class TState>
    std::shared_ptr<TState> AddState(int32_t stateID) {
        auto added = std::dynamic_pointer_cast<TState>(AddState(std::make_shared<TState>(), stateID));
        if (!added) throw System::InvalidCastException();
        return added;
    }

    // The state under stateID, or empty after a warning.
    StatePtr FindState(int32_t stateID) const {
        if (auto it = stateMap.find(stateID); it != stateMap.end()) return it->second;
        NorqLog::Warning(System::Format("沒有找到狀態 id={0}", stateID));
        return nullptr;
    }

    // Forgets the state and its transitions; the current state stays as it is.
    void RemoveState(int32_t stateID) {
        auto it = stateMap.find(stateID);
        if (it == stateMap.end()) return;
        stateTransitionMap.erase(it->second);
        stateMap.erase(it);
    }
    template <class TState>
    void RemoveState() {
        RemoveState(GetTypeID<TState>());
    }

    // Makes defaultState (when given) current, then enters the current state.
    void StartFSM(const StatePtr& defaultState) {
        if (defaultState) currentState_ = defaultState;
        if (!currentState_) detail::ThrowNoCurrentState();
        const StatePtr current = currentState_;
        current->Enter(nullptr);
    }

    // ---- transitions

    void AddTransition(const StatePtr& stateA, const StatePtr& stateB,
                       std::shared_ptr<IFsmStateTransition<T>> stateTransition) {
        QueueOf(stateA).push_back(StateNode<T>(std::move(stateTransition), stateA, stateB));
    }
    void AddTransition(const StatePtr& stateA, const StatePtr& stateB, TransitionFunc onTransition) {
        QueueOf(stateA).push_back(StateNode<T>(stateA, stateB, std::move(onTransition)));
    }
    void AddTransition(int32_t stateAId, int32_t stateBId, std::shared_ptr<IFsmStateTransition<T>> stateTransition) {
        StatePtr a = FindState(stateAId);
        AddTransition(a, FindState(stateBId), std::move(stateTransition));
    }
    void AddTransition(int32_t stateAId, int32_t stateBId, TransitionFunc onTransition) {
        StatePtr a = FindState(stateAId);
        AddTransition(a, FindState(stateBId), std::move(onTransition));
    }
    template <class TStateA, class TStateB>
    void AddTransition(std::shared_ptr<IFsmStateTransition<T>> stateTransition) {
        AddTransition(GetTypeID<TStateA>(), GetTypeID<TStateB>(), std::move(stateTransition));
    }
    template <class TStateA, class TStateB>
    void AddTransition(TransitionFunc onTransition) {
        AddTransition(GetTypeID<TStateA>(), GetTypeID<TStateB>(), std::move(onTransition));
    }

    // ---- IGameFsmHandle

    bool Pause() const override { return pause_; }
    void SetPause(bool pause) override { pause_ = pause; }
    StatePtr CurrentState() const override { return currentState_; }

    void SwitchState(int32_t id) override {
        auto it = stateMap.find(id);
        if (it == stateMap.end()) {
            NorqLog::Warning(System::Format("没有找到目标状态 , {0}", id));
            return;
        }
        SwitchState(it->second);
    }
    // Exits the current state and enters state. Without a current state, state is
    // simply entered.
    void SwitchState(const StatePtr& state) override {
        if (!state) throw System::ArgumentNullException("state");
        if (state == currentState_) {
            Platform::EngineLog::Log("当前状态与目标状态相同");
            return;
        }
        // Held here: `state` may be the map's entry, which Exit may remove.
        const StatePtr next = state;
        const StatePtr previous = currentState_;
        System::Liveness::Watch watch(liveness_);
        if (previous) {
            previous->Exit(next);
            if (watch.Destroyed()) return;
        }
        currentState_ = next;
        next->Enter(previous);
    }
    using IGameFsmHandle<T>::SwitchState;

    // ---- ticks, called by the owner of the machine

    // The current state's per-frame method, then its transitions: the first whose
    // condition holds, in insertion order, fires.
    void Update() {
        if (pause_ || !currentState_) return;
        System::Liveness::Watch watch(liveness_);
        if (auto update = std::dynamic_pointer_cast<IFsmStateUpdate>(currentState_)) {
            update->OnUpdate();
            if (watch.Destroyed()) return;
        }
        const StatePtr s = currentState_;
        if (!s) return;
        auto found = stateTransitionMap.find(s);
        if (found == stateTransitionMap.end()) return;
        // Held by pointer: callbacks may add transitions (to this very queue) or drop it.
        std::shared_ptr<std::deque<StateNode<T>>> queue = found->second;
        if (isTransition_ && CurrentStateNode) {
            const StateNode<T> pending = *CurrentStateNode;
            const bool done = pending.Transition();
            if (watch.Destroyed()) return;
            if (done) {
                isTransition_ = false;
                CurrentStateNode.reset();
            }
        }
        std::shared_ptr<std::deque<StateNode<T>>> walked = stateTransitionQueue;
        walked->clear();
        auto refill = [&] {
            stateTransitionMap[s] = walked;
            stateTransitionQueue = queue;
        };
        bool fired = false;
        while (!queue->empty()) {
            StateNode<T> node = std::move(queue->front());
            queue->pop_front();
            try {
                if (!fired && currentState_ == s) {
                    const bool holds = node.Condition();
                    if (watch.Destroyed()) return;
                    if (holds) {
                        fired = true;
                        isTransition_ = true;
                        CurrentStateNode = node;
                        if (!ToNextState(node, watch)) return;
                    }
                }
            } catch (...) {
                if (watch.Destroyed()) throw;
                // A condition, Exit or Enter that raises must not cost s the transitions
                // already taken off its queue: they go back, in their order.
                walked->push_back(std::move(node));
                std::move(queue->begin(), queue->end(), std::back_inserter(*walked));
                queue->clear();
                refill();
                throw;
            }
            walked->push_back(std::move(node));
        }
        refill();
    }

    // The current state's physics-step method.
    void FixedUpdate() {
        if (pause_ || !currentState_) return;
        if (auto fixed = std::dynamic_pointer_cast<IFsmStateFixedUpdate>(currentState_)) fixed->OnFixedUpdate();
    }

    // ---- as a state of another machine

    std::shared_ptr<T> Data() const override { return data; }
    void SetData(std::shared_ptr<T> value) override { data = std::move(value); }
    IGameFsmHandle<T>* Handle() const override { return handle_; }
    void SetHandle(IGameFsmHandle<T>* handle) override { handle_ = handle; }
    void InitState() override {}
    void Enter(const StatePtr&) override { pause_ = false; }
    void Exit(const StatePtr&) override { pause_ = true; }

    // Drops the shared data and the holder; states and transitions stay.
    void Dispose() override {
        data.reset();
        handle_ = nullptr;
    }

    // Whether a fired transition has not yet reported completion.
    bool IsTransition() const { return isTransition_; }

    static void NorqBuild(System::TypeBuilder<GameFsm>& b) {
        b.template Interfaces<IGameFsmHandle<T>, IFsmState<T>, System::IDisposable>();
    }

private:
    std::deque<StateNode<T>>& QueueOf(const StatePtr& stateA) {
        // The map cannot take an empty key.
        if (!stateA) throw System::ArgumentNullException("key");
        auto& queue = stateTransitionMap[stateA];
        if (!queue) queue = std::make_shared<std::deque<StateNode<T>>>();
        return *queue;
    }

    // False when a call destroyed the machine.
    bool ToNextState(const StateNode<T>& node, const System::Liveness::Watch& watch) {
        node.stateA->Exit(node.stateB);
        if (watch.Destroyed()) return false;
        currentState_ = node.stateB;
        if (!node.stateB) throw System::NullReferenceException();
        node.stateB->Enter(node.stateA);
        return !watch.Destroyed();
    }

    bool pause_ = false;
    bool isTransition_ = false;
    std::unordered_map<int32_t, StatePtr> stateMap;
    std::unordered_map<StatePtr, std::shared_ptr<std::deque<StateNode<T>>>> stateTransitionMap;
    std::shared_ptr<std::deque<StateNode<T>>> stateTransitionQueue = std::make_shared<std::deque<StateNode<T>>>();
    std::optional<StateNode<T>> CurrentStateNode;
    StatePtr currentState_;
    std::shared_ptr<T> data;
    IGameFsmHandle<T>* handle_ = nullptr;
    System::Liveness liveness_;
};
const System::Type* GameFsmDefinition();

}  // namespace Norq::Game

NORQ_GENERIC_TYPE(Norq::Game::IFsmState, Norq::Game::IFsmStateDefinition)
NORQ_GENERIC_TYPE(Norq::Game::IFsmStateTransition, Norq::Game::IFsmStateTransitionDefinition)
NORQ_GENERIC_TYPE(Norq::Game::IGameFsmHandle, Norq::Game::IGameFsmHandleDefinition)
NORQ_GENERIC_TYPE(Norq::Game::GameFsm, Norq::Game::GameFsmDefinition)
