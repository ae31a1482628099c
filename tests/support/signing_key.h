/*
 * Generates a key pair in the constructor and holds it for the object's lifetime, so signatures
 * from Sign verify against PublicKey of the same object. Each new object has a different key.
 * OpenSSL failures surface as runtime_error, and smart pointers free the contexts on those paths
 * too.
 */
#pragma once
// A fresh Ed25519 key pair for tests that sign module images themselves (link
// OpenSSL::Crypto). The shell only verifies; signing lives in tests and the build.

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace Norq::Testing {

class SigningKey {
public:
    SigningKey() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
        EVP_PKEY* made = nullptr;
        if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1)
            throw std::runtime_error("Ed25519 key generation failed");
        // Key generation allocates the key and leaves it to the caller; from here key_ owns and
        // frees it.
        key_.reset(made);
    }

    std::vector<uint8_t> PublicKey() const {
        // A raw Ed25519 public key is 32 bytes. The size goes in as the buffer's capacity and
        // comes back as the length written.
        std::vector<uint8_t> out(32);
        size_t size = out.size();
        if (EVP_PKEY_get_raw_public_key(key_.get(), out.data(), &size) != 1 || size != 32)
            throw std::runtime_error("Ed25519 public key unreadable");
        return out;
    }

    std::vector<uint8_t> Sign(std::span<const uint8_t> message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        std::vector<uint8_t> out(64);
        size_t size = out.size();
        // No digest is named because Ed25519 does its own hashing, and the message must be signed
        // in one call, not fed in pieces. The signature takes 64 bytes.
        if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(ctx.get(), out.data(), &size, message.data(), message.size()) != 1)
            throw std::runtime_error("Ed25519 signing failed");
        out.resize(size);
        return out;
    }

private:
    // The deleter is a function pointer, so it has to be supplied here; reset changes the key and
    // keeps the deleter.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
};

}  // namespace Norq::Testing
