#pragma once
// The engine's object model: engine objects, scene objects with their transform
// hierarchy, and components with their callbacks.
//
// Ownership: a scene owns its root objects, an object owns its children and its
// components; a component reaches its object through a weak link. Whoever keeps a
// shared_ptr keeps the C++ object, but once destroyed it is absent: test with
// Alive(p), never with p alone (an empty pointer is absent too).
//
// Callback rules (the host calls them on the main thread; an error in one goes to
// UnhandledError::Report and the host goes on):
//   - Awake once, when the component's object is first active in the hierarchy (at
//     once for a component added to an active object);
//   - OnEnable / OnDisable whenever "enabled and active in the hierarchy" turns on or
//     off (Awake always comes first);
//   - Start once, in the start phase of the frame after it was first enabled, before
//     its first FixedUpdate / Update / LateUpdate;
//   - OnDestroy when it (or its object) is destroyed, for components that woke;
//   - OnApplicationQuit at quit, for components that woke, before the teardown.
// Deactivating an object also stops the routines of its components.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/boxing.h"
#include "platform/core/system.h"
#include "platform/engine/math.h"

namespace Norq::Platform {
class EngineHost;
namespace detail {
struct HostAccess;
struct SceneState;
}  // namespace detail
}  // namespace Norq::Platform

namespace MarletEngine {

class SceneObject;
class Transform;
class Component;
class Scene;

// Root of the engine's own objects (scene objects, components, assets).
class Object : public virtual System::Object {
    NORQ_OBJECT(Object)
public:
    ~Object() override;

    virtual const std::string& Name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    int32_t GetInstanceID() const { return instanceId_; }
    bool IsDestroyed() const { return destroyed_; }
    // "name (full type name)".
    std::string ToString() const override;

    // Destroys at the end of the current frame (or of the next one when no frame
    // runs). A scene object goes with its children; a component alone. Empty or
    // destroyed: nothing.
    static void Destroy(const std::shared_ptr<Object>& obj);
    static void DestroyImmediate(const std::shared_ptr<Object>& obj);

    // A deep copy of a scene object with its children (of a component: of its object,
    // giving the copy's matching component). Components are made anew from their type
    // records and their fields copied through the field tables; references into the
    // original tree point into the copy, others (assets) are shared. The copy wakes
    // once complete, under `parent` (keeping its local placement unless
    // worldPositionStays) or at the root of the active scene at the original's world
    // placement; the root's name gets "(Clone)". A component type without a type record
    // and parameterless constructor is a not-supported error, and nothing is built.
    static std::shared_ptr<Object> Instantiate(const std::shared_ptr<Object>& original,
                                               const std::shared_ptr<Transform>& parent = nullptr,
                                               bool worldPositionStays = false);
    template <class T>
        requires std::is_base_of_v<Object, T>
    static std::shared_ptr<T> Instantiate(const std::shared_ptr<T>& original,
                                          const std::shared_ptr<Transform>& parent = nullptr,
                                          bool worldPositionStays = false) {
        return std::dynamic_pointer_cast<T>(
            Instantiate(std::static_pointer_cast<Object>(original), parent, worldPositionStays));
    }

protected:
    Object();
    explicit Object(std::string name);

private:
    friend struct Norq::Platform::detail::HostAccess;
    std::string name_;
    int32_t instanceId_;
    bool destroyed_ = false;
    bool destroyPending_ = false;  // Destroy() was called: goes at the end of the frame
    bool dying_ = false;           // its destruction is running
};

// Empty or destroyed counts as absent. Works for interface pointers too (an object
// that is not an engine object is alive while it is set).
bool Alive(const System::Object* o);
template <class T>
bool Alive(const std::shared_ptr<T>& p) {
    if (!p) return false;
    if constexpr (std::is_base_of_v<Object, T>) {
        return !static_cast<const Object*>(p.get())->IsDestroyed();
    } else {
        return Alive(static_cast<const System::Object*>(p.get()));
    }
}

// A mark on a component's type record: adding the component adds `Required` first
// when the object has none (also when a scene is built). Inherited by subclasses.
class RequireComponent : public System::Attribute {
    NORQ_OBJECT(RequireComponent)
public:
    explicit RequireComponent(const System::Type* required) : Required(required) {}
    const System::Type* Required;
};

class Component : public Object {
    NORQ_OBJECT(Component)
public:
    ~Component() override;

