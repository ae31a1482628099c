// The session service over the main-thread KCP transport, against the demo game server
// on 127.0.0.1, everything on one manual clock.
#include <gtest/gtest.h>

#include "container/provider/service_provider.h"
#include "container/provider/service_provider_service_extensions.h"
#include "container/registration/service_collection.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "demo/server/demo_game_server.h"
#include "network/base/opcode_type_map.h"
#include "network/kcp/udp_socket.h"
#include "network/net_session.h"
#include "network/session_service.h"
#include "network/transport/kcp_network_server_single_thread.h"
#include "platform/log/engine_log.h"
#include "session_fixture.h"
#include "toolbox/log/norq_log.h"

namespace {

using namespace Norq::Tests;
using Main::Network::KcpNetworkServerSingleThread;
using Main::Network::OpcodeTypeMap;
using Main::Network::SessionService;
namespace Op = Hotfix::Opcodes;

// Server, service and transports read one clock, now, so no timeout or resend falls due until Step
// moves it. Tests drive everything through Step or RunUntil and then compare trace.lines, which
// holds task outcomes and service events in the order they happened.
class SessionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpcodeTypeMap::ResetForTests();
        Norq::Game::NorqLog::Reset();
        Hotfix::NoticeHandler::Texts().clear();
        server.Start(0);
        service = std::make_shared<SessionService>();
        service->SetProtocolFactory([this] {
            ++transports;
            return std::make_shared<KcpNetworkServerSingleThread>([this] { return now; });
        });
        // The listeners sit on the service and not on a session: they are added before Init makes
        // one, and they still report after a Dispose followed by a second Init.
        service->OnConnectOrDisconnect()->AddListener(
            System::Action<bool>([this](bool up) { trace.Add(up ? "true" : "false"); }));
        service->OnConnectError()->AddListener(System::Action<>([this] { trace.Add("error"); }));
    }
    // Disposing here and not in the destructor matters because an end notice writes to trace,
    // which is declared last and so destroyed before service. Tests that have already disposed the
    // service rely on a second Dispose doing nothing.
    void TearDown() override { service->Dispose(); }

    // InitNetSession has to come first, since SetHandle raises NullReferenceException without a
    // session. Message classes are registered under their opcodes, the handler class under 0. A
    // second Init in one test needs OpcodeTypeMap::ResetForTests before it.
    void Init() {
        service->InitNetSession();
        service->SetHandle(System::TypeOf<Hotfix::C2G_Login>(), Op::C2G_Login);
        service->SetHandle(System::TypeOf<Hotfix::G2C_Login>(), Op::G2C_Login);
        service->SetHandle(System::TypeOf<Hotfix::G2C_Notice>(), Op::G2C_Notice);
        service->SetHandle(System::TypeOf<Hotfix::NoticeHandler>(), 0);
    }
    // The server ticks on both sides of the service: the first tick sends what the service can
    // read in this step, the second takes in what the service has just sent.
    void Step() {
        now += 10;
        server.Tick();
        service->Tick();
        server.Tick();
    }
    template <class P>
    bool RunUntil(P done, int rounds = 500) {
        // The condition is tested before a step, so one that already holds costs no time. With the
        // default of 500 rounds the clock moves by at most 500 * 10 = 5000.
        for (int i = 0; i < rounds && !done(); ++i) Step();
        return done();
    }
    // Port 0 stands for the demo server's own port. Waiting for the task alone is not enough,
    // because tests go on to use server.Connections().front(). A completed task may also have
    // failed; its outcome is in the trace.
    bool Connect(uint16_t port = 0) {
        trace.Watch("connect", service->Connect("127.0.0.1", port ? port : server.Port()));
        return RunUntil([&] { return trace.connects.back().IsCompleted() && !server.Connections().empty(); });
    }
    // Calls and waits for the answer; the response's UserId, or -1.
    int64_t Login(const std::string& account) {
        auto task = service->Call(Norq::Tests::Login(account));
        if (!RunUntil([&] { return task.IsCompleted(); })) return -1;
        auto response = std::static_pointer_cast<Hotfix::G2C_Login>(task.Result());
        return response ? response->userid() : -1;
    }

    Norq::Platform::ScopedLogCapture log;
    // Declared before server and service, whose clocks refer to it, so it outlives them.
    uint64_t now = 5000;
    Norq::Demo::DemoGameServer server{[this] { return now; }};
    std::shared_ptr<SessionService> service;
    int transports = 0;
    Trace trace;
};

