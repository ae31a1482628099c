#pragma once
// Components of the entity model. A component is held by at most one entity, under
// its component key (the class below ComponentBase on its chain of bases), and is
// registered in that entity's world by instance id. Behaviour lives in the lifetime
// systems registered for its class (lifetime.h), not in the component.
//
// Every component class needs a type record whose base is its C++ base:
//   NORQ_TYPE(Hotfix::MoveComponent) { b.Base<Norq::Game::ComponentBase>().Ctor<>(); }

#include <memory>

#include "toolbox/world/base_object.h"

namespace Norq::Game {

class Entity;
class World;
namespace detail {
struct ComponentClass;
struct WorldAccess;
}  // namespace detail

class IComponent : public virtual System::Object {
    NORQ_INTERFACE(IComponent)
public:
    virtual std::shared_ptr<Norq::Game::Entity> Entity() const = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool value) = 0;
};

class ComponentBase : public BaseObject, public IComponent {
    NORQ_OBJECT(ComponentBase)
public:
    ComponentBase();
    ~ComponentBase() override;

    // Sets the id to 0 and clears the entity link (the world calls it when the
    // component is unregistered, after the dispose systems ran).
    void Dispose() override;

    // The entity that holds the component; empty when none does.
    std::shared_ptr<Norq::Game::Entity> Entity() const override;
    // Set by Entity::AddComponent.
    void SetEntity(const std::shared_ptr<Norq::Game::Entity>& entity);

    bool Enabled() const override { return _enabled; }
    // A change runs the world's enable or disable dispatch when the entity is active;
    // otherwise (inactive entity, no entity) only the flag changes.
    void SetEnabled(bool value) override;

private:
    friend class Norq::Game::Entity;
    friend struct detail::WorldAccess;

    // What every tick pass reads comes first, near the object's start. The back link
    // is weak; the raw pointer spares the tick a lock (valid while the weak link has
    // not expired).
    Norq::Game::Entity* _entityRaw = nullptr;
    // The record of the run-time class, found on first use.
    mutable detail::ComponentClass* _class = nullptr;
    bool _enabled = true;
    bool _unregistering = false;  // its dispose systems are running
    // The tick's view of the entity, so a pass never loads it: linked to an entity
    // that is alive (the entity clears it when it goes), that entity's stored active
    // flag, and whether its class overrides IsActive (then the tick asks it).
    bool _entityLive = false;
    bool _entityActive = false;
    bool _askEntity = false;
    std::weak_ptr<Norq::Game::Entity> _entity;
};

}  // namespace Norq::Game
