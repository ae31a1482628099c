// libFuzzer target: a content catalog from arbitrary text. Parsing either refuses it
// with a FormatException or gives a catalog whose every bundle name is a plain file
// name, whose indexes point inside it, and which reads back the same from its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/assets/asset_catalog.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Norq::Platform;
    Catalog catalog;
    try {
        catalog = Catalog::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const System::FormatException&) {
        return 0;
    }
    for (const CatalogBundle& bundle : catalog.bundles)
        if (!IsPlainFileName(bundle.name)) std::abort();
    for (const CatalogAsset& asset : catalog.assets)
        if (asset.bundle >= catalog.bundles.size()) std::abort();
    for (const auto& [key, index] : catalog.byKey)
        if (index >= catalog.assets.size() || catalog.assets[index].key != key) std::abort();
    try {
        const std::string text = catalog.ToJson();
        if (Catalog::Parse(text).ToJson() != text) std::abort();
    } catch (...) {
        std::abort();  // its own text refused
    }
    return 0;
}
