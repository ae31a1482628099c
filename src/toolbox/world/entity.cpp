/*
 * Keeps an entity's component map, its child list and the world's registry in step. A component
 * being added is linked, filed in the map and then registered, so that systems run by the
 * registration find it in place; disposal unregisters the components first, then destroys the
 * children, and clears the id and parent link last. Dispatches and event listeners may change the
 * lists or drop the entity midway, so walks follow insertion numbers and versions, and methods
 * that call out hold the entity by a shared pointer.
 */
#include "toolbox/world/entity.h"

#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "toolbox/world/detail/stable_walk.h"
#include "toolbox/world/lifetime.h"
#include "toolbox/world/world.h"

NORQ_TYPE(Norq::Game::IComponent) {}
NORQ_TYPE(Norq::Game::ComponentBase) { b.Base<Norq::Game::BaseObject>().Interfaces<Norq::Game::IComponent>().Ctor<>(); }
NORQ_TYPE(Norq::Game::Entity) { b.Base<Norq::Game::BaseObject>().Ctor<>(); }

namespace Norq::Game {

using detail::WorldAccess;

// ---- ComponentBase ----

ComponentBase::ComponentBase() = default;
ComponentBase::~ComponentBase() = default;

void ComponentBase::Dispose() {
    BaseObject::Dispose();
    WorldAccess::ClearEntity(*this);
}

std::shared_ptr<Entity> ComponentBase::Entity() const { return _entity.lock(); }

// Takes a snapshot of the entity's activity for the tick; SetIsActive must refresh it later. An
// empty pointer leaves the raw link null and all three flags false.
void ComponentBase::SetEntity(const std::shared_ptr<Norq::Game::Entity>& entity) {
    _entity = entity;
    _entityRaw = entity.get();
    _entityLive = entity != nullptr;
    _entityActive = entity && entity->_active;
    _askEntity = entity && entity->OverridesIsActive();
}

void ComponentBase::SetEnabled(bool value) {
    if (value == _enabled) return;
    // Stored before the dispatch, so callees read the new value here, whereas Entity::SetIsActive
    // stores its flag last.
    _enabled = value;
    auto entity = _entity.lock();
    if (!entity || !entity->IsActive()) return;
    if (auto world = entity->World()) world->InvokeComponentActiveEvent(value, *this);
}

// ---- Entity ----

Entity::Entity() = default;

Entity::~Entity() {
    // Its components may outlive it in the world's registry: the tick must not count
    // them as held any more.
    for (auto& [key, c] : _componentBaseMap._entries) {
        // Weak links to this entity have already expired inside its destructor, so the raw pointer
        // tells whether the component still points here.
        if (c->_entityRaw == this) c->_entityLive = false;
    }
}

bool Entity::OverridesIsActive() const {
#if defined(__GNUC__) && !defined(__clang__)
    // g++ reads the final overrider out of a bound member pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using Read = bool (*)(const Entity*);
    // Compares the function a virtual call would reach with Entity's own; when they are equal, the
    // cached flag can stand in for the call.
    return (Read)(this->*(&Entity::IsActive)) != (Read)(&Entity::IsActive);
#pragma GCC diagnostic pop
#else
    return true;  // no way to tell: always ask
#endif
}

std::shared_ptr<World> Entity::World() const { return _world.lock(); }

void Entity::SetWorld(const std::shared_ptr<Norq::Game::World>& world) {
    if (!world || !Live(world) || world == _world.lock()) return;
    _world = world;
}

template <class F>
void Entity::WalkComponents(F&& f) {
    // The end number is passed by value, so a component added during the walk is numbered past it
    // and not visited. With numbers 0, 1, 2, if f erases entry 0, the search for the first number
    // above 0 gives index 0 again, now holding number 1, and nothing is skipped.
    detail::StableWalk(_componentBaseMap._seqs, _componentBaseMap._version, _componentBaseMap._nextSeq,
                       [&](size_t i) { f(_componentBaseMap._entries[i].second); });
}

// Both vectors must lose the same index and the version must change, or a running walk would step
// over the entry that moved into the gap.
void Entity::EraseComponentAt(size_t index) {
    auto& map = _componentBaseMap;
    map._entries.erase(map._entries.begin() + static_cast<std::ptrdiff_t>(index));
    map._seqs.erase(map._seqs.begin() + static_cast<std::ptrdiff_t>(index));
    ++map._version;
}

void Entity::UnlinkIfLeft(ComponentBase& c) {
    // A component that now points to another entity, or is still in this map, keeps its link.
    if (c._entityRaw == this && !_componentBaseMap.Holds(&c)) WorldAccess::ClearEntity(c);
}

void Entity::ClearMap() {
    auto& map = _componentBaseMap;
    if (map._entries.empty()) return;
    // Moved out first: releasing a component may run code that reaches this entity.
    auto entries = std::move(map._entries);
    map._entries.clear();
    map._seqs.clear();
    ++map._version;
    for (auto& [key, c] : entries) UnlinkIfLeft(*c);
}

void Entity::SetIsActive(bool value) {
    if (value == _active) return;
    const auto self = weak_from_this().lock();  // callees may destroy this entity
    // Without a world no dispatch runs, but the children and the flags below still change.
    if (auto world = _world.lock()) {
        WalkComponents([&](const std::shared_ptr<ComponentBase>& c) {
            ComponentBase& component = *c;  // held by the map for this call
            if (component.Enabled()) world->InvokeComponentActiveEvent(value, component);
        });
    }
    // The child is copied into its own pointer, because a callee may erase it from the list during
    // the call.
    detail::StableWalk(_childSeqs, _childrenVersion, _nextChildSeq,
                       [&](size_t i) { std::shared_ptr<Entity>(_childrenEntitys[i])->SetIsActive(value); });
    _active = value;
    for (auto& [key, c] : _componentBaseMap._entries) {
        if (c->_entityRaw == this) c->_entityActive = value;
    }
}

std::shared_ptr<ComponentBase> Entity::AddComponent(std::shared_ptr<ComponentBase> component) {
    if (!component) throw System::ArgumentNullException("component");
    // The key comes from the run-time class: if B derives from A and A from ComponentBase, both
    // file under A, so an entity holding a B refuses an A.
    const System::Type* key = detail::ComponentKey(detail::ClassOf(*component));
    // Every check before the link is set: a refused component claims no entity.
    if (_componentBaseMap.ContainsKey(key)) {
        throw System::Exception("当前Component （" + key->FullName() + "） 已拥有!");
    }
    if (WorldAccess::EntityOf(*component) != nullptr) {
        throw System::InvalidOperationException("The component is held by another entity.");
    }
    auto world = _world.lock();
    if (!world) throw System::InvalidOperationException("The entity belongs to no world.");
    // Ids can be set by hand through SetInstanceID, so a clash is possible; it is caught before
    // the map or the link changes.
    if (world->GetEntityComponent(component->InstanceID())) {
        throw System::ArgumentException(
            System::Format("An item with the same key has already been added. Key: {0}", component->InstanceID()));
    }
    const auto self = System::SharedFrom(this);  // the awake systems may destroy this entity
    component->SetEntity(self);
    auto& map = _componentBaseMap;
    map._entries.emplace_back(key, component);
    map._seqs.push_back(map._nextSeq++);
    ++map._version;
    // An awake system may already remove the component again; the parameter keeps it alive for the
    // event and the return.
    world->AddEntityComponent(component);
    AddComponentEvent.Invoke(component);
    return component;
}

std::shared_ptr<ComponentBase> Entity::GetComponent(const System::Type* type) const {
    return _componentBaseMap.Get(detail::ComponentKey(type));
}

void Entity::RemoveAllComponent() {
    const auto self = weak_from_this().lock();
    // Taken by value, so the component outlives its map entry if a callee erases it. Listeners run
    // after the unregistration here, but before it in RemoveComponent.
    WalkComponents([&](std::shared_ptr<ComponentBase> c) {
        if (auto world = _world.lock()) world->RemoveEntityComponent(c->InstanceID());
        RemoveComponentEvent.Invoke(c);
    });
    ClearMap();
}

void Entity::RemoveComponent(const std::shared_ptr<ComponentBase>& component) {
    if (!component) throw System::ArgumentNullException("component");
    RemoveComponent(component->GetType());
}

void Entity::RemoveComponent(const System::Type* type) {
    std::shared_ptr<ComponentBase> c = GetComponent(type);
    if (!c) return;
    auto& entries = _componentBaseMap._entries;
    size_t index = 0;
    while (index < entries.size() && entries[index].second != c) ++index;
    if (index == entries.size()) return;
    const auto self = weak_from_this().lock();
    // Off the map the component no longer hears of the entity's activity: until it is
    // unlinked the tick asks the entity itself (held by `self` meanwhile).
    c->_askEntity = true;
    EraseComponentAt(index);
    RemoveComponentEvent.Invoke(c);
    if (auto world = _world.lock()) world->RemoveEntityComponent(c->InstanceID());
    // With no world, nothing has disposed the component, so its link to this entity is dropped
    // here.
    UnlinkIfLeft(*c);
}

std::shared_ptr<Entity> Entity::AddChild(std::shared_ptr<Entity> entity) {
    if (!entity) throw System::ArgumentNullException("entity");
    auto self = System::SharedFrom(this);
    // The by-value parameter keeps the child alive while its old parent, perhaps its last other
    // holder, lets go of it.
    if (auto old = entity->_parent.lock(); old && old != self) old->RemoveChild(entity);
    entity->_parent = self;
    _childrenEntitys.push_back(entity);
    _childSeqs.push_back(_nextChildSeq++);
    ++_childrenVersion;
    return entity;
}

void Entity::set_Parent(const std::shared_ptr<Entity>& parent) {
    if (auto current = _parent.lock(); current && current != parent) current->RemoveChild(System::SharedFrom(this));
    _parent = parent;
}

void Entity::SetParent(int64_t entityId) {
    auto world = _world.lock();
    if (!world) return;
    if (auto parent = world->GetEntity(entityId)) parent->AddChild(System::SharedFrom(this));
}

void Entity::SetParent(const std::shared_ptr<Entity>& entity) {
    if (entity) entity->AddChild(System::SharedFrom(this));
}

std::shared_ptr<Entity> Entity::GetChild(int32_t index) const {
    // Tested before the cast: -1 as size_t is a huge value and would raise the other error.
    if (index < 0) throw System::ArgumentOutOfRangeException("index");
    if (static_cast<size_t>(index) >= _childrenEntitys.size()) throw System::IndexOutOfRangeException();
    return _childrenEntitys[static_cast<size_t>(index)];
}

void Entity::EraseChildAt(size_t index) {
    // The child may go with its entry, so the list is consistent before it does.
    std::shared_ptr<Entity> child = std::move(_childrenEntitys[index]);
    _childrenEntitys.erase(_childrenEntitys.begin() + static_cast<std::ptrdiff_t>(index));
    _childSeqs.erase(_childSeqs.begin() + static_cast<std::ptrdiff_t>(index));
    ++_childrenVersion;
}

void Entity::RemoveChild(const std::shared_ptr<Entity>& entity) {
    for (size_t i = 0; i < _childrenEntitys.size(); ++i) {
        if (_childrenEntitys[i] == entity) {
            EraseChildAt(i);
            return;
        }
    }
}

// Erases from the back, so no entry has to shift, and tests the list afresh each time because a
// released child may change it.
void Entity::RemoveAllChild() {
    while (!_childrenEntitys.empty()) EraseChildAt(_childrenEntitys.size() - 1);
}

void Entity::Dispose() {
    // A callee of the cascade (a dispose system, a child's hook) may destroy this
    // entity again: that inner call does nothing rather than recurse without end.
    if (InstanceID() == 0 || _disposing) return;
    const auto self = weak_from_this().lock();
    // Resets the flag on every way out, exceptions included. Declared after self, it is destroyed
    // first, while self still holds the entity.
    struct Disposing {
        bool& flag;
        explicit Disposing(bool& f) : flag(f) { flag = true; }
        ~Disposing() { flag = false; }
    } disposing(_disposing);
    OnEntityDispose();
    WalkComponents([&](const std::shared_ptr<ComponentBase>& c) {
        if (auto world = _world.lock()) world->RemoveEntityComponent(c->InstanceID());
    });
    // A copy, since destroying a child may change the live list; the RemoveChild below does
    // nothing for one that has already left.
    const std::vector<std::shared_ptr<Entity>> children = _childrenEntitys;
    for (const auto& child : children) {
        // Locked again for each child, as a callee may have let the world go; the child is then
        // disposed directly.
        if (auto world = _world.lock()) {
            world->DestroyEntity(child);
        } else {
            child->Dispose();
        }
        RemoveChild(child);
    }
    // The walk above only unregistered the components; entries still in the map are released here.
    ClearMap();
    while (!_childrenEntitys.empty()) EraseChildAt(_childrenEntitys.size() - 1);
    // The id stays set until this point, so callees of the cascade still see a live entity, and
    // _disposing is what stops re-entry until then.
    BaseObject::Dispose();
    _parent.reset();
}

}  // namespace Norq::Game
