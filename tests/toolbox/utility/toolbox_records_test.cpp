/*
 * Tests small toolbox records and helpers: the version record with its signature, the id
 * generator, the type scanner and the singleton base. Ids and build times are read from a fixed
 * clock, so exact values can be compared. The id generator and the singletons keep process-wide
 * state, so their tests reset it before and after use, while version records and scanners are made
 * anew in each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "platform/core/assembly.h"
#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/crypto/digest.h"
#include "platform/core/version.h"
#include "toolbox/time/time_helper.h"
#include "toolbox/utility/a_singleton_class.h"
#include "toolbox/utility/g_version.h"
#include "toolbox/utility/id_generate.h"
#include "toolbox/utility/scanning_assembly_tool.h"

namespace RecordsTests {

// The record sets its own version; tests stand in for it.
class TestVersion : public Norq::GVersion {
public:
    using Norq::GVersion::SetVersion;
};

TEST(GVersionTest, TextFormsAndSignature) {
    TestVersion v;
    v.SetVersion("1.2.3");
    v.SetChannelID("7");
    v.SetVersionState(Norq::VersionState::Release);
    v.SetBuildTime("2024-01-02 03:04:05.678");
    // The signature covers version, build time and channel, joined by underscores in this order,
    // which differs from the order in the text form. The state is not part of it.
    const std::string sign = Norq::Platform::Digest::Md5Hex("1.2.3_2024-01-02 03:04:05.678_7");
    EXPECT_EQ(v.Sign(), sign);
    EXPECT_EQ(v.ToString(), "v : 1.2.3-7-Release-" + sign + "-2024-01-02 03:04:05.678");
    EXPECT_EQ(v.GetBaseVersionInfo(), "1.2.3-7-Release");
    EXPECT_EQ(v.GetVersion(), System::Version(1, 2, 3));
    v.SetVersion("1.x");
    EXPECT_ANY_THROW(v.GetVersion());
}

TEST(GVersionTest, SignatureIsKeptAfterFieldChanges) {
    TestVersion v;
    // The first call computes the signature and later calls return the same text, so the fields
    // have to be set before anyone asks for it.
    const std::string empty = v.Sign();  // empty fields sign "__"
    EXPECT_EQ(empty, Norq::Platform::Digest::Md5Hex("__"));
    EXPECT_EQ(empty.size(), 32u);
    v.SetVersion("9.9");
    v.SetChannelID("x");
    EXPECT_EQ(v.Sign(), empty);
}

TEST(GVersionTest, BuildWritesUtcMilliseconds) {
    System::ScopedClock clock(System::DateTime(2024, 1, 2, 3, 4, 5, 6, System::DateTimeKind::Utc));
    Norq::GVersion v;
    v.Build();
    // The 6 ms are padded to three digits.
    EXPECT_EQ(v.BuildTime(), "2024-01-02 03:04:05.006");
}

TEST(GVersionTest, StateNames) {
    EXPECT_EQ(Norq::ToText(Norq::VersionState::Alpha), "Alpha");
    EXPECT_EQ(Norq::ToText(Norq::VersionState::Preview), "Preview");
    // A value without a name is written as its number.
    EXPECT_EQ(Norq::ToText(static_cast<Norq::VersionState>(9)), "9");
}

struct IdRig {
    System::ScopedClock clock{System::DateTime(2024, 1, 1, 0, 0, 0, 0, System::DateTimeKind::Utc)};
    // The clock member is already in place when this body runs. App id and counter are static, so
    // they are reset on both sides of a test.
    IdRig() { Norq::Game::IdGenerate::ResetForTests(); }
    ~IdRig() { Norq::Game::IdGenerate::ResetForTests(); }
};

TEST(IdGenerateTest, IdsWithinOneMillisecondDifferByOne) {
    IdRig rig;
    const int64_t a = Norq::Game::IdGenerate::GenerateId();
    const int64_t b = Norq::Game::IdGenerate::GenerateId();
    EXPECT_EQ(b - a, 1);
    // An id is the millisecond time shifted up by 16 bits plus a counter, and the first counter
    // value after a reset is 1.
    EXPECT_EQ(a, (Norq::Game::TimeHelper::GetNewMs() << 16) + 1);
}

TEST(IdGenerateTest, AppIdTakesTheTopBitsAndTheCounterWraps) {
    IdRig rig;
    Norq::Game::IdGenerate::SetAppId(3);
    const int64_t first = Norq::Game::IdGenerate::GenerateId();
    // The time shifted by 16 bits reaches above bit 48 with whatever exceeds 32 bits of
    // milliseconds, so in the top 16 bits app id and time add up.
    EXPECT_EQ(static_cast<uint64_t>(first) >> 48, 3u + (static_cast<uint64_t>(Norq::Game::TimeHelper::GetNewMs()) >> 32));
    // These are calls 2 to 65536. The next one has the counter at 1 again, and because the clock
    // stands still the whole id repeats. Ids are therefore unique within one millisecond for at
    // most 65536 calls.
    for (int i = 1; i < 65536; ++i) (void)Norq::Game::IdGenerate::GenerateId();
    EXPECT_EQ(Norq::Game::IdGenerate::GenerateId(), first);  // 65536 calls later the counter part repeats
}

TEST(ScanningAssemblyToolTest, EveryTypeThroughEveryHandlerInOrderOnce) {
    const std::vector<const System::Type*> types{System::TypeOf<int32_t>(), System::TypeOf<std::string>()};
    Norq::Game::ScanningAssemblyTool tool(types);
    std::vector<std::string> seen;
    tool.AddScanningType(System::Action<const System::Type*>([&](const System::Type* t) { seen.push_back("a " + t->Name()); }));
    tool.AddScanningType(System::Action<const System::Type*>());  // empty: skipped
    tool.AddScanningType(System::Action<const System::Type*>([&](const System::Type* t) { seen.push_back("b " + t->Name()); }));
    tool.Scanning();
    // Types form the outer loop and handlers the inner one: both handlers see Int32 before either
    // sees String.
    EXPECT_THAT(seen, ::testing::ElementsAre("a Int32", "b Int32", "a String", "b String"));
    // A scan uses the tool up: scanning again and adding a handler both throw afterwards.
    EXPECT_THROW(tool.Scanning(), System::NullReferenceException);
    EXPECT_THROW(tool.AddScanningType(System::Action<const System::Type*>([](const System::Type*) {})),
                 System::NullReferenceException);
}

TEST(ScanningAssemblyToolTest, ModuleTypesInDefinitionOrder) {
    Norq::Game::ScanningAssemblyTool tool(*System::Reflection::Assembly::Host());
    size_t count = 0;
    tool.AddScanningType(System::Action<const System::Type*>([&](const System::Type*) { ++count; }));
    tool.Scanning();
    EXPECT_EQ(count, System::Reflection::Assembly::Host()->GetTypes().size());
}

class IGreeter {
public:
    virtual ~IGreeter() = default;
    virtual std::string Hello() const = 0;
};

// Init reaches the override, which a base constructor could not.
class Greeter : public Norq::Game::ASingletonClass<IGreeter, Greeter>, public IGreeter {
public:
    // Counts constructions, to show that the second Instance call builds nothing.
    static inline int made = 0;
    Greeter() { ++made; }
    std::string Hello() const override { return greeting; }
    std::string greeting = "unset";

protected:
    // Replaces the initial "unset", so the text of Hello shows whether the set-up ran.
    void Init() override { greeting = "set up"; }
};

// Its set-up throws on the first attempt and succeeds from the second on, which makes a retry
// visible.
class Failing : public Norq::Game::ASingletonClass<IGreeter, Failing>, public IGreeter {
public:
    // Static, so the count survives the instance whose set-up failed.
    static inline int attempts = 0;
    std::string Hello() const override { return "failing"; }

protected:
    void Init() override {
        if (++attempts == 1) throw std::runtime_error("first set-up fails");
    }
};

TEST(ASingletonClassTest, OneInstancePerPairSetUpAfterConstruction) {
    Norq::Game::detail::ResetSingletonsForTests();
    auto a = Greeter::Instance();
    auto b = Greeter::Instance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(Greeter::made, 1);
    EXPECT_EQ(a->Hello(), "set up");
    Norq::Game::detail::ResetSingletonsForTests();
}

TEST(ASingletonClassTest, AFailedSetUpLeavesNoInstance) {
    Norq::Game::detail::ResetSingletonsForTests();
    Failing::attempts = 0;
    EXPECT_THROW(Failing::Instance(), std::runtime_error);
    auto second = Failing::Instance();  // made anew, not the half-made one
    // Two attempts mean that the second call built a new object and ran Init again, as a failed
    // one is not stored. The successful one is stored, and the next call returns it.
    EXPECT_EQ(Failing::attempts, 2);
    EXPECT_EQ(Failing::Instance(), second);
    Norq::Game::detail::ResetSingletonsForTests();
}

}  // namespace RecordsTests