TEST_F(SessionServiceTest, CallsAreAnsweredByTheDemoServer) {
    Init();
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(service->IsConnect());
    // The server numbers accounts from 10001 in the order it first sees them, so the second login
    // of alice gets her first id again.
    EXPECT_EQ(Login("alice"), 10001);
    EXPECT_EQ(Login("bob"), 10002);
    EXPECT_EQ(Login("alice"), 10001);
    // The server saw the call ids in order.
    ASSERT_EQ(server.Arrivals().size(), 3u);
    EXPECT_EQ(static_cast<const Norq::Demo::C2G_Login&>(*server.Arrivals()[2].message).rpcid(), 3);
}

TEST_F(SessionServiceTest, HeldAnswersReleasedNewestFirstCompleteInThatOrder) {
    Init();
    ASSERT_TRUE(Connect());
    server.HoldResponses(true);
    trace.Watch("a", service->Call(Norq::Tests::Login("a")));
    trace.Watch("b", service->Call(Norq::Tests::Login("b")));
    ASSERT_TRUE(RunUntil([&] { return server.HeldCount() == 2; }));
    server.ReleaseResponses(true);
    // Three lines are the connect and the two calls. b finishing before a shows that an answer is
    // matched to its call by id and not by position.
    ASSERT_TRUE(RunUntil([&] { return trace.lines.size() == 3; }));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "b:ok", "a:ok"}));
}

TEST_F(SessionServiceTest, PushedMessageReachesItsHandler) {
    Init();
    ASSERT_TRUE(Connect());
    Norq::Demo::G2C_Notice notice;
    notice.set_text("欢迎");
    server.Push(server.Connections().front(), notice);
    // Nothing asked for this message, so there is no task to wait on. The texts were cleared in
    // SetUp, so a non-empty list means the push has been handled.
    ASSERT_TRUE(RunUntil([&] { return !Hotfix::NoticeHandler::Texts().empty(); }));
    EXPECT_EQ(Hotfix::NoticeHandler::Texts().front(), "欢迎");
}

TEST_F(SessionServiceTest, CompletedConnectionIsAnnouncedOnlyToALoginServer) {
    for (bool login : {false, true}) {
        SCOPED_TRACE(login ? "IsLoginServer" : "not IsLoginServer");
        trace.lines.clear();
        // The session outlives Disconnect, so the second pass keeps it; another Init would
        // register the same classes again.
        if (!service->Session()) Init();
        service->SetIsLoginServer(login);
        ASSERT_TRUE(Connect());
        std::vector<std::string> expected{"connect:ok"};
        if (login) expected.push_back("true");
        EXPECT_EQ(trace.lines, expected);
        service->Disconnect();
    }
}

// A connect to a port nobody listens on: the socket reports the refusal (link error 5).
TEST_F(SessionServiceTest, RefusedConnectFailsWithTheErrorOrderAndClearsIsLoginServer) {
    uint16_t closedPort;
    {
        // Binding to port 0 finds a free port; the probe goes away at the end of the block, which
        // leaves that port without a listener.
        Norq::Network::Kcp::UdpSocket probe;
        probe.Open();
        probe.Bind(*Norq::Network::Kcp::UdpSocket::Resolve("127.0.0.1", 0));
        closedPort = probe.LocalPort();
    }
    Init();
    service->SetIsLoginServer(true);
    // The Connect helper does not fit here, as it also waits for a connection on the server. The
    // task is not watched either, so the trace holds the two service events and nothing else.
    auto connect = service->Connect("127.0.0.1", closedPort);
    // The refusal may come back inside Connect already, before the task is handed out.
    ASSERT_TRUE(RunUntil([&] { return trace.lines.size() == 2; }));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"error", "false"}));
    EXPECT_EQ(OutcomeOf(connect), "10050");
    EXPECT_TRUE(service->Session()->IsNetworkError());
    EXPECT_FALSE(service->IsConnect());
    EXPECT_FALSE(service->IsLoginServer());
    EXPECT_TRUE(log.Sink().Contains("网络错误 ,  ErrorCode : ConnectionClosed"));
    // The next connection is not announced until the module sets the flag again.
    trace.lines.clear();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok"}));
    EXPECT_FALSE(service->Session()->IsNetworkError());
}

TEST_F(SessionServiceTest, DisabledNetworkHoldsBackAllButTheIgnoredClasses) {
    Init();
    ASSERT_TRUE(Connect());
    service->SetDisableNetwork(true);
    // A refused call comes back completed with a null result and does not raise, so callers have
    // to check the result.
    auto refused = service->Call(Norq::Tests::Login("refused"));
    ASSERT_TRUE(refused.IsCompleted());
    EXPECT_EQ(refused.Result(), nullptr);
    service->Send(Norq::Tests::Login("dropped"));
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_TRUE(server.Arrivals().empty());

    service->IgnoreDisable(System::TypeOf<Hotfix::C2G_Login>());
    // 10001 is the first id the server gives out, so it saw neither of the two earlier accounts.
    EXPECT_EQ(Login("ignored"), 10001);
    ASSERT_EQ(server.Arrivals().size(), 1u);
    // The refused call used no call id.
    EXPECT_EQ(static_cast<const Norq::Demo::C2G_Login&>(*server.Arrivals()[0].message).rpcid(), 1);
}

