// The datagrams on the wire, byte for byte, against a raw peer: handshake, data,
// disconnect, the type byte, short datagrams, time-outs and sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "network/tessel/kcp_protocol.h"
#include "platform/core/exceptions.h"
#include "tessel_rig.h"

namespace Tessel::Transport::Testing {
namespace {

using ::testing::ElementsAre;

TEST(TesselDatagrams, ServerAnswersARequestWithItsChannelAndTheEchoedClientId) {
    Rig rig;
    rig.FromPeer({1, 0, 5, 0, 0, 0});
    rig.Pass();
    EXPECT_THAT(rig.peer.Take(), ElementsAre(Bytes{1, 1, 1, 0, 0, 0, 5, 0, 0, 0}));
    // The same endpoint asking again gets the same channel; no second one is made.
    rig.FromPeer({1, 0, 5, 0, 0, 0});
    rig.Pass();
    EXPECT_THAT(rig.peer.Take(), ElementsAre(Bytes{1, 1, 1, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(rig.service->PendingAcceptCount(), 1u);
    EXPECT_TRUE(rig.events.seen.empty());
}

TEST(TesselDatagrams, DataForAMissingChannelIsAnsweredWithItsIdAnd20004) {
    Rig rig;
    rig.FromPeer({4, 99, 0, 0, 0, 0xAA});
    rig.Pass();
    EXPECT_THAT(rig.peer.Take(), ElementsAre(Bytes{8, 0x63, 0, 0, 0, 0x24, 0x4E, 0, 0}));
}

TEST(TesselDatagrams, ClientRequestsThenSendsDataToTheServerIdOfTheReply) {
    Rig rig;
    const uint32_t id = rig.service->Connect(kPeerAt);
    EXPECT_EQ(id, 1u);
    EXPECT_THAT(rig.peer.Take(), ElementsAre(Bytes{1, 0, 1, 0, 0, 0}));
    rig.FromPeer({1, 1, 7, 0, 0, 0, 1, 0, 0, 0});
    rig.Pass();
    auto channel = rig.service->Get(id);
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->IsConnected());
    EXPECT_EQ(channel->RemoteId(), 7u);
    rig.service->Send(id, Bytes{42}, 1);
    rig.Pass(10);
    auto sent = rig.peer.Take();
    ASSERT_FALSE(sent.empty());
    for (const auto& datagram : sent) {
        ASSERT_GE(datagram.size(), 5u + 24u);
        EXPECT_EQ(Bytes(datagram.begin(), datagram.begin() + 5), (Bytes{4, 7, 0, 0, 0}));
        // The KCP conversation is the server's id.
        EXPECT_EQ(Bytes(datagram.begin() + 5, datagram.begin() + 9), Le32(7));
    }
}

TEST(TesselDatagrams, FullKcpPacketMakesA1200ByteDatagramWithoutAnErrorLine) {
    Rig rig;
    const uint32_t id = rig.ConnectToPeer(7);
    rig.peer.Take();
    rig.service->Send(id, Bytes(1171, 3), 1);  // one segment: 24 + 1171 = 1195 bytes
    rig.Pass(10);
    EXPECT_THAT(rig.peer.Take(), ElementsAre(testing::SizeIs(1200)));
    EXPECT_FALSE(rig.log.Contains("kcp发送数据"));
}

// The rig's service holds client channel 1 (to the peer, still handshaking) and, from
// the set-up request, pending server channel 2 for the peer; each row's datagram is
// followed by Data for id 99, whose 20004 answer shows the pass went on.
struct TypeCase {
    const char* name;
    Bytes datagram;
    std::vector<Bytes> answer;  // before the probe's answer
    std::vector<std::string> events;
    bool dropped;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class TesselTypeByte : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TesselTypeByte, BitOneIsClearedAndUnknownTypesAreDropped) {
    const TypeCase& c = GetParam();
    Rig rig;
    rig.service->Connect(kPeerAt);
    rig.FromPeer({1, 0, 5, 0, 0, 0});
    rig.Pass();
    rig.peer.Take();
    rig.log.Clear();

    rig.FromPeer(c.datagram);
    rig.FromPeer({4, 99, 0, 0, 0});
    rig.Pass();
    auto expected = c.answer;
    expected.push_back({8, 0x63, 0, 0, 0, 0x24, 0x4E, 0, 0});
    EXPECT_EQ(rig.peer.Take(), expected);
    EXPECT_EQ(rig.events.seen, c.events);
    EXPECT_EQ(rig.log.Contains("kcp丢弃数据报"), c.dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TesselTypeByte,
    ::testing::Values(
        TypeCase{"Request3", {3, 0, 5, 0, 0, 0}, {{1, 1, 2, 0, 0, 0, 5, 0, 0, 0}}, {}, false},
        TypeCase{"Data6", {6, 98, 0, 0, 0}, {{8, 98, 0, 0, 0, 0x24, 0x4E, 0, 0}}, {}, false},
        TypeCase{"Disconnect10", Cat({{10}, Le32(1), Le32(0)}), {}, {"error 1 20003", "closed 1"}, false},
        TypeCase{"Type0", {0, 0, 5, 0, 0, 0}, {}, {}, true},
        TypeCase{"Type2", {2, 99, 0, 0, 0}, {}, {}, true},
        TypeCase{"Type16", {16, 99, 0, 0, 0, 0, 0, 0, 0}, {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A datagram shorter than its type's fields is dropped with a log line; nothing of it
// is applied and the next datagram is still handled.
TEST(TesselDatagrams, ShortDatagramsOfEachTypeAreDropped) {
    const std::vector<Bytes> shortOnes = {
        {1, 0, 5, 0, 0},                // request under 6
        {1, 1, 7, 0, 0, 0, 1, 0, 0},    // reply under 10, for client channel 1
        {4, 2, 0, 0},                   // Data under 5
        {8, 1, 0, 0, 0, 0, 0, 0},       // Disconnect under 9, for channel 1
    };
    for (const auto& datagram : shortOnes) {
        SCOPED_TRACE(testing::PrintToString(datagram));
        Rig rig;
        const uint32_t id = rig.service->Connect(kPeerAt);
        rig.peer.Take();
        rig.FromPeer(datagram);
        rig.FromPeer({4, 99, 0, 0, 0});
        rig.Pass();
        EXPECT_THAT(rig.peer.Take(), ElementsAre(Bytes{8, 0x63, 0, 0, 0, 0x24, 0x4E, 0, 0}));
        EXPECT_TRUE(rig.log.Contains("kcp丢弃数据报"));
        EXPECT_TRUE(rig.events.seen.empty());
        EXPECT_FALSE(rig.service->Get(id)->IsConnected());
        EXPECT_EQ(rig.service->PendingAcceptCount(), 0u);
    }
}

TEST(TesselDatagrams, DatagramLongerThanTheBufferIsDroppedNotReadCutShort) {
    Rig rig;
    Bytes datagram(1201, 0);
    datagram[0] = 1;  // a request for client id 0 if it were cut to 1200 bytes
    rig.FromPeer(datagram);
    rig.Pass();
    EXPECT_TRUE(rig.peer.Take().empty());
    EXPECT_EQ(rig.service->PendingAcceptCount(), 0u);
    EXPECT_TRUE(rig.log.Contains("数据报过长"));
}

// A client channel made at service time 1,000 asks every 300 ms; an update past
// 31,000 fails it with 10060 and its Disconnects go out addressed to id 0.
struct HandshakeCase {
    uint64_t lastPass;
    size_t requests;
    bool failed;
};
void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << "last update at " << c.lastPass << " ms"; }

class TesselHandshakeTimeout : public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(TesselHandshakeTimeout, RequestsUntilThirtySecondsAfterCreation) {
    const HandshakeCase& c = GetParam();
    Rig rig;
    rig.Pass(1000);
    const uint32_t id = rig.service->Connect(kPeerAt);
    EXPECT_EQ(rig.service->Get(id)->CreateTime(), 1000u);
    size_t requests = 0;
    std::vector<Bytes> disconnects;
    auto drain = [&] {
        for (auto& d : rig.peer.Take()) {
            if (d == Bytes{1, 0, 1, 0, 0, 0}) {
                ++requests;
            } else {
                disconnects.push_back(d);
            }
        }
    };
    drain();
    // A pass before the next request is due sends nothing.
    rig.Pass(299);
    drain();
    EXPECT_EQ(requests, 1u);
    rig.Pass(1);
    drain();
    EXPECT_EQ(requests, 2u);
    while (rig.wire.Now() + 300 <= 30700) {
        rig.Pass(300);
    }
    rig.Pass(c.lastPass - rig.wire.Now());
    drain();
    EXPECT_EQ(requests, c.requests);
    if (c.failed) {
        EXPECT_EQ(rig.events.seen, (std::vector<std::string>{"error 1 10060", "closed 1"}));
        EXPECT_EQ(disconnects, std::vector<Bytes>(3, Disconnect(0, 10060)));
        EXPECT_FALSE(rig.service->Get(id));
    } else {
        EXPECT_TRUE(rig.events.seen.empty());
        EXPECT_TRUE(disconnects.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, TesselHandshakeTimeout,
                         ::testing::Values(HandshakeCase{31000, 101, false}, HandshakeCase{31001, 100, true}),
                         [](const auto& info) { return "UpdateAt" + std::to_string(info.param.lastPass); });

TEST(TesselDatagrams, PendingServerChannelFailsWith20002AtThirtySeconds) {
    Rig rig;
    rig.FromPeer({1, 0, 5, 0, 0, 0});
    rig.Pass();
    rig.peer.Take();
    rig.Pass(29999);
    EXPECT_TRUE(rig.events.seen.empty());
    rig.Pass(1);
    EXPECT_EQ(rig.events.seen, (std::vector<std::string>{"error 1 20002", "closed 1"}));
    EXPECT_EQ(rig.peer.Take(), std::vector<Bytes>(3, Disconnect(5, 20002)));
    EXPECT_EQ(rig.service->PendingAcceptCount(), 0u);
}

TEST(TesselDatagrams, ReplyWhoseClientIdMatchesNoChannelIsIgnored) {
    Rig rig;
    const uint32_t id = rig.service->Connect(kPeerAt);
    rig.FromPeer({1, 1, 7, 0, 0, 0, 9, 0, 0, 0});
    rig.Pass();
    EXPECT_FALSE(rig.service->Get(id)->IsConnected());
    EXPECT_EQ(rig.service->Get(id)->RemoteId(), 0u);
}

// The largest message is the same whether it is queued before the connection or sent on
// it: 254 fragments of 1,171 bytes.
TEST(TesselDatagrams, LargestMessageIsAcceptedOneByteMoreIsRefusedAtSend) {
    EXPECT_EQ(KChannel::ReliableMaxMessageSize(256), 297434);
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "handshaking");
        Rig rig;
        const uint32_t id = connected ? rig.ConnectToPeer(7) : rig.service->Connect(kPeerAt);
        EXPECT_NO_THROW(rig.service->Send(id, Bytes(297434, 1), 1));
        EXPECT_THROW(rig.service->Send(id, Bytes(297435, 1), 1), System::NotSupportedException);
        EXPECT_TRUE(rig.service->Get(id)) << "the channel stays open";
        EXPECT_TRUE(rig.events.seen.empty());
    }
}

TEST(TesselDatagrams, FullCoreSendQueueFailsTheChannelWith10040) {
    Rig rig;
    const uint32_t id = rig.ConnectToPeer(7);
    rig.peer.Take();
    for (int i = 0; i < 10001; ++i) rig.service->Send(id, Bytes{1}, 1);
    EXPECT_TRUE(rig.events.seen.empty());
    rig.service->Send(id, Bytes{1}, 1);
    EXPECT_EQ(rig.events.seen, (std::vector<std::string>{"error 1 10040", "closed 1"}));
    EXPECT_EQ(rig.peer.Take(), std::vector<Bytes>(3, Disconnect(7, 10040)));
    EXPECT_FALSE(rig.service->Send(id, Bytes{1}, 1));
}

TEST(TesselDatagrams, PeersDisconnectClosesWith20003AndNothingGoesBack) {
    Rig rig;
    const uint32_t id = rig.ConnectToPeer(7);
    rig.peer.Take();
    rig.FromPeer(Disconnect(id, 77));
    rig.Pass();
    EXPECT_EQ(rig.events.seen, (std::vector<std::string>{"error 1 20003", "closed 1"}));
    EXPECT_EQ(rig.service->Get(id), nullptr);
    rig.Pass(100);
    EXPECT_TRUE(rig.peer.Take().empty());
}

struct CloseCase {
    int32_t error;
    std::vector<std::string> events;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << "error " << c.error; }

class TesselClose : public ::testing::TestWithParam<CloseCase> {};

TEST_P(TesselClose, DisconnectSendsThreeDatagramsOnceAndReportsOnce) {
    const CloseCase& c = GetParam();
    Rig rig;
    const uint32_t id = rig.ConnectToPeer(7);
    rig.peer.Take();
    auto channel = rig.service->Get(id);
    rig.service->Disconnect(id, c.error);
    rig.service->Disconnect(id, c.error);
    channel->Close();
    EXPECT_EQ(rig.events.seen, c.events);
    EXPECT_EQ(rig.peer.Take(), std::vector<Bytes>(3, Disconnect(7, c.error)));
    EXPECT_TRUE(channel->IsDisposed());
}

INSTANTIATE_TEST_SUITE_P(Errors, TesselClose,
                         ::testing::Values(CloseCase{0, {"closed 1"}}, CloseCase{5, {"error 1 5", "closed 1"}}),
                         [](const auto& info) {
                             return info.param.error == 0 ? std::string("PlainClose")
                                                          : "Error" + std::to_string(info.param.error);
                         });

}  // namespace
}  // namespace Tessel::Transport::Testing

namespace Tessel::Transport::Testing {
namespace {

// A KCP segment without data from the peer's core (conversation 7, the raw peer's
// server id): cmd 84 tells its window, 83 asks for ours. una 0: it acknowledges nothing.
Bytes PeerSegment(uint32_t toId, uint8_t cmd) {
    return Cat({{4}, Le32(toId), Le32(7), {cmd, 0, 0, 1}, Le32(0), Le32(0), Le32(0), Le32(0)});
}
size_t CountWindowSegments(const std::vector<Bytes>& datagrams, uint8_t cmd) {
    return std::count_if(datagrams.begin(), datagrams.end(),
                         [cmd](const Bytes& d) { return d.size() == 5 + 24 && d[0] == 4 && d[9] == cmd; });
}

// An idle connected channel asks the peer's core for its window once a second (any
// KCP peer answers); with no answer it fails with 10060 after 10 s and tells the peer.
TEST(TesselLiveness, SilentPeerFailsAConnectedChannelWith10060After10SecondsOfKeepAlives) {
    Rig rig;
    const uint32_t id = rig.ConnectToPeer(7);
    std::vector<Bytes> sent;
    for (uint32_t t = 10; t < KChannel::ReceiveTimeout; t += 10) {
        rig.Pass(10);
        for (auto& d : rig.peer.Take()) sent.push_back(std::move(d));
    }
    EXPECT_TRUE(rig.events.seen.empty());
    EXPECT_GE(CountWindowSegments(sent, 83), 9u);
    EXPECT_LE(CountWindowSegments(sent, 83), 10u);
    rig.Pass(10);
    EXPECT_EQ(rig.events.seen, (std::vector<std::string>{"error 1 10060", "closed 1"}));
    EXPECT_EQ(rig.service->Get(id), nullptr);
    EXPECT_EQ(rig.peer.Take(), std::vector<Bytes>(3, Disconnect(7, 10060)));
    EXPECT_TRUE(rig.log.Contains("kcp 接收超时"));
}

TEST(TesselLiveness, AnsweredKeepAlivesKeepAnIdleChannelAndAPeersWindowAskIsAnswered) {
    Rig rig;
    const uint32_t id = rig.ConnectToPeer(7);
    for (int second = 0; second < 60; ++second) {
        rig.FromPeer(PeerSegment(id, 84));
        for (int i = 0; i < 100; ++i) rig.Pass(10);
        rig.peer.Take();
    }
    EXPECT_TRUE(rig.events.seen.empty());
    // The peer's own window ask is answered by the core in its next flush.
    rig.FromPeer(PeerSegment(id, 83));
    rig.Pass(10);
    rig.Pass(10);
    EXPECT_GE(CountWindowSegments(rig.peer.Take(), 84), 1u);
}

// A peer that still answers the keep-alives but never acknowledges a message: the core's
// dead-link state fails the channel with 10060 once a segment was sent 40 times.
TEST(TesselLiveness, MessageNeverAcknowledgedFailsTheChannelWhenTheCoreCallsTheLinkDead) {
    Rig rig;
    const uint32_t id = rig.ConnectToPeer(7);
    rig.service->Send(id, Bytes{1, 2, 3}, 1);
    uint64_t waited = 0;
    while (rig.events.seen.empty() && waited < 3600 * 1000) {
        if (waited % 1000 == 0) rig.FromPeer(PeerSegment(id, 84));
        rig.Pass(100);
        waited += 100;
        rig.peer.Take();
    }
    EXPECT_EQ(rig.events.seen, (std::vector<std::string>{"error 1 10060", "closed 1"}));
    EXPECT_TRUE(rig.log.Contains("kcp 链路失效"));
    EXPECT_FALSE(rig.log.Contains("kcp 接收超时"));
    EXPECT_GT(waited, KChannel::ReceiveTimeout);
}

}  // namespace
}  // namespace Tessel::Transport::Testing
