/*
 * Turns JSON descriptions into scene objects and copies live objects. A build runs in two passes:
 * BuildObject makes objects, transforms and components while BuildContext collects their local
 * ids, then BuildAll fills the queued fields, when every id is known. Instantiate follows the same
 * shape: CloneTree copies the tree and records original-to-copy pairs in CloneMap, then the field
 * tables copy the values through that map. Both work inside a scene state whose `building` flag is
 * set, which holds back activity and notifications, and both call HostAccess::Settle once the tree
 * is in its real scene.
 */
#include "platform/engine/scene_description.h"

#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/exceptions.h"
#include "platform/engine/field_table.h"
#include "platform/engine/host_internal.h"

namespace Norq::Platform {

using Json = nlohmann::json;
using MarletEngine::Component;
using MarletEngine::SceneObject;
using MarletEngine::Transform;
using detail::HostAccess;
using detail::SceneState;

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& problem) {
    throw System::FormatException(where + ": " + problem);
}

// Resolves the local ids of one build. It holds strong pointers to the objects that carry an id,
// and it lives as long as the BuildAll or FillFields call that made it, so an id from one
// description means nothing in another.
class BuildContext final : public FieldContext {
public:
    std::map<int64_t, System::ObjectPtr> ids;

    // An entry without an "id" is left out and so can't be referenced. Objects and components
    // share one number space: an object with id 2 and a component with id 2 in the same build are
    // a duplicate, and emplace refuses the second.
    void Add(const Json& d, const System::ObjectPtr& o, const std::string& at) {
        if (!d.contains("id")) return;
        if (!d["id"].is_number_integer()) Fail(at, "\"id\" is a whole number");
        const int64_t id = d["id"].get<int64_t>();
        if (!ids.emplace(id, o).second) Fail(at, "local id " + std::to_string(id) + " is used twice");
    }

    // Finds the target in widening steps: the object itself, then a component of it if it is a
    // scene object, or the owner or a sibling component if it is a component. With id 5 on a scene
    // object and a Transform expected, the result is that object's transform. A reference that
    // matches none of these throws instead of yielding null.
    System::ObjectPtr Reference(int64_t localId, const System::Type* expected) override {
        auto it = ids.find(localId);
        if (it == ids.end()) ThrowField(*this, "no object or component has local id " + std::to_string(localId));
        const System::ObjectPtr& o = it->second;
        if (expected->IsInstanceOfType(o.get())) return o;
        if (auto so = std::dynamic_pointer_cast<SceneObject>(o)) {
            if (auto c = so->GetComponent(expected)) return c;
        } else if (auto c = std::dynamic_pointer_cast<Component>(o)) {
            auto owner = c->GetSceneObject();
            if (owner && expected->IsInstanceOfType(owner.get())) return owner;
            if (owner) {
                if (auto other = owner->GetComponent(expected)) return other;
            }
        }
        ThrowField(*this, "local id " + std::to_string(localId) + " is not a " + expected->FullName());
    }
};

// Work left for the second pass. `fields` points into the caller's JSON and isn't a copy, so the
// description has to stay alive and unchanged until BuildAll returns; `where` is the path used in
// error texts.
struct PendingFields {
    System::ObjectPtr target;
    const Json* fields;
    std::string where;
};

// Looks up a registered type by full name and accepts component types alone, so the callers can
// hand the result to AddComponent without testing it for null.
const System::Type* ComponentType(const Json& d, const std::string& at) {
    if (!d.contains("type") || !d["type"].is_string()) Fail(at, "a component names its \"type\"");
    const std::string name = d["type"].get<std::string>();
    const System::Type* type = System::Type::GetType(name);
    if (!type) Fail(at, "unknown component type \"" + name + "\"");
    if (!System::TypeOf<Component>()->IsAssignableFrom(type)) Fail(at, "\"" + name + "\" is not a component type");
    return type;
}

