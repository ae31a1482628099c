// The WebSocket transport against an in-process wss server on 127.0.0.1 with a fresh
// self-signed certificate that the transport trusts as its extra anchor. The test plays
// the server's mask streams.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "network/base/opcode_type_map.h"
#include "network/frame/message_frame.h"
#include "network/net_session.h"
#include "network/transport/websocket_network_server.h"
#include "platform/core/exceptions.h"
#include "platform/log/engine_log.h"
#include "support/test_certificate.h"
#include "support/test_websocket_server.h"
#include "test_messages.h"
#include "toolbox/log/norq_log.h"

namespace {

using Main::Network::MessageFrame;
using Main::Network::MessageInfo;
using Main::Network::OpcodeTypeMap;
using Main::Network::WebsocketNetworkServer;
using Norq::Testing::TestWebSocketServer;
namespace Op = Hotfix::Opcodes;

// Runs the transport over real sockets in real time, with the test thread ticking it until a
// condition holds. The fixture plays both ends: `send` and `receive` are the client's mask
// streams, `serverSend` masks what the test pushes through the server, and Accounts replays the
// client's masks from the start. Streams restart with each attempt, and a frame takes its mask
// when it is written, so the order of writing must be the order of arrival. Callbacks append to
// `lines`, the ordered record that the tests compare. The refusal tests swap in another server and
// drive the transport through a session.
Norq::XRandom DefaultStream() {
    return Norq::XRandom(static_cast<uint64_t>(static_cast<int64_t>(MessageFrame::DefaultMaskSeed)));
}

// Steps until `done`, for at most five seconds of real time.
template <class Step, class P>
bool RunUntil(Step step, P done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class WebsocketTransport : public ::testing::Test {
protected:
    void SetUp() override {
        OpcodeTypeMap::ResetForTests();
        Norq::Game::NorqLog::Reset();
        OpcodeTypeMap::TryAdd(std::make_unique<MessageInfo>(Op::C2G_Login, System::TypeOf<Hotfix::C2G_Login>()));
        OpcodeTypeMap::TryAdd(std::make_unique<MessageInfo>(Op::G2C_Login, System::TypeOf<Hotfix::G2C_Login>()));
        OpcodeTypeMap::TryAdd(std::make_unique<MessageInfo>(Op::G2C_Notice, System::TypeOf<Hotfix::G2C_Notice>()));
        transport = Make(server->CertificatePem());
    }
    // Ends the transport while the members its callbacks write to are still alive. Some tests have
    // disposed it already, so a second Dispose has to be harmless.
    void TearDown() override { transport->Dispose(); }

    // The callbacks capture the fixture and not the transport, so the transport holds no reference
    // to itself and the caller's pointer is the one that keeps it alive. Transports made here
    // share `receive` and `lines`.
    std::shared_ptr<WebsocketNetworkServer> Make(const std::string& anchor) {
        auto t = std::make_shared<WebsocketNetworkServer>();
        t->TrustAnchorPem = anchor;
        t->SetOnGetOpcode(System::Func<uint16_t, uint16_t>(
            [this](uint16_t masked) { return MessageFrame::Unmask(receive, masked); }));
        t->SetOnConnect(System::Action<>([this] { lines.push_back("connect"); }));
        t->SetOnError(System::Action<int32_t, const std::string&>([this](int32_t code, const std::string& text) {
            lines.push_back("error:" + std::to_string(code));
            errorText = text;
        }));
        t->SetOnDisconnected(System::Action<>([this] { lines.push_back("disconnected"); }));
        t->SetOnResponse(
            Main::Network::Base::INetworkProtocol::ResponseHandler([this](const auto&, const MessageInfo& info) {
                lines.push_back("response:" + std::to_string(info.Opcode()));
            }));
        return t;
    }

    // A new attempt: the streams of both ends start over.
    void Connect(uint16_t port = 0) {
        send = receive = serverSend = serverReceive = DefaultStream();
        transport->CreateConnect("127.0.0.1", port ? port : server->Port());
    }
    // Counts from the start of the test, so it fits the first link only. A test that links a
    // second time has to wait for a count of 2.
    bool Up() {
        Connect();
        return Run([&] { return Count("connect") == 1; });
    }
    void SendLogin(const std::string& account) {
        Hotfix::C2G_Login login;
        login.set_account(account);
        transport->Send(MessageFrame::Write(send, Op::C2G_Login, login));
    }
    // A frame from the server under any opcode, masked with the server's stream.
    void ServerSends(uint16_t opcode, const google::protobuf::Message& message) {
        server->Send(MessageFrame::Write(serverSend, opcode, message));
    }
    // The accounts of the logins the server received, unmasked in order.
    std::vector<std::string> Accounts() {
        std::vector<std::string> accounts;
        // A fresh stream on each call, since the loop starts again at the first received frame.
        // This holds while the frames come from one attempt: a second one would restart the masks
        // halfway through the list.
        Norq::XRandom stream = DefaultStream();
        for (const auto& frame : server->Received()) {
            EXPECT_EQ(MessageFrame::Unmask(stream, MessageFrame::MaskedOpcode(frame)), Op::C2G_Login);
            Hotfix::C2G_Login login;
            // The masked opcode fills the first two bytes and the message follows, so a frame of 9
            // bytes carries 7 bytes of message.
            EXPECT_TRUE(login.ParseFromArray(frame.data() + 2, static_cast<int>(frame.size() - 2)));
            accounts.push_back(login.account());
        }
        return accounts;
    }
    template <class P>
    bool Run(P done) {
        return RunUntil([this] { transport->Tick(); }, done);
    }
    // Ticks for at least n milliseconds without waiting for a condition. The tests use it to give
    // an unwanted notice time to appear.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            transport->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    size_t Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

    Norq::Platform::ScopedLogCapture log;
    // Created before SetUp runs, which needs its certificate, and destroyed after the transport
    // declared below it.
    std::unique_ptr<TestWebSocketServer> server = std::make_unique<TestWebSocketServer>();
    std::shared_ptr<WebsocketNetworkServer> transport;
    Norq::XRandom send = DefaultStream(), receive = DefaultStream();
    Norq::XRandom serverSend = DefaultStream(), serverReceive = DefaultStream();
    std::vector<std::string> lines;
    std::string errorText;
};

TEST_F(WebsocketTransport, FramesGoBothWaysAndQueuedFramesGoFirst) {
    // Adding to the present subscriber keeps the "connect" line. The frame sent here takes the
    // third mask, so Accounts would fail if it overtook "a" or "b".
    transport->SetOnConnect(transport->OnConnect() + System::Action<>([this] { SendLogin("from OnConnect"); }));
    Connect();
    SendLogin("a");
    SendLogin("b");
    EXPECT_EQ(transport->QueuedCount(), 2u);
    ASSERT_TRUE(Run([&] { return server->Received().size() == 3; }));
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"a", "b", "from OnConnect"}));
    EXPECT_EQ(transport->QueuedCount(), 0u);

    Hotfix::G2C_Login answer;
    answer.set_userid(7);
    // The two replies are written by the test, and take the first and second mask of `serverSend`
    // in this order.
    ServerSends(Op::G2C_Login, answer);
    ServerSends(Op::G2C_Notice, Hotfix::G2C_Notice());
    ASSERT_TRUE(Run([&] { return lines.size() == 3; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "response:1002", "response:2001"}));
}

