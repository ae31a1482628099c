#pragma once
// The start-up's build settings (CMake cache variables compiled into one generated
// source of the build tree). The repository's defaults are placeholders: a zero
// analytics identifier and a zero submission token.

#include <string>

namespace Main::MainProject::Settings {

// 32 upper-case hexadecimal digits. Never printed or logged.
const std::string& AnalyticsAppId();
// https://<host>/<account>/<64-digit token>/json. Holds the token: never printed,
// logged or put into an error text.
const std::string& CrashReportEndpoint();
// Under the data folder, written with "${persistentDataPath}" at its start.
const std::string& CrashReportDatabasePath();
// The scene object carrying the crash-report client.
const std::string& CrashReportObjectName();
// The page offering a newer installation package.
const std::string& DownloadPage();
// The installed app package's version text.
const std::string& AppPackageVersion();

}  // namespace Main::MainProject::Settings
