#include "startup/aksodjflk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/exceptions.h"
#include "platform/core/stream.h"
#include "platform/engine/application.h"
#include "platform/engine/frame_driver.h"
#include "support/asset_content.h"

namespace {

using System::IO::MemoryStream;
using System::IO::Stream;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> Hex(std::string_view hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Host settings naming the application; the key comes from them.
struct App {
    Norq::Platform::VirtualFrameDriver driver;
    explicit App(std::string company = "Marlet", std::string product = "GardenLife") {
        MarletEngine::ApplicationSettings s;
        s.companyName = std::move(company);
        s.productName = std::move(product);
        MarletEngine::Application::Configure(s);
    }
};

std::vector<uint8_t> Encipher(aksodjflk& converter, const std::vector<uint8_t>& plain, size_t chunk = 7) {
    auto target = std::make_shared<MemoryStream>();
    auto writer = converter.CreateWriteStream(target, "any.bundle");
    for (size_t at = 0; at < plain.size(); at += chunk) {
        writer->Write(std::span<const uint8_t>(plain).subspan(at, std::min(chunk, plain.size() - at)));
    }
    writer->Close();
    return target->ToArray();
}

std::vector<uint8_t> Decipher(aksodjflk& converter, std::vector<uint8_t> cipher) {
    auto reader = converter.CreateReadStream(std::make_shared<MemoryStream>(std::move(cipher), false), "any.bundle");
    return reader->ReadToEnd();
}

TEST(AksodjflkTest, TwentyBytesBecomeTwoBlocksAndReadBackWithTheirZeros) {
    App app;
    aksodjflk converter;
    const auto plain = Bytes("0123456789abcdef0123");
    const auto cipher = Encipher(converter, plain);
    ASSERT_EQ(cipher.size(), 32u);
    auto expected = plain;
    expected.resize(32, 0);
    EXPECT_EQ(Decipher(converter, cipher), expected);
}

TEST(AksodjflkTest, MatchesTheOpensslCommandLine) {
    // printf '0123456789abcdef0123' + 12 zero bytes |
    //   openssl enc -aes-128-ecb -nopad -K <hex of the 16 key characters>
    struct Case {
        const char* company;
        const char* product;
        const char* cipherHex;
    };
    const Case cases[] = {
        // "MarletGardenLife"
        {"Marlet", "GardenLife", "c20c28aa49240db06ba9e1be0654a8d8ecfc4e59e7247ae90bec5b9d2ec94552"},
        // each non-ASCII unit is "?": "??GardenLifeGame", the rest cut at 16 units
        {"花园", "GardenLifeGameOnline", "b02c21194e3b62e1c4456836eb8dea24d9d92be9b00c875ae100c809164ae292"},
    };
    for (const Case& c : cases) {
        App app(c.company, c.product);
        aksodjflk converter;
        EXPECT_EQ(Encipher(converter, Bytes("0123456789abcdef0123")), Hex(c.cipherHex)) << c.company;
    }
}

TEST(AksodjflkTest, TwoConvertersOfOneApplicationReadEachOther) {
    App app;
    aksodjflk writer, reader;
    std::vector<uint8_t> plain(100000);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
    const auto cipher = Encipher(writer, plain, 4093);
    ASSERT_EQ(cipher.size(), 100000u);  // already whole blocks: nothing added
    EXPECT_EQ(Decipher(reader, cipher), plain);
    // Equal plain blocks give equal cipher blocks (ECB).
    const auto same = Encipher(writer, std::vector<uint8_t>(32, 'x'));
    EXPECT_TRUE(std::equal(same.begin(), same.begin() + 16, same.begin() + 16));
}

TEST(AksodjflkTest, SmallReadsCrossBlocks) {
    App app;
    aksodjflk converter;
    const auto plain = Bytes("a text longer than two blocks: 47 bytes long...");
    auto reader = converter.CreateReadStream(std::make_shared<MemoryStream>(Encipher(converter, plain), false), "x");
    std::vector<uint8_t> got;
    for (int b; (b = reader->ReadByte()) >= 0;) got.push_back(static_cast<uint8_t>(b));
    ASSERT_EQ(got.size(), 48u);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 47), plain);
    EXPECT_EQ(got.back(), 0);
}

