// The main-thread KCP transport over real UDP on 127.0.0.1 against the demo game
// server, both on one manual clock.
#include <gtest/gtest.h>

#include "demo/server/demo_game_server.h"
#include "network/base/opcode_type_map.h"
#include "network/frame/message_frame.h"
#include "network/transport/kcp_network_server_single_thread.h"
#include "platform/core/exceptions.h"
#include "platform/log/engine_log.h"
#include "test_messages.h"
#include "toolbox/log/norq_log.h"

namespace {

using Main::Network::KcpNetworkServerSingleThread;
using Main::Network::MessageFrame;
using Main::Network::MessageInfo;
using Main::Network::OpcodeTypeMap;
namespace Op = Hotfix::Opcodes;

// Drives the client transport and the server by hand: the fixture's `now` is the clock of both,
// and Step advances it by 10 before ticking them. Building a frame draws a mask from `send`, and
// the opcode callback draws from `receive` as a frame arrives, so frames must travel in the order
// they were built. Connect therefore restarts both streams before it opens an attempt, and
// SendLogin belongs after it. The transport's callbacks append to `lines`, which the tests compare
// as one ordered record.
Norq::XRandom DefaultStream() {
    return Norq::XRandom(static_cast<uint64_t>(static_cast<int64_t>(MessageFrame::DefaultMaskSeed)));
}

class KcpTransport : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry and the logger are static state shared by the tests in this process, so
        // types left by an earlier test are cleared before this test's own are added.
        OpcodeTypeMap::ResetForTests();
        Norq::Game::NorqLog::Reset();
        // These two are the messages the client receives here. Opcode 9999 is left out on purpose:
        // a later test relies on its lookup failing.
        OpcodeTypeMap::TryAdd(std::make_unique<MessageInfo>(Op::G2C_Login, System::TypeOf<Hotfix::G2C_Login>()));
        OpcodeTypeMap::TryAdd(std::make_unique<MessageInfo>(Op::G2C_Notice, System::TypeOf<Hotfix::G2C_Notice>()));
        // Port 0 asks the system for a free port, which is why Connect reads the number back from
        // server.Port().
        server.Start(0);
        transport = std::make_shared<KcpNetworkServerSingleThread>([this] { return now; });
        // Unmask moves `receive` forward, so it has to run in step with the frames: a skipped or
        // extra call would garble the opcodes that follow.
        transport->SetOnGetOpcode(System::Func<uint16_t, uint16_t>(
            [this](uint16_t masked) { return MessageFrame::Unmask(receive, masked); }));
        transport->SetOnConnect(System::Action<>([this] { lines.push_back("connect"); }));
        transport->SetOnError(System::Action<int32_t, const std::string&>(
            [this](int32_t code, const std::string& text) {
                lines.push_back("error:" + std::to_string(code));
                errorText = text;
            }));
        transport->SetOnDisconnected(System::Action<>([this] { lines.push_back("disconnected"); }));
        transport->SetOnResponse(
            Main::Network::Base::INetworkProtocol::ResponseHandler([this](const auto&, const MessageInfo& info) {
                lines.push_back("response:" + std::to_string(info.Opcode()));
            }));
    }

    // A new attempt: the client's streams start over, as the session's do.
    void Connect() {
        send = DefaultStream();
        receive = DefaultStream();
        transport->CreateConnect("127.0.0.1", server.Port());
    }
    void SendLogin(const std::string& account) {
        Hotfix::C2G_Login login;
        login.set_account(account);
        transport->Send(MessageFrame::Write(send, Op::C2G_Login, login));
    }
    // The server ticks on both sides of the transport: the first tick lets its output reach the
    // client in this step, the second picks up what the client has just sent.
    void Step() {
        now += 10;
        server.Tick();
        transport->Tick();
        server.Tick();
    }
    // The condition is tested before the first step, so one that already holds costs no time, and
    // once more after the last. The default 500 rounds move the clock by 500 * 10 = 5000.
    template <class P>
    bool RunUntil(P done, int rounds = 500) {
        for (int i = 0; i < rounds && !done(); ++i) Step();
        return done();
    }
    // Waits for both ends, because the client's link alone does not prove that
    // server.Connections().front() exists.
    bool Up() {
        Connect();
        return RunUntil([&] { return transport->IsLinkUp() && !server.Connections().empty(); });
    }
    std::vector<std::string> Accounts() const {
        std::vector<std::string> accounts;
        for (const auto& a : server.Arrivals()) {
            // The cast is unchecked. It holds because SendLogin, the tests' one way to send,
            // writes C2G_Login messages.
            accounts.push_back(static_cast<const Norq::Demo::C2G_Login&>(*a.message).account());
        }
        return accounts;
    }
    size_t Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

    Norq::Platform::ScopedLogCapture log;
    // Declared before the server and the transport, whose clock lambdas read it, so it is
    // destroyed after both.
    uint64_t now = 5000;
    Norq::Demo::DemoGameServer server{[this] { return now; }};
    std::shared_ptr<KcpNetworkServerSingleThread> transport;
    Norq::XRandom send = DefaultStream();
    Norq::XRandom receive = DefaultStream();
    std::vector<std::string> lines;
    std::string errorText;
};

