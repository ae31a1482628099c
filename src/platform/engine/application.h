#pragma once
// The application: quitting, opening addresses, and the host settings the system
// reads (company and product name, version, data folder, screen, culture).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace MarletEngine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

struct ApplicationSettings {
    std::string companyName = "DefaultCompany";
    std::string productName = "Norq";
    // The installed package's version text.
    std::string version = "1.0.0";
    // Where preferences and caches live; "" means ~/.local/share/<company>/<product>
    // (./data without a home folder).
    std::string persistentDataPath;
    int32_t screenWidth = 1080;
    int32_t screenHeight = 1920;
    // In screen pixels; an empty rectangle means the whole screen.
    Rect safeArea;
    // Culture name for texts the system formats "in the current culture"; "" is the
    // invariant culture.
    std::string culture;
    // The device model and operating-system texts; "" is what uname reports (the
    // machine; the system's name and release).
    std::string deviceModel;
    std::string operatingSystem;

    // The asset store: the bundled content catalog (its local bundles sit beside it; ""
    // means no bundled content), the remote content server's base address (http://,
    // https:// or file://) that remote bundles are fetched from, the folder they are
    // cached in ("" means <persistentDataPath>/AssetCache), and the most bytes of a
    // download the store takes in per frame (0: no cap).
    std::string assetCatalogPath;
    std::string assetRemoteUrl;
    std::string assetCacheFolder;
    int64_t assetBytesPerFrame = 0;
};

class Application {
public:
    // Recorded: at the end of the frame every woken component gets OnApplicationQuit,
    // then everything is torn down and the main job exits with `exitCode` (the first
    // request's code stands).
    static void Quit(int32_t exitCode = 0);
    static bool IsQuitting();
    // Recorded, with one engine log line; nothing is launched.
    static void OpenUrl(const std::string& url);
    static std::vector<std::string> OpenedUrls();

    static const std::string& CompanyName();
    static const std::string& ProductName();
    static const std::string& Version();
    static std::string PersistentDataPath();
    static const std::string& Culture();

    static const ApplicationSettings& Settings();
    // The host (or a test) sets them before the first scene.
    static void Configure(ApplicationSettings settings);
};

struct SystemInfo {
    static std::string DeviceModel();
    static std::string OperatingSystem();
};

struct Screen {
    static int32_t Width();
    static int32_t Height();
    static Rect SafeArea();
};

}  // namespace MarletEngine
