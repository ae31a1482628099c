#pragma once
// The analytics SDK stand-in: background sessions, initialisation with three texts and
// named events. It records every call, and each call can be made to fail, for tests
// and the headless main job. One per process (Install), made on first use.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Norq::Platform {

class AnalyticsSdk {
public:
    // The installed SDK; a new recording one when none is installed.
    static std::shared_ptr<AnalyticsSdk> Current();
    // Replaces the process's SDK (empty: a fresh one on the next Current()).
    static void Install(std::shared_ptr<AnalyticsSdk> sdk);

    void SetBackgroundSessions(bool enabled);
    void Init(std::string appId, std::string channel, std::string extra);
    // A named event with a value and optional parameters.
    void Event(std::string name, double value, std::map<std::string, std::string> parameters = {});

    // "SetBackgroundSessions(True)", "Init(<app id>, -1, )", "Event(开始游戏, 0)".
    // The application identifier is recorded as "<app id>", never as its value.
    std::vector<std::string> Calls() const;
    std::vector<std::string> EventNames() const;
    bool BackgroundSessions() const;
    bool Initialized() const;
    // The application identifier the last Init was given.
    std::string AppId() const;
    // From now on the named call ("SetBackgroundSessions", "Init", "Event") raises an
    // invalid-operation error with this message and records nothing; nullopt stops it.
    void SetFailure(const std::string& method, std::optional<std::string> message);

private:
    void Check(const std::string& method) const;

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::string> events_;
    std::map<std::string, std::string> failures_;
    bool backgroundSessions_ = false;
    bool initialized_ = false;
    std::string appId_;
};

// Installs a fresh SDK for its lifetime.
class ScopedAnalyticsSdk {
public:
    ScopedAnalyticsSdk();
    ~ScopedAnalyticsSdk();
    ScopedAnalyticsSdk(const ScopedAnalyticsSdk&) = delete;
    ScopedAnalyticsSdk& operator=(const ScopedAnalyticsSdk&) = delete;
    AnalyticsSdk& Sdk() { return *sdk_; }

private:
    std::shared_ptr<AnalyticsSdk> sdk_;
};

}  // namespace Norq::Platform
