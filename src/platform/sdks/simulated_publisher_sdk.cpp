#include "platform/sdks/simulated_publisher_sdk.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/sdks/simulated_sdk_thread.h"

namespace Norq::Platform {

namespace {

constexpr const char* CallbackInterface = "com.marlet.player.SelvaneCallback";
constexpr const char* LoginUserClass = "com.tarnwick.sdk.bean.SDKLoginUser";

[[noreturn]] void Gone() { throw JavaException("java.lang.IllegalStateException", "the publisher SDK is shut down"); }

}  // namespace

struct SimulatedPublisherSdk::State {
    struct Failure {
        int32_t code;
        std::optional<std::string> message;
    };

    explicit State(std::weak_ptr<HeadlessJavaRuntime> r) : runtime(std::move(r)) {}

    std::weak_ptr<HeadlessJavaRuntime> runtime;

    mutable std::mutex mutex;
    LoginUser demoUser;
    std::map<Request, std::deque<Failure>> failures;
    std::shared_ptr<JavaProxy> listener;
    // Last: its jobs use everything above.
    SimulatedSdkThread thread;

    void Send(std::string method, std::vector<HeadlessValue> args) {
        thread.Post([this, method = std::move(method), args = std::move(args)]() mutable {
            std::shared_ptr<JavaProxy> to;
            {
                std::lock_guard lock(mutex);
                to = listener;
            }
            thread.CallListener(runtime, to, method, std::move(args));
        });
    }

    void SendLoginSuccess(std::optional<LoginUser> user) {
        thread.Post([this, user = std::move(user)] {
            auto java = runtime.lock();
            if (!java) return;
            HeadlessObjectPtr bean;
            if (user) {
                bean = java->Instantiate(LoginUserClass);
                bean->Set("Uid", user->uid);
                bean->Set("Token", user->token);
                bean->Set("Login_time", user->login_time);
                bean->Set("Identity", user->identity);
                bean->Set("Real_name", user->real_name);
                bean->Set("Age", user->age);
            }
            std::shared_ptr<JavaProxy> to;
            {
                std::lock_guard lock(mutex);
                to = listener;
            }
            thread.CallListener(runtime, to, "loginSuccess", {bean});
        });
    }

    // The scripted failure of the request, if one is waiting.
    std::optional<Failure> TakeFailure(Request request) {
        std::lock_guard lock(mutex);
        auto& queue = failures[request];
        if (queue.empty()) return std::nullopt;
        Failure f = std::move(queue.front());
        queue.pop_front();
        return f;
    }

    // Answers with the success (made by `success`) or the scripted failure.
    template <class Success>
    void Answer(Request request, const char* failed, Success success) {
        if (auto f = TakeFailure(request)) {
            Send(failed, {f->code, std::move(f->message)});
        } else {
            success();
        }
    }

