/*
 * Keeps sprites by normalised name and asset locations by hashed key, and loads single atlases
 * from those locations. InitSpriteAtlas fills the sprite table when its load completes, and
 * GetSprite then reads it. On the second path LoadResourceLocation has to finish before
 * LoadSpriteAtlas can find an address. Handles of single-atlas loads are collected here until
 * ReleaseSpriteAtlas lets them go, while the handle of InitSpriteAtlas belongs to its caller.
 */
#include "content/sprites/sprite_manager.h"

#include "container/marks/service_marks.h"
#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/ui/sprite.h"
#include "toolbox/assets/fnv_hash_code.h"
#include "toolbox/log/norq_log.h"

NORQ_TYPE(Main::Services::ISpriteManager) {}
NORQ_TYPE(Main::Services::SpriteManager) {
    b.Interfaces<Main::Services::ISpriteManager>().Ctor<>().Mark<Norq::ServiceAttribute>();
}

namespace Main::Services {

using MarletEngine::Sprite;
using MarletEngine::SpriteAtlas;
using Norq::Platform::AssetOperation;
using Norq::Platform::AssetOperationHandle;
using Norq::Platform::AssetStore;

namespace {
constexpr std::string_view kCloneMark = "(Clone)";
constexpr const char* kSpriteLabel = "Sprite";
constexpr const char* kFallbackName = "None";
}  // namespace

SpriteManager::SpriteManager()
    : spritesByName(std::make_shared<SpriteTable>()),
      locationsByKey(std::make_shared<LocationTable>()),
      atlasLoads_(std::make_shared<std::vector<AssetOperationHandle>>()) {}

SpriteManager::~SpriteManager() = default;

// Used both for storing and for looking up, so the two sides agree: "Hero Icon(Clone)" and
// "HeroIcon" meet at "HeroIcon". Only the space character is dropped, and case counts.
std::string SpriteManager::NormalizeName(std::string_view name) {
    std::string blanksOut;
    blanksOut.reserve(name.size());
    for (char c : name)
        if (c != ' ') blanksOut.push_back(c);
    // One pass left to right, as a text replace does: what the removal joins stays.
    std::string out;
    out.reserve(blanksOut.size());
    // "A(Clo(Clone)ne)" becomes "A(Clone)": the inner mark goes, and the outer one it leaves
    // behind is not looked at again. Near the end substr gives a shorter piece, which cannot equal
    // the mark.
    for (size_t i = 0; i < blanksOut.size();) {
        if (std::string_view(blanksOut).substr(i, kCloneMark.size()) == kCloneMark) {
            i += kCloneMark.size();
        } else {
            out.push_back(blanksOut[i++]);
        }
    }
    return out;
}

AssetOperationHandle SpriteManager::InitSpriteAtlas() {
    auto load = AssetStore::LoadAssetsAsync<SpriteAtlas>(kSpriteLabel);
    // Held weakly, so a pending load does not keep the table alive; if the service is gone by
    // then, the completion does nothing.
    std::weak_ptr<SpriteTable> sprites = spritesByName;
    load.Completed([sprites](const AssetOperation<std::vector<std::shared_ptr<SpriteAtlas>>>& done) {
        if (auto table = sprites.lock()) OnSpriteAtlasesLoaded(*table, done);
    });
    return load;
}

void SpriteManager::OnSpriteAtlasesLoaded(SpriteTable& sprites,
                                          const AssetOperation<std::vector<std::shared_ptr<SpriteAtlas>>>& handle) {
    // A failed load yields no list.
    const std::vector<std::shared_ptr<SpriteAtlas>> atlases = handle.Result();
    std::vector<std::shared_ptr<Sprite>> array;
    for (const auto& atlas : atlases) {
        if (!atlas) continue;
        // Refilled with nulls at this atlas's size, so no sprite of the atlas before it can remain
        // in a slot.
        array.assign(static_cast<size_t>(atlas->SpriteCount()), nullptr);
        atlas->GetSprites(array);
        for (auto& sprite : array) {
            if (!sprite) continue;
            // std::move is only a cast here: the pointer is taken inside try_emplace, after the
            // name has been read. Names already held keep their sprite, also when a later load
            // brings the same name.
            sprites.try_emplace(NormalizeName(sprite->Name()), std::move(sprite));
        }
    }
}

std::shared_ptr<Sprite> SpriteManager::GetSprite(const std::string& name) {
    const std::string normalized = NormalizeName(name);
    if (auto it = spritesByName->find(normalized); it != spritesByName->end()) {
        if (MarletEngine::Alive(it->second)) return it->second;
    } else {
        Norq::Game::NorqLog::Error("找不到 Sprite " + normalized);
    }
    auto fallback = spritesByName->find(kFallbackName);
    if (fallback == spritesByName->end())
        throw System::KeyNotFoundException("The given key 'None' was not present in the dictionary.");
    return fallback->second;
}

// The tag is taken by value because the coroutine outlives the call expression and needs its own
// copy.
Norq::Game::ValueTask<> SpriteManager::LoadResourceLocation(std::string tag) {
    // The table, not the service: the service may be gone when the query completes.
    std::shared_ptr<LocationTable> table = locationsByKey;
    AssetOperation<std::vector<Norq::Platform::AssetLocationPtr>> handle =
        AssetStore::LoadResourceLocationsAsync(tag);
    // The error is held back rather than thrown on, so that a failed query also reaches the
    // release below before the task faults.
    std::exception_ptr failure;
    try {
        std::vector<Norq::Platform::AssetLocationPtr> locations = co_await handle;
        for (const auto& location : locations)
            table->try_emplace(Norq::FNVHashCode::GetStableHash64(location->PrimaryKey()), location);
    } catch (...) {
        failure = std::current_exception();
    }
    // The table keeps the locations; the query holds no asset.
    if (handle.IsValid()) AssetStore::Release(handle);
    if (failure) std::rethrow_exception(failure);
}

Norq::Game::ValueTask<std::shared_ptr<SpriteAtlas>> SpriteManager::LoadSpriteAtlas(uint64_t spriteAtlasAddress) {
    // The address must be the GetStableHash64 value of the primary key, as LoadResourceLocation
    // stored it.
    auto it = locationsByKey->find(spriteAtlasAddress);
    if (it == locationsByKey->end()) {
        Norq::Game::NorqLog::Error("没有找到对应图集");
        co_return nullptr;
    }
    AssetOperation<std::shared_ptr<SpriteAtlas>> load = AssetStore::LoadAssetAsync<SpriteAtlas>(it->second);
    // Recorded before the wait, so ReleaseSpriteAtlas also covers loads that are still running or
    // have failed. Two loads of one address leave two handles, each released once. After the wait
    // no member is touched.
    atlasLoads_->push_back(load);
    std::shared_ptr<SpriteAtlas> atlas = co_await load;
    co_return atlas;
}

void SpriteManager::ReleaseSpriteAtlas() {
    // The kept sprites stay: their names keep falling back to "None" once their atlases
    // are unloaded, instead of raising for the missing fallback.
    std::vector<AssetOperationHandle> loads = std::move(*atlasLoads_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly; a second call
    // then finds no old handles. The list is already clear when releasing begins, so a load
    // recorded meanwhile stays for the next call.
    atlasLoads_->clear();
    for (const auto& load : loads)
        if (load.IsValid()) AssetStore::Release(load);
}

}  // namespace Main::Services
