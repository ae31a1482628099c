#include "toolbox/world/time_tick.h"

#include "platform/core/type_builder.h"
#include "platform/engine/time.h"
#include "toolbox/world/world.h"

NORQ_TYPE(Norq::Game::ComponentBuffer) {}
NORQ_TYPE(Norq::Game::IComponentSystemLifetimeHandle) {}
NORQ_TYPE(Norq::Game::SystemStartHandle) { b.Interfaces<Norq::Game::IComponentSystemLifetimeHandle>(); }
NORQ_TYPE(Norq::Game::SystemUpdateHandle) { b.Interfaces<Norq::Game::IComponentSystemLifetimeHandle>(); }
NORQ_TYPE(Norq::Game::SystemFixeUpdateHandle) { b.Interfaces<Norq::Game::IComponentSystemLifetimeHandle>(); }
NORQ_TYPE(Norq::Game::SystemWorldFixedUpdateHandle) { b.Interfaces<Norq::Game::IComponentSystemLifetimeHandle>(); }
NORQ_TYPE(Norq::Game::TimeTick) {}

namespace Norq::Game {

namespace {
constexpr size_t kSlotsAhead = 16;
constexpr size_t kComponentsAhead = 6;
}  // namespace

inline bool detail::WorldAccess::Due(const ComponentBase& c) {
    if (!c._entityLive || !c._enabled) return false;
    return c._askEntity ? c._entityRaw->IsActive() : c._entityActive;
}

ComponentBuffer::ComponentBuffer(Norq::Game::World* world, bool isLoopBuffer)
    : _world(world), _isLoopBuffer(isLoopBuffer) {}

void ComponentBuffer::Update() {
    struct ViaCallback {
        const Callback& call;
        void Invoke(ComponentBase& c) { call(c); }
    } viaCallback{OnUpdate};
    Pass(viaCallback);
}

template <class H>
void ComponentBuffer::Pass(H& handle) {
    World::PassScope pass(*_world);
    const auto& registry = _world->_componentMap;
    // A system may run this pass again inside its call (a nested tick): the inner
    // pass takes entries this one counted, so it stops when the queue runs dry.
    for (size_t n = _updatePool.Count(); n > 0 && _updatePool.Count() > 0; --n) {
        // Start loading a component ahead, so those misses overlap (a hint only: an
        // entry is resolved at its turn, and a prefetch reads nothing).
        if (n > kComponentsAhead) {
            if (const auto* ahead = static_cast<const char*>(_updatePool.PeekItem(kComponentsAhead).object)) {
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
            }
        }
        detail::IdQueue::Item item = _updatePool.DequeueItem();
        // In the steady state nothing left the registry since the entry was resolved,
        // so it is still that object: no lookup at all. Otherwise the registry slot it
        // was last found in is tried first, then the hash.
        const uint64_t removals = registry.Removals();
        if (item.object == nullptr || item.stamp != removals) {
            if (n > kSlotsAhead) registry.Prefetch(_updatePool.Peek(kSlotsAhead), _updatePool.PeekHint(kSlotsAhead));
            item.object = registry.Find(item.id, item.hint);
            item.stamp = removals;
            if (item.object == nullptr) continue;
        }
        auto& c = *static_cast<ComponentBase*>(item.object);
        if (detail::WorldAccess::Due(c)) handle.Invoke(c);
        // Not reached when the call threw: that entry leaves a looping queue.
        if (_isLoopBuffer) _updatePool2.Enqueue(item);
    }
    if (_isLoopBuffer) swap(_updatePool, _updatePool2);
}

void SystemStartHandle::Update() { _componentBuffer.Pass(*this); }
void SystemUpdateHandle::Update() { _componentBuffer.Pass(*this); }
void SystemFixeUpdateHandle::Update() { _componentBuffer.Pass(*this); }
void SystemWorldFixedUpdateHandle::Update() { _componentBuffer.Pass(*this); }

TimeTick::AddToTickHook TimeTick::OnHotfixComponentAddToTick;
TimeTick::ComponentHook TimeTick::OnHotfixAwakeTick;
TimeTick::ComponentHook TimeTick::OnHotfixStartTick;
TimeTick::ComponentHook TimeTick::OnHotfixUpdateTick;
TimeTick::ComponentHook TimeTick::OnHotfixFixedUpdateTick;
TimeTick::ComponentHook TimeTick::OnHotfixLastUpdateTick;
TimeTick::ComponentHook TimeTick::OnHotfixWorldUpdateTick;
TimeTick::ComponentHook TimeTick::OnHotfixNetTickUpdateTick;
TimeTick::ComponentHook TimeTick::OnStartTickUpdateTick;

TimeTick::TimeTick(float time, Norq::Game::World* world)
    : WorldDeltaTime(time),
      StartHandle(world),
      UpdateHandle(world),
      FixeUpdateHandle(world),
      WorldFixedUpdateHandle(world),
      _world(world) {}

TimeTick::~TimeTick() = default;

void TimeTick::AddToTick(ComponentBase& component) {
    const detail::ComponentClass& cls = detail::ClassOf(component);
    if (!cls.listed) return;
    bool update = false, worldFixedUpdate = false, fixedUpdate = false, start = false;
    const size_t count = cls.entries.size();
    for (size_t i = 0; i < count && i < cls.entries.size(); ++i) {
        const detail::SystemEntry e = cls.entries[i];  // a copy: an awake call may grow the list
        if (e.awake) e.awake->Awake(component);
        if (e.update && !update) {
            update = true;
            UpdateHandle.TryAddTick(component);
        }
        if (e.worldFixedUpdate && !worldFixedUpdate) {
            worldFixedUpdate = true;
            WorldFixedUpdateHandle.TryAddTick(component);
        }
        if (e.fixedUpdate && !fixedUpdate) {
            fixedUpdate = true;
            FixeUpdateHandle.TryAddTick(component);
        }
        if (e.start && !start) {
            start = true;
            StartHandle.TryAddTick(component);
        }
    }
}

void TimeTick::UpdateTick() {
    {
        [[maybe_unused]] auto sample = _startMarker.Auto();
        StartHandle.Update();
    }
    {
        [[maybe_unused]] auto sample = _updateMarker.Auto();
        UpdateHandle.Update();
    }
    [[maybe_unused]] auto sample = _fixedUpdateMarker.Auto();
    _timer += MarletEngine::Time::DeltaTime();
    // The step is checked at creation but is a public field; a loop that cannot take
    // a step off the timer (a step below its precision, an infinite frame) stops
    // and drops what it cannot work off.
    if (!(WorldDeltaTime > 0.0f)) return;
    while (_timer > WorldDeltaTime) {
        WorldFixedUpdateHandle.Update();
        const float next = _timer - WorldDeltaTime;
        if (next == _timer) {
            _timer = 0.0f;
            break;
        }
        _timer = next;
    }
}

void TimeTick::FixedUpdateTick() {
    StartHandle.Update();
    FixeUpdateHandle.Update();
}

}  // namespace Norq::Game
