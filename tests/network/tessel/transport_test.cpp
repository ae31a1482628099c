// KService through the session's transport interface, over real UDP on 127.0.0.1 (port
// 0) on a virtual clock, against a KService server whose socket records what arrives.
#include <gtest/gtest.h>

#include <algorithm>

#include "network/frame/message_frame.h"
#include "network/frame/xrandom.h"
#include "network/base/net_message_handle.h"
#include "test_messages.h"
#include "tessel_rig.h"

namespace Tessel::Transport::Testing {
namespace {

using Main::Network::MessageFrame;
using Main::Network::MessageInfo;
using Main::Network::OpcodeTypeMap;
namespace Op = Hotfix::Opcodes;

struct AdapterRig : ::testing::Test {
    TransportLog log;
    LoopbackClock clock;
    std::vector<Bytes> atServer;  // every datagram the server received
    std::shared_ptr<KService> server;
    std::shared_ptr<KService> client;
    Events serverEvents;
    std::vector<std::string> seen;  // the interface events of the client
    std::vector<std::shared_ptr<google::protobuf::Message>> responses;
    Norq::XRandom serverSend{MessageFrame::DefaultMaskSeed};
    Norq::XRandom clientReceive{MessageFrame::DefaultMaskSeed};
    Main::Network::MessageHandleTables tables;

    void SetUp() override {
        OpcodeTypeMap::ResetForTests();
        for (const System::Type* t : {System::TypeOf<Hotfix::C2G_Login>(), System::TypeOf<Hotfix::G2C_Notice>()}) {
            tables.SetHandle(t, t->GetCustomAttribute<Main::Network::Base::MessageAttribute>()->Opcode());
        }
        server = clock.RecordingServer(atServer);
        serverEvents.Attach(*server);
        client = std::make_shared<KService>(clock.Settings());
        Attach(*client);
    }
    void TearDown() override { OpcodeTypeMap::ResetForTests(); }

    void Attach(Main::Network::Base::INetworkProtocol& t) {
        t.SetOnConnect(t.OnConnect() + [this] { seen.push_back("connect"); });
        t.SetOnError(t.OnError() + [this](int32_t code, const std::string& text) {
            seen.push_back("error " + std::to_string(code) + (text.empty() ? "" : " " + text));
        });
        t.SetOnResponse(t.OnResponse() + [this](const std::shared_ptr<google::protobuf::Message>& m,
                                                const MessageInfo& info) {
            seen.push_back("response " + std::to_string(info.Opcode()));
            responses.push_back(m);
        });
        t.SetOnDisconnected(t.OnDisconnected() + [this] { seen.push_back("disconnected"); });
        t.SetOnGetOpcode([this](uint16_t masked) { return MessageFrame::Unmask(clientReceive, masked); });
    }
    uint16_t Port() const { return server->LocalPort(); }
    template <class F>
    bool RunUntil(F&& done) {
        return clock.RunUntil(
            [this] {
                client->Tick();
                server->LateUpdate();
            },
            done);
    }
    // Connects, sends one frame and waits for the server to accept; the server's channel id.
    uint32_t Connected() {
        client->CreateConnect("127.0.0.1", Port());
        Hotfix::C2G_Login login;
        Norq::XRandom send(MessageFrame::DefaultMaskSeed);
        client->Send(MessageFrame::Write(send, Op::C2G_Login, login));
        const size_t before = serverEvents.messages.size();
        EXPECT_TRUE(RunUntil([&] { return serverEvents.messages.size() > before; }));
        for (auto it = serverEvents.seen.rbegin(); it != serverEvents.seen.rend(); ++it) {
            if (it->starts_with("accept ")) return static_cast<uint32_t>(std::stoul(it->substr(7)));
        }
        return 0;
    }
    void ServerSends(uint32_t channel, uint16_t opcode, const google::protobuf::Message& m) {
        server->Send(channel, MessageFrame::Write(serverSend, opcode, m), 1);
    }
};

TEST_F(AdapterRig, CreateConnectRaisesOnConnectOnlyWhenTheHandshakeIsAnswered) {
    EXPECT_EQ(client->CurrentChannelId(), 0u);
    client->CreateConnect("127.0.0.1", Port());
    EXPECT_TRUE(seen.empty()) << "nothing has come back yet";
    EXPECT_NE(client->CurrentChannelId(), 0u);
    ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, (std::vector<std::string>{"connect"}));
    ASSERT_FALSE(atServer.empty());
    EXPECT_EQ(atServer.front()[0], 1) << "the server had the handshake request";
}

TEST_F(AdapterRig, FrameSentRightAfterCreateConnectReachesTheServerAfterTheHandshake) {
    client->CreateConnect("127.0.0.1", Port());
    Hotfix::C2G_Login login;
    login.set_account("花园");
    Norq::XRandom send(MessageFrame::DefaultMaskSeed);
    const Bytes frame = MessageFrame::Write(send, Op::C2G_Login, login);
    client->Send(frame);
    ASSERT_TRUE(RunUntil([&] { return !serverEvents.messages.empty(); }));
    EXPECT_EQ(serverEvents.messages.front(), frame);
    ASSERT_FALSE(atServer.empty());
    EXPECT_EQ(atServer.front()[0], 1) << "the handshake request came first";
    for (size_t i = 1; i < atServer.size(); ++i) EXPECT_EQ(atServer[i][0], 4);
}

TEST_F(AdapterRig, ReceivedFrameIsDecodedAndRaisedAsOnResponse) {
    const uint32_t serverChannel = Connected();
    Hotfix::G2C_Notice notice;
    notice.set_text("欢迎");
    notice.add_values(7);
    ServerSends(serverChannel, Op::G2C_Notice, notice);
    ASSERT_TRUE(RunUntil([&] { return !responses.empty(); }));
    EXPECT_EQ(seen, (std::vector<std::string>{"connect", "response 2001"}));
    auto* got = dynamic_cast<Hotfix::G2C_Notice*>(responses[0].get());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->text(), "欢迎");
    EXPECT_EQ(got->values(0), 7);
}

