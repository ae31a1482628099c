#pragma once
// The engine's online services stand-in: initialisation with an environment name and
// the analytics service's check for required consents, whose failures have an error
// kind of their own. Every call is recorded; each can be scripted to fail.

#include <exception>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/task.h"

namespace MarletEngine::Services {

class InitializationOptions {
public:
    InitializationOptions& SetEnvironmentName(std::string name) {
        environmentName_ = std::move(name);
        return *this;
    }
    const std::string& EnvironmentName() const { return environmentName_; }

private:
    std::string environmentName_ = "production";
};

// The consent check's own error kind.
class ConsentCheckException : public System::Exception {
    NORQ_OBJECT(ConsentCheckException)
public:
    explicit ConsentCheckException(std::string message);
    ~ConsentCheckException() override;
};

class OnlineServices {
public:
    // Completes at once ("Initialize(<environment>)"), or with the scripted error.
    static System::Threading::Tasks::Task<> InitializeAsync(const InitializationOptions& options);
    // The analytics service's consent check ("CheckForRequiredConsents"): the consent
    // identifiers still needed (none), or the scripted error.
    static System::Threading::Tasks::Task<std::vector<std::string>> CheckForRequiredConsents();

    static bool Initialized();
    static std::vector<std::string> Calls();
    // "Initialize" or "CheckForRequiredConsents" raises `error` from now on (recorded
    // all the same); an empty error stops it.
    static void SetFailure(const std::string& method, std::exception_ptr error);
    static void ResetForTests();
};

}  // namespace MarletEngine::Services
