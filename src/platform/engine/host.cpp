/*
 * Keeps the life cycle of scene objects, components and routines, and runs the frame that drives
 * them. A frame advances the clocks, runs input hooks, posted work, delays and pumps, then Start
 * calls, physics steps, updates, routines and late updates; scheduled destruction and a requested
 * quit come last. User callbacks may change the lists being walked, so walks rely on holes, copies
 * or ids, and their errors are reported without ending the walk. Frame state belongs to the main
 * thread, while the clocks are atomic and the post queue is locked for use from other threads.
 */
#include "platform/engine/host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/engine/field_table.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/time.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"

namespace Norq::Platform {

using MarletEngine::Component;
using MarletEngine::Routine;
using MarletEngine::SceneObject;
using MarletEngine::ScriptComponent;

namespace {

constexpr double kTicksPerSecond = 1e7;

// Rounds to the nearest tick, so a frame of 1/60 s adds 166667 ticks.
int64_t SecondsToTicks(double seconds) { return std::llround(seconds * kTicksPerSecond); }

// The id is what a FrameHook holds: positions shift as hooks are removed, ids do not.
struct HookEntry {
    uint64_t id;
    std::string name;
    std::function<void()> fn;
};

// Frame state; main thread only.
struct HostState {
    // Components whose OnEnable ran, in that order (holes compacted after each walk).
    // The list owns them, so a walk needs no reference of its own per call; one removed
    // during a walk waits in the graveyard until the walk is over.
    std::vector<std::shared_ptr<Component>> enabled;
    // Keeps removed components alive, because a walk holds only a raw pointer to the one it is
    // calling.
    std::vector<std::shared_ptr<Component>> graveyard;
    // Count of null entries in `enabled`; RemoveEnabled raises it and CompactEnabled brings it
    // back to 0.
    size_t holes = 0;
    // Depth of nested walks. Slots must not move while it is above 0.
    int walking = 0;
    // Raw pointers that own nothing: a component must pass through Unqueue before it is let go,
    // which nulls its entry.
    std::vector<Component*> startQueue;
    std::vector<std::shared_ptr<Routine>> routines;
    int routineWalk = 0;
    // Filled by ScheduleDestroy and emptied near the end of the frame; holding the objects here
    // keeps them alive until then.
    std::vector<std::shared_ptr<MarletEngine::Object>> pendingDestroy;
    std::vector<HookEntry> physicsHooks;  // run in every physics step

    // Clocks in 100 ns ticks, so that repeated steps add up exactly.
    int64_t gameTicks = 0, unscaledTicks = 0, fixedTicks = 0, fixedAccum = 0;
    // During physics steps deltaTime holds the fixed step, and RunFrame puts the frame's own value
    // back afterwards.
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1, fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int32_t frameCount = 0;
    bool inFixed = false;
    bool inFrame = false;

    std::vector<HookEntry> pumps;
    std::vector<HookEntry> phaseHooks[4];
    // Starts at 1 because a FrameHook id of 0 means no hook. Reset leaves it running, so a handle
    // from before a reset cannot match a hook added later.
    uint64_t nextHookId = 1;

    // A quit has two stages: the request lets the current frame finish its walks, and hasQuit is
    // set once the scenes are torn down.
    bool quitRequested = false, hasQuit = false;
    int exitStatus = 0;
};

// Allocated on first use and not deleted, so code running during static destruction can still
// reach it.
HostState& S() {
    static HostState* s = new HostState;
    return *s;
}

// Read from any thread (transports may tick on their own threads).
struct ClockState {
    std::atomic<bool> isVirtual{false};
    std::atomic<int64_t> virtualTicks{0};
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
};
ClockState& Clocks() {
    static ClockState* c = new ClockState;
    return *c;
}

// Reports whatever `f` throws, so that one failing hook or posted item does not stop those after
// it.
void Guard(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        UnhandledError::Report(std::current_exception());
    }
}

void RunHooks(std::vector<HookEntry>& hooks) {
    // A hook may add or remove hooks: walk by id over the ones present now. Hook lists
    // run one after another, never inside each other, so one id list serves them all.
    static auto* idList = new std::vector<uint64_t>;
    auto& ids = *idList;
    ids.clear();
    for (const auto& h : hooks) ids.push_back(h.id);
    for (size_t i = 0; i < ids.size(); ++i) {
        const uint64_t id = ids[i];
        auto it = std::find_if(hooks.begin(), hooks.end(), [&](const HookEntry& h) { return h.id == id; });
        // Removed by an earlier hook of this walk. A hook added meanwhile has no id in the list
        // and first runs on the next walk.
        if (it == hooks.end()) continue;
        auto fn = it->fn;  // the hook may remove itself
        Guard(fn);
    }
}

bool RemoveHook(std::vector<HookEntry>& hooks, uint64_t id) {
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const HookEntry& h) { return h.id == id; });
    if (it == hooks.end()) return false;
    hooks.erase(it);
    return true;
}

// Every object of every scene (the kept scene last), pre-order.
template <class F>
void ForEachObject(F&& f) {
    // The whole order is collected before the first call, so `f` may move or destroy objects
    // without upsetting the recursion. It may therefore be handed an object destroyed by an
    // earlier call and has to check for that.
    std::vector<std::shared_ptr<detail::SceneState>> scenes = detail::LoadedScenes();
    if (auto keep = detail::KeepSceneState()) scenes.push_back(keep);
    std::vector<std::shared_ptr<SceneObject>> order;
    std::function<void(const std::shared_ptr<SceneObject>&)> collect = [&](const std::shared_ptr<SceneObject>& o) {
        order.push_back(o);
        for (const auto& c : detail::HostAccess::Children(*o)) collect(c);
    };
    for (const auto& s : scenes) {
        for (const auto& r : s->roots) collect(r);
    }
    for (const auto& o : order) f(o);
}

}  // namespace

