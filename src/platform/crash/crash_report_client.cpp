/*
 * Sets up the crash-report component found on a named scene object and keeps process-wide state
 * for scripted failures and call counting. Initialize runs its checks first and writes to the
 * client only once they have all passed, so a rejected call leaves an earlier setup as it was. The
 * failure message and the counter share one mutex.
 */
#include "platform/crash/crash_report_client.h"

#include <mutex>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/application.h"

NORQ_TYPE(MarletEngine::CrashReports::CrashReportClient) { b.Base<MarletEngine::Component>().Ctor<>(); }

namespace MarletEngine::CrashReports {
namespace {
constexpr std::string_view kDataFolder = "${persistentDataPath}";

// The host part of an address (after "scheme://", up to the path), "" when none.
std::string HostOf(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = rest.rfind('@');  // never user information
    return std::string(at == std::string_view::npos ? rest : rest.substr(at + 1));
}

// https://host/<account>/<64 lower-case hex digits>/json
bool IsSubmissionAddress(std::string_view url) {
    // The rest is split at each slash, so a valid address gives exactly four parts: host, account,
    // digits and "json". A trailing slash adds a fifth, empty part and is refused, as are
    // upper-case hex digits.
    constexpr std::string_view scheme = "https://";
    if (!url.starts_with(scheme)) return false;
    std::vector<std::string_view> parts;
    std::string_view rest = url.substr(scheme.size());
    while (true) {
        const size_t slash = rest.find('/');
        parts.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
    }
    if (parts.size() != 4 || parts[3] != "json" || parts[2].size() != 64) return false;
    for (const auto& p : parts) {
        // Refusing these characters in every part rules out user information, a query or a
        // fragment anywhere in the address.
        if (p.empty() || p.find_first_of("?#@") != std::string_view::npos) return false;
    }
    return parts[2].find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

struct State {
    std::mutex mutex;
    std::optional<std::string> failure;
    int32_t count = 0;
};
State& S() {
    // Allocated once and never deleted, so the mutex stays usable even while other static objects
    // are being destroyed.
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

    if (!IsSubmissionAddress(endpoint)) {
        throw System::ArgumentException("crash-report endpoint of host \"" + HostOf(endpoint) +
                                        "\" is not a submission address");
    }
    {
        std::lock_guard lock(S().mutex);
        // Counted before the scripted failure is thrown, so such a call still counts. A missing
        // object, a missing component or a refused endpoint throws earlier and does not.
        ++S().count;
        if (S().failure) throw System::InvalidOperationException(*S().failure);
    }
    client->host_ = HostOf(endpoint);
    client->endpoint_ = endpoint;
    // Only a leading placeholder is replaced, and no separator is added:
    // "${persistentDataPath}/crash" becomes the data folder followed by "/crash".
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

// The message stays in force for later Initialize calls until it is replaced or cleared.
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
