// A session over a KService client notices a dead peer: over real UDP on 127.0.0.1
// (port 0) through a relay, against a KService server, on one virtual clock. Every way
// the peer can go away ends every waiting call with an error within the transport's
// time-out, and the server frees its channel too.
#include <gtest/gtest.h>

#include "support/udp_relay.h"
#include "network/frame/message_frame.h"
#include "network/net_session.h"
#include "network/pending_rpc.h"
#include "network/session_service.h"
#include "test_messages.h"
#include "tessel_rig.h"

namespace Tessel::Transport::Testing {
namespace {

using Main::Network::MessageFrame;
using Main::Network::NetSession;
using Main::Network::OpcodeTypeMap;
using Main::Network::ResponseTask;
using Norq::Tests::UdpRelay;
namespace Op = Hotfix::Opcodes;

// Reduces a finished or waiting task to one comparable string. GetResult rethrows what the task
// failed with, so a socket failure gives its code, such as "10053"; an exception of another type
// is not caught here and fails the test.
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

// Sets no rpcid; the keep-alive test reads the id for its answer from the frame that reaches the
// server.
std::shared_ptr<Hotfix::C2G_Login> Login(const std::string& account) {
    auto login = std::make_shared<Hotfix::C2G_Login>();
    login->set_account(account);
    return login;
}

// Both ends and the relay in one object, driven by RunFor. Both services read `now` through a
// lambda that holds `this`, so the rig has to stay at one address while they live.
struct Rig {
    TransportLog log;
    uint64_t now = 0;
    std::shared_ptr<KService> server;
    Events serverEvents;
    std::unique_ptr<UdpRelay> relay;
    std::shared_ptr<KService> transport;
    std::shared_ptr<NetSession> session;
    std::vector<std::string> events;
    Norq::XRandom serverSend = Norq::XRandom(static_cast<uint64_t>(static_cast<int64_t>(MessageFrame::DefaultMaskSeed)));

