#pragma once
// The tick of one world. Per frame: a pass of the run-once start queue, a pass of
// the looping update queue, then the world's fixed-step loop; per physics step: a
// pass of the start queue and of the looping fixed-update queue.
//
// Queues hold component ids, resolved through the world's registry at each pass, so
// a removed component simply drops out. One pass takes the entries queued when it
// starts: a due component (entity active, component enabled) is called; a looping
// queue keeps every entry it resolved, called or not, for the next pass. An error of
// a system leaves the tick at once: the entry whose call threw leaves its queue, the
// others stay for later passes.

#include <cstdint>
#include <memory>

#include "platform/core/delegate.h"
#include "platform/engine/profiler.h"
#include "toolbox/world/detail/id_queue.h"
#include "toolbox/world/lifetime.h"

namespace Norq::Game {

class TimeTick;

// The queue of one handle.
class ComponentBuffer : public virtual System::Object {
    NORQ_OBJECT(ComponentBuffer)
public:
    ComponentBuffer(Norq::Game::World* world, bool isLoopBuffer);

    bool IsLoopBuffer() const { return _isLoopBuffer; }
    // Queues the component's id for the next pass.
    void Add(const ComponentBase& component) { _updatePool.Enqueue(component.InstanceID()); }
    // One pass, calling OnUpdate.
    void Update();
    // One pass calling handle.Invoke (the handles' own passes: a direct call).
    template <class H>
    void Pass(H& handle);

    // A function and its target, called for each due component; the owning handle
    // sets it. Plain, so a pass costs one indirect call per component.
    struct Callback {
        void* target = nullptr;
        void (*call)(void* target, ComponentBase& component) = nullptr;
        void operator()(ComponentBase& component) const { call(target, component); }
    };
    Callback OnUpdate;

private:
    detail::IdQueue _updatePool;   // the next pass's entries; new ones join here
    detail::IdQueue _updatePool2;  // a looping queue's kept entries
    Norq::Game::World* _world;
    bool _isLoopBuffer;
};

class IComponentSystemLifetimeHandle : public virtual System::Object {
    NORQ_INTERFACE(IComponentSystemLifetimeHandle)
public:
    virtual void TryAddTick(const ComponentBase& component) = 0;
};

// A queue whose due components are handed to every system of their class that
// implements T, in registration order.
template <class T>
class AComponentSystemLifetimeHandle : public IComponentSystemLifetimeHandle {
public:
    void TryAddTick(const ComponentBase& component) override { _componentBuffer.Add(component); }
    // One pass of the queue (the concrete handles hide it with a pass of their own).
    void Update() { _componentBuffer.Update(); }
    // Calls the system's method of T for the component.
    virtual void OnTick(T& system, ComponentBase& component) = 0;

protected:
    // H is the concrete (final) handle, so its OnTick is called directly.
    template <class H>
    AComponentSystemLifetimeHandle(H* self, Norq::Game::World* world, bool isLoopBuffer)
        : _componentBuffer(world, isLoopBuffer) {
        _componentBuffer.OnUpdate = {self, [](void* h, ComponentBase& c) { static_cast<H*>(h)->Invoke(c); }};
    }

    // Every system of the component's class that implements T, in registration order,
    // over the count at the start (by index: a system added meanwhile may move the list).
    template <class H>
    static void InvokeSystems(H& handle, ComponentBase& component) {
        const std::vector<T*>& systems = detail::ClassOf(component).template SystemsOf<T>();
        const size_t count = systems.size();
        for (size_t i = 0; i < count && i < systems.size(); ++i) handle.OnTick(*systems[i], component);
    }

