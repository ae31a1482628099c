#pragma once
// Ed25519 signature checks (OpenSSL 3): a detached 64-byte signature over exact bytes,
// under a 32-byte raw public key. Only verification lives here; signing happens outside
// libnorq, where the private key is.

#include <cstddef>
#include <cstdint>
#include <span>

namespace Norq::Platform {

class Ed25519 {
public:
    static constexpr size_t PublicKeySize = 32;
    static constexpr size_t SignatureSize = 64;

    // True only for a well-formed signature of `message` by the key's owner; a key or
    // signature of the wrong size is false, never an error.
    static bool Verify(std::span<const uint8_t> message, std::span<const uint8_t> signature,
                       std::span<const uint8_t> publicKey);
};

}  // namespace Norq::Platform
