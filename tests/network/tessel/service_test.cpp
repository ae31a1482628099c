// A client and a server KService over the in-memory wire: connection, queued messages,
// peers checked, the pending bound, callbacks that close or release the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "network/tessel/kcp_protocol.h"
#include "platform/core/exceptions.h"
#include "tessel_rig.h"

namespace Tessel::Transport::Testing {
namespace {

Bytes Message(uint8_t tag, size_t size) {
    Bytes m(size);
    for (size_t i = 0; i < size; ++i) m[i] = static_cast<uint8_t>(tag + i * 7);
    return m;
}

TEST(TesselService, MessagesQueuedOnBothSidesArriveInOrderAfterTheHandshake) {
    Pair pair;
    const uint32_t id = pair.client->Connect(kServerAt);
    EXPECT_EQ(id, 1u);
    const std::vector<Bytes> toServer = {Message(1, 3), Message(2, 5000), Message(3, 1)};
    for (const auto& m : toServer) pair.client->Send(id, m, 1);
    // The server learns of the client at its first Data datagram.
    ASSERT_TRUE(pair.RunUntil([&] { return pair.serverEvents.messages.size() == toServer.size(); }));
    EXPECT_EQ(pair.serverEvents.messages, toServer);
    EXPECT_EQ(pair.serverEvents.seen.front(), "accept 100");

    // A pending server channel's queue goes out when it connects, in order.
    const uint32_t second = pair.client->Connect(kServerAt);
    uint32_t accepted = 0;
    pair.server->AcceptCallback = [&](uint32_t sid) { accepted = sid; };
    ASSERT_TRUE(pair.RunUntil([&] { return pair.server->PendingAcceptCount() == 1; }));
    const uint32_t pending = 101;
    ASSERT_TRUE(pair.server->Get(pending));
    EXPECT_FALSE(pair.server->Get(pending)->IsConnected());
    const std::vector<Bytes> toClient = {Message(4, 2), Message(5, 3000)};
    for (const auto& m : toClient) pair.server->Send(pending, m, 1);
    pair.clientEvents.messages.clear();
    pair.client->Send(second, Message(6, 1), 1);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.clientEvents.messages.size() == toClient.size(); }));
    EXPECT_EQ(pair.clientEvents.messages, toClient);
    EXPECT_EQ(accepted, pending);
}

TEST(TesselService, RepeatedRequestGetsOneChannelAndTheFirstDataAcceptsItOnce) {
    Pair pair;
    const uint32_t id = pair.client->Connect(kServerAt);
    // The server's replies are lost: the client asks again every 300 ms, and the
    // server keeps one channel for it.
    for (int i = 0; i < 3; ++i) {
        pair.wire.SetFaults({.loss = 1.0});
        pair.server->LateUpdate();
        pair.wire.SetFaults({});
        pair.wire.Advance(300);
        pair.client->LateUpdate();
    }
    EXPECT_EQ(pair.server->PendingAcceptCount(), 1u);
    for (int i = 0; i < 3; ++i) pair.client->Send(id, Message(static_cast<uint8_t>(i), 10), 1);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.serverEvents.messages.size() == 3; }));
    EXPECT_EQ(pair.serverEvents.seen,
              (std::vector<std::string>{"accept 100", "data 100 10", "data 100 10", "data 100 10"}));
}

TEST(TesselService, ChannelsOfOneClientSocketHandshakingAtOnceGetTheirOwnServerChannels) {
    Pair pair;
    const uint32_t a = pair.client->Connect(kServerAt);
    const uint32_t b = pair.client->Connect(kServerAt);
    pair.client->Send(a, Message(1, 1), 1);
    pair.client->Send(b, Message(2, 2), 1);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.serverEvents.messages.size() == 2; }));
    EXPECT_EQ(pair.client->Get(a)->RemoteId(), 100u);
    EXPECT_EQ(pair.client->Get(b)->RemoteId(), 101u);
    EXPECT_EQ(pair.server->Get(100)->RemoteId(), a);
    EXPECT_EQ(pair.server->Get(101)->RemoteId(), b);
    EXPECT_EQ(pair.serverEvents.messages, (std::vector<Bytes>{Message(1, 1), Message(2, 2)}));
}