    // The object's name (a component has none of its own).
    const std::string& Name() const override;
    void SetName(std::string name) override;

    // Empty once the component is destroyed.
    std::shared_ptr<SceneObject> GetSceneObject() const;
    std::shared_ptr<Transform> GetTransform() const;
    const std::string& Tag() const;
    bool CompareTag(std::string_view tag) const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const;

    template <class T>
    std::shared_ptr<T> GetComponent() const;
    template <class T>
    std::vector<std::shared_ptr<T>> GetComponents() const;

    // Extra text for the host's tree dump (state a test wants to see), or "".
    virtual std::string DumpState() const { return {}; }

protected:
    Component();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    // Notices: this object's parent (or an ancestor's) changed; a child was added,
    // removed or moved; this object's sibling index changed; active in hierarchy
    // turned on or off (sent whether or not the component is enabled).
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}
    virtual void OnSiblingIndexChanged() {}
    virtual void OnActiveInHierarchyChanged() {}

    // Components without frame callbacks (Transform) stay out of the frame lists.
    bool receivesCallbacks_ = true;

private:
    friend struct Norq::Platform::detail::HostAccess;
    friend class SceneObject;
    std::weak_ptr<SceneObject> owner_;
    SceneObject* ownerRaw_ = nullptr;
    int32_t slot_ = -1;  // index in the host's list of enabled components
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool startQueued_ = false;
};

// Placement in the hierarchy. Every scene object has exactly one; a subclass (the
// UI's rectangle transform) may replace the plain one.
class Transform : public Component {
    NORQ_OBJECT(Transform)
public:
    Transform();
    ~Transform() override;

    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 v);
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 v);

    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    // The world scale, exact for unrotated hierarchies.
    Vector3 LossyScale() const;

    Vector3 Right() const { return Rotation() * Vector3::right(); }
    Vector3 Up() const { return Rotation() * Vector3::up(); }
    Vector3 Forward() const { return Rotation() * Vector3::forward(); }
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    void Translate(Vector3 worldDelta) { SetPosition(Position() + worldDelta); }

    std::shared_ptr<Transform> Parent() const;
    // Keeps the world placement when worldPositionStays (the default), else the local.
    // A parent inside this transform's own subtree is refused (invalid-operation).
    void SetParent(const std::shared_ptr<Transform>& parent, bool worldPositionStays = true);
    std::shared_ptr<Transform> Root() const;
    bool IsChildOf(const std::shared_ptr<Transform>& ancestor) const;

    int32_t ChildCount() const;
    // Out of range: argument-out-of-range.
    std::shared_ptr<Transform> GetChild(int32_t index) const;
    // A direct child by name, or a path of names "a/b/c"; empty when none.
    std::shared_ptr<Transform> Find(std::string_view path) const;
    int32_t GetSiblingIndex() const;
    // Clamped to the sibling range.
    void SetSiblingIndex(int32_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Moves on with every change of this transform's children (one added, removed or
    // moved among them): a caller that placed children can tell that its placement
    // still holds without walking them.
    uint64_t ChildrenRevision() const;

protected:
    // For a transform kind that derives its local placement from its parent (the UI's
    // rectangle transform): after the parent changed, keeping the world placement or
    // (not worldPositionStays) its own layout values; and after the local position was
    // written (SetLocalPosition, SetPosition). Both run while a scene is being built too.
    virtual void OnParentSet(bool worldPositionStays) { (void)worldPositionStays; }
    virtual void OnLocalPositionWritten() {}
    // Writes the local position without OnLocalPositionWritten.
    void WriteLocalPosition(Vector3 v);

private:
    friend struct Norq::Platform::detail::HostAccess;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
};

class SceneObject final : public Object {
    NORQ_OBJECT(SceneObject)
    struct Key {};

public:
    // A new active object at the root of the active scene, with a plain transform.
    static std::shared_ptr<SceneObject> Create(std::string name = "SceneObject");
    SceneObject(Key, std::string name);
    ~SceneObject() override;

    // Loaded scenes' active objects, by name or by a path "root/child" from a root;
    // empty when none.
    static std::shared_ptr<SceneObject> Find(std::string_view name);
    static std::shared_ptr<SceneObject> FindWithTag(std::string_view tag);

