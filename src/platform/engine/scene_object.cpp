/*
 * Implements the object tree: identity and destruction of engine objects, components, transforms
 * and the scene objects that own them. Transforms store local values; world values are computed on
 * each call by walking up the parents. Structural changes go through HostAccess and mark the scene
 * with TouchScene, then refresh activity and notify the objects concerned. While the scene's
 * `building` flag is set, these steps are left out, so a tree can be assembled without waking its
 * components.
 */
#include "platform/engine/scene_object.h"

#include <algorithm>
#include <atomic>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/scenes.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"

namespace MarletEngine {

using Norq::Platform::detail::HostAccess;

namespace {
// Relaxed ordering is enough because the counter has to hand out distinct numbers and doesn't
// order other memory. The first object gets 1.
std::atomic<int32_t> g_nextInstanceId{1};

// Divides axis by axis, with 0 where the divisor is 0: (6,4,5) by (2,0,1) gives (3,0,5). This
// keeps infinities and NaN from zero scales out of stored transforms.
Vector3 SafeDivide(Vector3 a, Vector3 b) {
    auto d = [](float x, float y) { return y == 0.0f ? 0.0f : x / y; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}

// A null object, or one in no scene, counts as not building.
bool Building(const SceneObject* o) {
    auto* s = o ? HostAccess::SceneOf(*o) : nullptr;
    return s && s->building;
}

// Compares the exact dynamic types, so a class derived from Transform is a different kind and may
// replace the plain one.
bool IsSameKind(const Transform& a, const Transform& b) { return typeid(a) == typeid(b); }
}  // namespace

// ---------------------------------------------------------------------------
// Object

Object::Object() : instanceId_(g_nextInstanceId.fetch_add(1, std::memory_order_relaxed)) {}
Object::Object(std::string name) : Object() { name_ = std::move(name); }
Object::~Object() = default;

std::string Object::ToString() const { return Name() + " (" + GetType()->FullName() + ")"; }

// Schedules the destruction instead of carrying it out. The pending flag makes repeated calls
// harmless: the object is scheduled once, and null, destroyed or dying objects are ignored.
void Object::Destroy(const std::shared_ptr<Object>& obj) {
    if (!Alive(obj) || obj->destroyPending_ || obj->dying_) return;
    obj->destroyPending_ = true;
    Norq::Platform::detail::ScheduleDestroy(obj);
}

void Object::DestroyImmediate(const std::shared_ptr<Object>& obj) { HostAccess::DestroyNow(obj); }

// A null pointer isn't alive. An object that isn't an engine object has no destroyed state, so a
// non-null one counts as alive.
bool Alive(const System::Object* o) {
    if (!o) return false;
    if (auto* e = dynamic_cast<const Object*>(o)) return !e->IsDestroyed();
    return true;
}

// ---------------------------------------------------------------------------
// Component

Component::Component() = default;
Component::~Component() = default;

// An attached component has no name of its own: it reads its scene object's name, and SetName
// renames that object. The component's own name is used while it has no owner.
const std::string& Component::Name() const { return ownerRaw_ ? ownerRaw_->Name() : Object::Name(); }
void Component::SetName(std::string name) {
    if (ownerRaw_) ownerRaw_->SetName(std::move(name));
    else Object::SetName(std::move(name));
}

// The owner is held weakly, so a component doesn't keep its scene object alive; the result is null
// once that object is gone.
std::shared_ptr<SceneObject> Component::GetSceneObject() const { return owner_.lock(); }
std::shared_ptr<Transform> Component::GetTransform() const {
    return ownerRaw_ ? ownerRaw_->GetTransform() : nullptr;
}
const std::string& Component::Tag() const {
    // Static because the function returns a reference, which has to stay valid after the call.
    static const std::string untagged = "Untagged";
    return ownerRaw_ ? ownerRaw_->Tag() : untagged;
}
bool Component::CompareTag(std::string_view tag) const { return Tag() == tag; }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // An unattached component just stores the value. Setting the value it already has returned
    // above, so Sync runs for real changes.
    if (ownerRaw_ && !IsDestroyed()) HostAccess::Sync(*this);
}

// ---------------------------------------------------------------------------
// Transform

Transform::Transform() { receivesCallbacks_ = false; }
Transform::~Transform() = default;

void Transform::SetLocalPosition(Vector3 v) {
    // Storing and reacting are separate steps: WriteLocalPosition saves the value, and the hook
    // then lets a transform kind respond to it. SetPosition uses the same pair, so local and world
    // writes both reach the hook.
    WriteLocalPosition(v);
    OnLocalPositionWritten();
}
void Transform::WriteLocalPosition(Vector3 v) {
    localPosition_ = v;
    Norq::Platform::detail::TouchScene();
}
void Transform::SetLocalRotation(Quaternion q) {
    // Stored normalized, as SetRotation and SetParent do too, so that rounding errors don't build
    // up over repeated products.
    localRotation_ = q.Normalized();
    Norq::Platform::detail::TouchScene();
}
void Transform::SetLocalScale(Vector3 v) {
    localScale_ = v;
    Norq::Platform::detail::TouchScene();
}

std::shared_ptr<Transform> Transform::Parent() const {
    SceneObject* o = HostAccess::Owner(*this);
    SceneObject* p = o ? HostAccess::ParentOf(*o) : nullptr;
    return p ? p->GetTransform() : nullptr;
}

// Applies scale, then rotation, then translation, and passes the result up through the parents.
// With scale 2, no rotation and position (5,0,0), the local point (1,0,0) becomes (7,0,0) in the
// parent's space.
Vector3 Transform::TransformPoint(Vector3 local) const {
    const Vector3 inParent = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
    auto p = Parent();
    return p ? p->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint in reverse order: the ancestors first, then this transform's translation,
// rotation and scale. In the example above, (7,0,0) goes back to (1,0,0). An axis with scale 0
// can't be recovered and yields 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    auto p = Parent();
    const Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
    return SafeDivide(Quaternion::Inverse(localRotation_) * (inParent - localPosition_), localScale_);
}

Vector3 Transform::Position() const {
    auto p = Parent();
    // The local position is already a point in the parent's space, so the walk starts at the
    // parent; this transform's own rotation and scale play no part.
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    auto p = Parent();
    WriteLocalPosition(p ? p->InverseTransformPoint(world) : world);
    OnLocalPositionWritten();
}

Quaternion Transform::Rotation() const {
    auto p = Parent();
    return p ? p->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    auto p = Parent();
    // The inverse of Rotation(): since world = parent * local, the parent's inverse is multiplied
    // on the left. Swapping the order would give a wrong result under a rotated parent.
    localRotation_ = (p ? Quaternion::Inverse(p->Rotation()) * world : world).Normalized();
    Norq::Platform::detail::TouchScene();
}

// Multiplies the scales axis by axis and ignores rotation, so under a rotated, unevenly scaled
// parent it is an approximation. A parent of (2,1,1) and a child of (3,3,3) give (6,3,3).
Vector3 Transform::LossyScale() const {
    auto p = Parent();
    return p ? Vector3::Scale(p->LossyScale(), localScale_) : localScale_;
}

// Moves the object with its subtree under another parent, or to the scene's roots when `parent` is
// null. All checks come before the first change, so a refused call leaves the tree as it was.
void Transform::SetParent(const std::shared_ptr<Transform>& parent, bool worldPositionStays) {
    SceneObject* self = HostAccess::Owner(*this);
    if (!self || HostAccess::Destroying(*self)) return;
    SceneObject* newParent = parent ? HostAccess::Owner(*parent) : nullptr;
    if (parent && (!newParent || HostAccess::Destroying(*newParent))) {
        throw System::InvalidOperationException("The new parent is destroyed.");
    }
    SceneObject* old = HostAccess::ParentOf(*self);
    if (newParent == old) return;
    // Walks up from the new parent; meeting this object there would close a loop and make the
    // parent walks endless. The walk starts at the new parent itself, so parenting an object to
    // itself is refused too.
    for (SceneObject* p = newParent; p; p = HostAccess::ParentOf(*p)) {
        if (p == self) throw System::InvalidOperationException("A transform cannot become a child of its own subtree.");
    }
    // Read before detaching, because these values depend on the old parents.
    const Vector3 pos = Position();
    const Quaternion rot = Rotation();
    const Vector3 scale = LossyScale();
    // The parent's child list or the scene's root list may hold the last strong reference, and
    // Detach removes the object from it. This one keeps it alive until it is in its new list.
    auto keep = System::SharedFrom(self);
    auto* scene = HostAccess::SceneOf(*self);
    HostAccess::Detach(*self);
    if (newParent) {
        HostAccess::AddChild(*newParent, keep);
        HostAccess::SetParentLink(*self, newParent);
        HostAccess::SetSceneOfTree(*self, HostAccess::SceneOf(*newParent));
    } else {
        // A null parent keeps the object in its own scene; the active scene is used when it has
        // none.
        HostAccess::PlaceAtRoot(keep, scene ? scene : Norq::Platform::detail::ActiveSceneState());
    }
    if (worldPositionStays) {
        auto p = Parent();
        // Converts the saved world values to the new parent's space. At world (6,0,0) under an
        // unrotated, unscaled parent at (2,0,0), the local position becomes (4,0,0). The fields
        // are written directly, without the position hook; OnParentSet is the hook for this
        // change.
        localPosition_ = p ? p->InverseTransformPoint(pos) : pos;
        localRotation_ = (p ? Quaternion::Inverse(p->Rotation()) * rot : rot).Normalized();
        localScale_ = p ? SafeDivide(scale, p->LossyScale()) : scale;
    }
    Norq::Platform::detail::TouchScene();
    OnParentSet(worldPositionStays);
    if (Building(self)) return;
    // Activity is settled before the notifications, so callbacks see the object's state under its
    // new parent.
    HostAccess::RefreshActivity(*self);
    HostAccess::NotifyParentChanged(*self);
    HostAccess::NotifyChildrenChanged(old);
    HostAccess::NotifyChildrenChanged(newParent);
}

std::shared_ptr<Transform> Transform::Root() const {
    SceneObject* o = HostAccess::Owner(*this);
    if (!o) return nullptr;
    while (SceneObject* p = HostAccess::ParentOf(*o)) o = p;
    return o->GetTransform();
}

// The walk starts at the transform itself, so a transform counts as a child of itself. A null
// ancestor gives false.
bool Transform::IsChildOf(const std::shared_ptr<Transform>& ancestor) const {
    SceneObject* o = HostAccess::Owner(*this);
    SceneObject* a = ancestor ? HostAccess::Owner(*ancestor) : nullptr;
    if (!a) return false;
    for (; o; o = HostAccess::ParentOf(*o)) {
        if (o == a) return true;
    }
    return false;
}

int32_t Transform::ChildCount() const {
    SceneObject* o = HostAccess::Owner(*this);
    return o ? static_cast<int32_t>(HostAccess::Children(*o).size()) : 0;
}

std::shared_ptr<Transform> Transform::GetChild(int32_t index) const {
    SceneObject* o = HostAccess::Owner(*this);
    if (!o || index < 0 || index >= static_cast<int32_t>(HostAccess::Children(*o).size())) {
        throw System::ArgumentOutOfRangeException("index");
    }
    return HostAccess::Children(*o)[static_cast<size_t>(index)]->GetTransform();
}

// Follows a path such as "Arm/Hand" one name at a time, among direct children and without regard
// to activity. The first child with a matching name is taken and there is no going back: with two
// children called "Arm", a "Hand" under the second one isn't found.
std::shared_ptr<Transform> Transform::Find(std::string_view path) const {
    SceneObject* o = HostAccess::Owner(*this);
    while (o) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        SceneObject* next = nullptr;
        for (const auto& c : HostAccess::Children(*o)) {
            if (c->Name() == name) {
                next = c.get();
                break;
            }
        }
        if (!next || slash == std::string_view::npos) return next ? next->GetTransform() : nullptr;
        o = next;
        path = path.substr(slash + 1);
    }
    return nullptr;
}