TEST(TesselService, DisconnectOfAPendingChannelLetsTheEndpointMakeANewOne) {
    Rig rig;
    rig.FromPeer({1, 0, 5, 0, 0, 0});
    rig.Pass();
    rig.service->Disconnect(1, 0);
    EXPECT_EQ(rig.service->PendingAcceptCount(), 0u);
    rig.peer.Take();
    rig.FromPeer({1, 0, 5, 0, 0, 0});
    rig.Pass();
    EXPECT_EQ(rig.peer.Take(), (std::vector<Bytes>{{1, 1, 2, 0, 0, 0, 5, 0, 0, 0}}));
}

TEST(TesselService, StopClosesEveryChannelThenTheSocket) {
    Pair pair;
    const uint32_t a = pair.client->Connect(kServerAt);
    const uint32_t b = pair.client->Connect(kServerAt);
    pair.client->Send(a, Message(1, 1), 1);
    pair.client->Send(b, Message(2, 1), 1);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.serverEvents.messages.size() == 2; }));
    pair.serverEvents.seen.clear();
    pair.server->Stop();
    EXPECT_EQ(pair.serverEvents.seen, (std::vector<std::string>{"closed 100", "closed 101"}));
    EXPECT_EQ(pair.server->LocalPort(), 0);
    EXPECT_FALSE(pair.server->IsServer());
    pair.server->LateUpdate();
    // The clients hear of it: three Disconnects each, the first one closes.
    pair.Pass();
    EXPECT_EQ(pair.clientEvents.seen,
              (std::vector<std::string>{"error 1 20003", "closed 1", "error 2 20003", "closed 2"}));
    // A stopped service starts again.
    pair.server->StartServer(kServerAt);
    EXPECT_TRUE(pair.server->IsServer());
}

TEST(TesselService, StartServerIsRefusedOnAServiceThatHasASocket) {
    Pair pair;
    pair.client->Connect(kServerAt);
    EXPECT_THROW(pair.client->StartServer(IPEndPoint(kClientHost, 7100)), System::InvalidOperationException);
    EXPECT_THROW(pair.server->StartServer(IPEndPoint(kServerHost, 7100)), System::InvalidOperationException);
}

TEST(TesselService, StartServerOnATakenAddressFailsAndKeepsNoSocket) {
    Pair pair;
    auto other = pair.Make(kServerHost, 1);
    EXPECT_THROW(other->StartServer(kServerAt), System::SocketException);
    EXPECT_FALSE(other->IsServer());
    EXPECT_EQ(other->LocalPort(), 0);
}

// ---- Peers checked ------------------------------------------------------------

struct Connected : Pair {
    uint32_t clientId = 0;
    uint32_t serverId = 100;
    IPEndPoint clientAt{IPAddress::Any, 0};
    RawPeer stranger{wire, IPEndPoint(kStrangerHost, 9000)};

    // idleBefore: ms the services run with no channel before the client connects.
    explicit Connected(uint64_t idleBefore = 0) {
        wire.Advance(idleBefore);
        clientId = client->Connect(kServerAt);
        client->Send(clientId, Message(1, 4), 1);
        EXPECT_TRUE(RunUntil([&] { return serverEvents.messages.size() == 1; }));
        clientAt = server->Get(serverId)->RemoteEndPoint();
        serverEvents.seen.clear();
        clientEvents.seen.clear();
        log.Clear();
    }
};

TEST(TesselPeers, DataAndDisconnectFromAnotherEndpointAreIgnored) {
    Connected c;
    auto serverChannel = c.server->Get(c.serverId);
    // A forged copy of the client's traffic from a stranger, and from the client's own
    // address on another port.
    for (const IPEndPoint& from : {IPEndPoint(kStrangerHost, 9000), IPEndPoint(c.clientAt.Address(), 1)}) {
        c.wire.Inject(from, kServerAt, Disconnect(c.serverId, 0));
        c.wire.Inject(from, kServerAt, Cat({{4}, Le32(c.serverId), Bytes(30, 0)}));
        c.Pass();
    }
    EXPECT_TRUE(serverChannel->IsConnected());
    EXPECT_FALSE(serverChannel->IsDisposed());
    EXPECT_TRUE(c.serverEvents.seen.empty());
    EXPECT_EQ(c.log.Count("断开来源不符"), 2u);
    EXPECT_EQ(c.log.Count("数据来源不符"), 2u);
    // Nothing answered the stranger (no 20004 for an id that exists).
    EXPECT_TRUE(c.stranger.Take().empty());
    // The real client still gets through.
    c.client->Send(c.clientId, Message(9, 9), 1);
    ASSERT_TRUE(c.RunUntil([&] { return c.serverEvents.messages.size() == 2; }));
}

