/*
 * Builds metadata images in memory, loads them through RuntimeApi and compares the returned code
 * with what RegisteredMetadata then lists. The registry outlives a single test, so the fixture
 * clears it after each one; otherwise a name such as "mscorlib", which several tests load, would
 * come back as ALREADY_REGISTERED. The malformed images are changed copies of one good image or
 * are built with one unusual argument, so that each meets the check it is meant for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hotupdate/hot_update_runtime.h"
#include "platform/hotupdate/metadata_image.h"

namespace Norq::Platform::HotUpdate {
namespace {

using Code = LoadImageErrorCode;
using Mode = HomologousImageMode;

// The payload is given as text, so its size can be counted from the literal. Version 1 is the one
// the loader accepts; other values serve to provoke a refusal.
std::vector<uint8_t> Image(std::string_view name, std::string_view payload, uint16_t version = 1) {
    return MetadataImageFormat::Build(name, std::vector<uint8_t>(payload.begin(), payload.end()), version);
}

class MetadataImageTest : public ::testing::Test {
protected:
    void TearDown() override { RuntimeApi::ResetForTests(); }
};

TEST_F(MetadataImageTest, AcceptedImagesAreRecordedInOrder) {
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(Image("mscorlib", "generic instances"), Mode::SuperSet), Code::OK);
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(Image("System", ""), Mode::Consistent), Code::OK);
    auto images = RuntimeApi::RegisteredMetadata();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].name, "mscorlib");
    EXPECT_EQ(images[0].mode, Mode::SuperSet);
    // "generic instances" has 17 characters: the size covers the payload alone, without header,
    // name or length field.
    EXPECT_EQ(images[0].payloadSize, 17u);
    EXPECT_EQ(images[1].name, "System");
    EXPECT_EQ(images[1].payloadSize, 0u);

    RuntimeApi::ResetForTests();
    EXPECT_TRUE(RuntimeApi::RegisteredMetadata().empty());
}

TEST_F(MetadataImageTest, MalformedImagesGetTheirOwnCodeAndRecordNothing) {
    // This image has 8 header bytes, 8 name bytes, 4 payload length bytes and 7 payload bytes, 27
    // in all. A cut at 12 therefore leaves half the name, a cut at 18 leaves half the length
    // field, and index 19 is the last byte of that field.
    const std::vector<uint8_t> good = Image("mscorlib", "payload");
    // Each change works on a fresh copy, so no case inherits the damage of another.
    auto with = [&](auto change) {
        std::vector<uint8_t> image = good;
        change(image);
        return image;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        Code code;
    } cases[] = {
        {"empty", {}, Code::IMAGE_TOO_SHORT},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 7), Code::IMAGE_TOO_SHORT},
        {"bad magic", with([](auto& i) { i[0] = 'X'; }), Code::BAD_MAGIC},
        {"version 2", Image("mscorlib", "payload", 2), Code::UNSUPPORTED_VERSION},
        {"version 0", Image("mscorlib", "payload", 0), Code::UNSUPPORTED_VERSION},
        {"no name", Image("", "payload"), Code::EMPTY_NAME},
        {"name runs past the end", std::vector<uint8_t>(good.begin(), good.begin() + 12), Code::LENGTH_OVERRUN},
        {"payload length cut", std::vector<uint8_t>(good.begin(), good.begin() + 8 + 8 + 2), Code::LENGTH_OVERRUN},
        {"payload cut", std::vector<uint8_t>(good.begin(), good.end() - 1), Code::LENGTH_OVERRUN},
        {"payload length huge", with([](auto& i) { i[8 + 8 + 3] = 0xff; }), Code::LENGTH_OVERRUN},
        {"trailing byte", with([](auto& i) { i.push_back(0); }), Code::TRAILING_BYTES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the texts makes a failure print the names of the codes.
        EXPECT_EQ(ToText(RuntimeApi::LoadMetadataForAOTAssembly(c.image, Mode::SuperSet)), ToText(c.code));
    }
    // The image is the good one, so only the mode can cause this refusal.
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(good, static_cast<Mode>(2)), Code::INVALID_MODE);
    // Nothing clears the registry between the cases, so this one check covers all of them.
    EXPECT_TRUE(RuntimeApi::RegisteredMetadata().empty());
}

TEST_F(MetadataImageTest, ANameRegisteredTwiceIsRefusedAndTheFirstStays) {
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(Image("mscorlib", "first"), Mode::SuperSet), Code::OK);
    // Payload and mode both differ from the first load: had the record been replaced, its size
    // would be 10 instead of 5.
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(Image("mscorlib", "second one"), Mode::Consistent),
              Code::ALREADY_REGISTERED);
    auto images = RuntimeApi::RegisteredMetadata();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].payloadSize, 5u);
    EXPECT_EQ(ToText(Code::ALREADY_REGISTERED), "ALREADY_REGISTERED");
    EXPECT_EQ(ToText(Code::OK), "OK");
}

}  // namespace
}  // namespace Norq::Platform::HotUpdate
