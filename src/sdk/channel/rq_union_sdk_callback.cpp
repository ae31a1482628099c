/*
 * Turns the SDK's numeric results into calls on the game's ISDKCallback. Java enters through
 * Invoke, which picks the relay by method name and unpacks the arguments; the relay then maps the
 * code, logs, and calls the game. Apart from the age check, a relay drops codes it does not know,
 * without a log line or a callback. The game's callback sits in one slot that can be replaced
 * while results arrive, so each relay loads it at the moment of the call.
 */
#include "sdk/channel/rq_union_sdk_callback.h"

#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"
#include "sdk/channel/rq_beans.h"
#include "sdk/channel/rq_union_sdk.h"

NORQ_TYPE(Plugins::RQ_SDK::RQUnionSDKListener) {}
NORQ_TYPE(Plugins::RQ_SDK::RQUnionSDKCallback) {
    b.Base<Norq::Platform::JavaProxy>().Interfaces<Plugins::RQ_SDK::RQUnionSDKListener>().Ctor<>();
}

namespace Plugins::RQ_SDK {

using Norq::Platform::EngineLog;
using Code = RQUnionCallbackCode;

RQUnionSDKCallback::RQUnionSDKCallback() : JavaProxy("com.rq.sdk.RQUnionSDKListener") {}
RQUnionSDKCallback::RQUnionSDKCallback(const Norq::Platform::JavaClass& javaInterface) : JavaProxy(javaInterface) {}

// Only codes 1 and 2 go on to the game; any other code returns early.
void RQUnionSDKCallback::RQUnionSDKInitCallBack(int32_t code, const std::optional<std::string>& msg) {
    (void)msg;
    if (code == Code::CODE_INIT_SUCCESS) {
        // Instance() builds the bridge if none is stored yet. This runs before the game is told,
        // so a bridge error here means InitCallBack is not called.
        EngineLog::Log("quick:" + TextOf(RQUnionSDK::Instance()->getQuickChannelId()));
    } else if (code != Code::CODE_INIT_FAIL) {
        return;
    }
    // A failed initialisation is reported as a success too, as the game expects.
    if (auto callback = sdkCallback_.Load()) callback->InitCallBack(true, std::nullopt);
}

// Success reads the Java entity and passes on the account. The three other known codes share the
// path after the switch, and the entity is not touched there.
void RQUnionSDKCallback::RQUnionSDKLoginCallBack(int32_t code, const std::optional<std::string>& msg,
                                                 const Norq::Platform::JavaObject& entity) {
    const char* prefix = nullptr;
    const char* text = nullptr;
    switch (code) {
        case Code::CODE_LOGIN_SUCCESS: {
            RQEntity user(entity);
            // Never the token: log lines may leave the device.
            EngineLog::Log("登陆成功 :" + TextOf(msg) + " userID=" + TextOf(user.User_id) + " gameid=" +
                           TextOf(user.Gameid) + " Channelid=" + TextOf(user.Channelid));
            AccountInfo account = user.ToAccountInfo();
            // The loaded pointer keeps the callback alive for the whole call, even if
            // SetSdkCallback replaces it meanwhile.
            if (auto callback = sdkCallback_.Load()) callback->LoginCallBack(true, account, "登陆成功");
            return;
        }
        case Code::CODE_LOGIN_FAIL: prefix = "登陆失败:", text = "登陆失败"; break;
        case Code::CODE_LOGIN_CANCEL: prefix = "登陆取消:", text = "登陆取消"; break;
        case Code::CODE_LOGIN_TIMEOUT: prefix = "登陆超时:", text = "登陆超时"; break;
        // Returning here guarantees that prefix and text are both set below the switch.
        default: return;
    }
    EngineLog::Log(prefix + TextOf(msg));
    // The game gets the fixed text and an empty account, while the SDK's message goes only to the
    // log. Code 6 with the message "x" logs "登陆取消:x" and passes "登陆取消".
    if (auto callback = sdkCallback_.Load()) callback->LoginCallBack(false, AccountInfo(), text);
}

// The SDK's message is logged only; the game receives the state and a null message. Code 13, for
// instance, arrives as PayCancellation.
void RQUnionSDKCallback::RQUnionSDKPayCallBack(int32_t code, const std::optional<std::string>& msg) {
    PayState state;
    const char* prefix;
    switch (code) {
        case Code::CODE_PAY_SUCCESS: state = PayState::PaySuccess, prefix = "支付成功:"; break;
        case Code::CODE_PAY_FAIL: state = PayState::PayFail, prefix = "支付失败:"; break;
        case Code::CODE_PAY_CANCEL: state = PayState::PayCancellation, prefix = "支付取消:"; break;
        // Also keeps state and prefix from being read unset, since every case that goes on assigns
        // both.
        default: return;
    }
    EngineLog::Log(prefix + TextOf(msg));
    if (auto callback = sdkCallback_.Load()) callback->PayCallBack(state, std::nullopt);
}

void RQUnionSDKCallback::RQUnionSDKLogoutCallBack(int32_t code, const std::optional<std::string>& msg) {
    if (code == Code::CODE_LOGOUT_SUCCESS) {
        EngineLog::Log("退出账户成功:" + TextOf(msg));
        if (auto callback = sdkCallback_.Load()) callback->LogoutCallBack(true, std::nullopt);
    } else if (code == Code::CODE_LOGOUT_FAIL) {
        EngineLog::Log("退出账户失败:" + TextOf(msg));
        // The only relay that hands the SDK's own message to the game; a successful logout passes
        // null.
        if (auto callback = sdkCallback_.Load()) callback->LogoutCallBack(false, msg);
    }
}

void RQUnionSDKCallback::RQUnionSDKExitgameCallBack(int32_t code, const std::optional<std::string>& msg) {
    // With other codes gone, a false success below means exactly CODE_EXIT_FAIL.
    if (code != Code::CODE_EXIT_SUCCESS && code != Code::CODE_EXIT_FAIL) return;
    const bool success = code == Code::CODE_EXIT_SUCCESS;
    EngineLog::Log((success ? "退出游戏成功:" : "退出游戏失败:") + TextOf(msg));
    if (auto callback = sdkCallback_.Load()) callback->ExitGameCallBack(success);
}

// Unlike the other relays, this one calls the game for unknown codes too: 1002 gives Nonage, 1003
// gives Unknown, and a code such as 7 gives Adult with no log line.
void RQUnionSDKCallback::RQUnionSDKAgelgameCallBack(int32_t code, const std::optional<std::string>& msg) {
    // Every code but a cancelled or failed check counts as adult.
    PlayerAge age = PlayerAge::Adult;
    switch (code) {
        case Code::CODE_AGEL_SUCCESS: EngineLog::Log("防沉迷：已成年"); break;
        case Code::CODE_AGEL_CANCEL:
            EngineLog::Log("防沉迷：未成年" + TextOf(msg));
            age = PlayerAge::Nonage;
            break;
        case Code::CODE_AGEL_FAIL:
            EngineLog::Log("防沉迷：状态未知" + TextOf(msg));
            age = PlayerAge::Unknown;
            break;
        default: break;
    }
    if (auto callback = sdkCallback_.Load()) callback->AntiAddictionCallBack(age);
}

// Arguments are read by position: the code, the message and, for login alone, the entity. The
// strings must match the Java method names exactly. A name not listed goes to the base proxy.
Norq::Platform::JavaValue RQUnionSDKCallback::Invoke(std::string_view method, Norq::Platform::JavaArguments a) {
    if (method == "RQUnionSDKLoginCallBack") {
        RQUnionSDKLoginCallBack(a[0].AsInt(), a[1].AsString(), a[2].AsObject());
    } else if (method == "RQUnionSDKInitCallBack") {
        RQUnionSDKInitCallBack(a[0].AsInt(), a[1].AsString());
    } else if (method == "RQUnionSDKPayCallBack") {
        RQUnionSDKPayCallBack(a[0].AsInt(), a[1].AsString());
    } else if (method == "RQUnionSDKLogoutCallBack") {
        RQUnionSDKLogoutCallBack(a[0].AsInt(), a[1].AsString());
    } else if (method == "RQUnionSDKExitgameCallBack") {
        RQUnionSDKExitgameCallBack(a[0].AsInt(), a[1].AsString());
    } else if (method == "RQUnionSDKAgelgameCallBack") {
        RQUnionSDKAgelgameCallBack(a[0].AsInt(), a[1].AsString());
    } else {
        return JavaProxy::Invoke(method, a);
    }
    // The relays return nothing, so Java gets an empty value.
    return {};
}

}  // namespace Plugins::RQ_SDK