TEST(TesselPeers, ReplyToAConnectedChannelIsIgnored) {
    Connected c;
    auto channel = c.client->Get(c.clientId);
    // From the server's own endpoint, as a late or replayed reply would come.
    c.wire.Inject(kServerAt, c.clientAt, Cat({{1, 1}, Le32(555), Le32(c.clientId)}));
    c.Pass();
    EXPECT_EQ(channel->RemoteId(), c.serverId);
    EXPECT_TRUE(c.log.Contains("握手回复无对应通道"));
}

TEST(TesselPeers, ReplyFromAnotherEndpointThanTheRequestsWentToIsIgnored) {
    Rig rig;
    const uint32_t id = rig.service->Connect(kPeerAt);
    rig.wire.Inject(IPEndPoint(kStrangerHost, kPeerAt.Port()), kServerAt, Cat({{1, 1}, Le32(7), Le32(id)}));
    rig.Pass();
    EXPECT_FALSE(rig.service->Get(id)->IsConnected());
    rig.wire.Inject(kPeerAt, kServerAt, Cat({{1, 1}, Le32(7), Le32(id)}));
    rig.Pass();
    EXPECT_TRUE(rig.service->Get(id)->IsConnected());
}

TEST(TesselPeers, RequestToAClientOnlyServiceIsIgnored) {
    Connected c;
    c.stranger.SendTo(c.clientAt, {1, 0, 5, 0, 0, 0});
    c.Pass();
    EXPECT_TRUE(c.stranger.Take().empty());
    EXPECT_EQ(c.client->PendingAcceptCount(), 0u);
    EXPECT_TRUE(c.log.Contains("未启动服务端"));
}

TEST(TesselPeers, TwoClientsOnOneAddressGetTheirOwnChannels) {
    Pair pair;
    auto other = pair.Make(kClientHost, 1);  // same host, its own port; same client id
    Events otherEvents;
    otherEvents.Attach(*other);
    const uint32_t a = pair.client->Connect(kServerAt);
    const uint32_t b = other->Connect(kServerAt);
    ASSERT_EQ(a, b);
    pair.client->Send(a, Message(1, 1), 1);
    other->Send(b, Message(2, 2), 1);
    ASSERT_TRUE(pair.RunUntil(
        [&] {
            other->LateUpdate();
            return pair.serverEvents.messages.size() == 2;
        }));
    auto first = pair.server->Get(100);
    auto second = pair.server->Get(101);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->RemoteEndPoint(), second->RemoteEndPoint());
    EXPECT_EQ(first->RemoteEndPoint().Address(), second->RemoteEndPoint().Address());
    EXPECT_EQ(pair.client->Get(a)->RemoteId() + other->Get(b)->RemoteId(), 201u);
}

// A copy of the client's request that arrives after its first Data (reordered or
// duplicated on the way) opens no second server channel, whose accept time-out would
// send Disconnects addressed to the client's live channel 30 s later.
TEST(TesselPeers, LateCopyOfARequestLeavesTheConnectionItOpenedAlone) {
    Connected c;
    c.wire.Inject(c.clientAt, kServerAt, Cat({{1, 0}, Le32(c.clientId)}));
    c.Pass();
    EXPECT_EQ(c.server->PendingAcceptCount(), 0u);
    EXPECT_TRUE(c.log.Contains("握手请求: 通道已连接"));
    // Past the accept time-out, the link kept alive meanwhile.
    for (int i = 0; i < 3001; ++i) c.Pass();
    EXPECT_TRUE(c.clientEvents.seen.empty());
    EXPECT_TRUE(c.serverEvents.seen.empty());
    c.client->Send(c.clientId, Message(2, 2), 1);
    ASSERT_TRUE(c.RunUntil([&] { return c.serverEvents.messages.size() == 2; }));
    // Once that channel is gone, the same client endpoint and id may open a new one.
    c.server->Disconnect(c.serverId, 0);
    c.wire.Inject(c.clientAt, kServerAt, Cat({{1, 0}, Le32(c.clientId)}));
    c.server->LateUpdate();
    EXPECT_EQ(c.server->PendingAcceptCount(), 1u);
}

