#pragma once
// Scenes: the loaded scenes, the active one (where new objects go), the scene kept
// across loads, and the host's scene events.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/engine/scene_object.h"

namespace MarletEngine {

enum class LoadSceneMode : int32_t { Single = 0, Additive = 1 };

// The handle of one scene (a value; handles of one scene compare equal).
class Scene {
public:
    Scene() = default;
    explicit Scene(std::shared_ptr<Norq::Platform::detail::SceneState> state) : state_(std::move(state)) {}

    bool IsValid() const { return state_ != nullptr; }
    bool IsLoaded() const;
    // "" for an empty handle.
    const std::string& Name() const;
    const std::string& Path() const;
    int32_t Handle() const;
    int32_t RootCount() const;
    std::vector<std::shared_ptr<SceneObject>> GetRootObjects() const;

    bool operator==(const Scene& o) const { return state_ == o.state_; }
    std::string ToString() const { return Name(); }

private:
    friend class Scenes;
    std::shared_ptr<Norq::Platform::detail::SceneState> state_;
};

class Scenes {
public:
    // Where new scene objects go. Never empty: the host starts with one scene, "Main".
    static Scene ActiveScene();
    // False for a scene that is not loaded (and for the kept scene).
    static bool SetActiveScene(const Scene& scene);
    static int32_t SceneCount();
    static Scene GetSceneAt(int32_t index);
    static Scene GetSceneByName(std::string_view name);
    static Scene GetSceneByPath(std::string_view path);
    // A new empty loaded scene (no loaded event).
    static Scene CreateScene(std::string name, std::string path = "");

    // Moves the root of `object` (the object itself when it is a root) into the scene
    // that survives every load; the object keeps its children and state.
    static void KeepAcrossLoads(const std::shared_ptr<SceneObject>& object);
    // The scene of the kept objects (empty until something is kept).
    static Scene KeptScene();

    // Moves a root object to another loaded scene.
    static void MoveObjectToScene(const std::shared_ptr<SceneObject>& root, const Scene& scene);

    // Destroys the scene's objects (with their callbacks), raises SceneUnloaded and, when
    // it was the active one, makes the first loaded scene active. The last loaded
    // scene cannot be unloaded (false, with an engine error line).
    static bool UnloadScene(const Scene& scene);

    // Events (delegates: join with +=). Errors of a listener are reported.
    static System::Action<Scene, LoadSceneMode>& SceneLoaded();
    static System::Action<Scene>& SceneUnloaded();
    static System::Action<Scene, Scene>& ActiveSceneChanged();
};

}  // namespace MarletEngine
