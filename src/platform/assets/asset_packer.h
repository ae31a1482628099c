#pragma once
// The packing function: writes bundles and their catalog (asset_catalog.h) from a list
// of assets, for the tests and the demo content. Local bundles and catalog.json go into
// the output folder, remote bundles into its "remote" folder (what the remote content
// server serves). A bundle with a converter is written through it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets/asset_catalog.h"

namespace Norq::Platform {

struct PackAsset {
    std::string key;
    std::string internalId;
    std::string type = "MarletEngine.TextAsset";
    std::vector<std::string> labels;
    std::vector<uint8_t> bytes;
};

struct PackBundle {
    std::string name;
    bool remote = false;
    std::string converter;  // full name of an IAssetStreamConverter class, "" for none
    std::vector<PackAsset> assets;
};

class AssetPacker {
public:
    // The bundle file as stored: the container, through the converter when one is named.
    static std::vector<uint8_t> PackBundleBytes(const PackBundle& bundle);
    // Writes every bundle and the catalog; returns the catalog. The catalog's rules hold
    // (FormatException naming the entry); a converter that is not registered is an
    // invalid-operation error.
    static Catalog Pack(const std::vector<PackBundle>& bundles, const std::filesystem::path& outFolder);

    // A folder manifest (JSON):
    //   { "bundles": [ { "name": "base.bundle", "remote": false, "converter": "",
    //                    "assets": [ { "file": "texts/wordlibrary.txt", "key": "/wordlibrary.txt",
    //                                  "id": "Assets/Texts/wordlibrary.txt",
    //                                  "type": "MarletEngine.TextAsset", "labels": ["GameAsset"] } ] } ] }
    // Files are relative to the manifest's folder and stay inside it; "id" defaults to
    // the file's path and "type" to MarletEngine.TextAsset.
    static Catalog PackManifest(const std::filesystem::path& manifestFile, const std::filesystem::path& outFolder);
    // Several manifests into one content (the bundles of each in turn, each manifest's
    // files relative to its own folder), as the demo content packs the built modules.
    static Catalog PackManifests(const std::vector<std::filesystem::path>& manifestFiles,
                                 const std::filesystem::path& outFolder);
    // The bundles a manifest describes, its files read.
    static std::vector<PackBundle> ReadManifest(const std::filesystem::path& manifestFile);
};

}  // namespace Norq::Platform