TEST(TesselPeers, PendingHandshakesAreBounded) {
    Rig rig(true, 3);
    std::vector<std::unique_ptr<RawPeer>> clients;
    for (uint16_t port = 1; port <= 4; ++port) {
        clients.push_back(std::make_unique<RawPeer>(rig.wire, IPEndPoint(kStrangerHost, port)));
        clients.back()->SendTo(kServerAt, {1, 0, static_cast<uint8_t>(port), 0, 0, 0});
    }
    rig.Pass();
    EXPECT_EQ(rig.service->PendingAcceptCount(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(clients[i]->Take().size(), 1u);
    EXPECT_TRUE(clients[3]->Take().empty());
    EXPECT_TRUE(rig.log.Contains("等待连接数已满"));
    // A pending channel that connects makes room.
    clients[0]->SendTo(kServerAt, Cat({{4}, Le32(1)}));
    clients[3]->SendTo(kServerAt, {1, 0, 4, 0, 0, 0});
    rig.Pass();
    EXPECT_EQ(rig.events.seen, (std::vector<std::string>{"accept 1"}));
    EXPECT_EQ(clients[3]->Take(), (std::vector<Bytes>{{1, 1, 4, 0, 0, 0, 4, 0, 0, 0}}));
}

// 6,000 random datagrams from one address (any port) hold at most the per-address cap
// of the table; a client from another address still connects, and once the flood's
// entries time out the address may ask again.
TEST(TesselPeers, FloodFromOneAddressCannotFillThePendingTable) {
    Rig rig;
    std::mt19937 random(11);
    for (int i = 0; i < 6000; ++i) {
        Bytes datagram(6 + random() % 8);
        for (auto& b : datagram) b = static_cast<uint8_t>(random());
        if (i % 2 == 0) datagram[0] = 1 | (random() & 2);  // every other one a request
        rig.wire.Inject(IPEndPoint(kStrangerHost, static_cast<uint16_t>(1 + random() % 60000)), kServerAt, datagram);
        if (i % 100 == 0) rig.Pass();
    }
    rig.Pass();
    EXPECT_EQ(rig.service->PendingAcceptCount(), 8u);
    EXPECT_TRUE(rig.log.Contains("同一地址等待连接数已满"));
    EXPECT_FALSE(rig.log.Contains("数据报: 等待连接数已满")) << "the overall cap was never reached";

    rig.FromPeer({1, 0, 5, 0, 0, 0});
    rig.Pass();
    auto reply = rig.peer.Take();
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(Bytes(reply[0].begin(), reply[0].begin() + 2), (Bytes{1, 1}));
    rig.FromPeer(Cat({{4}, Bytes(reply[0].begin() + 2, reply[0].begin() + 6)}));
    rig.Pass();
    EXPECT_EQ(rig.events.seen.size(), 1u);
    EXPECT_TRUE(rig.events.seen[0].starts_with("accept "));

    rig.Pass(KService::ConnectTimeoutTime);
    EXPECT_EQ(rig.service->PendingAcceptCount(), 0u);
    RawPeer stranger(rig.wire, IPEndPoint(kStrangerHost, 9));
    stranger.SendTo(kServerAt, {1, 0, 9, 0, 0, 0});
    rig.Pass();
    EXPECT_EQ(stranger.Take().size(), 1u);
    EXPECT_EQ(rig.service->PendingAcceptCount(), 1u);
}

// ---- Channel ids --------------------------------------------------------------

TEST(TesselIds, ZeroAndIdsInUseAreDrawnAgain) {
    MemoryWire wire;
    std::vector<uint32_t> script = {0, 77, 77, 0xFFFFFFFF};
    KService::Settings settings;
    settings.SocketFactory = wire.Host(kClientHost);
    settings.Clock = wire.Clock();
    settings.IdSource = [&, i = size_t{0}]() mutable { return script[i++ % script.size()]; };
    KService service(std::move(settings));
    EXPECT_EQ(service.Connect(kServerAt), 77u);
    EXPECT_EQ(service.Connect(kServerAt), 0xFFFFFFFFu);
    EXPECT_TRUE(service.Get(0xFFFFFFFF));
    // Ids are compared in full: one that shares the low bits of a live one is absent.
    EXPECT_FALSE(service.Get(77 + 65536));
}

TEST(TesselIds, AStuckSourceFailsConnectAndLeavesNoReservedSlot) {
    MemoryWire wire;
    KService::Settings settings;
    settings.SocketFactory = wire.Host(kClientHost);
    settings.Clock = wire.Clock();
    settings.IdSource = [] { return 5u; };
    KService service(std::move(settings));
    EXPECT_EQ(service.Connect(kServerAt), 5u);
    EXPECT_THROW(service.Connect(kServerAt), System::InvalidOperationException);
    service.Disconnect(5, 0);
    EXPECT_EQ(service.Connect(kServerAt), 5u);
}

TEST(TesselIds, A65536thChannelIsRefusedUntilOneCloses) {
    Rig rig(true, 16);
    const IPEndPoint nobody(kStrangerHost, 1);
    for (int i = 0; i < KService::MaxChannels; ++i) rig.service->Connect(nobody);
    try {
        rig.service->Connect(nobody);
        ADD_FAILURE() << "a 65,536th channel was made";
    } catch (const System::Exception& e) {
        EXPECT_STREQ(e.what(), "已达最大连接数量");
    }
    // A request from a new client is dropped too.
    rig.FromPeer({1, 0, 5, 0, 0, 0});
    rig.Pass();
    EXPECT_TRUE(rig.peer.Take().empty());
    EXPECT_EQ(rig.service->PendingAcceptCount(), 0u);
    rig.service->Disconnect(77, 0);
    EXPECT_EQ(rig.service->Connect(nobody), 65536u);
}

TEST(TesselIds, OsRandomIdsDiffer) {
    auto source = KService::OsRandomIds();
    std::vector<uint32_t> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(source());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

// ---- Callbacks that close or release ------------------------------------------

TEST(TesselCallbacks, DataCallbackThatStopsEndsThePassAndLeavesTheRestUnread) {
    Pair pair;
    int calls = 0;
    pair.server->DataCallback = [&](uint32_t, std::span<const uint8_t>) {
        ++calls;
        pair.server->Stop();
    };
    // Two datagrams a message: the first message completes while the rest still wait.
    const uint32_t id = pair.client->Connect(kServerAt);
    for (int i = 0; i < 20; ++i) pair.client->Send(id, Message(static_cast<uint8_t>(i), 1500), 1);
    ASSERT_TRUE(pair.RunUntil([&] { return calls > 0; }));
    pair.Pass();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pair.server->LocalPort(), 0);
    EXPECT_EQ(pair.serverEvents.seen, (std::vector<std::string>{"accept 100", "closed 100"}));
}

TEST(TesselCallbacks, DisconnectedCallbackMayConnectAgainDuringStop) {
    Connected c;
    uint32_t again = 0;
    c.client->DisconnectedCallback = [&](uint32_t) {
        if (!again) again = c.client->Connect(kServerAt);
    };
    c.client->Stop();
    ASSERT_NE(again, 0u);
    auto channel = c.client->Get(again);
    ASSERT_TRUE(channel);
    EXPECT_FALSE(channel->IsConnected());
    c.client->Send(again, Message(3, 3), 1);
    ASSERT_TRUE(c.RunUntil([&] { return c.serverEvents.messages.size() == 2; }));
}

TEST(TesselCallbacks, AcceptCallbackThatDisconnectsTheChannelDropsItsFirstData) {
    Pair pair;
    pair.server->AcceptCallback = [&](uint32_t id) { pair.server->Disconnect(id, 0); };
    const uint32_t id = pair.client->Connect(kServerAt);
    pair.client->Send(id, Message(1, 1), 1);
    ASSERT_TRUE(pair.RunUntil([&] { return !pair.clientEvents.seen.empty(); }));
    EXPECT_TRUE(pair.serverEvents.messages.empty());
    EXPECT_EQ(pair.serverEvents.seen, (std::vector<std::string>{"closed 100"}));
    EXPECT_EQ(pair.clientEvents.seen, (std::vector<std::string>{"error 1 20003", "closed 1"}));
}

// The callback sends (a Disconnect of another channel) while the accepted channel's
// first Data datagram still waits to be read.
TEST(TesselCallbacks, AcceptCallbackThatSendsLeavesTheDatagramBeingHandledIntact) {
    Pair pair;
    const uint32_t first = pair.client->Connect(kServerAt);
    pair.client->Send(first, Message(1, 1), 1);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.serverEvents.messages.size() == 1; }));
    bool accepted = false;
    pair.server->AcceptCallback = [&](uint32_t) {
        accepted = true;
        pair.server->Disconnect(100, 0);
    };
    const uint32_t second = pair.client->Connect(kServerAt);
    pair.client->Send(second, Message(2, 300), 1);
    ASSERT_TRUE(pair.RunUntil([&] { return accepted; }));
    // In the same pass, not after a resend.
    ASSERT_EQ(pair.serverEvents.messages.size(), 2u);
    EXPECT_EQ(pair.serverEvents.messages[1], Message(2, 300));
}

