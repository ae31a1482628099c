// The client against a scripted server: what ends the link, with which code and text.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include "link_fixture.h"
#include "platform/log/engine_log.h"

using namespace Norq::Network::Kcp;
using namespace Norq::Network::Kcp::Testing;

namespace {

// A client and a scripted server on one virtual clock.
struct Rig {
    // Leaves the link waiting in Handshaking. An ASSERT that fails inside a helper like this one
    // returns from the helper only, and the calling test runs on.
    void Connect(const KcpConfig& config = {}) {
        probe.client.Connect("127.0.0.1", server.Port(), config);
        ASSERT_EQ(probe.client.State(), KcpState::Handshaking);
    }
    // One frame of both ends.
    void Step(uint32_t ms = 10) {
        // Time moves first, so both ends see the same new time. The server is pumped before the
        // client so that what a test gave it can reach the client within this step, and again
        // afterwards so that the client's answer is already in server.messages when Step returns.
        clock.now += ms;
        server.Pump();
        probe.client.Tick();
        server.Pump();
    }
    void Run(uint32_t ms, uint32_t step = 10) {
        // Time advances in whole steps, so a length that is no multiple of the step is rounded up:
        // Run(15) would pass 20 ms.
        for (uint32_t t = 0; t < ms; t += step) Step(step);
    }
    // Takes two steps, 20 ms: the first brings the client's handshake to the server, the second
    // the server's answer to the client. The first byte of a message is its kind; the tests here
    // expect 1 for a handshake, 2 for a ping, 3 for data and 4 for a disconnect.
    void Handshake() {
        Step();
        ASSERT_TRUE(server.known);
        ASSERT_FALSE(server.messages.empty());
        EXPECT_EQ(server.messages[0], Bytes{1}) << "the client's handshake";
        server.SendMessage(KcpHeader::Handshake);
        Step();
        ASSERT_TRUE(probe.client.Connected());
        ASSERT_EQ(probe.connected, 1);
    }
    // The probe's counts run from its creation, so this holds only if exactly one error and one
    // end were reported in its whole life. Text is compared in full, so any change of wording in
    // the link shows up here.
    void ExpectEndedWith(ErrorCode code, const std::string& text) {
        ASSERT_EQ(probe.errors.size(), 1u);
        EXPECT_EQ(probe.errors[0].first, code);
        EXPECT_EQ(probe.errors[0].second, text);
        EXPECT_EQ(probe.disconnected, 1);
        EXPECT_EQ(probe.client.State(), KcpState::Ended);
    }
    // An end without an error: the end notice still comes once, but the error callback must have
    // stayed silent.
    void ExpectEndedQuietly() {
        EXPECT_TRUE(probe.errors.empty());
        EXPECT_EQ(probe.disconnected, 1);
        EXPECT_EQ(probe.client.State(), KcpState::Ended);
    }

    // Must stay the first member: members are built in the order of declaration, and the two below
    // are initialised with this clock.
    ManualClock clock;
    ScriptedServer server{clock};
    ClientProbe probe{clock};
};

class KcpLinkTest : public ::testing::Test, protected Rig {
protected:
    using Rig::Run;  // not testing::Test's
    // Each test of this fixture begins in Handshaking with no step run yet. Tests that need
    // another configuration or several links build their own Rig and leave this one idle.
    void SetUp() override { Connect(); }

