#pragma once
// The version check the start-up runs against the loaded record.

#include <memory>

#include "platform/core/object.h"
#include "startup/game_version.h"
#include "platform/core/version.h"

namespace Main::Services {

class IVersionService : public virtual System::Object {
    NORQ_INTERFACE(IVersionService)
public:
    // True when the installed version may run against `record`; `current` is set to
    // the installed version, and to the record's on success.
    virtual bool Validation(const std::shared_ptr<::Main::MainProject::GameVersion>& record,
                            System::Version& current) = 0;
    // The installed version.
    virtual System::Version TryGetCurrentVersion() = 0;
};

}  // namespace Main::Services