namespace {
// A parented object has its siblings in the parent's child list, a root in the scene's root list;
// null means it has neither a parent nor a scene.
const std::vector<std::shared_ptr<SceneObject>>* SiblingList(const SceneObject& o) {
    if (SceneObject* p = HostAccess::ParentOf(o)) return &HostAccess::Children(*p);
    if (auto* s = HostAccess::SceneOf(o)) return &s->roots;
    return nullptr;
}
}  // namespace

int32_t Transform::GetSiblingIndex() const {
    SceneObject* o = HostAccess::Owner(*this);
    auto* list = o ? SiblingList(*o) : nullptr;
    if (!list) return 0;
    // The place found last time is usually still right, or one off after a sibling
    // before it came or went: walks over the siblings in order stay linear.
    const auto n = static_cast<int32_t>(list->size());
    for (const int32_t d : {0, -1, 1}) {
        const int32_t i = o->siblingHint_ + d;
        // The pointer comparison confirms the guess, so a stale hint costs time and not
        // correctness. With a hint of 4 and one earlier sibling removed, the -1 step finds the
        // object at 3.
        if (i >= 0 && i < n && (*list)[static_cast<size_t>(i)].get() == o) {
            o->siblingHint_ = i;
            return i;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if ((*list)[static_cast<size_t>(i)].get() == o) {
            o->siblingHint_ = i;
            return i;
        }
    }
    // Reached when the object isn't in the list, as with a template root, which has a scene but
    // isn't entered among its roots.
    return 0;
}

void Transform::SetSiblingIndex(int32_t index) {
    SceneObject* o = HostAccess::Owner(*this);
    auto* list = o ? SiblingList(*o) : nullptr;
    // An empty list has to leave here: the clamp below would otherwise get an upper bound of -1,
    // lower than its lower bound.
    if (!list || list->empty()) return;
    const int32_t from = GetSiblingIndex();
    const int32_t to = std::clamp(index, 0, static_cast<int32_t>(list->size()) - 1);
    if (from == to) return;
    SceneObject* parent = HostAccess::ParentOf(*o);
    auto& siblings = parent ? HostAccess::ChangeChildren(*parent) : HostAccess::SceneOf(*o)->roots;
    auto item = siblings[static_cast<size_t>(from)];
    siblings.erase(siblings.begin() + from);
    // `to` is the final position, counted after the erase. Moving A from 0 to 2 in [A,B,C,D] first
    // gives [B,C,D] and then [B,C,A,D]. The siblings in between shift by one place, which
    // GetSiblingIndex's hint allows for.
    siblings.insert(siblings.begin() + to, std::move(item));
    o->siblingHint_ = to;
    Norq::Platform::detail::TouchScene();
    if (Building(o)) return;
    HostAccess::NotifySibling(*o);
    HostAccess::NotifyChildrenChanged(HostAccess::ParentOf(*o));
}

uint64_t Transform::ChildrenRevision() const {
    SceneObject* o = HostAccess::Owner(*this);
    return o ? o->childrenRevision_ : 0;
}

void Transform::SetAsLastSibling() {
    SceneObject* o = HostAccess::Owner(*this);
    auto* list = o ? SiblingList(*o) : nullptr;
    if (list) SetSiblingIndex(static_cast<int32_t>(list->size()) - 1);
}

// ---------------------------------------------------------------------------
// SceneObject

SceneObject::SceneObject(Key, std::string name) : Object(std::move(name)) {}
SceneObject::~SceneObject() = default;

std::shared_ptr<SceneObject> SceneObject::Create(std::string name) {
    return HostAccess::NewObject(std::move(name), Norq::Platform::detail::ActiveSceneState());
}

namespace {
// Depth-first search, parents before children, through the loaded scenes in order and then the
// scene of kept objects. Returns the first match.
template <class Pred>
std::shared_ptr<SceneObject> FindActive(Pred&& pred) {
    std::vector<std::shared_ptr<Norq::Platform::detail::SceneState>> scenes = Norq::Platform::detail::LoadedScenes();
    if (auto keep = Norq::Platform::detail::KeepSceneState()) scenes.push_back(keep);
    std::shared_ptr<SceneObject> found;
    std::function<bool(const std::shared_ptr<SceneObject>&)> walk = [&](const std::shared_ptr<SceneObject>& o) {
        // Ends the search of this branch: children of an inactive object are inactive in the
        // hierarchy as well.
        if (!o->ActiveInHierarchy()) return false;
        if (pred(*o)) {
            found = o;
            return true;
        }
        for (const auto& c : HostAccess::Children(*o)) {
            if (walk(c)) return true;
        }
        return false;
    };
    for (const auto& s : scenes) {
        for (const auto& r : s->roots) {
            if (walk(r)) return found;
        }
    }
    return nullptr;
}
}  // namespace

std::shared_ptr<SceneObject> SceneObject::Find(std::string_view name) {
    const size_t slash = name.find('/');
    if (slash == std::string_view::npos) {
        return FindActive([&](const SceneObject& o) { return o.Name() == name; });
    }
    // A path: from a root object of that name.
    const std::string_view rootName = name.substr(0, slash);
    const std::string_view rest = name.substr(slash + 1);
    std::shared_ptr<SceneObject> found;
    // The predicate matches a root but the caller wants the object at the end of the path, so the
    // result is carried out in `found`. Returning false when the path fails lets the search go on
    // to another root of the same name.
    FindActive([&](const SceneObject& o) {
        if (HostAccess::ParentOf(o) || o.Name() != rootName) return false;
        auto t = o.GetTransform()->Find(rest);
        if (!t) return false;
        auto target = t->GetSceneObject();
        if (!target || !target->ActiveInHierarchy()) return false;
        found = std::move(target);
        return true;
    });
    return found;
}

std::shared_ptr<SceneObject> SceneObject::FindWithTag(std::string_view tag) {
    return FindActive([&](const SceneObject& o) { return o.Tag() == tag; });
}

Scene SceneObject::GetScene() const {
    // An object still being built, or belonging to a template, reports an empty scene.
    return scene_ && !scene_->building ? Scene(scene_->shared_from_this()) : Scene();
}

// Changes the object's own flag; whether it is active in the hierarchy also depends on its
// parents. Setting it to true under an inactive parent during a build leaves activeInHierarchy_
// false.
void SceneObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    if (HostAccess::Destroying(*this) || Building(this)) {
        // Recomputed when the build wakes; a dying object stays as it is.
        if (Building(this)) activeInHierarchy_ = value && (!parent_ || parent_->activeInHierarchy_);
        return;
    }
    HostAccess::RefreshActivity(*this);
}