    const std::shared_ptr<Transform>& GetTransform() const { return transform_; }
    Scene GetScene() const;
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int32_t Layer() const { return layer_; }
    void SetLayer(int32_t layer) { layer_ = layer; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    // Adds a new component (its required components first). A transform subclass
    // replaces the object's transform, keeping its placement and children.
    template <class T>
        requires std::is_base_of_v<Component, T>
    std::shared_ptr<T> AddComponent() {
        auto c = std::make_shared<T>();
        AddComponentInstance(c);
        return c;
    }
    // By type record: a registered component class with a public parameterless
    // constructor (argument error otherwise).
    std::shared_ptr<Component> AddComponent(const System::Type* type);
    // Attaches a component made by the caller (not yet attached anywhere).
    void AddComponentInstance(const std::shared_ptr<Component>& component);

    // First component of class or interface T, in the order they were added.
    template <class T>
    std::shared_ptr<T> GetComponent() const {
        for (const auto& c : components_) {
            if (auto t = System::detail::CastObject<T>(c)) return t;
        }
        return nullptr;
    }
    std::shared_ptr<Component> GetComponent(const System::Type* type) const;
    template <class T>
    bool TryGetComponent(std::shared_ptr<T>& out) const {
        out = GetComponent<T>();
        return out != nullptr;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> GetComponents() const {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& c : components_) {
            if (auto t = System::detail::CastObject<T>(c)) out.push_back(std::move(t));
        }
        return out;
    }
    // This object first, then its descendants depth first; inactive ones only when asked.
    template <class T>
    std::shared_ptr<T> GetComponentInChildren(bool includeInactive = false) const {
        std::shared_ptr<T> found;
        auto visit = [&](const SceneObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        };
        Walk(includeInactive, visit);
        return found;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<std::shared_ptr<T>> out;
        auto visit = [&](const SceneObject& o) {
            for (auto& c : o.GetComponents<T>()) out.push_back(std::move(c));
            return true;
        };
        Walk(includeInactive, visit);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    std::shared_ptr<T> GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_) {
            if (auto t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

    // Calls `f(I&)` on each enabled component of this object that implements I, in
    // order (pointer messages). A component added during the walk is not called; one
    // disabled or destroyed before its turn is skipped. An error goes to
    // UnhandledError::Report and the walk goes on. True when any was called.
    template <class I, class F>
    bool Dispatch(F&& f) {
        bool any = false;
        const std::vector<std::shared_ptr<Component>> snapshot = components_;
        for (const auto& c : snapshot) {
            if (!DispatchTarget(*c)) continue;
            auto target = System::detail::CastObject<I>(c);
            if (!target) continue;
            any = true;
            InvokeGuarded([&] { f(*target); });
        }
        return any;
    }

private:
    friend struct Norq::Platform::detail::HostAccess;
    friend class Transform;
    friend class Component;
    // Pre-order; `visit` returns false to stop.
    template <class F>
    bool Walk(bool includeInactive, F& visit) const {
        if (!includeInactive && !activeInHierarchy_) return true;
        if (!visit(*this)) return false;
        for (const auto& child : children_) {
            if (!child->Walk(includeInactive, visit)) return false;
        }
        return true;
    }
    bool DispatchTarget(const Component& c) const;
    static void InvokeGuarded(const std::function<void()>& f);

    // First: read with the object's own fields by every raycast of its graphics.
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    std::shared_ptr<Transform> transform_;
    std::vector<std::shared_ptr<Component>> components_;
    SceneObject* parent_ = nullptr;
    std::vector<std::shared_ptr<SceneObject>> children_;
    Norq::Platform::detail::SceneState* scene_ = nullptr;
    std::string tag_ = "Untagged";
    int32_t layer_ = 0;
    // Where GetSiblingIndex last found this object among its siblings.
    mutable int32_t siblingHint_ = 0;
    uint64_t childrenRevision_ = 0;
};

// Asked for every graphic on every raycast: inline.
inline bool Component::IsActiveAndEnabled() const {
    return enabled_ && ownerRaw_ && ownerRaw_->ActiveInHierarchy() && !IsDestroyed();
}

template <class T>
std::shared_ptr<T> Component::GetComponent() const {
    auto o = GetSceneObject();
    return o ? o->GetComponent<T>() : nullptr;
}
template <class T>
std::vector<std::shared_ptr<T>> Component::GetComponents() const {
    auto o = GetSceneObject();
    return o ? o->GetComponents<T>() : std::vector<std::shared_ptr<T>>{};
}

}  // namespace MarletEngine
