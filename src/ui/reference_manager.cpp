/*
 * Loads, stores and looks up the keyed object references of a scene object. A static initializer
 * registers the field tables, whose set and copy steps both end in SetTempReferences; that keeps
 * the list and has OnAfterDeserialize index it by key. Described and run-time entries then sit in
 * the same table, which GetReference reads, while the list keeps only what SetTempReferences was
 * given. List and table share the same GameReference objects.
 */
#include "ui/reference_manager.h"

#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"

NORQ_TYPE(Norq::Game::GameReference) { b.Ctor<>(); }
NORQ_TYPE(Norq::Game::ReferenceManager) { b.Base<MarletEngine::Component>().Ctor<>(); }

namespace Norq::Game {

using Platform::CopyContext;
using Platform::FieldCodec;
using Platform::FieldContext;
using Platform::FieldValue;
using References = std::vector<std::shared_ptr<GameReference>>;

// The description's fields. The entry list is a field of its own kind: setting or
// copying it builds the table, and a destroyed component drops both (an entry may name
// the component's own object).
struct ReferenceManagerFields {
    static bool Register() {
        Platform::FieldTableBuilder<GameReference> entry;
        // Described keys pass through SetKey, so "Icon (1)" is stored as "Icon1" and must be
        // looked up that way.
        entry.Property("key", &GameReference::Key, &GameReference::SetKey)
            .Field("obj", &GameReference::obj)
            .Property("Type", &GameReference::TypeName, &GameReference::SetTypeName)
            .Field("IsBinding", &GameReference::IsBinding)
            .Property("DataModel", &GameReference::DataModelName, &GameReference::SetDataModelName);
        Platform::FieldTables::Register(System::TypeOf<GameReference>(), entry.Take());

        Platform::FieldTable table;
        table.entries.push_back(
            {"_tempReferences",
             [](void* target, const FieldValue& v, FieldContext& ctx) {
                 // The entries are read into a local list first, so the component changes only
                 // once the whole list has been read.
                 References list;
                 FieldCodec<References>::Read(list, v, ctx);
                 Self(target)->SetTempReferences(std::move(list));
             },
             [](const void* from, void* to, const CopyContext& ctx) {
                 References list;
                 FieldCodec<References>::Copy(Self(from)->_tempReferences, list, ctx);
                 Self(to)->SetTempReferences(std::move(list));
             },
             [](void* target) {
                 // Both containers hold shared pointers to the same entries; clearing just one
                 // would keep those entries, and the objects they name, alive.
                 Self(target)->_referenceUnits.clear();
                 Self(target)->_tempReferences.clear();
             }});
        Platform::FieldTables::Register(System::TypeOf<ReferenceManager>(), std::move(table));
        return true;
    }
    // The pointer must have started as a System::Object pointer, because a cast from void restores
    // the address without adjusting it. The dynamic cast then finds the component, or gives null
    // for an object of another type.
    static ReferenceManager* Self(void* target) {
        return dynamic_cast<ReferenceManager*>(static_cast<System::Object*>(target));
    }
    static const ReferenceManager* Self(const void* target) {
        return dynamic_cast<const ReferenceManager*>(static_cast<const System::Object*>(target));
    }
};

namespace {
// Initializing this constant is what runs the registration; nothing reads its value.
[[maybe_unused]] const bool registered = ReferenceManagerFields::Register();

std::string NameOf(const System::Type* type) { return type ? type->FullName() : std::string(); }

// The reverse of NameOf: an empty name gives null, just as null gives an empty name, so an unset
// type survives a round trip. An unknown name throws before the caller assigns, leaving the old
// type in place.
const System::Type* TypeNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    const System::Type* type = System::Type::GetType(name);
    if (!type) throw System::FormatException("No type is named '" + name + "'.");
    return type;
}
}  // namespace

// ---------------------------------------------------------------------------

GameReference::GameReference() = default;
GameReference::~GameReference() = default;

void GameReference::SetKey(const std::string& value) {
    if (value.empty()) return;
    std::string stored;
    stored.reserve(value.size());
    // Only these three characters go; a tab stays. A text made of nothing else, such as "( )",
    // ends as an empty key, and OnAfterDeserialize skips such an entry.
    for (char c : value) {
        if (c != ' ' && c != '(' && c != ')') stored.push_back(c);
    }
    key = std::move(stored);
}

bool GameReference::ObjEquals(const std::shared_ptr<GameReference>& other) const {
    if (!other) return false;
    if (other.get() == this) return true;
    return System::ObjectEquals(obj.get(), other->obj.get()) && Type == other->Type;
}

std::string GameReference::TypeName() const { return NameOf(Type); }
void GameReference::SetTypeName(const std::string& name) { Type = TypeNamed(name); }
std::string GameReference::DataModelName() const { return NameOf(DataModel); }
void GameReference::SetDataModelName(const std::string& name) { DataModel = TypeNamed(name); }

// ---------------------------------------------------------------------------

ReferenceManager::ReferenceManager() { receivesCallbacks_ = false; }
ReferenceManager::~ReferenceManager() = default;

// Null can mean an unknown key or an entry bound to no object; IsContentReference tells the two
// apart.
std::shared_ptr<MarletEngine::Object> ReferenceManager::GetReference(const std::string& key) const {
    auto it = _referenceUnits.find(key);
    return it == _referenceUnits.end() ? nullptr : it->second->obj;
}

void ReferenceManager::SetTempReferences(std::vector<std::shared_ptr<GameReference>> references) {
    _tempReferences = std::move(references);
    OnAfterDeserialize();
}

void ReferenceManager::OnAfterDeserialize() {
    for (const auto& entry : _tempReferences) {
        if (!entry || entry->key.empty()) continue;
        _referenceUnits.emplace(entry->key, entry);  // the first of a key stays
    }
}

// The key is checked before anything is created, so a refused call leaves the table as it was.
void ReferenceManager::AddRuntimeReference(const std::string& key, std::shared_ptr<MarletEngine::Object> reference) {
    if (_referenceUnits.count(key) != 0) {
        throw System::Exception("ReferenceManager have included the key : " + key + " , current SceneObject is " +
                                Name());
    }
    auto entry = std::make_shared<GameReference>();
    // Written to the field directly, not through SetKey, so blanks and parentheses stay and the
    // entry's key matches its table key.
    entry->key = key;
    entry->obj = std::move(reference);
    _referenceUnits.emplace(key, entry);
    // The entry is already in the table, so the callback can look it up. Calling a local copy lets
    // the callback replace OnRuntimeAddReference while it runs.
    if (const auto callback = OnRuntimeAddReference) callback(entry);
}

void ReferenceManager::ThrowNotConvertible(const MarletEngine::Object& o, const System::Type* type) {
    throw System::InvalidCastException("Unable to cast object of type '" + o.GetType()->FullName() + "' to type '" +
                                       type->FullName() + "'.");
}

// The object must not be null, since the failure path dereferences it to name its type; the
// GetReference template tests for that before calling.
std::shared_ptr<MarletEngine::SceneObject> ReferenceManager::SceneObjectOf(
    const std::shared_ptr<MarletEngine::Object>& o) {
    if (auto sceneObject = System::detail::CastObject<MarletEngine::SceneObject>(o)) return sceneObject;
    if (auto component = System::detail::CastObject<MarletEngine::Component>(o)) return component->GetSceneObject();
    ThrowNotConvertible(*o, System::TypeOf<MarletEngine::SceneObject>());
}

}  // namespace Norq::Game
