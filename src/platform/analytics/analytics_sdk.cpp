/*
 * Keeps one recording SDK for the process in a locked slot, and records the calls made on it. Each
 * recording call takes the object's own lock, asks Check whether it was set to fail, and only then
 * changes state and adds its text to the log. The readers hand out copies made under the same
 * lock, so a caller can keep them while other threads go on recording.
 */
#include "platform/analytics/analytics_sdk.h"

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

namespace Norq::Platform {

namespace {

struct Slot {
    std::mutex mutex;
    std::shared_ptr<AnalyticsSdk> sdk;
};

// The slot is allocated once and never freed, so code running during static destruction can still
// reach it.
Slot& State() {
    static Slot* slot = new Slot;
    return *slot;
}

}  // namespace

std::shared_ptr<AnalyticsSdk> AnalyticsSdk::Current() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Created under the lock, so two threads asking first get the same SDK.
    if (!s.sdk) s.sdk = std::make_shared<AnalyticsSdk>();
    return s.sdk;
}

void AnalyticsSdk::Install(std::shared_ptr<AnalyticsSdk> sdk) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sdk = std::move(sdk);
}

// The caller holds mutex_, which guards failures_. Runs before any change, so a call made to fail
// leaves no trace.
void AnalyticsSdk::Check(const std::string& method) const {
    auto it = failures_.find(method);
    if (it != failures_.end()) throw System::InvalidOperationException(it->second);
}

void AnalyticsSdk::SetBackgroundSessions(bool enabled) {
    std::lock_guard lock(mutex_);
    Check("SetBackgroundSessions");
    backgroundSessions_ = enabled;
    calls_.push_back("SetBackgroundSessions(" + System::ToText(enabled) + ")");
}

void AnalyticsSdk::Init(std::string appId, std::string channel, std::string extra) {
    std::lock_guard lock(mutex_);
    Check("Init");
    initialized_ = true;
    appId_ = appId;
    // The identifier is a setting of the build: kept out of every record.
    calls_.push_back("Init(" + std::string(appId.empty() ? "" : "<app id>") + ", " + channel + ", " + extra + ")");
}

void AnalyticsSdk::Event(std::string name, double value, std::map<std::string, std::string> parameters) {
    std::lock_guard lock(mutex_);
    Check("Event");
    std::string call = "Event(" + name + ", " + System::ToText(value);
    // The map gives the parameters in key order, so the recorded text does not depend on the order
    // they were added.
    for (const auto& [k, v] : parameters) call += ", " + k + "=" + v;
    calls_.push_back(call + ")");
    events_.push_back(std::move(name));
}

std::vector<std::string> AnalyticsSdk::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> AnalyticsSdk::EventNames() const {
    std::lock_guard lock(mutex_);
    return events_;
}

bool AnalyticsSdk::BackgroundSessions() const {
    std::lock_guard lock(mutex_);
    return backgroundSessions_;
}

std::string AnalyticsSdk::AppId() const {
    std::lock_guard lock(mutex_);
    return appId_;
}

bool AnalyticsSdk::Initialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void AnalyticsSdk::SetFailure(const std::string& method, std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    if (message) {
        failures_[method] = std::move(*message);
    } else {
        failures_.erase(method);
    }
}

ScopedAnalyticsSdk::ScopedAnalyticsSdk() : sdk_(std::make_shared<AnalyticsSdk>()) { AnalyticsSdk::Install(sdk_); }
// Empties the slot and does not put back an SDK installed earlier; the next Current() makes a new
// one.
ScopedAnalyticsSdk::~ScopedAnalyticsSdk() { AnalyticsSdk::Install(nullptr); }

}  // namespace Norq::Platform
