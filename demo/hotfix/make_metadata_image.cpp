// Writes a metadata image of the hot-update runtime's format:
//   norq_make_metadata_image <name> <payload file> <image file>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/hotupdate/metadata_image.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <name> <payload file> <image file>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    const std::vector<uint8_t> payload((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto image = Norq::Platform::HotUpdate::MetadataImageFormat::Build(argv[1], payload);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
