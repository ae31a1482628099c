#include "platform/hotupdate/hot_update_runtime.h"

#include <cstring>
#include <mutex>

#include "platform/core/exceptions.h"
#include "platform/crypto/ed25519.h"
#include "platform/hotupdate/metadata_image.h"

namespace Norq::Platform::HotUpdate {

namespace {

struct MetadataRegistry {
    std::mutex mutex;
    std::vector<MetadataRecord> images;
};
MetadataRegistry& Registry() {
    static MetadataRegistry r;
    return r;
}

[[noreturn]] void Refuse(const std::string& why) {
    throw System::CryptographicException("hot-update module refused: " + why);
}

uint64_t ReadLittleEndian(std::span<const uint8_t> bytes, size_t at, int count) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) v |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
    return v;
}

}  // namespace

std::string ToText(LoadImageErrorCode code) {
    switch (code) {
        case LoadImageErrorCode::OK: return "OK";
        case LoadImageErrorCode::IMAGE_TOO_SHORT: return "IMAGE_TOO_SHORT";
        case LoadImageErrorCode::BAD_MAGIC: return "BAD_MAGIC";
        case LoadImageErrorCode::UNSUPPORTED_VERSION: return "UNSUPPORTED_VERSION";
        case LoadImageErrorCode::EMPTY_NAME: return "EMPTY_NAME";
        case LoadImageErrorCode::LENGTH_OVERRUN: return "LENGTH_OVERRUN";
        case LoadImageErrorCode::TRAILING_BYTES: return "TRAILING_BYTES";
        case LoadImageErrorCode::INVALID_MODE: return "INVALID_MODE";
        case LoadImageErrorCode::ALREADY_REGISTERED: return "ALREADY_REGISTERED";
    }
    return std::to_string(static_cast<int32_t>(code));
}

std::string ToText(HomologousImageMode mode) {
    switch (mode) {
        case HomologousImageMode::Consistent: return "Consistent";
        case HomologousImageMode::SuperSet: return "SuperSet";
    }
    return std::to_string(static_cast<int32_t>(mode));
}

System::Reflection::Assembly* RuntimeApi::LoadModule(std::span<const uint8_t> image, std::span<const uint8_t> signature,
                                                     std::span<const uint8_t> trustedKey, const std::string& name) {
    if (trustedKey.size() != Ed25519::PublicKeySize) Refuse("the trusted key is not a 32-byte Ed25519 key");
    if (signature.empty()) Refuse("the signature of " + name + " is empty");
    if (signature.size() != Ed25519::SignatureSize) {
        Refuse("the signature of " + name + " is malformed (" + std::to_string(signature.size()) +
               " bytes, an Ed25519 signature has 64)");
    }
    // Verified on the sealed copy the loader reads, so no byte can change in between.
    return System::Reflection::Assembly::Load(image, name, [&](std::span<const uint8_t> sealed) {
        if (!Ed25519::Verify(sealed, signature, trustedKey)) {
            Refuse("the signature does not match " + name + " (changed bytes or another key)");
        }
    });
}

LoadImageErrorCode RuntimeApi::LoadMetadataForAOTAssembly(std::span<const uint8_t> image, HomologousImageMode mode) {
    if (mode != HomologousImageMode::Consistent && mode != HomologousImageMode::SuperSet) {
        return LoadImageErrorCode::INVALID_MODE;
    }
    using F = MetadataImageFormat;
    if (image.size() < F::FixedHeader) return LoadImageErrorCode::IMAGE_TOO_SHORT;
    if (std::memcmp(image.data(), F::Magic, sizeof F::Magic) != 0) return LoadImageErrorCode::BAD_MAGIC;
    if (ReadLittleEndian(image, 4, 2) != F::Version) return LoadImageErrorCode::UNSUPPORTED_VERSION;
    const uint64_t nameLength = ReadLittleEndian(image, 6, 2);
    if (nameLength == 0) return LoadImageErrorCode::EMPTY_NAME;
    // Every length is checked against what is left before it is used.
    uint64_t at = F::FixedHeader;
    if (nameLength > image.size() - at) return LoadImageErrorCode::LENGTH_OVERRUN;
    std::string name(reinterpret_cast<const char*>(image.data() + at), nameLength);
    at += nameLength;
    if (image.size() - at < 4) return LoadImageErrorCode::LENGTH_OVERRUN;
    const uint64_t payloadLength = ReadLittleEndian(image, at, 4);
    at += 4;
    if (payloadLength > image.size() - at) return LoadImageErrorCode::LENGTH_OVERRUN;
    if (payloadLength < image.size() - at) return LoadImageErrorCode::TRAILING_BYTES;

    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    for (const auto& known : r.images) {
        if (known.name == name) return LoadImageErrorCode::ALREADY_REGISTERED;
    }
    r.images.push_back(MetadataRecord{std::move(name), mode, static_cast<size_t>(payloadLength)});
    return LoadImageErrorCode::OK;
}

std::vector<MetadataRecord> RuntimeApi::RegisteredMetadata() {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.images;
}

void RuntimeApi::ResetForTests() {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    r.images.clear();
}

}  // namespace Norq::Platform::HotUpdate