TEST_F(SessionServiceTest, DisconnectEndsTheLinkOnceAndConnectWorksOnAFreshTransport) {
    Init();
    ASSERT_TRUE(Connect());
    auto first = service->Session()->Protocol();
    trace.Watch("waiting", service->Call(Norq::Tests::Login("cut off")));
    // No step runs between Call and Disconnect, so the call is still unanswered when the link
    // ends. It has to fail with 10053 before the listeners hear false.
    server.HoldResponses(true);
    service->Disconnect();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "waiting:10053", "false"}));
    EXPECT_NE(service->Session()->Protocol(), first);
    EXPECT_EQ(transports, 2);
    EXPECT_FALSE(service->IsConnect());
    server.HoldResponses(false);
    ASSERT_TRUE(Connect());
    // The id 10002 shows that the cut-off request did reach the server and took 10001, although
    // its caller got an error. A failed call may therefore have had its effect.
    EXPECT_EQ(Login("again"), 10002);
}

TEST_F(SessionServiceTest, ReconnectFromTheDisconnectHandlerStaysConnectedOnTheLiveTransport) {
    Init();
    ASSERT_TRUE(Connect());
    // The listener runs while Disconnect is still at work, so its Connect has to land on the
    // replacement transport and not on the one being dropped.
    service->OnConnectOrDisconnect()->AddListenerOnes(System::Action<bool>([this](bool up) {
        if (!up) trace.Watch("reconnect", service->Connect("127.0.0.1", server.Port()));
    }));
    service->Disconnect();
    // No step has run yet: IsConnect is already true for an attempt still in its handshake. Were
    // the state cleared after the listeners ran, it would be false here.
    EXPECT_TRUE(service->IsConnect());
    ASSERT_TRUE(RunUntil([&] { return trace.connects.back().IsCompleted(); }));
    EXPECT_EQ(OutcomeOf(trace.connects.back()), "ok");
    EXPECT_EQ(Login("after reconnect"), 10001);
}

// A link that breaks while up (an opcode the client does not know ends it with error
// 6): reconnecting inside the error notice, before the end of the broken link is
// reported, gets a new attempt that the end notice does not undo.
struct ErrorReconnectCase {
    const char* name;
    bool fromCallContinuation;  // else from the OnConnectError listener
};
// Printed by its name, so test names stay readable and stable.
void PrintTo(const ErrorReconnectCase& c, std::ostream* os) { *os << c.name; }

class SessionServiceErrorReconnect : public SessionServiceTest,
                                     public ::testing::WithParamInterface<ErrorReconnectCase> {};

TEST_P(SessionServiceErrorReconnect, InsideTheErrorNoticeStaysConnected) {
    Init();
    ASSERT_TRUE(Connect());
    auto reconnect = [this] { trace.Watch("reconnect", service->Connect("127.0.0.1", server.Port())); };
    if (GetParam().fromCallContinuation) {
        // With answers held, the call is still waiting when the link breaks, so its failure runs
        // the reconnect before the error listeners are told.
        server.HoldResponses(true);
        trace.Watch("waiting", service->Call(Norq::Tests::Login("cut off")), reconnect);
        ASSERT_TRUE(RunUntil([&] { return server.HeldCount() == 1; }));
    } else {
        service->OnConnectError()->AddListenerOnes(System::Action<>(reconnect));
    }
    server.SendFrame(server.Connections().front(), 9999, Norq::Demo::G2C_Notice());
    // The first connect is already complete, so the size check keeps this from passing before the
    // reconnect starts.
    ASSERT_TRUE(RunUntil([&] { return trace.connects.size() == 2 && trace.connects.back().IsCompleted(); }));
    EXPECT_EQ(OutcomeOf(trace.connects.back()), "ok");
    EXPECT_TRUE(service->IsConnect());
    EXPECT_FALSE(service->Session()->IsNetworkError());
    server.HoldResponses(false);
    // The same account name gives 10001 in both cases, whether or not the server saw the earlier
    // call.
    EXPECT_EQ(Login("cut off"), 10001);  // answered on the new link
    // The broken link was replaced inside its own error notice: only the error is told.
    std::vector<std::string> expected{"connect:ok", "error", "reconnect:ok"};
    if (GetParam().fromCallContinuation) expected.insert(expected.begin() + 1, "waiting:10053");
    EXPECT_EQ(trace.lines, expected);
}

