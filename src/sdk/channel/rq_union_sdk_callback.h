#pragma once
// The channel SDK's listener: the SDK calls its six methods by name, on whichever
// thread it likes, and each relays its result to the game's callback on that thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/java/java_bridge.h"
#include "sdk/sdk_callback_slot.h"
#include "sdk/sdk_interfaces.h"

namespace Plugins::RQ_SDK {

// The shape of the Java interface "com.rq.sdk.RQUnionSDKListener".
class RQUnionSDKListener : public virtual System::Object {
    NORQ_INTERFACE(RQUnionSDKListener)
public:
    virtual void RQUnionSDKInitCallBack(int32_t code, const std::optional<std::string>& msg) = 0;
    // `entity` is the SDK's login entity, read only on success.
    virtual void RQUnionSDKLoginCallBack(int32_t code, const std::optional<std::string>& msg,
                                         const Norq::Platform::JavaObject& entity) = 0;
    virtual void RQUnionSDKPayCallBack(int32_t code, const std::optional<std::string>& msg) = 0;
    virtual void RQUnionSDKLogoutCallBack(int32_t code, const std::optional<std::string>& msg) = 0;
    virtual void RQUnionSDKExitgameCallBack(int32_t code, const std::optional<std::string>& msg) = 0;
    virtual void RQUnionSDKAgelgameCallBack(int32_t code, const std::optional<std::string>& msg) = 0;
    virtual std::shared_ptr<ISDKCallback> SdkCallback() const = 0;
    virtual void SetSdkCallback(std::shared_ptr<ISDKCallback> callback) = 0;
};

// Each relay writes at most one line to the platform log, then calls the game's
// callback when one is set. It catches nothing: a bridge error ends the relay and goes
// back to the SDK.
class RQUnionSDKCallback : public Norq::Platform::JavaProxy, public RQUnionSDKListener {
    NORQ_OBJECT(RQUnionSDKCallback)
public:
    // For "com.rq.sdk.RQUnionSDKListener".
    RQUnionSDKCallback();
    explicit RQUnionSDKCallback(const Norq::Platform::JavaClass& javaInterface);

    void RQUnionSDKInitCallBack(int32_t code, const std::optional<std::string>& msg) override;
    void RQUnionSDKLoginCallBack(int32_t code, const std::optional<std::string>& msg,
                                 const Norq::Platform::JavaObject& entity) override;
    void RQUnionSDKPayCallBack(int32_t code, const std::optional<std::string>& msg) override;
    void RQUnionSDKLogoutCallBack(int32_t code, const std::optional<std::string>& msg) override;
    void RQUnionSDKExitgameCallBack(int32_t code, const std::optional<std::string>& msg) override;
    void RQUnionSDKAgelgameCallBack(int32_t code, const std::optional<std::string>& msg) override;
    std::shared_ptr<ISDKCallback> SdkCallback() const override { return sdkCallback_.Load(); }
    void SetSdkCallback(std::shared_ptr<ISDKCallback> callback) override { sdkCallback_.Store(std::move(callback)); }

    // A call from Java, by method name.
    Norq::Platform::JavaValue Invoke(std::string_view method, Norq::Platform::JavaArguments args) override;

private:
    SdkCallbackSlot sdkCallback_;
};

}  // namespace Plugins::RQ_SDK
