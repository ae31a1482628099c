#pragma once
// Message digests over OpenSSL's EVP interface: SHA-256 for content checks, MD5 where
// a peer or a stored format asks for it (it is no protection against tampering).

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Norq::Platform {

enum class DigestAlgorithm { Md5, Sha256 };

// An incremental digest: Update any number of times, then Finish once.
class Digest {
public:
    explicit Digest(DigestAlgorithm algorithm);
    ~Digest();
    Digest(Digest&&) noexcept;
    Digest& operator=(Digest&&) noexcept;
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void Update(std::span<const uint8_t> bytes);
    void Update(std::string_view bytes);
    // The digest (16 bytes for MD5, 32 for SHA-256); invalid-operation on a second call.
    std::vector<uint8_t> Finish();

    static std::array<uint8_t, 16> Md5(std::span<const uint8_t> bytes);
    static std::array<uint8_t, 16> Md5(std::string_view bytes);
    static std::array<uint8_t, 32> Sha256(std::span<const uint8_t> bytes);
    static std::array<uint8_t, 32> Sha256(std::string_view bytes);
    // Lower-case hexadecimal, two digits per byte.
    static std::string Md5Hex(std::string_view bytes);
    static std::string Sha256Hex(std::span<const uint8_t> bytes);
    static std::string Sha256Hex(std::string_view bytes);
    static std::string ToHex(std::span<const uint8_t> bytes);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace Norq::Platform