// Turns the argument error of AddComponent (a type it can't construct, for example) into a
// FormatException that carries the place in the description.
std::shared_ptr<Component> NewComponent(const std::shared_ptr<SceneObject>& o, const System::Type* type,
                                        const std::string& at) {
    try {
        return o->AddComponent(type);
    } catch (const System::ArgumentException& e) {
        Fail(at, e.Message());
    }
}

// Makes a misspelt key an error instead of a silently ignored setting. Each kind of record has its
// own list, so a new key has to be added to the matching CheckKeys call as well as to the code
// that reads it.
void CheckKeys(const Json& d, std::initializer_list<const char*> allowed, const std::string& at) {
    for (auto it = d.begin(); it != d.end(); ++it) {
        bool known = false;
        for (const char* k : allowed) known = known || it.key() == k;
        if (!known) Fail(at, "unknown key \"" + it.key() + "\"");
    }
}

template <class T>
void ReadValue(T& out, const Json& value, BuildContext& ctx, const std::string& where) {
    // Set before the read because the codec gets its place for error messages from the context,
    // not from an argument.
    ctx.where = where;
    FieldCodec<T>::Read(out, FieldValue(&value), ctx);
}

// Pass one: objects, transforms and components, nothing woken.
std::shared_ptr<SceneObject> BuildObject(const Json& d, SceneObject* parent, SceneState* scene, BuildContext& ctx,
                                         std::vector<PendingFields>& pending, const std::string& parentPath) {
    // Checked first because the lookups below expect a record. A root has an empty parentPath, so
    // its error is placed at "objects"; a child's error is placed at its parent.
    if (!d.is_object()) Fail(parentPath.empty() ? "objects" : parentPath, "an object description is a record");
    std::string name = "SceneObject";
    if (d.contains("name")) {
        if (!d["name"].is_string()) Fail(parentPath, "\"name\" is a text");
        name = d["name"].get<std::string>();
    }
    // The path grows with depth: a child "Hand" of the root "Player" reports its errors under
    // "Player/Hand", and its tag under "Player/Hand.tag".
    const std::string at = parentPath.empty() ? name : parentPath + "/" + name;
    CheckKeys(d, {"id", "name", "tag", "layer", "active", "transform", "components", "children"}, at);

    auto o = HostAccess::NewObject(name, nullptr);
    if (parent) {
        HostAccess::AddChild(*parent, o);
        HostAccess::SetParentLink(*o, parent);
    }
    // Has to come before the tag, activity and components are set: SetActive and
    // AddComponentInstance look at the scene's `building` flag to decide whether to stay quiet.
    HostAccess::SetSceneOfTree(*o, scene);
    ctx.Add(d, o, at);
    if (d.contains("tag")) {
        std::string tag;
        ReadValue(tag, d["tag"], ctx, at + ".tag");
        o->SetTag(std::move(tag));
    }
    if (d.contains("layer")) {
        int32_t layer = 0;
        ReadValue(layer, d["layer"], ctx, at + ".layer");
        o->SetLayer(layer);
    }
    if (d.contains("active")) {
        bool active = true;
        ReadValue(active, d["active"], ctx, at + ".active");
        o->SetActive(active);
    }
    if (d.contains("transform")) {
        const Json& t = d["transform"];
        if (!t.is_object()) Fail(at, "\"transform\" is a record");
        CheckKeys(t, {"type", "position", "rotation", "scale", "fields"}, at + ".transform");
        std::shared_ptr<Transform> transform = o->GetTransform();
        if (t.contains("type")) {
            const System::Type* type = ComponentType(t, at + ".transform");
            if (!System::TypeOf<Transform>()->IsAssignableFrom(type)) Fail(at, "\"" + type->FullName() + "\" is not a transform");
            // AddComponentInstance throws for a second transform of the same kind, so a
            // description that names the kind already present keeps the existing one. Otherwise
            // `transform` moves on to the replacement, and the placement below is written to that.
            if (type != transform->GetType()) {
                transform = std::dynamic_pointer_cast<Transform>(NewComponent(o, type, at + ".transform"));
            }
        }
        MarletEngine::Vector3 v;
        MarletEngine::Quaternion q;
        if (t.contains("position")) {
            ReadValue(v, t["position"], ctx, at + ".transform.position");
            transform->SetLocalPosition(v);
        }
        if (t.contains("rotation")) {
            ReadValue(q, t["rotation"], ctx, at + ".transform.rotation");
            transform->SetLocalRotation(q);
        }
        if (t.contains("scale")) {
            ReadValue(v, t["scale"], ctx, at + ".transform.scale");
            transform->SetLocalScale(v);
        }
        // Queued, not filled, because the fields may refer to ids of components and children that
        // haven't been built yet.
        if (t.contains("fields")) pending.push_back({transform, &t["fields"], at + ".transform"});
    }
    if (d.contains("components")) {
        const Json& list = d["components"];
        if (!list.is_array()) Fail(at, "\"components\" is a list");
        for (const Json& c : list) {
            if (!c.is_object()) Fail(at, "a component description is a record");
            const System::Type* type = ComponentType(c, at);
            const std::string where = at + "/" + type->FullName();
            CheckKeys(c, {"id", "type", "enabled", "fields"}, where);
            auto component = NewComponent(o, type, where);
            // Registered as soon as the component exists; the fields that refer to it are read in
            // the second pass, so a reference may point forwards or backwards in the description.
            ctx.Add(c, component, where);
            if (c.contains("enabled")) {
                bool enabled = true;
                ReadValue(enabled, c["enabled"], ctx, where + ".enabled");
                component->SetEnabled(enabled);
            }
            if (c.contains("fields")) pending.push_back({component, &c["fields"], where});
        }
    }
    if (d.contains("children")) {
        const Json& list = d["children"];
        if (!list.is_array()) Fail(at, "\"children\" is a list");
        // Children are built depth first with `o` as parent. They share the context and the queue,
        // so ids are unique over the whole description and not just among siblings.
        for (const Json& child : list) BuildObject(child, o.get(), scene, ctx, pending, at);
    }
    return o;
}

