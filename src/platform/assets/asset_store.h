#pragma once
// The addressable asset store: assets named by key in a content catalog, packed into
// bundles that ship with the app (local) or come from the remote content server
// (remote, downloaded into the cache folder).
//
// The catalog (JSON, asset_catalog.h) lists every asset (key, internal id, type name,
// labels, bundle) and every bundle (file name, size, SHA-256, local or remote, the
// converter its bytes pass through). Keys, labels and internal ids are only looked up
// in it; no path is built from them. The bundled catalog is named by the host settings
// (Application::Settings(): assetCatalogPath, with the remote base URL, the cache
// folder and the per-frame download cap) and loads with Initialize() at host start,
// or with the first operation after a host reset.
//
// Operations return handles (asset_operation.h) that complete in the store's frame
// pump ("AssetStore") in a later frame; an operation never throws for a bad key or a
// failed load: its handle fails. Whoever starts an operation releases its handle; an
// asset unloads with the last handle that holds it.
//
// Asset types are type records: MarletEngine::TextAsset (bytes), MarletEngine::SceneObject
// (templates, from an object description), SceneInstance (scenes, from a scene
// description), a registered class (a data asset filled through its field table from a
// JSON payload), or any type for which a layer registered a loader:
//
//   AssetStore::RegisterLoader(System::TypeOf<Sprite>(), [](const AssetPayload& p) -> System::ObjectPtr {
//       return Sprite::FromBytes(p.name, p.bytes);
//   });
//
// Everything runs on the main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/assets/asset_operation.h"
#include "platform/assets/asset_types.h"
#include "platform/core/type.h"

namespace Norq::Platform {

// What a loader gets: the asset's catalog entry and its payload, valid during the call.
struct AssetPayload {
    const System::Type* type;      // the entry's asset type
    const std::string& key;        // primary key
    const std::string& internalId;
    const std::string& name;       // file name of the internal id, without extension
    std::span<const uint8_t> bytes;
};

class AssetStore {
public:
    // Makes the asset object of a payload; raises to fail the load. Runs in the store's
    // pump (and inside scene builds, for assets that fields name).
    using Loader = std::function<System::ObjectPtr(const AssetPayload& payload)>;

    // Loaders by asset type record (a type without one of its own uses its nearest base's).
    // Registering again replaces; they stay across host resets.
    static void RegisterLoader(const System::Type* type, Loader loader);
    static void UnregisterLoader(const System::Type* type);

    // Loads the bundled catalog named by the host settings (an empty name gives an empty
    // catalog). FormatException for a malformed catalog, naming the entry; IOException
    // when it cannot be read. Replaces any catalog loaded before; nothing is kept of it.
    static void Initialize();
    // The same for a catalog file; its local bundles sit in the catalog's folder.
    static void LoadCatalog(const std::filesystem::path& catalogFile);
    static bool IsInitialized();

    // One asset by key (address first, then the first asset of that label), or by
    // location. An unknown key fails the handle with KeyNotFoundException; an asset that
    // is not a T with InvalidCastException.
    template <class T>
    static AssetOperation<std::shared_ptr<T>> LoadAssetAsync(const std::string& key) {
        return AssetOperation<std::shared_ptr<T>>(LoadAsset(key, nullptr, System::TypeOf<T>()));
    }
    template <class T>
    static AssetOperation<std::shared_ptr<T>> LoadAssetAsync(const AssetLocationPtr& location) {
        return AssetOperation<std::shared_ptr<T>>(LoadAsset({}, location, System::TypeOf<T>()));
    }
    // Every asset of a label (or the one asset of a key) that is a T, in catalog order;
    // empty when there is none.
    template <class T>
    static AssetOperation<std::vector<std::shared_ptr<T>>> LoadAssetsAsync(const std::string& keyOrLabel) {
        return AssetOperation<std::vector<std::shared_ptr<T>>>(LoadAssets(keyOrLabel, System::TypeOf<T>()));
    }

    // The locations of a key or label whose asset type is `type` or derives from it
    // (any type when empty), in catalog order; empty when there is none.
    static AssetOperation<std::vector<AssetLocationPtr>> LoadResourceLocationsAsync(const std::string& keyOrLabel,
                                                                                    const System::Type* type = nullptr);