    void Declare(HeadlessJavaRuntime& java, const std::shared_ptr<State>& self);
};

void SimulatedPublisherSdk::State::Declare(HeadlessJavaRuntime& java, const std::shared_ptr<State>& self) {
    std::weak_ptr<State> weak = self;
    auto with = [weak](auto f) {
        return [weak, f](HeadlessCall& call) -> HeadlessValue {
            auto state = weak.lock();
            if (!state) Gone();
            f(*state, call);
            return HeadlessValue();
        };
    };
    auto plain = [with](Request request, const char* succeeded, const char* failed) {
        return with([=](State& s, HeadlessCall&) { s.Answer(request, failed, [&] { s.Send(succeeded, {}); }); });
    };
    auto bean = [](HeadlessCall& call) {
        auto object = call.args[0].AsObject();
        if (!object) throw JavaException("java.lang.NullPointerException", "bean");
        return object;
    };
    const char* code = "(ILjava/lang/String;)V";
    const char* text = "Ljava/lang/String;";

    java.DeclareInterface(CallbackInterface)
        .Abstract("initSuccess", "()V")
        .Abstract("initFailed", code)
        .Abstract("loginSuccess", "(Lcom/tarnwick/sdk/bean/SDKLoginUser;)V")
        .Abstract("loginFailed", code)
        .Abstract("gameAccountSuccess", "()V")
        .Abstract("gameAccountFailed", code)
        .Abstract("chatSuccess", "()V")
        .Abstract("chatFailed", code)
        .Abstract("logoutSuccess", "()V")
        .Abstract("logoutFailed", code)
        .Abstract("paySuccess", "(Ljava/lang/String;)V")
        .Abstract("payFailed", code)
        .Abstract("exit", "()V");

    auto account = java.DeclareClass("com.tarnwick.sdk.bean.SDKGameAccountParam");
    account.Constructor("()V");
    account.Property("Role_type", "Ljava/lang/Integer;").Property("Role_level", "Ljava/lang/Integer;");
    for (const char* p : {"Role_id", "Role_name", "Server_name", "Server_id", "Create_role_time", "Money", "Experience"}) {
        account.Property(p, text);
    }
    auto pay = java.DeclareClass("com.tarnwick.sdk.bean.SDKPayParam");
    pay.Constructor("()V");
    for (const char* p : {"Amount", "Goods_id", "Goods_desc", "Cp_order_id", "Ext"}) pay.Property(p, text);
    pay.Property("Count", "I");
    java.DeclareClass(LoginUserClass)
        .Constructor("()V")
        .Property("Uid", text)
        .Property("Token", text)
        .Property("Login_time", "J")
        .Property("Identity", text)
        .Property("Real_name", text)
        .Property("Age", "I");

    java.DeclareClass("com.tarnwick.sdk.SDKHelper")
        .Static("login", "()V", with([](State& s, HeadlessCall&) {
                    s.Answer(Request::Login, "loginFailed", [&] {
                        LoginUser user;
                        {
                            std::lock_guard lock(s.mutex);
                            user = s.demoUser;
                        }
                        s.SendLoginSuccess(std::move(user));
                    });
                }))
        .Static("gameAccount", "(Lcom/tarnwick/sdk/bean/SDKGameAccountParam;)V",
                with([bean](State& s, HeadlessCall& call) {
                    bean(call);
                    s.Answer(Request::GameAccount, "gameAccountFailed", [&] { s.Send("gameAccountSuccess", {}); });
                }))
        .Static("pay", "(Lcom/tarnwick/sdk/bean/SDKPayParam;)V", with([bean](State& s, HeadlessCall& call) {
                    auto orderId = bean(call)->Get("Cp_order_id").AsString();
                    s.Answer(Request::Pay, "payFailed", [&] { s.Send("paySuccess", {orderId}); });
                }))
        .Static("chat", "(Ljava/lang/String;)V", plain(Request::Chat, "chatSuccess", "chatFailed"))
        .Static("logout", "()V", plain(Request::Logout, "logoutSuccess", "logoutFailed"))
        .Static("quickLogout", "()V", plain(Request::Logout, "logoutSuccess", "logoutFailed"))
        .Static("exit", "()V", with([](State& s, HeadlessCall&) { s.Send("exit", {}); }));

    java.DeclareClass("com.marlet.player.SelvaneActivity")
        .Static("setSDKCallback", "(Lcom/marlet/player/SelvaneCallback;)V", with([](State& s, HeadlessCall& call) {
                    std::shared_ptr<JavaProxy> replaced;
                    {
                        std::lock_guard lock(s.mutex);
                        replaced = std::exchange(s.listener, call.args[0].AsProxy());
                    }
                    s.Answer(Request::Init, "initFailed", [&] { s.Send("initSuccess", {}); });
                }));
}

std::unique_ptr<SimulatedPublisherSdk> SimulatedPublisherSdk::Install(
    const std::shared_ptr<HeadlessJavaRuntime>& runtime) {
    auto state = std::make_shared<State>(runtime);
    state->Declare(*runtime, state);
    return std::unique_ptr<SimulatedPublisherSdk>(new SimulatedPublisherSdk(std::move(state)));
}

SimulatedPublisherSdk::SimulatedPublisherSdk(std::shared_ptr<State> state) : state_(std::move(state)) {}

SimulatedPublisherSdk::~SimulatedPublisherSdk() {
    state_->thread.Stop();
    std::shared_ptr<JavaProxy> listener;
    std::lock_guard lock(state_->mutex);
    listener.swap(state_->listener);
}

void SimulatedPublisherSdk::SetDemoUser(LoginUser user) {
    std::lock_guard lock(state_->mutex);
    state_->demoUser = std::move(user);
}

void SimulatedPublisherSdk::FailNext(Request request, int32_t code, std::optional<std::string> message) {
    std::lock_guard lock(state_->mutex);
    state_->failures[request].push_back(State::Failure{code, std::move(message)});
}

void SimulatedPublisherSdk::Send(std::string method, std::vector<HeadlessValue> args) {
    state_->Send(std::move(method), std::move(args));
}

void SimulatedPublisherSdk::SendLoginSuccess(std::optional<LoginUser> user) {
    state_->SendLoginSuccess(std::move(user));
}

void SimulatedPublisherSdk::WaitIdle() { state_->thread.WaitIdle(); }

std::shared_ptr<JavaProxy> SimulatedPublisherSdk::Listener() const {
    std::lock_guard lock(state_->mutex);
    return state_->listener;
}

std::vector<std::string> SimulatedPublisherSdk::ListenerErrors() const { return state_->thread.ListenerErrors(); }

}  // namespace Norq::Platform
