/*
 * Edits and prints a version record and keeps the loaded one in a process-wide slot. The version
 * is held as text: each setter parses it, swaps one part and writes the result back, so the string
 * stays the single source. GameInfo's calls all work on the slot behind Record(); SetGameVersion
 * has to fill it before Version or HostAddress is called, as both throw while it is empty.
 */
#include "startup/game_version.h"

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"

NORQ_TYPE(Main::MainProject::GameVersion) { b.Base<MarletEngine::Object>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::GameVersion) {
    using Main::MainProject::GameVersion;
    // These strings are the names the fields are bound by, so renaming a member must leave its
    // string as the asset has it.
    f.Field("version", &GameVersion::version)
        .Field("state", &GameVersion::state)
        .Field("openConsole", &GameVersion::openConsole)
        .Field("Hosts", &GameVersion::Hosts)
        .Field("Index", &GameVersion::Index);
}

namespace Main::MainProject {

namespace {
// A function-local static, built on first use, so no other static's start-up order matters. The
// reference lets the setter and the reset change the slot itself.
std::shared_ptr<GameVersion>& Record() {
    static std::shared_ptr<GameVersion> record;
    return record;
}
}  // namespace

std::string ToText(GameVersion::VersionState state) {
    switch (state) {
        case GameVersion::VersionState::Alpha: return "Alpha";
        case GameVersion::VersionState::Beta: return "Beta";
        case GameVersion::VersionState::Preview: return "Preview";
        case GameVersion::VersionState::Release: return "Release";
    }
    // Reached by a value outside the four names, which an asset's raw number can hold: 7 gives
    // "7", and GetVersionInfo then ends in "-7".
    return std::to_string(static_cast<int32_t>(state));
}

GameVersion::GameVersion() = default;
GameVersion::~GameVersion() = default;

System::Version GameVersion::GetVersion() const { return System::Version::Parse(version); }

std::string GameVersion::GetVersionInfo() const { return System::Format("{0}-{1}", version, ToText(state)); }

void GameVersion::SetMajorVersion(int32_t n) {
    version = System::Version(n, GetVersion().Minor(), GetVersion().Build()).ToString();
}

void GameVersion::SetMinorVersion(int32_t n) {
    version = System::Version(GetVersion().Major(), n, GetVersion().Build()).ToString();
}

void GameVersion::SetBuildVersion(int32_t n) {
    // The old build part is not read, so a two-part version works here: "1.2" with n = 3 becomes
    // "1.2.3".
    version = System::Version(GetVersion().Major(), GetVersion().Minor(), n).ToString();
}

void GameVersion::SetRevisionVersion(int32_t n) {
    version = System::Version(GetVersion().Major(), GetVersion().Minor(), GetVersion().Build(), n).ToString();
}

const std::shared_ptr<GameVersion>& GameInfo::GameVersion() { return Record(); }

void GameInfo::SetGameVersion(std::shared_ptr<::Main::MainProject::GameVersion> value) { Record() = std::move(value); }

std::string GameInfo::Version() {
    if (!Record()) throw System::NullReferenceException();
    return Record()->GetVersionInfo();
}

std::string GameInfo::HostAddress() {
    const auto& record = Record();
    if (!record) throw System::NullReferenceException();
    // With two hosts, Index 0 and 1 pass while -1 and 2 throw; an empty list throws for every
    // Index, the default 0 included.
    if (record->Index < 0 || static_cast<size_t>(record->Index) >= record->Hosts.size()) {
        throw System::IndexOutOfRangeException("Index was outside the bounds of the array.");
    }
    return record->Hosts[static_cast<size_t>(record->Index)];
}

void GameInfo::ResetForTests() { Record().reset(); }

}  // namespace Main::MainProject
