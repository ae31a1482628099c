/*
 * Checks a detached signature through OpenSSL's EVP interface, turning each failed step into
 * false.
 */
#include "platform/crypto/ed25519.h"

#include <openssl/evp.h>

#include <memory>

namespace Norq::Platform {

bool Ed25519::Verify(std::span<const uint8_t> message, std::span<const uint8_t> signature,
                     std::span<const uint8_t> publicKey) {
    // The sizes are settled before OpenSSL sees a pointer, so a 63-byte signature stops here.
    if (signature.size() != SignatureSize || publicKey.size() != PublicKeySize) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()), EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named, because Ed25519 does its own hashing and OpenSSL refuses one here.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Ed25519 is one-shot: the whole message in one call.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace Norq::Platform