INSTANTIATE_TEST_SUITE_P(From, SessionServiceErrorReconnect,
                         ::testing::Values(ErrorReconnectCase{"TheErrorListener", false},
                                           ErrorReconnectCase{"AFailedCallsContinuation", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionServiceTest, WithoutASessionTickAndDisposeDoNothingAndTheRestRaise) {
    service->Tick();
    service->Dispose();
    const std::vector<std::pair<const char*, std::function<void()>>> needsSession = {
        {"IsConnect", [&] { (void)service->IsConnect(); }},
        {"Connect", [&] { (void)service->Connect("127.0.0.1", 1); }},
        {"Connect(endpoint)", [&] { (void)service->Connect(System::Net::IPEndPoint(System::Net::IPAddress::Loopback, 1)); }},
        {"Disconnect", [&] { service->Disconnect(); }},
        {"Send", [&] { service->Send(Norq::Tests::Login()); }},
        {"Call", [&] { (void)service->Call(Norq::Tests::Login()); }},
        {"SetHandle", [&] { service->SetHandle(System::TypeOf<Hotfix::C2G_Login>(), Op::C2G_Login); }},
        {"ResetSeed", [&] { service->ResetSeed(1); }},
    };
    // The first round runs before a session was made, the second after one was disposed, so both
    // ways of having none are held to the same result.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [name, operation] : needsSession) {
            EXPECT_THROW(operation(), System::NullReferenceException) << name << (round ? " after Dispose" : "");
        }
        OpcodeTypeMap::ResetForTests();
        Init();
        ASSERT_TRUE(Connect());
        service->Dispose();
        EXPECT_EQ(service->Session(), nullptr);
        service->Tick();
    }
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "false", "connect:ok", "false"}));
}

// The link comes up inside Tick; a listener that disposes the service releases the
// session (and its transport) while their Tick is still on the stack.
TEST_F(SessionServiceTest, ListenerInsideTickMayDisposeTheSession) {
    Init();
    service->SetIsLoginServer(true);
    // A weak pointer, so that the test does not keep the session alive itself and expired() proves
    // that the service let it go.
    std::weak_ptr<Main::Network::NetSession> session = service->Session();
    service->OnConnectOrDisconnect()->AddListenerOnes(System::Action<bool>([this](bool up) {
        if (up) service->Dispose();
    }));
    trace.Watch("connect", service->Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(RunUntil([&] { return session.expired(); }));
    // The fixture's listener was added first, so it writes true before the disposing one runs; the
    // false comes from the Dispose inside that listener.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "true", "false"}));
    service->Tick();
}

TEST_F(SessionServiceTest, ConnectToAnEndPointUsesItsDottedAddress) {
    Init();
    trace.Watch("connect", service->Connect(System::Net::IPEndPoint(System::Net::IPAddress::Loopback, server.Port())));
    ASSERT_TRUE(RunUntil([&] { return trace.connects.back().IsCompleted(); }));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok"}));
    EXPECT_TRUE(log.Sink().Contains("准备连接服务器 Address ：127.0.0.1 , Post : " + std::to_string(server.Port())));
}

TEST_F(SessionServiceTest, SecondInitNetSessionDisposesTheFirst) {
    Init();
    ASSERT_TRUE(Connect());
    auto first = service->Session();
    trace.Watch("waiting", service->Call(Norq::Tests::Login()));
    server.HoldResponses(true);
    OpcodeTypeMap::ResetForTests();  // the new session registers the classes again
    Init();
    EXPECT_NE(service->Session(), first);
    EXPECT_EQ(first->Protocol(), nullptr);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "waiting:10053", "false"}));
}

// The main project's registrar builds it behind its interface with its constructor
// without arguments.
TEST(SessionServiceRecord, TheContainerBuildsItBehindItsInterface) {
    auto services = std::make_shared<Norq::ServiceCollection>();
    Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Network::ISessionService, SessionService>(
        services);
    auto provider = Norq::ServiceCollectionContainerBuilderExtensions::BuildServiceProvider(services);
    auto service = Norq::ServiceProviderServiceExtensions::GetRequiredService<Main::Network::ISessionService>(provider);
    ASSERT_NE(std::dynamic_pointer_cast<SessionService>(service), nullptr);
    // No protocol factory was set on this service, so InitNetSession has to work without one.
    service->InitNetSession();
    EXPECT_FALSE(service->IsConnect());
    service->Tick();
    service->Dispose();
}

}  // namespace
