#pragma once
// The device model and operating-system texts the host reports. Headless, they come
// from uname(2) (machine; system name and release) unless a host setting gives them.

#include <optional>
#include <string>

namespace Norq::Platform {

class DeviceInfo {
public:
    static std::string DeviceModel();
    static std::string OperatingSystem();
    // Host settings; std::nullopt goes back to what uname reports.
    static void SetDeviceModel(std::optional<std::string> model);
    static void SetOperatingSystem(std::optional<std::string> os);
    static void ResetForTests();
};

// Sets both texts for its lifetime.
class ScopedDeviceInfo {
public:
    ScopedDeviceInfo(std::string model, std::string os);
    ~ScopedDeviceInfo();
    ScopedDeviceInfo(const ScopedDeviceInfo&) = delete;
    ScopedDeviceInfo& operator=(const ScopedDeviceInfo&) = delete;
};

}  // namespace Norq::Platform
