/*
 * Keeps one process-wide registry of loaded scenes, the active scene, the separate kept scene and
 * the scene event handlers, and exposes it through small Scene handles and static calls. The
 * detail functions change that registry or raise its events, and the public calls check their
 * arguments before using them. Objects are moved and destroyed through HostAccess. Kept objects
 * live in a scene outside the loaded list, so counting, lookup and unloading do not reach it.
 */
#include "platform/engine/scenes.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"

namespace Norq::Platform::detail {

namespace {
struct SceneRegistry {
    std::vector<std::shared_ptr<SceneState>> loaded;
    std::shared_ptr<SceneState> active;
    std::shared_ptr<SceneState> keep;
    int32_t nextHandle = 1;
    System::Action<MarletEngine::Scene, MarletEngine::LoadSceneMode> sceneLoaded;
    System::Action<MarletEngine::Scene> sceneUnloaded;
    System::Action<MarletEngine::Scene, MarletEngine::Scene> activeSceneChanged;
};

SceneRegistry& Registry() {
    // Allocated once and never deleted, so it stays usable while other statics are destroyed. The
    // first scene is filled in by hand because NewSceneState calls Registry(), which must not be
    // re-entered during this initialization.
    static SceneRegistry* r = [] {
        auto* reg = new SceneRegistry;
        reg->active = std::make_shared<SceneState>();
        reg->active->name = "Main";
        reg->active->handle = reg->nextHandle++;
        reg->loaded.push_back(reg->active);
        return reg;
    }();
    return *r;
}
}  // namespace

// A non-owning pointer: it stays valid only while the registry or another shared_ptr holds that
// state.
SceneState* ActiveSceneState() { return Registry().active.get(); }
std::shared_ptr<SceneState> KeepSceneState() { return Registry().keep; }
std::vector<std::shared_ptr<SceneState>>& LoadedScenes() { return Registry().loaded; }

std::shared_ptr<SceneState> NewSceneState(std::string name, std::string path) {
    auto s = std::make_shared<SceneState>();
    s->name = std::move(name);
    s->path = std::move(path);
    s->handle = Registry().nextHandle++;
    return s;
}

// Marks the old states unloaded first, since Scene values held elsewhere still share them. The
// handle counter runs on: if only the initial scene (handle 1) existed, the new one gets 2. The
// active scene changes here without an event.
void ResetScenes() {
    auto& r = Registry();
    for (const auto& s : r.loaded) s->loaded = false;
    r.loaded.clear();
    r.keep.reset();
    r.active = NewSceneState("Main", "");
    r.loaded.push_back(r.active);
    r.sceneLoaded = {};
    r.sceneUnloaded = {};
    r.activeSceneChanged = {};
}

void RaiseSceneLoaded(const MarletEngine::Scene& scene, MarletEngine::LoadSceneMode mode) {
    // A local copy is invoked, so a handler that assigns to the registry's action does not replace
    // the one being run.
    auto handlers = Registry().sceneLoaded;
    if (!handlers) return;
    try {
        handlers(scene, mode);
    } catch (...) {
        UnhandledError::Report(std::current_exception());
    }
}

void RaiseSceneUnloaded(const MarletEngine::Scene& scene) {
    auto handlers = Registry().sceneUnloaded;
    if (!handlers) return;
    try {
        handlers(scene);
    } catch (...) {
        UnhandledError::Report(std::current_exception());
    }
}

void SetActive(const std::shared_ptr<SceneState>& next) {
    auto& r = Registry();
    if (r.active == next) return;
    MarletEngine::Scene before(r.active);
    // Set before the handlers run, so one that asks for the active scene already gets the new one;
    // `before` keeps the old state alive for them.
    r.active = next;
    auto handlers = r.activeSceneChanged;
    if (!handlers) return;
    try {
        handlers(before, MarletEngine::Scene(next));
    } catch (...) {
        UnhandledError::Report(std::current_exception());
    }
}

}  // namespace Norq::Platform::detail

