/*
 * Sends results from the simulated SDK and checks what the relay does with them: the log line, its
 * channel, the call on the game's callback and which of the two comes first. Most results are rows
 * of one table, which is run with a callback set and with none. Results arrive on the SDK's own
 * thread, so a test sends, waits for the SDK to go idle and then reads the log and the recorded
 * calls. The other tests cover a login with its account, errors inside the relay, a callback that
 * removes itself and callbacks swapped while results keep coming.
 */
#include <thread>

#include "publisher_fixture.h"

namespace Plugins::Tests {
namespace {

using Norq::Platform::HeadlessValue;
using Norq::Platform::RecordingLogSink;
using Message = std::optional<std::string>;

// Notes how many log lines there were when each game call came, which tells
// log-then-call from call-then-log.
class OrderedCallback : public RecordingCallback {
public:
    explicit OrderedCallback(RecordingLogSink& log) : log_(log) {}
    void InitCallBack(bool s, const Message& m) override {
        // Noting comes on entry, before the relay gets control back, so a line it writes after the
        // call is not counted.
        Note();
        RecordingCallback::InitCallBack(s, m);
    }
    void LoginCallBack(bool s, const AccountInfo& a, const Message& m) override {
        Note();
        RecordingCallback::LoginCallBack(s, a, m);
    }
    void PayCallBack(PayState s, const Message& m) override {
        Note();
        RecordingCallback::PayCallBack(s, m);
    }
    void LogoutCallBack(bool s, const Message& m) override {
        Note();
        RecordingCallback::LogoutCallBack(s, m);
    }
    void ExitGameCallBack(bool s) override {
        Note();
        RecordingCallback::ExitGameCallBack(s);
    }
    void AntiAddictionCallBack(PlayerAge a) override {
        Note();
        RecordingCallback::AntiAddictionCallBack(a);
    }
    void UpdateAccount(bool s, const Message& m) override {
        Note();
        RecordingCallback::UpdateAccount(s, m);
    }

