// One world ticking 100,000 entities, each with one component served by one IUpdate
// system, against a plain loop calling the same system method over a vector of the
// same components; and the enable/disable dispatch of an entity with 10 components.
// "allocs" is heap allocations per iteration (0 expected once warm).
//
// A thread is started and joined before the benchmarks: the game process has worker
// threads, so reference counts pay their atomic price here too.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "platform/core/type_builder.h"
#include "toolbox/world/lifetime.h"
#include "toolbox/world/world.h"

namespace {
// Compares a world tick with a plain loop over the same components, and times the dispatch caused
// by switching an entity or a component off and on. Systems are bound to component types through
// ComponentEventSystem, and the world's tick or a state change then calls them. Both the worlds
// and the bindings are reached through static functions, so each benchmark binds its systems
// before it creates entities and resets both sides when it ends.
std::atomic<long> g_allocations{0};
// Initialised before main runs the benchmarks. libstdc++ can skip atomic shared_ptr counting while
// a process has never started a thread, and that shortcut would flatter both sides.
const bool g_threaded = [] {
    std::thread([] {}).join();
    return true;
}();
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    // A bare count needs no ordering with other memory, so the relaxed increment keeps the
    // replacement cheap.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-size request becomes one byte, since malloc(0) may return null and that would be
    // thrown as bad_alloc.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace Norq::Bench {

using Game::ComponentBase;

class Mover : public ComponentBase {
    NORQ_OBJECT(Mover)
public:
    float position = 0.0f;
    float speed = 1.0f;
};

class MoveSystem : public Game::IUpdate {
    NORQ_OBJECT(MoveSystem)
public:
    void Update(ComponentBase& c) override {
        // The cast is unchecked, so this system may be bound only to Mover; bound to another
        // component type it would be undefined behaviour. Movers makes the only binding.
        auto& m = static_cast<Mover&>(c);
        m.position += m.speed;
    }
};

// Systems are bound per component type, so ten separate classes are needed to give one entity ten
// separately bound components. The classes are empty, which leaves only the dispatch to measure.
#define NORQ_BENCH_KEY(N)                     \
    class Key##N : public ComponentBase {     \
        NORQ_OBJECT(Key##N)                   \
    };
NORQ_BENCH_KEY(0)
NORQ_BENCH_KEY(1)
NORQ_BENCH_KEY(2)
NORQ_BENCH_KEY(3)
NORQ_BENCH_KEY(4)
NORQ_BENCH_KEY(5)
NORQ_BENCH_KEY(6)
NORQ_BENCH_KEY(7)
NORQ_BENCH_KEY(8)
NORQ_BENCH_KEY(9)
#undef NORQ_BENCH_KEY

class SwitchSystem : public Game::IEnable, public Game::IDisable {
    NORQ_OBJECT(SwitchSystem)
public:
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
    // One instance serves all the keys it is bound to, so the counts add up across classes:
    // reactivating an entity with ten of them adds 10 here.
    long enables = 0;
    long disables = 0;
};

}  // namespace Norq::Bench

NORQ_TYPE(Norq::Bench::Mover) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }
// No constructor is registered for the systems: the benchmarks create them with make_shared and
// hand over the instance, so the entry only names the interface served.
NORQ_TYPE(Norq::Bench::MoveSystem) { b.Interfaces<Norq::Game::IUpdate>(); }
NORQ_TYPE(Norq::Bench::SwitchSystem) { b.Interfaces<Norq::Game::IEnable, Norq::Game::IDisable>(); }
NORQ_TYPE(Norq::Bench::Key0) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }
NORQ_TYPE(Norq::Bench::Key1) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }
NORQ_TYPE(Norq::Bench::Key2) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }
NORQ_TYPE(Norq::Bench::Key3) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }
NORQ_TYPE(Norq::Bench::Key4) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }
NORQ_TYPE(Norq::Bench::Key5) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }
NORQ_TYPE(Norq::Bench::Key6) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }
NORQ_TYPE(Norq::Bench::Key7) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }
NORQ_TYPE(Norq::Bench::Key8) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }
NORQ_TYPE(Norq::Bench::Key9) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }

