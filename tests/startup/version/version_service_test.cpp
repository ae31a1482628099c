/*
 * Checks how VersionService weighs the version of an asset record against the installed one, which
 * comes from the package and the "Version" preference. Each test builds a Rig with both sources,
 * calls the service, and reads the result, the preference or the log. The expected values show
 * that an accepted record becomes the current version and is stored, while a refused one leaves
 * the preference as it was.
 */
#include "startup/version_service_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "platform/core/exceptions.h"
#include "platform/engine/preferences.h"
#include "platform/log/engine_log.h"
#include "startup/game_version.h"
#include "startup/support/log_lines.h"
#include "support/asset_content.h"
#include "toolbox/log/norq_log.h"

namespace Main::Services {
namespace {

using MarletEngine::Preferences;

struct Rig : Norq::Testing::AssetContent {
    Norq::Platform::ScopedLogCapture log;
    VersionService service;
    Rig(const std::string& package, std::optional<std::string> stored) {
        settings.version = package;
        Apply();
        // nullopt leaves the key unwritten, while an empty string is written as such; the table
        // below has a row for each.
        if (stored) Preferences::SetString("Version", *stored);
    }
    // The body runs before the members are destroyed, so the log capture is still in place during
    // the reset.
    ~Rig() { Norq::Game::NorqLog::Reset(); }
};

// The text is not parsed here, so a malformed one such as "1.0.x" reaches Validation unchanged.
std::shared_ptr<MainProject::GameVersion> Record(const std::string& version) {
    auto record = std::make_shared<MainProject::GameVersion>();
    record->version = version;
    return record;
}

struct Case {
    const char* name;
    const char* package;
    std::optional<std::string> stored;
    const char* record;
    bool accepted;
    const char* current;  // after the check
    // nullopt means that the preference must be unchanged, which is not always the same as absent.
    std::optional<std::string> storedAfter;
};

TEST(VersionServiceTest, ChecksMajorAndMinorOnly) {
    // The higher of package and stored version counts as installed. With package 1.0 and stored
    // 1.5, record 1.5 passes, though 1.0 alone would be refused. With package 1.5.9 and record 1.6
    // the majors are equal and minor 5 is below 6, so the record is refused and 1.5.9 stays
    // current.
    const Case cases[] = {
        {"first run", "1.5", std::nullopt, "1.5.0.0", true, "1.5.0.0", "1.5.0.0"},
        {"major behind", "1.9", std::nullopt, "2.0", false, "1.9", std::nullopt},
        {"minor behind", "1.5.9", std::nullopt, "1.6", false, "1.5.9", std::nullopt},
        {"installed ahead", "2.0", std::nullopt, "1.5", true, "1.5", "1.5"},
        {"build not compared", "1.5.0", std::nullopt, "1.5.9", true, "1.5.9", "1.5.9"},
        {"empty stored counts as absent", "1.5", "", "1.5", true, "1.5", "1.5"},
        {"stored counts over an older package", "1.0", "1.5", "1.5", true, "1.5", "1.5"},
        // After a forced update the newer package counts, not the old accepted version.
        {"no lock-out after an update", "2.0", "1.5", "2.0", true, "2.0", "2.0"},
        {"stored ahead of the package", "2.0", "2.1", "2.1", true, "2.1", "2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, destroyed at the end of the pass, so the next row sets its own
        // package and stored version.
        Rig rig(c.package, c.stored);
        System::Version current;
        EXPECT_EQ(rig.service.Validation(Record(c.record), current), c.accepted);
        EXPECT_EQ(current.ToString(), c.current);
        if (c.storedAfter) {
            EXPECT_EQ(Preferences::GetString("Version", "<absent>"), *c.storedAfter);
        } else {
            EXPECT_EQ(Preferences::GetString("Version", "<absent>"), c.stored.value_or("<absent>"));
        }
    }
}

TEST(VersionServiceTest, TheDebugLineShowsRecordThenInstalled) {
    Rig rig("1.5", std::nullopt);
    System::Version current;
    ASSERT_TRUE(rig.service.Validation(Record("1.5.0.0"), current));
    EXPECT_THAT(Norq::Testing::LinesWith(rig.log.Sink(), {"Asset:"}),
                ::testing::ElementsAre("[Debug 主工程] => Asset: 1.5.0.0 ,Local： 1.5"));
}

TEST(VersionServiceTest, MalformedTextsAndAMissingRecordRaise) {
    {
        SCOPED_TRACE("package with a suffix, even with a stored version");
        // The stored version is well formed, so the error can only come from the package text: it
        // is parsed even when a stored one exists.
        Rig rig("1.0-beta", "1.0");
        EXPECT_ANY_THROW(rig.service.TryGetCurrentVersion());
    }
    {
        SCOPED_TRACE("stored text");
        Rig rig("1.0", "one");
        System::Version current;
        EXPECT_ANY_THROW(rig.service.Validation(Record("1.0"), current));
        // The failed check neither removes nor replaces the unreadable text.
        EXPECT_EQ(Preferences::GetString("Version"), "one");
    }
    {
        SCOPED_TRACE("record text");
        Rig rig("1.0", std::nullopt);
        System::Version current;
        EXPECT_ANY_THROW(rig.service.Validation(Record("1.0.x"), current));
        // The record is parsed before anything is stored, so a bad one leaves no key behind.
        EXPECT_FALSE(Preferences::HasKey("Version"));
    }
    {
        SCOPED_TRACE("no record");
        Rig rig("1.0", std::nullopt);
        System::Version current;
        EXPECT_THROW(rig.service.Validation(nullptr, current), System::NullReferenceException);
    }
}

}  // namespace
}  // namespace Main::Services