    Rig() {
        // The opcode map is static state, reset before and after each rig so that one test's
        // entries do not reach the next.
        OpcodeTypeMap::ResetForTests();
        KService::Settings settings;
        settings.Clock = [this] { return now; };
        settings.IdSource = CountingIds(100);
        server = std::make_shared<KService>(settings);
        serverEvents.Attach(*server);
        // Port 0 lets the system pick a free port, so the relay can only be built after this call,
        // once LocalPort is known.
        server->StartServer(IPEndPoint(IPAddress::Loopback, 0));
        relay = std::make_unique<UdpRelay>(server->LocalPort());
        // The same settings now serve the client: it keeps the shared clock but drops the counting
        // ids, which stay with the server.
        settings.IdSource = nullptr;
        transport = std::make_shared<KService>(settings);
        session = std::make_shared<NetSession>(transport);
        session->SetHandle(System::TypeOf<Hotfix::C2G_Login>(), Op::C2G_Login);
        session->SetHandle(System::TypeOf<Hotfix::G2C_Login>(), Op::G2C_Login);
        // Adding to the current delegate keeps handlers that are already attached; setting the
        // lambda alone would replace them.
        session->SetOnConnectEvent(session->OnConnectEvent() + System::Action<>([this] { events.push_back("connect"); }));
        session->SetOnDisconnectEvent(
            session->OnDisconnectEvent() + System::Action<>([this] { events.push_back("disconnect"); }));
        session->SetOnConnectErrorEvent(
            session->OnConnectErrorEvent() + System::Action<>([this] { events.push_back("error"); }));
    }
    ~Rig() {
        // `events` is declared after `session` and so is destroyed before it. Disposing here lets
        // a handler that still fires write to a live vector.
        session->Dispose();
        OpcodeTypeMap::ResetForTests();
    }
    // 5 ms of virtual time per step; false when `done` still fails after `limitMs`.
    template <class F>
    bool RunFor(uint64_t limitMs, F&& done) {
        // `done` is tested before the first step and again after the last: a limit of 100 allows
        // 20 steps, and a condition that already holds costs no virtual time.
        for (uint64_t waited = 0; !done(); waited += 5) {
            if (waited >= limitMs) return false;
            now += 5;
            // The first pump hands the client what the server sent in the previous step; the
            // second carries what Tick just sent to the server before its update. A request thus
            // arrives within one step, and its reply in the next.
            relay->Pump();
            session->Tick();
            relay->Pump();
            server->LateUpdate();
        }
        return true;
    }
    // Id of the first channel the server accepted, cut from its event line after the seven
    // characters of "accept ": "accept 100" gives 100. Returns 0 when nothing was accepted.
    uint32_t AcceptedId() const {
        for (const auto& line : serverEvents.seen) {
            if (line.starts_with("accept ")) return static_cast<uint32_t>(std::stoul(line.substr(7)));
        }
        return 0;
    }
};

// ServerStops and PathSilent strike an established connection; the other two keep the handshake
// from ever completing.
enum class Cut { ServerStops, PortRefuses, PathSilent, HandshakeUnanswered };

struct LivenessCase {
    const char* name;
    Cut cut;
    const char* connect;  // the connect's outcome
    uint64_t limitMs;     // from the cut to the last call failing
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const LivenessCase& c, std::ostream* os) { *os << c.name; }

class SessionOverTesselLiveness : public ::testing::TestWithParam<LivenessCase> {};

TEST_P(SessionOverTesselLiveness, EveryWaitingCallFailsWithinTheTimeOut) {
    const LivenessCase& c = GetParam();
    Rig rig;
    const bool connectFirst = c.cut == Cut::ServerStops || c.cut == Cut::PathSilent;
    // Has to come before Connect, or the first handshake request could still get through.
    if (c.cut == Cut::HandshakeUnanswered) rig.relay->SetSilent(true);
    const uint16_t port = c.cut == Cut::PortRefuses ? UdpRelay::RefusingPort() : rig.relay->Port();
    auto connect = rig.session->Connect("127.0.0.1", port);
    EXPECT_EQ(OutcomeOf(connect), "pending") << "nothing has answered yet";
    EXPECT_TRUE(rig.events.empty());
    if (connectFirst) {
        ASSERT_TRUE(rig.RunFor(2000, [&] { return connect.IsCompleted(); }));
        ASSERT_EQ(OutcomeOf(connect), "ok");
    }
    std::vector<ResponseTask> calls;
    // In the two handshake cases these calls are made while the connect is still pending, so they
    // must fail along with it.
    for (int i = 0; i < 100; ++i) calls.push_back(rig.session->Call(Login("call " + std::to_string(i))));
    if (connectFirst) {
        // Shows that all the calls reached the server before the cut. The test never answers them,
        // so all 100 are still pending.
        ASSERT_TRUE(rig.RunFor(2000, [&] { return rig.serverEvents.messages.size() == 100; }));
        EXPECT_EQ(rig.session->PendingCount(), 100u);
    }

    // No time has passed yet in the handshake cases, so there the limit covers the whole
    // handshake.
    const uint64_t cutAt = rig.now;
    if (c.cut == Cut::ServerStops) rig.server->Dispose();
    if (c.cut == Cut::PathSilent) rig.relay->SetSilent(true);
    const auto allFailed = [&] {
        return std::all_of(calls.begin(), calls.end(), [](const ResponseTask& t) { return t.IsCompleted(); });
    };
    // Runs up to a second past the limit, so that a late failure is measured by the next check
    // instead of only ending the wait.
    ASSERT_TRUE(rig.RunFor(c.limitMs + 1000, allFailed)) << rig.session->PendingCount() << " calls still wait";
    EXPECT_LE(rig.now - cutAt, c.limitMs);
    // The calls end with 10053 whatever the cut, while a connect that never completed reports its
    // own code, 10050.
    for (const auto& call : calls) EXPECT_EQ(OutcomeOf(call), "10053");
    EXPECT_EQ(OutcomeOf(connect), c.connect);
    EXPECT_EQ(rig.session->PendingCount(), 0u);
    EXPECT_FALSE(rig.session->IsConnect());
    EXPECT_TRUE(rig.session->IsNetworkError());
    // Comparing the whole list also proves that no event is raised twice and that "connect" is
    // absent when the handshake failed.
    const std::vector<std::string> expected =
        connectFirst ? std::vector<std::string>{"connect", "error", "disconnect"}
                     : std::vector<std::string>{"error", "disconnect"};
    EXPECT_EQ(rig.events, expected);

    if (c.cut == Cut::PathSilent) {
        // The server hears nothing either: its channel fails the same way and frees its id.
        const uint32_t id = rig.AcceptedId();
        // The server's own receive time-out runs on the same clock, so its channel should go at
        // about the same time; Get returns null once the id is free.
        ASSERT_TRUE(rig.RunFor(1000, [&] { return rig.server->Get(id) == nullptr; }));
        EXPECT_EQ(rig.serverEvents.seen.back(), "closed " + std::to_string(id));
        EXPECT_NE(std::find(rig.serverEvents.seen.begin(), rig.serverEvents.seen.end(),
                            "error " + std::to_string(id) + " 10060"),
                  rig.serverEvents.seen.end());
    }
}

// Limits count from the cut. The handshake cases allow one resend interval beyond the time-out,
// and PathSilent allows 20 ms, four steps of RunFor.
INSTANTIATE_TEST_SUITE_P(
    Cuts, SessionOverTesselLiveness,
    ::testing::Values(
        // The stopping server's Disconnect datagrams arrive at once.
        LivenessCase{"ServerStops", Cut::ServerStops, "ok", 100},
        LivenessCase{"PortRefuses", Cut::PortRefuses, "10050", KChannel::HandshakeTimeout + KChannel::HandshakeInterval},
        LivenessCase{"PathSilent", Cut::PathSilent, "ok", KChannel::ReceiveTimeout + 20},
        LivenessCase{"HandshakeUnanswered", Cut::HandshakeUnanswered, "10050",
                     KChannel::HandshakeTimeout + KChannel::HandshakeInterval}),
    [](const ::testing::TestParamInfo<LivenessCase>& info) { return std::string(info.param.name); });

TEST(SessionOverTesselKeepAlive, AnIdleLinkStaysUpOnBothEndsAndStillAnswers) {
    Rig rig;
    auto connect = rig.session->Connect("127.0.0.1", rig.relay->Port());
    ASSERT_TRUE(rig.RunFor(2000, [&] { return connect.IsCompleted(); }));
    ASSERT_EQ(OutcomeOf(connect), "ok");
    // A minute without a message either way: the keep-alives are all that moves.
    rig.RunFor(60000, [] { return false; });
    // The predicate above never holds, so the full 60,000 ms have passed in 12,000 steps; its
    // false result is expected and ignored.
    EXPECT_TRUE(rig.session->IsConnect());
    EXPECT_EQ(rig.events, (std::vector<std::string>{"connect"}));
    auto call = rig.session->Call(Login("still here"));
    ASSERT_TRUE(rig.RunFor(2000, [&] { return rig.serverEvents.messages.size() == 1; }));
    Hotfix::C2G_Login request;
    const auto& frame = rig.serverEvents.messages[0];
    // The server end is a bare transport with no session, so the test decodes the request itself,
    // skipping the two bytes ahead of the message body.
    ASSERT_TRUE(request.ParseFromArray(frame.data() + 2, static_cast<int>(frame.size() - 2)));
    Hotfix::G2C_Login answer;
    // The copied rpcid is what pairs the answer with the waiting call.
    answer.set_rpcid(request.rpcid());
    rig.server->Send(rig.AcceptedId(), MessageFrame::Write(rig.serverSend, Op::G2C_Login, answer), 1);
    ASSERT_TRUE(rig.RunFor(2000, [&] { return call.IsCompleted(); }));
    EXPECT_EQ(OutcomeOf(call), "ok");
}

// The module's view of a server that does not exist: no connection is announced, only
// the failure at the handshake's limit.
TEST(SessionServiceOverTessel, ServerThatDoesNotAnswerIsNeverAnnouncedAsConnected) {
    TransportLog log;
    uint64_t now = 0;
    auto service = std::make_shared<Main::Network::SessionService>();
    // The factory and the clock hold `now` by reference, so `now` is declared before the service
    // and outlives it.
    service->SetProtocolFactory([&now] {
        KService::Settings settings;
        settings.Clock = [&now] { return now; };
        return std::make_shared<KService>(settings);
    });
    service->InitNetSession();
    service->SetIsLoginServer(true);
    std::vector<std::string> seen;
    service->OnConnectOrDisconnect()->AddListener(
        System::Action<bool>([&](bool up) { seen.push_back(up ? "true" : "false"); }));
    service->OnConnectError()->AddListener(System::Action<>([&] { seen.push_back("error"); }));
    auto connect = service->Connect("127.0.0.1", UdpRelay::RefusingPort());
    // Each pass ticks before it advances the clock, so the last tick here still sees a time below
    // HandshakeTimeout and the connect must be pending.
    for (; now < KChannel::HandshakeTimeout && !connect.IsCompleted(); now += 10) service->Tick();
    EXPECT_EQ(OutcomeOf(connect), "pending");
    EXPECT_TRUE(seen.empty());
    // Carries on from the same `now`, so its first tick is the first one at or past the time-out.
    for (; now < KChannel::HandshakeTimeout + 1000 && !connect.IsCompleted(); now += 10) service->Tick();
    EXPECT_EQ(OutcomeOf(connect), "10050");
    EXPECT_EQ(seen, (std::vector<std::string>{"error", "false"}));
    EXPECT_FALSE(service->IsConnect());
    // Disposed while `seen` still exists, since the listeners write to it and it would be
    // destroyed before the service.
    service->Dispose();
}

}  // namespace
}  // namespace Tessel::Transport::Testing
