/*
 * Carries the game's SDK requests to the channel SDK's Java objects and keeps the process's single
 * bridge. Requests go to the SDK object, identity reads to the interface object, and data points
 * to the activity class. Orders and role reports are first turned into beans and then into Java
 * objects. A request returns no outcome; that arrives later through the listener registered with
 * SetCallbackListener, so a callback should be set before the first login or payment.
 */
#include "sdk/channel/rq_union_sdk.h"

#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"

NORQ_TYPE(Plugins::RQ_SDK::RQUnionSDK) { b.Interfaces<Plugins::ISDKControl>().Ctor<>(); }

namespace Plugins::RQ_SDK {

using Norq::Platform::JavaClass;
using Norq::Platform::JavaObject;

namespace {

// Used for both the listener registration and the data points, so the two reach the same Java
// class.
constexpr const char* ActivityClass = "com.marlet.player.MarletPlayerActivityRqSdk";

struct InstanceSlot {
    std::mutex mutex;
    std::shared_ptr<RQUnionSDK> instance;
};

// The slot is created on first use and never freed, so an SDK thread that calls Instance() while
// the process exits still finds a valid mutex.
InstanceSlot& Slot() {
    static InstanceSlot* slot = new InstanceSlot;
    return *slot;
}

}  // namespace

RQUnionSDK::RQUnionSDK()
    : unionSdk(JavaClass("com.rq.sdk.Interface.RQUnionSDK").CallStatic<JavaObject>("getInstance")),
      sdkInterface(JavaClass("com.rq.sdk.RQUnionSDKInterface").CallStatic<JavaObject>("getInstance")),
      activityClass(ActivityClass) {
    Norq::Platform::EngineLog::Log(sdkInterface ? "False" : "True");
}

// Returns the stored bridge, or builds one and stores it. If the constructor throws, the slot
// stays empty and the next call tries again.
std::shared_ptr<RQUnionSDK> RQUnionSDK::Instance() {
    auto& slot = Slot();
    {
        std::lock_guard lock(slot.mutex);
        if (slot.instance) return slot.instance;
    }
    // Made outside the lock: the Java calls of the constructor may come back here.
    auto made = std::make_shared<RQUnionSDK>();
    std::lock_guard lock(slot.mutex);
    // Two threads may both have built a bridge. The first to store wins, and the other's copy is
    // dropped after the lock is released, because made was declared before the lock.
    if (!slot.instance) slot.instance = std::move(made);
    return slot.instance;
}

void RQUnionSDK::ResetForTests() {
    // Declared before the lock so that the old bridge is destroyed after the mutex is released;
    // its destructor then cannot run under the lock.
    std::shared_ptr<RQUnionSDK> old;
    std::lock_guard lock(Slot().mutex);
    old.swap(Slot().instance);
}

// Every call makes a new proxy, so the previous one keeps its own callback rather than being
// redirected to the new one.
void RQUnionSDK::SetCallback(std::shared_ptr<ISDKCallback> callback) {
    auto proxy = std::make_shared<RQUnionSDKCallback>();
    proxy->SetSdkCallback(std::move(callback));
    SetCallbackListener(std::move(proxy));
}

std::shared_ptr<RQUnionSDKListener> RQUnionSDK::CallbackListener() const {
    std::lock_guard lock(listenerMutex_);
    return callbackListener_;
}

void RQUnionSDK::SetCallbackListener(std::shared_ptr<RQUnionSDKListener> listener) {
    // The cast of an empty listener is empty too, so null passes the check below and is handed to
    // Java as a null proxy.
    auto proxy = std::dynamic_pointer_cast<Norq::Platform::JavaProxy>(listener);
    if (listener && !proxy) throw System::ArgumentException("The listener must be a Java proxy", "value");
    // The registration may deliver a result whose callback drops this bridge.
    auto keep = weak_from_this().lock();
    JavaClass(ActivityClass).CallStatic("SetMarletCallback", proxy);
    // Locked only after the Java call, so a callback that reads CallbackListener() during
    // registration does not deadlock; it still sees the earlier listener. If the Java call throws,
    // the earlier listener stays stored.
    std::lock_guard lock(listenerMutex_);
    // After the swap the parameter holds the old listener, which is released once the lock is
    // gone.
    callbackListener_.swap(listener);
}

void RQUnionSDK::LoginSDK() { RQUnionSDKShowLoginView(); }

void RQUnionSDK::SubmitAccountInfo(Plugins::RoleInfo role) { RQUnionSDKRoleInfo(RoleInfo::FromRoleInfo(role)); }

void RQUnionSDK::Exit() { RQUnionSDKShowExitgame(); }

void RQUnionSDK::DataPoint(const std::optional<std::string>& key, const std::optional<std::string>& description) {
    DataBreakpoint(key, description);
}

void RQUnionSDK::Logout(bool) { RQUnionSDKLogout(); }

void RQUnionSDK::Pay(PayInfo order) { RQUnionSDKPay(RQPayGoods::FromPayInfo(order)); }

void RQUnionSDK::RQUnionSDKShowLoginView() { unionSdk.Call("RQUnionSDKShowLoginView"); }

void RQUnionSDK::RQUnionSDKRoleInfo(const RoleInfo& bean) {
    unionSdk.Call("RQUnionSDKRoleInfo", bean.ToJavaObject());
}

void RQUnionSDK::RQUnionSDKShowExitgame() { unionSdk.Call("RQUnionSDKShowExitgame"); }
void RQUnionSDK::RQUnionSDKLogout() { unionSdk.Call("RQUnionSDKLogout"); }

void RQUnionSDK::RQUnionSDKPay(const RQPayGoods& goods) {
    unionSdk.Call("RQUnionSDKPay", goods.ToJavaObject());
}

// A static call on the activity class, unlike the other requests, which go to the SDK object.
void RQUnionSDK::DataBreakpoint(const std::optional<std::string>& key, const std::optional<std::string>& description) {
    activityClass.CallStatic("DataBreakpoint", key, description);
}

void RQUnionSDK::RQUnionSDKShowUserCenter() { unionSdk.Call("RQUnionSDKShowUserCenter"); }
void RQUnionSDK::RQUnionSDKShowWindowManager(bool show) { unionSdk.Call("RQUnionSDKShowWindowManager", show); }
void RQUnionSDK::RQUnionSDKMoreGames() { unionSdk.Call("RQUnionSDKMoreGames"); }
bool RQUnionSDK::RQUnionSDKIsRQExitGame() { return unionSdk.Call<bool>("RQUnionSDKIsRQExitGame"); }
bool RQUnionSDK::RQUnionSDKIsShowMoreGames() { return unionSdk.Call<bool>("RQUnionSDKIsShowMoreGames"); }
int32_t RQUnionSDK::RQUnionSDKIsMusic() { return unionSdk.Call<int32_t>("RQUnionSDKIsMusic"); }

using Text = std::optional<std::string>;
Text RQUnionSDK::gameid() { return sdkInterface.Call<Text>("getGameID"); }
// The same Java getter as getQuickChannelId(), so GetChannelId() reports the quick channel id.
Text RQUnionSDK::channelid() { return sdkInterface.Call<Text>("getQuickChannelId"); }
Text RQUnionSDK::getQuickChannelId() { return sdkInterface.Call<Text>("getQuickChannelId"); }
Text RQUnionSDK::regionalid() { return sdkInterface.Call<Text>("getRegionalid"); }
// The Java method takes one argument, which is passed as null.
Text RQUnionSDK::deviceid() { return sdkInterface.Call<Text>("getDeviceId", nullptr); }
Text RQUnionSDK::cpsid() { return sdkInterface.Call<Text>("GetCPSID"); }

}  // namespace Plugins::RQ_SDK
