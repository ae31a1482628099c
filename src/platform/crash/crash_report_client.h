#pragma once
// The crash-report client stand-in: a component on the crash-report scene object,
// initialised with the submission endpoint, the report database path, attributes and
// the object's name. The endpoint carries the submission token, so it is kept only
// inside the client: what is readable, logged or put into an error names its host.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/scene_object.h"

namespace MarletEngine::CrashReports {

class CrashReportClient : public Component {
    NORQ_OBJECT(CrashReportClient)
public:
    CrashReportClient();
    ~CrashReportClient() override;

    // The client on the scene object named `objectName` (null-reference error when no
    // such object or component exists), set up and returned. The endpoint must be
    // https://host/<account>/<64 lower-case hex token>/json (an argument error naming
    // the host otherwise); "${persistentDataPath}" at the start of the database path
    // stands for the data folder.
    static std::shared_ptr<CrashReportClient> Initialize(const std::string& endpoint, const std::string& databasePath,
                                                         const std::map<std::string, std::string>& attributes,
                                                         const std::string& objectName);

    bool IsInitialized() const { return initialized_; }
    const std::string& EndpointHost() const { return host_; }
    const std::string& DatabasePath() const { return databasePath_; }
    const std::map<std::string, std::string>& Attributes() const { return attributes_; }
    std::string DumpState() const override;

    // Scripted failure of the next Initialize calls (an invalid-operation error with
    // this message); nullopt stops it. Initialisations counted for tests.
    static void SetFailure(std::optional<std::string> message);
    static int32_t InitializeCount();
    static void ResetForTests();

private:
    bool initialized_ = false;
    std::string host_;
    std::string endpoint_;  // holds the token: never shown
    std::string databasePath_;
    std::map<std::string, std::string> attributes_;
};

}  // namespace MarletEngine::CrashReports