namespace detail {

int64_t GameTicks() { return S().gameTicks; }
uint64_t sceneRevision = 1;  // never reset: caches keyed by it stay told apart

// ---------------------------------------------------------------------------
// Callbacks and component state

void HostAccess::Call(Component& c, void (Component::*callback)()) {
    // The callback may destroy the component and drop the last other reference to it; this one
    // lasts until the call has returned.
    auto keep = c.shared_from_this();
    try {
        (c.*callback)();
    } catch (...) {
        UnhandledError::Report(std::current_exception());
    }
}

void HostAccess::AddEnabled(Component& c) {
    auto& s = S();
    TouchScene();
    // The component remembers its index, so RemoveEnabled finds it without a search.
    // CompactEnabled must rewrite the index whenever it moves an entry.
    c.slot_ = static_cast<int32_t>(s.enabled.size());
    s.enabled.push_back(System::SharedFrom(&c));
}

void HostAccess::RemoveEnabled(Component& c) {
    auto& s = S();
    // A negative slot means it is not in the list, as for a component that receives no callbacks.
    if (c.slot_ < 0) return;
    TouchScene();
    // The entry becomes a null hole instead of being erased, so the other slots stay valid and a
    // running walk keeps its place.
    s.graveyard.push_back(std::move(s.enabled[static_cast<size_t>(c.slot_)]));
    c.slot_ = -1;
    ++s.holes;
    // Compacting after every removal made disabling many components quadratic: the
    // list closes its holes once they are half of it (walks skip holes, and close them).
    if (s.holes * 2 > s.enabled.size()) CompactEnabled();
}

void HostAccess::CompactEnabled() {
    auto& s = S();
    // A walk in progress uses indexes; WalkEnabled calls this again when it ends.
    if (s.walking > 0 || s.holes == 0) return;
    size_t w = 0;
    for (auto& c : s.enabled) {
        if (!c) continue;
        c->slot_ = static_cast<int32_t>(w);
        // Closes the gaps while keeping the enable order: from A, hole, B, the entry B moves to
        // slot 1. Entries before the first hole are already in place and are not moved onto
        // themselves.
        if (&s.enabled[w] != &c) s.enabled[w] = std::move(c);
        ++w;
    }
    s.enabled.resize(w);
    s.holes = 0;
}

void HostAccess::QueueStart(Component& c) {
    // Start runs at most once in a component's life, and the queued flag prevents a second entry
    // while one is waiting.
    if (c.started_ || c.startQueued_) return;
    c.startQueued_ = true;
    S().startQueue.push_back(&c);
}

void HostAccess::Unqueue(Component& c) {
    if (!c.startQueued_) return;
    c.startQueued_ = false;
    for (auto& q : S().startQueue) {
        // Nulled, not erased, because RunStartPhase may be walking the queue by index at this
        // moment.
        if (q == &c) q = nullptr;
    }
}

// Brings a component in line with its flags: Awake once, then OnEnable or OnDisable when the
// wanted state differs from the one last announced. Calling it again without a change does
// nothing, so callers need not know what has changed.
void HostAccess::Sync(Component& c) {
    SceneObject* o = c.ownerRaw_;
    if (!o || c.dying_ || c.destroyed_ || !o->activeInHierarchy_ || (o->scene_ && o->scene_->building)) {
        // An inactive object or a scene still being built wakes nothing, but a component already
        // enabled must hear of its disabling. If only `dying_` or `building` brought it here, the
        // enabled state is left alone.
        if (c.enableCalled_ && !(o && o->activeInHierarchy_ && c.enabled_ && !c.destroyed_)) {
            c.enableCalled_ = false;
            RemoveEnabled(c);
            Call(c, &Component::OnDisable);
        }
        return;
    }
    if (!c.awoken_) {
        // Set before the call, so a Sync made from inside Awake does not run Awake again.
        c.awoken_ = true;
        Call(c, &Component::Awake);
    }
    // Awake may have disabled, detached or destroyed the component, so the owner and the wanted
    // state are read afresh.
    o = c.ownerRaw_;
    const bool want = o && o->activeInHierarchy_ && c.enabled_ && !c.dying_ && !c.destroyed_;
    if (want && !c.enableCalled_) {
        // The flag and the lists change before OnEnable runs. A callback that disables its own
        // component then finds a consistent state and gets the matching OnDisable.
        c.enableCalled_ = true;
        if (c.receivesCallbacks_) {
            AddEnabled(c);
            QueueStart(c);
        }
        Call(c, &Component::OnEnable);
    } else if (!want && c.enableCalled_) {
        c.enableCalled_ = false;
        RemoveEnabled(c);
        Call(c, &Component::OnDisable);
    }
}

// Recomputes activity below `root` and tells only the objects whose state really changed. All
// flags are updated before the first callback, so a callback sees the final activity of the whole
// tree.
void HostAccess::RefreshActivity(SceneObject& root) {
    TouchScene();
    std::vector<std::shared_ptr<SceneObject>> changed;
    std::function<void(SceneObject&, bool)> update = [&](SceneObject& o, bool parentActive) {
        const bool now = parentActive && o.activeSelf_;
        if (now != o.activeInHierarchy_) {
            o.activeInHierarchy_ = now;
            changed.push_back(System::SharedFrom(&o));
        }
        for (const auto& child : o.children_) update(*child, now);
    };
    update(root, root.parent_ ? root.parent_->activeInHierarchy_ : true);
    for (const auto& o : changed) {
        if (o->destroyed_) continue;
        // Routines stop before OnDisable is called, and re-activating the object does not bring
        // them back.
        if (!o->activeInHierarchy_) StopRoutinesOf(*o);
        // A copy, since callbacks may add or remove components. The owner check then passes over
        // those that have left this object.
        const auto components = o->components_;
        for (const auto& c : components) {
            if (c->ownerRaw_ == o.get()) Sync(*c);
        }
    }
    // A second pass, so that OnActiveInHierarchyChanged comes after the enable and disable
    // callbacks of the whole tree.
    for (const auto& o : changed) {
        if (o->destroyed_) continue;
        const auto components = o->components_;
        for (const auto& c : components) {
            if (c->ownerRaw_ == o.get() && !c->destroyed_) Call(*c, &Component::OnActiveInHierarchyChanged);
        }
    }
}

// Unlike RefreshActivity, this visits every component under `root`, changed or not, so those that
// have not woken yet get their Awake. It sends no activity notifications.
void HostAccess::Settle(SceneObject& root) {
    TouchScene();
    std::function<void(SceneObject&, bool)> update = [&](SceneObject& o, bool parentActive) {
        o.activeInHierarchy_ = parentActive && o.activeSelf_;
        for (const auto& child : o.children_) update(*child, o.activeInHierarchy_);
    };
    update(root, root.parent_ ? root.parent_->activeInHierarchy_ : true);
    WakeTree(root);
}

void HostAccess::WakeTree(SceneObject& root) {
    // Parents come before their children. The list holds references, so an object destroyed by an
    // earlier callback can still be tested below.
    std::vector<std::shared_ptr<SceneObject>> order;
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
        order.push_back(System::SharedFrom(&o));
        for (const auto& c : o.children_) collect(*c);
    };
    collect(root);
    for (const auto& o : order) {
        if (o->destroyed_) continue;
        const auto components = o->components_;
        for (const auto& c : components) {
            if (c->ownerRaw_ == o.get()) Sync(*c);
        }
    }
}

