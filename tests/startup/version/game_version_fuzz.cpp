// libFuzzer target: the version record from arbitrary text, filled as the asset store
// fills a data asset. Filling either refuses it with a FormatException or gives a record
// whose version reads (or is refused with the parse's argument, format or overflow
// error) and prints back to itself, and whose host is read or refused by index.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/engine/scene_description.h"
#include "startup/game_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Main::MainProject::GameInfo;
    using Main::MainProject::GameVersion;
    const nlohmann::json payload = nlohmann::json::parse(data, data + size, nullptr, false);
    if (payload.is_discarded()) return 0;
    auto record = std::make_shared<GameVersion>();
    try {
        Norq::Platform::SceneDescription::FillFields(*record, payload);
    } catch (const System::FormatException&) {
        return 0;
    }
    try {
        const System::Version version = record->GetVersion();
        if (System::Version::Parse(version.ToString()) != version) std::abort();
    } catch (const System::ArgumentException&) {
    } catch (const System::FormatException&) {
    } catch (const System::OverflowException&) {
    }
    if (!record->GetVersionInfo().starts_with(record->version + "-")) std::abort();
    GameInfo::SetGameVersion(record);
    const bool inside = record->Index >= 0 && static_cast<size_t>(record->Index) < record->Hosts.size();
    try {
        const std::string host = GameInfo::HostAddress();
        if (!inside || host != record->Hosts[static_cast<size_t>(record->Index)]) std::abort();
    } catch (const System::IndexOutOfRangeException&) {
        if (inside) std::abort();
    }
    GameInfo::ResetForTests();
    return 0;
}