    // Returns a copy made under the lock, because the calls are noted on the SDK's thread while
    // the test reads from its own.
    std::vector<size_t> LinesAtCalls() const {
        std::lock_guard lock(mutex_);
        return linesAtCalls_;
    }
    // The two lists are emptied in separate steps, so clear only while the SDK is idle; a call
    // landing in between would leave them out of step.
    void Clear() {
        RecordingCallback::Clear();
        std::lock_guard lock(mutex_);
        linesAtCalls_.clear();
    }

private:
    // With the sink cleared beforehand, log-then-call notes 1 and call-then-log notes 0. The sink
    // is read before mutex_ is taken, so this lock is not held while calling into it.
    void Note() {
        const size_t lines = log_.Lines().size();
        std::lock_guard lock(mutex_);
        linesAtCalls_.push_back(lines);
    }
    // Not owned: the sink has to outlive this callback.
    RecordingLogSink& log_;
    mutable std::mutex mutex_;
    std::vector<size_t> linesAtCalls_;
};

enum class Order { LogOnly, LogThenCall, CallThenLog };

// One result to send and what must come of it. Failures take the code first and the message
// second.
struct Relay {
    const char* method;
    std::vector<HeadlessValue> args;
    const char* line;
    LogChannel channel;
    // In the text form that RecordingCallback gives its calls.
    const char* call;  // nullptr: none
    Order order;
};

const auto Info = LogChannel::Info;
const auto Error = LogChannel::Error;

// A null message or order id leaves the end of the log line empty but reaches the game as null:
// {-3, nullptr} logs "msg=" and calls InitCallBack(false, null). The order differs even within one
// request: gameAccountSuccess logs first, gameAccountFailed calls first.
const Relay Relays[] = {
    {"initSuccess", {}, "初始化成功", Info, "InitCallBack(true, null)", Order::LogThenCall},
    {"initFailed", {7, "bad"}, "初始化失败：code=7  msg=bad", Error, "InitCallBack(false, bad)", Order::LogThenCall},
    {"initFailed", {-3, nullptr}, "初始化失败：code=-3  msg=", Error, "InitCallBack(false, null)", Order::LogThenCall},
    {"loginFailed", {5, "密码错误"}, "登录失败：code=5  msg=密码错误", Error, "LoginCallBack(false, 密码错误)",
     Order::LogThenCall},
    {"gameAccountSuccess", {}, "上传角色成功", Info, "UpdateAccount(true, null)", Order::LogThenCall},
    {"gameAccountFailed", {2, "m"}, "上传角色失败：code=2  msg=m", Error, "UpdateAccount(false, m)",
     Order::CallThenLog},
    {"chatSuccess", {}, "上传聊天成功", Info, nullptr, Order::LogOnly},
    {"chatFailed", {9, "m"}, "上传聊天失败：code=9  msg=m", Error, nullptr, Order::LogOnly},
    {"logoutSuccess", {}, "退出登录成功", Info, "LogoutCallBack(true, null)", Order::CallThenLog},
    {"logoutFailed", {4, "m"}, "退出登录失败：code=4  msg=m", Error, "LogoutCallBack(false, m)", Order::CallThenLog},
    {"paySuccess", {"order-1"}, "支付成功 , orderId : order-1", Info, "PayCallBack(PaySuccess, order-1)",
     Order::CallThenLog},
    {"paySuccess", {nullptr}, "支付成功 , orderId : ", Info, "PayCallBack(PaySuccess, null)", Order::CallThenLog},
    {"payFailed", {6, "余额不足"}, "支付失败：code=6  msg=余额不足", Error, "PayCallBack(PayFail, 余额不足)",
     Order::CallThenLog},
    {"exit", {}, "退出应用", Error, "ExitGameCallBack(true)", Order::CallThenLog},
};

class CallBackTest : public PublisherTest {
protected:
    // Clearing the sink makes the line counts start from zero for this row. The wait lets the
    // SDK's thread finish both the line and the call before anything is read.
    void Fire(const Relay& r) {
        log.Sink().Clear();
        sdk->Send(r.method, r.args);
        sdk->WaitIdle();
    }
    // The size is asserted because lines[0] is read next; a failed ASSERT leaves this helper, not
    // the calling test. Channels are compared by name, as text, so that a mismatch prints
    // readably.
    void ExpectLogged(const Relay& r) {
        auto lines = log.Sink().Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, r.line);
        EXPECT_STREQ(NameOf(lines[0].channel), NameOf(r.channel));
    }
    std::shared_ptr<OrderedCallback> ordered = std::make_shared<OrderedCallback>(log.Sink());
};

TEST_F(CallBackTest, EachResultLogsAndReportsAsTheTableSays) {
    Made()->SetCallback(ordered);
    for (const auto& r : Relays) {
        SCOPED_TRACE(r.line);
        ordered->Clear();
        Fire(r);
        ExpectLogged(r);
        // The two chat rows end here: their outcome is logged and the game hears nothing.
        if (!r.call) {
            EXPECT_EQ(ordered->Calls(), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(ordered->Calls(), std::vector<std::string>{r.call});
        // Fire cleared the log, so one line at the time of the call means the relay logged first,
        // and zero means it called first.
        EXPECT_EQ(ordered->LinesAtCalls(), std::vector<size_t>{r.order == Order::LogThenCall ? 1u : 0u});
        EXPECT_NE(ordered->Threads().at(0), std::this_thread::get_id());
        // A failed login still hands over an account, which must be the default one.
        for (const auto& account : ordered->Accounts()) EXPECT_EQ(account, AccountInfo());  // loginFailed's
    }
    EXPECT_EQ(sdk->ListenerErrors(), std::vector<std::string>{});
}

TEST_F(CallBackTest, ALoginConvertsLogsTheTextFormAndThenReportsTheAccountWithoutAMessage) {
    Made()->SetCallback(ordered);
    sdk->SendLoginSuccess(SecretUser());
    sdk->WaitIdle();
    auto lines = log.Sink().Lines();
    ASSERT_EQ(lines.size(), 1u);
    // Redact keeps the token, identity and name out of the test output even when this check fails.
    EXPECT_FALSE(HoldsASecret(lines[0].text)) << "the login line carries a secret: " << Redact(lines[0].text);
    EXPECT_EQ(Redact(lines[0].text),
              "登录成功:Uid<用户唯一ID>:u1  ,  Login_time<用户该次登录的时间>:1700000000123  ,  Age<用户身份证年龄>:31");
    EXPECT_STREQ(NameOf(lines[0].channel), "Info");
    EXPECT_EQ(ordered->Calls(), std::vector<std::string>{"LoginCallBack(true, null)"});
    // The line was already there when the game was called.
    EXPECT_EQ(ordered->LinesAtCalls(), std::vector<size_t>{1u});
    AccountInfo expected;
    expected.UID = "u1";
    expected.Token = "tok-SECRET-1";
    expected.Login_time = 1700000000123;
    expected.Identity = "ID-SECRET-2";
    expected.Real_name = "NAME-SECRET-3";
    expected.Age = 31;
    // The game gets the full account, including the three fields kept out of the log line.
    EXPECT_EQ(ordered->Accounts().at(0), expected);
    EXPECT_EQ(java->LiveObjectCount(), 0u);  // the user bean was a reference for the call only
}

TEST_F(CallBackTest, BeforeSetCallbackAndAfterSetCallbackNullResultsAreOnlyLogged) {
    auto bridge = Bridge::Instance();
    sdk->WaitIdle();
    // The SDK reported its initialisation at the registration; nobody heard it.
    EXPECT_EQ(Lines(), std::vector<std::string>{"初始化成功"});
    // Without a callback the row's call and order do not apply; the line must still be written on
    // its channel.
    for (const auto& r : Relays) {
        Fire(r);
        ExpectLogged(r);
    }
    // Nothing was queued for the game.
    bridge->SetCallback(ordered);
    // A result kept back for a later callback would show up after this wait.
    sdk->WaitIdle();
    EXPECT_EQ(ordered->Calls(), std::vector<std::string>{});

    bridge->SetCallback(nullptr);
    for (const auto& r : Relays) {
        Fire(r);
        ExpectLogged(r);
    }
    // A successful login is not in the table, as it needs a user object instead of plain
    // arguments, so it is sent on its own.
    log.Sink().Clear();
    sdk->SendLoginSuccess(SecretUser());
    sdk->WaitIdle();
    EXPECT_EQ(log.Sink().Lines().size(), 1u);
    EXPECT_EQ(ordered->Calls(), std::vector<std::string>{});
    EXPECT_EQ(sdk->ListenerErrors(), std::vector<std::string>{});
}

TEST_F(CallBackTest, ABridgeErrorEndsTheRelayAndGoesBackToTheSdk) {
    Made()->SetCallback(ordered);
    // A login without a user, and a user bean whose getter fails: no line, no call.
    sdk->SendLoginSuccess(std::nullopt);
    sdk->WaitIdle();
    // The getter throws while the relay is still reading the user, so it must read the whole bean
    // before it logs or calls.
    java->Override("com.tarnwick.sdk.bean.SDKLoginUser", "getAge", JavaReply::Throw("java.lang.NoSuchMethodError", "getAge"));
    sdk->SendLoginSuccess(SecretUser());
    sdk->WaitIdle();
    EXPECT_EQ(Lines(), std::vector<std::string>{});
    EXPECT_EQ(ordered->Calls(), std::vector<std::string>{});
    auto errors = sdk->ListenerErrors();
    // Errors are listed in the order of sending: the missing user first, the failing getter
    // second.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("NullReferenceException"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("getAge"), std::string::npos) << Redact(errors[1]);
    EXPECT_FALSE(HoldsASecret(errors[1]));
    // The SDK's thread went on.
    sdk->Send("exit");
    sdk->WaitIdle();
    EXPECT_EQ(ordered->Calls(), std::vector<std::string>{"ExitGameCallBack(true)"});
}

TEST_F(CallBackTest, AnSdkThatCannotMakeItsLoginUserKeepsTheErrorAndGoesOn) {
    Made()->SetCallback(ordered);
    // The constructor fails on the SDK's side, before there is a user to pass on, so the relay is
    // not reached and the log line and the game's call both stay out.
    java->Override("com.tarnwick.sdk.bean.SDKLoginUser", "<init>",
                   JavaReply::Throw("java.lang.OutOfMemoryError", "login user"));
    sdk->SendLoginSuccess(SecretUser());
    // Sent without waiting, so it follows directly behind the failed login and must still be
    // delivered.
    sdk->Send("exit");
    sdk->WaitIdle();
    EXPECT_EQ(ordered->Calls(), std::vector<std::string>{"ExitGameCallBack(true)"});
    EXPECT_EQ(sdk->ListenerErrors(), std::vector<std::string>{"java.lang.OutOfMemoryError: login user"});
}

// Drops itself from the bridge inside its call, leaving the relay the only owner.
class LeavingCallback : public RecordingCallback {
public:
    void PayCallBack(PayState state, const Message& message) override {
        RecordingCallback::PayCallBack(state, message);
        // The bridge lets go of this object here. The relay must hold its own shared_ptr until the
        // call returns, or the object would be destroyed inside its own method.
        Bridge::Instance()->SetCallback(nullptr);
    }
};

TEST_F(CallBackTest, AGameCallbackMayDropItselfWhileItIsCalled) {
    auto leaving = std::make_shared<LeavingCallback>();
    std::weak_ptr<LeavingCallback> watch = leaving;
    // Moved, because a strong reference left in the test would keep watch from expiring.
    Made()->SetCallback(std::move(leaving));
    sdk->Send("paySuccess", {"o-1"});
    sdk->WaitIdle();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(Lines(), std::vector<std::string>{"支付成功 , orderId : o-1"});  // logged after the call
    EXPECT_EQ(sdk->ListenerErrors(), std::vector<std::string>{});
}

TEST_F(CallBackTest, SetCallbackInALoopWhileTheSdkThreadFiresLosesNoResult) {
    auto bridge = Made();
    std::vector<std::shared_ptr<RecordingCallback>> callbacks{game};
    for (int i = 0; i < 50; ++i) callbacks.push_back(std::make_shared<RecordingCallback>());
    // Set before the thread starts, so that no result can arrive while there is no callback.
    bridge->SetCallback(game);
    constexpr int results = 300;
    std::thread firing([&] {
        // Even numbers send exit and odd ones logoutSuccess, 150 of each; both make one game call
        // and one log line.
        for (int i = 0; i < results; ++i) sdk->Send(i % 2 ? "logoutSuccess" : "exit");
    });
    for (int round = 0; round < 4; ++round) {
        for (const auto& c : callbacks) bridge->SetCallback(c);
    }
    // Join first: once the thread has ended, all 300 results are sent, and the wait then covers
    // them all.
    firing.join();
    sdk->WaitIdle();
    size_t reported = 0;
    // Which callback gets a result depends on timing, so only the sum over all 51 is certain.
    for (const auto& c : callbacks) reported += c->Calls().size();
    EXPECT_EQ(reported, static_cast<size_t>(results));
    EXPECT_EQ(Lines().size(), static_cast<size_t>(results));
    EXPECT_EQ(sdk->ListenerErrors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace Plugins::Tests
