#pragma once
// The content catalog and the bundle container, the asset store's two file formats.
//
// Catalog (JSON):
//   { "version": 1,
//     "bundles": [ { "name": "ui.bundle", "size": 4096, "sha256": "<64 hex digits>",
//                    "remote": false, "converter": "" } ],
//     "assets":  [ { "key": "/version.asset", "id": "Assets/Config/version.asset",
//                    "type": "Main.MainProject.GameVersion", "labels": ["GameAsset"],
//                    "bundle": "ui.bundle" } ] }
// A bundle name is a plain file name (no separator, no "..", not absolute): the only
// catalog text that becomes part of a path. Keys are unique, internal ids unique within
// their bundle. "converter" is the full name of an IAssetStreamConverter class ("" none).
//
// Bundle (little-endian): "NQAB", version u32 (1), count u32, then per entry
// id length u16, id bytes (UTF-8), offset u64, length u64 (from the bundle's start),
// then the payloads. The size and hash in the catalog are those of the bundle file as
// stored (after its converter).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Norq::Platform {

struct CatalogBundle {
    std::string name;
    int64_t size = 0;
    std::string sha256;  // lower-case hexadecimal
    bool remote = false;
    std::string converter;
};

struct CatalogAsset {
    std::string key;
    std::string internalId;
    std::string typeName;
    std::vector<std::string> labels;
    size_t bundle = 0;  // index into Catalog::bundles
    std::string name;   // file name of the internal id, without extension
};

struct Catalog {
    std::vector<CatalogBundle> bundles;
    std::vector<CatalogAsset> assets;
    std::unordered_map<std::string, size_t> byKey;
    std::unordered_map<std::string, std::vector<size_t>> byLabel;

    // The whole catalog or a FormatException naming the entry at fault.
    static Catalog Parse(std::string_view json);
    std::string ToJson() const;
    // Fills name, byKey and byLabel, and checks every entry (FormatException).
    void Index();
};

// A plain file name: not empty, no separator or drive mark, no "..", no control character.
bool IsPlainFileName(std::string_view name);
// A download streams into <name> + this, beside the cached bundles.
inline constexpr std::string_view kDownloadSuffix = ".download";
// The part after the last separator, without the last "." and what follows.
std::string FileNameWithoutExtension(std::string_view path);

struct BundleFile {
    struct Entry {
        std::string id;
        uint64_t offset = 0;
        uint64_t length = 0;
    };
    // The index of a bundle; every offset and length is checked against the bytes.
    // FormatException when the bundle is malformed.
    static std::vector<Entry> ReadIndex(std::span<const uint8_t> bytes);
    static std::vector<uint8_t> Write(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& items);
};

}  // namespace Norq::Platform
