// libFuzzer target: a content manifest (the packer's folder manifest) from arbitrary
// text, read from a folder holding two content files, beside a file outside it. Reading
// either refuses it with a FormatException or gives bundles whose every asset holds the
// bytes of a file inside the folder; any other outcome aborts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/assets/asset_packer.h"
#include "platform/core/exceptions.h"

namespace {

namespace fs = std::filesystem;

const std::string kOutside = "outside the manifest's folder";

void Put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// <tmp>/norq-manifest-fuzz-<pid>/{secret, content/{texts/words.txt, data/a.bin}}, removed
// at exit; the manifest is content/manifest.json.
struct Folder {
    fs::path root = fs::temp_directory_path() / ("norq-manifest-fuzz-" + std::to_string(::getpid()));
    fs::path manifest = root / "content" / "manifest.json";
    Folder() {
        fs::remove_all(root);
        Put(root / "secret", kOutside);
        Put(root / "content" / "texts" / "words.txt", "坏，词");
        Put(root / "content" / "data" / "a.bin", std::string("\0\1\2", 3));
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

const fs::path& Manifest() {
    static const Folder folder;
    return folder.manifest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Norq::Platform;
    Put(Manifest(), std::string(reinterpret_cast<const char*>(data), size));
    try {
        for (const PackBundle& bundle : AssetPacker::ReadManifest(Manifest()))
            for (const PackAsset& asset : bundle.assets)
                if (std::string(asset.bytes.begin(), asset.bytes.end()) == kOutside) std::abort();
    } catch (const System::FormatException&) {
    }
    return 0;
}
