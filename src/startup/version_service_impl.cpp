/*
 * Decides whether the installed version may run against a loaded record and remembers the outcome
 * in the preferences. TryGetCurrentVersion picks the starting version, IsVersionAccepted compares
 * it and overwrites it with the record's, and Validation stores the result, from which the next
 * check starts unless the package is newer.
 */
#include "startup/version_service_impl.h"

#include <tuple>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/engine/application.h"
#include "platform/engine/preferences.h"
#include "toolbox/log/norq_log.h"

NORQ_TYPE(Main::Services::VersionService) { b.Interfaces<Main::Services::IVersionService>().Ctor<>(); }

namespace Main::Services {
namespace {
// System.Version's order: an absent part (-1) before any present one.
bool Below(const System::Version& a, const System::Version& b) {
    // The first differing part decides: 1.2 is (1, 2, -1, -1) and so below 1.2.0, which is (1, 2,
    // 0, -1).
    return std::make_tuple(a.Major(), a.Minor(), a.Build(), a.Revision()) <
           std::make_tuple(b.Major(), b.Minor(), b.Build(), b.Revision());
}
}  // namespace

VersionService::VersionService() = default;
VersionService::~VersionService() = default;

System::Version VersionService::TryGetCurrentVersion() {
    const std::string stored = MarletEngine::Preferences::GetString(VersionKey, "");
    const System::Version package = System::Version::Parse(MarletEngine::Application::Version());
    if (stored.empty()) return package;
    const System::Version accepted = System::Version::Parse(stored);
    // A newer package counts over an older accepted version: after a forced update the
    // stored major.minor would otherwise lock the new installation out for good.
    return Below(accepted, package) ? package : accepted;
}

bool VersionService::Validation(const std::shared_ptr<::Main::MainProject::GameVersion>& record,
                                System::Version& current) {
    // Set before the record is looked at, so the caller has the installed version even on a
    // refusal or a null record.
    current = TryGetCurrentVersion();
    if (!record) throw System::NullReferenceException();
    if (!IsVersionAccepted(*record, current)) return false;
    MarletEngine::Preferences::SetString(VersionKey, current.ToString());
    return true;
}

bool VersionService::IsVersionAccepted(const ::Main::MainProject::GameVersion& record, System::Version& current) {
    Norq::Game::NorqLog::Debug("主工程", System::Format("Asset: {0} ,Local： {1}", record.GetVersion().ToString(),
                                                        current.ToString()));
    // Against a record 2.3.1, version 1.9 fails here and 2.2 on the next line; 2.3.0 and 3.0 pass,
    // since build and revision are not compared.
    if (current.Major() < record.GetVersion().Major()) return false;
    if (current.Major() == record.GetVersion().Major() && current.Minor() < record.GetVersion().Minor()) return false;
    current = record.GetVersion();
    return true;
}

}  // namespace Main::Services
