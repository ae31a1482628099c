// Packs content manifests into bundles and a catalog:
//   norq_pack_content <manifest.json>... <output folder>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "platform/assets/asset_packer.h"
#include "platform/core/exceptions.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <manifest.json>... <output folder>\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<std::filesystem::path> manifests(argv + 1, argv + argc - 1);
        const auto catalog = Norq::Platform::AssetPacker::PackManifests(manifests, argv[argc - 1]);
        std::printf("packed %zu assets into %zu bundles\n", catalog.assets.size(), catalog.bundles.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", System::ExceptionText(e).c_str());
        return 1;
    }
}
