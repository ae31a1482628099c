#pragma once
// The publisher SDK's callback: the SDK calls its methods by name, on whichever thread
// it likes, and each relays its result to the game's callback on that thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/java/java_bridge.h"
#include "sdk/sdk_callback_slot.h"
#include "sdk/sdk_interfaces.h"

namespace Plugins::SelvaneSDK {

// The shape of the Java interface "com.marlet.player.SelvaneCallback".
class SelvaneCallback : public virtual System::Object {
    NORQ_INTERFACE(SelvaneCallback)
public:
    virtual std::shared_ptr<ISDKCallback> SdkCallback() const = 0;
    virtual void SetSdkCallback(std::shared_ptr<ISDKCallback> callback) = 0;
    virtual void initSuccess() = 0;
    virtual void initFailed(int32_t code, const std::optional<std::string>& message) = 0;
    // `user` is the SDK's login user bean.
    virtual void loginSuccess(const Norq::Platform::JavaObject& user) = 0;
    virtual void loginFailed(int32_t code, const std::optional<std::string>& message) = 0;
    virtual void gameAccountSuccess() = 0;
    virtual void gameAccountFailed(int32_t code, const std::optional<std::string>& message) = 0;
    virtual void chatSuccess() = 0;
    virtual void chatFailed(int32_t code, const std::optional<std::string>& message) = 0;
    virtual void logoutSuccess() = 0;
    virtual void logoutFailed(int32_t code, const std::optional<std::string>& message) = 0;
    virtual void paySuccess(const std::optional<std::string>& orderId) = 0;
    virtual void payFailed(int32_t code, const std::optional<std::string>& message) = 0;
    virtual void exit() = 0;
};

// Each relay writes one line to the platform log and, except for the chat results,
// calls the game's callback when one is set; results before then are logged and
// dropped (nothing is queued). A failure's code reaches the log only. Relays catch
// nothing: a bridge error ends the relay and goes back to the SDK.
class SDKCallBack : public Norq::Platform::JavaProxy, public SelvaneCallback {
    NORQ_OBJECT(SDKCallBack)
public:
    // For "com.marlet.player.SelvaneCallback".
    SDKCallBack();
    explicit SDKCallBack(const Norq::Platform::JavaClass& javaInterface);

    std::shared_ptr<ISDKCallback> SdkCallback() const override { return sdkCallback_.Load(); }
    void SetSdkCallback(std::shared_ptr<ISDKCallback> callback) override { sdkCallback_.Store(std::move(callback)); }
    void initSuccess() override;
    void initFailed(int32_t code, const std::optional<std::string>& message) override;
    void loginSuccess(const Norq::Platform::JavaObject& user) override;
    void loginFailed(int32_t code, const std::optional<std::string>& message) override;
    void gameAccountSuccess() override;
    void gameAccountFailed(int32_t code, const std::optional<std::string>& message) override;
    void chatSuccess() override;
    void chatFailed(int32_t code, const std::optional<std::string>& message) override;
    void logoutSuccess() override;
    void logoutFailed(int32_t code, const std::optional<std::string>& message) override;
    void paySuccess(const std::optional<std::string>& orderId) override;
    void payFailed(int32_t code, const std::optional<std::string>& message) override;
    void exit() override;

    // A call from Java, by method name.
    Norq::Platform::JavaValue Invoke(std::string_view method, Norq::Platform::JavaArguments args) override;

private:
    SdkCallbackSlot sdkCallback_;
};

}  // namespace Plugins::SelvaneSDK
