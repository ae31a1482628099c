/*
 * Turns calls that arrive from Java by method name into typed calls on the game's callback. Invoke
 * looks the name up in a table, unpacks the arguments by position and runs the matching relay,
 * which writes the log and loads the callback from the slot, the one piece of state the relays
 * share. A login result is first read into an SDKLoginUser bean and then copied to an AccountInfo;
 * other results travel as a flag or pay state with an optional text.
 */
#include "sdk/publisher/sdk_call_back.h"

#include <string_view>

#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"
#include "sdk/publisher/selvane_beans.h"

NORQ_TYPE(Plugins::SelvaneSDK::SelvaneCallback) {}
// Only the constructor without arguments is registered, so creation through the type system yields
// a proxy for the default Java interface.
NORQ_TYPE(Plugins::SelvaneSDK::SDKCallBack) {
    b.Base<Norq::Platform::JavaProxy>().Interfaces<Plugins::SelvaneSDK::SelvaneCallback>().Ctor<>();
}

namespace Plugins::SelvaneSDK {

using Norq::Platform::EngineLog;
using Norq::Platform::JavaArguments;
using Norq::Platform::JavaValue;
using Text = std::optional<std::string>;

namespace {

// The prefix has to end in "code=", since the number follows it directly: "支付失败：code=" with 7 and
// "x" gives "支付失败：code=7  msg=x".
std::string Failure(const char* prefix, int32_t code, const Text& message) {
    return prefix + System::ToText(code) + "  msg=" + TextOf(message);
}

}  // namespace

SDKCallBack::SDKCallBack() : JavaProxy("com.marlet.player.SelvaneCallback") {}
SDKCallBack::SDKCallBack(const Norq::Platform::JavaClass& javaInterface) : JavaProxy(javaInterface) {}

// Each relay loads the game's callback once. Where the call comes first, the line is
// made before it, so nothing of the relay is touched after the game's code ran.

void SDKCallBack::initSuccess() {
    EngineLog::Log("初始化成功");
    if (auto callback = sdkCallback_.Load()) callback->InitCallBack(true, std::nullopt);
}

// Logged first, so the line is written even when the game's callback throws.
void SDKCallBack::initFailed(int32_t code, const Text& message) {
    EngineLog::LogError(Failure("初始化失败：code=", code, message));
    if (auto callback = sdkCallback_.Load()) callback->InitCallBack(false, message);
}

void SDKCallBack::loginSuccess(const Norq::Platform::JavaObject& user) {
    // Bean and account are complete before anything is logged or delivered, so a getter that fails
    // leaves neither a success line nor a login result.
    auto bean = SDKLoginUser::FromJavaObject(user);
    AccountInfo account = bean->ToAccountInfo();
    EngineLog::Log("登录成功:" + bean->ToString());
    if (auto callback = sdkCallback_.Load()) callback->LoginCallBack(true, account, std::nullopt);
}

void SDKCallBack::loginFailed(int32_t code, const Text& message) {
    EngineLog::LogError(Failure("登录失败：code=", code, message));
    // The callback takes an account in either case; on failure it is a default one, so the game
    // has to look at the flag first.
    if (auto callback = sdkCallback_.Load()) callback->LoginCallBack(false, AccountInfo(), message);
}

void SDKCallBack::gameAccountSuccess() {
    EngineLog::Log("上传角色成功");
    if (auto callback = sdkCallback_.Load()) callback->UpdateAccount(true, std::nullopt);
}

void SDKCallBack::gameAccountFailed(int32_t code, const Text& message) {
    const std::string line = Failure("上传角色失败：code=", code, message);
    if (auto callback = sdkCallback_.Load()) callback->UpdateAccount(false, message);
    EngineLog::LogError(line);
}

void SDKCallBack::chatSuccess() { EngineLog::Log("上传聊天成功"); }

void SDKCallBack::chatFailed(int32_t code, const Text& message) {
    EngineLog::LogError(Failure("上传聊天失败：code=", code, message));
}

// The game hears of the logout before the line is written, so whatever its handler logs during the
// call stands above this line.
void SDKCallBack::logoutSuccess() {
    if (auto callback = sdkCallback_.Load()) callback->LogoutCallBack(true, std::nullopt);
    EngineLog::Log("退出登录成功");
}

void SDKCallBack::logoutFailed(int32_t code, const Text& message) {
    const std::string line = Failure("退出登录失败：code=", code, message);
    if (auto callback = sdkCallback_.Load()) callback->LogoutCallBack(false, message);
    EngineLog::LogError(line);
}

// A missing order id does not turn the result into a failure: the game still gets PaySuccess, with
// a null message.
void SDKCallBack::paySuccess(const Text& orderId) {
    const std::string line = "支付成功 , orderId : " + TextOf(orderId);
    // The order id is the message the game gets.
    if (auto callback = sdkCallback_.Load()) callback->PayCallBack(PayState::PaySuccess, orderId);
    EngineLog::Log(line);
}

void SDKCallBack::payFailed(int32_t code, const Text& message) {
    const std::string line = Failure("支付失败：code=", code, message);
    if (auto callback = sdkCallback_.Load()) callback->PayCallBack(PayState::PayFail, message);
    EngineLog::LogError(line);
}

void SDKCallBack::exit() {
    if (auto callback = sdkCallback_.Load()) callback->ExitGameCallBack(true);
    EngineLog::LogError("退出应用");
}

// Matches on the exact name alone; neither the number nor the types of the arguments take part, so
// each table entry must read them in the Java method's order.
JavaValue SDKCallBack::Invoke(std::string_view method, JavaArguments a) {
    using Relay = void (*)(SDKCallBack&, JavaArguments);
    // A plain function pointer is enough because the lambdas capture nothing; the object is passed
    // in instead, which lets one constexpr table serve all instances.
    struct Entry {
        std::string_view name;
        Relay relay;
    };
    // A method added to the interface needs an entry here too, or its calls fall through to the
    // base class. Texts made by AsString live until the relay returns, so the relays can take them
    // by reference.
    static constexpr Entry relays[] = {
        {"initSuccess", [](SDKCallBack& c, JavaArguments) { c.initSuccess(); }},
        {"initFailed", [](SDKCallBack& c, JavaArguments a) { c.initFailed(a[0].AsInt(), a[1].AsString()); }},
        {"loginSuccess", [](SDKCallBack& c, JavaArguments a) { c.loginSuccess(a[0].AsObject()); }},
        {"loginFailed", [](SDKCallBack& c, JavaArguments a) { c.loginFailed(a[0].AsInt(), a[1].AsString()); }},
        {"gameAccountSuccess", [](SDKCallBack& c, JavaArguments) { c.gameAccountSuccess(); }},
        {"gameAccountFailed",
         [](SDKCallBack& c, JavaArguments a) { c.gameAccountFailed(a[0].AsInt(), a[1].AsString()); }},
        {"chatSuccess", [](SDKCallBack& c, JavaArguments) { c.chatSuccess(); }},
        {"chatFailed", [](SDKCallBack& c, JavaArguments a) { c.chatFailed(a[0].AsInt(), a[1].AsString()); }},
        {"logoutSuccess", [](SDKCallBack& c, JavaArguments) { c.logoutSuccess(); }},
        {"logoutFailed", [](SDKCallBack& c, JavaArguments a) { c.logoutFailed(a[0].AsInt(), a[1].AsString()); }},
        {"paySuccess", [](SDKCallBack& c, JavaArguments a) { c.paySuccess(a[0].AsString()); }},
        {"payFailed", [](SDKCallBack& c, JavaArguments a) { c.payFailed(a[0].AsInt(), a[1].AsString()); }},
        {"exit", [](SDKCallBack& c, JavaArguments) { c.exit(); }},
    };
    for (const auto& r : relays) {
        if (r.name == method) {
            r.relay(*this, a);
            // The relays return nothing, so Java gets an empty value.
            return {};
        }
    }
    // Names outside the table, including ones that differ only in case, are left to the base
    // proxy.
    return JavaProxy::Invoke(method, a);
}

}  // namespace Plugins::SelvaneSDK
