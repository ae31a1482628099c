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

ComponentBuffer::ComponentBuffer(Norq::Game::World* world, bool isLoopBuffer)
    : _world(world), _isLoopBuffer(isLoopBuffer) {}

void ComponentBuffer::Update() {
    World::PassScope pass(*_world);
    const auto& registry = _world->_componentMap;
    // A system may run this pass again inside its call (a nested tick): the inner
    // pass takes entries this one counted, so it stops when the queue runs dry.
    for (size_t n = _updatePool.Count(); n > 0 && _updatePool.Count() > 0; --n) {
        // Ids come in insertion order and land anywhere in the registry: start loading
        // the slot of an entry ahead, so those misses overlap.
        if (n > kSlotsAhead) registry.Prefetch(_updatePool.Peek(kSlotsAhead), _updatePool.PeekHint(kSlotsAhead));
        // Nearer, that slot is loaded: start loading its component (a hint only; an
        // entry is resolved at its turn, and a prefetch reads nothing).
        if (n > kComponentsAhead) {
            if (const ComponentBase* ahead =
                    registry.PeekAt(_updatePool.Peek(kComponentsAhead), _updatePool.PeekHint(kComponentsAhead))) {
                __builtin_prefetch(ahead);
                __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
            }
        }
        // Each id keeps the registry slot it was last found in: in the steady state a
        // lookup is one load and a compare, with no hash and no probe to mispredict.
        size_t slot;
        const int64_t id = _updatePool.Dequeue(slot);
        ComponentBase* c = registry.Find(id, slot);
        if (c == nullptr) continue;
        Entity* entity = detail::WorldAccess::EntityOf(*c);
        if (entity != nullptr && entity->IsActive() && c->Enabled()) OnUpdate(*c);
        // Not reached when the call threw: that entry leaves a looping queue.
        if (_isLoopBuffer) _updatePool2.Enqueue(id, slot);
    }
    if (_isLoopBuffer) swap(_updatePool, _updatePool2);
}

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