// Builds the objects of `list` at the roots of `scene` (or one detached root), fields
// included; on any error the whole build is dropped and the error goes on.
std::vector<std::shared_ptr<SceneObject>> BuildAll(const std::vector<const Json*>& list, SceneState* scene,
                                                   bool asRoots) {
    // One context and one queue serve the whole list, which lets a field in the first root refer
    // to an id in the last one.
    BuildContext ctx;
    std::vector<PendingFields> pending;
    std::vector<std::shared_ptr<SceneObject>> roots;
    try {
        for (const Json* d : list) {
            auto o = BuildObject(*d, nullptr, scene, ctx, pending, "");
            // Template roots aren't entered here, so the returned pointer is what keeps a template
            // alive.
            if (asRoots) scene->roots.push_back(o);
            roots.push_back(std::move(o));
        }
        // Second pass: if object 1 has a field { "ref": 5 } and id 5 is built three objects later,
        // the id is already in the context when this loop reaches the field.
        for (const auto& p : pending) {
            ctx.where = p.where;
            FieldTables::Fill(*p.target, FieldValue(p.fields), ctx);
        }
    } catch (const nlohmann::json::exception& e) {
        // The finished roots are discarded before the error leaves, in this handler and the next.
        // This one also turns JSON library errors into the FormatException that callers expect.
        for (const auto& r : roots) HostAccess::DiscardTree(*r);
        throw System::FormatException(e.what());
    } catch (...) {
        for (const auto& r : roots) HostAccess::DiscardTree(*r);
        throw;
    }
    return roots;
}

// One hidden scene state shared by all templates. The static pointer owns it, so the raw pointers
// stored in the template objects stay valid. Since `building` stays true, SceneObject::GetScene
// reports an empty scene for them.
SceneState* TemplateScene() {
    static std::shared_ptr<SceneState> templates = [] {
        auto s = std::make_shared<SceneState>();
        s->name = "Templates";
        s->loaded = false;
        s->building = true;  // never wakes
        return s;
    }();
    return templates.get();
}

}  // namespace

