#include "platform/services/online_services.h"

#include <map>
#include <mutex>

#include "platform/core/type_builder.h"

NORQ_TYPE(MarletEngine::Services::ConsentCheckException) { b.Base<System::Exception>(); }

namespace MarletEngine::Services {
namespace {
struct State {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::map<std::string, std::exception_ptr> failures;
    bool initialized = false;
};
State& S() {
    static auto* state = new State();
    return *state;
}
// Records the call; the scripted error, if any.
std::exception_ptr Enter(const std::string& method, const std::string& call) {
    std::lock_guard lock(S().mutex);
    S().calls.push_back(call);
    auto it = S().failures.find(method);
    return it == S().failures.end() ? nullptr : it->second;
}
}  // namespace

ConsentCheckException::ConsentCheckException(std::string message) : System::Exception(std::move(message)) {}
ConsentCheckException::~ConsentCheckException() = default;

System::Threading::Tasks::Task<> OnlineServices::InitializeAsync(const InitializationOptions& options) {
    if (auto error = Enter("Initialize", "Initialize(" + options.EnvironmentName() + ")")) {
        return System::Threading::Tasks::Task<>::FromException(error);
    }
    {
        std::lock_guard lock(S().mutex);
        S().initialized = true;
    }
    return System::Threading::Tasks::Task<>::CompletedTask();
}

System::Threading::Tasks::Task<std::vector<std::string>> OnlineServices::CheckForRequiredConsents() {
    using T = System::Threading::Tasks::Task<std::vector<std::string>>;
    if (auto error = Enter("CheckForRequiredConsents", "CheckForRequiredConsents")) return T::FromException(error);
    return T::FromResult(std::vector<std::string>{});
}

bool OnlineServices::Initialized() {
    std::lock_guard lock(S().mutex);
    return S().initialized;
}

std::vector<std::string> OnlineServices::Calls() {
    std::lock_guard lock(S().mutex);
    return S().calls;
}

void OnlineServices::SetFailure(const std::string& method, std::exception_ptr error) {
    std::lock_guard lock(S().mutex);
    if (error) {
        S().failures[method] = error;
    } else {
        S().failures.erase(method);
    }
}

void OnlineServices::ResetForTests() {
    std::lock_guard lock(S().mutex);
    S().calls.clear();
    S().failures.clear();
    S().initialized = false;
}

}  // namespace MarletEngine::Services