namespace Norq::Bench {
namespace {


void CountAllocations(benchmark::State& state, long before) {
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// The same world and components for both sides.
struct Movers {
    explicit Movers(int64_t count) {
        system = std::make_shared<MoveSystem>();
        // Bound before any entity exists, so every Mover added below finds its system in place.
        Game::ComponentEventSystem::AddSystemInstance(System::TypeOf<Mover>(), system);
        world = Game::World::Create("bench", 0.02f);
        components.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            components.push_back(world->CreateEntity()->AddComponent<Mover>());
        }
        // Run before callers take their allocation snapshot, so first-tick growth isn't counted as
        // a cost of each tick.
        Game::World::UpdateTick();  // the queues reach their size
    }
    // The members are released after this body, so the system, world and components held here
    // outlive the two resets.
    ~Movers() {
        Game::World::ResetForTests();
        Game::ComponentEventSystem::ResetForTests();
    }
    std::shared_ptr<MoveSystem> system;
    std::shared_ptr<Game::World> world;
    std::vector<std::shared_ptr<Mover>> components;
};

void WorldUpdateTick(benchmark::State& state) {
    Movers m(state.range(0));
    const long before = g_allocations.load();
    // The tick is static and names no world; it covers just these entities because the other
    // benchmarks reset their worlds when they end.
    for (auto _ : state) Game::World::UpdateTick();
    CountAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Reading one result after the loop keeps the position updates observable.
    benchmark::DoNotOptimize(m.components.front()->position);
}
BENCHMARK(WorldUpdateTick)->Arg(100000)->Arg(10000)->Arg(1000)->Unit(benchmark::kMicrosecond);

void PlainLoop(benchmark::State& state) {
    Movers m(state.range(0));
    // Goes through the interface, as a scheduler would, so that the gap to WorldUpdateTick shows
    // the world's bookkeeping and not a cheaper kind of call.
    Game::IUpdate* system = m.system.get();
    const long before = g_allocations.load();
    for (auto _ : state) {
        // Taken by reference: copying the shared_ptr would add two atomic count changes per
        // component to the baseline.
        for (const auto& c : m.components) system->Update(*c);
        // Treats all memory as read at this point, so the stores to position can't be merged
        // across iterations or dropped.
        benchmark::ClobberMemory();
    }
    CountAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PlainLoop)->Arg(100000)->Arg(10000)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Deactivating and reactivating an entity with 10 enabled components, each class
// with one enable/disable system: 20 dispatches per iteration.
void EntityActiveSwitch(benchmark::State& state) {
    auto system = std::make_shared<SwitchSystem>();
    const System::Type* keys[] = {System::TypeOf<Key0>(), System::TypeOf<Key1>(), System::TypeOf<Key2>(),
                                  System::TypeOf<Key3>(), System::TypeOf<Key4>(), System::TypeOf<Key5>(),
                                  System::TypeOf<Key6>(), System::TypeOf<Key7>(), System::TypeOf<Key8>(),
                                  System::TypeOf<Key9>()};
    // The same instance is bound to all ten types, and before the components are added below.
    for (const auto* key : keys) Game::ComponentEventSystem::AddSystemInstance(key, system);
    auto world = Game::World::Create("switch", 0.02f);
    auto entity = world->CreateEntity();
    entity->AddComponent<Key0>();
    entity->AddComponent<Key1>();
    entity->AddComponent<Key2>();
    entity->AddComponent<Key3>();
    entity->AddComponent<Key4>();
    entity->AddComponent<Key5>();
    entity->AddComponent<Key6>();
    entity->AddComponent<Key7>();
    entity->AddComponent<Key8>();
    entity->AddComponent<Key9>();
    const long before = g_allocations.load();
    for (auto _ : state) {
        // Off and then on, so each iteration ends in the state the next one starts from. Ten
        // components times two switches gives the 20 items reported below.
        entity->SetIsActive(false);
        entity->SetIsActive(true);
    }
    CountAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * 20);
    benchmark::DoNotOptimize(system->enables);
    // The library may call this function again with another iteration count. Without the resets
    // the next call would bind a second system to the same keys and run beside the old world.
    Game::World::ResetForTests();
    Game::ComponentEventSystem::ResetForTests();
}
BENCHMARK(EntityActiveSwitch);

// One component's Enabled flag back and forth: 2 dispatches per iteration.
void ComponentEnabledSwitch(benchmark::State& state) {
    auto system = std::make_shared<SwitchSystem>();
    Game::ComponentEventSystem::AddSystemInstance(System::TypeOf<Key0>(), system);
    auto world = Game::World::Create("switch", 0.02f);
    auto component = world->CreateEntity()->AddComponent<Key0>();
    const long before = g_allocations.load();
    for (auto _ : state) {
        // The reported time is for the pair, so halve it to compare one dispatch with the per-item
        // rate of EntityActiveSwitch.
        component->SetEnabled(false);
        component->SetEnabled(true);
    }
    CountAllocations(state, before);
    benchmark::DoNotOptimize(system->enables);
    Game::World::ResetForTests();
    Game::ComponentEventSystem::ResetForTests();
}
BENCHMARK(ComponentEnabledSwitch);

}  // namespace
}  // namespace Norq::Bench