// Builds the whole scene before touching the list of loaded scenes, so a bad description throws
// with the current scenes still in place.
MarletEngine::Scene SceneDescription::Load(const Json& description, MarletEngine::LoadSceneMode mode) {
    if (!description.is_object()) throw System::FormatException("A scene description is a record.");
    CheckKeys(description, {"name", "path", "objects"}, "scene");
    auto text = [&](const char* key) {
        if (!description.contains(key)) return std::string();
        if (!description[key].is_string()) Fail("scene", std::string("\"") + key + "\" is a text");
        return description[key].get<std::string>();
    };
    auto state = detail::NewSceneState(text("name"), text("path"));
    state->building = true;
    std::vector<const Json*> objects;
    if (description.contains("objects")) {
        if (!description["objects"].is_array()) Fail("scene", "\"objects\" is a list");
        // These pointers refer to elements of `description`, which is const here and outlives the
        // BuildAll call.
        for (const Json& o : description["objects"]) objects.push_back(&o);
    }
    BuildAll(objects, state.get(), true);

    // Built: the scene goes live.
    auto& loaded = detail::LoadedScenes();
    // A copy taken before the new state is added, so the unload below covers the earlier scenes
    // and can't reach the new one. With A and B loaded, loading C makes the list A, B, C while
    // `before` stays A, B.
    const auto before = loaded;
    loaded.push_back(state);
    if (mode == MarletEngine::LoadSceneMode::Single) {
        // The new scene becomes active before the old ones are destroyed, so an object that a
        // destruction callback creates through SceneObject::Create goes into the new scene and not
        // into a dying one.
        detail::SetActive(state);
        // A scene whose unload is already running (this load came from one of its
        // destruction callbacks) is left to it.
        std::vector<std::shared_ptr<SceneState>> unload;
        for (const auto& old : before) {
            if (old->unloading) continue;
            // All the old scenes are marked before the first is destroyed. A nested Single load
            // started from a destruction callback then skips every one of them, and no scene is
            // unloaded twice.
            old->unloading = true;
            unload.push_back(old);
        }
        for (const auto& old : unload) {
            HostAccess::DestroySceneObjects(*old);
            // Erased by value, not by position, because callbacks may have changed the list in the
            // meantime.
            std::erase(loaded, old);
            old->loaded = false;
            old->unloading = false;
            detail::RaiseSceneUnloaded(MarletEngine::Scene(old));
        }
    }
    // Cleared before Settle, since the code that refreshes activity and sends notifications
    // returns early while the flag is set.
    state->building = false;
    // With the objects that destruction callbacks of the old scenes made here.
    for (const auto& r : std::vector(state->roots)) HostAccess::Settle(*r);
    MarletEngine::Scene scene(state);
    detail::RaiseSceneLoaded(scene, mode);
    return scene;
}

MarletEngine::Scene SceneDescription::Load(std::string_view text, MarletEngine::LoadSceneMode mode) {
    Json parsed;
    try {
        parsed = Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw System::FormatException(std::string("Malformed scene description: ") + e.what());
    }
    // `parsed` is a local that lives until this call returns, which covers the pointers the build
    // keeps into it.
    return Load(parsed, mode);
}

std::shared_ptr<SceneObject> SceneDescription::BuildTemplate(const Json& object) {
    // The list has one entry and BuildAll either returns a root for it or throws, so front() has
    // an element.
    return BuildAll({&object}, TemplateScene(), false).front();
}

void SceneDescription::FillFields(System::Object& target, const Json& fields) {
    BuildContext ctx;  // no local ids: every reference dangles
    try {
        FieldTables::Fill(target, FieldValue(&fields), ctx);
    } catch (const nlohmann::json::exception& e) {
        throw System::FormatException(e.what());
    }
}

}  // namespace Norq::Platform

// ---------------------------------------------------------------------------
// Instantiate

