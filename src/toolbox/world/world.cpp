/*
 * Keeps a process-wide list of worlds and gives the frame and physics passes a walk over it.
 * Inside one world, two id maps own the entities and components, and a TimeTick built with the
 * world receives each component once it is registered. Removal runs the dispose systems, then
 * Dispose, then takes the id out of the map; during a pass the last reference is parked in
 * _released until the pass depth is back at 0. Systems may call back into this code at nearly
 * every step, so loops work on saved counts and shared_ptr copies instead of iterators.
 */
#include "toolbox/world/world.h"

#include <cmath>

#include "platform/core/format.h"
#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Game::World) { b.Base<Norq::Game::Entity>(); }

namespace Norq::Game {

namespace {

// The default world sits in both fields: Create lists it in worlds, and DefaultWorld keeps a
// second reference.
struct Registry {
    std::vector<std::shared_ptr<World>> worlds;  // creation order
    std::shared_ptr<World> defaultWorld;
};

// The static is built on the first call, so code running during static initialisation elsewhere
// can already use the registry.
Registry& Worlds() {
    static Registry registry;
    return registry;
}

[[noreturn]] void ThrowDuplicateKey(int64_t id) {
    throw System::ArgumentException(System::Format("An item with the same key has already been added. Key: {0}", id));
}

}  // namespace

World::AddToTickHook World::OnHotfixComponentAddToTick;
World::ComponentHook World::OnHotfixAwakeTick;
World::ComponentHook World::OnHotfixStartTick;
World::ComponentHook World::OnHotfixUpdateTick;
World::ComponentHook World::OnHotfixFixedUpdateTick;
World::ComponentHook World::OnHotfixLastUpdateTick;
World::ComponentHook World::OnHotfixWorldUpdateTick;
World::ComponentHook World::OnHotfixNetTickUpdateTick;
World::ComponentHook World::OnStartTickUpdateTick;

// TimeTick gets a raw pointer to a world still under construction. No shared_ptr to the world
// exists yet, so the self link has to wait for Create.
World::World(Key, std::string name, float fixedUpdateDeltaTime)
    : DeltaTime(fixedUpdateDeltaTime), _timeTick(std::make_shared<TimeTick>(fixedUpdateDeltaTime, this)) {
    SetName(std::move(name));
}

World::~World() = default;

// ---- the registry ----

std::shared_ptr<World> World::Create(const std::string& name, float fixedUpdateDeltaTime) {
    // A step of 0, below 0 or NaN would never leave the fixed-step loop.
    if (!(fixedUpdateDeltaTime > 0.0f)) {
        throw System::ArgumentOutOfRangeException("fixedUpdateDeltaTime",
                                                  "The fixed step of a world must be above 0 seconds.");
    }
    // Names are unique because GetWorld returns the first match. The test comes before
    // construction, so a refused name leaves the registry unchanged.
    if (GetWorld(name)) throw System::Exception();
    auto world = std::make_shared<World>(Key{}, name, fixedUpdateDeltaTime);
    world->SetWorld(world);  // its own world: a weak link, no cycle
    Worlds().worlds.push_back(world);
    return world;
}

std::shared_ptr<World> World::DefaultWorld() {
    auto& r = Worlds();
    // Goes through Create, so the name "default" is taken from then on and the world is ticked
    // along with the others.
    if (!r.defaultWorld) r.defaultWorld = Create("default", 0.02f);
    return r.defaultWorld;
}

std::shared_ptr<World> World::GetWorld(std::string_view name) {
    for (const auto& w : Worlds().worlds) {
        if (w->Name() == name) return w;
    }
    return nullptr;
}

const std::vector<std::shared_ptr<World>>& World::GameWorlds() { return Worlds().worlds; }

void World::UpdateTick() {
    // This refers to the live vector, not a copy. With 2 worlds at the start and a third created
    // by a system, count stays 2 and the third waits; if the list is emptied midway, the second
    // loop test ends the walk.
    const auto& worlds = Worlds().worlds;
    // By index over the count at the start: a system may create a world.
    const size_t count = worlds.size();
    for (size_t i = 0; i < count && i < worlds.size(); ++i) {
        // The copy keeps the world alive through its tick and stays valid when a push_back moves
        // the vector's storage.
        const std::shared_ptr<World> world = worlds[i];
        world->_timeTick->UpdateTick();
    }
}

void World::FixedUpdateTick() {
    const auto& worlds = Worlds().worlds;
    const size_t count = worlds.size();
    for (size_t i = 0; i < count && i < worlds.size(); ++i) {
        const std::shared_ptr<World> world = worlds[i];
        world->_timeTick->FixedUpdateTick();
    }
}

void World::ResetForTests() {
    auto& r = Worlds();
    // The worlds move to a local that dies at the end of the function, so their destructors run
    // with the registry empty and the hooks cleared.
    auto worlds = std::move(r.worlds);
    r.worlds.clear();
    r.defaultWorld.reset();
    // World::ComponentHook is an alias of the TimeTick type, so one pointer list covers the slots
    // of both classes. The two add-to-tick slots have another type and are cleared separately
    // below.
    for (auto* hook : {&OnHotfixAwakeTick, &OnHotfixStartTick, &OnHotfixUpdateTick, &OnHotfixFixedUpdateTick,
                       &OnHotfixLastUpdateTick, &OnHotfixWorldUpdateTick, &OnHotfixNetTickUpdateTick,
                       &OnStartTickUpdateTick, &TimeTick::OnHotfixAwakeTick, &TimeTick::OnHotfixStartTick,
                       &TimeTick::OnHotfixUpdateTick, &TimeTick::OnHotfixFixedUpdateTick,
                       &TimeTick::OnHotfixLastUpdateTick, &TimeTick::OnHotfixWorldUpdateTick,
                       &TimeTick::OnHotfixNetTickUpdateTick, &TimeTick::OnStartTickUpdateTick}) {
        *hook = nullptr;
    }
    OnHotfixComponentAddToTick = nullptr;
    TimeTick::OnHotfixComponentAddToTick = nullptr;
}

// ---- entities ----

std::shared_ptr<Entity> World::CreateEntity(std::shared_ptr<Entity> entity) {
    if (!entity) throw System::ArgumentNullException("entity");
    const int64_t id = entity->InstanceID();
    // Tested before SetWorld, so an entity refused for its id keeps the world it had.
    if (_entityMap.Contains(id)) throw System::Exception(System::Format("重复的 Entity InstanceID  = {0}", id));
    entity->SetWorld(System::SharedFrom(this));
    _entityMap.TryAdd(id, entity);
    return entity;
}

std::shared_ptr<Entity> World::CreateEntity(std::shared_ptr<Entity> entity, int64_t instanceID) {
    if (!entity) throw System::ArgumentNullException("entity");
    // The id changes before the duplicate test in the overload below: with 7 already taken, the
    // call throws and the entity is left carrying 7.
    if (instanceID != 0) entity->SetInstanceID(instanceID);
    return CreateEntity(std::move(entity));
}

std::shared_ptr<Entity> World::CreateEntity(int64_t instanceID) {
    // Refuses a taken id before an entity is built. The final id, which for 0 is the drawn one, is
    // tested again in the entity overload.
    if (_entityMap.Contains(instanceID)) {
        throw System::Exception(System::Format("重复的 Entity InstanceID = {0}", instanceID));
    }
    auto entity = std::make_shared<Entity>();
    if (instanceID != 0) entity->SetInstanceID(instanceID);
    return CreateEntity(std::move(entity));
}

std::shared_ptr<Entity> World::GetEntity(int64_t instanceID) const {
    const auto* e = _entityMap.FindShared(instanceID);
    return e ? *e : nullptr;
}

void World::DestroyEntity(std::shared_ptr<Entity> entity) {
    if (!entity || entity->InstanceID() == 0) return;
    // Read before Dispose, since id 0 marks a disposed entity and the map entry is still under the
    // old id.
    const int64_t id = entity->InstanceID();
    entity->Dispose();
    // Only this entity's entry: another one may sit under the id meanwhile.
    _entityMap.Remove(id, entity.get());
}

// An unknown id gives a null entity, which the other overload ignores.
void World::DestroyEntity(int64_t instanceID) { DestroyEntity(GetEntity(instanceID)); }

// ---- components ----

void World::AddEntityComponent(const std::shared_ptr<ComponentBase>& component) {
    if (!component) throw System::ArgumentNullException("component");
    const std::shared_ptr<ComponentBase> keep = component;  // the awake systems may drop the caller's
    // Registered before it is ticked, so awake systems can already find the component by its id.
    if (!_componentMap.TryAdd(keep->InstanceID(), keep)) ThrowDuplicateKey(keep->InstanceID());
    _timeTick->AddToTick(*keep);
}

std::shared_ptr<ComponentBase> World::GetEntityComponent(int64_t componentInstanceID) const {
    const auto* c = _componentMap.FindShared(componentInstanceID);
    return c ? *c : nullptr;
}

void World::RemoveEntityComponent(int64_t componentInstanceID) {
    const auto* slot = _componentMap.FindShared(componentInstanceID);
    if (!slot) return;
    // A copy of the pointer, not the slot: dispose systems may change the map, and the component
    // must outlive its own entry.
    std::shared_ptr<ComponentBase> component = *slot;
    // A dispose system may unregister the component again (directly, or by removing
    // it from its entity): that inner call does nothing rather than recurse.
    bool& unregistering = detail::WorldAccess::Unregistering(*component);
    if (unregistering) return;
    {
        unregistering = true;
        // Clears the flag even when a dispose system throws. The component then stays registered,
        // since Dispose and Remove are skipped, and a later call can try again.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{unregistering};
        const auto& systems = detail::ClassOf(*component).SystemsOf<IDispose>();
        const size_t count = systems.size();
        for (size_t i = 0; i < count && i < systems.size(); ++i) systems[i]->OnDispose(*component);
    }
    component->Dispose();
    // Uses the id passed in, not one read after Dispose, and the pointer, so that a different
    // component now under this id stays.
    _componentMap.Remove(componentInstanceID, component.get());
    // A pass of this world may still be using it: it goes when the pass ends.
    if (_passDepth > 0) _released.push_back(std::move(component));
}

void World::InvokeComponentActiveEvent(bool value, const ComponentBase& component) {
    // The component is not touched after the first call: a system may drop it.
    const detail::ComponentClass& cls = detail::ClassOf(component);
    if (value) {
        const auto& systems = cls.SystemsOf<IEnable>();
        const size_t count = systems.size();
        for (size_t i = 0; i < count && i < systems.size(); ++i) systems[i]->OnEnable();
    } else {
        const auto& systems = cls.SystemsOf<IDisable>();
        const size_t count = systems.size();
        for (size_t i = 0; i < count && i < systems.size(); ++i) systems[i]->OnDisable();
    }
}

void World::ReleaseRemoved() noexcept {
    // One at a time: a component's destructor may release more.
    while (!_released.empty()) {
        // Taken out of the vector before it is destroyed at the end of the iteration, so a
        // destructor that calls back finds _released in a consistent state.
        std::shared_ptr<ComponentBase> last = std::move(_released.back());
        _released.pop_back();
    }
}

// ---- EntityExtension ----

std::shared_ptr<World> EntityExtension::WorldOf(const std::shared_ptr<Entity>& self) {
    if (!self) throw System::ArgumentNullException("self");
    auto world = self->World();
    if (!world) throw System::InvalidOperationException("The entity belongs to no world.");
    return world;
}

std::shared_ptr<Entity> EntityExtension::AddChild(const std::shared_ptr<Entity>& self, int64_t id) {
    // The child is registered before it is adopted, so a duplicate id throws while self's children
    // are still unchanged.
    auto child = WorldOf(self)->CreateEntity(id);
    self->AddChild(child);
    return child;
}

}  // namespace Norq::Game
