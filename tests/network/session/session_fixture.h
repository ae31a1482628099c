#pragma once
// A scripted transport for the session tests, a handler base as the hot-update module
// writes one, and a trace of what the session tells its callers.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/base/network_protocol.h"
#include "network/frame/message_frame.h"
#include "network/net_session.h"
#include "network/pending_rpc.h"
#include "platform/core/exceptions.h"
#include "test_messages.h"

namespace Norq::Tests {

using Main::Network::MessageFrame;
using Main::Network::ResponseTask;

inline Norq::XRandom DefaultStream() {
    return Norq::XRandom(static_cast<uint64_t>(static_cast<int64_t>(MessageFrame::DefaultMaskSeed)));
}

// A transport the test drives by hand. It plays the server's mask streams too: what
// the session sends is unmasked on arrival, and delivered frames are masked as the
// server would. Like the KCP transport it reports the end of an open attempt on
// Disconnect, unless told to stay silent as the worker transport does.
class FakeProtocol : public Main::Network::Base::INetworkProtocol {
public:
    ConnectHandler OnConnect() const override { return onConnect_; }
    void SetOnConnect(ConnectHandler h) override { onConnect_ = std::move(h); }
    ErrorHandler OnError() const override { return onError_; }
    void SetOnError(ErrorHandler h) override { onError_ = std::move(h); }
    ResponseHandler OnResponse() const override { return onResponse_; }
    void SetOnResponse(ResponseHandler h) override { onResponse_ = std::move(h); }
    DisconnectedHandler OnDisconnected() const override { return onDisconnected_; }
    void SetOnDisconnected(DisconnectedHandler h) override { onDisconnected_ = std::move(h); }
    GetOpcodeHandler OnGetOpcode() const override { return onGetOpcode_; }
    void SetOnGetOpcode(GetOpcodeHandler h) override { onGetOpcode_ = std::move(h); }

    void Send(std::span<const uint8_t> frame) override {
        sent.emplace_back(frame.begin(), frame.end());
        sentOpcodes.push_back(MessageFrame::Unmask(serverReceive, MessageFrame::MaskedOpcode(frame)));
    }
    size_t MaxFrameSize() const override { return maxFrame; }
    void CreateConnect(const std::string& host, uint16_t port) override {
        connects.emplace_back(host, port);
        if (onCreateConnect) onCreateConnect();
        attemptOpen = true;
        // A new attempt is a new connection for the server: fresh streams.
        serverSend = DefaultStream();
        serverReceive = DefaultStream();
    }
    void Disconnect() override {
        ++disconnects;
        if (reportsEnd && attemptOpen) End();
    }
    void Tick() override {
        ++ticks;
        if (onTick) onTick();
    }
    void Dispose() override {
        ++disposes;
        Disconnect();
        onConnect_ = nullptr;
        onError_ = nullptr;
        onResponse_ = nullptr;
        onDisconnected_ = nullptr;
    }

    // Notices as a transport raises them.
    void Up() {
        if (auto h = onConnect_) h();
    }
    void Error(int32_t code, const std::string& text = "broken") {
        if (auto h = onError_) h(code, text);
    }
    void End() {
        attemptOpen = false;
        if (auto h = onDisconnected_) h();
    }
    // A frame from the server, read as every transport reads one.
    void Deliver(uint16_t opcode, const google::protobuf::Message& message) {
        std::vector<uint8_t> frame = MessageFrame::Write(serverSend, opcode, message);
        GetOpcodeHandler getOpcode = onGetOpcode_;
        auto received = MessageFrame::Read(frame, [&](uint16_t masked) { return getOpcode(masked); });
        if (auto h = onResponse_) h(received.message, *received.info);
    }
    void Answer(int32_t rpcId, int64_t userId = 0) {
        Hotfix::G2C_Login response;
        response.set_rpcid(rpcId);
        response.set_userid(userId);
        Deliver(Hotfix::Opcodes::G2C_Login, response);
    }
    // The RpcId of the i-th frame sent (a C2G_Login).
    int32_t SentRpcId(size_t i) const {
        Hotfix::C2G_Login login;
        EXPECT_TRUE(login.ParseFromArray(sent.at(i).data() + 2, static_cast<int>(sent.at(i).size() - 2)));
        return login.rpcid();
    }

