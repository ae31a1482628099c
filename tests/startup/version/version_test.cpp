/*
 * Checks the version parser, the game version record built on top of it, and the static GameInfo
 * accessors that read whichever record is installed. Table rows and listed texts run under
 * SCOPED_TRACE, so a failure names the input that caused it. GameInfo keeps its record in static
 * state, so its test resets that state at both ends, while the other tests work on objects of
 * their own.
 */
#include "platform/core/version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/engine/scene_description.h"
#include "startup/game_version.h"

namespace {

using Main::MainProject::GameInfo;
using Main::MainProject::GameVersion;

TEST(VersionTest, ParseKeepsPartsAndPrintsWithoutLeadingZeros) {
    struct Case {
        const char* text;
        int32_t major, minor, build, revision;
        const char* shown;
    };
    const Case cases[] = {
        {"1.2", 1, 2, -1, -1, "1.2"},
        {"01.2", 1, 2, -1, -1, "1.2"},
        {"1.2.0.0", 1, 2, 0, 0, "1.2.0.0"},
        {"1.5.9", 1, 5, 9, -1, "1.5.9"},
        {"2147483647.0", 2147483647, 0, -1, -1, "2147483647.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = System::Version::Parse(c.text);
        EXPECT_EQ(v.Major(), c.major);
        EXPECT_EQ(v.Minor(), c.minor);
        EXPECT_EQ(v.Build(), c.build);
        EXPECT_EQ(v.Revision(), c.revision);
        EXPECT_EQ(v.ToString(), c.shown);
        // TryParse must accept the same texts as Parse and produce an equal value, so the two
        // entry points cannot drift apart.
        System::Version tried;
        EXPECT_TRUE(System::Version::TryParse(c.text, tried));
        EXPECT_EQ(tried, v);
    }
}

TEST(VersionTest, ParseRefusesAnythingElseWithTheKindOfFault) {
    const std::vector<std::string> countFaults = {"1", "1.2.3.4.5", ""};
    // The number of parts is acceptable here, so the fault lies in the text of a part: a sign, a
    // space, a letter, or nothing between two dots. "1..2" counts as three parts with the middle
    // one missing.
    const std::vector<std::string> formatFaults = {"1.0-beta", "1.-2", "+1.2", " 1.2", "1..2", "1.2.", "a.b", "1.2 "};
    // 2147483648 is one more than the int32_t maximum that the first test accepts as a major part.
    const std::vector<std::string> overflows = {"2147483648.0", "1.99999999999"};
    for (const auto& t : countFaults) {
        SCOPED_TRACE(t);
        EXPECT_THROW(System::Version::Parse(t), System::ArgumentException);
    }
    for (const auto& t : formatFaults) {
        SCOPED_TRACE(t);
        EXPECT_THROW(System::Version::Parse(t), System::FormatException);
    }
    for (const auto& t : overflows) {
        SCOPED_TRACE(t);
        EXPECT_THROW(System::Version::Parse(t), System::OverflowException);
    }
    System::Version v(3, 4);
    // Text that makes Parse throw a FormatException just makes TryParse return false.
    EXPECT_FALSE(System::Version::TryParse("1.0-beta", v));
    // A part of -1 cannot be passed in explicitly, although Build and Revision report -1 for a
    // missing part.
    EXPECT_THROW(System::Version(1, -1), System::ArgumentOutOfRangeException);
}

TEST(GameVersionTest, VersionInfoKeepsTheStoredText) {
    GameVersion record;
    record.version = "1.2.3";
    record.state = GameVersion::VersionState::Beta;
    EXPECT_EQ(record.GetVersionInfo(), "1.2.3-Beta");
    // The stored text is shown as it stands: "01.2" keeps its zero here, while a parsed Version
    // would print "1.2".
    record.version = "01.2";
    EXPECT_EQ(record.GetVersionInfo(), "01.2-Beta");
    // A state without a name is printed as its number instead of failing.
    record.state = static_cast<GameVersion::VersionState>(7);
    EXPECT_EQ(record.GetVersionInfo(), "01.2-7");
    EXPECT_EQ(GameVersion().GetVersionInfo(), "0.0.0.0-Alpha");
}

TEST(GameVersionTest, EditingOperations) {
    struct Case {
        const char* before;
        void (GameVersion::*op)(int32_t);
        int32_t n;
        const char* after;  // nullptr: the operation fails
    };
    const Case cases[] = {
        {"1.2", &GameVersion::SetBuildVersion, 7, "1.2.7"},
        {"1.2.3", &GameVersion::SetRevisionVersion, 1, "1.2.3.1"},
        {"1.2.3.4", &GameVersion::SetMajorVersion, 2, "2.2.3"},
        {"1.2.3.4", &GameVersion::SetMinorVersion, 9, "1.9.3"},
        {"1.2", &GameVersion::SetMajorVersion, 2, nullptr},
        {"1.2", &GameVersion::SetMinorVersion, 2, nullptr},
        {"1.2", &GameVersion::SetRevisionVersion, 2, nullptr},
        {"1.2.3", &GameVersion::SetBuildVersion, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        GameVersion record;
        record.version = c.before;
        if (c.after) {
            (record.*c.op)(c.n);
            EXPECT_EQ(record.version, c.after);
        } else {
            EXPECT_THROW((record.*c.op)(c.n), System::ArgumentOutOfRangeException);
            // A refused edit must leave the stored text untouched.
            EXPECT_EQ(record.version, c.before);
        }
    }
}

TEST(GameVersionTest, FillsAsADataAsset) {
    GameVersion record;
    // Fields are filled by JSON key, in the members' own spelling and case, and the number 3
    // arrives as the enum value Release.
    Norq::Platform::SceneDescription::FillFields(
        record, nlohmann::json::parse(R"({"version": "1.5.0.0", "state": 3, "openConsole": true,
                                          "Hosts": ["10.0.0.1", "127.0.0.1"], "Index": 1})"));
    EXPECT_EQ(record.GetVersion().ToString(), "1.5.0.0");
    EXPECT_EQ(record.state, GameVersion::VersionState::Release);
    EXPECT_TRUE(record.openConsole);
    EXPECT_EQ(record.Hosts.size(), 2u);
    EXPECT_EQ(record.Index, 1);
}

TEST(GameInfoTest, ReadsTheLoadedRecord) {
    GameInfo::ResetForTests();
    EXPECT_FALSE(GameInfo::GameVersion());
    EXPECT_THROW(GameInfo::Version(), System::NullReferenceException);
    EXPECT_THROW(GameInfo::HostAddress(), System::NullReferenceException);

    auto record = std::make_shared<GameVersion>();
    record->version = "1.5";
    record->state = GameVersion::VersionState::Release;
    record->Hosts = {"10.0.0.1", "127.0.0.1"};
    record->Index = 1;
    GameInfo::SetGameVersion(record);
    EXPECT_EQ(GameInfo::Version(), "1.5-Release");
    EXPECT_EQ(GameInfo::HostAddress(), "127.0.0.1");
    // Two hosts make 0 and 1 the valid indexes, so 2 is just past the end and -1 just before the
    // start. The record is shared with GameInfo, so changing it here takes effect without
    // installing it again.
    for (int32_t index : {2, -1}) {
        record->Index = index;
        EXPECT_THROW(GameInfo::HostAddress(), System::IndexOutOfRangeException);
    }
    // The record would otherwise stay installed for whatever test runs next in this process.
    GameInfo::ResetForTests();
}

}  // namespace
