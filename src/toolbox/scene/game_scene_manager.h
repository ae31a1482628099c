#pragma once
// The scene manager: the game's scenes, one object per scene class (a subclass of
// ASceneBase in the hot-update module) for the whole run, each finding its scene asset
// by its class name through the key scheme of the asset locations. A scene class says
// how it loads (replacing or added), whether a loading panel shows the progress and
// what happens before and after; the manager keeps the scenes whose load completed and
// forwards the host's scene events to them.
//
//   auto level = sceneManager->LoaderGameSceneAndOpen<LevelScene>();   // Open() once loaded

#include <memory>
#include <unordered_map>
#include <vector>

#include "container/marks/inject.h"
#include "platform/assets/asset_operation.h"
#include "platform/core/liveness.h"
#include "platform/engine/async_void.h"
#include "platform/engine/scenes.h"
#include "toolbox/assets/addressable_get_path_helper.h"
#include "toolbox/assets/loader_helper.h"
#include "toolbox/task/value_task.h"
#include "toolbox/ui/ui_manager.h"
#include "toolbox/world/entity.h"

namespace Norq::Game {

class ASceneBase : public Entity {
    NORQ_OBJECT(ASceneBase)

public:
    ~ASceneBase() override;

    // How the scene loads: replacing the loaded scenes, or added to them.
    virtual ::MarletEngine::LoadSceneMode LoadSceneMode() const = 0;
    // The loading panel's class, or empty for none.
    virtual const System::Type* LoaderUiType() const = 0;
    // Once, when the object is first registered with the manager.
    virtual void OnAwake() = 0;
    // Awaited before the scene load starts; receives the load's data.
    virtual ValueTask<> OnSceneOpenBeforeAsync(System::ObjectPtr data) = 0;
    virtual void OnSceneLoadOver(Platform::SceneInstance sceneInstance) = 0;
    // Every operation of a load with a loading panel is done.
    virtual void OnAllLoaderOver() {}
    // Opens the scene for play.
    virtual void Open() {}
    // Another scene is about to load, or this one to reload.
    virtual void OnSceneUnloadBefore() {}
    // Clears isLoader when `scene` has the name of this object's loaded scene.
    virtual void OnSceneUnload(MarletEngine::Scene scene);
    virtual void OnSceneLoad(MarletEngine::Scene, ::MarletEngine::LoadSceneMode) {}
    // True (and isLoader cleared) when `currentScene` has the path of this object's
    // loaded scene: the manager then drops it from its list.
    virtual bool OnActiveSceneChanged(MarletEngine::Scene currentScene, MarletEngine::Scene nextScene);

    // Calls OnAwake(); nothing in the toolbox calls it.
    void Awake() { OnAwake(); }
    // A load with a loading panel starts a fresh list of further handles to wait for.
    void StartLoader();
    // Starts the load (fire and forget; returns at its first suspension). An error ends
    // the load and goes to the host's unhandled-error report.
    void LoaderScene(System::ObjectPtr data, System::Action<> onCompletion);
    // Unloads the scene in the asset store (its handle is released when done).
    void UnloadScene();
    // A further operation to wait for, from OnSceneOpenBeforeAsync of a scene with a panel.
    void AddLoadHandle(const Platform::AssetOperationHandle& handle);
    // The end of a scene load.
    void OnCompleted(const Platform::AssetOperation<Platform::SceneInstance>& handle);
    void OnAllLoaderCompletion();

    const Platform::AssetOperation<Platform::SceneInstance>& SceneHandle() const { return sceneHandle_; }
    void SetSceneHandle(Platform::AssetOperation<Platform::SceneInstance> handle) { sceneHandle_ = std::move(handle); }
    bool IsLoaderCompletion() const { return isLoaderCompletion_; }
    void SetIsLoaderCompletion(bool value) { isLoaderCompletion_ = value; }
    const Platform::AssetLocationPtr& resourceLocation() const { return resourceLocation_; }
    void SetResourceLocation(Platform::AssetLocationPtr location) { resourceLocation_ = std::move(location); }

    // The result of the last completed load.
    Platform::SceneInstance Scene;
    // Run when a load has finished; it keeps its value after running.
    System::Action<> OnCompletion;
    // A load has been started or done and the scene not unloaded since.
    bool isLoader = false;

protected:
    // Resolves the loader helper (required) and the UI service (when registered) from
    // the base provider.
    ASceneBase();

    std::shared_ptr<ILoaderHelper> _loaderHelper;
    std::vector<Platform::AssetOperationHandle> _asyncOperationHandles;
    // When set, the root objects of each loaded scene are collected into _sceneObjects.
    bool _IsNotUnLoadScene = false;
    std::vector<std::shared_ptr<MarletEngine::SceneObject>> _sceneObjects;
    std::shared_ptr<IUIManager> _uiManager;
    InjectProvider _serviceProviderField_ASceneBase;

private:
    static Platform::AsyncVoid Load(std::shared_ptr<ASceneBase> self, System::ObjectPtr data);

