#pragma once
// Sprites by name for the hot-update module and the dialogue stage. InitSpriteAtlas
// loads every atlas of the label "Sprite"; when the load completes each atlas's
// sprites are kept under their normalised name (blanks, then "(Clone)" removed; the
// first sprite of a name wins). GetSprite falls back to the sprite "None".
//
// Beside that, locations of any label are kept by FNVHashCode::GetStableHash64 of
// their primary key (as the store gives it), from which LoadSpriteAtlas loads one
// atlas. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets/asset_operation.h"
#include "platform/core/system.h"
#include "toolbox/task/value_task.h"

namespace MarletEngine {
class Sprite;
class SpriteAtlas;
}  // namespace MarletEngine

namespace Main::Services {

class ISpriteManager : public virtual System::Object {
    NORQ_INTERFACE(ISpriteManager)
public:
    // Starts loading the atlases of the label "Sprite" and returns the load's handle,
    // which the caller owns. The sprites are kept when it completes (inside the
    // store's completion callbacks, before those the caller registers afterwards).
    virtual Norq::Platform::AssetOperationHandle InitSpriteAtlas() = 0;
    // The sprite kept under the normalised name; else (an unknown name logs an error
    // line, a destroyed sprite does not) the sprite "None", whose absence is a
    // KeyNotFoundException.
    virtual std::shared_ptr<MarletEngine::Sprite> GetSprite(const std::string& name) = 0;
};

class SpriteManager final : public ISpriteManager {
    NORQ_OBJECT(SpriteManager)
public:
    using SpriteTable = std::unordered_map<std::string, std::shared_ptr<MarletEngine::Sprite>>;
    using LocationTable = std::unordered_map<uint64_t, Norq::Platform::AssetLocationPtr>;

    SpriteManager();
    ~SpriteManager() override;

    Norq::Platform::AssetOperationHandle InitSpriteAtlas() override;
    std::shared_ptr<MarletEngine::Sprite> GetSprite(const std::string& name) override;

    // Keeps the locations of a key or label (any asset type) under their hashed primary
    // keys; the first location of a key stays. A failed query faults the task.
    Norq::Game::ValueTask<> LoadResourceLocation(std::string tag);
    // The atlas at a kept location, or empty (with an error line, at once) when no kept
    // location has the key. A failed load faults the task.
    Norq::Game::ValueTask<std::shared_ptr<MarletEngine::SpriteAtlas>> LoadSpriteAtlas(uint64_t spriteAtlasAddress);
    // Releases the single-atlas loads of LoadSpriteAtlas (the handles the service alone
    // holds). The kept sprites and the locations stay; the handles InitSpriteAtlas
    // returned stay their callers'.
    void ReleaseSpriteAtlas();

    // The name a sprite is kept and looked up under.
    static std::string NormalizeName(std::string_view name);

private:
    static void OnSpriteAtlasesLoaded(
        SpriteTable& sprites,
        const Norq::Platform::AssetOperation<std::vector<std::shared_ptr<MarletEngine::SpriteAtlas>>>& handle);

    // Shared with loads still running, so a completion after the service's end is harmless.
    std::shared_ptr<SpriteTable> spritesByName;
    std::shared_ptr<LocationTable> locationsByKey;
    std::shared_ptr<std::vector<Norq::Platform::AssetOperationHandle>> atlasLoads_;
};

}  // namespace Main::Services
