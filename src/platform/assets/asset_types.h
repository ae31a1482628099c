#pragma once
// What the asset store hands out besides its operations: text assets, asset
// locations, scene instances and download progress.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/core/type_builder.h"
#include "platform/engine/scenes.h"

namespace MarletEngine {

// An asset of raw bytes (a text file, a code module image, ...).
class TextAsset final : public Object {
    NORQ_OBJECT(TextAsset)
public:
    TextAsset(std::string name, std::vector<uint8_t> bytes);
    ~TextAsset() override;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // The bytes as UTF-8 text, without a leading byte-order mark.
    std::string Text() const;
    // An asset's text form is its name.
    std::string ToString() const override { return Name(); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace MarletEngine

namespace Norq::Platform {

namespace detail {
struct Operation;
}

enum class AsyncOperationStatus : int32_t { None = 0, Succeeded = 1, Failed = 2 };
std::string ToText(AsyncOperationStatus status);

struct DownloadStatus {
    int64_t TotalBytes = 0;
    int64_t DownloadedBytes = 0;
    bool IsDone = false;
    // DownloadedBytes / TotalBytes; with nothing to download 1 once done, else 0.
    float Percent() const {
        if (TotalBytes > 0) return static_cast<float>(DownloadedBytes) / static_cast<float>(TotalBytes);
        return IsDone ? 1.0f : 0.0f;
    }
};

// One asset of the catalog as the store describes it: its internal id (a path ending
// in the asset's file name), its primary key (the address it loads by) and its type
// (empty while the type is not registered).
class AssetLocation final : public virtual System::Object {
    NORQ_OBJECT(AssetLocation)
public:
    AssetLocation(std::string internalId, std::string primaryKey, const System::Type* resourceType);
    ~AssetLocation() override;

    const std::string& InternalId() const { return internalId_; }
    const std::string& PrimaryKey() const { return primaryKey_; }
    const System::Type* ResourceType() const { return resourceType_; }
    std::string ToString() const override { return internalId_; }

private:
    std::string internalId_;
    std::string primaryKey_;
    const System::Type* resourceType_;
};
using AssetLocationPtr = std::shared_ptr<AssetLocation>;

// The result of a scene load: the scene and whether it has been activated (built). A
// scene loaded without activation is built by Activate().
class SceneInstance {
public:
    SceneInstance() = default;

    MarletEngine::Scene Scene() const;
    bool IsActivated() const;
    // Builds a scene loaded with activateOnLoad false (nothing when already built).
    // The description's error (a FormatException) when it cannot be built.
    void Activate() const;

    // The store's record of the load.
    struct State;

private:
    friend struct AssetStoreAccess;
    std::shared_ptr<State> state_;
};

}  // namespace Norq::Platform

NORQ_DECLARE_TYPE(Norq::Platform::SceneInstance)