    Platform::AssetOperation<Platform::SceneInstance> sceneHandle_;
    bool isLoaderCompletion_ = false;
    Platform::AssetLocationPtr resourceLocation_;
    // The running load's completion (the manager's: the scene joins its list).
    System::Action<> loadCompletion_;
};

class IGameSceneManager : public virtual System::Object {
    NORQ_INTERFACE(IGameSceneManager)
public:
    // Loads the scene locations of the label.
    virtual ValueTask<> InitSceneManager(std::string assetsTag) = 0;
    // Registers the object's class on first use, then loads its registered object;
    // returns that object. An object that is no scene is an invalid-cast error.
    virtual std::shared_ptr<ASceneBase> LoaderGameScene(System::ObjectPtr aSceneBase, System::ObjectPtr data,
                                                        bool isReload) = 0;
    virtual std::shared_ptr<ASceneBase> OpenScene(const System::Type* type) = 0;
    virtual void OpenScene(const std::shared_ptr<ASceneBase>& scene) = 0;
    // Whether an object of the class is registered (not necessarily loaded).
    virtual bool IsLoaderScene(const System::Type* type) const = 0;
    virtual void UnloadScene(const System::Type* sceneBaseType) = 0;
    virtual std::shared_ptr<ASceneBase> GetInstanceSceneBase(const System::Type* t) const = 0;
    // The oldest completed load still listed, or empty.
    virtual std::shared_ptr<ASceneBase> GetCurrentScene() const = 0;

    // The registered object of T, or a new T, loaded.
    template <class T>
    std::shared_ptr<T> LoaderGameScene(System::ObjectPtr sceneData = nullptr, bool isReload = false) {
        std::shared_ptr<ASceneBase> scene = GetInstanceSceneBase(System::TypeOf<T>());
        if (!scene) scene = std::make_shared<T>();
        return std::dynamic_pointer_cast<T>(LoaderGameScene(scene, std::move(sceneData), isReload));
    }
    // Loads, and opens the scene when the load is done.
    template <class T>
    std::shared_ptr<T> LoaderGameSceneAndOpen(System::ObjectPtr sceneData = nullptr) {
        auto scene = LoaderGameScene<T>(std::move(sceneData), false);
        scene->OnCompletion = System::Action<>::Bind(static_cast<ASceneBase*>(scene.get()), &ASceneBase::Open, "Open");
        return scene;
    }
    template <class T>
    std::shared_ptr<T> LoaderGameSceneAndOpenOrReload() {
        auto scene = LoaderGameScene<T>(nullptr, true);
        scene->OnCompletion = System::Action<>::Bind(static_cast<ASceneBase*>(scene.get()), &ASceneBase::Open, "Open");
        return scene;
    }
    template <class T>
    std::shared_ptr<T> OpenScene() {
        return std::dynamic_pointer_cast<T>(OpenScene(System::TypeOf<T>()));
    }
    template <class T>
    bool IsLoaderScene() const {
        return IsLoaderScene(System::TypeOf<T>());
    }
    template <class T>
    void UnloadScene() {
        UnloadScene(System::TypeOf<T>());
    }
};

class GameSceneManager final : public IGameSceneManager {
    NORQ_OBJECT(GameSceneManager)
public:
    using IGameSceneManager::LoaderGameScene;
    using IGameSceneManager::OpenScene;
    using IGameSceneManager::IsLoaderScene;
    using IGameSceneManager::UnloadScene;

    // Subscribes to the host's scene events (they last until the manager goes).
    GameSceneManager();
    ~GameSceneManager() override;
    GameSceneManager(const GameSceneManager&) = delete;
    GameSceneManager& operator=(const GameSceneManager&) = delete;

    ValueTask<> InitSceneManager(std::string assetsTag) override;
    std::shared_ptr<ASceneBase> LoaderGameScene(System::ObjectPtr aSceneBase, System::ObjectPtr data,
                                                bool isReload) override;
    std::shared_ptr<ASceneBase> OpenScene(const System::Type* type) override;
    void OpenScene(const std::shared_ptr<ASceneBase>& scene) override;
    bool IsLoaderScene(const System::Type* type) const override;
    void UnloadScene(const System::Type* sceneBaseType) override;
    std::shared_ptr<ASceneBase> GetInstanceSceneBase(const System::Type* t) const override;
    std::shared_ptr<ASceneBase> GetCurrentScene() const override;

    const std::vector<std::shared_ptr<ASceneBase>>& CurrentScenes() const { return _currentScenes; }

private:
    void OnSceneUnloaded(MarletEngine::Scene scene);
    void OnActiveSceneChanged(MarletEngine::Scene currentScene, MarletEngine::Scene nextScene);
    void OnSceneLoaded(MarletEngine::Scene scene, MarletEngine::LoadSceneMode mode);
    // Drops the last listed occurrence of `scene`.
    void Unlist(const std::shared_ptr<ASceneBase>& scene);

    std::vector<std::shared_ptr<ASceneBase>> _currentScenes;
    std::unordered_map<const System::Type*, std::shared_ptr<ASceneBase>> _sceneBases;
    AddressableGetPathHelper _addressableGetPathHelper;
    // A load's completion reaches the list only while the manager lives; a hook may
    // destroy the manager inside its walks (liveness_).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    System::Liveness liveness_;
};

}  // namespace Norq::Game
