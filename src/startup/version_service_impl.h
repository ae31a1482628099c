#pragma once
// The version check against the loaded record.

#include <memory>

#include "startup/version_service.h"

namespace Main::Services {

class VersionService : public IVersionService {
    NORQ_OBJECT(VersionService)
public:
    VersionService();
    ~VersionService() override;

    // Accepted when the installed major.minor is not below the record's; then `current`
    // becomes the record's version and is stored as the preference "Version".
    bool Validation(const std::shared_ptr<::Main::MainProject::GameVersion>& record, System::Version& current) override;
    // The higher of the app package's version and the stored "Version" (absent or "":
    // the package's). Both texts are parsed whenever present; a malformed one raises.
    System::Version TryGetCurrentVersion() override;

    static constexpr const char* VersionKey = "Version";

private:
    static bool IsVersionAccepted(const ::Main::MainProject::GameVersion& record, System::Version& current);
};

}  // namespace Main::Services
