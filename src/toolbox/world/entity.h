#pragma once
// Entities: at most one component per component key, an ordered list of children
// and a parent. The world owns its entities and components; an entity's map and
// child list hold theirs too, while the parent and world links are weak back links
// (a world is its own world).
//
// Entity operations call out (lifetime systems, event listeners). They walk their
// component map and child list over a copy taken at the start and skip what left
// meanwhile, so a callee may add, remove or destroy anything, this entity included.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "toolbox/event/norq_event.h"
#include "toolbox/world/component_base.h"

namespace Norq::Game {

// The component map of an entity, in insertion order: (component key, component).
class ComponentMap {
public:
    using Entry = std::pair<const System::Type*, std::shared_ptr<ComponentBase>>;

    int32_t Count() const { return static_cast<int32_t>(_entries.size()); }
    bool ContainsKey(const System::Type* key) const { return Find(key) != nullptr; }
    // The component under a key, or empty.
    std::shared_ptr<ComponentBase> Get(const System::Type* key) const {
        const Entry* e = Find(key);
        return e ? e->second : nullptr;
    }
    auto begin() const { return _entries.cbegin(); }
    auto end() const { return _entries.cend(); }

private:
    friend class Entity;
    const Entry* Find(const System::Type* key) const {
        for (const Entry& e : _entries) {
            if (e.first == key) return &e;
        }
        return nullptr;
    }
    bool Holds(const ComponentBase* c) const {
        for (const Entry& e : _entries) {
            if (e.second.get() == c) return true;
        }
        return false;
    }

    std::vector<Entry> _entries;
    // Walks over the map follow entries by these insertion numbers (detail/stable_walk.h).
    std::vector<uint64_t> _seqs;
    uint64_t _nextSeq = 0;
    uint32_t _version = 0;  // changes with every add and removal
};

class Entity : public BaseObject {
    NORQ_OBJECT(Entity)
    friend class ComponentBase;
    bool _active = true;
    bool _disposing = false;

public:
    using ComponentEvent = NorqEvent<std::shared_ptr<ComponentBase>>;

    Entity();
    ~Entity() override;

    // Through a World pointer write w->Entity::World() (the class name hides it there).
    std::shared_ptr<Norq::Game::World> World() const;
    // Ignores an empty world, the current one and a disposed one.
    void SetWorld(const std::shared_ptr<Norq::Game::World>& world);

    const ComponentMap& ComponentBaseMap() const { return _componentBaseMap; }

    virtual bool IsActive() const { return _active; }
    // A change runs, in map order, the enable or disable dispatch of every enabled
    // component, then sets the children (in list order) to the same value; the flag
    // is stored last, so the dispatches still read the old value.
    virtual void SetIsActive(bool value);

    // The component of T's key when there is one (invalid-cast when it is not a T),
    // else a new T added to this entity.
    template <class T>
    std::shared_ptr<T> AddComponent() {
        if (auto held = GetComponent<T>()) return held;
        auto component = std::make_shared<T>();
        AddComponent(std::static_pointer_cast<ComponentBase>(component));
        return component;
    }
    // Links the component, files it under its key and registers it in the entity's
    // world (awake systems run, tick queues joined), then raises AddComponentEvent.
    // A taken key raises "当前Component （<key>） 已拥有!"; a component held by another
    // entity or an entity in no world is an invalid-operation error. A refused
    // component is left as it was.
    virtual std::shared_ptr<ComponentBase> AddComponent(std::shared_ptr<ComponentBase> component);

    // Empty when the key is free; invalid-cast when the component held is not a T.
    template <class T>
    std::shared_ptr<T> GetComponent() const {
        auto c = GetComponent(System::TypeOf<T>());
        if (!c) return nullptr;
        auto t = std::dynamic_pointer_cast<T>(c);
        if (!t) throw System::InvalidCastException();
        return t;
    }
    // The component under the key of `type` (an argument error for a class not below
    // ComponentBase), or empty.
    virtual std::shared_ptr<ComponentBase> GetComponent(const System::Type* type) const;

    // Unregisters each component (dispose systems, then its Dispose), raising
    // RemoveComponentEvent after each, then empties the map.
    virtual void RemoveAllComponent();
    virtual void RemoveComponent(const std::shared_ptr<ComponentBase>& component);
    template <class T>
    void RemoveComponent() {
        RemoveComponent(System::TypeOf<T>());
    }
    // Takes the key's component out of the map, raises RemoveComponentEvent, then
    // unregisters it from the world. Nothing when the key is free.
    virtual void RemoveComponent(const System::Type* type);

    // Called first by Dispose; subclasses release their own resources here.
    virtual void OnEntityDispose() {}

    // Detaches the child from another parent, links and appends it (no check for a
    // child listed already). Returns the child.
    virtual std::shared_ptr<Entity> AddChild(std::shared_ptr<Entity> entity);
    // Adopted by the entity of that id in this entity's world, when there is one.
    virtual void SetParent(int64_t entityId);
    virtual void SetParent(const std::shared_ptr<Entity>& entity);
    // Index-out-of-range at or past the count; argument-out-of-range below 0.
    virtual std::shared_ptr<Entity> GetChild(int32_t index) const;
    // The first occurrence; the child's Parent stays as it is.
    virtual void RemoveChild(const std::shared_ptr<Entity>& entity);
    virtual void RemoveAllChild();

    std::shared_ptr<Entity> Parent() const { return _parent.lock(); }
    // The Parent property's write (SetParent is the adopting method): leaves the
    // current parent's list when it differs, then stores the link; the new parent's
    // list is not touched.
    void set_Parent(const std::shared_ptr<Entity>& parent);
    int32_t GetChildLength() const { return static_cast<int32_t>(_childrenEntitys.size()); }
    const std::vector<std::shared_ptr<Entity>>& GetChildren() const { return _childrenEntitys; }

    // Nothing when already disposed or being disposed. Otherwise OnEntityDispose,
    // every component unregistered (no RemoveComponentEvent), every child destroyed
    // through the world and removed, the map and list emptied, the id 0 and the
    // parent cleared.
    void Dispose() override;

    // After a component was added; when one is removed by RemoveComponent or
    // RemoveAllComponent (not by Dispose).
    ComponentEvent AddComponentEvent;
    ComponentEvent RemoveComponentEvent;

private:
    // Calls f(component) for each component held when the walk begins and still held
    // at its turn, in map order.
    template <class F>
    void WalkComponents(F&& f);
    void EraseComponentAt(size_t index);
    // Empties the map; a component no world disposed loses its link here, so a link
    // is set only while an entity holds the component.
    void ClearMap();
    void UnlinkIfLeft(ComponentBase& c);
    void EraseChildAt(size_t index);
    // True when the run-time class has its own IsActive.
    bool OverridesIsActive() const;

    std::weak_ptr<Norq::Game::World> _world;
    ComponentMap _componentBaseMap;
    std::weak_ptr<Entity> _parent;
    std::vector<std::shared_ptr<Entity>> _childrenEntitys;
    std::vector<uint64_t> _childSeqs;
    uint64_t _nextChildSeq = 0;
    uint32_t _childrenVersion = 0;
};

}  // namespace Norq::Game