// Links both ways, with the raw owner pointer for quick access. It runs no callbacks: waking the
// component takes a later Sync.
void HostAccess::Attach(SceneObject& o, const std::shared_ptr<Component>& c) {
    c->owner_ = System::SharedFrom(&o);
    c->ownerRaw_ = &o;
    o.components_.push_back(c);
    TouchScene();
}

// ---------------------------------------------------------------------------
// Destruction

void HostAccess::DestroyNow(const std::shared_ptr<MarletEngine::Object>& obj) {
    // Repeated requests end here, as do those made from the object's own destruction callbacks.
    if (!obj || obj->destroyed_ || obj->dying_) return;
    if (auto o = std::dynamic_pointer_cast<SceneObject>(obj)) {
        DestroyTree(*o);
    } else if (auto t = std::dynamic_pointer_cast<MarletEngine::Transform>(obj)) {
        // Clears the pending mark, since the transform lives on and this request is finished.
        obj->destroyPending_ = false;
        EngineLog::LogError("Destroying the transform of \"" + t->Name() +
                            "\" is not permitted: destroy its scene object instead.");
    } else if (auto c = std::dynamic_pointer_cast<Component>(obj)) {
        DestroyComponent(*c);
    } else {
        obj->destroyed_ = true;
    }
}

// Destroys one component while its object stays. It still has its owner during OnDisable and
// OnDestroy; the links are cut only after both have run.
void HostAccess::DestroyComponent(Component& c) {
    if (c.destroyed_ || c.dying_) return;
    auto keep = c.shared_from_this();
    c.dying_ = true;
    TouchScene();
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        RemoveEnabled(c);
        Call(c, &Component::OnDisable);
    }
    if (auto* sc = dynamic_cast<ScriptComponent*>(&c)) StopRoutines(*sc);
    // A component that never woke gets no OnDestroy, so each such call follows an Awake.
    if (c.awoken_) Call(c, &Component::OnDestroy);
    if (c.enableCalled_) {  // re-enabled from its own callbacks
        c.enableCalled_ = false;
        RemoveEnabled(c);
    }
    // Must come before the owner lets go of the component, because the start queue holds a raw
    // pointer.
    Unqueue(c);
    if (SceneObject* o = c.ownerRaw_) {
        auto& list = o->components_;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; }), list.end());
    }
    c.ownerRaw_ = nullptr;
    c.owner_.reset();
    c.destroyed_ = true;
    FieldTables::Release(c);
}

