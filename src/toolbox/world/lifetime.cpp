/*
 * Keeps the systems registered for each exact component class and answers lookups on them.
 * Registration casts a system to the eight lifetime interfaces up front and files the results in
 * the class's record, so the tick code walks ready-made pointers instead of casting per call.
 * Components cache a pointer to their record, so records must keep their address for the life of
 * the process. The registry takes no lock of its own.
 */
#include "toolbox/world/lifetime.h"

#include <unordered_map>

#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Game::IAwake) {}
NORQ_TYPE(Norq::Game::IStart) {}
NORQ_TYPE(Norq::Game::IUpdate) {}
NORQ_TYPE(Norq::Game::IFixedUpdate) {}
NORQ_TYPE(Norq::Game::IWorldFixedUpdate) {}
NORQ_TYPE(Norq::Game::IEnable) {}
NORQ_TYPE(Norq::Game::IDisable) {}
NORQ_TYPE(Norq::Game::IDispose) {}
NORQ_TYPE(Norq::Game::ComponentLifetimeSystemAttribute) {
    b.Base<System::Attribute>();
}
NORQ_TYPE(Norq::Game::SystemLifetimeAttribute) {
    b.Base<System::Attribute>();
}
// The mark's own constructor supplies the interface type, so the one recorded here takes no
// arguments.
NORQ_TYPE(Norq::Game::AwakeAttribute) { b.Base<Norq::Game::SystemLifetimeAttribute>().Ctor<>(); }
NORQ_TYPE(Norq::Game::StartAttribute) { b.Base<Norq::Game::SystemLifetimeAttribute>().Ctor<>(); }
NORQ_TYPE(Norq::Game::UpdateAttribute) { b.Base<Norq::Game::SystemLifetimeAttribute>().Ctor<>(); }
NORQ_TYPE(Norq::Game::FixedUpdateAttribute) { b.Base<Norq::Game::SystemLifetimeAttribute>().Ctor<>(); }
NORQ_TYPE(Norq::Game::WorldFixedUpdateAttribute) { b.Base<Norq::Game::SystemLifetimeAttribute>().Ctor<>(); }
NORQ_TYPE(Norq::Game::EnableAttribute) { b.Base<Norq::Game::SystemLifetimeAttribute>().Ctor<>(); }
NORQ_TYPE(Norq::Game::DisableAttribute) { b.Base<Norq::Game::SystemLifetimeAttribute>().Ctor<>(); }
NORQ_TYPE(Norq::Game::DisposeAttribute) { b.Base<Norq::Game::SystemLifetimeAttribute>().Ctor<>(); }

