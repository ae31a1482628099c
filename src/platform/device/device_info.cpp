/*
 * Answers with the host's setting for a text if there is one, and with the cached uname result
 * otherwise. Getters and setters share one settings object under a mutex, and getters return
 * copies, so a later setter cannot change a text already handed out. The scoped class works
 * through the same setters.
 */
#include "platform/device/device_info.h"

#include <sys/utsname.h>

#include <mutex>

namespace Norq::Platform {

namespace {

struct Settings {
    std::mutex mutex;
    std::optional<std::string> model;
    std::optional<std::string> os;
};

Settings& State() {
    // Allocated and never deleted, so code that runs during static destruction can still lock the
    // mutex.
    static Settings* settings = new Settings;
    return *settings;
}

struct Uname {
    std::string machine;
    std::string system;
};

const Uname& FromUname() {
    static const Uname value = [] {
        utsname u{};
        if (uname(&u) != 0) return Uname{"unknown", "unknown"};
        return Uname{u.machine, std::string(u.sysname) + " " + u.release};
    }();
    return value;
}

}  // namespace

std::string DeviceInfo::DeviceModel() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // A text that is set but empty still wins; only nullopt falls through to uname.
    return s.model ? *s.model : FromUname().machine;
}

std::string DeviceInfo::OperatingSystem() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.os ? *s.os : FromUname().system;
}

void DeviceInfo::SetDeviceModel(std::optional<std::string> model) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.model = std::move(model);
}

void DeviceInfo::SetOperatingSystem(std::optional<std::string> os) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.os = std::move(os);
}

void DeviceInfo::ResetForTests() {
    SetDeviceModel(std::nullopt);
    SetOperatingSystem(std::nullopt);
}

ScopedDeviceInfo::ScopedDeviceInfo(std::string model, std::string os) {
    DeviceInfo::SetDeviceModel(std::move(model));
    DeviceInfo::SetOperatingSystem(std::move(os));
}

// Clears both settings; it does not put back what was set before the scope.
ScopedDeviceInfo::~ScopedDeviceInfo() { DeviceInfo::ResetForTests(); }

}  // namespace Norq::Platform
