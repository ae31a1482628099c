/*
 * Appends one line per call to a public list, in order of arrival, and answers the getters with
 * fixed texts. A data point can also run a hook or fail on request. There is no lock, so calls and
 * reads must not overlap on different threads.
 */
#pragma once
// A bridge that writes down every call it gets, for the service and the data points.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "sdk/sdk_interfaces.h"

namespace Plugins::Tests {

class RecordingControl : public ISDKControl {
public:
    void SetCallback(std::shared_ptr<ISDKCallback> c) override {
        calls.push_back("SetCallback");
        callback = std::move(c);
    }
    void LoginSDK() override { calls.push_back("LoginSDK"); }
    void SubmitAccountInfo(RoleInfo role) override {
        calls.push_back("SubmitAccountInfo(" + TextOf(role.RoleId) + ")");
        // Alters this by-value copy after the id was logged, so a test can check that the caller's
        // record stays as it was.
        role.RoleId = "changed by the bridge";
    }
    void Exit() override { calls.push_back("Exit"); }
    void DataPoint(const std::optional<std::string>& key, const std::optional<std::string>& description) override {
        calls.push_back("DataPoint(" + Show(key) + ", " + Show(description) + ")");
        // The hook runs after logging and before the failure check. The entry is therefore there
        // even when the call throws, and the hook may itself set failDataPoint for this same call.
        if (onDataPoint) onDataPoint();
        if (failDataPoint) throw System::InvalidOperationException("bridge down");
    }
    void Logout(bool flag) override { calls.push_back(flag ? "Logout(true)" : "Logout(false)"); }
    void Pay(PayInfo order) override {
        calls.push_back("Pay(" + TextOf(order.GoodsId) + ")");
        order.GoodsId = "changed by the bridge";
    }
    std::optional<std::string> GetGameID() override { return Read("GetGameID", "game"); }
    std::optional<std::string> GetChannelId() override { return Read("GetChannelId", "channel"); }
    std::optional<std::string> GetRegionalId() override { return Read("GetRegionalId", "region"); }
    std::optional<std::string> GetDeviceId() override { return Read("GetDeviceId", "device"); }
    // The one getter that answers with nothing, to show that an absent value passes through
    // unchanged.
    std::optional<std::string> CpsId() override { return Read("CpsId", std::nullopt); }

    std::vector<std::string> calls;
    std::shared_ptr<ISDKCallback> callback;
    bool failDataPoint = false;
    std::function<void()> onDataPoint;

private:
    // The quotes set an absent text apart from a text that happens to read null.
    static std::string Show(const std::optional<std::string>& t) { return t ? "\"" + *t + "\"" : "null"; }
    std::optional<std::string> Read(const char* name, std::optional<std::string> value) {
        calls.push_back(name);
        return value;
    }
};

}  // namespace Plugins::Tests
