/*
 * Turns lists of assets into stored bundle files and the catalog that describes them. Manifests
 * are read into bundles in memory, every bundle becomes a container and goes through its converter
 * if it names one, and the catalog records the size and SHA-256 of those final bytes. Reading,
 * packing and the catalog's own checks all come before the first write, so bad input leaves the
 * output folder untouched. No state is kept between calls.
 */
#include "platform/assets/asset_packer.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

#include "platform/assets/asset_stream_converter.h"
#include "platform/core/exceptions.h"
#include "platform/core/stream.h"
#include "platform/core/type.h"
#include "platform/crypto/digest.h"

namespace Norq::Platform {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

void WriteFile(const fs::path& path, std::span<const uint8_t> bytes) {
    System::IO::FileStream file(path, System::IO::FileMode::Create, System::IO::FileAccess::Write);
    file.Write(bytes);
    file.Dispose();
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    System::IO::FileStream file(path, System::IO::FileMode::Open, System::IO::FileAccess::Read);
    return file.ReadToEnd();
}

// The one way a manifest complaint leaves this code, so all of them share the prefix and the
// exception type. Being noreturn, it lets callers go on without an else.
[[noreturn]] void BadManifest(const std::string& problem) {
    throw System::FormatException("Content manifest: " + problem);
}

// An empty fallback marks the member as required. The fallback stands in for an absent member, not
// for a present one: with the fallback "MarletEngine.TextAsset", {} gives that name, {"type": ""}
// gives an empty text and {"type": 5} raises.
std::string Field(const Json& object, const char* name, const std::string& where, const std::string& fallback = {}) {
    auto it = object.find(name);
    if (it == object.end()) {
        if (fallback.empty()) BadManifest(where + ": \"" + name + "\" is missing");
        return fallback;
    }
    if (!it->is_string()) BadManifest(where + ": \"" + name + "\" must be a text");
    return it->get<std::string>();
}

}  // namespace

std::vector<uint8_t> AssetPacker::PackBundleBytes(const PackBundle& bundle) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> items;
    items.reserve(bundle.assets.size());
    for (const PackAsset& a : bundle.assets) items.emplace_back(a.internalId, a.bytes);
    std::vector<uint8_t> bytes = BundleFile::Write(items);
    if (bundle.converter.empty()) return bytes;

    const System::Type* type = System::Type::GetType(bundle.converter);
    // An unknown class name and a class that is no IAssetStreamConverter both end as null here, so
    // one check covers them.
    auto converter = type ? std::dynamic_pointer_cast<IAssetStreamConverter>(type->CreateInstance()) : nullptr;
    if (!converter)
        throw System::InvalidOperationException("The stream converter \"" + bundle.converter + "\" is not registered.");
    auto target = std::make_shared<System::IO::MemoryStream>();
    auto writer = converter->CreateWriteStream(target, bundle.name);
    writer->Write(bytes);
    // The writer must be disposed before the target is read, because a converter may hold back its
    // last bytes until then.
    writer->Dispose();
    return target->ToArray();
}

