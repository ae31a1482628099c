/*
 * Loads scenes through the asset store and tracks those that finished. The manager's
 * LoaderGameScene registers one object per class, runs the unload hooks and calls LoaderScene,
 * whose coroutine Load starts the store request. When that request succeeds, OnCompleted stores
 * the result and runs loadCompletion_, which puts the scene in _currentScenes; the host's scene
 * events then walk that list and drop scenes from it. OnCompletion runs from OnCompleted for a
 * scene without a panel, and from Load, after the further handles are done, for a scene with one.
 */
#include "toolbox/scene/game_scene_manager.h"

#include <algorithm>

#include "container/provider/service_provider_service_extensions.h"
#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/touch/event_pool.h"
#include "toolbox/world/world.h"
#include "ui/extension_ui_manager.h"

NORQ_TYPE(Norq::Game::ASceneBase) { b.Base<Norq::Game::Entity>(); }
NORQ_TYPE(Norq::Game::IGameSceneManager) {}
NORQ_TYPE(Norq::Game::GameSceneManager) { b.Interfaces<Norq::Game::IGameSceneManager>().Ctor<>(); }

namespace Norq::Game {

using Platform::AssetOperation;
using Platform::AssetStore;
using Platform::AsyncOperationStatus;
using Platform::SceneInstance;

// ---------------------------------------------------------------------------
// ASceneBase

ASceneBase::ASceneBase() : _serviceProviderField_ASceneBase(InjectProvider::FromBaseProvider()) {
    // Assigned in the body because _serviceProviderField_ASceneBase is declared after these
    // members, so it would not be constructed yet in their initialisers.
    _loaderHelper = _serviceProviderField_ASceneBase.Resolve<ILoaderHelper>();
    _uiManager = ServiceProviderServiceExtensions::GetService<IUIManager>(_serviceProviderField_ASceneBase.Provider());
}

ASceneBase::~ASceneBase() = default;

void ASceneBase::OnSceneUnload(MarletEngine::Scene scene) {
    // The manager has already matched the scene by path when it forwards an unload; a reload
    // passes this object's own scene.
    if (scene.Name() == Scene.Scene().Name()) isLoader = false;
}

bool ASceneBase::OnActiveSceneChanged(MarletEngine::Scene currentScene, MarletEngine::Scene) {
    if (currentScene.Path() != Scene.Scene().Path()) return false;
    isLoader = false;
    return true;
}

void ASceneBase::StartLoader() {
    // Without a panel the list can stay as it is, since Load then returns before reading it.
    if (LoaderUiType()) _asyncOperationHandles.clear();
}

void ASceneBase::LoaderScene(System::ObjectPtr data, System::Action<> onCompletion) {
    auto self = System::SharedFrom(this);
    // With isLoader set the call ends here: no new request is made, and onCompletion is neither
    // stored nor run.
    if (isLoader) {
        NorqLog::Info("this Scene  is Loader " + GetType()->FullName());
        return;
    }
    // Stored before Load, which runs within this call up to its first suspension; OnCompleted
    // reads it.
    loadCompletion_ = std::move(onCompletion);
    Load(std::move(self), std::move(data));
}

// Static, with self taken by value, so that the coroutine frame owns the object across each
// co_await. A member coroutine would hold only a bare this.
Platform::AsyncVoid ASceneBase::Load(std::shared_ptr<ASceneBase> self, System::ObjectPtr data) {
    // A class without a scene asset has nothing to wait for: it ends here, before any
    // hook, panel or store request.
    if (!self->resourceLocation_)
        throw System::InvalidOperationException("The scene class " + self->GetType()->FullName() +
                                                " has no scene asset location.");
    // Must come before OnSceneOpenBeforeAsync, because that hook adds handles through
    // AddLoadHandle and a later clear would lose them.
    self->StartLoader();
    // Reset first, so that OpenScene called during the load arranges the opening for later instead
    // of calling Open at once.
    self->isLoaderCompletion_ = false;
    EventPool::Clear();
    co_await self->OnSceneOpenBeforeAsync(std::move(data));

    const System::Type* panel = self->LoaderUiType();
    System::Action<LoadingData> report;
    if (panel) {
        System::Action<LoadingData> opened = co_await ExtensionUIManager::OpenLoadingUI(self->_uiManager, panel);
        report = std::move(opened);
    }
    self->sceneHandle_ = AssetStore::LoadSceneAsync(self->resourceLocation_, self->LoadSceneMode(), true, 100);
    // The callback shares ownership, so the object stays alive for it even after Load has returned
    // on the path without a panel.
    self->sceneHandle_.Completed(
        [self](const AssetOperation<SceneInstance>& handle) { self->OnCompleted(handle); });
    if (!panel) {
        // Set once the request is made, not when it is done. The rest of the load belongs to
        // OnCompleted, which clears the flag again on failure.
        self->isLoader = true;
        co_return;
    }

    self->_loaderHelper->AddAsyncOperationHandle(self->sceneHandle_);
    for (const auto& handle : self->_asyncOperationHandles) self->_loaderHelper->AddAsyncOperationHandle(handle);
    // A copy, because sceneHandle_ can be replaced while the loader is awaited, and the status
    // check below must concern this load.
    const AssetOperation<SceneInstance> loading = self->sceneHandle_;
    co_await self->_loaderHelper->Loader(std::move(report), LoaderType::Loader);
    // A load the store failed ends with its error: none of the completed load's hooks.
    if (loading.IsValid() && loading.Status() == AsyncOperationStatus::Failed) {
        self->isLoader = false;
        std::rethrow_exception(loading.OperationException());
    }
    self->isLoaderCompletion_ = true;
    self->OnAllLoaderOver();
    // Runs a copy of the delegate, so its body may assign OnCompletion without destroying what is
    // running.
    if (auto completion = self->OnCompletion) completion();
    self->_loaderHelper->Close();
    self->isLoader = true;
}

void ASceneBase::UnloadScene() {
    AssetStore::UnloadSceneAsync(Scene, true);
    // Lets a later LoaderScene start a new load. The object stays registered with the manager.
    isLoader = false;
}

void ASceneBase::AddLoadHandle(const Platform::AssetOperationHandle& handle) { _asyncOperationHandles.push_back(handle); }

void ASceneBase::OnCompleted(const AssetOperation<SceneInstance>& handle) {
    // Keeps the object alive to the end of the method, as the hooks and completions below may
    // release other references to it.
    auto self = System::SharedFrom(this);
    const System::Type* panel = LoaderUiType();
    // A failed load leaves Scene as it was and runs no completion, so the scene does not join the
    // manager's list.
    if (handle.Status() == AsyncOperationStatus::Failed) {
        isLoader = false;
        if (panel && _uiManager) _uiManager->CloseUI(panel);
        // With a panel the load itself ends with the error once its loader is done.
        if (!panel) std::rethrow_exception(handle.OperationException());
        return;
    }
    Scene = handle.Result();
    if (_IsNotUnLoadScene) {
        for (auto& root : Scene.Scene().GetRootObjects()) _sceneObjects.push_back(std::move(root));
    }
    isLoaderCompletion_ = true;
    OnSceneLoadOver(Scene);
    if (!panel) {
        if (auto completion = OnCompletion) completion();
    } else if (_uiManager) {
        _uiManager->CloseUI(panel);
    }
    // Runs last, so during OnSceneLoadOver the manager's list does not yet hold an entry for this
    // load.
    if (auto completion = loadCompletion_) completion();
}

// Does the same closing steps as a panel load in Load, but leaves the loader helper and isLoader
// alone.
void ASceneBase::OnAllLoaderCompletion() {
    isLoaderCompletion_ = true;
    OnAllLoaderOver();
    if (auto completion = OnCompletion) completion();
}

// ---------------------------------------------------------------------------
// GameSceneManager

GameSceneManager::GameSceneManager() {
    using MarletEngine::LoadSceneMode;
    using MarletEngine::Scene;
    // The bindings are made from a bare this, so each one needs its matching removal in the
    // destructor; otherwise the host would call into a destroyed manager.
    MarletEngine::Scenes::SceneUnloaded() += System::Action<Scene>::Bind(this, &GameSceneManager::OnSceneUnloaded);
    MarletEngine::Scenes::ActiveSceneChanged() +=
        System::Action<Scene, Scene>::Bind(this, &GameSceneManager::OnActiveSceneChanged);
    MarletEngine::Scenes::SceneLoaded() +=
        System::Action<Scene, LoadSceneMode>::Bind(this, &GameSceneManager::OnSceneLoaded);
}

GameSceneManager::~GameSceneManager() {
    using MarletEngine::LoadSceneMode;
    using MarletEngine::Scene;
    MarletEngine::Scenes::SceneUnloaded() -= System::Action<Scene>::Bind(this, &GameSceneManager::OnSceneUnloaded);
    MarletEngine::Scenes::ActiveSceneChanged() -=
        System::Action<Scene, Scene>::Bind(this, &GameSceneManager::OnActiveSceneChanged);
    MarletEngine::Scenes::SceneLoaded() -=
        System::Action<Scene, LoadSceneMode>::Bind(this, &GameSceneManager::OnSceneLoaded);
}

ValueTask<> GameSceneManager::InitSceneManager(std::string assetsTag) {
    return _addressableGetPathHelper.LoadResourceLocations(std::move(assetsTag), System::TypeOf<SceneInstance>());
}

std::shared_ptr<ASceneBase> GameSceneManager::LoaderGameScene(System::ObjectPtr aSceneBase, System::ObjectPtr data,
                                                             bool isReload) {
    if (!aSceneBase) throw System::NullReferenceException();
    const System::Type* type = aSceneBase->GetType();
    std::shared_ptr<ASceneBase> scene;
    System::Liveness::Watch watch(liveness_);
    if (auto it = _sceneBases.find(type); it != _sceneBases.end()) {
        scene = it->second;
    } else {
        scene = std::dynamic_pointer_cast<ASceneBase>(aSceneBase);
        if (!scene)
            throw System::InvalidCastException("Unable to cast object of type '" + type->FullName() +
                                               "' to type 'Norq.Game.ASceneBase'.");
        // Registered before OnAwake, so a hook that asks for this class finds this object instead
        // of registering a second one.
        _sceneBases.emplace(type, scene);
        World::DefaultWorld()->CreateEntity(scene);
        // Looked up at registration and not again, so the locations from InitSceneManager have to
        // be loaded by then. With an empty location, Load throws.
        scene->SetResourceLocation(_addressableGetPathHelper.GetIResourceLocation(*scene));
        scene->OnAwake();
        // The hook may have destroyed the manager. No member may be touched after that, but scene
        // is a local owner and can still be returned.
        if (watch.Destroyed()) return scene;
    }
    if (isReload) {
        // LoaderScene turns a load away while isLoader is set, so a reload clears it and then runs
        // the unload hooks itself.
        scene->isLoader = false;
        scene->OnSceneUnloadBefore();
        if (watch.Destroyed()) return scene;
        scene->OnSceneUnload(scene->Scene.Scene());
        if (watch.Destroyed()) return scene;
    }
    // The hooks may change the list: walk what it held.
    const std::vector<std::shared_ptr<ASceneBase>> listed = _currentScenes;
    for (const auto& other : listed) {
        // The scene being loaded is left out; on a reload it has already had this hook above.
        if (other == scene) continue;
        other->OnSceneUnloadBefore();
        if (watch.Destroyed()) return scene;
    }
    // The completion can run after this call has returned, so alive_ tells it whether the manager
    // still exists. The scene is held weakly because it stores this lambda in loadCompletion_, and
    // a shared pointer would make it own itself.
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<ASceneBase> loaded = scene;
    scene->LoaderScene(std::move(data), System::Action<>([this, alive, loaded] {
                           auto s = loaded.lock();
                           if (!alive.lock() || !s) return;
                           _currentScenes.push_back(std::move(s));
                       }));
    return scene;
}

std::shared_ptr<ASceneBase> GameSceneManager::OpenScene(const System::Type* type) {
    auto scene = GetInstanceSceneBase(type);
    if (scene) OpenScene(scene);
    return scene;
}

void GameSceneManager::OpenScene(const std::shared_ptr<ASceneBase>& scene) {
    if (!scene) throw System::NullReferenceException();
    // OnCompletion keeps its value after running, so after LoaderGameSceneAndOpen this call does
    // nothing, whether or not the load has ended.
    if (scene->OnCompletion) return;
    if (scene->IsLoaderCompletion()) {
        scene->Open();
    } else {
        // Bound to the raw pointer because the delegate lives in the scene itself, so it needs no
        // ownership of it.
        scene->OnCompletion = System::Action<>::Bind(scene.get(), &ASceneBase::Open, "Open");
    }
}

bool GameSceneManager::IsLoaderScene(const System::Type* type) const { return _sceneBases.contains(type); }

void GameSceneManager::UnloadScene(const System::Type* sceneBaseType) {
    if (auto scene = GetInstanceSceneBase(sceneBaseType)) scene->UnloadScene();
}

std::shared_ptr<ASceneBase> GameSceneManager::GetInstanceSceneBase(const System::Type* t) const {
    auto it = _sceneBases.find(t);
    return it == _sceneBases.end() ? nullptr : it->second;
}

std::shared_ptr<ASceneBase> GameSceneManager::GetCurrentScene() const {
    return _currentScenes.empty() ? nullptr : _currentScenes.front();
}

void GameSceneManager::Unlist(const std::shared_ptr<ASceneBase>& scene) {
    auto it = std::find(_currentScenes.rbegin(), _currentScenes.rend(), scene);
    // A reverse iterator's base() is one past its element, hence the std::next. In the list A, B,
    // A a search for A stops at index 2; it.base() is the end, and std::next(it).base() is index
    // 2.
    if (it != _currentScenes.rend()) _currentScenes.erase(std::next(it).base());
}

// The three walks go over a copy and remove by identity, so a hook may load, unload or
// open scenes meanwhile, or destroy the manager.
void GameSceneManager::OnSceneUnloaded(MarletEngine::Scene scene) {
    System::Liveness::Watch watch(liveness_);
    const std::vector<std::shared_ptr<ASceneBase>> listed = _currentScenes;
    // Newest first, in step with Unlist, which also removes from the back.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        if ((*it)->Scene.Scene().Path() != scene.Path()) continue;
        (*it)->OnSceneUnload(scene);
        if (watch.Destroyed()) return;
        Unlist(*it);
    }
}

void GameSceneManager::OnActiveSceneChanged(MarletEngine::Scene currentScene, MarletEngine::Scene nextScene) {
    System::Liveness::Watch watch(liveness_);
    const std::vector<std::shared_ptr<ASceneBase>> listed = _currentScenes;
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        // The answer is kept in a local so that the watch can be checked before Unlist touches the
        // list.
        const bool leaves = (*it)->OnActiveSceneChanged(currentScene, nextScene);
        if (watch.Destroyed()) return;
        if (leaves) Unlist(*it);
    }
}

void GameSceneManager::OnSceneLoaded(MarletEngine::Scene scene, MarletEngine::LoadSceneMode mode) {
    System::Liveness::Watch watch(liveness_);
    const std::vector<std::shared_ptr<ASceneBase>> listed = _currentScenes;
    // A scene on its first load gets this event only if its own completion has already listed it.
    for (const auto& s : listed) {
        s->OnSceneLoad(scene, mode);
        if (watch.Destroyed()) return;
    }
}

}  // namespace Norq::Game
