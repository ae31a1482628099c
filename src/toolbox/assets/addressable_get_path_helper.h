#pragma once
// Asset locations of labels indexed by the 64-bit FNV-1 key of their file names, so a
// class (a panel class, a scene class) finds its template or scene by its own name.
//
// Store side: the file name of the internal id without extension, lower-cased, without
// blanks, underscores and hyphens. Class side: the class's simple name (or the NewName
// of its own UIRenameAttribute), lower-cased, nothing removed. Both lower-case alike
// (ASCII letters). The map only grows.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/assets/asset_types.h"
#include "platform/core/type.h"
#include "toolbox/task/value_task.h"

namespace Norq::Game {

class AddressableGetPathHelper {
public:
    AddressableGetPathHelper();
    ~AddressableGetPathHelper();

    // Adds the locations of the label `tag` whose asset type is `type` (templates when
    // empty). A key already present keeps its first location, with a warning. A failure
    // is logged (no tag) and the task still completes, keeping what was added.
    ValueTask<> LoadResourceLocations(std::string tag, const System::Type* type);

    // The location of a class, or empty after the error line
    // "没有找到对应的资源 对象名称 <name>" on the engine log.
    Platform::AssetLocationPtr GetIResourceLocation(const System::Type* classType) const;
    Platform::AssetLocationPtr GetIResourceLocation(const System::Object& obj) const;
    // The primary key of the location of obj's class; "" when it has none.
    std::string GetPath(const System::Object& obj) const;

    // `str` without blanks, underscores and hyphens.
    static std::string IgnoreChar(std::string_view str);
    // The key a location is indexed under.
    static uint64_t KeyOf(const Platform::AssetLocation& location);
    // The text a class is looked up by: its lower-cased simple name or renamed name.
    static std::string NameOf(const System::Type* classType);

    size_t Count() const { return _tagMap->size(); }

private:
    using TagMap = std::unordered_map<uint64_t, Platform::AssetLocationPtr>;
    static ValueTask<> Fill(std::shared_ptr<TagMap> map, std::string tag, const System::Type* type);

    // Shared with a load still running, which may outlive the helper.
    std::shared_ptr<TagMap> _tagMap;
};

}  // namespace Norq::Game