TEST_F(WebsocketTransport, SendAndDisconnectBeforeTheFirstCreateConnect) {
    // Accepted and queued although no attempt exists. Its mask is lost with it: Up restarts
    // `send`, so "on time" takes the first mask again.
    SendLogin("too early");
    EXPECT_EQ(transport->QueuedCount(), 1u);
    // There is no attempt to end, so even the ticks that follow bring no notice.
    transport->Disconnect();
    Steps(3);
    EXPECT_TRUE(lines.empty());
    ASSERT_TRUE(Up());
    EXPECT_EQ(transport->QueuedCount(), 0u) << "the new attempt dropped it";
    SendLogin("on time");
    ASSERT_TRUE(Run([&] { return server->Received().size() == 1; }));
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"on time"}));
}

TEST_F(WebsocketTransport, DisconnectGivesOneOnDisconnectedAtALaterTick) {
    ASSERT_TRUE(Up());
    transport->Disconnect();
    transport->Disconnect();
    // Disconnect raises nothing itself. The notice waits for a Tick, and the second call does not
    // add another.
    EXPECT_EQ(Count("disconnected"), 0u);
    ASSERT_TRUE(Run([&] { return Count("disconnected") == 1; }));
    Steps(20);
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "disconnected"}));
    ASSERT_TRUE(Run([&] { return server->Ended() == 1; }));
    // 1000 is the WebSocket code for a normal closure, so the server sees an orderly goodbye and
    // not a dropped connection.
    EXPECT_EQ(server->CloseCodes(), (std::vector<uint16_t>{1000}));
}

