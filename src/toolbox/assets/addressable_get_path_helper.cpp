/*
 * Fills a map from hashed file names to asset locations and finds a class's location by hashing
 * the class's name. Loading goes through KeyOf and lookup through NameOf; the two must produce the
 * same text for a match. Lookups read whatever the loads have added so far, so a load has to
 * complete before its classes can be relied on to resolve.
 */
#include "toolbox/assets/addressable_get_path_helper.h"

#include "platform/assets/asset_catalog.h"
#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/engine/scene_object.h"
#include "platform/log/engine_log.h"
#include "toolbox/assets/fnv_hash_code.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/ui/ui_rename_attribute.h"

namespace Norq::Game {

AddressableGetPathHelper::AddressableGetPathHelper() : _tagMap(std::make_shared<TagMap>()) {}
AddressableGetPathHelper::~AddressableGetPathHelper() = default;

std::string AddressableGetPathHelper::IgnoreChar(std::string_view str) {
    std::string out;
    out.reserve(str.size());
    for (char c : str) {
        if (c != ' ' && c != '_' && c != '-') out += c;
    }
    return out;
}

uint64_t AddressableGetPathHelper::KeyOf(const Platform::AssetLocation& location) {
    if (location.InternalId().empty()) throw System::ArgumentException("A location without an internal id.", "location");
    // A file "UI/Main_Panel.prefab" becomes "main_panel" here and "mainpanel" after IgnoreChar,
    // the same text NameOf gives for a class MainPanel.
    const std::string name = System::Text::ToLowerInvariant(Platform::FileNameWithoutExtension(location.InternalId()));
    return FNVHashCode::GetStableHash64(IgnoreChar(name));
}

std::string AddressableGetPathHelper::NameOf(const System::Type* classType) {
    if (!classType) throw System::ArgumentNullException("classType");
    std::string name = classType->Name();
    // The class's own mark only: a subclass of a renamed class goes by its own name.
    for (const auto& mark : classType->GetCustomAttributes(System::TypeOf<UIRenameAttribute>())) {
        if (auto rename = std::dynamic_pointer_cast<UIRenameAttribute>(mark)) name = rename->NewName;
        // Only the first mark is considered; if it does not cast, the simple name stands.
        break;
    }
    return System::Text::ToLowerInvariant(name);
}

ValueTask<> AddressableGetPathHelper::LoadResourceLocations(std::string tag, const System::Type* type) {
    return Fill(_tagMap, std::move(tag), type);
}

// Static, with the map and the tag held by value: after the await it touches no member of the
// helper, which may be gone by then.
ValueTask<> AddressableGetPathHelper::Fill(std::shared_ptr<TagMap> map, std::string tag, const System::Type* type) {
    if (!type) type = System::TypeOf<MarletEngine::SceneObject>();
    Platform::AssetOperation<std::vector<Platform::AssetLocationPtr>> handle;
    // One try covers the whole loop, so a location that KeyOf rejects ends it: earlier entries
    // stay, later ones are not added.
    try {
        handle = Platform::AssetStore::LoadResourceLocationsAsync(tag, type);
        std::vector<Platform::AssetLocationPtr> locations = co_await handle;
        for (const auto& location : locations) {
            const uint64_t key = KeyOf(*location);
            // On a taken key emplace changes nothing and returns the entry already there, which
            // the warning prints beside the rejected one.
            auto [it, added] = map->emplace(key, location);
            if (added) continue;
            NorqLog::Warning(System::Format("重复的资源 , {0} ,重复的Key {1} , 缓存的资源 InternalId : {2} , PrimaryKey : {3}",
                                            location->InternalId(), key, it->second->InternalId(),
                                            it->second->PrimaryKey()));
        }
    } catch (const std::exception& e) {
        NorqLog::Error(e);
    }
    // The locations are read; the operation holds no asset.
    if (handle.IsValid()) Platform::AssetStore::Release(handle);
}

Platform::AssetLocationPtr AddressableGetPathHelper::GetIResourceLocation(const System::Type* classType) const {
    const std::string name = NameOf(classType);
    // The name is hashed with its underscores: a class Main_Panel looks for "main_panel", while
    // the store side indexes that file as "mainpanel".
    if (auto it = _tagMap->find(FNVHashCode::GetStableHash64(name)); it != _tagMap->end()) return it->second;
    Platform::EngineLog::LogError("没有找到对应的资源 对象名称 " + name);
    return nullptr;
}

Platform::AssetLocationPtr AddressableGetPathHelper::GetIResourceLocation(const System::Object& obj) const {
    return GetIResourceLocation(obj.GetType());
}

std::string AddressableGetPathHelper::GetPath(const System::Object& obj) const {
    auto location = GetIResourceLocation(obj);
    return location ? location->PrimaryKey() : std::string();
}

}  // namespace Norq::Game