namespace Norq::Game {

// The interface type is dropped, so a mark cannot be asked for it later.
SystemLifetimeAttribute::SystemLifetimeAttribute(const System::Type*) {}

namespace detail {
namespace {

// Never destroyed: components keep pointers to their class's record.
std::unordered_map<const System::Type*, std::unique_ptr<ComponentClass>>& Classes() {
    // Each record sits behind its own unique_ptr, so a rehash of the map does not move it.
    static auto* const classes = new std::unordered_map<const System::Type*, std::unique_ptr<ComponentClass>>();
    return *classes;
}

// The result does not own the system: it stays valid only while the record's `systems` list holds
// the object.
template <class I>
I* As(const System::ObjectPtr& system) {
    return System::detail::CastObject<I>(system).get();
}

// Picks the list by pointer type, so the tuple must hold each interface exactly once. A null cast
// means the system lacks that interface.
template <class I>
void AddCast(ComponentClass& cls, I* cast) {
    if (cast) std::get<std::vector<I*>>(cls.casts).push_back(cast);
}

}  // namespace

// Creates the record on first request but leaves it unlisted, so asking for a class does not make
// GetSystem report a list.
ComponentClass& ClassOf(const System::Type* type) {
    if (type == nullptr) throw System::ArgumentNullException("type");
    auto& slot = Classes()[type];
    if (!slot) {
        slot = std::make_unique<ComponentClass>();
        slot->type = type;
    }
    return *slot;
}

// The key is the ancestor directly below ComponentBase: with B deriving from A and A from
// ComponentBase, both A and B get A. ComponentBase itself has no such ancestor and throws.
const System::Type* ComponentKey(ComponentClass& cls) {
    if (cls.key) return cls.key;
    const System::Type* root = System::TypeOf<ComponentBase>();
    for (const System::Type* t = cls.type; t != nullptr; t = t->BaseType()) {
        if (t->BaseType() == root) return cls.key = t;
    }
    throw System::ArgumentException(
        System::Format("{0} is not a component class (its type record does not derive from {1})",
                       cls.type->FullName(), root->FullName()),
        "type");
}

}  // namespace detail

bool ComponentEventSystem::AddSystemInstance(const System::Type* componentType, System::ObjectPtr systemObject) {
    if (componentType == nullptr) throw System::ArgumentNullException("componentType");
    if (!systemObject) throw System::ArgumentNullException("systemObject");
    detail::ComponentClass& cls = detail::ClassOf(componentType);
    detail::SystemEntry e;
    // All casts come before the record changes, and before the move below empties `systemObject`.
    e.awake = detail::As<IAwake>(systemObject);
    e.start = detail::As<IStart>(systemObject);
    e.update = detail::As<IUpdate>(systemObject);
    e.fixedUpdate = detail::As<IFixedUpdate>(systemObject);
    e.worldFixedUpdate = detail::As<IWorldFixedUpdate>(systemObject);
    e.enable = detail::As<IEnable>(systemObject);
    e.disable = detail::As<IDisable>(systemObject);
    e.dispose = detail::As<IDispose>(systemObject);
    cls.listed = true;
    cls.systems.push_back(std::move(systemObject));
    // Pushed together with `systems` so that both lists share indexes.
    cls.entries.push_back(e);
    detail::AddCast(cls, e.awake);
    detail::AddCast(cls, e.start);
    detail::AddCast(cls, e.update);
    detail::AddCast(cls, e.fixedUpdate);
    detail::AddCast(cls, e.worldFixedUpdate);
    detail::AddCast(cls, e.enable);
    detail::AddCast(cls, e.disable);
    detail::AddCast(cls, e.dispose);
    return true;
}

// Uses find rather than ClassOf, so an unknown or null type gives nullptr and creates no record.
const ComponentEventSystem::SystemList* ComponentEventSystem::GetSystem(const System::Type* componentType) {
    auto& classes = detail::Classes();
    auto it = classes.find(componentType);
    if (it == classes.end() || !it->second->listed) return nullptr;
    return &it->second->systems;
}

const ComponentEventSystem::SystemList* ComponentEventSystem::GetSystem(const ComponentBase& component) {
    const detail::ComponentClass& cls = detail::ClassOf(component);
    return cls.listed ? &cls.systems : nullptr;
}

bool ComponentEventSystem::FindSystem(const System::Type* type) {
    if (type == nullptr) throw System::ArgumentNullException("type");
    auto mark = type->GetCustomAttribute<ComponentLifetimeSystemAttribute>();
    if (!mark) return false;
    // From here GetSystem returns an empty list for that class instead of nullptr.
    detail::ClassOf(mark->component).listed = true;
    return true;
}

// Keeps the records and their keys, because live components may still point at them.
void ComponentEventSystem::ResetForTests() {
    for (auto& [type, cls] : detail::Classes()) {
        cls->listed = false;
        cls->systems.clear();
        cls->entries.clear();
        // These raw pointers must go along with `systems`, whose clearing may destroy the objects
        // they point to.
        std::apply([](auto&... lists) { (lists.clear(), ...); }, cls->casts);
    }
}

}  // namespace Norq::Game
