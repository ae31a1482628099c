#pragma once
// The SDK service the game uses, the bridge interface behind it, and the callback the
// game hands in to receive every SDK outcome.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/object.h"
#include "sdk/sdk_records.h"

namespace Plugins {

// Implemented by the game. The bridges call it from whichever thread their SDK uses;
// a message may be null.
class ISDKCallback : public virtual System::Object {
    NORQ_INTERFACE(ISDKCallback)
public:
    virtual void InitCallBack(bool success, const std::optional<std::string>& message) = 0;
    virtual void LoginCallBack(bool success, const AccountInfo& account, const std::optional<std::string>& message) = 0;
    virtual void PayCallBack(PayState state, const std::optional<std::string>& message) = 0;
    virtual void LogoutCallBack(bool success, const std::optional<std::string>& message) = 0;
    virtual void ExitGameCallBack(bool success) = 0;
    virtual void AntiAddictionCallBack(PlayerAge age) = 0;
    // The outcome of a role report.
    virtual void UpdateAccount(bool success, const std::optional<std::string>& message) = 0;
};

// One SDK's bridge. Requests return at once; outcomes arrive through the callback
// given last to SetCallback.
class ISDKControl : public virtual System::Object {
    NORQ_INTERFACE(ISDKControl)
public:
    virtual void SetCallback(std::shared_ptr<ISDKCallback> callback) = 0;
    virtual void LoginSDK() = 0;
    virtual void SubmitAccountInfo(RoleInfo role) = 0;
    virtual void Exit() = 0;
    virtual void DataPoint(const std::optional<std::string>& key, const std::optional<std::string>& description) = 0;
    // The flag asks for a quick logout where the SDK has one.
    virtual void Logout(bool flag) = 0;
    virtual void Pay(PayInfo order) = 0;
    virtual std::optional<std::string> GetGameID() = 0;
    virtual std::optional<std::string> GetChannelId() = 0;
    virtual std::optional<std::string> GetRegionalId() = 0;
    virtual std::optional<std::string> GetDeviceId() = 0;
    virtual std::optional<std::string> CpsId() = 0;
};

// What the game resolves from the container.
class ISDKService : public virtual System::Object {
    NORQ_INTERFACE(ISDKService)
public:
    virtual void LoginSDK() = 0;
    virtual void SubmitAccountInfo(RoleInfo role) = 0;
    virtual void Exit() = 0;
    virtual void DataPoint(const std::optional<std::string>& key, const std::optional<std::string>& description) = 0;
    virtual void Logout(bool flag) = 0;
    virtual void Pay(PayInfo order) = 0;
    virtual void AddCallback(std::shared_ptr<ISDKCallback> callback) = 0;
    virtual std::optional<std::string> GetGameID() = 0;
    virtual std::optional<std::string> GetChannelId() = 0;
    virtual std::optional<std::string> GetRegionalId() = 0;
    virtual std::optional<std::string> GetDeviceId() = 0;
    virtual std::optional<std::string> CpsId() = 0;
    // The device model and operating system as the platform reports them.
    virtual std::optional<std::string> Device() = 0;
    virtual std::optional<std::string> OS() = 0;
};

}  // namespace Plugins