    ComponentBuffer _componentBuffer;
};

class SystemStartHandle final : public AComponentSystemLifetimeHandle<IStart> {
    NORQ_OBJECT(SystemStartHandle)
public:
    explicit SystemStartHandle(Norq::Game::World* world) : AComponentSystemLifetimeHandle(this, world, false) {}
    void OnTick(IStart& system, ComponentBase& component) override { system.Start(component); }
    void Invoke(ComponentBase& component) { InvokeSystems(*this, component); }
    void Update();
};
class SystemUpdateHandle final : public AComponentSystemLifetimeHandle<IUpdate> {
    NORQ_OBJECT(SystemUpdateHandle)
public:
    explicit SystemUpdateHandle(Norq::Game::World* world) : AComponentSystemLifetimeHandle(this, world, true) {}
    void OnTick(IUpdate& system, ComponentBase& component) override { system.Update(component); }
    void Invoke(ComponentBase& component) { InvokeSystems(*this, component); }
    void Update();
};
class SystemFixeUpdateHandle final : public AComponentSystemLifetimeHandle<IFixedUpdate> {
    NORQ_OBJECT(SystemFixeUpdateHandle)
public:
    explicit SystemFixeUpdateHandle(Norq::Game::World* world) : AComponentSystemLifetimeHandle(this, world, true) {}
    void OnTick(IFixedUpdate& system, ComponentBase& component) override { system.FixedUpdate(component); }
    void Invoke(ComponentBase& component) { InvokeSystems(*this, component); }
    void Update();
};
class SystemWorldFixedUpdateHandle final : public AComponentSystemLifetimeHandle<IWorldFixedUpdate> {
    NORQ_OBJECT(SystemWorldFixedUpdateHandle)
public:
    explicit SystemWorldFixedUpdateHandle(Norq::Game::World* world) : AComponentSystemLifetimeHandle(this, world, true) {}
    void OnTick(IWorldFixedUpdate& system, ComponentBase& component) override { system.WorldUpdate(component); }
    void Invoke(ComponentBase& component) { InvokeSystems(*this, component); }
    void Update();
};

class TimeTick : public virtual System::Object {
    NORQ_OBJECT(TimeTick)
public:
    using ComponentHook = System::Action<std::shared_ptr<ComponentBase>, System::ObjectPtr>;
    using AddToTickHook = System::Action<std::shared_ptr<ComponentBase>, std::shared_ptr<TimeTick>, System::ObjectPtr>;

    TimeTick(float time, Norq::Game::World* world);
    ~TimeTick() override;

    // The world this tick belongs to (it owns the tick).
    Norq::Game::World* World() const { return _world; }
    // Time gathered for the fixed-step loop, in (0, step] after a frame that ran it.
    float Timer() const { return _timer; }

    // Runs the awake systems of the component's class at once and joins the queues
    // of the interfaces they implement (each at most once).
    void AddToTick(ComponentBase& component);
    void UpdateTick();
    void FixedUpdateTick();

    // The fixed step of the world's loop, in seconds.
    float WorldDeltaTime;
    // Slots for the hot-update module; nothing here sets or calls them.
    ComponentHook OnHotfixTick;

    SystemStartHandle StartHandle;
    SystemUpdateHandle UpdateHandle;
    SystemFixeUpdateHandle FixeUpdateHandle;
    SystemWorldFixedUpdateHandle WorldFixedUpdateHandle;

    static AddToTickHook OnHotfixComponentAddToTick;
    static ComponentHook OnHotfixAwakeTick, OnHotfixStartTick, OnHotfixUpdateTick, OnHotfixFixedUpdateTick,
        OnHotfixLastUpdateTick, OnHotfixWorldUpdateTick, OnHotfixNetTickUpdateTick, OnStartTickUpdateTick;

private:
    Norq::Game::World* _world;
    float _timer = 0.0f;
    MarletEngine::Profiling::ProfilerMarker _startMarker{"World.TimeTick.Start"};
    MarletEngine::Profiling::ProfilerMarker _updateMarker{"World.TimeTick.Update"};
    MarletEngine::Profiling::ProfilerMarker _fixedUpdateMarker{"World.TimeTick.FixedUpdate"};
};

}  // namespace Norq::Game
