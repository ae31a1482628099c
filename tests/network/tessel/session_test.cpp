// The session over a KService client, over real UDP on 127.0.0.1 (port 0), against a
// KService server that plays the game server's mask streams; one virtual clock.
#include <gtest/gtest.h>

#include "network/frame/message_frame.h"
#include "network/net_session.h"
#include "network/pending_rpc.h"
#include "test_messages.h"
#include "tessel_rig.h"

namespace Tessel::Transport::Testing {
namespace {

using Main::Network::MessageFrame;
using Main::Network::NetSession;
using Main::Network::OpcodeTypeMap;
namespace Op = Hotfix::Opcodes;

// Each call gives a separate stream at the start of the sequence for the default seed.
Norq::XRandom DefaultStream() {
    return Norq::XRandom(static_cast<uint64_t>(static_cast<int64_t>(MessageFrame::DefaultMaskSeed)));
}

// Turns a task into a string that one EXPECT_EQ can check: "pending", "ok", or a socket error code
// such as "10053". The completion check comes first, so GetResult is reached only by a finished
// task. An exception of another type is not caught and fails the test.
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

struct SessionOverTessel : ::testing::Test {
    TransportLog log;
    LoopbackClock clock;
    // Raw datagrams as the server got them, so handshake and disconnect packets show up here as
    // well as message frames. It is declared ahead of server, which fills it, and so is destroyed
    // after it.
    std::vector<Bytes> atServer;
    std::shared_ptr<KService> server;
    Events serverEvents;
    std::shared_ptr<KService> transport;
    std::shared_ptr<NetSession> session;
    std::vector<std::string> events;
    // One stream per direction. Both start from the same seed, but sending an answer must not move
    // the position used for reading the client's frames.
    Norq::XRandom serverSend = DefaultStream();
    Norq::XRandom serverReceive = DefaultStream();