TEST_F(KcpTransport, FramesQueuedBeforeTheLinkGoFirstThenAnOnConnectSubscribersFrame) {
    // The setter replaces the subscriber, so the present one is added back in. Without it no
    // "connect" line would be recorded.
    transport->SetOnConnect(transport->OnConnect() + System::Action<>([this] { SendLogin("from OnConnect"); }));
    Connect();
    // Masks are drawn here, not when the frame leaves: "a" takes the first, "b" the second, and
    // the frame from OnConnect the third.
    SendLogin("a");
    SendLogin("b");
    EXPECT_EQ(transport->QueuedCount(), 2u);
    ASSERT_TRUE(RunUntil([&] { return server.Arrivals().size() == 3; }));
    // The server unmasked every one: the masks went out in the order they were drawn.
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"a", "b", "from OnConnect"}));
    EXPECT_EQ(transport->QueuedCount(), 0u);
    // The run stops in the step that brings the third login, so no response lines are expected
    // yet.
    EXPECT_EQ(lines, (std::vector<std::string>{"connect"}));
}

TEST_F(KcpTransport, NewCreateConnectDropsTheQueueAndSupersedesTheHandshake) {
    Connect();
    // This frame takes the first mask of the old stream. The second Connect restarts the stream,
    // so "new attempt" takes the first mask again, as a fresh connection expects.
    SendLogin("old attempt");
    Connect();
    EXPECT_EQ(transport->QueuedCount(), 0u);
    SendLogin("new attempt");
    ASSERT_TRUE(RunUntil([&] { return !server.Arrivals().empty(); }));
    // Another 500 units of clock give a late answer to the first handshake the chance to show up
    // as a second "connect".
    for (int i = 0; i < 50; ++i) Step();
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"new attempt"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "response:1002"}));
}

struct DisconnectCase {
    const char* name;
    bool connect;  // CreateConnect first
    bool linkUp;   // and wait for the link
    int disconnects;
    // The number of "disconnected" notices expected in total, however often Disconnect is called.
    size_t ends;
};
// Printed by its name, so test names stay readable and stable.
void PrintTo(const DisconnectCase& c, std::ostream* os) { *os << c.name; }

class KcpTransportDisconnect : public KcpTransport, public ::testing::WithParamInterface<DisconnectCase> {};

