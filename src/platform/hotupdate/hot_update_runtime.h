#pragma once
// The hot-update runtime: loads the downloaded code module and registers supplementary
// metadata images. Reflection over a loaded module is the type records of its
// System::Reflection::Assembly.
//
// A module is code that runs as soon as it loads (its constructors and type
// registrations run inside dlopen), so it loads only after a detached Ed25519 signature
// over its exact bytes checks out, checked on the sealed copy the loader reads.
//
// Metadata images (metadata_image.h) are checked and recorded; nothing in them runs.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/assembly.h"

namespace Norq::Platform::HotUpdate {

enum class HomologousImageMode : int32_t { Consistent = 0, SuperSet = 1 };

// The result of a metadata registration; its text form is the member's name.
enum class LoadImageErrorCode : int32_t {
    OK = 0,
    IMAGE_TOO_SHORT = 1,      // not even the fixed header
    BAD_MAGIC = 2,
    UNSUPPORTED_VERSION = 3,
    EMPTY_NAME = 4,
    LENGTH_OVERRUN = 5,       // the name, the payload length or the payload runs past the end
    TRAILING_BYTES = 6,       // bytes after the payload
    INVALID_MODE = 7,
    ALREADY_REGISTERED = 8,   // an image of that name was accepted before
};
std::string ToText(LoadImageErrorCode code);
std::string ToText(HomologousImageMode mode);

struct MetadataRecord {
    std::string name;
    HomologousImageMode mode;
    size_t payloadSize;
};

class RuntimeApi {
public:
    // Loads `image` as the module `name` once `signature` checks out over it with
    // `trustedKey` (32-byte raw Ed25519 key), verified on the sealed copy that is loaded. A missing, malformed or wrong
    // signature is a CryptographicException "hot-update module refused: ..." and nothing
    // loads; a verified image that is no loadable module is an IOException.
    static System::Reflection::Assembly* LoadModule(std::span<const uint8_t> image,
                                                    std::span<const uint8_t> signature,
                                                    std::span<const uint8_t> trustedKey, const std::string& name);

    // Checks and records one metadata image; never raises.
    static LoadImageErrorCode LoadMetadataForAOTAssembly(std::span<const uint8_t> image, HomologousImageMode mode);
    // The accepted images, in registration order.
    static std::vector<MetadataRecord> RegisteredMetadata();
    // Tests: forgets every accepted image.
    static void ResetForTests();

    // The public key modules must be signed with: the build setting NORQ_HOTFIX_PUBLIC_KEY,
    // or the public half of the demo key pair the build made.
    static std::span<const uint8_t> TrustedModuleKey();
};

}  // namespace Norq::Platform::HotUpdate