// A socket on the wire whose faults the test switches: Data datagrams refused from a
// given moment (handshakes and the rest go through), receive errors for a number of
// reads.
struct SocketFaults {
    bool refuseData = false;
    int receiveErrors = 0;
};

class FaultySocket final : public IDatagramSocket {
public:
    FaultySocket(std::shared_ptr<IDatagramSocket> inner, SocketFaults& faults) : inner_(std::move(inner)), faults_(faults) {}
    void Bind(const IPEndPoint& local) override { inner_->Bind(local); }
    void SetBufferSizes(int bytes) override { inner_->SetBufferSizes(bytes); }
    void SendTo(std::span<const uint8_t> head, std::span<const uint8_t> body, const IPEndPoint& to) override {
        if (faults_.refuseData && !head.empty() && head[0] == 4) throw System::SocketException(10065, "no route");
        inner_->SendTo(head, body, to);
    }
    bool ReceiveFrom(std::span<uint8_t> buffer, size_t& size, IPEndPoint& from) override {
        if (faults_.receiveErrors > 0) {
            --faults_.receiveErrors;
            throw System::SocketException(10054, "connection reset");
        }
        return inner_->ReceiveFrom(buffer, size, from);
    }
    void Close() override { inner_->Close(); }
    uint16_t LocalPort() const override { return inner_->LocalPort(); }

private:
    std::shared_ptr<IDatagramSocket> inner_;
    SocketFaults& faults_;
};