// The decoding error reaches the channel: OnError (20000), then OnDisconnected, and
// three Disconnect datagrams carrying 20000 go to the server.
struct BadFrameCase {
    const char* name;
    bool registered;
    bool decoder;
    bool oneByte = false;  // a message too short for the opcode
    Bytes tail = {};       // appended to the body
};
void PrintTo(const BadFrameCase& c, std::ostream* os) { *os << c.name; }

class AdapterBadFrame : public AdapterRig, public ::testing::WithParamInterface<BadFrameCase> {};

TEST_P(AdapterBadFrame, FailsTheChannelWith20000) {
    const BadFrameCase& c = GetParam();
    const uint32_t serverChannel = Connected();
    if (!c.decoder) client->SetOnGetOpcode(nullptr);
    Bytes frame = c.oneByte ? Bytes{7}
                            : MessageFrame::Write(serverSend, c.registered ? Op::G2C_Notice : Op::Empty, Hotfix::Empty());
    frame.insert(frame.end(), c.tail.begin(), c.tail.end());
    server->Send(serverChannel, frame, 1);
    ASSERT_TRUE(RunUntil([&] { return seen.size() >= 3; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"connect", "error 20000", "disconnected"}));
    ASSERT_TRUE(RunUntil([&] { return std::count(atServer.begin(), atServer.end(), Disconnect(serverChannel, 20000)) == 3; }));
    EXPECT_EQ(serverEvents.seen.back(), "closed " + std::to_string(serverChannel));
}

INSTANTIATE_TEST_SUITE_P(Frames, AdapterBadFrame,
                         ::testing::Values(BadFrameCase{"UnregisteredOpcode", false, true},
                                           BadFrameCase{"NoOpcodeDecoder", true, false},
                                           BadFrameCase{"OneByteMessage", true, true, true},
                                           BadFrameCase{"MalformedBody", true, true, false, {0xFF}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdapterRig, DisconnectAndTickOnATransportThatNeverConnectedDoNothing) {
    client->Disconnect();
    client->Tick();
    client->Send(Bytes{1, 2, 3});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(client->LocalPort(), 0) << "no socket was made";
}

TEST_F(AdapterRig, DisconnectEndsTheCurrentChannelOnceAndAListenerMayConnectAgain) {
    const uint32_t serverChannel = Connected();
    const uint32_t first = client->CurrentChannelId();
    bool again = true;
    client->SetOnDisconnected(client->OnDisconnected() + [&] {
        if (std::exchange(again, false)) client->CreateConnect("127.0.0.1", Port());
    });
    client->Disconnect();
    EXPECT_EQ(seen, (std::vector<std::string>{"connect", "disconnected"}));
    // The attempt the listener made stays current and connects.
    EXPECT_NE(client->CurrentChannelId(), 0u);
    EXPECT_NE(client->CurrentChannelId(), first);
    ASSERT_TRUE(RunUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.back(), "connect");
    ASSERT_TRUE(RunUntil([&] { return std::count(atServer.begin(), atServer.end(), Disconnect(serverChannel, 0)) == 3; }));
}

TEST_F(AdapterRig, SecondCreateConnectClosesThePreviousChannelWithoutReportingItsEnd) {
    const uint32_t serverChannel = Connected();
    client->CreateConnect("127.0.0.1", Port());
    EXPECT_EQ(seen, (std::vector<std::string>{"connect"}));
    ASSERT_TRUE(RunUntil([&] { return std::count(atServer.begin(), atServer.end(), Disconnect(serverChannel, 0)) == 3; }));
    ASSERT_TRUE(RunUntil([&] { return seen.size() == 2; }));
    // The new channel carries the next frames (the server sees a second client).
    Hotfix::C2G_Login login;
    Norq::XRandom send(MessageFrame::DefaultMaskSeed);
    client->Send(MessageFrame::Write(send, Op::C2G_Login, login));
    ASSERT_TRUE(RunUntil([&] { return serverEvents.messages.size() == 2; }));
    EXPECT_EQ(std::count(serverEvents.seen.begin(), serverEvents.seen.end(), "accept 101"), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"connect", "connect"}));
}

TEST_F(AdapterRig, DisposeReportsTheEndOfEachOpenChannel) {
    Connected();
    client->Dispose();
    EXPECT_EQ(seen, (std::vector<std::string>{"connect", "disconnected"}));
    client->Tick();
    client->Dispose();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(AdapterRig, HostThatDoesNotResolveRaisesAndMakesNoChannel) {
    EXPECT_THROW(client->CreateConnect("", Port()), System::SocketException);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(client->CurrentChannelId(), 0u);
}

TEST_F(AdapterRig, LargestFrameIsTheChannelsLargestMessage) {
    EXPECT_EQ(client->MaxFrameSize(), 297434u);
}

}  // namespace
}  // namespace Tessel::Transport::Testing
