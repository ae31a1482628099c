#pragma once
// The channel SDK bridge: every request is one call on the channel SDK's Java objects;
// outcomes come back through the listener proxy (RQUnionSDKCallback).
//
// Threads: requests are the main thread's. Instance() may be read from any thread (the
// SDK's included); the proxy relays outcomes on whichever thread the SDK calls it.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/java/java_bridge.h"
#include "sdk/channel/rq_beans.h"
#include "sdk/channel/rq_union_sdk_callback.h"
#include "sdk/sdk_interfaces.h"

namespace Plugins::RQ_SDK {

class RQUnionSDK : public ISDKControl {
    NORQ_OBJECT(RQUnionSDK)
public:
    // Takes the SDK object, the interface object and the activity class, and logs
    // "True" when the interface object is missing, "False" otherwise.
    RQUnionSDK();

    // The process's bridge, made on first read (again after a failed creation). Safe
    // to read from the SDK's thread.
    static std::shared_ptr<RQUnionSDK> Instance();
    static void ResetForTests();

    // A new listener proxy holding `callback`, then handed to the activity. The proxy
    // holds the game's callback before Java can call it, so a result reported during
    // the registration reaches the game.
    void SetCallback(std::shared_ptr<ISDKCallback> callback) override;
    void LoginSDK() override;
    void SubmitAccountInfo(Plugins::RoleInfo role) override;
    void Exit() override;
    void DataPoint(const std::optional<std::string>& key, const std::optional<std::string>& description) override;
    // The flag is not used.
    void Logout(bool flag) override;
    void Pay(PayInfo order) override;
    std::optional<std::string> GetGameID() override { return gameid(); }
    std::optional<std::string> GetChannelId() override { return channelid(); }
    std::optional<std::string> GetRegionalId() override { return regionalid(); }
    std::optional<std::string> GetDeviceId() override { return deviceid(); }
    std::optional<std::string> CpsId() override { return cpsid(); }

    // The proxy last handed to Java (empty before the first SetCallback). Setting hands
    // it to the activity ("SetMarletCallback") first and then stores it; a listener that
    // is not a Java proxy is an argument error.
    std::shared_ptr<RQUnionSDKListener> CallbackListener() const;
    void SetCallbackListener(std::shared_ptr<RQUnionSDKListener> listener);

    void RQUnionSDKShowLoginView();
    void RQUnionSDKRoleInfo(const RoleInfo& bean);
    void RQUnionSDKShowExitgame();
    void RQUnionSDKLogout();
    void RQUnionSDKPay(const RQPayGoods& goods);
    void DataBreakpoint(const std::optional<std::string>& key, const std::optional<std::string>& description);
    void RQUnionSDKShowUserCenter();
    void RQUnionSDKShowWindowManager(bool show);
    void RQUnionSDKMoreGames();
    bool RQUnionSDKIsRQExitGame();
    bool RQUnionSDKIsShowMoreGames();
    int32_t RQUnionSDKIsMusic();

    // Each read is a new Java call on the interface object.
    std::optional<std::string> gameid();
    std::optional<std::string> channelid();
    std::optional<std::string> getQuickChannelId();
    std::optional<std::string> regionalid();
    std::optional<std::string> deviceid();
    std::optional<std::string> cpsid();

private:
    // Set by the constructor only, so any thread may read them.
    Norq::Platform::JavaObject unionSdk;
    Norq::Platform::JavaObject sdkInterface;
    Norq::Platform::JavaClass activityClass;

    mutable std::mutex listenerMutex_;
    std::shared_ptr<RQUnionSDKListener> callbackListener_;
};

}  // namespace Plugins::RQ_SDK