TEST_F(WebsocketTransport, DisconnectDuringTheHandshakeAbandonsTheAttemptAtTheNextTick) {
    Connect();
    SendLogin("never sent");
    transport->Disconnect();
    EXPECT_TRUE(lines.empty()) << "nothing inside Disconnect";
    // A single tick is enough to report the end and empty the queue. No "connect" comes before it.
    transport->Tick();
    EXPECT_EQ(lines, (std::vector<std::string>{"disconnected"}));
    EXPECT_EQ(transport->QueuedCount(), 0u);
    Steps(20);
    EXPECT_EQ(lines, (std::vector<std::string>{"disconnected"})) << "no link-up for an abandoned attempt";
    EXPECT_EQ(server->Accepted(), 0u);
}

TEST_F(WebsocketTransport, CloseFromTheServerGivesOnDisconnected) {
    ASSERT_TRUE(Up());
    server->CloseAll();
    ASSERT_TRUE(Run([&] { return Count("disconnected") == 1; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "disconnected"}));
}

TEST_F(WebsocketTransport, UnregisteredOpcodeClosesTheSocketWithError6ThenTheEnd) {
    ASSERT_TRUE(Up());
    ServerSends(9999, Hotfix::G2C_Notice());
    // Masked correctly with the second draw, so its absence from `lines` comes from the link
    // having ended, not from a stream out of step.
    ServerSends(Op::G2C_Notice, Hotfix::G2C_Notice());  // after the bad one: never delivered
    ASSERT_TRUE(Run([&] { return Count("disconnected") == 1; }));
    Steps(20);
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "error:6", "disconnected"}));
    EXPECT_NE(errorText.find("没有找到 Opcode ：9999 对应的消息实体"), std::string::npos) << errorText;
    EXPECT_TRUE(Run([&] { return server->Ended() == 1; })) << "the socket was closed";
}

TEST_F(WebsocketTransport, MessageOverTheLargestFrameFailsTheLink) {
    ASSERT_TRUE(Up());
    // One byte over the limit, and not built by MessageFrame. The expected code is 5, the one a
    // failed connection gives, and not the 6 of an unknown opcode.
    server->Send(std::vector<uint8_t>(WebsocketNetworkServer::MaxMessageSize + 1, 0x01));
    ASSERT_TRUE(Run([&] { return Count("disconnected") == 1; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "error:5", "disconnected"}));
}

TEST_F(WebsocketTransport, SecondCreateConnectClosesTheFirstSocketSilently) {
    ASSERT_TRUE(Up());
    Connect();
    // Waits for both halves: the new link is up, and the server has seen the old socket end.
    // Checking Open() before that could still count two.
    ASSERT_TRUE(Run([&] { return Count("connect") == 2 && server->Ended() == 1; }));
    EXPECT_EQ(server->Open(), 1u);
    Steps(20);
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "connect"})) << "the first socket's end reaches no one";
}

TEST_F(WebsocketTransport, SubscriberThatRaisesOnAResponseEndsTheLinkWithError6) {
    // Replaces the recording subscriber instead of adding to it, so no "response" line appears.
    // The exception's text becomes the error text.
    transport->SetOnResponse(Main::Network::Base::INetworkProtocol::ResponseHandler(
        [](const auto&, const MessageInfo&) { throw System::InvalidOperationException("handler broke"); }));
    ASSERT_TRUE(Up());
    ServerSends(Op::G2C_Notice, Hotfix::G2C_Notice());
    ASSERT_TRUE(Run([&] { return Count("disconnected") == 1; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "error:6", "disconnected"}));
    EXPECT_EQ(errorText, "handler broke");
    EXPECT_TRUE(Run([&] { return server->Ended() == 1; })) << "the socket was closed";
}

