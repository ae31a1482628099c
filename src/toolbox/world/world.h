#pragma once
// Worlds: named entities that register entities and components by instance id and
// tick the components through their lifetime systems. Worlds live in a process-wide
// registry, in creation order, for the whole run; WorldEngine (world_engine.h) ticks
// them every frame and physics step.
//
//   auto world = World::DefaultWorld();              // "default", fixed step 0.02 s
//   auto player = world->CreateEntity<Player>();
//   player->AddComponent<MoveComponent>();           // awake systems run here
//
// A component unregistered during a pass of this world's queues is released when the
// pass ends, so the pass and the systems it calls never hold a dangling component.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"
#include "toolbox/world/detail/id_map.h"
#include "toolbox/world/entity.h"
#include "toolbox/world/time_tick.h"

namespace Norq::Game {

class World : public Entity {
    NORQ_OBJECT(World)
    struct Key {};

public:
    using ComponentHook = TimeTick::ComponentHook;
    using AddToTickHook = TimeTick::AddToTickHook;

    World(Key, std::string name, float fixedUpdateDeltaTime);
    ~World() override;

    // A new world in the registry; its own World is itself. A name in use raises a
    // general error; a step that is not above 0 (or NaN) is argument-out-of-range.
    static std::shared_ptr<World> Create(const std::string& name, float fixedUpdateDeltaTime);
    // "default" with the step 0.02, created by the first read.
    static std::shared_ptr<World> DefaultWorld();
    static std::shared_ptr<World> GetWorld(std::string_view name);
    // Every world, in creation order.
    static const std::vector<std::shared_ptr<World>>& GameWorlds();
    // Every world's frame tick / physics-step tick, in creation order. A world created
    // meanwhile is ticked from the next call.
    static void UpdateTick();
    static void FixedUpdateTick();
    // Tests: every world goes, with the hook slots.
    static void ResetForTests();

    // Entities. Duplicate ids raise "重复的 Entity InstanceID  = {0}" (entity),
    // "重复的 Entity InstanceID = {0}" (id) or "重复的 Entity InstanceID" (class).
    std::shared_ptr<Entity> CreateEntity(std::shared_ptr<Entity> entity);
    // A non-zero id first replaces the entity's own.
    std::shared_ptr<Entity> CreateEntity(std::shared_ptr<Entity> entity, int64_t instanceID);
    // A plain entity; 0 keeps its drawn id.
    std::shared_ptr<Entity> CreateEntity(int64_t instanceID = 0);
    template <class T>
    std::shared_ptr<T> CreateEntity(int64_t instanceID = 0) {
        if (_entityMap.Contains(instanceID)) throw System::Exception("重复的 Entity InstanceID");
        auto entity = std::make_shared<T>();
        entity->SetWorld(System::SharedFrom(this));
        if (instanceID != 0) entity->SetInstanceID(instanceID);
        CreateEntity(std::static_pointer_cast<Entity>(entity));
        return entity;
    }
    std::shared_ptr<Entity> GetEntity(int64_t instanceID) const;
    // Invalid-cast when the entity is not a T.
    template <class T>
    std::shared_ptr<T> GetEntity(int64_t instanceID) const {
        auto e = GetEntity(instanceID);
        if (!e) return nullptr;
        auto t = std::dynamic_pointer_cast<T>(e);
        if (!t) throw System::InvalidCastException();
        return t;
    }
    // Disposes the entity, then its old id leaves the registry. Nothing for an empty
    // or disposed entity.
    void DestroyEntity(std::shared_ptr<Entity> entity);
    void DestroyEntity(int64_t instanceID);

    // Components (used by Entity). A registered id is the dictionary's duplicate-key
    // argument error.
    void AddEntityComponent(const std::shared_ptr<ComponentBase>& component);
    std::shared_ptr<ComponentBase> GetEntityComponent(int64_t componentInstanceID) const;
    template <class T>
    std::shared_ptr<T> GetEntityComponent(int64_t componentInstanceID) const {
        auto c = GetEntityComponent(componentInstanceID);
        if (!c) return nullptr;
        auto t = std::dynamic_pointer_cast<T>(c);
        if (!t) throw System::InvalidCastException();
        return t;
    }
    // The dispose systems, then the component's Dispose, then the id leaves the
    // registry. Nothing for an id not registered.
    void RemoveEntityComponent(int64_t componentInstanceID);
    // The enable (true) or disable (false) systems of the component's class.
    void InvokeComponentActiveEvent(bool value, const ComponentBase& component);

    const std::shared_ptr<TimeTick>& GetTimeTick() const { return _timeTick; }

    // The step the world was created with; changing it does not change the tick's.
    float DeltaTime;

    // Slots for the hot-update module; nothing here sets or calls them.
    static AddToTickHook OnHotfixComponentAddToTick;
    static ComponentHook OnHotfixAwakeTick, OnHotfixStartTick, OnHotfixUpdateTick, OnHotfixFixedUpdateTick,
        OnHotfixLastUpdateTick, OnHotfixWorldUpdateTick, OnHotfixNetTickUpdateTick, OnStartTickUpdateTick;

private:
    friend class ComponentBuffer;

    // Held while a pass of this world runs: removed components wait for its end.
    class PassScope {
    public:
        explicit PassScope(World& w) : w_(w) { ++w_._passDepth; }
        ~PassScope() {
            if (--w_._passDepth == 0 && !w_._released.empty()) w_.ReleaseRemoved();
        }
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;

    private:
        World& w_;
    };
    void ReleaseRemoved() noexcept;

    detail::IdMap<Entity> _entityMap;
    detail::IdMap<ComponentBase> _componentMap;
    std::shared_ptr<TimeTick> _timeTick;
    int32_t _passDepth = 0;
    std::vector<std::shared_ptr<ComponentBase>> _released;
};

// Helpers that create children in the entity's world.
class EntityExtension {
public:
    // A plain entity with that id (0: its own), adopted by `self`.
    static std::shared_ptr<Entity> AddChild(const std::shared_ptr<Entity>& self, int64_t id);
    template <class T>
    static std::shared_ptr<T> AddChild(const std::shared_ptr<Entity>& self, int64_t id = 0) {
        auto child = WorldOf(self)->template CreateEntity<T>(id);
        self->AddChild(child);
        return child;
    }

private:
    // Invalid-operation for an entity in no world.
    static std::shared_ptr<World> WorldOf(const std::shared_ptr<Entity>& self);
};

}  // namespace Norq::Game
