#include "platform/engine/preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/engine/application.h"
#include "platform/engine/host_internal.h"
#include "platform/log/engine_log.h"

namespace MarletEngine {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Store {
    std::mutex mutex;
    std::optional<std::string> loadedFrom;  // the file the map was read from
    std::map<std::string, std::string> values;
};
Store& S() {
    static Store* s = new Store;
    return *s;
}

std::string PathOf(const std::string& folder) { return (fs::path(folder) / "preferences.json").string(); }

constexpr std::string_view TempSuffix = ".tmp";

// What writes cut short left behind: the old fixed temporary name, and unique ones old
// enough that no live writer can still own them (a write takes milliseconds).
void RemoveLeftovers(const std::string& file) {
    std::error_code ec;
    fs::remove(file + std::string(TempSuffix), ec);
    const fs::path path(file);
    const std::string prefix = path.filename().string() + ".";
    const auto staleBefore = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    for (auto it = fs::directory_iterator(path.parent_path(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(TempSuffix) || name.size() != prefix.size() + 6 + TempSuffix.size()) {
            continue;
        }
        std::error_code timeError;
        const auto written = fs::last_write_time(it->path(), timeError);
        if (!timeError && written < staleBefore) fs::remove(it->path(), timeError);
    }
}

[[noreturn]] void ThrowIo(const std::string& what, const std::string& path) {
    throw System::IOException(what + " \"" + path + "\": " + std::strerror(errno));
}

void WriteAll(int fd, const std::string& data, const std::string& path) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowIo("Cannot write", path);
        }
        done += static_cast<size_t>(n);
    }
}

// Temporary file, flush, rename, flush of the folder.
void WriteThrough(const std::string& file, const std::map<std::string, std::string>& values) {
    const fs::path path(file);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::string text;
    try {
        text = Json(values).dump();
    } catch (const nlohmann::json::type_error&) {
        throw System::ArgumentException("A preference key or value is not UTF-8 text.");
    }
    // A name of its own, so a second process writing the same folder never renames or
    // removes this one's file.
    std::string tmp = file + ".XXXXXX" + std::string(TempSuffix);
    const int fd = ::mkostemps(tmp.data(), static_cast<int>(TempSuffix.size()), O_CLOEXEC);
    if (fd < 0) ThrowIo("Cannot create", file + ".*" + std::string(TempSuffix));
    try {
        WriteAll(fd, text, tmp);
        if (::fsync(fd) != 0) ThrowIo("Cannot flush", tmp);
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        ::unlink(tmp.c_str());
        ThrowIo("Cannot close", tmp);
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        ThrowIo("Cannot replace", file);
    }
    const int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void LoadLocked(Store& s) {
    const std::string file = PathOf(Application::PersistentDataPath());
    if (s.loadedFrom == file) return;
    s.values.clear();
    s.loadedFrom = file;
    std::error_code ec;
    // The real file is always whole; temporary files are only ever half-written copies.
    RemoveLeftovers(file);
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    std::stringstream buf;
    buf << in.rdbuf();
    try {
        Json j = Json::parse(buf.str());
        if (!j.is_object()) throw std::runtime_error("not a record of texts");
        std::map<std::string, std::string> values;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!it.value().is_string()) throw std::runtime_error("the value of \"" + it.key() + "\" is not a text");
            values[it.key()] = it.value().get<std::string>();
        }
        s.values = std::move(values);
    } catch (const std::exception& e) {
        in.close();
        fs::rename(file, file + ".bad", ec);
        Norq::Platform::EngineLog::LogWarning("Preferences: \"" + file + "\" is malformed (" + e.what() +
                                              "); kept aside as preferences.json.bad, starting empty.");
    }
}

void ResetStore() {
    std::lock_guard lock(S().mutex);
    S().loadedFrom.reset();
    S().values.clear();
}

[[maybe_unused]] const bool registered = (Norq::Platform::detail::AddResetHook(&ResetStore), true);

}  // namespace

bool Preferences::HasKey(const std::string& key) {
    std::lock_guard lock(S().mutex);
    LoadLocked(S());
    return S().values.count(key) != 0;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
    std::lock_guard lock(S().mutex);
    LoadLocked(S());
    auto it = S().values.find(key);
    return it == S().values.end() ? defaultValue : it->second;
}

void Preferences::SetString(const std::string& key, const std::string& value) {
    std::lock_guard lock(S().mutex);
    LoadLocked(S());
    auto next = S().values;
    next[key] = value;
    WriteThrough(*S().loadedFrom, next);
    S().values = std::move(next);
}

void Preferences::DeleteKey(const std::string& key) {
    std::lock_guard lock(S().mutex);
    LoadLocked(S());
    if (!S().values.count(key)) return;
    auto next = S().values;
    next.erase(key);
    WriteThrough(*S().loadedFrom, next);
    S().values = std::move(next);
}

void Preferences::DeleteAll() {
    std::lock_guard lock(S().mutex);
    LoadLocked(S());
    WriteThrough(*S().loadedFrom, {});
    S().values.clear();
}

std::string Preferences::FilePath() { return PathOf(Application::PersistentDataPath()); }

void Preferences::Reload() { ResetStore(); }

}  // namespace MarletEngine