TEST(TesselService, RefusedDataDatagramFailsTheChannelWith995OnceTheCoreIsDone) {
    Pair pair;
    SocketFaults faults;
    KService::Settings settings;
    settings.SocketFactory = [&, host = pair.wire.Host(kClientHost)] {
        return std::make_shared<FaultySocket>(host(), faults);
    };
    settings.Clock = pair.wire.Clock();
    settings.IdSource = CountingIds(1);
    pair.client = std::make_shared<KService>(std::move(settings));
    pair.clientEvents.Attach(*pair.client);
    const uint32_t id = pair.client->Connect(kServerAt);
    pair.client->Send(id, Message(1, 1), 1);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.serverEvents.messages.size() == 1; }));
    faults.refuseData = true;
    // Several packets in one flush: the channel fails once, after the flush.
    for (int i = 0; i < 5; ++i) pair.client->Send(id, Message(2, 1100), 1);
    ASSERT_TRUE(pair.RunUntil([&] { return !pair.clientEvents.seen.empty(); }));
    EXPECT_EQ(pair.clientEvents.seen, (std::vector<std::string>{"error 1 995", "closed 1"}));
    EXPECT_TRUE(pair.log.Contains("no route"));
    // Its Disconnect datagrams still reach the server.
    ASSERT_TRUE(pair.RunUntil([&] { return pair.serverEvents.seen.back() == "closed 100"; }));
}

// Two pending channels time out in one pass; the first one's error listener stops the
// service, which closes the second: it is not reported as timed out after that.
TEST(TesselCallbacks, ErrorCallbackThatStopsDuringTheAcceptTimeoutsReportsNoClosedChannel) {
    Rig rig;
    rig.service->ErrorCallback = [&](uint32_t id, int32_t code) {
        rig.events.seen.push_back("error " + std::to_string(id) + " " + std::to_string(code));
        rig.service->Stop();
    };
    RawPeer other(rig.wire, IPEndPoint(kStrangerHost, 9000));
    rig.FromPeer({1, 0, 5, 0, 0, 0});
    other.SendTo(kServerAt, {1, 0, 6, 0, 0, 0});
    rig.Pass();
    ASSERT_EQ(rig.service->PendingAcceptCount(), 2u);
    rig.Pass(30000);
    ASSERT_FALSE(rig.events.seen.empty());
    const std::string first = rig.events.seen.front();
    EXPECT_TRUE(first == "error 1 20002" || first == "error 2 20002") << first;
    EXPECT_EQ(std::count_if(rig.events.seen.begin(), rig.events.seen.end(),
                            [](const std::string& e) { return e.starts_with("error"); }),
              1);
    EXPECT_EQ(std::count(rig.events.seen.begin(), rig.events.seen.end(), "closed 1"), 1);
    EXPECT_EQ(std::count(rig.events.seen.begin(), rig.events.seen.end(), "closed 2"), 1);
}