// The subscriber drops the last reference to the transport from inside Tick; under
// AddressSanitizer a touch of the freed transport or socket afterwards is caught.
TEST_F(WebsocketTransport, SubscriberMayDropTheTransportFromAnyNotice) {
    for (const std::string notice : {"connect", "response", "error", "disconnected"}) {
        SCOPED_TRACE(notice);
        // The only owning pointer. `watch` observes without owning, and `drop` captures `held` by
        // reference, so resetting it inside a callback destroys the transport unless something
        // else still holds it.
        std::shared_ptr<WebsocketNetworkServer> held = Make(server->CertificatePem());
        std::weak_ptr<WebsocketNetworkServer> watch = held;
        auto drop = [&held] { held.reset(); };
        if (notice == "connect") held->SetOnConnect(held->OnConnect() + System::Action<>(drop));
        if (notice == "disconnected") held->SetOnDisconnected(held->OnDisconnected() + System::Action<>(drop));
        if (notice == "error") {
            held->SetOnError(held->OnError() +
                             System::Action<int32_t, const std::string&>([&](int32_t, const std::string&) { drop(); }));
        }
        if (notice == "response") {
            held->SetOnResponse(held->OnResponse() + Main::Network::Base::INetworkProtocol::ResponseHandler(
                                                         [&](const auto&, const MessageInfo&) { drop(); }));
        }
        lines.clear();
        // Each round is a new connection to the same server, and bypasses the fixture's Connect,
        // so the streams are restarted here.
        send = receive = serverSend = serverReceive = DefaultStream();
        held->CreateConnect("127.0.0.1", server->Port());
        auto step = [&] {
            // `held` turns empty during a Tick, and the loop may call this again before it looks
            // at the condition.
            if (held) held->Tick();
        };
        // The "connect" round needs no trigger, as linking up is the notice itself. The others
        // wait until the server counts the connection too, or the frame or the close might find no
        // one to go to.
        if (notice != "connect") {
            ASSERT_TRUE(RunUntil(step, [&] { return Count("connect") == 1 && server->Open() == 1; }));
            if (notice == "response") ServerSends(Op::G2C_Notice, Hotfix::G2C_Notice());
            if (notice == "error") ServerSends(9999, Hotfix::G2C_Notice());
            if (notice == "disconnected") server->CloseAll();
        }
        ASSERT_TRUE(RunUntil(step, [&] { return !held; }));
        EXPECT_TRUE(watch.expired());
        // Nothing is left to tick, so the step is empty. Waiting for 0 also lets the next round
        // take Open() == 1 as its own connection.
        ASSERT_TRUE(RunUntil([] {}, [&] { return server->Open() == 0; })) << "its socket went with it";
    }
}

TEST_F(WebsocketTransport, RefusedAddressLeavesTheOpenLinkAsItWas) {
    ASSERT_TRUE(Up());
    // A space, a user part and a line break that would add a header: each must be refused before
    // the open link is touched. These calls bypass the fixture's Connect, so the streams keep
    // their place for the login below.
    for (const char* host : {"game example.com", "user@game.example.com", "game.example.com\r\nX-Injected: 1"}) {
        EXPECT_THROW(transport->CreateConnect(host, 9000), System::FormatException) << host;
    }
    EXPECT_TRUE(transport->IsOpen());
    SendLogin("still here");
    ASSERT_TRUE(Run([&] { return server->Received().size() == 1; }));
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"still here"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect"}));
}

TEST_F(WebsocketTransport, NothingAfterDispose) {
    ASSERT_TRUE(Up());
    transport->Dispose();
    ServerSends(Op::G2C_Notice, Hotfix::G2C_Notice());
    Steps(20);
    // Unlike the KCP transport, Dispose gives no "disconnected" here, even though the server does
    // see the socket end.
    EXPECT_EQ(lines, (std::vector<std::string>{"connect"}));
    EXPECT_TRUE(Run([&] { return server->Ended() == 1; }));
    EXPECT_THROW(transport->CreateConnect("127.0.0.1", server->Port()), System::ObjectDisposedException);
}