TEST_P(KcpTransportDisconnect, EachAttemptEndsOnce) {
    const DisconnectCase& c = GetParam();
    if (c.connect) Connect();
    if (c.linkUp) {
        ASSERT_TRUE(RunUntil([&] { return transport->IsLinkUp(); }));
    }
    for (int i = 0; i < c.disconnects; ++i) transport->Disconnect();
    // Checked before any Step: this transport raises the notice inside Disconnect, not at a later
    // tick.
    EXPECT_EQ(Count("disconnected"), c.ends);
    // An abandoned handshake stays abandoned: the server's answer raises nothing.
    for (int i = 0; i < 50; ++i) Step();
    EXPECT_EQ(Count("disconnected"), c.ends);
    EXPECT_EQ(Count("connect"), c.linkUp ? 1u : 0u);
    EXPECT_FALSE(transport->IsLinkUp());
    if (c.linkUp) {
        EXPECT_EQ(server.Ended().size(), 1u) << "the disconnect message reached the server";
    }
}

// An end is reported only for an attempt that exists: with no CreateConnect the count is 0, and
// the second call in "Twice" adds nothing to the 1.
INSTANTIATE_TEST_SUITE_P(Cases, KcpTransportDisconnect,
                         ::testing::Values(DisconnectCase{"BeforeAnyConnect", false, false, 1, 0},
                                           DisconnectCase{"DuringTheHandshake", true, false, 1, 1},
                                           DisconnectCase{"LinkUp", true, true, 1, 1},
                                           DisconnectCase{"Twice", true, true, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KcpTransport, FramesFromTheServerAreDecodedAndAnUnregisteredOpcodeEndsTheLink) {
    ASSERT_TRUE(Up());
    const int id = server.Connections().front();
    server.Push(id, Norq::Demo::G2C_Notice());
    ASSERT_TRUE(RunUntil([&] { return Count("response:2001") == 1; }));
    // The opcode is masked like any other, so finding 9999 in the error text shows that it was
    // unmasked before the lookup failed.
    server.SendFrame(id, 9999, Norq::Demo::G2C_Notice());
    ASSERT_TRUE(RunUntil([&] { return Count("disconnected") == 1; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "response:2001", "error:6", "disconnected"}));
    EXPECT_NE(errorText.find("没有找到 Opcode ：9999 对应的消息实体"), std::string::npos) << errorText;
    EXPECT_TRUE(log.Sink().Contains("与服务器断开链接 : IP 127.0.0.1 , Post "));
}

TEST_F(KcpTransport, NothingAfterDispose) {
    ASSERT_TRUE(Up());
    transport->Dispose();
    // No Step lies between Dispose and this check, so the end is raised inside Dispose. The
    // subscribers are gone afterwards.
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "disconnected"}));
    EXPECT_EQ(transport->Client(), nullptr);
    EXPECT_FALSE(transport->OnConnect());
    EXPECT_FALSE(transport->OnDisconnected());
    // Sending on a disposed transport drops the frame quietly, while CreateConnect below throws.
    SendLogin("after dispose");
    EXPECT_EQ(transport->QueuedCount(), 0u);
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_TRUE(server.Arrivals().empty());
    EXPECT_THROW(transport->CreateConnect("127.0.0.1", server.Port()), System::ObjectDisposedException);
}

TEST_F(KcpTransport, LargestFrameFollowsTheReceiveWindowOfTheAttempt) {
    // The size follows (window - 1) * 1175 - 1. A window of 255 gives 254 * 1175 - 1 = 298449, and
    // the 128 set below gives 149224.
    EXPECT_EQ(transport->MaxFrameSize(), 298449u);
    transport->ReceiveWindowSize = 128;
    EXPECT_EQ(transport->MaxFrameSize(), 127u * 1175u - 1u);
    Connect();
    // Connect has fixed the window of the running attempt at 128, so the size must not move.
    transport->ReceiveWindowSize = 4096;  // affects the next attempt only
    EXPECT_EQ(transport->MaxFrameSize(), 127u * 1175u - 1u);
    EXPECT_TRUE(log.Sink().Contains("准备连接服务器 Address ：127.0.0.1 , Post : "));
}

}  // namespace
