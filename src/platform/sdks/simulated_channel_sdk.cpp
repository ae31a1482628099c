#include "platform/sdks/simulated_channel_sdk.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/sdks/simulated_sdk_thread.h"

namespace Norq::Platform {

namespace {

constexpr const char* ListenerInterface = "com.rq.sdk.RQUnionSDKListener";

[[noreturn]] void Gone() { throw JavaException("java.lang.IllegalStateException", "the channel SDK is shut down"); }

}  // namespace

struct SimulatedChannelSdk::State {
    using Request = SimulatedChannelSdk::Request;
    struct Reply {
        int32_t code;
        std::optional<std::string> message;
    };

    explicit State(std::weak_ptr<HeadlessJavaRuntime> r) : runtime(std::move(r)) {}

    std::weak_ptr<HeadlessJavaRuntime> runtime;
    HeadlessObjectPtr sdkObject = std::make_shared<HeadlessObject>("com.rq.sdk.Interface.RQUnionSDK", 0);
    HeadlessObjectPtr interfaceObject = std::make_shared<HeadlessObject>("com.rq.sdk.RQUnionSDKInterface", 0);

    mutable std::mutex mutex;
    Identifiers identifiers;
    LoginUser demoUser;
    int32_t initCode = 1;
    bool isRQExitGame = false;
    bool isShowMoreGames = false;
    int32_t isMusic = 1;
    std::map<Request, std::deque<Reply>> scripted;
    std::shared_ptr<JavaProxy> listener;
    // Last: its jobs use everything above.
    SimulatedSdkThread thread;

    void Post(std::function<void()> job) { thread.Post(std::move(job)); }

    void Deliver(const std::string& method, std::vector<HeadlessValue> args) {
        std::shared_ptr<JavaProxy> to;
        {
            std::lock_guard lock(mutex);
            to = listener;
        }
        thread.CallListener(runtime, to, method, std::move(args));
    }

    void Send(std::string method, int32_t code, std::optional<std::string> message) {
        Post([this, method = std::move(method), code, message = std::move(message)] {
            Deliver(method, {code, message});
        });
    }

    void SendLogin(int32_t code, std::optional<std::string> message, std::optional<LoginUser> user) {
        Post([this, code, message = std::move(message), user = std::move(user)] {
            auto java = runtime.lock();
            if (!java) return;
            HeadlessObjectPtr entity;
            if (user) {
                entity = java->Instantiate("com.rq.sdk.RQEntity");
                entity->Set("User_id", user->user_id);
                entity->Set("Account_token", user->account_token);
                entity->Set("Channelid", user->channelid);
                entity->Set("Gameid", user->gameid);
                entity->Set("Ext", user->ext);
                entity->Set("Nickname", user->nickname);
                entity->Set("Sex", user->sex);
                entity->Set("Headimg", user->headimg);
                entity->Set("Logintype", user->logintype);
            }
            Deliver("RQUnionSDKLoginCallBack", {code, message, entity});
        });
    }

    void Answer(Request request) {
        Reply reply;
        LoginUser user;
        {
            std::lock_guard lock(mutex);
            auto& queue = scripted[request];
            if (!queue.empty()) {
                reply = std::move(queue.front());
                queue.pop_front();
            } else {
                switch (request) {
                    case Request::Login: reply = {4, "login ok"}; break;
                    case Request::Pay: reply = {11, "pay ok"}; break;
                    case Request::Logout: reply = {9, "logout ok"}; break;
                    case Request::Exit: reply = {14, "exit ok"}; break;
                }
            }
            user = demoUser;
        }
        switch (request) {
            case Request::Login:
                SendLogin(reply.code, std::move(reply.message), reply.code == 4 ? std::optional(user) : std::nullopt);
                break;
            case Request::Pay: Send("RQUnionSDKPayCallBack", reply.code, std::move(reply.message)); break;
            case Request::Logout: Send("RQUnionSDKLogoutCallBack", reply.code, std::move(reply.message)); break;
            case Request::Exit: Send("RQUnionSDKExitgameCallBack", reply.code, std::move(reply.message)); break;
        }
    }