    bool reportsEnd = true;
    bool attemptOpen = false;
    size_t maxFrame = 1 << 20;
    std::function<void()> onTick;
    std::function<void()> onCreateConnect;  // runs inside CreateConnect (may raise)
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint16_t> sentOpcodes;
    std::vector<std::pair<std::string, uint16_t>> connects;
    int disconnects = 0;
    int disposes = 0;
    int ticks = 0;
    Norq::XRandom serverSend = DefaultStream();
    Norq::XRandom serverReceive = DefaultStream();

private:
    ConnectHandler onConnect_;
    ErrorHandler onError_;
    ResponseHandler onResponse_;
    DisconnectedHandler onDisconnected_;
    GetOpcodeHandler onGetOpcode_;
};

// "ok", the socket error number, or the error's kind name; "pending" while it waits.
template <class Task>
std::string OutcomeOf(const Task& task) {
    if (!task.IsCompleted()) return "pending";
    try {
        task.GetAwaiter().GetResult();
        return "ok";
    } catch (const System::SocketException& e) {
        return std::to_string(e.ErrorCode());
    } catch (const System::Exception& e) {
        return e.GetType() ? e.GetType()->Name() : "error";
    }
}

// A trace of outcomes and events, in the order they happen.
struct Trace {
    std::vector<std::string> lines;
    // Tasks stay here so a continuation never owns the promise it is stored in.
    std::deque<ResponseTask> calls;
    std::deque<Norq::Game::ValueTask<>> connects;

    void Add(std::string line) { lines.push_back(std::move(line)); }
    void Watch(std::string name, ResponseTask task, std::function<void()> then = {}) {
        calls.push_back(std::move(task));
        ResponseTask* t = &calls.back();
        t->GetAwaiter().OnCompleted([this, t, name, then] {
            Add(name + ":" + OutcomeOf(*t));
            if (then) then();
        });
    }
    void Watch(std::string name, Norq::Game::ValueTask<> task, std::function<void()> then = {}) {
        connects.push_back(std::move(task));
        Norq::Game::ValueTask<>* t = &connects.back();
        t->GetAwaiter().OnCompleted([this, t, name, then] {
            Add(name + ":" + OutcomeOf(*t));
            if (then) then();
        });
    }
    // The session's three events.
    void Follow(Main::Network::NetSession& s) {
        s.SetOnConnectEvent(s.OnConnectEvent() + System::Action<>([this] { Add("connect"); }));
        s.SetOnDisconnectEvent(s.OnDisconnectEvent() + System::Action<>([this] { Add("disconnect"); }));
        s.SetOnConnectErrorEvent(s.OnConnectErrorEvent() + System::Action<>([this] { Add("error"); }));
    }
};

inline std::shared_ptr<Hotfix::C2G_Login> Login(const std::string& account = "tester") {
    auto login = std::make_shared<Hotfix::C2G_Login>();
    login->set_account(account);
    return login;
}

// Registers the demo-shaped messages on a session (login pair and notice).
void RegisterMessages(Main::Network::NetSession& session);

}  // namespace Norq::Tests

// A module's generic handler base, and a notice handler that records, or raises on
// the text "raise".
namespace Hotfix {
template <class T>
class AMHandler : public Main::Network::ANetMessageHandle {
    NORQ_GENERIC_OBJECT(AMHandler)
public:
    void InitMessage(const std::shared_ptr<google::protobuf::Message>& message) override {
        Run(std::static_pointer_cast<T>(message));
    }
    virtual void Run(std::shared_ptr<T> message) = 0;
    static void NorqBuild(System::TypeBuilder<AMHandler>& b) { b.template Base<Main::Network::ANetMessageHandle>(); }
};
const System::Type* AMHandlerDefinition();
}  // namespace Hotfix
NORQ_GENERIC_TYPE(Hotfix::AMHandler, Hotfix::AMHandlerDefinition)

namespace Hotfix {
class NoticeHandler : public AMHandler<G2C_Notice> {
    NORQ_OBJECT(NoticeHandler)
public:
    NoticeHandler() = default;
    void Run(std::shared_ptr<G2C_Notice> message) override;
    // Every text received, process-wide (the session makes the instance).
    static std::vector<std::string>& Texts();
};
}  // namespace Hotfix
