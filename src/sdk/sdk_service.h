#pragma once
// The SDK service: every call goes to one bridge, fixed at construction. It checks and
// catches nothing; outcomes come back only through the game's callback.

#include <memory>

#include "sdk/sdk_interfaces.h"

namespace Plugins {

class SDKService : public ISDKService {
    NORQ_OBJECT(SDKService)
public:
    // Binds the channel bridge, RQUnionSDK::Instance().
    SDKService();
    // Binds another bridge.
    explicit SDKService(std::shared_ptr<ISDKControl> control);

    void LoginSDK() override;
    void SubmitAccountInfo(RoleInfo role) override;
    void Exit() override;
    void DataPoint(const std::optional<std::string>& key, const std::optional<std::string>& description) override;
    void Logout(bool flag) override;
    void Pay(PayInfo order) override;
    void AddCallback(std::shared_ptr<ISDKCallback> callback) override;
    std::optional<std::string> GetGameID() override;
    std::optional<std::string> GetChannelId() override;
    std::optional<std::string> GetRegionalId() override;
    std::optional<std::string> GetDeviceId() override;
    std::optional<std::string> CpsId() override;
    std::optional<std::string> Device() override;
    std::optional<std::string> OS() override;

private:
    std::shared_ptr<ISDKControl> sdkControl;
};

// A bridge that does nothing: every identifier is null.
class DefaultSDKControl : public ISDKControl {
    NORQ_OBJECT(DefaultSDKControl)
public:
    DefaultSDKControl() = default;
    void SetCallback(std::shared_ptr<ISDKCallback>) override {}
    void LoginSDK() override {}
    void SubmitAccountInfo(RoleInfo) override {}
    void Exit() override {}
    void DataPoint(const std::optional<std::string>&, const std::optional<std::string>&) override {}
    void Logout(bool) override {}
    void Pay(PayInfo) override {}
    std::optional<std::string> GetGameID() override { return gameId_; }
    std::optional<std::string> GetChannelId() override { return channelId_; }
    std::optional<std::string> GetRegionalId() override { return regionalId_; }
    std::optional<std::string> GetDeviceId() override { return deviceId_; }
    std::optional<std::string> CpsId() override { return cpsId_; }

private:
    // Read-only, never set.
    const std::optional<std::string> gameId_, channelId_, regionalId_, deviceId_, cpsId_;
};

}  // namespace Plugins
