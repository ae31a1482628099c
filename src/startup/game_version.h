#pragma once
// The version record (a data asset the start-up loads under "/version.asset") and the
// process-wide holder of the loaded one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/core/version.h"

namespace Main::MainProject {

class GameVersion : public MarletEngine::Object {
    NORQ_OBJECT(GameVersion)
public:
    enum class VersionState : int32_t { Alpha = 0, Beta = 1, Preview = 2, Release = 3 };

    GameVersion();
    ~GameVersion() override;

    // Fields in the asset's order.
    std::string version = "0.0.0.0";
    VersionState state = VersionState::Alpha;
    bool openConsole = false;
    std::vector<std::string> Hosts;
    int32_t Index = 0;

    // `version` parsed anew on each read (its parse error when it is not a version).
    System::Version GetVersion() const;
    // "{version}-{state}", the stored text as it is; a state without a name as its number.
    std::string GetVersionInfo() const;

    // Editor helpers: rebuild `version` from its current parts. The first three write
    // three parts (the revision is dropped); a negative part is an argument error, so
    // all but SetBuildVersion fail on a two-part version.
    void SetMajorVersion(int32_t n);
    void SetMinorVersion(int32_t n);
    void SetBuildVersion(int32_t n);
    void SetRevisionVersion(int32_t n);
};

std::string ToText(GameVersion::VersionState state);

class GameInfo {
public:
    // Empty until the start-up has loaded the record.
    static const std::shared_ptr<::Main::MainProject::GameVersion>& GameVersion();
    static void SetGameVersion(std::shared_ptr<::Main::MainProject::GameVersion> value);
    // The record's GetVersionInfo(); null-reference before the record is loaded.
    static std::string Version();
    // Hosts[Index]; null-reference before the record is loaded, index-out-of-range
    // outside Hosts.
    static std::string HostAddress();

    static void ResetForTests();
};

}  // namespace Main::MainProject