Catalog AssetPacker::Pack(const std::vector<PackBundle>& bundles, const fs::path& outFolder) {
    Catalog catalog;
    std::vector<std::vector<uint8_t>> files;
    for (const PackBundle& b : bundles) {
        std::vector<uint8_t> bytes = PackBundleBytes(b);
        CatalogBundle entry;
        entry.name = b.name;
        // Size and hash describe the stored form, after the converter, since the store compares
        // them with the file before it converts anything back.
        entry.size = static_cast<int64_t>(bytes.size());
        entry.sha256 = Digest::Sha256Hex(bytes);
        entry.remote = b.remote;
        entry.converter = b.converter;
        for (const PackAsset& a : b.assets) {
            CatalogAsset asset;
            asset.key = a.key;
            asset.internalId = a.internalId;
            asset.typeName = a.type;
            asset.labels = a.labels;
            // The bundle's entry is pushed after this loop, so the present count is the index it
            // will get: 0 for assets of the first bundle, 1 for those of the second.
            asset.bundle = catalog.bundles.size();
            catalog.assets.push_back(std::move(asset));
        }
        catalog.bundles.push_back(std::move(entry));
        files.push_back(std::move(bytes));
    }
    // Checked before anything is written: a bundle name is the one path part it sets.
    catalog.Index();

    std::error_code ec;
    fs::create_directories(outFolder, ec);
    if (ec) throw System::IOException("Cannot create " + outFolder.string() + ": " + ec.message());
    // files[i] holds the bytes of bundles[i], because the loop above pushes exactly one element
    // per bundle.
    for (size_t i = 0; i < bundles.size(); ++i) {
        fs::path folder = outFolder;
        if (bundles[i].remote) {
            folder /= "remote";
            fs::create_directories(folder, ec);
            if (ec) throw System::IOException("Cannot create " + folder.string() + ": " + ec.message());
        }
        WriteFile(folder / bundles[i].name, files[i]);
    }
    // The catalog is written last, once the bundles it names are in place.
    const std::string json = catalog.ToJson();
    WriteFile(outFolder / "catalog.json", std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    return catalog;
}

Catalog AssetPacker::PackManifest(const fs::path& manifestFile, const fs::path& outFolder) {
    return PackManifests({manifestFile}, outFolder);
}

// All manifests are read before Pack runs once over the joined list, so the catalog's rules hold
// across manifests and a fault in the last one still stops the first from being written.
Catalog AssetPacker::PackManifests(const std::vector<fs::path>& manifestFiles, const fs::path& outFolder) {
    std::vector<PackBundle> bundles;
    for (const fs::path& manifestFile : manifestFiles) {
        std::vector<PackBundle> more = ReadManifest(manifestFile);
        bundles.insert(bundles.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return Pack(bundles, outFolder);
}

std::vector<PackBundle> AssetPacker::ReadManifest(const fs::path& manifestFile) {
    std::vector<uint8_t> text = ReadFile(manifestFile);
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        BadManifest(std::string("malformed JSON: ") + e.what());
    }
    // The contains test must come before the subscript: on a mutable JSON object, [] would insert
    // a null member for a missing key.
    if (!root.is_object() || !root.contains("bundles") || !root["bundles"].is_array())
        BadManifest("expected { \"bundles\": [...] }");
    const fs::path base = manifestFile.parent_path();
    std::vector<PackBundle> bundles;
    for (const Json& b : root["bundles"]) {
        if (!b.is_object()) BadManifest("a bundle must be an object");
        PackBundle bundle;
        bundle.name = Field(b, "name", "a bundle");
        const std::string where = "bundle \"" + bundle.name + "\"";
        if (auto remote = b.find("remote"); remote != b.end()) {
            if (!remote->is_boolean()) BadManifest(where + ": \"remote\" must be true or false");
            bundle.remote = remote->get<bool>();
        }
        // Field would treat the empty fallback as "required", so an absent converter is handled
        // here and becomes "", meaning none.
        bundle.converter = b.contains("converter") ? Field(b, "converter", where) : std::string();
        if (!b.contains("assets") || !b["assets"].is_array()) BadManifest(where + ": \"assets\" must be a list");
        for (const Json& a : b["assets"]) {
            if (!a.is_object()) BadManifest(where + ": an asset must be an object");
            PackAsset asset;
            const std::string file = Field(a, "file", where);
            // Normalizing first leaves ".." parts at the front alone, so looking at the first part
            // is enough: "texts/../a.txt" becomes "a.txt" and passes, "texts/../../a.txt" becomes
            // "../a.txt" and is refused.
            const fs::path relative = fs::path(file).lexically_normal();
            if (relative.is_absolute() || relative.empty() || *relative.begin() == "..")
                BadManifest(where + ": the file \"" + file + "\" lies outside the manifest's folder");
            asset.key = Field(a, "key", where + " \"" + file + "\"");
            // The default id is the normalized path with forward slashes, so it comes out the same
            // on every platform.
            asset.internalId = Field(a, "id", where, relative.generic_string());
            asset.type = Field(a, "type", where, "MarletEngine.TextAsset");
            if (a.contains("labels")) {
                if (!a["labels"].is_array()) BadManifest(where + ": \"labels\" must be a list");
                for (const Json& l : a["labels"]) {
                    if (!l.is_string()) BadManifest(where + ": \"labels\" must be a list of texts");
                    asset.labels.push_back(l.get<std::string>());
                }
            }
            // A file that cannot be read is reported as a manifest error that names its bundle.
            try {
                asset.bytes = ReadFile(base / relative);
            } catch (const System::IOException& e) {
                BadManifest(where + ": " + e.Message());
            }
            bundle.assets.push_back(std::move(asset));
        }
        bundles.push_back(std::move(bundle));
    }
    return bundles;
}

}  // namespace Norq::Platform
