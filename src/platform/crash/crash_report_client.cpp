#include "platform/crash/crash_report_client.h"

#include <mutex>
#include <regex>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/application.h"

NORQ_TYPE(MarletEngine::CrashReports::CrashReportClient) { b.Base<MarletEngine::Component>().Ctor<>(); }

namespace MarletEngine::CrashReports {
namespace {
constexpr std::string_view kDataFolder = "${persistentDataPath}";

struct State {
    std::mutex mutex;
    std::optional<std::string> failure;
    int32_t count = 0;
};
State& S() {
    static auto* state = new State();
    return *state;
}
}  // namespace

CrashReportClient::CrashReportClient() = default;
CrashReportClient::~CrashReportClient() = default;

std::shared_ptr<CrashReportClient> CrashReportClient::Initialize(const std::string& endpoint,
                                                                 const std::string& databasePath,
                                                                 const std::map<std::string, std::string>& attributes,
                                                                 const std::string& objectName) {
    auto object = SceneObject::Find(objectName);
    if (!Alive(object)) throw System::NullReferenceException();
    auto client = object->GetComponent<CrashReportClient>();
    if (!client) throw System::NullReferenceException();

    static const std::regex shape(R"(^https://([^/?#@]+)/[^/?#]+/[0-9a-f]{64}/json$)");
    static const std::regex hostOnly(R"(^[a-z]+://([^/?#@]*))");
    std::smatch m;
    if (!std::regex_match(endpoint, m, shape)) {
        std::smatch h;
        const std::string host = std::regex_search(endpoint, h, hostOnly) ? h[1].str() : std::string();
        throw System::ArgumentException("crash-report endpoint of host \"" + host + "\" is not a submission address");
    }
    {
        std::lock_guard lock(S().mutex);
        ++S().count;
        if (S().failure) throw System::InvalidOperationException(*S().failure);
    }
    client->host_ = m[1].str();
    client->endpoint_ = endpoint;
    client->databasePath_ = databasePath.starts_with(kDataFolder)
                                ? Application::PersistentDataPath() + databasePath.substr(kDataFolder.size())
                                : databasePath;
    client->attributes_ = attributes;
    client->initialized_ = true;
    return client;
}

std::string CrashReportClient::DumpState() const {
    return initialized_ ? "crash reports to " + host_ : "crash reports off";
}

void CrashReportClient::SetFailure(std::optional<std::string> message) {
    std::lock_guard lock(S().mutex);
    S().failure = std::move(message);
}

int32_t CrashReportClient::InitializeCount() {
    std::lock_guard lock(S().mutex);
    return S().count;
}

void CrashReportClient::ResetForTests() {
    std::lock_guard lock(S().mutex);
    S().failure.reset();
    S().count = 0;
}

}  // namespace MarletEngine::CrashReports