// Destroys a whole tree in passes: mark and collect, disable everything, call OnDestroy, detach,
// then cut the links. Running OnDisable across the tree before the first OnDestroy lets components
// still reach one another while they shut down.
void HostAccess::DestroyTree(SceneObject& root) {
    if (root.destroyed_ || root.dying_) return;
    auto keep = System::SharedFrom(&root);
    TouchScene();
    std::vector<std::shared_ptr<SceneObject>> order;
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
        // A subtree already being destroyed further up the call stack is left to that call.
        if (o.dying_ || o.destroyed_) return;
        o.dying_ = true;
        order.push_back(System::SharedFrom(&o));
        for (const auto& c : o.children_) collect(*c);
    };
    collect(root);
    for (const auto& o : order) {
        StopRoutinesOf(*o);
        const auto components = o->components_;
        for (const auto& c : components) {
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                RemoveEnabled(*c);
                Call(*c, &Component::OnDisable);
            }
        }
    }
    for (const auto& o : order) {
        const auto components = o->components_;
        for (const auto& c : components) {
            // A callback may have destroyed a component of this tree on its own; the flags prevent
            // a second OnDestroy.
            if (c->awoken_ && !c->dying_ && !c->destroyed_) {
                c->dying_ = true;
                Call(*c, &Component::OnDestroy);
            }
        }
    }
    // Only the root leaves its parent or scene list. The links inside the tree stay until the
    // passes below.
    Detach(root);
    for (const auto& o : order) {
        for (const auto& c : o->components_) {
            // Callbacks may have enabled components or started routines again. This is undone
            // without calling OnDisable.
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                RemoveEnabled(*c);
            }
            if (auto* sc = dynamic_cast<ScriptComponent*>(c.get())) StopRoutines(*sc);
            Unqueue(*c);
            c->ownerRaw_ = nullptr;
            c->owner_.reset();
            c->destroyed_ = true;
            FieldTables::Release(*c);
        }
        o->components_.clear();
        o->activeInHierarchy_ = false;
        o->destroyed_ = true;
        o->scene_ = nullptr;
        o->parent_ = nullptr;
    }
    for (const auto& o : order) {
        // A child left out of `order` was already being destroyed (a callback of its own
        // destruction destroyed this tree): it must not reach back into a freed parent.
        for (const auto& child : o->children_) {
            if (!child->destroyed_) child->parent_ = nullptr;
        }
        o->children_.clear();
        // Marks the child list as changed, so a reader comparing revisions does not go on using
        // the old one.
        ++o->childrenRevision_;
    }
}

void HostAccess::DestroySceneObjects(SceneState& scene) {
    // Destruction callbacks may create objects; bounded so that cannot go on for ever.
    for (int round = 0; round < 8 && !scene.roots.empty(); ++round) {
        // Iterates over a copy because DestroyTree takes each root out of scene.roots.
        for (const auto& r : std::vector(scene.roots)) DestroyTree(*r);
    }
    for (const auto& r : std::vector(scene.roots)) DiscardTree(*r);
}

// Removes a tree without calling any component callback, which is what ends a chain of
// destructions that keep creating objects.
void HostAccess::DiscardTree(SceneObject& root) {
    auto keep = System::SharedFrom(&root);
    std::function<void(SceneObject&)> drop = [&](SceneObject& o) {
        for (const auto& c : o.components_) {
            // Left over from destruction rounds, it may have woken and run routines.
            if (auto* sc = dynamic_cast<ScriptComponent*>(c.get())) StopRoutines(*sc);
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                RemoveEnabled(*c);
            }
            Unqueue(*c);
            c->ownerRaw_ = nullptr;
            c->owner_.reset();
            c->destroyed_ = true;
            FieldTables::Release(*c);
        }
        o.components_.clear();
        o.destroyed_ = true;
        o.scene_ = nullptr;
        for (const auto& child : o.children_) drop(*child);
        o.children_.clear();
        ++o.childrenRevision_;
        o.parent_ = nullptr;
    };
    Detach(root);
    drop(root);
}

// ---------------------------------------------------------------------------
// Hierarchy

void HostAccess::Detach(SceneObject& o) {
    TouchScene();
    if (SceneObject* p = o.parent_) {
        // An object sits either in its parent's child list or, as a root, in its scene's list, so
        // only one of them is searched. `scene_` is left set for the caller to change.
        auto& list = ChangeChildren(*p);
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &o; }), list.end());
        o.parent_ = nullptr;
    } else if (SceneState* s = o.scene_) {
        auto& list = s->roots;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &o; }), list.end());
    }
}

void HostAccess::SetSceneOfTree(SceneObject& o, SceneState* scene) {
    o.scene_ = scene;
    for (const auto& c : o.children_) SetSceneOfTree(*c, scene);
}

void HostAccess::PlaceAtRoot(const std::shared_ptr<SceneObject>& o, SceneState* scene) {
    // Detach must come first, while `scene_` still names the old scene whose root list holds the
    // object.
    Detach(*o);
    SetSceneOfTree(*o, scene);
    scene->roots.push_back(o);
    TouchScene();
}

// Makes an object with its transform as the first component. Activity is not computed and nothing
// wakes here; with a null scene the object belongs to no root list.
std::shared_ptr<SceneObject> HostAccess::NewObject(std::string name, SceneState* scene) {
    auto o = std::make_shared<SceneObject>(SceneObject::Key{}, std::move(name));
    auto t = std::make_shared<MarletEngine::Transform>();
    o->transform_ = t;
    Attach(*o, t);
    if (scene) {
        o->scene_ = scene;
        scene->roots.push_back(o);
    }
    return o;
}

void HostAccess::NotifyParentChanged(SceneObject& o) {
    const auto components = o.components_;
    for (const auto& c : components) {
        if (!c->destroyed_) Call(*c, &Component::OnTransformParentChanged);
    }
    const auto children = o.children_;
    // Descendants are told too, since a move higher up changes their chain of ancestors.
    for (const auto& child : children) NotifyParentChanged(*child);
}

void HostAccess::NotifyChildrenChanged(SceneObject* parent) {
    if (!parent) return;
    const auto components = parent->components_;
    for (const auto& c : components) {
        if (!c->destroyed_) Call(*c, &Component::OnTransformChildrenChanged);
    }
}

void HostAccess::NotifySibling(SceneObject& o) {
    const auto components = o.components_;
    for (const auto& c : components) {
        if (!c->destroyed_) Call(*c, &Component::OnSiblingIndexChanged);
    }
}