namespace MarletEngine {

using Norq::Platform::detail::HostAccess;
using Norq::Platform::detail::Registry;

namespace {
const std::string kEmpty;
}

bool Scene::IsLoaded() const { return state_ && state_->loaded; }
const std::string& Scene::Name() const { return state_ ? state_->name : kEmpty; }
const std::string& Scene::Path() const { return state_ ? state_->path : kEmpty; }
// Handles of real scenes start at 1, so 0 marks an empty Scene.
int32_t Scene::Handle() const { return state_ ? state_->handle : 0; }
int32_t Scene::RootCount() const { return state_ ? static_cast<int32_t>(state_->roots.size()) : 0; }
// Returns a copy of the list, so a caller can move or destroy roots while iterating over it.
std::vector<std::shared_ptr<SceneObject>> Scene::GetRootObjects() const {
    return state_ ? state_->roots : std::vector<std::shared_ptr<SceneObject>>{};
}

Scene Scenes::ActiveScene() { return Scene(Registry().active); }

// Choosing the scene that is already active returns true but raises no event.
bool Scenes::SetActiveScene(const Scene& scene) {
    auto& r = Registry();
    if (!scene.state_ || !scene.state_->loaded || scene.state_ == r.keep) return false;
    if (std::find(r.loaded.begin(), r.loaded.end(), scene.state_) == r.loaded.end()) return false;
    Norq::Platform::detail::SetActive(scene.state_);
    return true;
}

int32_t Scenes::SceneCount() { return static_cast<int32_t>(Registry().loaded.size()); }

Scene Scenes::GetSceneAt(int32_t index) {
    auto& loaded = Registry().loaded;
    if (index < 0 || index >= static_cast<int32_t>(loaded.size())) throw System::ArgumentOutOfRangeException("index");
    return Scene(loaded[static_cast<size_t>(index)]);
}

// Names need not be unique: the first match in list order wins, and no match gives an empty Scene.
Scene Scenes::GetSceneByName(std::string_view name) {
    for (const auto& s : Registry().loaded) {
        if (s->name == name) return Scene(s);
    }
    return Scene();
}

Scene Scenes::GetSceneByPath(std::string_view path) {
    for (const auto& s : Registry().loaded) {
        if (s->path == path) return Scene(s);
    }
    return Scene();
}

// Appends the scene without making it active or raising sceneLoaded.
Scene Scenes::CreateScene(std::string name, std::string path) {
    auto s = Norq::Platform::detail::NewSceneState(std::move(name), std::move(path));
    Registry().loaded.push_back(s);
    return Scene(s);
}

// Climbs to the topmost ancestor, so keeping a grandchild moves its whole tree. The kept scene is
// created on first use.
void Scenes::KeepAcrossLoads(const std::shared_ptr<SceneObject>& object) {
    if (!Alive(object)) return;
    SceneObject* root = object.get();
    while (SceneObject* p = HostAccess::ParentOf(*root)) root = p;
    auto& r = Registry();
    if (!r.keep) {
        r.keep = Norq::Platform::detail::NewSceneState("KeepAcrossLoads", "");
    }
    if (HostAccess::SceneOf(*root) == r.keep.get()) return;
    HostAccess::PlaceAtRoot(System::SharedFrom(root), r.keep.get());
}

Scene Scenes::KeptScene() { return Scene(Registry().keep); }

void Scenes::MoveObjectToScene(const std::shared_ptr<SceneObject>& root, const Scene& scene) {
    if (!Alive(root)) throw System::ArgumentNullException("go");
    if (HostAccess::ParentOf(*root)) throw System::ArgumentException("Only root objects can move to another scene.", "go");
    if (!scene.IsLoaded()) throw System::ArgumentException("The scene is not loaded.", "scene");
    // IsLoaded() above has also ruled out a null state.
    HostAccess::PlaceAtRoot(root, scene.state_.get());
}

bool Scenes::UnloadScene(const Scene& scene) {
    auto& r = Registry();
    // This copy keeps the state alive after it is erased from the list.
    auto state = scene.state_;
    // Refused while its unload runs: a destruction callback may ask again.
    if (!state || state->unloading || std::find(r.loaded.begin(), r.loaded.end(), state) == r.loaded.end()) {
        return false;
    }
    // Scenes whose unload is running (a callback of theirs may unload this one) do not
    // count: some scene must stay loaded.
    auto staying = [&state](const auto& s) { return s != state && !s->unloading; };
    // With A and B loaded, a callback during A's unload that asks to unload B is refused, because
    // A no longer counts as staying.
    if (std::none_of(r.loaded.begin(), r.loaded.end(), staying)) {
        Norq::Platform::EngineLog::LogError("The last loaded scene \"" + scene.Name() + "\" cannot be unloaded.");
        return false;
    }
    state->unloading = true;
    // Runs while the scene is still listed and marked loaded, so destruction callbacks can still
    // look it up.
    HostAccess::DestroySceneObjects(*state);
    std::erase(r.loaded, state);
    state->loaded = false;
    state->unloading = false;
    // The state has already left the list, so it cannot be picked as its own successor. This
    // change is announced before the unload event.
    if (r.active == state) {
        auto next = std::find_if(r.loaded.begin(), r.loaded.end(), staying);
        if (next == r.loaded.end()) next = r.loaded.begin();
        if (next != r.loaded.end()) Norq::Platform::detail::SetActive(*next);
    }
    Norq::Platform::detail::RaiseSceneUnloaded(scene);
    return true;
}

System::Action<Scene, LoadSceneMode>& Scenes::SceneLoaded() { return Registry().sceneLoaded; }
System::Action<Scene>& Scenes::SceneUnloaded() { return Registry().sceneUnloaded; }
System::Action<Scene, Scene>& Scenes::ActiveSceneChanged() { return Registry().activeSceneChanged; }

}  // namespace MarletEngine
