#pragma once
// Inside the engine host: scene records and the access the host's own files have to
// the private state of objects and components. Not for code outside platform/engine.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scenes.h"
#include "platform/engine/script_component.h"

namespace Norq::Platform::detail {

struct SceneState : std::enable_shared_from_this<SceneState> {
    std::string name;
    std::string path;
    int32_t handle = 0;
    bool loaded = true;
    // Objects being built (a scene description or an instantiated copy) do not wake
    // until the build has succeeded.
    bool building = false;
    // Its objects are being destroyed for an unload (a second unload is refused).
    bool unloading = false;
    std::vector<std::shared_ptr<MarletEngine::SceneObject>> roots;
};

struct HostAccess {
    using SceneObject = MarletEngine::SceneObject;
    using Component = MarletEngine::Component;

    // Calls a callback, keeping the component alive; an error is reported.
    static void Call(Component& c, void (Component::*callback)());
    // Brings Awake / OnEnable / OnDisable in line with the component's state.
    static void Sync(Component& c);
    // After activeSelf or the parent changed: recomputes the subtree's activity and
    // runs the callbacks it calls for.
    static void RefreshActivity(SceneObject& root);
    // A finished build joins the live tree: activity recomputed without callbacks,
    // then every object woken (unless its scene is still building).
    static void Settle(SceneObject& root);
    // Wakes a finished build (every object of the subtree, pre-order).
    static void WakeTree(SceneObject& root);

    static void DestroyNow(const std::shared_ptr<MarletEngine::Object>& obj);
    static void DestroyTree(SceneObject& root);
    static void DestroyComponent(Component& c);
    // Drops a never-woken build (or what destruction rounds left) without callbacks.
    static void DiscardTree(SceneObject& root);
    // Destroys every root of the scene with its callbacks (objects those callbacks make
    // there go too, a few rounds deep; what is left then is dropped without callbacks).
    static void DestroySceneObjects(SceneState& scene);

    static void Attach(SceneObject& o, const std::shared_ptr<Component>& c);
    // Makes `o` a root of `scene` (detached from any parent or other scene first).
    static void PlaceAtRoot(const std::shared_ptr<SceneObject>& o, SceneState* scene);
    static void Detach(SceneObject& o);
    static void SetSceneOfTree(SceneObject& o, SceneState* scene);
    static std::shared_ptr<SceneObject> NewObject(std::string name, SceneState* scene);

    static std::shared_ptr<MarletEngine::Routine> StartRoutine(MarletEngine::ScriptComponent& owner,
                                                               System::Collections::IEnumeratorPtr e);
    static void StopRoutine(const std::shared_ptr<MarletEngine::Routine>& r);
    static void StopRoutines(MarletEngine::ScriptComponent& owner);
    static void StopRoutineByEnumerator(MarletEngine::ScriptComponent& owner,
                                        const System::Collections::IEnumeratorPtr& e);
    static void StopRoutinesOf(SceneObject& o);

    static void NotifyParentChanged(SceneObject& o);
    static void NotifyChildrenChanged(SceneObject* parent);
    static void NotifySibling(SceneObject& o);

    // The frame lists.
    static void AddEnabled(Component& c);
    static void RemoveEnabled(Component& c);
    static void QueueStart(Component& c);
    static void Unqueue(Component& c);
    static void RunStartPhase();
    static void WalkEnabled(void (Component::*callback)());
    static void WalkFixedUpdate() { WalkEnabled(&Component::FixedUpdate); }
    static void WalkUpdate() { WalkEnabled(&Component::Update); }
    static void WalkLateUpdate() { WalkEnabled(&Component::LateUpdate); }
    static void CompactEnabled();
    static void StepRoutines();
    static void StepRoutine(const std::shared_ptr<MarletEngine::Routine>& r);
    static void StepRoutine(MarletEngine::Routine& r);
    static void FinishRoutine(const std::shared_ptr<MarletEngine::Routine>& r);
    static void CompactRoutines();
    static void QuitCallbacks();
    static void Teardown();
    static void DumpObject(const SceneObject& o, int depth, std::string& out);

    static bool Destroying(const MarletEngine::Object& o) { return o.destroyPending_ || o.destroyed_; }
    static SceneObject* Owner(const Component& c) { return c.ownerRaw_; }
    static SceneState* SceneOf(const SceneObject& o) { return o.scene_; }
    static const std::vector<std::shared_ptr<SceneObject>>& Children(const SceneObject& o) { return o.children_; }
    // Every change of an object's list of children goes through these, which move its
    // children revision on.
    static void AddChild(SceneObject& parent, std::shared_ptr<SceneObject> child) {
        parent.children_.push_back(std::move(child));
        ++parent.childrenRevision_;
    }
    static std::vector<std::shared_ptr<SceneObject>>& ChangeChildren(SceneObject& o) {
        ++o.childrenRevision_;
        return o.children_;
    }
    static void SetParentLink(SceneObject& o, SceneObject* parent) { o.parent_ = parent; }
    static SceneObject* ParentOf(const SceneObject& o) { return o.parent_; }
    static void SetTransform(SceneObject& o, std::shared_ptr<MarletEngine::Transform> t) { o.transform_ = std::move(t); }
    // A transform placed under a parent by the host itself (Instantiate, a replaced
    // transform) hears of it as SetParent would tell it.
    static void ParentSet(MarletEngine::Transform& t, bool worldPositionStays) { t.OnParentSet(worldPositionStays); }
};

// Scenes.
SceneState* ActiveSceneState();
std::shared_ptr<SceneState> KeepSceneState();
std::vector<std::shared_ptr<SceneState>>& LoadedScenes();
std::shared_ptr<SceneState> NewSceneState(std::string name, std::string path);
// The game time in 100 ns ticks (routines and waits count in ticks, so 50 frames of
// 0.02 s are exactly one second).
int64_t GameTicks();
// A counter that every change of placement, hierarchy, activity or the set of enabled
// components moves on. Layers that cache what they derive from the scene (the UI's
// raycast lists) compare it; they move it too when their own state changes.
// Read on every raycast of every graphic: inline, the counter lives in host.cpp.
extern uint64_t sceneRevision;
inline uint64_t SceneRevision() { return sceneRevision; }
inline void TouchScene() { ++sceneRevision; }

void SetActive(const std::shared_ptr<SceneState>& next);
void RaiseSceneLoaded(const MarletEngine::Scene& scene, MarletEngine::LoadSceneMode mode);
void RaiseSceneUnloaded(const MarletEngine::Scene& scene);
void RequestQuit(int status);
// The virtual instant of a VirtualFrameDriver (100 ns ticks from its start).
void SetVirtualClock(bool on, int64_t ticks);
void SetVirtualTicks(int64_t ticks);
void ScheduleDestroy(const std::shared_ptr<MarletEngine::Object>& obj);

// Resets of the host's other parts, called by EngineHost::Reset.
void ResetScenes();
void ResetApplication();
// Later parts of the host (cameras, preferences, ...) register their reset here.
void AddResetHook(void (*reset)());
void RunResetHooks();
void ResetDelays();
void RunDueDelays();

}  // namespace Norq::Platform::detail