// ---------------------------------------------------------------------------
// Frame walks

void HostAccess::RunStartPhase() {
    auto& s = S();
    // The size is read on each pass, so a component enabled by another's Start gets its own Start
    // in this same phase.
    for (size_t i = 0; i < s.startQueue.size(); ++i) {
        Component* c = s.startQueue[i];
        if (!c) continue;
        s.startQueue[i] = nullptr;
        c->startQueued_ = false;
        // Disabled since it was queued: it is dropped without Start, and enabling it later queues
        // it again because startQueued_ is already false.
        if (c->started_ || !c->enableCalled_ || c->dying_ || c->destroyed_) continue;
        c->started_ = true;
        Call(*c, &Component::Start);
    }
    s.startQueue.clear();
}

// Calls one callback on the enabled, started components in enable order. References are not taken
// per call: the list, or the graveyard after a removal, keeps each component alive.
void HostAccess::WalkEnabled(void (Component::*callback)()) {
    auto& s = S();
    ++s.walking;
    // Fixed at the start, so components enabled during the walk wait for the next one. The list
    // may grow but does not shrink while walking.
    const size_t n = s.enabled.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = s.enabled[i].get();
        if (!c || !c->started_) continue;
        try {
            (c->*callback)();
        } catch (...) {
            UnhandledError::Report(std::current_exception());
        }
    }
    --s.walking;
    CompactEnabled();
    // Only the outermost walk may release the removed components. They are moved out first, so a
    // destructor that removes others adds to a fresh list.
    if (s.walking == 0) {
        auto gone = std::move(s.graveyard);
        s.graveyard.clear();
    }
}

// ---------------------------------------------------------------------------
// Routines

std::shared_ptr<Routine> HostAccess::StartRoutine(ScriptComponent& owner, System::Collections::IEnumeratorPtr e) {
    SceneObject* o = owner.ownerRaw_;
    if (!e) {
        EngineLog::LogError("A routine cannot start without an enumerator.");
        return nullptr;
    }
    // A template's or a build's components have not woken: nothing would stop a routine
    // there before the object goes away.
    if (!o || owner.destroyed_ || owner.dying_ || !owner.awoken_ || !o->activeInHierarchy_) {
        EngineLog::LogError("A routine cannot start on \"" + owner.Name() +
                            "\": its scene object is inactive or destroyed.");
        return nullptr;
    }
    // The first step runs before this returns, so the routine handed back may already be finished.
    auto r = std::make_shared<Routine>(Routine::Key{}, &owner, std::move(e));
    ++owner.routineCount_;
    S().routines.push_back(r);
    StepRoutine(r);
    return r;
}

void HostAccess::StepRoutine(const std::shared_ptr<Routine>& r) { StepRoutine(*r); }

// Advances the enumerator once and decides from the yielded value what to wait for. No value, or
// one not recognised below, means the next frame. An exception is reported and ends the routine
// like a normal finish.
void HostAccess::StepRoutine(Routine& routine) {
    Routine* r = &routine;
    // An enumerator that leads back to its own routine must not be entered a second time while
    // MoveNext is running.
    if (r->done_ || r->stepping_) return;
    r->stepping_ = true;
    // Recorded before the step, so StepRoutines does not step it again in this frame.
    r->lastStepFrame_ = S().frameCount;
    bool more = false;
    System::ObjectPtr current;
    try {
        more = r->enumerator_->MoveNext();
        if (more) current = r->enumerator_->Current();
    } catch (...) {
        UnhandledError::Report(std::current_exception());
        more = false;
    }
    r->stepping_ = false;
    if (r->done_) return;  // stopped during its own step
    if (!more) {
        FinishRoutine(System::SharedFrom(r));
        return;
    }
    r->wait_ = Routine::Wait::Frame;
    if (!current) return;
    if (auto* w = dynamic_cast<MarletEngine::WaitSeconds*>(current.get())) {
        r->wait_ = Routine::Wait::Seconds;
        // Waits run on scaled game time: at 10,000,000 ticks, a wait of 0.5 s resumes once
        // gameTicks reaches 15,000,000.
        r->resumeAt_ = static_cast<double>(S().gameTicks + SecondsToTicks(w->Seconds()));
        return;
    }
    if (auto h = std::dynamic_pointer_cast<Routine>(current)) {
        // Waiting on a finished routine, or on itself, would not be woken by anything, so the wait
        // stays at one frame.
        if (!h->done_ && h.get() != r) {
            r->wait_ = Routine::Wait::Routine;
            h->waiters_.push_back(System::SharedFrom(r));
        }
        return;
    }
    if (auto nested = std::dynamic_pointer_cast<System::Collections::IEnumerator>(current)) {
        // The nested enumerator becomes a routine of the same owner and takes its first step at
        // once. If it ends within that step, the outer routine goes on next frame.
        auto child = StartRoutine(*r->owner_, std::move(nested));
        // The nested step may have stopped this routine, for example by disabling its object.
        if (r->done_) return;
        if (child && !child->done_) {
            r->wait_ = Routine::Wait::Routine;
            child->waiters_.push_back(System::SharedFrom(r));
        }
    }
}

