#pragma once
// The channel SDK and the channel build's player activity as Java classes of a
// HeadlessJavaRuntime, with exactly the methods and kinds the channel bridge calls
// (beans as property bags). Like the device SDK it answers through the registered
// listener from a thread of its own: the initialisation result after each
// registration, a demo login, and the other results by script.
//
// The main job installs it before start-up:
//   auto java = HeadlessJavaRuntime::Create();
//   IJavaRuntime::Install(java);
//   auto channel = SimulatedChannelSdk::Install(java);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/java/headless_java_runtime.h"

namespace Norq::Platform {

class SimulatedChannelSdk {
public:
    struct Identifiers {
        std::optional<std::string> gameId = "10001";
        std::optional<std::string> quickChannelId = "rq-headless";
        std::optional<std::string> regionalId = "cn";
        std::optional<std::string> deviceId = "headless-device-0001";
        std::optional<std::string> cpsId = "0";
    };
    // What the SDK's login entity carries.
    struct LoginUser {
        std::optional<std::string> user_id = "demo_user";
        std::optional<std::string> account_token = "demo-token";
        std::optional<std::string> channelid = "rq-headless";
        std::optional<std::string> gameid = "10001";
        std::optional<std::string> ext = "";
        std::optional<std::string> nickname = "demo";
        std::optional<std::string> sex = "0";
        std::optional<std::string> headimg = "";
        std::optional<std::string> logintype = "guest";
    };
    // The requests the SDK answers.
    enum class Request { Login, Pay, Logout, Exit };

    // Declares the classes on the runtime and starts the SDK's thread.
    static std::unique_ptr<SimulatedChannelSdk> Install(const std::shared_ptr<HeadlessJavaRuntime>& runtime);
    // Stops the SDK's thread; results not yet delivered are dropped. Java calls made
    // afterwards raise a Java error.
    ~SimulatedChannelSdk();
    SimulatedChannelSdk(const SimulatedChannelSdk&) = delete;
    SimulatedChannelSdk& operator=(const SimulatedChannelSdk&) = delete;

    void SetIdentifiers(Identifiers identifiers);
    void SetDemoUser(LoginUser user);
    // The code answered after each registration (1 by default).
    void SetInitCode(int32_t code);
    void SetFlags(bool isRQExitGame, bool isShowMoreGames, int32_t isMusic);
    // The answer to the next request of that kind, in place of the default success
    // (login 4 with the demo user, pay 11, logout 9, exit 14).
    void ScriptNext(Request request, int32_t code, std::optional<std::string> message);

    // Sends a result from the SDK's thread to the registered listener: one of the
    // listener's (code, message) methods, or a login with an entity (none: Java null).
    void Send(std::string method, int32_t code, std::optional<std::string> message);
    void SendLogin(int32_t code, std::optional<std::string> message, std::optional<LoginUser> user);

    // Until everything sent so far has been delivered.
    void WaitIdle();
    // The listener last registered with "SetMarletCallback".
    std::shared_ptr<JavaProxy> Listener() const;
    // Java errors that came back from the listener (the SDK's thread goes on).
    std::vector<std::string> ListenerErrors() const;

    struct State;

private:
    explicit SimulatedChannelSdk(std::shared_ptr<State> state);
    // Java bodies hold the state weakly; it owns the SDK's thread.
    std::shared_ptr<State> state_;
};

}  // namespace Norq::Platform