std::shared_ptr<Component> SceneObject::AddComponent(const System::Type* type) {
    if (!type) throw System::ArgumentNullException("componentType");
    if (!System::TypeOf<Component>()->IsAssignableFrom(type)) {
        throw System::ArgumentException(type->FullName() + " is not a component class.", "componentType");
    }
    auto c = std::dynamic_pointer_cast<Component>(type->CreateInstance());
    if (!c) {
        throw System::ArgumentException(type->FullName() + " has no public parameterless constructor.",
                                        "componentType");
    }
    AddComponentInstance(c);
    return c;
}

// Attaches an existing instance, which must not have an owner or be destroyed. AddComponent and
// the cloning code both end up here, so required components and transform replacement are handled
// in one place.
void SceneObject::AddComponentInstance(const std::shared_ptr<Component>& component) {
    if (!component) throw System::ArgumentNullException("component");
    if (HostAccess::Owner(*component) || component->IsDestroyed()) {
        throw System::InvalidOperationException("The component already belongs to a scene object.");
    }
    if (HostAccess::Destroying(*this)) throw System::InvalidOperationException("The scene object is destroyed.");

    // Required components first (declared on the type record, inherited).
    for (const System::Type* t = component->GetType(); t; t = t->BaseType()) {
        for (const auto& mark : t->GetCustomAttributes(System::TypeOf<RequireComponent>())) {
            const auto* require = dynamic_cast<const RequireComponent*>(mark.get());
            if (!require || !require->Required || GetComponent(require->Required)) continue;
            AddComponent(require->Required);
        }
    }

    auto self = System::SharedFrom(this);
    if (auto t = std::dynamic_pointer_cast<Transform>(component)) {
        // A transform kind replaces the plain one and keeps its placement.
        auto old = transform_;
        if (old && IsSameKind(*old, *t)) {
            throw System::InvalidOperationException("The scene object already has a transform of that kind.");
        }
        if (old) {
            t->SetLocalPosition(old->LocalPosition());
            t->SetLocalRotation(old->LocalRotation());
            t->SetLocalScale(old->LocalScale());
            // The position has to be taken before the old transform is destroyed. For [T,A,B] it
            // is 0; the new transform N is attached at the end, as [A,B,N], and the rotation moves
            // it to the front: [N,A,B].
            const auto at = static_cast<size_t>(
                std::find(components_.begin(), components_.end(), std::static_pointer_cast<Component>(old)) -
                components_.begin());
            HostAccess::DestroyComponent(*old);
            HostAccess::Attach(*this, t);
            // The new transform takes the old one's place in the list.
            std::rotate(components_.begin() + static_cast<std::ptrdiff_t>(std::min(at, components_.size() - 1)),
                        components_.end() - 1, components_.end());
        } else {
            HostAccess::Attach(*this, t);
        }
        transform_ = t;
        // The new kind may place itself by its parent (a rectangle transform).
        HostAccess::ParentSet(*t, true);
        if (!Building(this)) HostAccess::Sync(*t);
        return;
    }
    HostAccess::Attach(*this, component);
    // Held back during a build, so that a component doesn't wake before its fields are set.
    if (!Building(this)) HostAccess::Sync(*component);
}

