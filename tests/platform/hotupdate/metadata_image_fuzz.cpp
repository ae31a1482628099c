// libFuzzer target: a supplementary metadata image from arbitrary bytes. Loading either
// refuses it with an error code or records it once, under the name it holds and with
// the payload's length, and the same image is then refused as already registered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/hotupdate/hot_update_runtime.h"
#include "platform/hotupdate/metadata_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Norq::Platform::HotUpdate;
    RuntimeApi::ResetForTests();
    const std::span<const uint8_t> image(data, size);
    const auto mode = size && (data[size - 1] & 1) ? HomologousImageMode::SuperSet : HomologousImageMode::Consistent;
    if (RuntimeApi::LoadMetadataForAOTAssembly(image, mode) != LoadImageErrorCode::OK) {
        if (!RuntimeApi::RegisteredMetadata().empty()) std::abort();
        return 0;
    }
    const auto records = RuntimeApi::RegisteredMetadata();
    if (records.size() != 1) std::abort();
    const size_t nameLength = data[6] | data[7] << 8;
    const MetadataRecord& r = records[0];
    if (r.mode != mode || r.payloadSize != size - MetadataImageFormat::FixedHeader - nameLength - 4) std::abort();
    if (MetadataImageFormat::Build(r.name, image.subspan(MetadataImageFormat::FixedHeader + nameLength + 4)) !=
        std::vector<uint8_t>(data, data + size))
        std::abort();
    if (RuntimeApi::LoadMetadataForAOTAssembly(image, mode) != LoadImageErrorCode::ALREADY_REGISTERED) std::abort();
    RuntimeApi::ResetForTests();
    return 0;
}
