// libFuzzer target: a bundle's index from arbitrary bytes. Reading either refuses it
// with a FormatException or gives entries that all lie inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/assets/asset_catalog.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Norq::Platform;
    try {
        for (const BundleFile::Entry& entry : BundleFile::ReadIndex(std::span<const uint8_t>(data, size))) {
            if (entry.offset > size || entry.length > size - entry.offset) std::abort();
        }
    } catch (const System::FormatException&) {
    }
    return 0;
}
