/*
 * Checks MD5 and SHA-256 against published test vectors, then that feeding a digest piece by piece
 * gives the one-shot result and that a finished digest takes no further calls.
 */
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/crypto/digest.h"

namespace Norq::Platform {
namespace {

TEST(Digest, Md5MatchesRfc1321) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : vectors) EXPECT_EQ(Digest::Md5Hex(text), hex) << text;
}

TEST(Digest, Sha256MatchesFips180) {
    EXPECT_EQ(Digest::Sha256Hex(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Digest::Sha256Hex(std::string_view("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // At 56 bytes the message leaves no room in its 64-byte block for the padding byte and the
    // 8-byte length, so padding runs into a second block.
    EXPECT_EQ(Digest::Sha256Hex(std::string_view("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Digest, PiecesDigestLikeTheWhole) {
    std::string whole;
    // The cast wraps, so the data covers all byte values, zero included.
    for (int i = 0; i < 1000; ++i) whole += static_cast<char>(i * 7);
    Digest d(DigestAlgorithm::Sha256);
    // Pieces of 1, 0, 500 and 499 bytes make up the 1000. They do not line up with 64-byte blocks,
    // so partial blocks must carry over between calls.
    d.Update(std::string_view(whole).substr(0, 1));
    d.Update(std::string_view());
    d.Update(std::string_view(whole).substr(1, 500));
    d.Update(std::string_view(whole).substr(501));
    EXPECT_EQ(Digest::ToHex(d.Finish()), Digest::Sha256Hex(std::string_view(whole)));
    EXPECT_THROW(d.Finish(), System::InvalidOperationException);
    EXPECT_THROW(d.Update(std::string_view("x")), System::InvalidOperationException);
}

}  // namespace
}  // namespace Norq::Platform