void HostAccess::FinishRoutine(const std::shared_ptr<Routine>& r) {
    if (r->done_) return;
    // Marked done before any waiter runs, so a waiter that stops or finishes this routine again
    // has no effect and the owner's count drops once.
    r->done_ = true;
    if (r->owner_) --r->owner_->routineCount_;
    r->owner_ = nullptr;
    // Whoever waited on it goes on at once, as the nested step it was.
    auto waiters = std::move(r->waiters_);
    r->waiters_.clear();
    for (const auto& w : waiters) {
        // A waiter may have been stopped, or be waiting for something else by now.
        if (w->done_ || w->wait_ != Routine::Wait::Routine) continue;
        w->wait_ = Routine::Wait::Frame;
        StepRoutine(w);
    }
}

// Ends a routine without running more of its code or its waiters' code; FinishRoutine, by
// contrast, steps the waiters immediately. The entry stays in the list until CompactRoutines.
void HostAccess::StopRoutine(const std::shared_ptr<Routine>& r) {
    if (!r || r->done_) return;
    r->done_ = true;
    if (r->owner_) --r->owner_->routineCount_;
    r->owner_ = nullptr;
    // A routine waiting on a stopped one goes on next frame rather than never.
    for (const auto& w : r->waiters_) {
        if (!w->done_ && w->wait_ == Routine::Wait::Routine) w->wait_ = Routine::Wait::Frame;
    }
    r->waiters_.clear();
}

void HostAccess::StopRoutines(ScriptComponent& owner) {
    // The count spares components without routines a copy and a scan of the whole list.
    if (owner.routineCount_ == 0) return;
    const auto routines = S().routines;
    for (const auto& r : routines) {
        if (!r->done_ && r->owner_ == &owner) StopRoutine(r);
    }
}

void HostAccess::StopRoutineByEnumerator(ScriptComponent& owner, const System::Collections::IEnumeratorPtr& e) {
    for (const auto& r : std::vector(S().routines)) {
        if (!r->done_ && r->owner_ == &owner && r->enumerator_ == e) StopRoutine(r);
    }
}

void HostAccess::StopRoutinesOf(SceneObject& o) {
    for (const auto& c : o.components_) {
        if (auto* sc = dynamic_cast<ScriptComponent*>(c.get())) StopRoutines(*sc);
    }
}

void HostAccess::StepRoutines() {
    auto& s = S();
    ++s.routineWalk;
    // Routines started during the walk lie beyond this bound, and have already taken their first
    // step.
    const size_t n = s.routines.size();
    for (size_t i = 0; i < n; ++i) {
        // The list owns the routine and is not compacted during the walk.
        Routine* r = s.routines[i].get();
        // Started earlier in this frame (its first step ran then), or resumed in this
        // walk by the end of a routine it waited on: it has had this frame's step.
        if (r->done_ || r->lastStepFrame_ == s.frameCount) continue;
        // One waiting on another routine is passed over here; the end or stop of that routine
        // changes its state.
        if (r->wait_ == Routine::Wait::Frame ||
            (r->wait_ == Routine::Wait::Seconds && static_cast<double>(s.gameTicks) >= r->resumeAt_)) {
            StepRoutine(*r);
        }
    }
    --s.routineWalk;
    CompactRoutines();
}

void HostAccess::CompactRoutines() {
    auto& s = S();
    // A nested walk still indexes the list. The outermost one compacts when it ends.
    if (s.routineWalk > 0) return;
    std::erase_if(s.routines, [](const std::shared_ptr<Routine>& r) { return r->done_; });
}

// ---------------------------------------------------------------------------
// Quit and teardown

void HostAccess::QuitCallbacks() {
    ForEachObject([](const std::shared_ptr<SceneObject>& o) {
        if (o->destroyed_) return;
        const auto components = o->components_;
        for (const auto& c : components) {
            // Components that never woke are not told of the quit, nor are those already being
            // destroyed.
            if (c->awoken_ && !c->destroyed_ && !c->dying_) Call(*c, &Component::OnApplicationQuit);
        }
    });
}

void HostAccess::Teardown() {
    std::vector<std::shared_ptr<SceneState>> scenes = LoadedScenes();
    if (auto keep = KeepSceneState()) scenes.push_back(keep);
    // Scenes go first because their destruction callbacks can still schedule objects or start
    // routines; what they leave behind is cleared afterwards.
    for (const auto& s : scenes) DestroySceneObjects(*s);
    auto& st = S();
    st.pendingDestroy.clear();
    for (const auto& r : std::vector(st.routines)) StopRoutine(r);
    st.routines.clear();
    st.startQueue.clear();
}

// Writes one line per object, indented two spaces per level, with its components and their state;
// children follow below their parent.
void HostAccess::DumpObject(const SceneObject& o, int depth, std::string& out) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += o.Name();
    if (!o.activeSelf_) out += " (inactive)";
    out += ":";
    for (const auto& c : o.components_) {
        out += ' ';
        out += c->GetType()->FullName();
        if (!c->enabled_) out += " (disabled)";
        std::string state = c->DumpState();
        if (!state.empty()) out += " {" + state + "}";
    }
    out += '\n';
    for (const auto& child : o.children_) DumpObject(*child, depth + 1, out);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The frame