// An error that stays on the socket is reported once a pass; what waits is read in a
// later pass.
TEST(TesselService, ReceiveErrorEndsThePassesReadingAndTheNextPassReadsOn) {
    Rig rig(false);
    SocketFaults faults;
    KService::Settings settings;
    settings.SocketFactory = [&, host = rig.wire.Host(kServerHost)] {
        return std::make_shared<FaultySocket>(host(), faults);
    };
    settings.Clock = rig.wire.Clock();
    settings.IdSource = CountingIds();
    rig.service = std::make_shared<KService>(std::move(settings));
    rig.service->StartServer(kServerAt);
    rig.FromPeer({1, 0, 5, 0, 0, 0});
    faults.receiveErrors = 2;
    rig.Pass();
    EXPECT_EQ(rig.log.Count("connection reset"), 1u);
    EXPECT_EQ(rig.service->PendingAcceptCount(), 0u);
    rig.Pass();
    EXPECT_EQ(rig.log.Count("connection reset"), 2u);
    rig.Pass();
    EXPECT_EQ(rig.service->PendingAcceptCount(), 1u);
    EXPECT_EQ(rig.peer.Take(), (std::vector<Bytes>{{1, 1, 1, 0, 0, 0, 5, 0, 0, 0}}));
}

// An update from a callback inside the pass does nothing: it would read the next
// datagrams into the buffers the current one is handled in.
TEST(TesselCallbacks, LateUpdateFromADataCallbackDoesNothing) {
    Pair pair;
    std::vector<Bytes> got;
    pair.server->DataCallback = [&](uint32_t, std::span<const uint8_t> bytes) {
        pair.server->LateUpdate();
        got.emplace_back(bytes.begin(), bytes.end());
    };
    const uint32_t id = pair.client->Connect(kServerAt);
    std::vector<Bytes> sent;
    for (int i = 0; i < 6; ++i) sent.push_back(Message(static_cast<uint8_t>(i), 700 + 900 * i));
    for (const auto& m : sent) pair.client->Send(id, m, 1);
    ASSERT_TRUE(pair.RunUntil([&] { return got.size() == sent.size(); }));
    EXPECT_EQ(got, sent);
}

TEST(TesselCallbacks, CallbackMayReleaseTheLastReferenceToTheService) {
    Connected c;
    std::weak_ptr<KService> weak = c.server;
    KService* server = c.server.get();
    c.server->DisconnectedCallback = [&](uint32_t) { c.server.reset(); };
    c.client->Disconnect(c.clientId, 9);
    c.wire.Advance(1);
    // The pass goes on with the two other Disconnect datagrams after the release.
    server->LateUpdate();
    EXPECT_TRUE(weak.expired());
}

TEST(TesselCallbacks, ErrorOfACallbackIsLoggedAndThePassGoesOn) {
    Connected c;
    c.server->DisconnectedCallback = [](uint32_t) { throw System::InvalidOperationException("listener broke"); };
    const uint32_t second = c.client->Connect(kServerAt);
    c.client->Send(second, Message(1, 1), 1);
    ASSERT_TRUE(c.RunUntil([&] { return c.serverEvents.messages.size() == 2; }));
    c.client->Disconnect(c.clientId, 0);
    c.client->Send(second, Message(2, 2), 1);
    ASSERT_TRUE(c.RunUntil([&] { return c.serverEvents.messages.size() == 3; }));
    EXPECT_TRUE(c.log.Contains("listener broke"));
}

