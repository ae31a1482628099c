/*
 * Checks the stable string hash against values worked out by hand, and the 16-bit type ids against
 * the low bits of the hash of the type's full name. The string cases run through one parameterised
 * test; the type checks use two registered classes that share a short name.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/core/type_builder.h"
#include "ui/helper/hash_helper.h"

namespace Norq::HashTests {
// Has the same short name as Other::Probe, so only the namespace can make their ids differ.
class Probe : public virtual System::Object {
    NORQ_OBJECT(Probe)
};
namespace Other {
class Probe : public virtual System::Object {
    NORQ_OBJECT(Probe)
};
}  // namespace Other
}  // namespace Norq::HashTests

NORQ_TYPE(Norq::HashTests::Probe) {}
NORQ_TYPE(Norq::HashTests::Other::Probe) {}

namespace Norq::HashTests {
namespace {

using Main::MainProject::Helper::HashHelper;

// Worked out by hand: h = 23, then h * 31 + unit for each UTF-16 unit, wrapping at 32 bits.
struct HashCase {
    const char* name;
    const char* text;
    int32_t hash;
    uint16_t low16;
};
// gtest finds this through the namespace of HashCase and prints the case name when a check fails.
void PrintTo(const HashCase& c, std::ostream* os) { *os << c.name; }

class StableHash : public ::testing::TestWithParam<HashCase> {};

TEST_P(StableHash, MatchesTheHandWorkedValue) {
    const HashCase& c = GetParam();
    EXPECT_EQ(HashHelper::GetStableHashCode(c.text), c.hash);
    EXPECT_EQ(static_cast<uint16_t>(HashHelper::GetStableHashCode(c.text) & 0xFFFF), c.low16);
}

// "abc" runs through 23, 810, 25208 and 781547, and 781547 - 11 * 65536 = 60651. The surrogate
// pair counts as two UTF-16 units, not as four UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(Hashes, StableHash,
                         ::testing::Values(HashCase{"Empty", "", 23, 23},
                                           HashCase{"Ascii", "abc", 781547, 60651},
                                           HashCase{"Chinese", "主工程", 20707530, 63690},
                                           HashCase{"SurrogatePair", "\xF0\x9F\x98\x80", 1795002, 25530},
                                           HashCase{"Wraps", "Main.MainProject.Helper.HashHelper", -265082320, 10800}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HashHelper, TypeIdsAreTheLowBitsOfTheFullNamesHash) {
    const System::Type* probe = System::TypeOf<Probe>();
    // The checks below rest on this dotted name, so a mismatch ends the test here.
    ASSERT_EQ(probe->FullName(), "Norq.HashTests.Probe");
    const uint16_t id = HashHelper::GetStableHashCode(probe);
    EXPECT_EQ(id, static_cast<uint16_t>(HashHelper::GetStableHashCode("Norq.HashTests.Probe") & 0xFFFF));
    EXPECT_EQ(HashHelper::GetStableHashCode<Probe>(), id);
    // The wider form only widens the id, so its value stays within 0 to 65535.
    EXPECT_EQ(HashHelper::GetStableHashCodeInt(probe), static_cast<int32_t>(id)) << "the 16-bit id, not the hash";
    EXPECT_EQ(Main::MainProject::Helper::StableHashCodeInt<Probe>::Value(), static_cast<int32_t>(id));
    EXPECT_EQ(Main::MainProject::Helper::StableHashCodeUShort<Probe>::Value(), id);
    EXPECT_NE(HashHelper::GetStableHashCode<Other::Probe>(), id) << "another namespace";
    // The cast selects the overload that takes a type.
    EXPECT_THROW(HashHelper::GetStableHashCode(static_cast<const System::Type*>(nullptr)), System::ArgumentNullException);
}

}  // namespace
}  // namespace Norq::HashTests