void EngineHost::RunFrame(float unscaledDeltaTime) {
    auto& s = S();
    // A frame started from inside a callback is ignored, since the walks and clocks below assume a
    // single running frame.
    if (s.hasQuit || s.inFrame) return;
    ClaimMainThread();
    s.inFrame = true;
    using detail::HostAccess;

    const float udt = std::max(unscaledDeltaTime, 0.0f);
    // Taken once, so a time scale changed during the frame counts from the next one. At a scale of
    // 0 gameTicks stands still while unscaledTicks goes on.
    const float dt = udt * s.timeScale;
    s.unscaledDeltaTime = udt;
    s.deltaTime = dt;
    s.unscaledTicks += SecondsToTicks(udt);
    s.gameTicks += SecondsToTicks(dt);
    ++s.frameCount;

    // Input is latched first, so posted work, delays and pumps, as well as all updates, see this
    // frame's input.
    RunHooks(s.phaseHooks[static_cast<int>(FramePhase::InputLatch)]);
    MainThread::Drain();
    detail::RunDueDelays();
    RunHooks(s.pumps);

    // Runs before the physics steps and updates, since WalkEnabled passes over components that
    // have not started. One enabled during Update has its Start next frame.
    HostAccess::RunStartPhase();

    // Physics steps: the fixed step of scaled time, at most MaximumDeltaTime a frame.
    const int64_t step = std::max<int64_t>(SecondsToTicks(s.fixedDeltaTime), 1);
    // What is left over carries on to the next frame. With a 0.02 s step, a frame of 0.05 s adds
    // 500,000 ticks: two steps run and 100,000 remain. A frame of 1 s is cut to 1/3 s, which
    // allows 16 steps from an empty accumulator.
    s.fixedAccum += SecondsToTicks(std::min(dt, s.maximumDeltaTime));
    s.inFixed = true;
    s.deltaTime = s.fixedDeltaTime;
    while (s.fixedAccum >= step && !s.quitRequested) {
        s.fixedAccum -= step;
        s.fixedTicks += step;
        HostAccess::WalkFixedUpdate();
        RunHooks(s.physicsHooks);
    }
    s.inFixed = false;
    s.deltaTime = dt;

    RunHooks(s.phaseHooks[static_cast<int>(FramePhase::Pointer)]);
    HostAccess::WalkUpdate();
    // After Update and before the tweens and LateUpdate, so late updates see what the routines did
    // in this frame.
    HostAccess::StepRoutines();
    RunHooks(s.phaseHooks[static_cast<int>(FramePhase::Tweens)]);
    HostAccess::WalkLateUpdate();
    RunHooks(s.phaseHooks[static_cast<int>(FramePhase::Layout)]);

    // Moved out because destruction callbacks may schedule more objects; those wait for the next
    // frame's end.
    auto pending = std::move(s.pendingDestroy);
    s.pendingDestroy.clear();
    for (const auto& obj : pending) HostAccess::DestroyNow(obj);
    HostAccess::CompactRoutines();

    // A quit requested during the frame still lets the later walks run. Callbacks during the
    // teardown read HasQuit as false, since the flag is set after it.
    if (s.quitRequested && !s.hasQuit) {
        HostAccess::QuitCallbacks();
        HostAccess::Teardown();
        s.hasQuit = true;
    }
    s.inFrame = false;
}

bool EngineHost::InFrame() { return S().inFrame; }

