#pragma once
// Lifetime systems: objects (usually of the hot-update module) that implement one or
// more of the lifetime interfaces and are registered for one component class. The
// world calls them for every component of exactly that class (not of subclasses):
//
//   class MoveSystem : public IAwake, public IUpdate {
//       NORQ_OBJECT(MoveSystem)
//   public:
//       void Awake(ComponentBase& c) override { ... }
//       void Update(ComponentBase& c) override { static_cast<MoveComponent&>(c).Step(); }
//   };
//   ComponentEventSystem::AddSystemInstance(TypeOf<MoveComponent>(), std::make_shared<MoveSystem>());
//
// A component handed to a system stays alive for the length of the call, also when
// the system removes it; a system that keeps it takes System::SharedFrom(&c).

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/core/system.h"
#include "platform/core/type.h"
#include "toolbox/world/component_base.h"

namespace Norq::Game {

// Once, when the component is added to an entity of the world.
class IAwake : public virtual System::Object {
    NORQ_INTERFACE(IAwake)
public:
    virtual void Awake(ComponentBase& component) = 0;
};
// Once, by the first start pass after the component was added.
class IStart : public virtual System::Object {
    NORQ_INTERFACE(IStart)
public:
    virtual void Start(ComponentBase& component) = 0;
};
// Every frame.
class IUpdate : public virtual System::Object {
    NORQ_INTERFACE(IUpdate)
public:
    virtual void Update(ComponentBase& component) = 0;
};
// Every physics step.
class IFixedUpdate : public virtual System::Object {
    NORQ_INTERFACE(IFixedUpdate)
public:
    virtual void FixedUpdate(ComponentBase& component) = 0;
};
// Once per step of the world's own fixed-step loop.
class IWorldFixedUpdate : public virtual System::Object {
    NORQ_INTERFACE(IWorldFixedUpdate)
public:
    virtual void WorldUpdate(ComponentBase& component) = 0;
};
// The component became enabled while its entity is active, or the reverse.
class IEnable : public virtual System::Object {
    NORQ_INTERFACE(IEnable)
public:
    virtual void OnEnable() = 0;
};
class IDisable : public virtual System::Object {
    NORQ_INTERFACE(IDisable)
public:
    virtual void OnDisable() = 0;
};
// The component is unregistered from its world.
class IDispose : public virtual System::Object {
    NORQ_INTERFACE(IDispose)
public:
    virtual void OnDispose(ComponentBase& component) = 0;
};

// Marks a system class with the component class it serves (read by FindSystem).
class ComponentLifetimeSystemAttribute : public System::Attribute {
    NORQ_OBJECT(ComponentLifetimeSystemAttribute)
public:
    explicit ComponentLifetimeSystemAttribute(const System::Type* component) : component(component) {}
    const System::Type* component;
};

// Lifetime marks; nothing reads them.
class SystemLifetimeAttribute : public System::Attribute {
    NORQ_OBJECT(SystemLifetimeAttribute)
public:
    explicit SystemLifetimeAttribute(const System::Type* lifetimeType);
};
#define NORQ_LIFETIME_ATTRIBUTE(Name, Interface)                                        \
    class Name : public SystemLifetimeAttribute {                                       \
        NORQ_OBJECT(Name)                                                               \
    public:                                                                             \
        Name() : SystemLifetimeAttribute(System::TypeOf<Interface>()) {}                \
    };
NORQ_LIFETIME_ATTRIBUTE(AwakeAttribute, IAwake)
NORQ_LIFETIME_ATTRIBUTE(StartAttribute, IStart)
NORQ_LIFETIME_ATTRIBUTE(UpdateAttribute, IUpdate)
NORQ_LIFETIME_ATTRIBUTE(FixedUpdateAttribute, IFixedUpdate)
NORQ_LIFETIME_ATTRIBUTE(WorldFixedUpdateAttribute, IWorldFixedUpdate)
NORQ_LIFETIME_ATTRIBUTE(EnableAttribute, IEnable)
NORQ_LIFETIME_ATTRIBUTE(DisableAttribute, IDisable)
NORQ_LIFETIME_ATTRIBUTE(DisposeAttribute, IDispose)
#undef NORQ_LIFETIME_ATTRIBUTE

// The process-wide registry of systems by exact component class.
class ComponentEventSystem {
public:
    using SystemList = std::vector<System::ObjectPtr>;