TEST(AksodjflkTest, ASourceCutInsideABlockFailsAtItsLastBlock) {
    App app;
    aksodjflk converter;
    auto cipher = Encipher(converter, Bytes("0123456789abcdef0123"));
    cipher.resize(20);
    auto reader = converter.CreateReadStream(std::make_shared<MemoryStream>(cipher, false), "x");
    std::vector<uint8_t> buffer(64);
    EXPECT_EQ(reader->Read(buffer), 16u);  // the whole block before it
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 16), "0123456789abcdef");
    EXPECT_THROW(reader->Read(buffer), System::CryptographicException);

    auto tiny = converter.CreateReadStream(std::make_shared<MemoryStream>(Bytes("short"), false), "x");
    EXPECT_THROW(tiny->ReadToEnd(), System::CryptographicException);
}

TEST(AksodjflkTest, ASourceOnDiskReadsAsOneInMemory) {
    App app;
    aksodjflk converter;
    std::vector<uint8_t> plain(70001);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i % 251);
    const auto cipher = Encipher(converter, plain, 1000);
    const auto path = std::filesystem::temp_directory_path() / ("norq_cipher_" + std::to_string(::getpid()));
    System::IO::FileStream(path, System::IO::FileMode::Create).Write(cipher);
    auto fromFile = converter.CreateReadStream(std::make_shared<System::IO::FileStream>(path, System::IO::FileMode::Open), "x");
    std::vector<uint8_t> got(cipher.size());
    fromFile->ReadExactly(got);
    EXPECT_EQ(got, Decipher(converter, cipher));
    EXPECT_EQ(fromFile->Read(got), 0u);

    // Cut inside the last block on disk as well.
    System::IO::FileStream(path, System::IO::FileMode::Open).SetLength(static_cast<int64_t>(cipher.size()) - 3);
    auto cut = converter.CreateReadStream(std::make_shared<System::IO::FileStream>(path, System::IO::FileMode::Open), "x");
    EXPECT_THROW(cut->ReadToEnd(), System::CryptographicException);
    std::filesystem::remove(path);
}

TEST(AksodjflkTest, AShortKeySourceFailsEveryStreamAndNeverShowsTheKey) {
    App app("Ma", "rlet");
    aksodjflk converter;
    for (int round = 0; round < 2; ++round) {
        try {
            converter.CreateWriteStream(std::make_shared<MemoryStream>(), "x");
            ADD_FAILURE() << "a write stream under a short key";
        } catch (const System::ArgumentException& e) {
            EXPECT_THAT(e.Message(), Not(HasSubstr("Marlet")));
        }
        EXPECT_THROW(converter.CreateReadStream(std::make_shared<MemoryStream>(), "x"), System::ArgumentException);
    }
}

TEST(AksodjflkTest, ClosingAStreamClosesWhatItWraps) {
    App app;
    aksodjflk converter;
    auto target = std::make_shared<MemoryStream>();
    auto writer = converter.CreateWriteStream(target, "x");
    EXPECT_FALSE(writer->CanRead());
    EXPECT_THROW(writer->Seek(0, System::IO::SeekOrigin::Begin), System::NotSupportedException);
    writer->Close();
    EXPECT_FALSE(target->CanWrite());
    EXPECT_THROW(writer->Write(Bytes("late")), System::ObjectDisposedException);

    auto source = std::make_shared<MemoryStream>();
    converter.CreateReadStream(source, "x")->Dispose();
    EXPECT_FALSE(source->CanRead());
}

TEST(AksodjflkTest, TheAssetStoreReadsBundlesThroughIt) {
    Norq::Testing::AssetContent content;
    content.settings.companyName = "Marlet";
    content.settings.productName = "GardenLife";
    content.Apply();
    content.Pack({Norq::Testing::AssetContent::Bundle(
        "secret.bundle", {Norq::Testing::AssetContent::Text("/wordlibrary.txt", "Assets/words.txt", "坏人，骗子")}, false,
        "aksodjflk")});
    auto load = Norq::Platform::AssetStore::LoadAssetAsync<MarletEngine::TextAsset>("/wordlibrary.txt");
    content.RunUntilDone(load);
    ASSERT_TRUE(load.Result()) << System::ExceptionMessage(load.OperationException());
    // Deciphered data keeps the zero padding; the container ignores it.
    EXPECT_EQ(load.Result()->Text(), "坏人，骗子");
}

}  // namespace