// Returns the first component in list order that is of the type or derived from it. The transform
// is in the list too, so it can be found this way.
std::shared_ptr<Component> SceneObject::GetComponent(const System::Type* type) const {
    if (!type) return nullptr;
    for (const auto& c : components_) {
        if (type->IsInstanceOfType(c.get())) return c;
    }
    return nullptr;
}

// A component may get a callback when it isn't being destroyed, still belongs to this object and
// is enabled, and the object is active in the hierarchy.
bool SceneObject::DispatchTarget(const Component& c) const {
    return !HostAccess::Destroying(c) && HostAccess::Owner(c) == this && c.Enabled() && activeInHierarchy_;
}

// Catches everything, including exceptions not derived from std::exception, and reports it, so
// that one failing callback doesn't stop the caller from going on to the next.
void SceneObject::InvokeGuarded(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        Norq::Platform::UnhandledError::Report(std::current_exception());
    }
}

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::Object) {}
NORQ_TYPE(MarletEngine::Component) { b.Base<MarletEngine::Object>(); }
// The registered constructor is what lets CreateInstance make a transform from its type record.
NORQ_TYPE(MarletEngine::Transform) { b.Base<MarletEngine::Component>().Ctor<>(); }
// No constructor is registered, since scene objects are made through HostAccess::NewObject, which
// takes the name and the scene.
NORQ_TYPE(MarletEngine::SceneObject) { b.Base<MarletEngine::Object>().Sealed(); }
// Registered so that AddComponentInstance can ask a type record for its marks of this attribute
// type.
NORQ_TYPE(MarletEngine::RequireComponent) { b.Base<System::Attribute>(); }