    Norq::Platform::ScopedLogCapture log;
};

TEST_F(KcpLinkTest, HandshakeThenDataBothWaysOnTheReliableChannel) {
    Handshake();
    // With its kind byte this is 5001 bytes, and a segment carries 1175, so it crosses in five
    // segments and must come out as one frame. The ping sent between the two frames must not reach
    // the data handler, hence the count of two.
    server.SendMessage(KcpHeader::Data, Frame(5000, 1));
    server.SendMessage(KcpHeader::Ping);
    server.SendMessage(KcpHeader::Data, Frame(2, 2));
    Step();
    ASSERT_EQ(probe.data.size(), 2u);
    EXPECT_EQ(probe.data[0].first, Frame(5000, 1));
    EXPECT_EQ(probe.data[0].second, KcpChannel::Reliable);
    EXPECT_EQ(probe.data[1].first, Frame(2, 2));

    server.messages.clear();
    probe.client.Send(Frame(3, 3));
    Step();
    ASSERT_EQ(server.messages.size(), 1u);
    // On the wire a reliable frame is the kind byte 3 followed by the frame unchanged.
    Bytes expected{3};
    Bytes frame = Frame(3, 3);
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(server.messages[0], expected);
}

TEST_F(KcpLinkTest, QueuedDataLeavesAtTheTickWhileAcknowledgementsKeepTheInterval) {
    Handshake();
    server.messages.clear();
    // 1 ms into an interval of 10: the message goes at this tick.
    probe.client.Send(Frame(3, 3));
    Step(1);
    ASSERT_EQ(server.messages.size(), 1u);
    EXPECT_EQ(server.messages[0].size(), 4u);

    // The acknowledgement of the server's data waits for the interval.
    const int before = server.datagrams;
    server.SendMessage(KcpHeader::Data, Frame(2, 2));
    Step(1);
    ASSERT_EQ(probe.data.size(), 1u);
    EXPECT_EQ(server.datagrams, before);
    // 1 + 1 + 8 makes 10 ms since the handshake, so the interval is complete and the held
    // acknowledgement goes out.
    Step(8);
    EXPECT_GT(server.datagrams, before);
}

TEST_F(KcpLinkTest, DataBeforeTheHandshakeIsInvalid) {
    Step();
    server.SendMessage(KcpHeader::Data, Frame(4));
    Step();
    ExpectEndedWith(ErrorCode::InvalidReceive,
                    "KcpClientConnection: received invalid header Data while Connected. Disconnecting the connection.");
    // A link can end without having been up: the end notice was counted above, while the connected
    // callback did not run.
    EXPECT_EQ(probe.connected, 0);
}

TEST_F(KcpLinkTest, WhileHandshakingPingsAndUnknownKindsAreIgnored) {
    Step();
    server.SendMessage(KcpHeader::Ping);
    server.SendMessage(static_cast<KcpHeader>(9));
    // Sent behind the two ignored messages: it can only connect the client if those were taken off
    // the queue and not left to block it.
    server.SendMessage(KcpHeader::Handshake);
    Run(50);
    EXPECT_TRUE(probe.client.Connected());
    EXPECT_TRUE(probe.errors.empty());
}

TEST_F(KcpLinkTest, SilenceForTheTimeOutEndsTheLinkOnce) {
    Handshake();
    // The scripted core acknowledges the client's pings but sends no message.
    Run(9900);
    EXPECT_TRUE(probe.client.Connected());
    // Brings the silence to 10100 ms, just past the limit of 10000; at 9900 the link was still up.
    // Acknowledgements alone do not count as a received message.
    Run(200);
    ExpectEndedWith(ErrorCode::Timeout,
                    "KcpClientConnection: Connection timed out after not receiving any message for 10000ms. "
                    "Disconnecting.");
    // Ticks after the end must not report it again, so both counts stay at one.
    Run(1000);
    EXPECT_EQ(probe.disconnected, 1);
    EXPECT_EQ(probe.errors.size(), 1u);
}

TEST_F(KcpLinkTest, ServerPingsKeepTheLinkAlive) {
    Handshake();
    for (int second = 0; second < 30; ++second) {
        server.SendMessage(KcpHeader::Ping);
        Run(1000);
    }
    EXPECT_TRUE(probe.client.Connected());
    EXPECT_TRUE(probe.errors.empty());
    // The client pings once a second too.
    int pings = 0;
    // The list also holds the client's handshake, so pings are picked out by content. The bounds
    // allow one either way, as the first ping may fall on either side of a second's edge.
    for (const Bytes& m : server.messages) pings += m == Bytes{2};
    EXPECT_GE(pings, 29);
    EXPECT_LE(pings, 31);
}

TEST_F(KcpLinkTest, NoAnswerToTheHandshakeTimesOut) {
    // The time-out covers the wait for the handshake too: 10100 ms without a message ends an
    // attempt that was not answered.
    Run(10100);
    ExpectEndedWith(ErrorCode::Timeout,
                    "KcpClientConnection: Connection timed out after not receiving any message for 10000ms. "
                    "Disconnecting.");
    EXPECT_EQ(probe.connected, 0);
}

TEST_F(KcpLinkTest, InvalidDatagrams) {
    struct Case {
        const char* name;
        // Tells whether the full handshake runs before the datagram is sent, because the same
        // bytes can be judged differently in the two states.
        bool authenticated;
        Bytes datagram;
        std::string text;
    };
    // The first byte of a datagram is its channel, 1 for reliable and 2 for unreliable. The
    // oversized case is filled with ones, so its channel byte is valid and the size of 1201 is
    // what ends the link.
    const std::vector<Case> cases = {
        {"channel byte 3", true, Bytes{3, 1, 2},
         "KcpClientConnection: Disconnecting connection because of invalid channel header: 3"},
        {"channel byte 0", false, Bytes{0},
         "KcpClientConnection: Disconnecting connection because of invalid channel header: 0"},
        {"unreliable during the handshake", false, Bytes{2, 1, 2},
         "KcpClientConnection: received unreliable message in state Handshaking. Disconnecting the connection."},
        {"larger than the datagram buffer", true, Bytes(1201, 1),
         "KCP ClientConnection: message of size 1201 does not fit into buffer of size 1200. The excess was silently "
         "dropped. Disconnecting."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case ends its link and the probe's counts add up, so each one needs a fresh pair
        // of ends.
        Rig rig;
        rig.Connect();
        if (c.authenticated) rig.Handshake();
        else rig.Step();
        rig.server.SendRaw(c.datagram);
        rig.Step();
        rig.ExpectEndedWith(ErrorCode::InvalidReceive, c.text);
        // The client said goodbye: its last datagram holds a disconnect message.
        ASSERT_FALSE(rig.server.messages.empty());
        EXPECT_EQ(rig.server.messages.back(), Bytes{4});
    }
}

TEST_F(KcpLinkTest, UnreliableAfterTheHandshakeIsAFrame) {
    Handshake();
    // After the channel byte 2 the rest is the frame itself, with no kind byte as on the reliable
    // channel, so three bytes arrive.
    server.SendRaw(Bytes{2, 0x34, 0x12, 9});
    Step();
    ASSERT_EQ(probe.data.size(), 1u);
    EXPECT_EQ(probe.data[0].first, (Bytes{0x34, 0x12, 9}));
    EXPECT_EQ(probe.data[0].second, KcpChannel::Unreliable);
    // An unreliable datagram counts as something received.
    Run(9000);
    // The two runs add up to 18000 ms, more than the time-out. The link survives only if this
    // datagram at the halfway point restarts the count.
    server.SendRaw(Bytes{2, 1, 1});
    Run(9000);
    EXPECT_TRUE(probe.client.Connected());
}

TEST_F(KcpLinkTest, BrokenKcpSegmentsOnlyWarn) {
    Handshake();
    // The channel byte is valid, but two bytes are far too few for a KCP segment header of 24.
    // Unlike a bad channel byte, this costs a warning and not the link.
    server.SendRaw(Bytes{1, 0xde, 0xad});
    Step();
    EXPECT_TRUE(probe.client.Connected());
    EXPECT_TRUE(log.Sink().Contains("KcpClientConnection: Input failed with error="));
}

TEST_F(KcpLinkTest, MessagesThatEndTheLinkWhileAuthenticated) {
    struct Case {
        const char* name;
        KcpHeader kind;
        // Chooses where the line is looked for: in the error callback if true, otherwise only in
        // the log, since that end counts as a normal one.
        bool error;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"disconnect", KcpHeader::Disconnect, false, "KcpClientConnection: received disconnect message"},
        {"second handshake", KcpHeader::Handshake, false,
         "KcpClientConnection: received invalid header Handshake while Authenticated. Disconnecting the connection."},
        {"empty data", KcpHeader::Data, true,
         "KcpClientConnection: received empty Data message while Authenticated. Disconnecting the connection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture for each case, so that a line logged by an earlier case cannot satisfy the
        // check of a later one.
        Norq::Platform::ScopedLogCapture capture;
        Rig rig;
        rig.Connect();
        rig.Handshake();
        rig.server.SendMessage(c.kind);
        rig.server.SendMessage(KcpHeader::Data, Frame(3));  // never reaches the handler
        rig.Step();
        EXPECT_TRUE(rig.probe.data.empty());
        if (c.error) {
            rig.ExpectEndedWith(ErrorCode::InvalidReceive, c.line);
        } else {
            rig.ExpectEndedQuietly();
            EXPECT_TRUE(capture.Sink().Contains(c.line));
        }
    }
}

TEST_F(KcpLinkTest, AnEmptyKcpMessageHasNoKindAndEndsTheLink) {
    // Left in the queue it would block every message behind it until the time-out.
    Handshake();
    // Goes to the core directly, because SendMessage would put a kind byte in front and the
    // message would not be empty.
    server.core.Send({});
    server.SendMessage(KcpHeader::Data, Frame(3));
    Step();
    ExpectEndedWith(ErrorCode::InvalidReceive, "KcpClientConnection: Receive failed with error=0. closing connection.");
    EXPECT_TRUE(probe.data.empty());
}

TEST_F(KcpLinkTest, LargestReliableMessageAndOneByteMore) {
    Handshake();
    // One byte over the limit. The limit is 254 segments of 1175 bytes, 298450, less one byte for
    // the kind. Too large a frame is refused with an error while the link stays up; an empty one,
    // by contrast, ends it.
    probe.client.Send(Frame(298450));
    ASSERT_EQ(probe.errors.size(), 1u);
    EXPECT_EQ(probe.errors[0].first, ErrorCode::InvalidSend);
    EXPECT_EQ(probe.errors[0].second,
              "KcpClientConnection: Failed to send reliable message of size 298450 because it's larger than "
              "ReliableMaxMessageSize=298449");
    EXPECT_TRUE(probe.client.Connected()) << "the link stays up";
    EXPECT_EQ(probe.disconnected, 0);

    server.messages.clear();
    probe.client.Send(Frame(298449, 7));
    Run(500);
    ASSERT_EQ(server.messages.size(), 1u);
    // The frame of 298449 bytes plus its kind byte, which fills the 254 segments exactly.
    ASSERT_EQ(server.messages[0].size(), 298450u);
    EXPECT_EQ(server.messages[0][0], 3);
    EXPECT_TRUE(std::equal(server.messages[0].begin() + 1, server.messages[0].end(), Frame(298449, 7).begin()));
}

TEST_F(KcpLinkTest, AMessageLargerThanTheReceiveBufferEndsTheLink) {
    // Hand-made segments: a handshake, then one message of 255 full fragments, more
    // than any sender may cut (the fragment number still fits the receive window).
    Step();
    // Lays out one datagram by hand: channel byte 1, conversation 0 in four bytes, command 81
    // (push), the fragment number and a window of 0x1000, low byte first. Then follow four 32-bit
    // fields, also low byte first: timestamp, sequence number, first unacknowledged number and
    // data length. The length must match the data added after it.
    auto segment = [](uint8_t frg, uint32_t sn, const Bytes& data) {
        Bytes d{1, 0, 0, 0, 0, 81, frg, 0x00, 0x10};
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        u32(0);
        u32(sn);
        u32(0);
        u32(static_cast<uint32_t>(data.size()));
        d.insert(d.end(), data.begin(), data.end());
        return d;
    };
    server.SendRaw(segment(0, 0, Bytes{1}));
    Step();
    ASSERT_TRUE(probe.client.Connected());
    Bytes piece(1175, 3);
    // Fragment numbers count down to 0, which marks the last piece, while sequence numbers go up
    // from 1, as the handshake used 0. Together that is 255 * 1175 = 299625 bytes, one segment
    // more than the buffer of 298450.
    for (uint32_t i = 0; i < 255; ++i) server.SendRaw(segment(static_cast<uint8_t>(254 - i), 1 + i, piece));
    Step();
    ExpectEndedWith(ErrorCode::InvalidReceive,
                    "KcpClientConnection: possible allocation attack for msgSize 299625 > buffer 298450. "
                    "Disconnecting the connection.");
}

TEST_F(KcpLinkTest, ALargeMessageFromTheServerArrivesWhole) {
    Handshake();
    // The largest frame allowed, now in the other direction: it must fit the client's receive
    // buffer to the last byte.
    server.SendMessage(KcpHeader::Data, Frame(298449, 5));
    Run(500);
    ASSERT_EQ(probe.data.size(), 1u);
    EXPECT_EQ(probe.data[0].first, Frame(298449, 5));
}

TEST_F(KcpLinkTest, SendRules) {
    probe.client.Send(Frame(10));  // during the handshake: dropped with a warning
    EXPECT_TRUE(log.Sink().Contains("KcpClientConnection: can't send"));
    EXPECT_TRUE(probe.errors.empty());
    Handshake();
    server.messages.clear();
    Run(100);
    // Messages are judged by kind, since a ping may rightly turn up here. Data would show that the
    // frame sent too early had been queued for later.
    for (const Bytes& m : server.messages) EXPECT_NE(m[0], 3) << "the early frame never went out";

    probe.client.Send({});
    ExpectEndedWith(ErrorCode::InvalidSend,
                    "KcpClientConnection: tried sending empty message. This should never happen. Disconnecting.");
}

TEST_F(KcpLinkTest, DisconnectActsOnlyOnAnAuthenticatedLinkAndReportsOnce) {
    probe.client.Disconnect();
    EXPECT_EQ(probe.client.State(), KcpState::Handshaking) << "nothing happens during the handshake";
    EXPECT_EQ(probe.disconnected, 0);
    Handshake();
    // Cleared so that the count below covers only what Disconnect sends. The 100 ms that follow
    // must add nothing from a link that has ended.
    server.messages.clear();
    probe.client.Disconnect();
    EXPECT_EQ(probe.disconnected, 1) << "reported inside Disconnect";
    probe.client.Disconnect();
    Run(100);
    EXPECT_EQ(probe.disconnected, 1);
    EXPECT_TRUE(probe.errors.empty());
    ASSERT_EQ(server.messages.size(), 1u) << "the disconnect message was flushed at once";
    EXPECT_EQ(server.messages[0], Bytes{4});
}

TEST_F(KcpLinkTest, ConnectWhileAuthenticatedOnlyWarns) {
    Handshake();
    // A second Connect must leave a working link alone: it neither replaces it nor reports an end.
    probe.client.Connect("127.0.0.1", server.Port());
    EXPECT_TRUE(probe.client.Connected());
    EXPECT_TRUE(log.Sink().Contains("already connected"));
    EXPECT_EQ(probe.disconnected, 0);
}

TEST_F(KcpLinkTest, AnErrorInTheDataHandlerIsUnexpected) {
    Handshake();
    // Makes the probe's data handler throw. The exception must not escape from Tick: it becomes an
    // error report and ends the link.
    probe.throwOnData = true;
    server.SendMessage(KcpHeader::Data, Frame(3));
    Step();
    ASSERT_EQ(probe.errors.size(), 1u);
    EXPECT_EQ(probe.errors[0].first, ErrorCode::Unexpected);
    // A search from the back limited to position 0 finds the text only at the start, so this is a
    // prefix test. What follows the prefix carries the exception's own details.
    EXPECT_EQ(probe.errors[0].second.rfind("KcpClientConnection: unexpected Exception: ", 0), 0u);
    EXPECT_NE(probe.errors[0].second.find("handler broke"), std::string::npos);
    EXPECT_EQ(probe.disconnected, 1);
}

TEST_F(KcpLinkTest, SegmentsNeverAcknowledgedMakeADeadLink) {
    // A server that keeps talking but never acknowledges anything.
    Rig rig;
    rig.server.deaf = true;
    KcpConfig config;
    // Few retransmissions are allowed, so the dead link shows within the loop's 1000 steps, 10000
    // ms.
    config.MaxRetransmit = 5;
    rig.Connect(config);
    rig.Step();
    rig.server.SendMessage(KcpHeader::Handshake);
    for (int i = 0; i < 1000 && rig.probe.disconnected == 0; ++i) {
        // A ping every 50 steps, 500 ms, keeps the silence time-out from coming first. Both ends
        // share the code Timeout, so the text is what tells them apart.
        if (i % 50 == 0) rig.server.SendMessage(KcpHeader::Ping);
        rig.Step();
    }
    EXPECT_EQ(rig.probe.connected, 1);
    rig.ExpectEndedWith(ErrorCode::Timeout,
                        "KcpClientConnection: dead_link detected: a message was retransmitted 5 times without ack. "
                        "Disconnecting.");
}

TEST_F(KcpLinkTest, TenThousandSegmentsWaitingIsCongestion) {
    Handshake();
    server.deaf = true;  // nothing is acknowledged from now on
    // Division rounded up: a frame and its kind byte need 299624 / 1175 = 254 segments.
    const uint32_t perMessage = (298449 + 1 + 1174) / 1175;
    int sent = 0;
    // Stops at the first count that reaches the limit: 39 messages make 9906 segments, 40 make
    // 10160.
    for (; sent * perMessage < 10000; ++sent) probe.client.Send(Frame(298449));
    Step();
    ASSERT_EQ(probe.errors.size(), 1u);
    EXPECT_EQ(probe.errors[0].first, ErrorCode::Congestion);
    EXPECT_EQ(probe.errors[0].second.rfind(
                  "KcpClientConnection: disconnecting connection because it can't process data fast enough.", 0),
              0u);
    EXPECT_EQ(probe.disconnected, 1);
}

TEST(KcpClientConnect, UnresolvableHostReportsAndEnds) {
    ManualClock clock;
    ClientProbe probe{clock};
    // The top-level name "invalid" is reserved and does not resolve, so the port plays no part.
    // Error and end are both reported before Connect returns, with no Tick between.
    probe.client.Connect("no-such-host.invalid", 7000);
    ASSERT_EQ(probe.errors.size(), 1u);
    EXPECT_EQ(probe.errors[0].first, ErrorCode::DnsResolve);
    EXPECT_EQ(probe.errors[0].second, "Failed to resolve host: no-such-host.invalid");
    EXPECT_EQ(probe.disconnected, 1);
    probe.client.Tick();
    EXPECT_EQ(probe.disconnected, 1);
}

TEST(KcpClientConnect, TheErrorCallbackOfAFailedConnectMayDestroyOrReconnectTheClient) {
    ManualClock clock;
    ScriptedServer server{clock};
    int ends = 0;
    std::unique_ptr<KcpClient> client;
    // Builds a client that counts its ends and hands failures to the given callback. The callbacks
    // reach it through the captured pointer, so they can replace or destroy the very client whose
    // Connect is still running.
    auto make = [&](KcpClient::ErrorHandler onError) {
        client = std::make_unique<KcpClient>(nullptr, nullptr, [&] { ++ends; }, std::move(onError), clock.Fn());
    };
    // The client is gone when this returns into Connect, which must then touch none of its members
    // and report no end.
    make([&](ErrorCode, const std::string&) { client.reset(); });
    client->Connect("no-such-host.invalid", 7000);
    EXPECT_FALSE(client);
    EXPECT_EQ(ends, 0) << "a destroyed client reports nothing more";

    // Starts a new attempt inside the failed one. The outer Connect must notice that and leave the
    // new link in Handshaking.
    make([&](ErrorCode, const std::string&) { client->Connect("127.0.0.1", server.Port()); });
    client->Connect("no-such-host.invalid", 7000);
    EXPECT_EQ(ends, 0) << "the failed attempt's end is not the new attempt's";
    EXPECT_EQ(client->State(), KcpState::Handshaking);
}

TEST(KcpClientConnect, ARefusedPortEndsTheAttemptWithTheSocketError) {
    uint16_t port;
    {
        UdpSocket s;
        s.Open();
        // Port 0 lets the system choose a free port. The socket goes out of scope after the number
        // is read, so nothing listens there and the system can refuse the client's datagrams.
        s.Bind(*UdpSocket::Resolve("127.0.0.1", 0));
        port = s.LocalPort();
    }
    ManualClock clock;
    ClientProbe probe{clock};
    probe.client.Connect("127.0.0.1", port);
    // At most 200 rounds of 10 ms, 2000 ms on the virtual clock, so an end within the loop cannot
    // be the 10000 ms time-out.
    for (int i = 0; i < 200 && probe.disconnected == 0; ++i) {
        clock.now += 10;
        ::poll(nullptr, 0, 1);  // give the refusal time to come back
        probe.client.Tick();
    }
    EXPECT_LT(clock.now, 5000u + 10000u) << "ended before the time-out";
    ASSERT_EQ(probe.errors.size(), 1u);
    EXPECT_EQ(probe.errors[0].first, ErrorCode::ConnectionClosed);
    EXPECT_EQ(probe.errors[0].second, "KcpClientConnection: Disconnecting because Connection refused. This is fine.");
    EXPECT_EQ(probe.disconnected, 1);
}

TEST(KcpLog, HandlersReplaceTheEngineLog) {
    Norq::Platform::ScopedLogCapture capture;
    std::vector<std::string> lines;
    KcpLog::SetHandlers([&](std::string_view l) { lines.push_back("I " + std::string(l)); },
                        [&](std::string_view l) { lines.push_back("W " + std::string(l)); },
                        [&](std::string_view l) { lines.push_back("E " + std::string(l)); });
    KcpLog::Info("a");
    KcpLog::Warning("b");
    KcpLog::Error("c");
    // Sends later lines to the engine log again, and drops the handlers before the local list they
    // write to goes away.
    KcpLog::Reset();
    KcpLog::Warning("d");
    EXPECT_EQ(lines, (std::vector<std::string>{"I a", "W b", "E c"}));
    auto engine = capture.Sink().Lines();
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_EQ(engine[0].channel, Norq::Platform::LogChannel::Warning);
    EXPECT_EQ(engine[0].text, "d");
}

TEST(KcpErrorCodes, NamesAndNumbers) {
    const std::vector<std::pair<int32_t, std::string>> names = {
        {0, "DnsResolve"},      {1, "Timeout"},          {2, "Congestion"}, {3, "InvalidReceive"},
        {4, "InvalidSend"},     {5, "ConnectionClosed"}, {6, "Unexpected"}, {7, "7"},
        {-1, "-1"},             {10053, "10053"}};
    for (auto& [code, name] : names) EXPECT_EQ(ErrorCodeName(code), name);
    // A message may use one segment fewer than the window, and the window counts as at most 255:
    // 254 * 1175 - 1 = 298449. Windows of 4096 and 256 therefore give the same limit, while 128
    // gives 127 segments.
    EXPECT_EQ(ReliableMaxMessageSize(4096), 298449u);
    EXPECT_EQ(ReliableMaxMessageSize(256), 298449u);
    EXPECT_EQ(ReliableMaxMessageSize(128), 127u * 1175u - 1u);
}

}  // namespace
