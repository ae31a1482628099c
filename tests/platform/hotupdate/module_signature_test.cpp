/*
 * Checks Ed25519 verification by itself, then gives RuntimeApi::LoadModule real module images,
 * read from paths fixed at build time, with good and bad signatures. A refused module must raise
 * an exception and leave the list of assemblies as it was; an accepted one must add an assembly
 * whose types can be created. No test here unloads a module, so the refusal test, which expects
 * the probe type to be unknown, stands before the tests that load it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/assembly.h"
#include "platform/core/exceptions.h"
#include "platform/core/type.h"
#include "platform/crypto/ed25519.h"
#include "platform/hotupdate/hot_update_runtime.h"
#include "support/signing_key.h"

namespace Norq::Platform::HotUpdate {
namespace {

using System::Reflection::Assembly;

// A file that cannot be opened gives an empty vector and no error, so callers have to check the
// size where it matters.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each Fixture has its own pair of signing keys and fresh copies of both modules. The keys must
// differ, or the "another key" case would carry a valid signature.
struct Fixture {
    Testing::SigningKey key;
    Testing::SigningKey otherKey;
    std::vector<uint8_t> image = ReadFile(NORQ_PROBE_MODULE);
    std::vector<uint8_t> otherImage = ReadFile(NORQ_OTHER_MODULE);
};

TEST(Ed25519Test, VerifiesOnlyTheSignersExactBytes) {
    Testing::SigningKey key;
    const std::vector<uint8_t> message = {1, 2, 3};
    std::vector<uint8_t> signature = key.Sign(message);
    EXPECT_TRUE(Ed25519::Verify(message, signature, key.PublicKey()));
    EXPECT_FALSE(Ed25519::Verify(std::vector<uint8_t>{1, 2, 4}, signature, key.PublicKey()));
    // A new SigningKey stands for another signer: the signature is genuine, but not under this
    // key.
    EXPECT_FALSE(Ed25519::Verify(message, signature, Testing::SigningKey().PublicKey()));
    // Wrong sizes are a plain no.
    EXPECT_FALSE(Ed25519::Verify(message, std::span(signature).first(63), key.PublicKey()));
    const std::vector<uint8_t> publicKey = key.PublicKey();
    // An Ed25519 public key has 32 bytes and a signature 64, so 31 here and 63 above are each one
    // byte short.
    EXPECT_FALSE(Ed25519::Verify(message, signature, std::span(publicKey).first(31)));
    EXPECT_FALSE(Ed25519::Verify(message, {}, key.PublicKey()));
}

// Each case hands LoadModule an image and a signature that must not pass.
struct Refusal {
    const char* name;
    // Plain function pointers suffice because the lambdas in the table capture nothing. The table
    // can thus be a constant, and the keys and images arrive only when a case is run with its
    // Fixture.
    std::vector<uint8_t> (*image)(const Fixture&);
    std::vector<uint8_t> (*signature)(const Fixture&);
    const char* why;  // in the message
};

// Takes the bytes by value, so the image in the Fixture stays intact and can still be signed as it
// was. The index must lie inside the vector.
std::vector<uint8_t> Flip(std::vector<uint8_t> bytes, size_t at) {
    bytes[at] ^= 0x01;
    return bytes;
}

// The flips at the start, middle and end show that the signature covers the whole image. A
// signature of the wrong length is reported with its size, an empty one has its own message, and
// one of the right length that fails verification "does not match".
const Refusal kRefusals[] = {
    {"unsigned", [](const Fixture& f) { return f.image; }, [](const Fixture&) { return std::vector<uint8_t>(); },
     "is empty"},
    {"first byte flipped", [](const Fixture& f) { return Flip(f.image, 0); },
     [](const Fixture& f) { return f.key.Sign(f.image); }, "does not match"},
    {"middle byte flipped", [](const Fixture& f) { return Flip(f.image, f.image.size() / 2); },
     [](const Fixture& f) { return f.key.Sign(f.image); }, "does not match"},
    {"last byte flipped", [](const Fixture& f) { return Flip(f.image, f.image.size() - 1); },
     [](const Fixture& f) { return f.key.Sign(f.image); }, "does not match"},
    {"image truncated",
     [](const Fixture& f) { return std::vector<uint8_t>(f.image.begin(), f.image.end() - 1); },
     [](const Fixture& f) { return f.key.Sign(f.image); }, "does not match"},
    {"signature truncated", [](const Fixture& f) { return f.image; },
     [](const Fixture& f) {
         // The signature is valid before the cut; dropping one of its 64 bytes gives the 63 in the
         // expected message.
         auto s = f.key.Sign(f.image);
         s.pop_back();
         return s;
     },
     "malformed (63 bytes"},
    {"signature too long", [](const Fixture& f) { return f.image; },
     [](const Fixture& f) {
         auto s = f.key.Sign(f.image);
         s.push_back(0);
         return s;
     },
     "malformed (65 bytes"},
    {"another key", [](const Fixture& f) { return f.image; },
     [](const Fixture& f) { return f.otherKey.Sign(f.image); }, "does not match"},
    {"another module's signature", [](const Fixture& f) { return f.image; },
     [](const Fixture& f) { return f.key.Sign(f.otherImage); }, "does not match"},
};

TEST(ModuleSignatureTest, RefusedModulesLoadNothing) {
    Fixture f;
    // Catches a module file that was not found, which reads as empty. The flip cases also need it,
    // since size() - 1 would wrap round on an empty image.
    ASSERT_GT(f.image.size(), 1000u);
    const size_t before = Assembly::GetAssemblies().size();
    for (const Refusal& c : kRefusals) {
        SCOPED_TRACE(c.name);
        try {
            RuntimeApi::LoadModule(c.image(f), c.signature(f), f.key.PublicKey(), "hotfixproject_dll");
            ADD_FAILURE() << "loaded";
        } catch (const System::CryptographicException& e) {
            // A search backwards from position 0 can only match at the start, so this checks the
            // prefix of the message.
            EXPECT_EQ(e.Message().rfind("hot-update module refused: ", 0), 0u) << e.Message();
            EXPECT_NE(e.Message().find(c.why), std::string::npos) << e.Message();
        }
        // Counted after every case, so the trace names the case that let a module in.
        EXPECT_EQ(Assembly::GetAssemblies().size(), before);
    }
    EXPECT_EQ(System::Type::GetType("Hotfix.SignedProbe"), nullptr);
}

TEST(ModuleSignatureTest, AMalformedTrustedKeyRefusesEveryModule) {
    Fixture f;
    auto shortKey = f.key.PublicKey();
    shortKey.pop_back();
    // Image and signature belong together here, so the 31-byte key is the only reason to refuse.
    EXPECT_THROW(RuntimeApi::LoadModule(f.image, f.key.Sign(f.image), shortKey, "m"), System::CryptographicException);
    EXPECT_THROW(RuntimeApi::LoadModule(f.image, f.key.Sign(f.image), {}, "m"), System::CryptographicException);
}

TEST(ModuleSignatureTest, TheSignedModuleLoadsFromTheVerifiedBuffer) {
    Fixture f;
    const size_t before = Assembly::GetAssemblies().size();
    Assembly* module = RuntimeApi::LoadModule(f.image, f.key.Sign(f.image), f.key.PublicKey(), "hotfixproject_dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Assembly::GetAssemblies().size(), before + 1);
    EXPECT_EQ(module->GetName(), "hotfixproject_dll");
    ASSERT_NE(module->GetType("Hotfix.SignedProbe"), nullptr);
    // Creating an object goes further than finding the type: it runs the constructor that the
    // module registered.
    EXPECT_TRUE(module->CreateInstance("Hotfix.SignedProbe"));
}

TEST(ModuleSignatureTest, TheBuildSignsModulesForTheKeyItTrusts) {
    if (!NORQ_BUILD_SIGNS_MODULES) GTEST_SKIP() << "NORQ_HOTFIX_PUBLIC_KEY is set: the build signs no module";
    Fixture f;
    // The build puts the signature beside the module, as raw bytes in a file with ".sig" added to
    // the full name.
    const std::vector<uint8_t> signature = ReadFile(std::string(NORQ_PROBE_MODULE) + ".sig");
    ASSERT_EQ(signature.size(), Ed25519::SignatureSize);
    EXPECT_TRUE(Ed25519::Verify(f.image, signature, RuntimeApi::TrustedModuleKey()));
    // The trusted key is right and the signature genuine, yet it holds only for the image it was
    // made for.
    EXPECT_FALSE(Ed25519::Verify(f.otherImage, signature, RuntimeApi::TrustedModuleKey()));
    // When the test above ran in the same process, this loads the same image under the same name
    // once more, and that must also give a module.
    EXPECT_NE(RuntimeApi::LoadModule(f.image, signature, RuntimeApi::TrustedModuleKey(), "hotfixproject_dll"), nullptr);
}

}  // namespace
}  // namespace Norq::Platform::HotUpdate