FrameHook& FrameHook::operator=(FrameHook&& other) noexcept {
    if (this != &other) {
        // Drops the hook held so far before taking over the other's, which is left empty so that
        // its destruction removes nothing.
        Remove();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void FrameHook::Remove() {
    if (id_ == 0) return;
    auto& s = S();
    // One counter numbers the hooks of every list, so the search can end at the first match. After
    // a host reset nothing matches, and only the id is cleared.
    if (!RemoveHook(s.pumps, id_) && !RemoveHook(s.physicsHooks, id_)) {
        for (auto& list : s.phaseHooks) {
            if (RemoveHook(list, id_)) break;
        }
    }
    id_ = 0;
}

FrameHook EngineHost::AddFramePump(std::string name, std::function<void()> pump) {
    auto& s = S();
    const uint64_t id = s.nextHookId++;
    s.pumps.push_back({id, std::move(name), std::move(pump)});
    return FrameHook(id);
}

FrameHook EngineHost::AddPhysicsHook(std::function<void()> hook) {
    auto& s = S();
    const uint64_t id = s.nextHookId++;
    s.physicsHooks.push_back({id, {}, std::move(hook)});
    return FrameHook(id);
}

FrameHook EngineHost::AddPhaseHook(FramePhase phase, std::function<void()> hook) {
    auto& s = S();
    const uint64_t id = s.nextHookId++;
    s.phaseHooks[static_cast<int>(phase)].push_back({id, {}, std::move(hook)});
    return FrameHook(id);
}

bool EngineHost::QuitRequested() { return S().quitRequested; }
bool EngineHost::HasQuit() { return S().hasQuit; }
int EngineHost::ExitStatus() { return S().exitStatus; }

namespace detail {
void RequestQuit(int status) {
    auto& s = S();
    if (s.quitRequested) return;  // the first request's status stands
    s.quitRequested = true;
    s.exitStatus = status;
}
void SetVirtualClock(bool on, int64_t ticks) {
    // The ticks are stored before the release store of the flag, so a thread that sees the clock
    // turned on also sees its starting value.
    Clocks().virtualTicks.store(ticks, std::memory_order_relaxed);
    Clocks().isVirtual.store(on, std::memory_order_release);
}
void SetVirtualTicks(int64_t ticks) { Clocks().virtualTicks.store(ticks, std::memory_order_release); }
void ScheduleDestroy(const std::shared_ptr<MarletEngine::Object>& obj) { S().pendingDestroy.push_back(obj); }
}  // namespace detail

uint64_t EngineHost::MonotonicMs() {
    auto& c = Clocks();
    if (c.isVirtual.load(std::memory_order_acquire)) {
        return static_cast<uint64_t>(c.virtualTicks.load(std::memory_order_acquire) / 10'000);
    }
    // Counts from the steady clock's own epoch, not from the start of the host, so only
    // differences between readings carry meaning.
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::function<uint64_t()> EngineHost::MonotonicClock() {
    return [] { return MonotonicMs(); };
}

std::string EngineHost::DumpTree() {
    std::string out;
    auto dumpScene = [&](const detail::SceneState& s, bool active) {
        out += "Scene \"" + s.name + "\"";
        if (active) out += " (active)";
        out += '\n';
        for (const auto& r : s.roots) detail::HostAccess::DumpObject(*r, 1, out);
    };
    for (const auto& s : detail::LoadedScenes()) dumpScene(*s, s.get() == detail::ActiveSceneState());
    if (auto keep = detail::KeepSceneState()) dumpScene(*keep, false);
    return out;
}

void EngineHost::Reset() {
    auto& s = S();
    // First of all, because destruction callbacks may still add hooks, enable components or
    // request a quit; everything below wipes those traces.
    detail::HostAccess::Teardown();
    s.enabled.clear();
    s.graveyard.clear();
    s.holes = 0;
    s.pumps.clear();
    s.physicsHooks.clear();
    for (auto& h : s.phaseHooks) h.clear();
    s.gameTicks = s.unscaledTicks = s.fixedTicks = s.fixedAccum = 0;
    s.deltaTime = s.unscaledDeltaTime = 0;
    s.timeScale = 1;
    s.fixedDeltaTime = 0.02f;
    s.maximumDeltaTime = 1.0f / 3.0f;
    s.frameCount = 0;
    s.quitRequested = s.hasQuit = false;
    s.exitStatus = 0;
    MainThread::Reset();
    detail::ResetDelays();
    detail::ResetScenes();
    detail::ResetApplication();
    detail::RunResetHooks();
    Clocks().start = std::chrono::steady_clock::now();
}

bool EngineHost::IsMainThread() { return Clocks().mainThread.load() == std::this_thread::get_id(); }
void EngineHost::ClaimMainThread() { Clocks().mainThread.store(std::this_thread::get_id()); }

// ---------------------------------------------------------------------------
// Main-thread queue

namespace {
// The one part of the host's queues that other threads write to, so access to `items` needs the
// mutex.
struct PostQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> items;
};
PostQueue& Posts() {
    static PostQueue* q = new PostQueue;
    return *q;
}
}  // namespace

void MainThread::Post(std::function<void()> work) {
    // An empty function would throw when called in Drain, so it is not queued.
    if (!work) return;
    std::lock_guard lock(Posts().mutex);
    Posts().items.push_back(std::move(work));
}

bool MainThread::IsMainThread() { return EngineHost::IsMainThread(); }

void MainThread::Drain() {
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lock(Posts().mutex);
        // The swap keeps the lock short and the calls outside it, so work may itself call Post
        // without a deadlock. What it posts runs on the next Drain.
        run.swap(Posts().items);
    }
    for (auto& f : run) Guard(f);
}

void MainThread::Reset() {
    // Declared before the lock and so destroyed after it is released: a destructor of captured
    // data may call Post without blocking itself.
    std::vector<std::function<void()>> drop;
    std::lock_guard lock(Posts().mutex);
    drop.swap(Posts().items);
}

}  // namespace Norq::Platform

// ---------------------------------------------------------------------------
// Time

namespace MarletEngine {

using Norq::Platform::S;

// Inside a physics step this is the fixed step, so the same movement code works in both kinds of
// update.
float Time::DeltaTime() { return S().deltaTime; }
float Time::UnscaledDeltaTime() { return S().unscaledDeltaTime; }
float Time::TimeScale() { return S().timeScale; }
void Time::SetTimeScale(float scale) {
    // Written as a negated comparison so that NaN is refused along with negative values. Zero is
    // allowed and pauses game time.
    if (!(scale >= 0.0f)) throw System::ArgumentOutOfRangeException("value");
    S().timeScale = scale;
}
// Derived from ticks added once per frame, so it stays the same throughout a frame.
float Time::GameTime() { return static_cast<float>(GameTimeAsDouble()); }
double Time::GameTimeAsDouble() { return static_cast<double>(S().gameTicks) / Norq::Platform::kTicksPerSecond; }
float Time::UnscaledTime() { return static_cast<float>(static_cast<double>(S().unscaledTicks) / 1e7); }
float Time::RealtimeSinceStartup() { return static_cast<float>(RealtimeSinceStartupAsDouble()); }
double Time::RealtimeSinceStartupAsDouble() {
    auto& c = Norq::Platform::Clocks();
    // Under a virtual clock this reads the same ticks as MonotonicMs, so the two agree to within a
    // millisecond's rounding.
    if (c.isVirtual.load(std::memory_order_acquire)) {
        return static_cast<double>(c.virtualTicks.load(std::memory_order_acquire)) / 1e7;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - c.start).count();
}
float Time::FixedDeltaTime() { return S().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float step) {
    // Zero is refused here, unlike for the time scale; NaN fails the comparison as well.
    if (!(step > 0.0f)) throw System::ArgumentOutOfRangeException("value");
    S().fixedDeltaTime = step;
}
float Time::FixedTime() { return static_cast<float>(static_cast<double>(S().fixedTicks) / 1e7); }
float Time::MaximumDeltaTime() { return S().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) {
    if (!(seconds > 0.0f)) throw System::ArgumentOutOfRangeException("value");
    S().maximumDeltaTime = seconds;
}
int32_t Time::FrameCount() { return S().frameCount; }
bool Time::InFixedTimeStep() { return S().inFixed; }

}  // namespace MarletEngine