    // Appends the system to the class's list (no duplicate check). True.
    static bool AddSystemInstance(const System::Type* componentType, System::ObjectPtr systemObject);
    // The list of a class, in registration order, or nullptr when it has none.
    static const SystemList* GetSystem(const System::Type* componentType);
    static const SystemList* GetSystem(const ComponentBase& component);
    // False when `type` has no ComponentLifetimeSystemAttribute; otherwise makes sure
    // a list exists for the marked component class (registering nothing) and is true.
    static bool FindSystem(const System::Type* type);

    // Tests: every list goes.
    static void ResetForTests();
};

namespace detail {

// A system with its interfaces, cast once when it is registered.
struct SystemEntry {
    IAwake* awake = nullptr;
    IStart* start = nullptr;
    IUpdate* update = nullptr;
    IFixedUpdate* fixedUpdate = nullptr;
    IWorldFixedUpdate* worldFixedUpdate = nullptr;
    IEnable* enable = nullptr;
    IDisable* disable = nullptr;
    IDispose* dispose = nullptr;
};

// What the world knows of one class: its component key and its systems, with one
// list per interface of the systems that implement it, in registration order.
// Records are never freed (components point at theirs), only emptied by the reset.
// Lists only grow while systems are added, so a walk by index over the count it
// started with sees the same systems even when one is added during the walk.
struct ComponentClass {
    const System::Type* type = nullptr;
    const System::Type* key = nullptr;  // found on first use
    bool listed = false;                // a list exists (it may be empty)
    std::vector<System::ObjectPtr> systems;
    std::vector<SystemEntry> entries;   // parallel to `systems`
    std::tuple<std::vector<IAwake*>, std::vector<IStart*>, std::vector<IUpdate*>, std::vector<IFixedUpdate*>,
               std::vector<IWorldFixedUpdate*>, std::vector<IEnable*>, std::vector<IDisable*>,
               std::vector<IDispose*>>
        casts;

    template <class I>
    const std::vector<I*>& SystemsOf() const {
        return std::get<std::vector<I*>>(casts);
    }
};

ComponentClass& ClassOf(const System::Type* type);
inline ComponentClass& ClassOf(const ComponentBase& component);
// The component key of a class: an argument error for a class not below ComponentBase.
const System::Type* ComponentKey(ComponentClass& cls);
inline const System::Type* ComponentKey(const System::Type* type) { return ComponentKey(ClassOf(type)); }

struct WorldAccess {
    static ComponentClass& Class(const ComponentBase& c) {
        if (c._class == nullptr) c._class = &ClassOf(c.GetType());
        return *c._class;
    }
    // The holding entity when it is still alive, else nullptr; no lock taken.
    static Norq::Game::Entity* EntityOf(const ComponentBase& c) {
        return c._entity.expired() ? nullptr : c._entityRaw;
    }
    // What a tick pass tests: the entity alive and active, the component enabled.
    static bool Due(const ComponentBase& c);  // time_tick.cpp
    static bool& Unregistering(ComponentBase& c) { return c._unregistering; }
    static void ClearEntity(ComponentBase& c) {
        c._entity.reset();
        c._entityRaw = nullptr;
        c._entityLive = c._entityActive = c._askEntity = false;
    }
};

inline ComponentClass& ClassOf(const ComponentBase& component) { return WorldAccess::Class(component); }

}  // namespace detail

}  // namespace Norq::Game