// An error listener that raises still lets the failing channel close: a pending
// channel is not failed again in every later pass, a handshaking one not left stuck.
TEST(TesselCallbacks, ErrorCallbackThatRaisesStillClosesTheChannel) {
    for (bool client : {false, true}) {
        SCOPED_TRACE(client ? "handshake time-out" : "accept time-out");
        Rig rig;
        rig.service->ErrorCallback = [](uint32_t, int32_t) { throw System::InvalidOperationException("listener broke"); };
        if (client) {
            rig.service->Connect(kPeerAt);
        } else {
            rig.FromPeer({1, 0, 5, 0, 0, 0});
        }
        rig.Pass();
        rig.peer.Take();
        rig.Pass(31000);
        rig.Pass(300);
        rig.Pass(300);
        EXPECT_EQ(rig.events.seen, (std::vector<std::string>{"closed 1"}));
        EXPECT_EQ(rig.peer.Take(), std::vector<Bytes>(3, client ? Disconnect(0, 10060) : Disconnect(5, 20002)));
        EXPECT_EQ(rig.log.Count("listener broke"), 1u);
        EXPECT_FALSE(rig.service->Get(1));
        EXPECT_EQ(rig.service->PendingAcceptCount(), 0u);
    }
}

TEST(TesselCallbacks, DataCallbackErrorFailsTheChannelWith20000) {
    Connected c;
    c.server->Get(c.serverId)->DataCallback = [](uint32_t, std::span<const uint8_t>) {
        throw System::FormatException("bad frame");
    };
    c.client->Send(c.clientId, Message(1, 1), 1);
    ASSERT_TRUE(c.RunUntil([&] { return !c.clientEvents.seen.empty(); }));
    EXPECT_EQ(c.serverEvents.seen, (std::vector<std::string>{"error 100 20000", "closed 100"}));
    EXPECT_EQ(c.clientEvents.seen, (std::vector<std::string>{"error 1 20003", "closed 1"}));
    EXPECT_TRUE(c.log.Contains("bad frame"));
}

TEST(TesselService, EmptyMessageFailsTheReceivingChannelWith10052) {
    Connected c;
    c.client->Send(c.clientId, Bytes{}, 1);
    ASSERT_TRUE(c.RunUntil([&] { return !c.clientEvents.seen.empty(); }));
    EXPECT_EQ(c.serverEvents.seen, (std::vector<std::string>{"error 100 10052", "closed 100"}));
    EXPECT_EQ(c.clientEvents.seen, (std::vector<std::string>{"error 1 20003", "closed 1"}));
    EXPECT_EQ(c.serverEvents.messages.size(), 1u) << "only the set-up message";
}

// The service clock wraps at 2^32 ms; channel timers keep their order across it.
TEST(TesselService, TimersKeepRunningAcrossTheClockWrap) {
    Connected c((uint64_t{1} << 32) - 300);
    EXPECT_GT(c.client->TimeNow(), 0xFFFFFF00u - 100);
    // Across the wrap with the link idle: only the channels' timers keep it alive.
    ASSERT_TRUE(c.RunUntil([&] { return c.client->TimeNow() < 0x80000000u; }, 100));
    for (int i = 0; i < 200; ++i) c.Pass();
    for (int i = 0; i < 50; ++i) c.client->Send(c.clientId, Message(static_cast<uint8_t>(i), 2000), 1);
    ASSERT_TRUE(c.RunUntil([&] { return c.serverEvents.messages.size() == 51; }, 200));
    EXPECT_LT(c.client->TimeNow(), 10000u);
}

}  // namespace
}  // namespace Tessel::Transport::Testing

namespace {

// A datagram of no bytes (a UDP peer may send one) reads as one of size 0.
TEST(TesselMemoryWire, AnEmptyDatagramIsReceivedWithSizeZero) {
    using namespace Tessel::Transport;
    MemoryWire wire;
    const IPEndPoint at(IPAddress(10, 0, 0, 1), 7000), from(IPAddress(10, 0, 0, 2), 7000);
    auto socket = wire.Host(at.Address())();
    socket->Bind(at);
    wire.Inject(from, at, {});
    std::vector<uint8_t> buffer(16, 0xAA);
    size_t size = 99;
    IPEndPoint sender(IPAddress(0, 0, 0, 0), 0);
    ASSERT_TRUE(socket->ReceiveFrom(buffer, size, sender));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(sender, from);
    EXPECT_EQ(buffer[0], 0xAA);
}

}  // namespace
