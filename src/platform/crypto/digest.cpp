/*
 * Computes MD5 and SHA-256 digests through OpenSSL's EVP interface, either piece by piece or in
 * one call. A Digest takes any number of Update calls and then one Finish; after that both refuse
 * to run. The one-call helpers go through the same object, and the hex forms pass their result to
 * ToHex.
 */
#include "platform/crypto/digest.h"

#include <openssl/evp.h>

#include <cstring>

#include "platform/core/exceptions.h"

namespace Norq::Platform {

struct Digest::Context {
    EVP_MD_CTX* ctx = nullptr;
    bool finished = false;
    // EVP_MD_CTX_free accepts null, so this also works when the constructor throws because no
    // context could be allocated.
    ~Context() { EVP_MD_CTX_free(ctx); }
};

namespace {

[[noreturn]] void Fail(const char* what) {
    throw System::InvalidOperationException(std::string("Digest failed: ") + what);
}

// N must be the algorithm's digest size, 16 for MD5 or 32 for SHA-256, because exactly N bytes are
// copied from the result.
template <size_t N>
std::array<uint8_t, N> OneShot(DigestAlgorithm algorithm, std::span<const uint8_t> bytes) {
    Digest d(algorithm);
    d.Update(bytes);
    auto out = d.Finish();
    std::array<uint8_t, N> result{};
    std::memcpy(result.data(), out.data(), N);
    return result;
}

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

Digest::Digest(DigestAlgorithm algorithm) : context_(std::make_unique<Context>()) {
    context_->ctx = EVP_MD_CTX_new();
    if (!context_->ctx) Fail("no context");
    const EVP_MD* md = algorithm == DigestAlgorithm::Md5 ? EVP_md5() : EVP_sha256();
    if (EVP_DigestInit_ex(context_->ctx, md, nullptr) != 1) Fail("init");
}

Digest::~Digest() = default;
// A moved-from Digest no longer has a Context, so it may only be destroyed or assigned to.
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::Update(std::span<const uint8_t> bytes) {
    if (context_->finished) Fail("already finished");
    // An empty span may carry a null pointer, so it is skipped and leaves the digest unchanged.
    if (!bytes.empty() && EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) Fail("update");
}

void Digest::Update(std::string_view bytes) { Update(Bytes(bytes)); }

std::vector<uint8_t> Digest::Finish() {
    if (context_->finished) Fail("already finished");
    // The buffer has room for the largest digest EVP supports and is then cut to the length
    // actually written.
    std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->ctx, out.data(), &length) != 1) Fail("final");
    context_->finished = true;
    out.resize(length);
    return out;
}

std::array<uint8_t, 16> Digest::Md5(std::span<const uint8_t> bytes) { return OneShot<16>(DigestAlgorithm::Md5, bytes); }
std::array<uint8_t, 16> Digest::Md5(std::string_view bytes) { return Md5(Bytes(bytes)); }
std::array<uint8_t, 32> Digest::Sha256(std::span<const uint8_t> bytes) {
    return OneShot<32>(DigestAlgorithm::Sha256, bytes);
}
std::array<uint8_t, 32> Digest::Sha256(std::string_view bytes) { return Sha256(Bytes(bytes)); }

std::string Digest::Md5Hex(std::string_view bytes) { return ToHex(Md5(bytes)); }
std::string Digest::Sha256Hex(std::span<const uint8_t> bytes) { return ToHex(Sha256(bytes)); }
std::string Digest::Sha256Hex(std::string_view bytes) { return ToHex(Sha256(bytes)); }

std::string Digest::ToHex(std::span<const uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(bytes.size() * 2, '0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The high half of the byte comes first: 0xAF becomes "af", and leading zeros are kept, so
        // 0x05 becomes "05".
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0xF];
    }
    return text;
}

}  // namespace Norq::Platform
