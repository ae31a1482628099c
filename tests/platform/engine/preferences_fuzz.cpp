// libFuzzer target: the preferences file from arbitrary bytes. A file that is a JSON
// record of texts is read whole, keeps its values through a change and reads back
// after it; any other file is kept aside as preferences.json.bad and the store starts
// empty. Anything else aborts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/application.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/preferences.h"
#include "platform/log/engine_log.h"

namespace {

namespace fs = std::filesystem;
using MarletEngine::Preferences;

// Every change is flushed to disk: a memory file system where there is one. Removed at
// exit.
struct DataFolder {
    fs::path dir = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                   ("norq-prefs-fuzz-" + std::to_string(::getpid()));
    ~DataFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path& Folder() {
    static const DataFolder folder;
    return folder.dir;
}

// What the file holds when it is a record of texts.
std::optional<std::map<std::string, std::string>> Expected(const uint8_t* data, size_t size) {
    const nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    std::map<std::string, std::string> values;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_string()) return std::nullopt;
        values[it.key()] = it.value().get<std::string>();
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Norq::Platform::VirtualFrameDriver driver;
    static const bool configured = [] {
        MarletEngine::ApplicationSettings settings;
        settings.persistentDataPath = Folder().string();
        MarletEngine::Application::Configure(settings);
        return true;
    }();
    (void)configured;
    Norq::Platform::ScopedLogCapture quiet;
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    const fs::path file = Folder() / "preferences.json";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    Preferences::Reload();
    const auto expected = Expected(data, size);
    const bool hasKey = Preferences::HasKey("fuzz");
    if (!expected) {
        if (hasKey || fs::exists(file) || !fs::exists(Folder() / "preferences.json.bad")) std::abort();
        return 0;
    }
    for (const auto& [key, value] : *expected)
        if (!Preferences::HasKey(key) || Preferences::GetString(key, "\x01") != value) std::abort();
    if (hasKey != expected->contains("fuzz")) std::abort();
    Preferences::SetString("fuzz", "值");
    Preferences::Reload();
    for (const auto& [key, value] : *expected)
        if (key != "fuzz" && Preferences::GetString(key, "\x01") != value) std::abort();
    if (Preferences::GetString("fuzz") != "值") std::abort();
    return 0;
}
