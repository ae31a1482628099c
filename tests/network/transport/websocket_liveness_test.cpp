// A session over the WebSocket transport notices a dead server: against the in-process
// wss server on 127.0.0.1, directly or through a TCP relay. Every way the server can go
// away ends every waiting call with an error; a quiet link that is alive stays up.
// Real time: the idle time-out is cut to a second here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "network/base/opcode_type_map.h"
#include "network/frame/message_frame.h"
#include "network/net_session.h"
#include "network/transport/websocket_network_server.h"
#include "platform/core/exceptions.h"
#include "platform/log/engine_log.h"
#include "support/tcp_relay.h"
#include "support/test_websocket_server.h"
#include "test_messages.h"
#include "toolbox/log/norq_log.h"

namespace {

using Main::Network::NetSession;
using Main::Network::OpcodeTypeMap;
using Main::Network::ResponseTask;
using Main::Network::WebsocketNetworkServer;
using Norq::Testing::TestWebSocketServer;
using Norq::Tests::TcpRelay;
namespace Op = Hotfix::Opcodes;

// Puts login calls in flight over a session, cuts the link in one of three ways and checks how the
// calls end, then checks that a link without traffic outlasts the idle time-out. Rig owns the
// chain from session to transport to relay to server. The session advances on the test thread
// through Tick, so results arrive only while RunFor is looping, and the relay is pumped by a
// thread of its own. This value is both the transport's idle time-out and the unit of the waits:
// ten times for the failures, three times for the quiet link.
constexpr std::chrono::milliseconds kIdle{1000};

// Turns a task into text that can be compared: "pending", "ok" or the socket error code. GetResult
// is reached only for a completed task, and an exception of another type passes through and fails
// the test.
template <class Task>
std::string OutcomeOf(const Task& task) {
    if (!task.IsCompleted()) return "pending";
    try {
        task.GetAwaiter().GetResult();
        return "ok";
    } catch (const System::SocketException& e) {
        return std::to_string(e.ErrorCode());
    }
}

struct Rig {
    Norq::Platform::ScopedLogCapture log;
    // Held by pointer so that a test can destroy the server while the rest of the rig lives on.
    // The relay below reads its port, so the server has to be declared first.
    std::unique_ptr<TestWebSocketServer> server = std::make_unique<TestWebSocketServer>();
    TcpRelay relay{server->Port()};
    std::shared_ptr<WebsocketNetworkServer> transport = std::make_shared<WebsocketNetworkServer>();
    std::shared_ptr<NetSession> session;
    std::vector<std::string> events;
    // The relay runs on its own thread: a test thread the machine leaves waiting must
    // not hold the pings and pongs back past the idle time-out.
    std::mutex relayMutex;
    std::atomic<bool> stopRelay{false};
    // The thread starts while the members are still being initialised, before the constructor's
    // body. The relay, the mutex and the flag it uses must therefore stay declared above it.
    std::thread relayPump{[this] {
        while (!stopRelay.load()) {
            {
                // The lock covers the pump but not the sleep, which leaves SetSilent a gap to get
                // in.
                std::lock_guard lock(relayMutex);
                relay.Pump();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }};

    Rig() {
        OpcodeTypeMap::ResetForTests();
        Norq::Game::NorqLog::Reset();
        // The certificate and the time-out are set before the tests call Connect, so the first
        // attempt already uses them.
        transport->TrustAnchorPem = server->CertificatePem();
        transport->IdleTimeout = kIdle;
        session = std::make_shared<NetSession>(transport);
        session->SetHandle(System::TypeOf<Hotfix::C2G_Login>(), Op::C2G_Login);
        session->SetHandle(System::TypeOf<Hotfix::G2C_Login>(), Op::G2C_Login);
        session->SetOnConnectEvent(session->OnConnectEvent() + System::Action<>([this] { events.push_back("connect"); }));
        session->SetOnDisconnectEvent(
            session->OnDisconnectEvent() + System::Action<>([this] { events.push_back("disconnect"); }));
        session->SetOnConnectErrorEvent(
            session->OnConnectErrorEvent() + System::Action<>([this] { events.push_back("error"); }));
    }
    ~Rig() {
        // The session goes first, while the relay still runs. The flag must be set before join, or
        // join would wait for ever, and a thread left unjoined would end the process when its
        // member is destroyed. This also runs when an ASSERT leaves a test early.
        session->Dispose();
        stopRelay = true;
        relayPump.join();
        OpcodeTypeMap::ResetForTests();
    }
    void SetSilent(bool silent) {
        std::lock_guard lock(relayMutex);
        relay.SetSilent(silent);
    }
    // Ticks until `done`, for at most `limit` of real time.
    template <class F>
    bool RunFor(std::chrono::milliseconds limit, F&& done) {
        // The condition is tested before the deadline, so one met by the last tick still counts
        // even if that tick ran past the limit.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            session->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static std::shared_ptr<Hotfix::C2G_Login> Login(int i) {
        auto login = std::make_shared<Hotfix::C2G_Login>();
        login->set_account("call " + std::to_string(i));
        return login;
    }
};

// ServerStops destroys the server, PortRefuses dials a closed port so that no link comes up, and
// PathSilent mutes the relay while the server object lives on.
enum class Cut { ServerStops, PortRefuses, PathSilent };

struct LivenessCase {
    const char* name;
    Cut cut;
    // The expected outcome of the connect task, which differs from that of the calls: with
    // PortRefuses the connect gives 10050 and the calls 10053.
    const char* connect;
};

void PrintTo(const LivenessCase& c, std::ostream* os) { *os << c.name; }

class SessionOverWebsocketLiveness : public ::testing::TestWithParam<LivenessCase> {};

TEST_P(SessionOverWebsocketLiveness, EveryWaitingCallFailsWithAnError) {
    const LivenessCase& c = GetParam();
    Rig rig;
    const bool connectFirst = c.cut != Cut::PortRefuses;
    auto connect = rig.session->Connect("127.0.0.1",
                                        c.cut == Cut::PortRefuses ? TestWebSocketServer::ClosedPort() : rig.relay.Port());
    if (connectFirst) {
        ASSERT_TRUE(rig.RunFor(std::chrono::seconds(5), [&] { return connect.IsCompleted(); }));
        ASSERT_EQ(OutcomeOf(connect), "ok");
    }
    std::vector<ResponseTask> calls;
    // With PortRefuses the session has not ticked yet, so these calls are made while the connect
    // is still pending and must fail along with it.
    for (int i = 0; i < 100; ++i) calls.push_back(rig.session->Call(Rig::Login(i)));
    if (connectFirst) {
        // Once the server holds all 100 requests and 100 calls are still pending, the cut hits
        // calls that were sent and not answered, not frames waiting to leave.
        ASSERT_TRUE(rig.RunFor(std::chrono::seconds(5), [&] { return rig.server->Received().size() == 100; }));
        EXPECT_EQ(rig.session->PendingCount(), 100u);
    }
    if (c.cut == Cut::ServerStops) rig.server.reset();
    if (c.cut == Cut::PathSilent) rig.SetSilent(true);
    const auto allFailed = [&] {
        return std::all_of(calls.begin(), calls.end(), [](const ResponseTask& t) { return t.IsCompleted(); });
    };
    // Within the idle time-out (with room for a busy machine), never for ever.
    ASSERT_TRUE(rig.RunFor(kIdle * 10, allFailed)) << rig.session->PendingCount() << " calls still wait";
    for (const auto& call : calls) EXPECT_EQ(OutcomeOf(call), "10053");
    EXPECT_EQ(OutcomeOf(connect), c.connect);
    EXPECT_EQ(rig.session->PendingCount(), 0u);
    EXPECT_FALSE(rig.session->IsConnect());
    // A link that never came up reports no "connect", but still ends with "error" and then
    // "disconnect".
    const std::vector<std::string> expected = connectFirst
                                                  ? std::vector<std::string>{"connect", "error", "disconnect"}
                                                  : std::vector<std::string>{"error", "disconnect"};
    // The stopping server drops its connections without a close frame: a broken link.
    EXPECT_EQ(rig.events, expected);
    EXPECT_TRUE(rig.session->IsNetworkError());
}

INSTANTIATE_TEST_SUITE_P(Cuts, SessionOverWebsocketLiveness,
                         ::testing::Values(LivenessCase{"ServerStops", Cut::ServerStops, "ok"},
                                           LivenessCase{"PortRefuses", Cut::PortRefuses, "10050"},
                                           LivenessCase{"PathSilent", Cut::PathSilent, "ok"}),
                         [](const ::testing::TestParamInfo<LivenessCase>& info) { return std::string(info.param.name); });

// The pings keep a quiet link alive for several idle time-outs.
TEST(SessionOverWebsocketKeepAlive, AQuietLinkStaysUpAndStillCarriesCalls) {
    Rig rig;
    auto connect = rig.session->Connect("127.0.0.1", rig.relay.Port());
    ASSERT_TRUE(rig.RunFor(std::chrono::seconds(5), [&] { return connect.IsCompleted(); }));
    ASSERT_EQ(OutcomeOf(connect), "ok");
    // The condition is never true, so this ticks for the full three seconds. The false it returns
    // is expected and ignored.
    rig.RunFor(kIdle * 3, [] { return false; });
    EXPECT_TRUE(rig.session->IsConnect());
    EXPECT_EQ(rig.events, (std::vector<std::string>{"connect"}));
    // A frame that reaches the server shows that the link still carries data, beyond the session
    // merely calling itself connected.
    rig.session->Send(Rig::Login(1));
    EXPECT_TRUE(rig.RunFor(std::chrono::seconds(5), [&] { return rig.server->Received().size() == 1; }));
}

}  // namespace
