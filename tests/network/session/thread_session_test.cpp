// The session and its service over the worker-thread KCP transport, against the demo
// game server on 127.0.0.1 and the steady clock. The transport hands its notices over
// at the next Tick, so these pin what the session makes of notices that come later
// than the main-thread transport's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "demo/server/demo_game_server.h"
#include "network/base/opcode_type_map.h"
#include "network/net_session.h"
#include "network/session_service.h"
#include "network/transport/kcp_network_server_in_thread.h"
#include "platform/log/engine_log.h"
#include "session_fixture.h"
#include "toolbox/log/norq_log.h"

namespace {

using namespace Norq::Tests;
using Main::Network::KcpNetworkServerInThread;
using Main::Network::NetSession;
using Main::Network::OpcodeTypeMap;
using Main::Network::SessionService;

// A worker error on demand: the next tick of the client raises.
class FaultyTransport : public KcpNetworkServerInThread {
public:
    ~FaultyTransport() override { EndWorker(); }
    std::atomic<bool> fail{false};

protected:
    void TickClient() override {
        if (fail.exchange(false)) throw System::InvalidOperationException("injected");
        KcpNetworkServerInThread::TickClient();
    }
};

// Runs `beforeConnect` inside CreateConnect: after the session has reset its streams
// for the new attempt, before the transport has taken it.
class GapTransport : public KcpNetworkServerInThread {
public:
    ~GapTransport() override { EndWorker(); }
    std::function<void()> beforeConnect;
    void CreateConnect(const std::string& host, uint16_t port) override {
        if (auto hook = std::exchange(beforeConnect, nullptr)) hook();
        KcpNetworkServerInThread::CreateConnect(host, port);
    }
};

class ThreadSession : public ::testing::Test {
protected:
    void SetUp() override {
        OpcodeTypeMap::ResetForTests();
        Norq::Game::NorqLog::Reset();
        server.Start(0);
    }

    // The steady clock runs on: step with a millisecond's pause, at most five seconds.
    template <class P>
    bool RunUntil(P done, const std::function<void()>& tick) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            server.Tick();
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    Norq::Platform::ScopedLogCapture log;
    Norq::Demo::DemoGameServer server;
    Trace trace;
};

// ---- The session ----------------------------------------------------------------------

class ThreadNetSession : public ThreadSession {
protected:
    void SetUp() override {
        ThreadSession::SetUp();
        transport = std::make_shared<FaultyTransport>();
        session = std::make_shared<NetSession>(transport);
        RegisterMessages(*session);
        trace.Follow(*session);
    }
    void TearDown() override { session->Dispose(); }

    template <class P>
    bool RunUntil(P done) {
        return ThreadSession::RunUntil(done, [this] { session->Tick(); });
    }
    bool Connected() {
        trace.Watch("connect", session->Connect("127.0.0.1", server.Port()));
        return RunUntil([&] { return trace.connects.back().IsCompleted() && !server.Connections().empty(); });
    }

    std::shared_ptr<FaultyTransport> transport;
    std::shared_ptr<NetSession> session;
};

TEST_F(ThreadNetSession, CallIsAnsweredThroughTheWorker) {
    ASSERT_TRUE(Connected());
    trace.Watch("login", session->Call(Login("alice")));
    ASSERT_TRUE(RunUntil([&] { return trace.lines.size() == 3; }));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "connect", "login:ok"}));
    EXPECT_EQ(std::static_pointer_cast<Hotfix::G2C_Login>(trace.calls.back().Result())->userid(), 10001);
}

TEST_F(ThreadNetSession, DisconnectDuringTheHandshakeFailsTheWaitingCallAtTheNextTick) {
    // The server is not ticked: the handshake cannot complete.
    trace.Watch("connect", session->Connect("127.0.0.1", server.Port()));
    trace.Watch("a", session->Call(Login()));
    session->Disconnect();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:10050"}));
    ASSERT_TRUE(ThreadSession::RunUntil([&] { return trace.lines.size() == 3; }, [this] { session->Tick(); }));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:10050", "a:10053", "disconnect"}));
}

// The end asked for by Disconnect comes at a later Tick; a Connect before it ends the
// old attempt first, so its call fails instead of waiting through the new one, and the
// late end does not cut the new attempt short.
TEST_F(ThreadNetSession, ConnectRightAfterDisconnectEndsTheOldAttemptFirst) {
    ASSERT_TRUE(Connected());
    server.HoldResponses(true);
    trace.Watch("a", session->Call(Login("a")));
    ASSERT_TRUE(RunUntil([&] { return server.HeldCount() == 1; }));
    session->Disconnect();
    trace.Watch("again", session->Connect("127.0.0.1", server.Port()));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "connect", "a:10053", "disconnect"}));
    ASSERT_TRUE(RunUntil([&] { return trace.connects.back().IsCompleted() && server.Connections().size() == 1; }));
    server.HoldResponses(false);
    trace.Watch("b", session->Call(Login("b")));
    ASSERT_TRUE(RunUntil([&] { return trace.calls.back().IsCompleted(); }));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "connect", "a:10053", "disconnect", "again:ok",
                                                     "connect", "b:ok"}));
    EXPECT_TRUE(session->IsConnect());
}

