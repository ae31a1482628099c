#pragma once
// The publisher SDK ("com.tarnwick.sdk.SDKHelper" and its beans) and the app's
// activity "com.marlet.player.SelvaneActivity" as Java classes of a
// HeadlessJavaRuntime, with exactly the methods and kinds the publisher bridge calls.
// Like the device SDK it answers through the callback registered with
// "setSDKCallback", from a thread of its own: initSuccess after each registration,
// loginSuccess with a demo user, and the other successes; a failure when scripted.
//
// It writes no log line, so the login user's token, identity number and legal name
// go nowhere but to the callback.
//
//   auto java = HeadlessJavaRuntime::Create();
//   IJavaRuntime::Install(java);
//   auto publisher = SimulatedPublisherSdk::Install(java);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/java/headless_java_runtime.h"

namespace Norq::Platform {

class SimulatedPublisherSdk {
public:
    // What the SDK's login user bean carries.
    struct LoginUser {
        std::optional<std::string> uid = "selvane_demo";
        std::optional<std::string> token = "demo-token";
        int64_t login_time = 1700000000000;  // ms since 1970
        std::optional<std::string> identity = "demo-identity";
        std::optional<std::string> real_name = "演示用户";
        int32_t age = 24;
    };
    // The requests the SDK answers; Init is the registration. Exit has no failure.
    enum class Request { Init, Login, GameAccount, Chat, Pay, Logout };

    // Declares the classes on the runtime and starts the SDK's thread.
    static std::unique_ptr<SimulatedPublisherSdk> Install(const std::shared_ptr<HeadlessJavaRuntime>& runtime);
    // Stops the SDK's thread; results not yet delivered are dropped. Java calls made
    // afterwards raise a Java error.
    ~SimulatedPublisherSdk();
    SimulatedPublisherSdk(const SimulatedPublisherSdk&) = delete;
    SimulatedPublisherSdk& operator=(const SimulatedPublisherSdk&) = delete;

    void SetDemoUser(LoginUser user);
    // The next answer to that request is its failure method ("initFailed", "loginFailed",
    // ...) with this code and message, in place of the success.
    void FailNext(Request request, int32_t code, std::optional<std::string> message);

    // Calls one method of the registered callback from the SDK's thread, with Java
    // arguments as the interface declares them ((code, message), an order id, none).
    void Send(std::string method, std::vector<HeadlessValue> args = {});
    // loginSuccess with a new login user bean (none: Java null).
    void SendLoginSuccess(std::optional<LoginUser> user);

    // Until everything sent so far has been delivered. Not from the SDK's thread.
    void WaitIdle();
    // The callback last registered with "setSDKCallback".
    std::shared_ptr<JavaProxy> Listener() const;
    // Java errors that came back from the callback (the SDK's thread goes on).
    std::vector<std::string> ListenerErrors() const;

    struct State;

private:
    explicit SimulatedPublisherSdk(std::shared_ptr<State> state);
    // Java bodies hold the state weakly; it owns the SDK's thread.
    std::shared_ptr<State> state_;
};

}  // namespace Norq::Platform