    // A live copy of a template under `parent` (at the root of the active scene when
    // empty), in local placement unless instantiateInWorldSpace. With trackHandle,
    // ReleaseInstance(instance) releases it; releasing the handle destroys the instance.
    static AssetOperation<std::shared_ptr<MarletEngine::SceneObject>> InstantiateAsync(
        const std::string& key, const std::shared_ptr<MarletEngine::Transform>& parent = nullptr,
        bool instantiateInWorldSpace = false, bool trackHandle = true);
    static AssetOperation<std::shared_ptr<MarletEngine::SceneObject>> InstantiateAsync(
        const AssetLocationPtr& location, const std::shared_ptr<MarletEngine::Transform>& parent = nullptr,
        bool instantiateInWorldSpace = false, bool trackHandle = true);
    // Destroys an instance made by InstantiateAsync and releases its handle; false (and
    // nothing done) for any other object.
    static bool ReleaseInstance(const std::shared_ptr<MarletEngine::SceneObject>& instance);

    // Bytes still to download for a key or label: the remote bundles not cached under
    // the catalog's hash; 0 when nothing remains. An unknown key fails the handle.
    static AssetOperation<int64_t> GetDownloadSizeAsync(const std::string& keyOrLabel);
    // Downloads those bundles, one after another; the download status counts the bytes
    // received each frame. Each bundle streams into a temporary file in the cache
    // folder and replaces the cached one only once its size and SHA-256 match the
    // catalog; a failure leaves the old file, removes the temporary one and fails the
    // handle naming the bundle and the cause. With autoReleaseHandle the handle is
    // released after its completion callbacks.
    static AssetOperation<void> DownloadDependenciesAsync(const std::string& keyOrLabel, bool autoReleaseHandle = false);

    // A scene from its description: Single replaces the loaded scenes, Additive adds it.
    // Without activateOnLoad it is built by SceneInstance::Activate(). The priority is
    // recorded (ScenePriority).
    static AssetOperation<SceneInstance> LoadSceneAsync(const std::string& key,
                                                        MarletEngine::LoadSceneMode mode = MarletEngine::LoadSceneMode::Single,
                                                        bool activateOnLoad = true, int32_t priority = 100);
    static AssetOperation<SceneInstance> LoadSceneAsync(const AssetLocationPtr& location,
                                                        MarletEngine::LoadSceneMode mode = MarletEngine::LoadSceneMode::Single,
                                                        bool activateOnLoad = true, int32_t priority = 100);
    // Unloads the scene through the host's Scenes; with autoReleaseHandle the scene's
    // load handle is released when done, and this operation's handle after its callbacks.
    static AssetOperation<SceneInstance> UnloadSceneAsync(const SceneInstance& scene, bool autoReleaseHandle = true);
    static AssetOperation<SceneInstance> UnloadSceneAsync(const AssetOperationHandle& handle,
                                                          bool autoReleaseHandle = true);
    // The priority a scene load was started with.
    static int32_t ScenePriority(const SceneInstance& scene);

    // Releases the handle (all its copies): the assets it holds unload with their last
    // handle, an instance is destroyed, a pending operation stops (its callbacks never
    // run; code awaiting it goes on with InvalidOperationException). Releasing an
    // invalid handle raises InvalidOperationException.
    static void Release(const AssetOperationHandle& handle);

    // The folder remote bundles are cached in.
    static std::filesystem::path CacheFolder();

    // Counts for tests and dumps: assets loaded, operations not yet released.
    static size_t LoadedAssetCount();
    static size_t LiveOperationCount();

    // Forgets the catalog, every operation (no callback runs) and every loaded asset;
    // downloads in flight are cancelled. Run by EngineHost::Reset().
    static void Reset();

private:
    static AssetOperationHandle LoadAsset(const std::string& key, const AssetLocationPtr& location,
                                          const System::Type* type);
    static AssetOperationHandle LoadAssets(const std::string& keyOrLabel, const System::Type* type);
};

}  // namespace Norq::Platform