    void SetUp() override {
        // The opcode map is static and outlives a fixture, so it is cleared on both sides of a
        // test. Only the two login types are registered below; Op::Empty stays unknown on purpose.
        OpcodeTypeMap::ResetForTests();
        server = clock.RecordingServer(atServer);
        serverEvents.Attach(*server);
        transport = std::make_shared<KService>(clock.Settings());
        session = std::make_shared<NetSession>(transport);
        session->SetHandle(System::TypeOf<Hotfix::C2G_Login>(), Op::C2G_Login);
        session->SetHandle(System::TypeOf<Hotfix::G2C_Login>(), Op::G2C_Login);
        // Adds to the handlers already on the session instead of replacing them. The same goes for
        // the two events below.
        session->SetOnConnectEvent(session->OnConnectEvent() + System::Action<>([this] { events.push_back("connect"); }));
        session->SetOnDisconnectEvent(
            session->OnDisconnectEvent() + System::Action<>([this] { events.push_back("disconnect"); }));
        session->SetOnConnectErrorEvent(
            session->OnConnectErrorEvent() + System::Action<>([this] { events.push_back("error"); }));
    }
    void TearDown() override {
        // Disposed here, while events and the rest of the fixture still exist, because the
        // handlers capture this.
        session->Dispose();
        OpcodeTypeMap::ResetForTests();
    }
    template <class F>
    bool RunUntil(F&& done) {
        return clock.RunUntil(
            [this] {
                // The session goes first in each step, so what it sends can be picked up by the
                // server's update in the same step.
                session->Tick();
                server->LateUpdate();
            },
            done);
    }
    // The opcodes the server unmasked, in order of arrival.
    std::vector<uint16_t> opcodes;
    // Call this before Connect, so that serverReceive sees the client's frames from the first one
    // on. The assignment replaces the earlier DataCallback, which is why the frame is also stored
    // in serverEvents.messages here. The stored copy keeps its opcode masked.
    void ServerUnmasks() {
        server->DataCallback = [this](uint32_t, std::span<const uint8_t> frame) {
            opcodes.push_back(MessageFrame::Unmask(serverReceive, MessageFrame::MaskedOpcode(frame)));
            serverEvents.messages.emplace_back(frame.begin(), frame.end());
        };
    }
    // Reads the channel id from the first "accept " line: "accept 42" gives 42, as the prefix is
    // seven characters long. Returns 0 while nothing has been accepted, which the tests use as
    // their wait condition. After a reconnect it still gives the first link's id.
    uint32_t AcceptedId() const {
        for (const auto& line : serverEvents.seen) {
            if (line.starts_with("accept ")) return static_cast<uint32_t>(std::stoul(line.substr(7)));
        }
        return 0;
    }
    static std::shared_ptr<Hotfix::C2G_Login> Login(const std::string& account) {
        auto login = std::make_shared<Hotfix::C2G_Login>();
        login->set_account(account);
        return login;
    }
};

TEST_F(SessionOverTessel, ConnectCompletesWhenTheHandshakeIsAnswered) {
    auto connect = session->Connect("127.0.0.1", server->LocalPort());
    // Nothing has ticked yet, so the task cannot have finished and the server has read nothing.
    EXPECT_EQ(OutcomeOf(connect), "pending");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(session->IsConnect()) << "connecting";
    EXPECT_NE(transport->CurrentChannelId(), 0u);
    EXPECT_TRUE(atServer.empty());
    ASSERT_TRUE(RunUntil([&] { return connect.IsCompleted(); }));
    EXPECT_EQ(OutcomeOf(connect), "ok");
    EXPECT_EQ(events, (std::vector<std::string>{"connect"}));
    ASSERT_FALSE(atServer.empty());
    EXPECT_EQ(atServer.front()[0], 1) << "the server had the handshake request";
}

TEST_F(SessionOverTessel, FrameSentRightAfterConnectArrivesAfterTheHandshakeAndACallIsAnswered) {
    ServerUnmasks();
    session->Connect("127.0.0.1", server->LocalPort());
    // Both frames are handed over before the first tick, so they have to wait for the handshake
    // and keep their order.
    session->Send(Login("first"));
    auto call = session->Call(Login("second"));
    ASSERT_TRUE(RunUntil([&] { return serverEvents.messages.size() == 2; }));
    EXPECT_EQ(atServer.front()[0], 1) << "the handshake request came first";
    EXPECT_EQ(opcodes, (std::vector<uint16_t>{Op::C2G_Login, Op::C2G_Login}));
    Hotfix::C2G_Login second;
    // Skips the two opcode bytes at the head of the frame; the protobuf body follows them.
    ASSERT_TRUE(second.ParseFromArray(serverEvents.messages[1].data() + 2,
                                      static_cast<int>(serverEvents.messages[1].size() - 2)));
    EXPECT_EQ(second.account(), "second");

    Hotfix::G2C_Login answer;
    // The answer must carry the rpc id that Call put into the request, since that id ties it to
    // the waiting task.
    answer.set_rpcid(second.rpcid());
    answer.set_userid(10001);
    server->Send(AcceptedId(), MessageFrame::Write(serverSend, Op::G2C_Login, answer), 1);
    ASSERT_TRUE(RunUntil([&] { return call.IsCompleted(); }));
    EXPECT_EQ(OutcomeOf(call), "ok");
    EXPECT_EQ(std::static_pointer_cast<Hotfix::G2C_Login>(call.GetAwaiter().GetResult())->userid(), 10001);
}

TEST_F(SessionOverTessel, UnregisteredOpcodeGivesAnErrorThenTheEndAndThreeDisconnectsWith20000) {
    ServerUnmasks();
    session->Connect("127.0.0.1", server->LocalPort());
    auto call = session->Call(Login("waiting"));
    ASSERT_TRUE(RunUntil([&] { return AcceptedId() != 0; }));
    // A well-formed frame whose opcode has no registered type on the client.
    server->Send(AcceptedId(), MessageFrame::Write(serverSend, Op::Empty, Hotfix::Empty()), 1);
    ASSERT_TRUE(RunUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "error", "disconnect"}));
    // The unanswered call is ended with the connection aborted socket error, not left pending.
    EXPECT_EQ(OutcomeOf(call), "10053");
    EXPECT_TRUE(session->IsNetworkError());
    EXPECT_FALSE(session->IsConnect());
    const Bytes bye = Disconnect(AcceptedId(), 20000);
    // The client's events are complete before the server has necessarily read all three datagrams,
    // so both sides keep running until the count is reached.
    ASSERT_TRUE(RunUntil([&] { return std::count(atServer.begin(), atServer.end(), bye) == 3; }));
}

TEST_F(SessionOverTessel, DisconnectAndTickOnATransportThatNeverConnectedDoNothing) {
    session->Tick();
    session->Disconnect();
    // A second tick shows that Disconnect left nothing behind to be raised later.
    session->Tick();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(transport->LocalPort(), 0) << "no socket was made";
    EXPECT_EQ(transport->CurrentChannelId(), 0u);
}

TEST_F(SessionOverTessel, DisconnectWithTheLinkUpEndsItOnceAndTellsTheServer) {
    ServerUnmasks();
    session->Connect("127.0.0.1", server->LocalPort());
    session->Send(Login("hello"));
    ASSERT_TRUE(RunUntil([&] { return AcceptedId() != 0; }));
    session->Disconnect();
    // Checked with no tick in between: Disconnect raises its event and clears the channel before
    // it returns.
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "disconnect"}));
    EXPECT_EQ(transport->CurrentChannelId(), 0u);
    // The wait above guarantees at least the accept line in seen, so back() has an element to
    // read.
    ASSERT_TRUE(RunUntil([&] { return serverEvents.seen.back() == "closed " + std::to_string(AcceptedId()); }));
    EXPECT_EQ(std::count(atServer.begin(), atServer.end(), Disconnect(AcceptedId(), 0)), 3);
    // A new attempt on the same transport works.
    session->Connect("127.0.0.1", server->LocalPort());
    session->Send(Login("again"));
    // The count spans both links: "hello" from the first and "again" from the second.
    ASSERT_TRUE(RunUntil([&] { return serverEvents.messages.size() == 2; }));
}

}  // namespace
}  // namespace Tessel::Transport::Testing