namespace MarletEngine {

using Norq::Platform::detail::HostAccess;

namespace {

// Maps each original object and component of the cloned tree to its copy. Remap returns the
// original for everything else: a field that points at a child inside the tree ends up on the
// copied child, while one that points at an outside object still refers to that same object.
class CloneMap final : public Norq::Platform::CopyContext {
public:
    std::unordered_map<const System::Object*, System::ObjectPtr> map;
    System::ObjectPtr Remap(const System::ObjectPtr& original) const override {
        auto it = map.find(original.get());
        return it == map.end() ? original : it->second;
    }
};

// A component and its copy, kept so that field values can be transferred after the whole tree
// exists.
struct Copied {
    std::shared_ptr<Component> from, to;
};

// Refuses a component that can't be recreated from its type record before CreateInstance is called
// on it, so the error names both the component type and the object it sits on.
const System::Type* CopyableType(const Component& c) {
    const System::Type* type = c.GetType();
    if (!System::TypeOf<Component>()->IsAssignableFrom(type) || !type->GetConstructor({})) {
        throw System::NotSupportedException("The component \"" + type->FullName() + "\" on \"" + c.Name() +
                                            "\" has no type record with a parameterless constructor to copy.");
    }
    return type;
}

// Copies structure and basic state, not the components' field values: those wait until the map
// covers the whole tree, because a component near the root may refer to a deep child.
std::shared_ptr<SceneObject> CloneTree(const SceneObject& src, SceneObject* parent,
                                       Norq::Platform::detail::SceneState* scene, CloneMap& map,
                                       std::vector<Copied>& copied) {
    auto o = HostAccess::NewObject(src.Name(), nullptr);
    if (parent) {
        HostAccess::AddChild(*parent, o);
        HostAccess::SetParentLink(*o, parent);
    }
    HostAccess::SetSceneOfTree(*o, scene);
    o->SetTag(src.Tag());
    o->SetLayer(src.Layer());
    o->SetActive(src.ActiveSelf());
    map.map[&src] = o;

    const auto& from = src.GetTransform();
    std::shared_ptr<Transform> t = o->GetTransform();
    const Transform& fromTransform = *from;
    // A new object already has a plain transform, so only another kind has to be created;
    // AddComponentInstance then swaps it in for the plain one.
    if (typeid(fromTransform) != typeid(Transform)) {
        t = std::dynamic_pointer_cast<Transform>(CopyableType(*from)->CreateInstance());
        o->AddComponentInstance(t);
    }
    t->SetLocalPosition(from->LocalPosition());
    t->SetLocalRotation(from->LocalRotation());
    t->SetLocalScale(from->LocalScale());
    map.map[from.get()] = t;
    copied.push_back({from, t});
    // Marks the copies already paired with an original, so that two components of one type on the
    // source don't share a single copy.
    std::unordered_set<const Component*> used{t.get()};

    for (const auto& c : src.Components()) {
        if (c == from) continue;
        const System::Type* type = CopyableType(*c);
        // A required component the host already added for an earlier copy stands for
        // this one.
        std::shared_ptr<Component> copy;
        for (const auto& existing : o->Components()) {
            const Component& have = *existing;
            const Component& want = *c;
            // Suppose the source holds A and then B, and A requires B. Adding the copy of A
            // already brings in a B, so the original B pairs with that one instead of adding a
            // second. The exact type is compared, so a derived component doesn't stand in for its
            // base.
            if (typeid(have) == typeid(want) && !used.count(existing.get())) {
                copy = existing;
                break;
            }
        }
        if (!copy) {
            copy = std::dynamic_pointer_cast<Component>(type->CreateInstance());
            o->AddComponentInstance(copy);
        }
        used.insert(copy.get());
        copy->SetEnabled(c->Enabled());
        map.map[c.get()] = copy;
        copied.push_back({c, copy});
    }
    for (const auto& child : HostAccess::Children(const_cast<SceneObject&>(src))) {
        CloneTree(*child, o.get(), scene, map, copied);
    }
    return o;
}

}  // namespace

// Handles three kinds of original. A scene object is cloned with its children, a component has its
// whole owner cloned and its own copy returned, and an object with neither gets a new instance
// with its fields copied.
std::shared_ptr<Object> Object::Instantiate(const std::shared_ptr<Object>& original,
                                            const std::shared_ptr<Transform>& parent, bool worldPositionStays) {
    if (!Alive(original)) throw System::ArgumentException("The object to instantiate is empty or destroyed.", "original");
    if (parent && !Alive(parent)) throw System::ArgumentException("The parent is destroyed.", "parent");

    std::shared_ptr<SceneObject> source = std::dynamic_pointer_cast<SceneObject>(original);
    auto asComponent = std::dynamic_pointer_cast<Component>(original);
    if (asComponent) source = asComponent->GetSceneObject();
    if (!source) {
        // Another engine object (an asset): a new one with its fields copied.
        const System::Type* type = original->GetType();
        auto copy = std::dynamic_pointer_cast<Object>(type->CreateInstance());
        if (!copy) throw System::NotSupportedException("\"" + type->FullName() + "\" cannot be instantiated.");
        // An empty map: no reference is redirected, so the copy refers to the same objects as the
        // original.
        CloneMap none;
        Norq::Platform::FieldTables::Copy(*original, *copy, none);
        copy->SetName(original->Name() + "(Clone)");
        return copy;
    }

    // A temporary scene that keeps the clone quiet while it is built. The cloned objects hold a
    // raw pointer to it until they are moved to their real scene below, so it has to live at least
    // that long.
    auto staging = Norq::Platform::detail::NewSceneState("", "");
    staging->building = true;
    CloneMap map;
    std::vector<Copied> copied;
    std::shared_ptr<SceneObject> root;
    try {
        root = CloneTree(*source, nullptr, staging.get(), map, copied);
        // Runs after the whole tree is cloned, so that references inside it find their copies.
        for (const auto& c : copied) Norq::Platform::FieldTables::Copy(*c.from, *c.to, map);
    } catch (...) {
        if (root) HostAccess::DiscardTree(*root);
        throw;
    }

    root->SetName(source->Name() + "(Clone)");
    const auto& from = source->GetTransform();
    const auto& t = root->GetTransform();
    const Vector3 worldPos = from->Position();
    const Quaternion worldRot = from->Rotation();
    const Vector3 worldScale = from->LossyScale();
    if (SceneObject* p = parent ? HostAccess::Owner(*parent) : nullptr) {
        HostAccess::AddChild(*p, root);
        HostAccess::SetParentLink(*root, p);
        HostAccess::SetSceneOfTree(*root, HostAccess::SceneOf(*p));
        // Without this the clone keeps the local values that CloneTree copied, now read relative
        // to the new parent.
        if (worldPositionStays) {
            t->SetPosition(worldPos);
            t->SetRotation(worldRot);
            const Vector3 ps = p->GetTransform()->LossyScale();
            // Undoes the parent's scale: a world scale of 2 under a parent scaled by 4 gives a
            // local 0.5. An axis on which the parent's scale is 0 gets 0 instead of a division by
            // zero.
            auto d = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
            t->SetLocalScale({d(worldScale.x, ps.x), d(worldScale.y, ps.y), d(worldScale.z, ps.z)});
        }
        HostAccess::ParentSet(*t, worldPositionStays);
    } else {
        HostAccess::PlaceAtRoot(root, Norq::Platform::detail::ActiveSceneState());
        // A root's local values are its world values. A source at local (1,0,0) under an
        // unrotated, unscaled parent at (5,0,0) gives a clone at (6,0,0).
        t->SetLocalPosition(worldPos);
        t->SetLocalRotation(worldRot);
        t->SetLocalScale(worldScale);
    }
    // Comes after placement and field copying, so that components wake in their final scene, with
    // their values and position set.
    HostAccess::Settle(*root);
    if (parent) HostAccess::NotifyChildrenChanged(HostAccess::Owner(*parent));
    if (asComponent) return std::dynamic_pointer_cast<Object>(map.Remap(asComponent));
    return root;
}

}  // namespace MarletEngine