    void Declare(HeadlessJavaRuntime& java, const std::shared_ptr<State>& self);
};

void SimulatedChannelSdk::State::Declare(HeadlessJavaRuntime& java, const std::shared_ptr<State>& self) {
    std::weak_ptr<State> weak = self;
    auto with = [weak](auto f) {
        return [weak, f](HeadlessCall& call) -> HeadlessValue {
            auto state = weak.lock();
            if (!state) Gone();
            return f(*state, call);
        };
    };
    auto answer = [with](Request request) {
        return with([request](State& s, HeadlessCall&) {
            s.Answer(request);
            return HeadlessValue();
        });
    };
    auto flag = [with](auto member) {
        return with([member](State& s, HeadlessCall&) {
            std::lock_guard lock(s.mutex);
            return HeadlessValue(s.*member);
        });
    };
    auto identifier = [with](std::optional<std::string> Identifiers::*field) {
        return with([field](State& s, HeadlessCall&) {
            std::lock_guard lock(s.mutex);
            return HeadlessValue(s.identifiers.*field);
        });
    };
    auto nothing = [](HeadlessCall&) { return HeadlessValue(); };
    const char* text = "Ljava/lang/String;";

    java.DeclareInterface(ListenerInterface)
        .Abstract("RQUnionSDKInitCallBack", "(ILjava/lang/String;)V")
        .Abstract("RQUnionSDKLoginCallBack", "(ILjava/lang/String;Lcom/rq/sdk/RQEntity;)V")
        .Abstract("RQUnionSDKPayCallBack", "(ILjava/lang/String;)V")
        .Abstract("RQUnionSDKLogoutCallBack", "(ILjava/lang/String;)V")
        .Abstract("RQUnionSDKExitgameCallBack", "(ILjava/lang/String;)V")
        .Abstract("RQUnionSDKAgelgameCallBack", "(ILjava/lang/String;)V");

    auto entity = java.DeclareClass("com.rq.sdk.RQEntity");
    entity.Constructor("()V");
    for (const char* p : {"Logintype", "Nickname", "Sex", "Headimg", "Ext", "Gameid", "Channelid", "User_id",
                          "Account_token"}) {
        entity.Property(p, text);
    }
    auto goods = java.DeclareClass("com.rq.sdk.RQPayGoods");
    goods.Constructor("()V");
    for (const char* p : {"Goodsid", "GoodsName", "GoodsDesc", "Price", "CoinNum", "BuyNum", "Currency", "Rate",
                          "Extension"}) {
        goods.Property(p, text);
    }
    auto role = java.DeclareClass("com.rq.sdk.RoleInfo");
    role.Constructor("()V");
    for (const char* p : {"Sendtype", "Roleid", "Rolename", "Rolelevel", "Viplevel", "Serverid", "Laborunion",
                          "Servername", "RoleCreateTime", "RoleLevelMTime"}) {
        role.Property(p, text);
    }

    java.DeclareClass("com.rq.sdk.Interface.RQUnionSDK")
        .Static("getInstance", "()Lcom/rq/sdk/Interface/RQUnionSDK;",
                with([](State& s, HeadlessCall&) { return HeadlessValue(s.sdkObject); }))
        .Method("RQUnionSDKShowLoginView", "()V", answer(Request::Login))
        .Method("RQUnionSDKShowExitgame", "()V", answer(Request::Exit))
        .Method("RQUnionSDKLogout", "()V", answer(Request::Logout))
        .Method("RQUnionSDKPay", "(Lcom/rq/sdk/RQPayGoods;)V", answer(Request::Pay))
        .Method("RQUnionSDKRoleInfo", "(Lcom/rq/sdk/RoleInfo;)V", nothing)
        .Method("RQUnionSDKShowUserCenter", "()V", nothing)
        .Method("RQUnionSDKMoreGames", "()V", nothing)
        .Method("RQUnionSDKShowWindowManager", "(Z)V", nothing)
        .Method("RQUnionSDKIsRQExitGame", "()Z", flag(&State::isRQExitGame))
        .Method("RQUnionSDKIsShowMoreGames", "()Z", flag(&State::isShowMoreGames))
        .Method("RQUnionSDKIsMusic", "()I", flag(&State::isMusic));

    java.DeclareClass("com.rq.sdk.RQUnionSDKInterface")
        .Static("getInstance", "()Lcom/rq/sdk/RQUnionSDKInterface;",
                with([](State& s, HeadlessCall&) { return HeadlessValue(s.interfaceObject); }))
        .Method("getGameID", "()Ljava/lang/String;", identifier(&Identifiers::gameId))
        .Method("getQuickChannelId", "()Ljava/lang/String;", identifier(&Identifiers::quickChannelId))
        .Method("getRegionalid", "()Ljava/lang/String;", identifier(&Identifiers::regionalId))
        .Method("getDeviceId", "(Landroid/content/Context;)Ljava/lang/String;", identifier(&Identifiers::deviceId))
        .Method("GetCPSID", "()Ljava/lang/String;", identifier(&Identifiers::cpsId));

    java.DeclareClass("com.marlet.player.MarletPlayerActivityRqSdk")
        .Static("SetMarletCallback", "(Lcom/rq/sdk/RQUnionSDKListener;)V", with([](State& s, HeadlessCall& call) {
                    int32_t code;
                    // The listener replaced goes outside the lock: its release may call the SDK.
                    std::shared_ptr<JavaProxy> replaced;
                    {
                        std::lock_guard lock(s.mutex);
                        replaced = std::exchange(s.listener, call.args[0].AsProxy());
                        code = s.initCode;
                    }
                    s.Send("RQUnionSDKInitCallBack", code, "init ok");
                    return HeadlessValue();
                }))
        // What the activity does with a data point is its own affair; the call is recorded.
        .Static("DataBreakpoint", "(Ljava/lang/String;Ljava/lang/String;)V", nothing);
}

std::unique_ptr<SimulatedChannelSdk> SimulatedChannelSdk::Install(const std::shared_ptr<HeadlessJavaRuntime>& runtime) {
    auto state = std::make_shared<State>(runtime);
    state->Declare(*runtime, state);
    return std::unique_ptr<SimulatedChannelSdk>(new SimulatedChannelSdk(std::move(state)));
}

SimulatedChannelSdk::SimulatedChannelSdk(std::shared_ptr<State> state) : state_(std::move(state)) {}

SimulatedChannelSdk::~SimulatedChannelSdk() {
    state_->thread.Stop();
    std::shared_ptr<JavaProxy> listener;
    std::lock_guard lock(state_->mutex);
    listener.swap(state_->listener);
}

void SimulatedChannelSdk::SetIdentifiers(Identifiers identifiers) {
    std::lock_guard lock(state_->mutex);
    state_->identifiers = std::move(identifiers);
}

void SimulatedChannelSdk::SetDemoUser(LoginUser user) {
    std::lock_guard lock(state_->mutex);
    state_->demoUser = std::move(user);
}

void SimulatedChannelSdk::SetInitCode(int32_t code) {
    std::lock_guard lock(state_->mutex);
    state_->initCode = code;
}

void SimulatedChannelSdk::SetFlags(bool isRQExitGame, bool isShowMoreGames, int32_t isMusic) {
    std::lock_guard lock(state_->mutex);
    state_->isRQExitGame = isRQExitGame;
    state_->isShowMoreGames = isShowMoreGames;
    state_->isMusic = isMusic;
}

void SimulatedChannelSdk::ScriptNext(Request request, int32_t code, std::optional<std::string> message) {
    std::lock_guard lock(state_->mutex);
    state_->scripted[request].push_back(State::Reply{code, std::move(message)});
}

void SimulatedChannelSdk::Send(std::string method, int32_t code, std::optional<std::string> message) {
    state_->Send(std::move(method), code, std::move(message));
}

void SimulatedChannelSdk::SendLogin(int32_t code, std::optional<std::string> message, std::optional<LoginUser> user) {
    state_->SendLogin(code, std::move(message), std::move(user));
}

void SimulatedChannelSdk::WaitIdle() { state_->thread.WaitIdle(); }

std::shared_ptr<JavaProxy> SimulatedChannelSdk::Listener() const {
    std::lock_guard lock(state_->mutex);
    return state_->listener;
}

std::vector<std::string> SimulatedChannelSdk::ListenerErrors() const { return state_->thread.ListenerErrors(); }

}  // namespace Norq::Platform