TEST_F(ThreadNetSession, InjectedWorkerErrorFailsTheWaitingCall) {
    ASSERT_TRUE(Connected());
    server.HoldResponses(true);
    trace.Watch("a", session->Call(Login()));
    ASSERT_TRUE(RunUntil([&] { return server.HeldCount() == 1; }));
    transport->fail = true;
    ASSERT_TRUE(RunUntil([&] { return trace.lines.size() == 5; }));
    // The end first, then the error, as the transport hands them over.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "connect", "a:10053", "disconnect", "error"}));
    EXPECT_FALSE(session->IsConnect());
    EXPECT_TRUE(session->IsNetworkError());
}

// After an error that leaves the link up (a frame the link refuses), a frame the old
// link still brings must not draw from the receive stream the next attempt starts with,
// even one the worker takes while the session's Connect has reset the streams and the
// transport has not yet taken the new attempt.
TEST_F(ThreadSession, FrameOfAFailedLinkDuringTheReconnectLeavesTheNewStreamsAlone) {
    Hotfix::NoticeHandler::Texts().clear();
    auto transport = std::make_shared<GapTransport>();
    auto session = std::make_shared<NetSession>(transport);
    RegisterMessages(*session);
    trace.Follow(*session);
    std::atomic<int> unmasked{0};
    const auto decode = transport->OnGetOpcode();
    transport->SetOnGetOpcode(System::Func<uint16_t, uint16_t>([decode, &unmasked](uint16_t masked) {
        const uint16_t opcode = decode(masked);
        ++unmasked;
        return opcode;
    }));
    const auto tick = [&] { session->Tick(); };
    trace.Watch("connect", session->Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(RunUntil([&] { return trace.connects.back().IsCompleted() && server.Connections().size() == 1; }, tick));
    const int oldLink = server.Connections().front();

    transport->Send(std::vector<uint8_t>(transport->MaxFrameSize() + 1, 0x01));
    ASSERT_TRUE(RunUntil([&] { return session->IsNetworkError(); }, tick));
    EXPECT_TRUE(transport->IsLinkUp());

    transport->beforeConnect = [&] {
        Norq::Demo::G2C_Notice late;
        late.set_text("old link");
        server.Push(oldLink, late);
        const int before = unmasked.load();
        // Long enough for the frame to cross loopback and reach the worker.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (unmasked.load() == before && std::chrono::steady_clock::now() < end) {
            server.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    trace.Watch("again", session->Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(RunUntil(
        [&] {
            return trace.connects.back().IsCompleted() && server.Connections().size() == 1 &&
                   server.Connections().front() != oldLink;
        },
        tick));
    EXPECT_EQ(OutcomeOf(trace.connects.back()), "ok");
    Norq::Demo::G2C_Notice fresh;
    fresh.set_text("new link");
    server.Push(server.Connections().front(), fresh);
    ASSERT_TRUE(RunUntil([&] { return !Hotfix::NoticeHandler::Texts().empty() || !session->IsConnect(); }, tick));
    EXPECT_EQ(Hotfix::NoticeHandler::Texts(), (std::vector<std::string>{"new link"}));
    EXPECT_TRUE(session->IsConnect());
    session->Dispose();
}

// A frame of the live link the worker has taken as current but not yet unmasked when
// the main thread runs Disconnect and Connect back to back: it is unmasked before the
// Disconnect goes through, or dropped, never drawn from the new attempt's stream.
TEST_F(ThreadSession, DisconnectAndConnectWhileTheWorkerUnmasksLeaveTheNewStreamsAlone) {
    Hotfix::NoticeHandler::Texts().clear();
    auto transport = std::make_shared<KcpNetworkServerInThread>();
    std::atomic<bool> armed{false}, entered{false}, disconnecting{false}, release{false};
    // Added before the session's own decode, so it holds the worker past its checks.
    // It lets go when the main thread is done, or a while after the main thread starts
    // its Disconnect (which may wait for the worker).
    transport->SetOnGetOpcode(System::Func<uint16_t, uint16_t>([&](uint16_t masked) {
        if (!armed.exchange(false)) return masked;
        entered = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto waitFrom = end;
        while (!release && std::chrono::steady_clock::now() < std::min(end, waitFrom)) {
            if (disconnecting && waitFrom == end) waitFrom = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return masked;
    }));
    auto session = std::make_shared<NetSession>(transport);
    RegisterMessages(*session);
    trace.Follow(*session);
    const auto tick = [&] { session->Tick(); };
    trace.Watch("connect", session->Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(RunUntil([&] { return trace.connects.back().IsCompleted() && server.Connections().size() == 1; }, tick));
    const int oldLink = server.Connections().front();

    armed = true;
    Norq::Demo::G2C_Notice late;
    late.set_text("old link");
    server.Push(oldLink, late);
    ASSERT_TRUE(RunUntil([&] { return entered.load(); }, [] {}));
    disconnecting = true;
    session->Disconnect();
    trace.Watch("again", session->Connect("127.0.0.1", server.Port()));
    release = true;
    ASSERT_TRUE(RunUntil(
        [&] {
            return trace.connects.back().IsCompleted() && server.Connections().size() == 1 &&
                   server.Connections().front() != oldLink;
        },
        tick));
    Norq::Demo::G2C_Notice fresh;
    fresh.set_text("new link");
    server.Push(server.Connections().front(), fresh);
    ASSERT_TRUE(RunUntil([&] { return !Hotfix::NoticeHandler::Texts().empty() || !session->IsConnect(); }, tick));
    EXPECT_EQ(Hotfix::NoticeHandler::Texts(), (std::vector<std::string>{"new link"}));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "connect", "disconnect", "again:ok", "connect"}));
    EXPECT_TRUE(session->IsConnect());
    session->Dispose();
}

// ---- The service ----------------------------------------------------------------------

class ThreadSessionService : public ThreadSession {
protected:
    void SetUp() override {
        ThreadSession::SetUp();
        service = std::make_shared<SessionService>();
        service->SetProtocolFactory([this] {
            ++transports;
            return std::make_shared<KcpNetworkServerInThread>();
        });
        service->OnConnectOrDisconnect()->AddListener(
            System::Action<bool>([this](bool up) { trace.Add(up ? "true" : "false"); }));
        service->OnConnectError()->AddListener(System::Action<>([this] { trace.Add("error"); }));
        service->InitNetSession();
        RegisterMessages(*service->Session());
    }
    void TearDown() override { service->Dispose(); }

    template <class P>
    bool RunUntil(P done) {
        return ThreadSession::RunUntil(done, [this] { service->Tick(); });
    }
    bool Connect(const std::string& name = "connect") {
        trace.Watch(name, service->Connect("127.0.0.1", server.Port()));
        return RunUntil([&] { return trace.connects.back().IsCompleted() && server.Connections().size() == 1; });
    }

    std::shared_ptr<SessionService> service;
    int transports = 0;
};

// The link ends with an error (an unregistered opcode: error 6, then the end, in one
// worker turn); the transport delivers the end first. A module that reconnects there
// stays connected: the error that follows belongs to the replaced attempt.
TEST_F(ThreadSessionService, ReconnectFromTheEndNoticeSurvivesTheErrorThatFollows) {
    ASSERT_TRUE(Connect());
    auto again = std::make_shared<bool>(true);  // the listener outlives this body
    service->OnConnectOrDisconnect()->AddListener(System::Action<bool>([this, again](bool up) {
        if (!up && std::exchange(*again, false)) {
            trace.Watch("reconnect", service->Connect("127.0.0.1", server.Port()));
        }
    }));
    server.SendFrame(server.Connections().front(), 9999, Norq::Demo::G2C_Notice());
    ASSERT_TRUE(RunUntil([&] { return trace.connects.size() == 2 && trace.connects.back().IsCompleted(); }));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "false", "reconnect:ok"}));
    EXPECT_TRUE(service->IsConnect());
    // The new link carries calls: its mask streams were not reset by the stale error.
    trace.Watch("login", service->Call(Login("carol")));
    ASSERT_TRUE(RunUntil([&] { return trace.calls.back().IsCompleted(); }));
    EXPECT_EQ(trace.lines.back(), "login:ok");
}

TEST_F(ThreadSessionService, DisconnectEndsTheLinkOnceAndConnectWorksOnAFreshWorker) {
    ASSERT_TRUE(Connect());
    service->Disconnect();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "false"}));
    ASSERT_TRUE(RunUntil([&] { return server.Connections().empty(); }));
    ASSERT_TRUE(Connect("again"));
    EXPECT_EQ(transports, 2);
    trace.Watch("login", service->Call(Login("dave")));
    ASSERT_TRUE(RunUntil([&] { return trace.calls.back().IsCompleted(); }));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "false", "again:ok", "login:ok"}));
}

}  // namespace
