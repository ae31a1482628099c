#pragma once
// The publisher SDK bridge: every request is one static call on the publisher's
// "com.tarnwick.sdk.SDKHelper"; outcomes come back through the callback proxy
// (SDKCallBack), registered once with the activity when the bridge is made.
// Nothing in the system binds it; an SDKService given SelvaneSDK::Instance() can.
//
// Threads: requests are the main thread's. Instance() may be read from any thread; the
// callback proxy relays outcomes on whichever thread the SDK calls it.

#include <memory>
#include <optional>
#include <string>

#include "platform/java/java_bridge.h"
#include "sdk/publisher/sdk_call_back.h"
#include "sdk/publisher/selvane_beans.h"
#include "sdk/sdk_interfaces.h"

namespace Plugins::SelvaneSDK {

class SelvaneSDK : public ISDKControl {
    NORQ_OBJECT(SelvaneSDK)
public:
    // The process's bridge, made on first read (again after a failed creation). The
    // making registers the proxy with the activity ("setSDKCallback"), once.
    static std::shared_ptr<SelvaneSDK> Instance();
    static void ResetForTests();

    // Only hands the game's callback to the proxy (null: the proxy only logs); no Java
    // call. Results the SDK reported before were logged and dropped.
    void SetCallback(std::shared_ptr<ISDKCallback> callback) override;
    void LoginSDK() override;
    // A role type without a member raises ArgumentOutOfRangeException before any Java call.
    void SubmitAccountInfo(RoleInfo role) override;
    void Exit() override;
    // Does nothing.
    void DataPoint(const std::optional<std::string>& key, const std::optional<std::string>& description) override;
    // true: QuickLogout(), false: Logout().
    void Logout(bool flag) override;
    void Pay(PayInfo order) override;
    // Each is "" at any time.
    std::optional<std::string> GetGameID() override { return std::string(); }
    std::optional<std::string> GetChannelId() override { return std::string(); }
    std::optional<std::string> GetRegionalId() override { return std::string(); }
    std::optional<std::string> GetDeviceId() override { return std::string(); }
    std::optional<std::string> CpsId() override { return std::string(); }

    void Login();
    // An empty bean is a NullReferenceException before any Java call.
    void GameAccount(const std::shared_ptr<SDKGameAccountParam>& bean);
    void Pay(const std::shared_ptr<SDKPayParam>& bean);
    void Chat(const std::optional<std::string>& text);
    void Logout();
    void QuickLogout();
    // Hands the proxy to the activity ("setSDKCallback"); one that is not a Java proxy
    // is an argument error.
    void SetCallBack(const std::shared_ptr<SelvaneCallback>& callback);

private:
    SelvaneSDK();

    // Set by the constructor only.
    Norq::Platform::JavaClass activityClass;
    Norq::Platform::JavaClass helperClass;
    std::shared_ptr<SDKCallBack> callBack;
};

}  // namespace Plugins::SelvaneSDK