TEST_F(WebsocketTransport, AddressIsTheHostAloneForPortZero) {
    struct Case {
        const char* host;
        uint16_t port;
        const char* address;
    };
    for (const Case& c : {Case{"game.example.com", 0, "wss://game.example.com"},
                          Case{"game.example.com", 9000, "wss://game.example.com:9000"},
                          Case{"127.0.0.1", 0, "wss://127.0.0.1"}, Case{"127.0.0.1", 9000, "wss://127.0.0.1:9000"}}) {
        EXPECT_EQ(WebsocketNetworkServer::Address(c.host, c.port), c.address);
    }
    for (uint16_t port : {uint16_t{0}, uint16_t{9000}}) {
        transport->CreateConnect("127.0.0.1", port);
        // Read with no Tick in between, so the address is set by CreateConnect itself, whether or
        // not the attempt succeeds.
        EXPECT_EQ(transport->Url(), WebsocketNetworkServer::Address("127.0.0.1", port));
    }
}

// Each refusal gives OnError then OnDisconnected, the client's text reaches the
// engine's error log, and the session's connect fails with 10050.
struct RefusalCase {
    const char* name;
    TestWebSocketServer::Options server;
    bool trustServer;  // else trust a certificate of its own
    // Dials a closed port instead of the server's. The server still runs, so its count of accepted
    // links can be checked.
    bool closedPort;
    // Matched as a part of the error text, so the wording around it may differ.
    const char* text;  // in the error text
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class WebsocketRefusal : public WebsocketTransport, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WebsocketRefusal, GivesErrorThenEndAndTheConnectFailsWith10050) {
    const RefusalCase& c = GetParam();
    server = std::make_unique<TestWebSocketServer>(c.server);
    // Disposed before it is replaced, because TearDown will only reach the new one.
    transport->Dispose();
    // The other certificate is issued for the same address, so the name would match and trust is
    // the one thing that fails.
    transport = Make(c.trustServer ? server->CertificatePem()
                                   : Norq::Testing::TestCertificate::SelfSigned("IP:127.0.0.1").certificatePem);
    auto session = std::make_shared<Main::Network::NetSession>(transport);
    auto connect = session->Connect("127.0.0.1", c.closedPort ? TestWebSocketServer::ClosedPort() : server->Port());
    ASSERT_TRUE(RunUntil([&] { session->Tick(); }, [&] { return connect.IsCompleted(); }));
    // Stays 0 if the connect succeeds, which then fails the comparison with 10050.
    int code = 0;
    try {
        connect.GetAwaiter().GetResult();
    } catch (const System::SocketException& e) {
        code = e.ErrorCode();
    }
    EXPECT_EQ(code, 10050);
    // The transport reports its own code 5, and the session turns the failed connect into 10050.
    // The lines also show that the session kept the recording subscribers set by Make.
    EXPECT_EQ(lines, (std::vector<std::string>{"error:5", "disconnected"}));
    EXPECT_NE(errorText.find(c.text), std::string::npos) << errorText;
    bool logged = false;
    // Other lines may be logged as well, so it is enough that one on the error channel equals the
    // whole error text.
    for (const auto& line : log.Sink().Lines()) {
        logged |= line.channel == Norq::Platform::LogChannel::Error && line.text == errorText;
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(server->Accepted(), 0u);
    session->Dispose();
}

// Each case breaks one thing. The certificate for localhost is trusted, so that the name check is
// what fails, and the server without TLS fails before any certificate is looked at.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebsocketRefusal,
    ::testing::Values(RefusalCase{"UntrustedCertificate", {}, false, false, "self-signed certificate"},
                      RefusalCase{
                          "HostNameNotInTheCertificate", {true, "DNS:localhost"}, true, false, "IP address mismatch"},
                      RefusalCase{"ServerWithoutTls", {false, ""}, true, false, "TLS handshake"},
                      RefusalCase{"ClosedPort", {}, true, true, "cannot connect"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
