#include "sdk/publisher/selvane_sdk.h"

#include <mutex>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

// The constructor is private: the record has none, as the bridge is reached through Instance.
NORQ_TYPE(Plugins::SelvaneSDK::SelvaneSDK) { b.Interfaces<Plugins::ISDKControl>(); }

namespace Plugins::SelvaneSDK {

using Norq::Platform::JavaClass;

namespace {

struct InstanceSlot {
    std::mutex mutex;
    std::shared_ptr<SelvaneSDK> instance;
};

InstanceSlot& Slot() {
    static InstanceSlot* slot = new InstanceSlot;
    return *slot;
}

}  // namespace

SelvaneSDK::SelvaneSDK()
    : activityClass("com.marlet.player.SelvaneActivity"),
      helperClass("com.tarnwick.sdk.SDKHelper"),
      callBack(std::make_shared<SDKCallBack>()) {
    // Registered before the game has a callback: what the SDK reports until
    // SetCallback is logged and dropped by the proxy.
    SetCallBack(callBack);
}

std::shared_ptr<SelvaneSDK> SelvaneSDK::Instance() {
    auto& slot = Slot();
    // Made under the lock, so two first reads register one proxy between them. Making
    // it calls no game code (the proxy has no callback yet), so nothing comes back here.
    std::lock_guard lock(slot.mutex);
    if (!slot.instance) slot.instance = std::shared_ptr<SelvaneSDK>(new SelvaneSDK());
    return slot.instance;
}

void SelvaneSDK::ResetForTests() {
    std::shared_ptr<SelvaneSDK> old;
    std::lock_guard lock(Slot().mutex);
    old.swap(Slot().instance);
}

void SelvaneSDK::SetCallback(std::shared_ptr<ISDKCallback> callback) { callBack->SetSdkCallback(std::move(callback)); }

void SelvaneSDK::LoginSDK() { Login(); }

void SelvaneSDK::SubmitAccountInfo(RoleInfo role) { GameAccount(SDKGameAccountParam::FromRoleInfo(role)); }

void SelvaneSDK::Exit() { helperClass.CallStatic("exit"); }

void SelvaneSDK::DataPoint(const std::optional<std::string>&, const std::optional<std::string>&) {}

void SelvaneSDK::Logout(bool flag) {
    if (flag) {
        QuickLogout();
    } else {
        Logout();
    }
}

void SelvaneSDK::Pay(PayInfo order) { Pay(SDKPayParam::FromPayInfo(order)); }

void SelvaneSDK::Login() { helperClass.CallStatic("login"); }

void SelvaneSDK::GameAccount(const std::shared_ptr<SDKGameAccountParam>& bean) {
    if (!bean) throw System::NullReferenceException();
    helperClass.CallStatic("gameAccount", bean->ToJavaObject());
}

void SelvaneSDK::Pay(const std::shared_ptr<SDKPayParam>& bean) {
    if (!bean) throw System::NullReferenceException();
    helperClass.CallStatic("pay", bean->ToJavaObject());
}

void SelvaneSDK::Chat(const std::optional<std::string>& text) { helperClass.CallStatic("chat", text); }

void SelvaneSDK::Logout() { helperClass.CallStatic("logout"); }

void SelvaneSDK::QuickLogout() { helperClass.CallStatic("quickLogout"); }

void SelvaneSDK::SetCallBack(const std::shared_ptr<SelvaneCallback>& callback) {
    auto proxy = std::dynamic_pointer_cast<Norq::Platform::JavaProxy>(callback);
    if (callback && !proxy) throw System::ArgumentException("The callback must be a Java proxy", "callback");
    activityClass.CallStatic("setSDKCallback", proxy);
}

}  // namespace Plugins::SelvaneSDK
